#pragma once
// The simulated scene: Bullet's discrete dynamics world with the per-body speed caps that Bullet
// lacks, and the collision machinery it runs on.
#include <btBulletDynamicsCommon.h>

// Dispatcher, broad phase and solver: created together, released together after the scene.
struct PhysicsCore {
    explicit PhysicsCore(btCollisionConfiguration* configuration) : dispatcher(configuration) {}

    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
};

class PhysicsScene : public btDiscreteDynamicsWorld {
public:
    PhysicsScene(PhysicsCore& core, btCollisionConfiguration* configuration);

protected:
    // Caps each body's speeds (PhysicsActor::speedLimit) before the step moves it.
    void integrateTransforms(btScalar timeStep) override;
};
