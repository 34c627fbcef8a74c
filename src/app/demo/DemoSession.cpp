#include "app/demo/DemoSession.h"

#include "physics/GameStatus.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <glm/mat4x4.hpp>

namespace {
// Well past zero, where "no jump yet" lives, like the clock of a game already running.
constexpr double kStepClockStart = 10.0;

uint64_t hashOf(uint64_t hash, const glm::vec3& v) {
    return fnv1a(&v[0], sizeof(float) * 3, hash);
}
} // namespace

uint64_t simulationHash(const DemoWorld& world) {
    uint64_t hash = fnv1a(nullptr, 0);
    hash = hashOf(hash, world.player->position);
    if (world.bodies != nullptr) {
        for (const btRigidBody* body : *world.bodies) {
            if (body != nullptr) {
                const glm::mat4 pose = world.physx->globalPose(body);
                hash = fnv1a(&pose[0][0], sizeof(float) * 16, hash);
            }
        }
    }
    // The cowboy, by his hurt box: it stands where his last step left him.
    if (const btCollisionObject* cowboy = world.physx->movingHazardTrigger) {
        const btVector3& at = cowboy->getWorldTransform().getOrigin();
        const float where[3] = {static_cast<float>(at.x()), static_cast<float>(at.y()),
                                static_cast<float>(at.z())};
        hash = fnv1a(where, sizeof where, hash);
    }
    const GameStatus* status = world.physx->status;
    if (status != nullptr) {
        const int32_t rules[2] = {status->life, static_cast<int32_t>(status->outcome)};
        hash = fnv1a(rules, sizeof rules, hash);
    }
    return hash;
}

void useStepClock(const DemoWorld& world) {
    Physx* physx = world.physx;
    const auto stepTime = [physx] {
        return static_cast<float>(kStepClockStart +
                                  static_cast<double>(physx->stepCount) * physx->stepSize);
    };
    physx->clock = stepTime;
    world.player->clock = stepTime;
}

bool DemoKeys::isPressed(int key) const {
    for (int i = 0; i < kDemoKeyCount; ++i) {
        if (kDemoKeys[i] == key) {
            return (mask & (1u << i)) != 0;
        }
    }
    return false;
}

namespace {
bool playing(const DemoWorld& world) {
    return world.physx->status == nullptr || world.physx->status->outcome == Outcome::Playing;
}
} // namespace

DemoRecorder::DemoRecorder(const DemoWorld& world) : world_(world) {
    demo.gameVersion = demoGameVersion();
    useStepClock(world_);
}

StepInput DemoRecorder::beginStep(const KeyPoller& live, bool cubMoves) {
    DemoStep step;
    for (int i = 0; i < kDemoKeyCount; ++i) {
        if (live.isPressed(kDemoKeys[i])) {
            step.keys = static_cast<uint16_t>(step.keys | (1u << i));
        }
    }
    step.flags = static_cast<uint8_t>((cubMoves ? 0 : kDemoCubStands) |
                                      (restartPending_ ? kDemoRestart : 0));
    step.yaw = world_.camera->yaw;
    step.pitch = world_.camera->pitch;
    if (restartPending_) {
        playingBefore_ = true;
    }
    restartPending_ = false;
    demo.steps.push_back(step);
    keys_.mask = step.keys;
    // The cub polls exactly what was written down, so the recording run is the replay.
    return StepInput{&keys_, cubMoves};
}

void DemoRecorder::endStep() {
    const uint32_t step = static_cast<uint32_t>(demo.steps.size());
    const bool playingNow = playing(world_);
    // Once a second, and on the step an outcome came; not on the steps the rest of that frame ran
    // before the game froze, as a replay at another frame rate runs more or fewer of them.
    if (playingBefore_ && (step % kDemoCheckEvery == 0 || !playingNow)) {
        demo.checks.push_back(DemoCheck{step, simulationHash(world_)});
    }
    playingBefore_ = playingNow;
}

bool DemoRecorder::restartNow(bool requested) {
    restartPending_ = restartPending_ || requested;
    return requested;
}

void DemoRecorder::runEnds() {
    if (closed_) {
        return;
    }
    closed_ = true;
    const uint32_t last = static_cast<uint32_t>(demo.steps.size());
    if (last > 0 && (demo.checks.empty() || demo.checks.back().step != last) && playing(world_)) {
        demo.checks.push_back(DemoCheck{last, simulationHash(world_)});
    }
}

const DemoFile& DemoRecorder::finish() {
    runEnds();
    return demo;
}

DemoPlayer::DemoPlayer(const DemoWorld& world, DemoFile demo)
    : world_(world), demo_(std::move(demo)) {
    useStepClock(world_);
}

bool DemoPlayer::restartDue() const {
    return !failed_ && next_ < demo_.steps.size() && (demo_.steps[next_].flags & kDemoRestart) != 0;
}

StepInput DemoPlayer::beginStep(const KeyPoller&, bool) {
    if (failed_ || next_ >= demo_.steps.size()) {
        // Past the demo's end (the rest of a frame): the cub stands, as nobody holds a key.
        return StepInput{&none_, true};
    }
    const DemoStep& step = demo_.steps[next_++];
    // The camera turns as it did, so the cub's walking axes are the recorded run's.
    Camera& camera = *world_.camera;
    if (camera.yaw != step.yaw || camera.pitch != step.pitch) {
        camera.yaw = step.yaw;
        camera.pitch = step.pitch;
        camera.updateVectors();
    }
    keys_.mask = step.keys;
    return StepInput{&keys_, (step.flags & kDemoCubStands) == 0};
}

void DemoPlayer::endStep() {
    if (failed_ || nextCheck_ >= demo_.checks.size() || demo_.checks[nextCheck_].step != next_) {
        return;
    }
    const uint64_t hash = simulationHash(world_);
    if (hash != demo_.checks[nextCheck_].hash) {
        failed_ = true;
        report_ = "Demo differs at step " + std::to_string(next_) +
                  ": the simulation's state is not the recorded one";
        return;
    }
    ++nextCheck_;
}

bool DemoPlayer::finished(bool frozenOnOutcome) {
    if (failed_) {
        return true;
    }
    if (frozenOnOutcome) {
        // Steps the recorded run took between the outcome and its freeze are not this run's.
        while (next_ < demo_.steps.size() && !restartDue()) {
            ++next_;
        }
    }
    if (next_ < demo_.steps.size()) {
        return false;
    }
    if (nextCheck_ < demo_.checks.size()) {
        failed_ = true;
        report_ = "Demo differs at step " + std::to_string(next_) +
                  ": the game stopped before the hash of step " +
                  std::to_string(demo_.checks[nextCheck_].step);
        return true;
    }
    report_ = "Demo played: " + std::to_string(next_) + " steps, " + std::to_string(nextCheck_) +
              " hashes equal";
    return true;
}
