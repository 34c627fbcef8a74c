/*
 * Scans the level's hazard positions in order, keeping the indices within kHazardHintReach by
 * straight-line distance, the bound included.
 */
#include "app/rules/HazardHints.h"

#include "app/LevelLayout.h"

#include <glm/geometric.hpp>

std::vector<size_t> hazardsNear(const glm::vec3& cub) {
    std::vector<size_t> near;
    for (size_t i = 0; i < level::kHazardPositions.size(); ++i) {
        if (glm::distance(cub, level::kHazardPositions[i]) <= kHazardHintReach) {
            near.push_back(i);
        }
    }
    return near;
}
