#pragma once
// The cub's character controller: an upright capsule moved by collide-and-slide sweeps through
// the scene, in three passes (lift by the step offset, slide sideways, settle down). It stands on
// slopes up to its slope limit, steps over ledges lower than its step offset, pushes movable
// bodies out of its way and reports which sides it touched. A kinematic actor follows it so that
// trigger volumes and bodies meet the cub in the simulation.
#include "physics/PhysicsActor.h"

#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace ControllerCollisionFlag {
constexpr uint32_t Sides = 1;
constexpr uint32_t Up = 2;
constexpr uint32_t Down = 4;
} // namespace ControllerCollisionFlag

struct CapsuleControllerDesc {
    glm::dvec3 position{0.0}; // capsule centre
    glm::vec3 upDirection{0.0f, 1.0f, 0.0f};
    float slopeLimit = 0.70710677f; // cosine of the steepest walkable slope
    float contactOffset = 0.001f;   // skin kept between the capsule and what it touches
    float stepOffset = 0.01f;       // highest ledge climbed without a slope
    float radius = 0.1f;
    float height = 0.3f; // between the centres of the two caps
    Material material;
};

struct SweepHit;

class CapsuleController {
public:
    // Builds the kinematic actor into `actor` (which the caller keeps) and adds it to the world.
    CapsuleController(btDynamicsWorld& world, const CapsuleControllerDesc& desc,
                      bool overlapRecovery, PhysicsActor& actor);
    ~CapsuleController();
    CapsuleController(const CapsuleController&) = delete;
    CapsuleController& operator=(const CapsuleController&) = delete;

    // Sweeps the capsule by the displacement plus what earlier moves left over: a sideways slide
    // no longer than minDistance is not made yet but kept and added to the next move, so a slow
    // walk (8 mm a step pushing the heavy rock) still adds up. Bodies hit sideways are pushed to
    // walkSpeed along the walk. Returns ControllerCollisionFlag bits.
    uint32_t move(const glm::vec3& displacement, float minDistance, float walkSpeed);
    // The part of the wanted slide not made yet (kept for the next move).
    glm::vec3 carriedDisplacement() const {
        return glm::vec3(carried_.x(), carried_.y(), carried_.z());
    }

    glm::dvec3 getPosition() const { return centre_; }
    void setPosition(const glm::dvec3& centre);
    glm::dvec3 getFootPosition() const;

    btRigidBody* getActor() const;
    // The actor's capsule within the actor: turning it lays the cub's body along its walk.
    void getShapeLocalPose(glm::quat& rotation, glm::vec3& offset) const;
    void setShapeLocalPose(const glm::quat& rotation, const glm::vec3& offset);

    const CapsuleControllerDesc& desc() const { return desc_; }

private:
    SweepHit sweep(const btVector3& from, const btVector3& to) const;
    bool isWalkable(const SweepHit& hit) const;
    btVector3 footAt(const btVector3& centre) const;
    void recoverFromOverlap(btVector3& centre);
    void pushBody(const SweepHit& hit, const btVector3& walk, float walkSpeed) const;
    void syncActor();

    btDynamicsWorld& world_;
    CapsuleControllerDesc desc_;
    bool overlapRecovery_;
    PhysicsActor& actor_;
    btVector3 up_;
    glm::dvec3 centre_;
    btCapsuleShape sweepShape_;    // inflated by the contact offset
    btCapsuleShape actorCapsule_;  // the cub's body as the simulation sees it
    btCapsuleShape recoveryShape_; // the bare capsule, for overlap tests
    btCollisionObject recoveryProbe_;
    btVector3 carried_;
};

// Creates and owns the controllers of one scene.
class ControllerManager {
public:
    explicit ControllerManager(btDynamicsWorld& world) : world_(world) {}

    // Pushes controllers that start a move inside fixed geometry back out of it.
    void setOverlapRecoveryModule(bool enabled) { overlapRecovery_ = enabled; }
    CapsuleController* createController(const CapsuleControllerDesc& desc, PhysicsActor& actor);

private:
    btDynamicsWorld& world_;
    bool overlapRecovery_ = false;
    std::vector<std::unique_ptr<CapsuleController>> controllers_;
};
