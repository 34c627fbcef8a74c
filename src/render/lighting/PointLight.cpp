/*
 * Supplies the fixed positions, colours and attenuation of the level's eight lamps, rebuilt into
 * PointLight values on each call.
 */
#include "render/lighting/PointLight.h"

PointLightPositions levelLightPositions() {
    return {glm::vec3(-7.02779f, 14.351f, -14.282f), glm::vec3(2.0601f, 14.351f, -13.435f),
            glm::vec3(7.9922f, 11.784f, -4.0616f),   glm::vec3(24.048f, 11.784f, -4.0616f),
            glm::vec3(13.713f, 16.197f, 8.708f),     glm::vec3(9.1793f, 17.973f, 20.621f),
            glm::vec3(-0.040154f, 23.126f, 36.366f), glm::vec3(1.6152f, 14.315f, -22.578f)};
}

std::array<PointLight, kPointLightCount> levelPointLights(const PointLightPositions& positions,
                                                          bool shadowedPass) {
    // ambient, diffuse, specular, constant per lamp; linear and quadratic are shared.
    static constexpr float kTable[kPointLightCount][4] = {
        {0.0f, 0.6f, 0.0f, 0.0f},  {0.0f, 0.6f, 0.0f, 0.1f},  {0.05f, 1.0f, 0.5f, 0.0f},
        {0.05f, 1.0f, 1.0f, 0.1f}, {0.05f, 1.0f, 0.0f, 0.0f}, {0.05f, 1.0f, 0.0f, 0.0f},
        {0.05f, 1.0f, 0.0f, 0.0f}, {0.05f, 1.0f, 0.0f, 0.0f}};
    std::array<PointLight, kPointLightCount> lights{};
    for (int i = 0; i < kPointLightCount; ++i) {
        PointLight& light = lights[i];
        light.position = positions[i];
        // Each colour is a grey: one table value is copied to all three channels, e.g. row 2 gives
        // ambient (0.05, 0.05, 0.05).
        light.ambient = glm::vec3(kTable[i][0]);
        light.diffuse = glm::vec3(kTable[i][1]);
        light.specular = glm::vec3(kTable[i][2]);
        light.constant = kTable[i][3];
        // Linear and quadratic terms are the same for all eight lamps; only the constant term
        // varies by row.
        light.linear = 0.09f;
        light.quadratic = 0.032f;
    }
    if (shadowedPass) {
        // Index 7 is the last position; only this lamp differs between the shadowed and unshadowed
        // programs.
        lights[7].diffuse = glm::vec3(0.2f);
    }
    return lights;
}
