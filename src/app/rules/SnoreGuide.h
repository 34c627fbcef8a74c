#pragma once
// The mother's snore as a guide: heard from the climb on, louder as the cub comes nearer, and
// placed to the side she lies on as seen from the camera. Pure math, no sound.
#include <glm/vec3.hpp>

struct SnoreMix {
    float gain = 0.0f;    // times the game's volume; 0 means out of earshot
    float degrees = 0.0f; // 0 ahead, 90 right, 180 behind, 270 left
};

// Near her the design's loudness holds (0.8 on the plateau, 0.1 on its lower edge); further off it
// falls with distance and fades out at the edge of earshot.
constexpr float kSnoreNearGain = 0.8f;
constexpr float kSnoreEdgeGain = 0.1f;
constexpr float kSnoreNearDistance = 10.0f; // about the plateau's reach around her
constexpr float kSnoreFadeFrom = 28.0f;
constexpr float kSnoreEarshot = 36.0f; // just past the foot of the climb

SnoreMix snoreMix(const glm::vec3& cub, const glm::vec3& cameraFront, const glm::vec3& mother);
