#include "app/demo/DemoSession.h"

#include "app/demo/DemoStream.h"
#include "physics/ContactReports.h"
#include "physics/GameStatus.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsScene.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <cstdio>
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

uint64_t levelCollisionHash(const Physx& physx) {
    uint64_t hash = fnv1a(nullptr, 0);
    if (!physx.scene) {
        return hash;
    }
    const btCollisionObjectArray& objects = physx.scene->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject* object = objects[i];
        const PhysicsActor* actor = actorOf(object);
        // Triggers come and go (the cowboy's moves with him); the bodies that move are the
        // simulation's state, hashed as it runs.
        if (!object->isStaticObject() ||
            (actor != nullptr && (actor->attributes & kFilterObjectTrigger) != 0)) {
            continue;
        }
        const btTransform& place = object->getWorldTransform();
        btScalar where[16];
        place.getOpenGLMatrix(where);
        hash = fnv1a(where, sizeof where, hash);
        const btCollisionShape* shape = object->getCollisionShape();
        const int type = shape->getShapeType();
        hash = fnv1a(&type, sizeof type, hash);
        if (type != TRIANGLE_MESH_SHAPE_PROXYTYPE) {
            btVector3 low;
            btVector3 high;
            shape->getAabb(btTransform::getIdentity(), low, high);
            hash = fnv1a(low.m_floats, sizeof(btScalar) * 3, hash);
            hash = fnv1a(high.m_floats, sizeof(btScalar) * 3, hash);
            continue;
        }
        const btStridingMeshInterface* mesh =
            static_cast<const btTriangleMeshShape*>(shape)->getMeshInterface();
        for (int part = 0; part < mesh->getNumSubParts(); ++part) {
            const unsigned char* vertices = nullptr;
            const unsigned char* indices = nullptr;
            int vertexCount = 0;
            int vertexStride = 0;
            int indexStride = 0;
            int faceCount = 0;
            PHY_ScalarType vertexType{};
            PHY_ScalarType indexType{};
            mesh->getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, vertexType, vertexStride,
                                                   &indices, indexStride, faceCount, indexType,
                                                   part);
            const size_t scalar = vertexType == PHY_DOUBLE ? sizeof(double) : sizeof(float);
            for (int v = 0; v < vertexCount; ++v) {
                hash = fnv1a(vertices + static_cast<size_t>(v) * vertexStride, 3 * scalar, hash);
            }
            const size_t index = indexType == PHY_SHORT ? 2 : indexType == PHY_UCHAR ? 1 : 4;
            for (int f = 0; f < faceCount; ++f) {
                hash = fnv1a(indices + static_cast<size_t>(f) * indexStride, 3 * index, hash);
            }
            mesh->unLockReadOnlyVertexBase(part);
        }
    }
    return hash;
}

DemoFile demoHeaderHere(const DemoWorld& world) {
    DemoFile header;
    header.gameVersion = demoGameVersion();
    header.levelHash = levelCollisionHash(*world.physx);
    header.physicsVersion = demoPhysicsVersion();
    header.importVersion = demoImportVersion();
    return header;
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
std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool playing(const DemoWorld& world) {
    return world.physx->status == nullptr || world.physx->status->outcome == Outcome::Playing;
}
} // namespace

DemoRecorder::DemoRecorder(const DemoWorld& world, DemoStream* stream)
    : world_(world), stream_(stream) {
    demo.gameVersion = demoGameVersion();
    useStepClock(world_);
}

DemoAssists DemoRecorder::assists(const DemoAssists& chosen) {
    if (!assistsTaken_ && !headed_) {
        assistsTaken_ = true;
        demo.gameSpeed = static_cast<uint8_t>(chosen.gameSpeed);
        demo.damageTaken = static_cast<uint8_t>(chosen.damageTaken);
    }
    return DemoAssists{demo.gameSpeed, demo.damageTaken};
}

void DemoRecorder::stop(const std::string& why) {
    if (!stopped_) {
        stopped_ = true;
        stopReason_ = why;
    }
}

bool DemoRecorder::writeHeader() {
    if (!headed_) {
        headed_ = true;
        const DemoFile here = demoHeaderHere(world_);
        demo.levelHash = here.levelHash;
        demo.physicsVersion = here.physicsVersion;
        demo.importVersion = here.importVersion;
        std::string error;
        if (stream_ != nullptr && !stream_->header(demo, error)) {
            stop("the demo cannot be written (" + error + ")");
        }
    }
    return !stopped_;
}

StepInput DemoRecorder::beginStep(const KeyPoller& live, bool cubMoves) {
    recording_ = false;
    if (!writeHeader()) {
        return StepInput{&live, cubMoves};
    }
    if (stream_ != nullptr && stream_->full()) {
        stop("the demo reached the " + std::to_string(stream_->byteLimit >> 20) +
             " MiB a demo may hold");
        return StepInput{&live, cubMoves};
    }
    DemoStep step;
    for (int i = 0; i < kDemoKeyCount; ++i) {
        if (live.isPressed(kDemoKeys[i])) {
            step.keys = static_cast<uint16_t>(step.keys | (1u << i));
        }
    }
    step.flags = static_cast<uint8_t>((cubMoves ? 0 : kDemoCubStands) |
                                      (restartPending_ ? kDemoRestart : 0));
    // The yaw is kept within one turn, and the camera turned by what is written, so a long run
    // of turning neither outgrows the file nor walks by angles the replay cannot give.
    Camera& camera = *world_.camera;
    const float yaw = wrappedYaw(camera.yaw);
    if (yaw != camera.yaw) {
        camera.yaw = yaw;
        camera.updateVectors();
    }
    step.yaw = camera.yaw;
    step.pitch = camera.pitch;
    if (restartPending_) {
        playingBefore_ = true;
    }
    restartPending_ = false;
    demo.steps.push_back(step);
    std::string error;
    if (stream_ != nullptr && !stream_->step(step, error)) {
        demo.steps.pop_back();
        stop("the demo cannot be written (" + error + ")");
        return StepInput{&live, cubMoves};
    }
    recording_ = true;
    keys_.mask = step.keys;
    // The cub polls exactly what was written down, so the recording run is the replay.
    return StepInput{&keys_, cubMoves};
}

void DemoRecorder::addCheck(uint32_t step) {
    const DemoCheck check{step, simulationHash(world_)};
    std::string error;
    if (stream_ != nullptr && !stream_->check(check, error)) {
        stop("the demo cannot be written (" + error + ")");
        return;
    }
    demo.checks.push_back(check);
}

void DemoRecorder::endStep() {
    if (!recording_) {
        return;
    }
    const uint32_t step = static_cast<uint32_t>(demo.steps.size());
    const bool playingNow = playing(world_);
    // Once a second, and on the step an outcome came; not on the steps the rest of that frame ran
    // before the game froze, as a replay at another frame rate runs more or fewer of them.
    if (playingBefore_ && (step % kDemoCheckEvery == 0 || !playingNow)) {
        addCheck(step);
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
    writeHeader();
    // After a stop, the cub took steps that were not written down: no hash of them.
    const uint32_t last = static_cast<uint32_t>(demo.steps.size());
    if (!stopped_ && last > 0 && (demo.checks.empty() || demo.checks.back().step != last) &&
        playing(world_)) {
        addCheck(last);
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

bool DemoPlayer::refusedHere() {
    if (!started_) {
        started_ = true;
        const uint64_t here = levelCollisionHash(*world_.physx);
        if (here != demo_.levelHash) {
            failed_ = true;
            report_ = "Demo refused: it was recorded on a level whose collision geometry differs "
                      "from this one's (hash " +
                      hex(demo_.levelHash) + ", here " + hex(here) + ")";
        }
    }
    return failed_;
}

bool DemoPlayer::restartNow(bool) {
    if (refusedHere() || !restartDue()) {
        return false;
    }
    restartedFor_ = next_;
    return true;
}

bool DemoPlayer::restartDue() const {
    return !failed_ && next_ < demo_.steps.size() && (demo_.steps[next_].flags & kDemoRestart) != 0;
}

StepInput DemoPlayer::beginStep(const KeyPoller&, bool) {
    if (refusedHere() || next_ >= demo_.steps.size()) {
        // Past the demo's end (the rest of a frame): the cub stands, as nobody holds a key.
        return StepInput{&none_, true};
    }
    // A restart the recorded run made at the start of a frame can fall inside one of this run's
    // frames of several steps: it is made here, before exactly its step.
    if ((demo_.steps[next_].flags & kDemoRestart) != 0 && restartedFor_ != next_) {
        restartedFor_ = next_;
        if (restartGame) {
            restartGame();
        }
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

void DemoPlayer::skipPassedChecks() {
    while (nextCheck_ < demo_.checks.size() && demo_.checks[nextCheck_].step < next_) {
        ++nextCheck_;
        ++skipped_;
    }
}

void DemoPlayer::endStep() {
    skipPassedChecks();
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
        // Their hashes (none, as the recorder takes none after an outcome) are passed over.
        skipPassedChecks();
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
    report_ = "Demo played: " + std::to_string(next_) + " steps, " +
              std::to_string(nextCheck_ - skipped_) + " hashes equal";
    if (skipped_ > 0) {
        report_ += ", " + std::to_string(skipped_) + " passed over after an outcome";
    }
    if (!demo_.finished) {
        report_ += " (a recording cut short, played up to its last whole step)";
    }
    return true;
}
