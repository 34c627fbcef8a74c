#pragma once
// The eight lamps of the mine: fixed colours and attenuation written as "pointLights[i].member"
// uniforms. Nothing keeps these at run time; the table is rebuilt for each set-up.
#include <array>
#include <glm/vec3.hpp>

struct PointLight {
    glm::vec3 position{0.0f};
    glm::vec3 ambient{0.0f};
    glm::vec3 diffuse{0.0f};
    glm::vec3 specular{0.0f};
    float constant = 0.0f;
    float linear = 0.0f;
    float quadratic = 0.0f;
};

constexpr int kPointLightCount = 8;
using PointLightPositions = std::array<glm::vec3, kPointLightCount>;

// Where the lamps hang in the level.
PointLightPositions levelLightPositions();

// The lamps as the lit programs see them. The shadowed programs get a dimmer light 7 (diffuse 0.2
// instead of 1.0), since the shadow light already brightens the area it reaches.
std::array<PointLight, kPointLightCount> levelPointLights(const PointLightPositions& positions,
                                                          bool shadowedPass);
