#pragma once
// The flat 2D GUI path: an image placed on screen, and the quad it would be drawn with through
// Shader/hud.shader. Prepared at start-up; no frame draws it.
#include <cstdint>
#include <glm/vec2.hpp>

struct GuiTexture {
    uint32_t texture = 0;
    glm::vec2 position{0.5f, 0.5f};
    glm::vec2 scale{0.5f, 0.5f};
};

struct GuiQuad {
    uint32_t vertexArray = 0;
    uint32_t vertexCount = 0;
};
