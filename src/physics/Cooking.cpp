/*
 * Builds collision shapes from raw float positions. cookTriangleMesh filters the index list, takes
 * ownership of the positions and builds a bounding-volume tree and an internal-edge table over
 * them. cookConvexMesh cuts the points down to at most kHullVertexLimit hull corners and takes
 * mass properties from their full hull. It then builds the shape from a margin-shrunk hull moved
 * into the centre-of-mass frame. Each cooked struct keeps the arrays its Bullet objects read in
 * place, so those arrays must not be resized or moved afterwards.
 */
#include "physics/Cooking.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btConvexTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <LinearMath/btConvexHullComputer.h>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// A model may hold NaN or infinite coordinates; the bounding-volume tree and the hull computer
// quantize positions by their bounds and break on them.
bool finitePoint(const std::vector<float>& positions, size_t vertex) {
    return std::isfinite(positions[3 * vertex]) && std::isfinite(positions[3 * vertex + 1]) &&
           std::isfinite(positions[3 * vertex + 2]);
}
} // namespace

// The normal follows the winding, (c1 - c0) x (c2 - c0). A degenerate triangle, whose cross
// product is near zero, returns straight up (0, 1, 0) instead of dividing by a near-zero length.
btVector3 CookedTriangleMesh::faceNormal(int triangle) const {
    const auto corner = [&](int k) {
        const int v = indices[3 * triangle + k];
        return btVector3(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]);
    };
    const btVector3 n = (corner(1) - corner(0)).cross(corner(2) - corner(0));
    return n.fuzzyZero() ? btVector3(0, 1, 0) : n.normalized();
}

std::unique_ptr<CookedTriangleMesh> Cooking::cookTriangleMesh(std::vector<float> positions,
                                                              const std::vector<uint32_t>& indices,
                                                              size_t triangleCount) const {
    // Read before positions is moved into the result, which leaves the argument empty.
    const size_t vertexCount = positions.size() / 3;
    auto cooked = std::make_unique<CookedTriangleMesh>();
    // Example: triangleCount 10 with 24 indices cooks at most 8 triangles, and a trailing partial
    // triangle is ignored.
    const size_t available = std::min(triangleCount, indices.size() / 3);
    cooked->indices.reserve(available * 3);
    for (size_t t = 0; t < available; ++t) {
        const uint32_t* tri = &indices[3 * t];
        // Rejected triangles are skipped without renumbering, so kept indices still refer to the
        // original vertex list.
        if (tri[0] < vertexCount && tri[1] < vertexCount && tri[2] < vertexCount &&
            finitePoint(positions, tri[0]) && finitePoint(positions, tri[1]) &&
            finitePoint(positions, tri[2])) {
            cooked->indices.insert(
                cooked->indices.end(),
                {static_cast<int>(tri[0]), static_cast<int>(tri[1]), static_cast<int>(tri[2])});
        }
    }
    if (cooked->indices.empty()) {
        return nullptr;
    }
    // The positions move in only now, so the interface below points into storage the result owns.
    cooked->positions = std::move(positions);
    // Bullet reads both arrays in place with 12-byte strides (three ints, three floats). The
    // vertex count covers the whole list, including vertices that no kept triangle uses.
    cooked->meshInterface = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(cooked->indices.size() / 3), cooked->indices.data(),
        static_cast<int>(3 * sizeof(int)), static_cast<int>(vertexCount), cooked->positions.data(),
        static_cast<int>(3 * sizeof(float)));
    cooked->shape =
        std::make_unique<btBvhTriangleMeshShape>(cooked->meshInterface.get(), true, true);
    // Without the edge table, bodies sliding over the mesh catch on the edges between its
    // triangles.
    cooked->edgeInfo = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(cooked->shape.get(), cooked->edgeInfo.get());
    return cooked;
}

namespace {

// Keeps the hull within the vertex limit: picks well spread hull corners by farthest-point
// sampling, whose own hull then has at most the limit's number of vertices.
std::vector<btVector3> spreadSubset(const btAlignedObjectArray<btVector3>& points, int limit) {
    std::vector<btVector3> chosen;
    // nearest[i] is point i's squared distance to the closest chosen point so far. It starts at
    // the largest value, so the first pick sets it.
    std::vector<btScalar> nearest(points.size(), std::numeric_limits<btScalar>::max());
    // The seed is the point farthest from the origin.
    int next = 0;
    for (int i = 1; i < points.size(); ++i) {
        if (points[i].length2() > points[next].length2()) {
            next = i;
        }
    }
    while (static_cast<int>(chosen.size()) < limit) {
        chosen.push_back(points[next]);
        int farthest = -1;
        for (int i = 0; i < points.size(); ++i) {
            nearest[i] = std::min(nearest[i], points[i].distance2(chosen.back()));
            // Points at distance zero are chosen already or duplicate a chosen point, so they are
            // never picked again.
            if (nearest[i] > 0 && (farthest < 0 || nearest[i] > nearest[farthest])) {
                farthest = i;
            }
        }
        // Every point coincides with a chosen one, so fewer than limit distinct points exist and
        // the subset ends early.
        if (farthest < 0) {
            break;
        }
        next = farthest;
    }
    return chosen;
}

// Convex hull of the points; shrink > 0 pulls every face inwards by that much.
bool computeHull(const std::vector<btVector3>& points, btScalar shrink, btConvexHullComputer& out) {
    std::vector<float> packed;
    packed.reserve(points.size() * 3);
    for (const btVector3& p : points) {
        packed.insert(packed.end(), {p.x(), p.y(), p.z()});
    }
    // The last argument is the shrink clamp, passed only along with a positive shrink.
    out.compute(packed.data(), 3 * sizeof(float), static_cast<int>(points.size()), shrink,
                shrink > 0 ? btScalar(0.25) : btScalar(0));
    // Fewer than four vertices or faces means a flat, linear or empty cloud, which is treated as
    // failure.
    return out.vertices.size() >= 4 && out.faces.size() >= 4;
}

std::vector<btVector3> hullCorners(const std::vector<float>& positions) {
    std::vector<btVector3> points;
    for (size_t v = 0; 3 * v + 2 < positions.size(); ++v) {
        if (finitePoint(positions, v)) {
            points.emplace_back(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]);
        }
    }
    btConvexHullComputer hull;
    if (points.size() < 4 || !computeHull(points, 0, hull)) {
        return {};
    }
    // Hulls within the limit keep their own vertices, and larger ones are cut to 255 corners.
    if (hull.vertices.size() <= Cooking::kHullVertexLimit) {
        return std::vector<btVector3>(&hull.vertices[0], &hull.vertices[0] + hull.vertices.size());
    }
    return spreadSubset(hull.vertices, Cooking::kHullVertexLimit);
}

// Mass properties of a solid hull: the centre-of-mass frame and the inertia per unit mass.
void massProperties(const btConvexHullComputer& hull, btTransform& principal, btVector3& inertia) {
    // Each face polygon is fanned into triangles from its first edge's source vertex, so a face
    // with n edges yields n - 2 triangles (a quad gives two).
    btTriangleMesh triangles;
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btVector3& anchor = hull.vertices[first->getSourceVertex()];
        // The face's last edge ends at the anchor and would only give a degenerate triangle, so
        // the loop stops before it.
        for (const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
             e->getNextEdgeOfFace() != first; e = e->getNextEdgeOfFace()) {
            triangles.addTriangle(anchor, hull.vertices[e->getSourceVertex()],
                                  hull.vertices[e->getTargetVertex()]);
        }
    }
    btConvexTriangleMeshShape solid(&triangles);
    btScalar volume = 0;
    solid.calculatePrincipalAxisTransform(principal, inertia, volume);
}

} // namespace

std::unique_ptr<CookedConvexMesh>
Cooking::cookConvexMesh(const std::vector<float>& positions) const {
    const std::vector<btVector3> corners = hullCorners(positions);
    btConvexHullComputer full;
    if (corners.empty() || !computeHull(corners, 0, full)) {
        return nullptr;
    }
    auto cooked = std::make_unique<CookedConvexMesh>();
    // Mass properties come from the unshrunk hull, so they describe the model's full volume.
    massProperties(full, cooked->principal, cooked->unitInertia);

    // The shape's margin pads it outwards; shrink the hull by the margin so the padded shape
    // matches the model's surface.
    btConvexHullComputer shrunk;
    // The shrunk hull is used only when it computes and still fits the vertex limit. Otherwise the
    // full hull is used.
    const bool shrinkHeld =
        computeHull(corners, kHullMargin, shrunk) && shrunk.vertices.size() <= kHullVertexLimit;
    const btConvexHullComputer& source = shrinkHeld ? shrunk : full;
    const btTransform toBody = cooked->principal.inverse();
    cooked->shape = std::make_unique<btConvexHullShape>();
    for (int i = 0; i < source.vertices.size(); ++i) {
        // With false, the bounds are not recomputed per point; recalcLocalAabb does that once
        // after all the points.
        cooked->shape->addPoint(toBody * source.vertices[i], false);
    }
    cooked->shape->setMargin(kHullMargin);
    cooked->shape->recalcLocalAabb();
    cooked->shape->initializePolyhedralFeatures();
    return cooked;
}
