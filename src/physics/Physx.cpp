/*
 * Owns the physics setup and runs the game's fixed steps. initialise builds, in order, the
 * collision configuration, the optional debugger link, the core, cooking, the scene and the cub's
 * capsule controller, and releaseAll tears them down in reverse. Every object lives in actors_ as
 * a PhysicsActor with a rising id. Each step compares the sorted touching pairs with the previous
 * step's, filters the changes through contactReportFilterShader and hands them to onContact and
 * onTrigger. While the debugger is connected, it also streams a text record of the step.
 */
#include "physics/Physx.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>

namespace {
constexpr const char* kDebuggerAddress = "127.0.0.1";
constexpr uint16_t kDebuggerPort = 5425;
// The connection attempt waits at most 10 ms, so initialise is barely delayed when no debugger
// listens.
constexpr int kDebuggerTimeoutMilliseconds = 10;
// Solid objects count as touching from this close; trigger volumes only when overlapping.
constexpr btScalar kContactTouchDistance = 0.001f;
// Materials meet as the average of their two values.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    // Example: frictions 0.4 and 0.6 combine to 0.5.
    return 0.5f * (a->getFriction() + b->getFriction());
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return 0.5f * (a->getRestitution() + b->getRestitution());
}

// Keeps bodies from catching on the edges between the level mesh's triangles.
bool smoothInternalEdges(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0,
                         int index0, const btCollisionObjectWrapper* wrap1, int part1, int index1) {
    // Called once with each object as the mesh side, so the adjustment applies whichever of the
    // two is the level mesh.
    btAdjustInternalEdgeContacts(point, wrap1, wrap0, part1, index1);
    btAdjustInternalEdgeContacts(point, wrap0, wrap1, part0, index0);
    return true;
}

void writeLine(const char* line) {
    std::cout << line << std::endl;
}

void appendPose(std::string& record, uint32_t id, const btTransform& t) {
    char line[160];
    const btVector3& p = t.getOrigin();
    const btQuaternion q = t.getRotation();
    std::snprintf(line, sizeof(line), "pose %u %.5f %.5f %.5f %.5f %.5f %.5f %.5f\n", id, p.x(),
                  p.y(), p.z(), q.x(), q.y(), q.z(), q.w());
    record += line;
}
} // namespace

Physx::Physx() = default;

Physx::~Physx() {
    releaseAll();
}

bool Physx::initialise() {
    // 1. Foundation: the collision configuration and its memory pools.
    foundation.reset(new (std::nothrow) btDefaultCollisionConfiguration());
    // With nothrow new, a failed allocation leaves the pointer null, and each stage is checked
    // before the next stage that needs it.
    if (!foundation) {
        writeLine("PxCreateFoundation failed!");
        return false;
    }
    writeLine("Physx Foundation created!");

    // 2. Debugger link: only when something already listens; otherwise nothing changes.
    visualDebugger.reset(new (std::nothrow) DebuggerLink());
    if (visualDebugger) {
        // The result is ignored: a failed connect leaves the link closed, and simulateOneStep
        // checks isConnected before streaming.
        visualDebugger->connect(kDebuggerAddress, kDebuggerPort, kDebuggerTimeoutMilliseconds);
    }

    // 3. Main object: dispatcher, broad phase and solver.
    physics.reset(new (std::nothrow) PhysicsCore(foundation.get()));
    if (!physics) {
        writeLine("PxCreatePhysics failed!");
        return false;
    }
    writeLine("Physx Main Object created!");

    // 4. Cooking.
    cooking.reset(new (std::nothrow) Cooking());
    if (!cooking) {
        writeLine("PxCreateCooking failed!");
        return false;
    }
    writeLine("Physx Cooking created!");

    // 5. Scene.
    scene = std::make_unique<PhysicsScene>(*physics, foundation.get());
    scene->setGravity(btVector3(0, -9.81f, 0));
    // These are process-wide Bullet globals, so they apply to every world in the process.
    gCalculateCombinedFrictionCallback = averageFriction;
    gCalculateCombinedRestitutionCallback = averageRestitution;
    gContactAddedCallback = smoothInternalEdges;

    // 6./7. Controller manager, with overlap recovery.
    controllerManager.reset(new (std::nothrow) ControllerManager(*scene));
    if (!controllerManager) {
        return false;
    }
    controllerManager->setOverlapRecoveryModule(true);

    // 8. The cub's capsule.
    CapsuleControllerDesc desc;
    desc.position = glm::dvec3(-9.26916f, 14.4f, -15.9479f);
    desc.upDirection = glm::vec3(0.0f, 1.0f, 0.0f);
    // The cosine of 45 degrees (pi/4 radians).
    desc.slopeLimit = std::cos(0.7853982f);
    desc.contactOffset = 0.001f;
    desc.stepOffset = 0.01f;
    desc.radius = 0.1f;
    desc.height = 0.3f;
    desc.material = Material{0.5f, 0.5f, 0.1f};
    PhysicsActor& actor = newActor();
    playerController = controllerManager->createController(desc, actor);
    // Words 1/2 cross-match a body's 2/1, so touches between the cub and bodies are reported.
    actor.filter = FilterData{1, 2, 0, 0};
    // The cub's actor only touches: its shape, laid along the walk, reaches further ahead than
    // the controller's sweep, and as an unstoppable kinematic body it would squeeze a crate into
    // a wall. Bodies are pushed by the controller's sweep instead, and still report the touch.
    playerController->getActor()->setCollisionFlags(
        playerController->getActor()->getCollisionFlags() |
        btCollisionObject::CF_NO_CONTACT_RESPONSE);
    writeLine("Player Character Controller created!");
    return true;
}

const btCollisionObject* Physx::playerActor() const {
    return playerController != nullptr ? playerController->getActor() : nullptr;
}

PhysicsActor& Physx::newActor() {
    // Ids rise from nextActorId_ and removeActor does not reuse them, so they give a stable order
    // for touch reports.
    actors_.push_back(std::make_unique<PhysicsActor>());
    actors_.back()->id = nextActorId_++;
    return *actors_.back();
}

void Physx::removeActor(const btCollisionObject* object) {
    // Touches with the object are dropped silently first. They produce no lost report, and no
    // later comparison reaches the freed object.
    touching_.erase(std::remove_if(touching_.begin(), touching_.end(),
                                   [&](const Touch& t) {
                                       return t.objects[0] == object || t.objects[1] == object;
                                   }),
                    touching_.end());
    const auto found = std::find_if(actors_.begin(), actors_.end(), [&](const auto& actor) {
        return actor->object.get() == object;
    });
    if (found == actors_.end()) {
        return;
    }
    // Rigid bodies leave through removeRigidBody so the dynamics world also drops them from its
    // body lists.
    if (btRigidBody* body = btRigidBody::upcast((*found)->object.get())) {
        scene->removeRigidBody(body);
    } else {
        scene->removeCollisionObject((*found)->object.get());
    }
    // Erasing the owning pointer destroys the object, then the shapes and meshes it pointed into.
    actors_.erase(found);
}

void Physx::releaseAll() {
    if (scene) {
        // Actors leave the world only while a scene exists, and each removeActor call shrinks
        // actors_ by one.
        while (!actors_.empty()) {
            removeActor(actors_.back()->object.get());
        }
    }
    actors_.clear();
    touching_.clear();
    hazardTriggers.clear();
    eatenFood.clear();
    foodTriggers.clear();
    foodPositions.clear();
    eatenFoodPositions.clear();
    motherTrigger = nullptr;
    movingHazardTrigger = nullptr;
    previousTriggerActor = nullptr;
    lastTriggerActor = nullptr;
    playerController = nullptr;
    // The controller manager goes before the scene, the scene before the core it steps with, and
    // the configuration goes last.
    controllerManager.reset();
    scene.reset();
    physics.reset();
    cooking.reset();
    visualDebugger.reset();
    foundation.reset();
}

int Physx::stepSimulation(float deltaTime, const std::function<void(float)>& beforeEachStep,
                          const std::function<bool()>& afterEachStep) {
    const int stepsNow = stepsForFrame(steps, deltaTime, stepSize);
    for (int i = 0; i < stepsNow; ++i) {
        if (beforeEachStep) {
            beforeEachStep(stepSize);
        }
        simulateOneStep();
        // If afterEachStep returns false, the frame ends early, and the count returned includes
        // the step that stopped it.
        if (afterEachStep && !afterEachStep()) {
            steps.ahead = 0.0; // no later step is owed: the cub is drawn where this one left it
            return i + 1;
        }
    }
    return stepsNow;
}

void Physx::simulateOneStep() {
    // The counter advances even without a scene.
    ++stepCount;
    if (!scene) {
        return;
    }
    // Exactly one step of stepSize: no sub-steps, no interpolation.
    scene->stepSimulation(stepSize, 0);
    const bool streaming = visualDebugger && visualDebugger->isConnected();
    std::string record;
    // Touch reports are made every step, but their text lines are collected only while streaming.
    reportTouchChanges(streaming ? &record : nullptr);
    if (streaming) {
        streamStep(record);
    }
}

bool Physx::Touch::operator<(const Touch& other) const {
    // Order and equality use only the ids, so two manifolds of one pair compare equal.
    return lowId != other.lowId ? lowId < other.lowId : highId < other.highId;
}

bool Physx::Touch::operator==(const Touch& other) const {
    return lowId == other.lowId && highId == other.highId;
}

std::vector<Physx::Touch> Physx::touchingPairs() const {
    std::vector<Touch> pairs;
    btDispatcher* dispatcher = scene->getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const PhysicsActor* a = actorOf(manifold->getBody0());
        const PhysicsActor* b = actorOf(manifold->getBody1());
        if (a == nullptr || b == nullptr) {
            continue;
        }
        const bool trigger = ((a->attributes | b->attributes) & kFilterObjectTrigger) != 0;
        // Trigger pairs need a penetrating point (distance below 0), while solid pairs count from
        // 0.001 apart.
        const btScalar touchDistance = trigger ? btScalar(0) : kContactTouchDistance;
        bool touching = false;
        for (int p = 0; p < manifold->getNumContacts() && !touching; ++p) {
            touching = manifold->getContactPoint(p).getDistance() < touchDistance;
        }
        if (touching) {
            // The entry stores the low id first with its objects in the same order, so a pair has
            // one form whichever body its manifold lists first.
            const bool aFirst = a->id < b->id;
            pairs.push_back(Touch{aFirst ? a->id : b->id,
                                  aFirst ? b->id : a->id,
                                  {aFirst ? manifold->getBody0() : manifold->getBody1(),
                                   aFirst ? manifold->getBody1() : manifold->getBody0()}});
        }
    }
    // One pair can have several manifolds. Sorting and removing duplicates gives the sorted unique
    // list that set_difference needs.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

void Physx::reportTouchChanges(std::string* record) {
    const std::vector<Touch> now = touchingPairs();
    std::vector<Touch> lost;
    std::vector<Touch> found;
    std::set_difference(touching_.begin(), touching_.end(), now.begin(), now.end(),
                        std::back_inserter(lost));
    std::set_difference(now.begin(), now.end(), touching_.begin(), touching_.end(),
                        std::back_inserter(found));
    // touching_ stays sorted because it is always a copy of a sorted list.
    touching_ = now;

    std::vector<TriggerPair> triggerPairs;
    const auto deliver = [&](const Touch& touch, TouchStatus change) {
        const PhysicsActor* a = actorOf(touch.objects[0]);
        const PhysicsActor* b = actorOf(touch.objects[1]);
        // A trigger pair gets both notify flags. A solid pair never gets NotifyTouchLost, so its
        // lost changes stop here, and it gets NotifyTouchFound only when its words cross-match.
        const uint32_t flags =
            contactReportFilterShader(a->attributes, a->filter, b->attributes, b->filter);
        const uint32_t wanted =
            change == TouchStatus::Found ? PairFlag::NotifyTouchFound : PairFlag::NotifyTouchLost;
        if ((flags & wanted) == 0) {
            return;
        }
        if (record != nullptr) {
            *record += (change == TouchStatus::Found ? "touch found " : "touch lost ") +
                       std::to_string(touch.lowId) + " " + std::to_string(touch.highId) + "\n";
        }
        // When both objects are triggers, the one with the lower id is reported as the trigger.
        if (((a->attributes | b->attributes) & kFilterObjectTrigger) != 0) {
            const bool aIsTrigger = (a->attributes & kFilterObjectTrigger) != 0;
            triggerPairs.push_back(TriggerPair{touch.objects[aIsTrigger ? 0 : 1],
                                               touch.objects[aIsTrigger ? 1 : 0], change});
        } else {
            // Solid pairs go to onContact at once, one pair per call. Only found changes get this
            // far, hence the flag.
            const ContactPairHeader header{{touch.objects[0], touch.objects[1]}};
            const ContactPair pair{PairFlag::NotifyTouchFound};
            onContact(header, &pair, 1);
        }
    };
    // All lost changes are handled before any found change, and each group is in id order.
    for (const Touch& touch : lost) {
        deliver(touch, TouchStatus::Lost);
    }
    for (const Touch& touch : found) {
        deliver(touch, TouchStatus::Found);
    }
    // The step's trigger changes reach onTrigger in one call, after every contact report.
    if (!triggerPairs.empty()) {
        onTrigger(triggerPairs.data(), static_cast<uint32_t>(triggerPairs.size()));
    }
}

// The debugger stream: plain text, one record per simulation step, each line ended by '\n':
//   step <step number> <simulated seconds>
//   touch found|lost <actor id> <actor id>     each reported pair change of this step
//   pose <actor id> <x> <y> <z> <qx> <qy> <qz> <qw>   every movable body and the cub's actor
//   end
// A record the socket cannot take is dropped whole, so a reader sees only complete records.
void Physx::streamStep(std::string& touches) const {
    char line[96];
    std::snprintf(line, sizeof(line), "step %llu %.5f\n",
                  static_cast<unsigned long long>(stepCount), stepCount * stepSize);
    std::string record = line + touches;
    for (const auto& actor : actors_) {
        const btRigidBody* body = btRigidBody::upcast(actor->object.get());
        if (body != nullptr) {
            // The body's transform is its centre-of-mass frame, and multiplying by the inverse
            // principal gives the actor's own frame.
            appendPose(record, actor->id, body->getWorldTransform() * actor->principal.inverse());
        }
    }
    record += "end\n";
    // The whole record goes in one call, so it is queued entirely or not at all.
    visualDebugger->sendRecord(record);
}

float Physx::cameraClearance(const glm::vec3& target, const glm::vec3& origin) {
    const glm::vec3 v = target - origin;
    const float length = std::sqrt(glm::dot(v, v));
    // With no scene, or a zero or non-numeric length, the length returns unchanged and no ray is
    // cast.
    if (!scene || !(length * length > 0.0f)) {
        return length;
    }
    const btVector3 from(origin.x, origin.y, origin.z);
    const btVector3 to(target.x, target.y, target.z);
    btCollisionWorld::AllHitsRayResultCallback hits(from, to);
    hits.m_collisionFilterGroup = CollisionGroup::Query;
    hits.m_collisionFilterMask = CollisionGroup::Level | CollisionGroup::Body;
    scene->rayTest(from, to, hits);

    // Hits arrive in no particular order.
    std::vector<int> order(hits.m_hitFractions.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return hits.m_hitFractions[a] < hits.m_hitFractions[b]; });
    // The nearest hit that is neither the cub's actor nor a trigger gives the clearance, e.g.
    // fraction 0.25 over length 4 returns 1.
    for (int i : order) {
        const btCollisionObject* object = hits.m_collisionObjects[i];
        const PhysicsActor* actor = actorOf(object);
        if (object == playerActor() ||
            (actor != nullptr && (actor->attributes & kFilterObjectTrigger) != 0)) {
            continue;
        }
        return hits.m_hitFractions[i] * length;
    }
    // Nothing is in the way, so the full distance is returned.
    return length;
}
