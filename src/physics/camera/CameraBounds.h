#pragma once
// The camera's own walls. The mine's floors stand in an open cave: a camera that followed the cub
// past a floor's open edge would look at the level from outside, or from under the floor. A
// vertical curtain along every open edge of the walkable floor, from far below it to well above
// the highest eye, closes the level for the camera; the cub and the bodies never meet it.
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

struct CurtainMesh {
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<uint32_t> indices; // three per triangle
};

// How the curtains stand: past the edge by more than the cub's capsule radius (a cub leaning
// over the edge still has its middle on the floor's side), reaching depth below and height above
// the edge.
struct CurtainShape {
    float offset = 0.12f;
    float depth = 40.0f;
    float height = 8.0f;
};

// The curtains for these floor triangles (three positions per triangle, any number of meshes).
// Walkable triangles face up, at most 60 degrees steep; an edge is open when it belongs to one
// walkable triangle only and no walkable floor continues beyond it at its height.
CurtainMesh cameraCurtains(const std::vector<glm::vec3>& floorTriangles,
                           const CurtainShape& shape = CurtainShape{});
