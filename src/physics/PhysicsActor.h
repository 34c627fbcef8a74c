#pragma once
// What the physics world keeps for every object it adds: its Bullet object and the pieces that
// object points into, plus the game's own per-object data (stable id for ordered reports, filter
// words, material, speed caps, centre-of-mass frame). The Bullet object's user pointer leads back
// here.
#include "physics/ContactReports.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <LinearMath/btMotionState.h>
#include <LinearMath/btTransform.h>
#include <cstdint>
#include <limits>
#include <memory>

struct CookedConvexMesh;
struct CookedTriangleMesh;

// Which pairs collide at all (reports are decided separately, by the filter words).
namespace CollisionGroup {
constexpr int Level = 1;         // fixed scenery
constexpr int Body = 2;          // movable rocks and boxes
constexpr int Player = 4;        // the cub's kinematic actor
constexpr int Trigger = 8;       // trigger volumes
constexpr int Query = 16;        // the controller's sweeps and the camera's ray
constexpr int CameraBounds = 32; // walls only the camera meets, along the floors' open edges
} // namespace CollisionGroup

struct Material {
    float staticFriction = 0.5f;
    float dynamicFriction = 0.5f;
    float restitution = 0.1f;
};

struct SpeedLimit {
    float linear = std::numeric_limits<float>::max();
    float angular = 100.0f;
};

struct PhysicsActor {
    uint32_t id = 0;
    FilterData filter;
    uint32_t attributes = 0; // kFilterObjectTrigger for trigger volumes
    Material material;
    SpeedLimit speedLimit;
    btTransform principal = btTransform::getIdentity(); // centre of mass in the actor's frame
    std::unique_ptr<CookedTriangleMesh> triangles;      // the level's meshes
    std::unique_ptr<CookedConvexMesh> hull;             // the movable bodies
    std::unique_ptr<btCollisionShape> ownShape;         // trigger boxes, the cub's compound
    std::unique_ptr<btMotionState> motionState;
    std::unique_ptr<btCollisionObject> object;

    ~PhysicsActor();
};

inline PhysicsActor* actorOf(const btCollisionObject* object) {
    return object != nullptr ? static_cast<PhysicsActor*>(object->getUserPointer()) : nullptr;
}
