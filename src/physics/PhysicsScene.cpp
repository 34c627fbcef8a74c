/*
 * Runs Bullet's discrete dynamics world over a shared PhysicsCore and caps each dynamic body's
 * speeds before the base class moves it.
 */
#include "physics/PhysicsScene.h"

#include "physics/PhysicsActor.h"

PhysicsScene::PhysicsScene(PhysicsCore& core, btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(&core.dispatcher, &core.broadphase, &core.solver, configuration) {}

namespace {
btVector3 capped(const btVector3& v, float limit) {
    const btScalar length2 = v.length2();
    // Example: (3, 4, 0) with limit 2.5 becomes (1.5, 2, 0). With the default float max the
    // squared limit is infinite, so nothing is capped.
    return length2 > btScalar(limit) * limit ? v * (limit / btSqrt(length2)) : v;
}
} // namespace

void PhysicsScene::integrateTransforms(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        const PhysicsActor* actor = actorOf(body);
        if (actor == nullptr || body->isStaticOrKinematicObject()) {
            continue;
        }
        body->setLinearVelocity(capped(body->getLinearVelocity(), actor->speedLimit.linear));
        body->setAngularVelocity(capped(body->getAngularVelocity(), actor->speedLimit.angular));
    }
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
}
