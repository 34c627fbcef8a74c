#include "physics/camera/CameraBounds.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {
constexpr float kWalkableNormalY = 0.5f; // cos 60 degrees
constexpr float kWeldGrid = 1e-3f;       // positions this close are one vertex
// Another floor continues an edge when it lies this far beyond it, this close to its height.
constexpr float kLookBeyond = 0.05f;
constexpr float kSameHeight = 0.3f;
constexpr float kCellSize = 1.0f; // of the grid that finds the floor beyond an edge

struct Triangle {
    glm::vec3 a, b, c;
};

// Height of the triangle over the point (x, z), when the point lies inside it seen from above.
bool heightOver(const Triangle& t, float x, float z, float& y) {
    const float det = (t.b.x - t.a.x) * (t.c.z - t.a.z) - (t.c.x - t.a.x) * (t.b.z - t.a.z);
    if (std::abs(det) < 1e-12f) {
        return false;
    }
    const float l1 = ((t.b.x - x) * (t.c.z - z) - (t.c.x - x) * (t.b.z - z)) / det;
    const float l2 = ((t.c.x - x) * (t.a.z - z) - (t.a.x - x) * (t.c.z - z)) / det;
    const float l3 = 1.0f - l1 - l2;
    constexpr float kEdgeSlack = -1e-5f;
    if (l1 < kEdgeSlack || l2 < kEdgeSlack || l3 < kEdgeSlack) {
        return false;
    }
    y = l1 * t.a.y + l2 * t.b.y + l3 * t.c.y;
    return true;
}

// The walkable triangles, bucketed by the cells of the ground plane they cover.
class FloorGrid {
public:
    explicit FloorGrid(const std::vector<Triangle>& triangles) : triangles_(triangles) {
        for (size_t i = 0; i < triangles.size(); ++i) {
            const Triangle& t = triangles[i];
            const int x0 = cell(std::fmin(t.a.x, std::fmin(t.b.x, t.c.x)));
            const int x1 = cell(std::fmax(t.a.x, std::fmax(t.b.x, t.c.x)));
            const int z0 = cell(std::fmin(t.a.z, std::fmin(t.b.z, t.c.z)));
            const int z1 = cell(std::fmax(t.a.z, std::fmax(t.b.z, t.c.z)));
            for (int x = x0; x <= x1; ++x) {
                for (int z = z0; z <= z1; ++z) {
                    cells_[{x, z}].push_back(i);
                }
            }
        }
    }

    bool floorNear(float x, float y, float z) const {
        const auto found = cells_.find({cell(x), cell(z)});
        if (found == cells_.end()) {
            return false;
        }
        for (size_t i : found->second) {
            float height = 0.0f;
            if (heightOver(triangles_[i], x, z, height) && std::abs(height - y) < kSameHeight) {
                return true;
            }
        }
        return false;
    }

private:
    static int cell(float v) { return static_cast<int>(std::floor(v / kCellSize)); }

    const std::vector<Triangle>& triangles_;
    std::map<std::pair<int, int>, std::vector<size_t>> cells_;
};

struct WeldKeyHash {
    size_t operator()(const std::tuple<long, long, long>& k) const {
        const auto [x, y, z] = k;
        return static_cast<size_t>(x * 73856093L ^ y * 19349663L ^ z * 83492791L);
    }
};

// One side of a walkable triangle, with the triangle's third corner to tell its inside.
struct Side {
    glm::vec3 from, to, opposite;
    int count = 0;
};

void addCurtain(CurtainMesh& mesh, const Side& side, const CurtainShape& shape) {
    glm::vec3 along = side.to - side.from;
    along.y = 0.0f;
    const float length = glm::length(along);
    if (length < 1e-6f) {
        return;
    }
    along /= length;
    glm::vec3 out(-along.z, 0.0f, along.x);
    if (glm::dot(out, side.opposite - side.from) > 0.0f) {
        out = -out;
    }
    // Stretched along the edge by the offset too, so the curtains of a corner's two edges meet.
    const glm::vec3 a = side.from + shape.offset * (out - along);
    const glm::vec3 b = side.to + shape.offset * (out + along);
    const uint32_t first = static_cast<uint32_t>(mesh.positions.size() / 3);
    for (const glm::vec3& p :
         {a - glm::vec3(0.0f, shape.depth, 0.0f), b - glm::vec3(0.0f, shape.depth, 0.0f),
          b + glm::vec3(0.0f, shape.height, 0.0f), a + glm::vec3(0.0f, shape.height, 0.0f)}) {
        mesh.positions.insert(mesh.positions.end(), {p.x, p.y, p.z});
    }
    mesh.indices.insert(mesh.indices.end(),
                        {first, first + 1, first + 2, first, first + 2, first + 3});
}
} // namespace

CurtainMesh cameraCurtains(const std::vector<glm::vec3>& floorTriangles,
                           const CurtainShape& shape) {
    std::vector<Triangle> walkable;
    for (size_t i = 0; i + 2 < floorTriangles.size(); i += 3) {
        const Triangle t{floorTriangles[i], floorTriangles[i + 1], floorTriangles[i + 2]};
        const glm::vec3 n = glm::cross(t.b - t.a, t.c - t.a);
        const float length = glm::length(n);
        if (length > 0.0f && n.y / length >= kWalkableNormalY) {
            walkable.push_back(t);
        }
    }

    // Sides shared by two walkable triangles lie inside the floor, wherever the meshes meet.
    std::unordered_map<std::tuple<long, long, long>, uint32_t, WeldKeyHash> vertexIds;
    auto vertexId = [&](const glm::vec3& p) {
        const std::tuple<long, long, long> key(std::lround(p.x / kWeldGrid),
                                               std::lround(p.y / kWeldGrid),
                                               std::lround(p.z / kWeldGrid));
        return vertexIds.emplace(key, static_cast<uint32_t>(vertexIds.size())).first->second;
    };
    std::map<std::pair<uint32_t, uint32_t>, Side> sides;
    for (const Triangle& t : walkable) {
        const glm::vec3 corners[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k) {
            const glm::vec3& p = corners[k];
            const glm::vec3& q = corners[(k + 1) % 3];
            const uint32_t ip = vertexId(p);
            const uint32_t iq = vertexId(q);
            if (ip == iq) {
                continue;
            }
            Side& side = sides[{std::min(ip, iq), std::max(ip, iq)}];
            if (side.count++ == 0) {
                side.from = p;
                side.to = q;
                side.opposite = corners[(k + 2) % 3];
            }
        }
    }

    const FloorGrid grid(walkable);
    CurtainMesh mesh;
    for (const auto& entry : sides) {
        const Side& side = entry.second;
        if (side.count != 1) {
            continue;
        }
        // Another floor piece that carries on past the edge at its height makes it a seam.
        const glm::vec3 middle = 0.5f * (side.from + side.to);
        glm::vec3 along = side.to - side.from;
        along.y = 0.0f;
        if (glm::length(along) < 1e-6f) {
            continue;
        }
        along = glm::normalize(along);
        glm::vec3 out(-along.z, 0.0f, along.x);
        if (glm::dot(out, side.opposite - side.from) > 0.0f) {
            out = -out;
        }
        const glm::vec3 beyond = middle + kLookBeyond * out;
        if (grid.floorNear(beyond.x, middle.y, beyond.z)) {
            continue;
        }
        addCurtain(mesh, side, shape);
    }
    return mesh;
}
