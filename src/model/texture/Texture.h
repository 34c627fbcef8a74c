#pragma once
// A loaded 2D texture as a mesh refers to it. `path` is the text the material names, the key of the
// per-model texture cache.
#include <cstdint>
#include <string>

struct Texture {
    uint32_t id = 0;
    std::string type; // "texture_diffuse", "texture_specular", "texture_normal", "texture_height"
    std::string path;
};
