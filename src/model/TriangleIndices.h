#pragma once
// The index list of an imported mesh, three indices per triangle. Faces the GPU must not see are
// left out: points and lines (which triangulation keeps as they are) and any face naming a vertex
// the mesh does not have.
#include <cstdint>
#include <vector>

struct aiMesh;

// Appends the indices of every well-formed triangle in face order; returns how many it kept.
uint32_t appendTriangleIndices(const aiMesh* mesh, std::vector<uint32_t>& indices);
