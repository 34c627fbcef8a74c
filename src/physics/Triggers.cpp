// Gameplay events from the physics reports: trigger volumes (hazards, food, the mother, the moving
// cowboy) change life and outcome; touching a movable body stops it and slows the cub.
#include "physics/Physx.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {
const Material kTriggerMaterial{0.5f, 0.5f, 0.1f};
constexpr int32_t kHazardDamage = 60;
constexpr int32_t kMovingHazardDamage = 90;
constexpr int32_t kFoodLife = 30;
constexpr int32_t kFullLife = 100;
// The same trigger reporting again this soon is the same visit.
constexpr float kRepeatWindow = 1.0f;
// The cowboy only hurts after this long without any trigger report.
constexpr float kMovingHazardWindow = 2.0f;
constexpr float kFullPlayerSpeed = 5.0f;

// Linear search; the trigger lists are short and compared by pointer only.
bool contains(const std::vector<const btCollisionObject*>& list, const btCollisionObject* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A hit's damage with only `percent` of it taken: rounded, and never under 1 point, so every hit
// still shows on the life bar.
int32_t scaledDamage(int32_t damage, int percent) {
    // At 100 or more the damage is taken whole and never raised; below it, 60 at 50% gives 30, and
    // 60 at 1% gives round(0.6) = 1.
    if (percent >= 100) {
        return damage;
    }
    return std::max<int32_t>(1, static_cast<int32_t>(std::lround(damage * percent / 100.0)));
}

// The first loss keeps its cause: a later hit while already lost still clamps life to 0 but leaves
// lossCause alone.
void loseLife(GameStatus& status, int32_t damage, int percent, LossCause cause) {
    status.life -= scaledDamage(damage, percent);
    if (status.life <= 0) {
        if (status.outcome != Outcome::Lost) {
            status.lossCause = cause;
        }
        status.outcome = Outcome::Lost;
        status.life = 0;
    }
}
} // namespace

const btCollisionObject* Physx::createTrigger(const glm::vec3& position,
                                              const glm::vec3& halfExtents, TriggerKind kind) {
    // Before initialise (or after a failed one) no trigger exists and callers get null.
    if (!scene) {
        return nullptr;
    }
    PhysicsActor& actor = newActor();
    actor.material = kTriggerMaterial;
    actor.attributes = kFilterObjectTrigger;
    actor.ownShape =
        std::make_unique<btBoxShape>(btVector3(halfExtents.x, halfExtents.y, halfExtents.z));
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(actor.ownShape.get());
    btTransform pose = btTransform::getIdentity();
    pose.setOrigin(btVector3(position.x, position.y, position.z));
    object->setWorldTransform(pose);
    // Static and without contact response: bodies and the cub pass through it, and only the
    // overlap is reported.
    object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
    object->setFriction(kTriggerMaterial.dynamicFriction);
    object->setRestitution(kTriggerMaterial.restitution);
    object->setUserPointer(&actor);
    actor.object = std::move(object);
    const btCollisionObject* trigger = actor.object.get();
    // The filter lets only the cub and movable bodies meet a trigger, so level meshes and other
    // triggers never report against it.
    scene->addCollisionObject(actor.object.get(), CollisionGroup::Trigger,
                              CollisionGroup::Player | CollisionGroup::Body);

    switch (kind) {
    case TriggerKind::Hazard:
        hazardTriggers.push_back(trigger);
        break;
    case TriggerKind::Food:
        foodTriggers.push_back(trigger);
        foodPositions.push_back(position);
        break;
    case TriggerKind::Mother:
        // Only the first mother volume counts; any later one is still in the scene but in no list,
        // so onTrigger ignores it.
        if (motherTrigger == nullptr) {
            motherTrigger = trigger;
        } else {
            std::cout << "Error: Multiple Mommies detected." << std::endl;
        }
        break;
    case TriggerKind::MovingHazard:
        // The cowboy's volume is re-created every frame: the old one is gone for good.
        if (movingHazardTrigger != nullptr) {
            // The remembered trigger pointers are cleared before removal so that no later
            // comparison matches the destroyed object.
            if (lastTriggerActor == movingHazardTrigger) {
                lastTriggerActor = nullptr;
            }
            if (previousTriggerActor == movingHazardTrigger) {
                previousTriggerActor = nullptr;
            }
            removeActor(movingHazardTrigger);
        }
        movingHazardTrigger = trigger;
        break;
    default:
        // The actor was still created and added to the scene; it belongs to no list, so it reports
        // to no effect.
        std::cout << "Error: Unknown Triggertype!" << std::endl;
        break;
    }
    return trigger;
}

void Physx::onTrigger(const TriggerPair* pairs, uint32_t count) {
    if (status == nullptr || status->frozen) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const TriggerPair& pair = pairs[i];
        // Every report shifts the history, including reports by movable bodies, so the repeat and
        // cowboy windows measure from the latest report of any kind.
        const float now = clock();
        previousTriggerTime = lastTriggerTime;
        previousTriggerActor = lastTriggerActor;
        lastTriggerTime = now;
        lastTriggerActor = pair.triggerActor;
        // Only the cub's reports change the game.
        if (pair.otherActor == nullptr || pair.otherActor != playerActor()) {
            continue;
        }
        const float sincePrevious = lastTriggerTime - previousTriggerTime;
        // The same volume reporting again within 1 s (for instance, leaving right after entering)
        // is skipped.
        if (lastTriggerActor == previousTriggerActor && sincePrevious <= kRepeatWindow) {
            continue;
        }
        // Entering and leaving count alike.
        const btCollisionObject* trigger = pair.triggerActor;
        const auto food = std::find(foodTriggers.begin(), foodTriggers.end(), trigger);
        if (trigger == motherTrigger) {
            status->outcome = Outcome::Won;
        } else if (trigger == movingHazardTrigger) {
            // The cowboy hurts only if the previous report was over 2 s ago: a report at t = 10
            // after one at t = 7.5 costs 90 life, after one at t = 8.5 nothing.
            if (sincePrevious > kMovingHazardWindow) {
                loseLife(*status, kMovingHazardDamage, damagePercent, LossCause::Cowboy);
            }
        } else if (food != foodTriggers.end()) {
            if (!contains(eatenFood, trigger)) {
                // At full life the food is not eaten and stays available; otherwise life rises by
                // 30 up to 100, so 85 becomes 100.
                if (status->life < kFullLife) {
                    eatenFood.push_back(trigger);
                    status->life = std::min(status->life + kFoodLife, kFullLife);
                }
            } else {
                // The position is recorded only when already eaten food reports again, such as
                // when the cub leaves it, and each such report appends it anew.
                eatenFoodPositions.push_back(foodPositions[food - foodTriggers.begin()]);
            }
        } else if (contains(hazardTriggers, trigger)) {
            loseLife(*status, kHazardDamage, damagePercent, LossCause::Hazard);
        }
    }
}

void Physx::onContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) {
    if (status == nullptr || status->frozen) {
        return;
    }
    const btCollisionObject* player = playerActor();
    for (uint32_t i = 0; i < count; ++i) {
        // Only newly found touches between the cub and something else are handled.
        if ((pairs[i].events & PairFlag::NotifyTouchFound) == 0 || player == nullptr ||
            (header.actors[0] != player && header.actors[1] != player)) {
            continue;
        }
        const btCollisionObject* other =
            header.actors[0] == player ? header.actors[1] : header.actors[0];
        btRigidBody* body = const_cast<btRigidBody*>(btRigidBody::upcast(other));
        if (body == nullptr) {
            continue;
        }
        const float mass = bodyMass(body);
        // The speed cap is 5 / (2 * mass): a body of mass 2 leaves the cub 1.25; a massless body
        // leaves the speed unchanged.
        if (mass > 0.0f) {
            // Heavier rocks slow the cub more.
            playerSpeed = kFullPlayerSpeed / (mass + mass);
        }
        // The touched body is stopped dead and kept awake, so the solver handles it in the coming
        // steps.
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->activate(true);
        lastContactTime = clock();
    }
}

bool Physx::isEatenFoodPosition(const glm::vec3& position) const {
    // Positions match only when exactly equal to those passed to createTrigger for the food.
    return std::find(eatenFoodPositions.begin(), eatenFoodPositions.end(), position) !=
           eatenFoodPositions.end();
}

void Physx::resetTriggerState() {
    eatenFood.clear();
    eatenFoodPositions.clear();
    // Stamping the time makes the cowboy harmless for 2 s after a reset, since its window counts
    // from the last report time.
    lastTriggerTime = clock();
}
