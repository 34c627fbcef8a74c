#pragma once
// A convex sweep's hit normal in world space, however the collision world reported it.
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

inline btVector3 worldHitNormal(const btCollisionWorld::LocalConvexResult& result,
                                bool normalInWorldSpace) {
    return normalInWorldSpace ? result.m_hitNormalLocal
                              : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                    result.m_hitNormalLocal;
}
