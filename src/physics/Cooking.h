#pragma once
// Turns a model's raw positions and triangles into collision shapes: a triangle mesh for the
// level's fixed geometry and a convex hull with its mass properties for the loose rocks and boxes.
// Each cooked result owns everything its shape points into.
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <LinearMath/btTransform.h>
#include <cstdint>
#include <memory>
#include <vector>

struct CookedTriangleMesh {
    std::vector<float> positions; // x, y, z per vertex
    std::vector<int> indices;     // three per triangle, all within the vertex list
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::unique_ptr<btTriangleInfoMap> edgeInfo;

    // Unit normal of one triangle as wound in the model.
    btVector3 faceNormal(int triangle) const;
};

struct CookedConvexMesh {
    std::unique_ptr<btConvexHullShape> shape; // expressed in the centre-of-mass frame
    btTransform principal;                    // centre-of-mass frame in model coordinates
    btVector3 unitInertia;                    // principal moments per unit mass
};

class Cooking {
public:
    static constexpr int kHullVertexLimit = 255;
    static constexpr float kHullMargin = 0.01f;

    // Cooks up to triangleCount triangles of the index list; a count beyond the list is cut to
    // the list and triangles naming a missing vertex are dropped. Null when nothing is left.
    std::unique_ptr<CookedTriangleMesh> cookTriangleMesh(std::vector<float> positions,
                                                         const std::vector<uint32_t>& indices,
                                                         size_t triangleCount) const;
    // The hull of the points with at most kHullVertexLimit vertices; null for a flat or empty
    // point cloud.
    std::unique_ptr<CookedConvexMesh> cookConvexMesh(const std::vector<float>& positions) const;
};
