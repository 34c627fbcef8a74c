#pragma once
// What the cub's capsule and the camera's probe ask of the collision world: the first surface a
// sweep runs into, and the deepest surface a shape put down somewhere overlaps.
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

// A convex sweep's hit normal in world space, however the collision world reported it.
inline btVector3 worldHitNormal(const btCollisionWorld::LocalConvexResult& result,
                                bool normalInWorldSpace) {
    return normalInWorldSpace ? result.m_hitNormalLocal
                              : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                    result.m_hitNormalLocal;
}

// The first surface in the way whose normal opposes the motion: a sweep that starts touching a
// surface may still move along it or away from it. The sweeping shape's own object, if given, is
// no obstacle.
class OpposingHit : public btCollisionWorld::ClosestConvexResultCallback {
public:
    OpposingHit(const btVector3& from, const btVector3& to, int group, int mask,
                const btCollisionObject* self = nullptr)
        : ClosestConvexResultCallback(from, to), motion_(to - from), self_(self) {
        m_collisionFilterGroup = group;
        m_collisionFilterMask = mask;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                             bool normalInWorldSpace) override {
        if (result.m_hitCollisionObject == self_ ||
            worldHitNormal(result, normalInWorldSpace).dot(motion_) >= 0) {
            return m_closestHitFraction;
        }
        triangle =
            result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    // The triangle of a mesh hit, -1 for other shapes.
    int triangle = -1;

private:
    btVector3 motion_;
    const btCollisionObject* self_;
};

// The deepest overlap of a probe with any surface it may meet: how deep, and the way out of it.
class DeepestOverlap : public btCollisionWorld::ContactResultCallback {
public:
    DeepestOverlap(const btCollisionObject* probe, int group, int mask) : probe_(probe) {
        m_collisionFilterGroup = group;
        m_collisionFilterMask = mask;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (-point.getDistance() > depth) {
            depth = -point.getDistance();
            // The normal points from the second object to the first.
            out = a->getCollisionObject() == probe_ ? point.m_normalWorldOnB
                                                    : -point.m_normalWorldOnB;
        }
        return 0;
    }

    // Positive inside a surface, 0 when nothing overlaps.
    btScalar depth = 0;
    btVector3 out{0, 0, 0};

private:
    const btCollisionObject* probe_;
};
