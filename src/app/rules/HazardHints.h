#pragma once
// The hazard-hints assist: the hidden hazards close to the cub, which the frame draws faintly so a
// player who cannot remember or react in time can step round them.
#include <cstddef>
#include <glm/vec3.hpp>
#include <vector>

// About two cub lengths: near enough to matter, far enough to step round.
inline constexpr float kHazardHintReach = 2.0f;
// How much of a hinted marker is dithered away (the markers shown with key 1 are whole).
inline constexpr float kHazardHintFade = 0.55f;

// The indices of the hazards within kHazardHintReach of the cub, in the level's order.
std::vector<size_t> hazardsNear(const glm::vec3& cub);
