#pragma once
// The mine's fixed numbers: where the lights, hazards, food and mother are, the trigger boxes and
// the masses of the loose rocks and crates. The level is data in code; the art is built to match.
#include <array>
#include <glm/vec3.hpp>

namespace level {

constexpr float kDegToRad = 0.017453292f;

// Casts the shadows from high above the room; not one of the eight lamps.
inline const glm::vec3 kShadowLight{7.9922f, 50.0f, -4.0616f};

inline const std::array<glm::vec3, 18> kHazardPositions{{
    {-2.077f, 12.041f, -13.686f},
    {0.80503f, 11.556f, -13.148f},
    {4.28787f, 10.535f, -11.942f},
    {5.101f, 10.297f, -12.332f},
    {9.8748f, 8.92818f, -8.9282f},
    {13.1428f, 8.92818f, -10.166f},
    {16.609f, 8.9282f, -12.944f},
    {19.5601f, 8.92818f, -13.144f},
    {19.902f, 8.9282f, -9.9726f},
    {9.87476f, 8.92818f, -5.80611f},
    {12.9748f, 8.92818f, -2.43073f},
    {13.3258f, 8.92818f, 0.582654f},
    {-4.4982f, 12.141f, -21.777f},
    {-1.3995f, 12.141f, -27.784f},
    {8.37f, 8.6946f, 3.2595f},
    {1.5233f, 15.512f, 29.11f},
    {-3.77218f, 15.5121f, 29.11f},
    {-5.74799f, 15.512f, 33.383f},
}};

inline const std::array<glm::vec3, 3> kFoodPositions{{
    {-6.67638f, 12.35f, -28.739f},
    {11.589f, 8.7499f, -7.8574f},
    {21.819f, 8.7499f, -9.007f},
}};

inline const glm::vec3 kMotherPosition{-1.7344f, 15.3156f, 32.0f};

inline const glm::vec3 kHazardHalfExtents{0.2f, 0.4f, 0.2f};
inline const glm::vec3 kFoodHalfExtents{0.3f, 0.3f, 0.3f};
inline const glm::vec3 kMotherHalfExtents{1.0f, 0.5f, 0.5f};

// The seven loose objects in their fixed body order: three rocks, then four crates.
inline const std::array<float, 7> kMovableMasses{{2.0f, 3.0f, 5.0f, 2.0f, 2.0f, 2.0f, 2.0f}};

} // namespace level
