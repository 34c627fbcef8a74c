/*
 * Moves an upright capsule through a Bullet world by convex sweeps, in three passes per move:
 * lift, sideways slide, then settle down. The result is copied onto a kinematic rigid body that
 * lives in the caller's PhysicsActor. sweep turns one convex sweep test into a SweepHit.
 * isWalkable decides from that hit whether the surface counts as ground, and pushBody sends
 * dynamic bodies met sideways along the walk. The centre is kept in double precision in centre_,
 * and carried_ holds a short slide not made yet, which the next move adds. setPosition clears it.
 */
#include "physics/player/CapsuleController.h"

#include "physics/Cooking.h"
#include "physics/ProbeCallbacks.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <LinearMath/btDefaultMotionState.h>
#include <algorithm>

namespace {
// Distance kept from a surface after a hit; a sweep that starts touching sticks at fraction 0.
constexpr btScalar kBackOff = 1e-4f;
// Bounds the sweeps of one pass. Slide left after the fourth hit is kept only if it is short
// enough to carry.
constexpr int kSlideIterations = 4;
// Bounds the push-out steps, so a capsule wedged between surfaces stops after four corrections.
constexpr int kRecoveryIterations = 4;
// Hit normals this close to the face normal are face contacts; others are edges or corners.
constexpr btScalar kFaceContactCosine = 0.999f;

// Rounds the double-precision centre to btScalar only when it is handed to Bullet.
btVector3 toBt(const glm::dvec3& v) {
    return btVector3(static_cast<btScalar>(v.x), static_cast<btScalar>(v.y),
                     static_cast<btScalar>(v.z));
}

btTransform at(const btVector3& centre) {
    btTransform t = btTransform::getIdentity();
    t.setOrigin(centre);
    return t;
}

} // namespace

// Result of one sweep. Fraction 1 and triangle -1 mean no hit and no known mesh face.
struct SweepHit {
    bool hit = false;
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    btVector3 centre{0, 0, 0}; // the capsule's centre where it touches
    const btCollisionObject* object = nullptr;
    int triangle = -1;
};

CapsuleController::CapsuleController(btDynamicsWorld& world, const CapsuleControllerDesc& desc,
                                     bool overlapRecovery, PhysicsActor& actor)
    : world_(world), desc_(desc), overlapRecovery_(overlapRecovery), actor_(actor),
      up_(desc.upDirection.x, desc.upDirection.y, desc.upDirection.z), centre_(desc.position),
      sweepShape_(desc.radius + desc.contactOffset, desc.height),
      actorCapsule_(desc.radius, desc.height), recoveryShape_(desc.radius, desc.height),
      carried_(0, 0, 0) {
    // The probe has the bare radius, without the contact offset, so only real interpenetration
    // counts as overlap.
    recoveryProbe_.setCollisionShape(&recoveryShape_);

    // A single child inside a compound lets setShapeLocalPose turn the capsule within the body,
    // always at child index 0.
    auto compound = std::make_unique<btCompoundShape>(false, 1);
    compound->addChildShape(btTransform::getIdentity(), &actorCapsule_);
    actor.material = desc.material;
    actor.motionState = std::make_unique<btDefaultMotionState>(at(toBt(centre_)));
    btRigidBody::btRigidBodyConstructionInfo info(0, actor.motionState.get(), compound.get());
    info.m_friction = desc.material.dynamicFriction;
    info.m_restitution = desc.material.restitution;
    auto body = std::make_unique<btRigidBody>(info);
    // Mass 0 plus the kinematic flag means the body is placed by transform in syncActor, not
    // integrated by the solver.
    body->setCollisionFlags((body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                            ~btCollisionObject::CF_STATIC_OBJECT);
    // Keeps the body awake while the cub stands still, so it still meets bodies and triggers.
    body->setActivationState(DISABLE_DEACTIVATION);
    body->setUserPointer(&actor);
    // Ownership of the shape and the body passes to the caller's actor; the controller keeps only
    // a reference.
    actor.ownShape = std::move(compound);
    actor.object = std::move(body);
    // The Player group meets only Body and Trigger, which is how those objects see the cub.
    world.addRigidBody(getActor(), CollisionGroup::Player,
                       CollisionGroup::Body | CollisionGroup::Trigger);
}

CapsuleController::~CapsuleController() = default;

btRigidBody* CapsuleController::getActor() const {
    return static_cast<btRigidBody*>(actor_.object.get());
}

void CapsuleController::setPosition(const glm::dvec3& centre) {
    centre_ = centre;
    carried_.setZero(); // a placed cub starts with nothing left over
    syncActor();
}

glm::dvec3 CapsuleController::getFootPosition() const {
    // With radius 0.1, height 0.3 and offset 0.001, the foot lies 0.15 + 0.1 + 0.001 = 0.251 below
    // the centre.
    const double drop = 0.5 * desc_.height + desc_.radius + desc_.contactOffset;
    return centre_ - glm::dvec3(desc_.upDirection) * drop;
}

btVector3 CapsuleController::footAt(const btVector3& centre) const {
    // Uses the same drop as getFootPosition, so step heights and the reported foot agree.
    return centre - up_ * (0.5f * desc_.height + desc_.radius + desc_.contactOffset);
}

void CapsuleController::getShapeLocalPose(glm::quat& rotation, glm::vec3& offset) const {
    const btTransform& t =
        static_cast<const btCompoundShape*>(actor_.ownShape.get())->getChildTransform(0);
    const btQuaternion q = t.getRotation();
    rotation = glm::quat(q.w(), q.x(), q.y(), q.z());
    offset = glm::vec3(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z());
}

void CapsuleController::setShapeLocalPose(const glm::quat& rotation, const glm::vec3& offset) {
    const btTransform t(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w),
                        btVector3(offset.x, offset.y, offset.z));
    static_cast<btCompoundShape*>(actor_.ownShape.get())->updateChildTransform(0, t);
}

void CapsuleController::syncActor() {
    const btTransform t = at(toBt(centre_));
    // Both the motion state and the body get the transform, so they never disagree.
    actor_.motionState->setWorldTransform(t);
    getActor()->setWorldTransform(t);
}

SweepHit CapsuleController::sweep(const btVector3& from, const btVector3& to) const {
    // Sweeps meet only the Level and Body groups; the controller's own body is passed to the
    // callback.
    OpposingHit callback(from, to, CollisionGroup::Query,
                         CollisionGroup::Level | CollisionGroup::Body, getActor());
    world_.convexSweepTest(&sweepShape_, at(from), at(to), callback, 0);
    SweepHit hit;
    if (callback.hasHit()) {
        hit.hit = true;
        hit.fraction = callback.m_closestHitFraction;
        hit.normal = callback.m_hitNormalWorld.normalized();
        hit.point = callback.m_hitPointWorld;
        // The centre at the moment of contact, which footAt needs to measure how high an edge hit
        // is.
        hit.centre = from.lerp(to, hit.fraction);
        hit.object = callback.m_hitCollisionObject;
        hit.triangle = callback.triangle;
    }
    return hit;
}

bool CapsuleController::isWalkable(const SweepHit& hit) const {
    // Works out whether a hit is ground. For a mesh hit with a valid triangle, it compares the
    // mesh face normal with the contact normal.
    const PhysicsActor* actor = actorOf(hit.object);
    btVector3 face = hit.normal;
    if (actor != nullptr && actor->triangles != nullptr && hit.triangle >= 0 &&
        hit.triangle < static_cast<int>(actor->triangles->indices.size() / 3)) {
        face = actor->triangles->faceNormal(hit.triangle);
        // The face normal is flipped to the side of the contact normal, so back faces compare the
        // same way.
        if (face.dot(hit.normal) < 0) {
            face = -face;
        }
    }
    if (face.dot(hit.normal) >= kFaceContactCosine) {
        // With slopeLimit 0.7071, faces up to 45 degrees from up can be walked.
        return face.dot(up_) >= desc_.slopeLimit;
    }
    // An edge or corner: low enough to step onto, or a wall.
    return (hit.point - footAt(hit.centre)).dot(up_) <= desc_.stepOffset + desc_.contactOffset;
}

void CapsuleController::pushBody(const SweepHit& hit, const btVector3& walk,
                                 float walkSpeed) const {
    btRigidBody* body = const_cast<btRigidBody*>(btRigidBody::upcast(hit.object));
    // Static, kinematic and infinite-mass bodies are left alone.
    if (body == nullptr || body->isStaticOrKinematicObject() || body->getInvMass() <= 0) {
        return;
    }
    const btScalar along = body->getLinearVelocity().dot(walk);
    if (along < walkSpeed) {
        body->activate(true);
        // The impulse is mass times the missing speed. With invMass 0.5, along 1 and walkSpeed 5,
        // it is 8, which lifts the speed along the walk to 5.
        body->applyCentralImpulse(walk * ((walkSpeed - along) / body->getInvMass()));
    }
}

void CapsuleController::recoverFromOverlap(btVector3& centre) {
    // Each round moves the centre out of the deepest overlap with Level geometry. It stops early
    // once no depth is left.
    for (int i = 0; i < kRecoveryIterations; ++i) {
        recoveryProbe_.setWorldTransform(at(centre));
        DeepestOverlap overlap(&recoveryProbe_, CollisionGroup::Query, CollisionGroup::Level);
        world_.contactTest(&recoveryProbe_, overlap);
        if (overlap.depth <= 0) {
            return;
        }
        // kBackOff on top of the depth leaves a gap, so the next sweep does not start touching.
        centre += overlap.out * (kBackOff + overlap.depth);
    }
}

uint32_t CapsuleController::move(const glm::vec3& displacement, float minDistance,
                                 float walkSpeed) {
    uint32_t flags = 0;
    btVector3 centre = toBt(centre_);
    if (overlapRecovery_) {
        recoverFromOverlap(centre);
    }
    // A slide earlier moves were too short to make is made now, so slow walks add up.
    const btVector3 wanted = btVector3(displacement.x, displacement.y, displacement.z) + carried_;
    // The vertical part of the wanted move. Lift, jump and fall all follow from its sign.
    const btScalar rise = wanted.dot(up_);
    carried_.setZero();
    const btVector3 side = wanted - up_ * rise;
    const bool walking = !side.fuzzyZero();

    // 1. Lift by the step offset so low ledges pass under the capsule; a jump rises instead.
    const btScalar lift = walking && rise <= 0 ? btScalar(desc_.stepOffset) : btScalar(0);
    const btScalar upMove = std::max(rise, btScalar(0)) + lift;
    btScalar lifted = 0;
    if (upMove > 0) {
        const SweepHit hit = sweep(centre, centre + up_ * upMove);
        // Stops kBackOff short of the ceiling, never below 0. Any ceiling hit sets Up.
        lifted = hit.hit ? std::max(btScalar(0), upMove * hit.fraction - kBackOff) : upMove;
        centre += up_ * lifted;
        if (hit.hit) {
            flags |= ControllerCollisionFlag::Up;
        }
    }

    // 2. Slide sideways: walls stop the capsule and turn the motion along them, walkable slopes
    //    turn it up the slope, bodies in the way are pushed.
    if (walking) {
        const btVector3 walk = side.normalized();
        btVector3 remaining = side;
        // Slides that end at or below minDistance stop the loop and are carried over.
        for (int i = 0; i < kSlideIterations && remaining.length() > minDistance; ++i) {
            const SweepHit hit = sweep(centre, centre + remaining);
            if (!hit.hit) {
                centre += remaining;
                remaining.setZero();
                break;
            }
            // Moves to the contact, then kBackOff off the surface along its normal.
            centre += remaining * hit.fraction + hit.normal * kBackOff;
            pushBody(hit, walk, walkSpeed);
            btVector3 along = hit.normal;
            if (!isWalkable(hit)) {
                flags |= ControllerCollisionFlag::Sides;
                // A wall never lifts the cub: slide along its horizontal direction only.
                const btVector3 flat = along - up_ * along.dot(up_);
                along = flat.fuzzyZero() ? along : flat.normalized();
            }
            // Keeps the unmade share of the slide and strips the part pointing into the surface.
            // For example, (1,0,0) against normal (-1,0,0) at fraction 0.5 leaves nothing.
            remaining *= 1 - hit.fraction;
            remaining -= along * remaining.dot(along);
        }
        // A slide along a wall too short to make now goes on in the next move.
        if (remaining.length() <= minDistance) {
            carried_ = remaining;
        }
    }

    // 3. Settle: undo the lift and fall; a walkable surface underneath ends the move on ground,
    //    a steep one is slid down.
    const btScalar stepLifted = lift > 0 ? lifted : btScalar(0);
    // Lift 0.01 plus fall 0.083 gives a settling sweep of 0.093.
    const btScalar downMove = stepLifted + std::max(-rise, btScalar(0));
    btVector3 remaining = -up_ * downMove;
    for (int i = 0; i < kSlideIterations && !remaining.fuzzyZero(); ++i) {
        const SweepHit hit = sweep(centre, centre + remaining);
        if (!hit.hit) {
            centre += remaining;
            break;
        }
        centre += remaining * hit.fraction + hit.normal * kBackOff;
        // The first walkable surface ends the settle on ground and sets Down.
        if (isWalkable(hit)) {
            flags |= ControllerCollisionFlag::Down;
            break;
        }
        remaining *= 1 - hit.fraction;
        // A steep surface deflects the fall along itself, so the capsule slides down it.
        remaining -= hit.normal * remaining.dot(hit.normal);
    }

    // The centre is stored back only once, after all passes, and then pushed to the body.
    centre_ = glm::dvec3(centre.x(), centre.y(), centre.z());
    syncActor();
    return flags;
}

CapsuleController* ControllerManager::createController(const CapsuleControllerDesc& desc,
                                                       PhysicsActor& actor) {
    // Each controller gets the overlap-recovery setting in force when it is created. Since the
    // manager holds it by unique_ptr, the returned pointer stays valid while the manager lives.
    controllers_.push_back(
        std::make_unique<CapsuleController>(world_, desc, overlapRecovery_, actor));
    return controllers_.back().get();
}
