#pragma once
// The game's one physics world. Lifecycle: construct -> setStatus -> initialise (prints the
// creation lines, connects the debugger if one listens, creates the cub's controller) ->
// createStaticCollision / createMovableBody / applySpeedLimits / createTrigger -> stepSimulation
// once per frame -> releaseAll. Steps are a fixed 1/60 s taken from the frame time by the step
// clock (StepClock.h: its rule, its bound of steps per frame and what a stall drops);
// after each step the touching pairs are compared with the previous step's and the changes are
// delivered, in a fixed order, to onContact (the cub meets a movable body) and onTrigger (an
// object enters or leaves a trigger volume), which change life and outcome of the GameStatus.
#include "physics/ContactReports.h"
#include "physics/Cooking.h"
#include "physics/DebuggerLink.h"
#include "physics/GameStatus.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsScene.h"
#include "physics/player/CapsuleController.h"
#include "physics/step/Clock.h"
#include "physics/step/StepClock.h"

#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

class Model;

enum class TriggerKind : int32_t { Hazard = 0, Food = 1, Mother = 2, MovingHazard = 3 };

class Physx {
public:
    Physx();
    virtual ~Physx();
    Physx(const Physx&) = delete;
    Physx& operator=(const Physx&) = delete;

    void setStatus(GameStatus* gameStatus) { status = gameStatus; }
    // Creates the world and the cub's controller; false when a creation step failed, in which
    // case the world stays empty and every later operation does nothing.
    bool initialise();
    // Runs the fixed steps a frame of deltaTime reaches into, each after beforeEachStep (what moves
    // on the steps: the cub, see StepLoop.h) and followed by afterEachStep, whose false makes that
    // step the frame's last; returns how many ran.
    int stepSimulation(float deltaTime,
                       const std::function<void(float stepSize)>& beforeEachStep = {},
                       const std::function<bool()>& afterEachStep = {});
    void releaseAll();

    // One fixed triangle mesh per model, at the model's own coordinates, in list order.
    void createStaticCollision(const std::vector<const Model*>& models);
    void createStaticCollision(const std::vector<Model>& models);
    // A movable convex body of exactly this mass at the model's own coordinates; null when the
    // model gives no hull (callers skip null entries).
    btRigidBody* createMovableBody(const Model& model, float mass);
    // Heavier rocks and boxes get lower speed caps; null entries are skipped.
    void applySpeedLimits(const std::vector<btRigidBody*>& bodies);
    float bodyMass(const btRigidBody* body) const;
    // A body's pose as a model matrix (rotation and translation), and setting it back (wakes the
    // body; its velocities stay).
    glm::mat4 globalPose(const btRigidBody* body) const;
    void setGlobalPose(btRigidBody* body, const glm::mat4& pose);

    const btCollisionObject* createTrigger(const glm::vec3& position, const glm::vec3& halfExtents,
                                           TriggerKind kind);
    virtual void onContact(const ContactPairHeader& header, const ContactPair* pairs,
                           uint32_t count);
    virtual void onTrigger(const TriggerPair* pairs, uint32_t count);
    bool isEatenFoodPosition(const glm::vec3& position) const;
    void resetTriggerState();

    // Free distance from origin towards target before the first solid hit (triggers and the cub
    // do not count).
    float cameraClearance(const glm::vec3& target, const glm::vec3& origin);
    // The camera's own walls along the floors' open edges, from the floors' triangles (see
    // CameraBounds.h); only the camera's probe meets them.
    void createCameraBounds(const std::vector<const Model*>& floors);
    // The camera's probe: a sphere of `radius` that the level, the bodies and the camera's walls
    // stop (triggers and the cub do not). probeStart gives where a probe put at `at` stands clear,
    // pushed out of the surfaces it overlaps (a few tries; a probe wedged in stays where it got).
    // probeClearance gives how far the probe travels from `origin` along the unit `direction`
    // before it would touch a surface in its way, at most `length`; a surface it already touches
    // and moves along or away from does not stop it.
    glm::vec3 probeStart(const glm::vec3& at, float radius);
    float probeClearance(const glm::vec3& origin, const glm::vec3& direction, float length,
                         float radius);

    // The cub's collision actor, or null before initialise.
    const btCollisionObject* playerActor() const;

    std::unique_ptr<btDefaultCollisionConfiguration> foundation;
    std::unique_ptr<Cooking> cooking;
    std::unique_ptr<DebuggerLink> visualDebugger;
    std::unique_ptr<PhysicsCore> physics;
    std::unique_ptr<PhysicsScene> scene;
    CapsuleController* playerController = nullptr; // owned by controllerManager
    std::unique_ptr<ControllerManager> controllerManager;
    StepClock steps; // frame time against the steps already run; a restart starts it afresh
    float stepSize = kStepSize;
    float playerSpeed = 5.0f;
    int damagePercent = 100; // the share of each hit's damage the cub takes (an assist lowers it)
    float lastContactTime = 0.0f;
    const btCollisionObject* previousTriggerActor = nullptr;
    const btCollisionObject* lastTriggerActor = nullptr;
    float previousTriggerTime = 0.0f;
    float lastTriggerTime = 0.0f;
    std::vector<const btCollisionObject*> hazardTriggers;
    std::vector<const btCollisionObject*> eatenFood;
    std::vector<const btCollisionObject*> foodTriggers;
    std::vector<glm::vec3> foodPositions; // parallel to foodTriggers
    std::vector<glm::vec3> eatenFoodPositions;
    const btCollisionObject* motherTrigger = nullptr;
    const btCollisionObject* movingHazardTrigger = nullptr;
    GameStatus* status = nullptr;

    SecondsClock clock = nowSeconds; // every time stamp of the physics side
    uint64_t stepCount = 0;          // simulation steps taken so far

private:
    struct Touch {
        uint32_t lowId;
        uint32_t highId;
        const btCollisionObject* objects[2];
        bool operator<(const Touch& other) const;
        bool operator==(const Touch& other) const;
    };

    btSphereShape& probeOfRadius(float radius);
    PhysicsActor& newActor();
    void removeActor(const btCollisionObject* object);
    void simulateOneStep();
    std::vector<Touch> touchingPairs() const;
    void reportTouchChanges(std::string* record);
    void streamStep(std::string& record) const;

    std::vector<std::unique_ptr<PhysicsActor>> actors_;
    uint32_t nextActorId_ = 1;
    std::vector<Touch> touching_; // sorted; the previous step's touching pairs
    // The camera's probe shape, kept from frame to frame and resized when the lens changes.
    btSphereShape cameraProbe_{0.15f};
};
