#pragma once
// Recording and playing a demo on the fixed steps. Both run the physics side and the cub on the
// steps' own clock (a step's time is its number times the step size), so jumps, hazard visits and
// the cowboy's grace time fall on the same step in every run, whatever the frame rate.
#include "app/demo/DemoFile.h"
#include "physics/KeyPoller.h"
#include "physics/step/StepInputs.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class btRigidBody;
class Camera;
class Physx;
class Player;
struct GameStatus;

// What the simulation is: the cub, the movable bodies, the cowboy, life and outcome.
struct DemoWorld {
    Physx* physx = nullptr;
    Player* player = nullptr;
    Camera* camera = nullptr;
    const std::vector<btRigidBody*>* bodies = nullptr;
};

uint64_t simulationHash(const DemoWorld& world);
// The level's collision geometry as the physics side holds it after import: every static body's
// place and, for the level's meshes, every vertex and triangle. A demo replays only on the same.
uint64_t levelCollisionHash(const Physx& physx);
// The header fields a demo recorded now on this level carries.
DemoFile demoHeaderHere(const DemoWorld& world);
// Puts the physics side's and the cub's clocks on the steps.
void useStepClock(const DemoWorld& world);

// The assists that change a run: its pace and the share of damage the cub takes.
struct DemoAssists {
    int gameSpeed = 100;
    int damageTaken = 100;
};

// A demo being recorded or played, as the frame and the frame loop see it.
class DemoRun : public StepInputs {
public:
    // Each frame, given the player's choice: the assists the run goes on with. A recording keeps
    // those it started with (its header holds them), a replay those it was recorded with.
    virtual DemoAssists assists(const DemoAssists& chosen) = 0;
    // At the start of a frame, given whether the player asked for a restart: whether the game
    // restarts now. A recording notes it; a replay restarts where the recorded run did, only.
    virtual bool restartNow(bool requested) = 0;
    // After a frame: whether the run is over and the game should close.
    virtual bool over(bool frozenOnOutcome) = 0;
    // After the last frame, while the level still stands.
    virtual void runEnds() {}

    // How the game restarts, for a replay whose restart falls inside a frame of several steps.
    std::function<void()> restartGame;
};

// The keys of one recorded step.
class DemoKeys : public KeyPoller {
public:
    bool isPressed(int key) const override;
    uint16_t mask = 0;
};

class DemoStream;

class DemoRecorder : public DemoRun {
public:
    // With a stream, every step and hash goes to disk as it happens.
    explicit DemoRecorder(const DemoWorld& world, DemoStream* stream = nullptr);
    DemoAssists assists(const DemoAssists& chosen) override;
    StepInput beginStep(const KeyPoller& live, bool cubMoves) override;
    void endStep() override;
    bool restartNow(bool requested) override;
    // The stream is full or failed: the game closes and keeps what was recorded.
    bool over(bool) override { return stopped_; }
    // Closes the demo: a last hash after the last step unless one is there already. The game
    // closes it when its run ends, before the level (and its status) is gone.
    void runEnds() override;
    const DemoFile& finish();
    // Why the recording stopped before the game closed (a full stream, a failed write), or empty.
    const std::string& stopReason() const { return stopReason_; }

    DemoFile demo;

private:
    void stop(const std::string& why);
    bool writeHeader();
    void addCheck(uint32_t step);

    DemoWorld world_;
    DemoStream* stream_;
    DemoKeys keys_;
    std::string stopReason_;
    bool stopped_ = false;
    bool headed_ = false;
    bool assistsTaken_ = false;
    bool recording_ = false; // the step begun last was written down
    bool restartPending_ = false;
    bool playingBefore_ = true;
    bool closed_ = false;
};

class DemoPlayer : public DemoRun {
public:
    DemoPlayer(const DemoWorld& world, DemoFile demo);
    DemoAssists assists(const DemoAssists&) override {
        return DemoAssists{demo_.gameSpeed, demo_.damageTaken};
    }
    StepInput beginStep(const KeyPoller& live, bool cubMoves) override;
    void endStep() override;
    // Refuses, before anything is played, a demo recorded on other collision geometry.
    bool restartNow(bool) override;
    bool over(bool frozenOnOutcome) override { return finished(frozenOnOutcome); }

    // The next step restarts the game: the frame restarts it before its steps.
    bool restartDue() const;
    // Playback is over: every step played, a hash differed, or the game froze on an outcome with
    // no restart to follow. `report` then holds the line that says how it went.
    bool finished(bool frozenOnOutcome);
    bool failed() const { return failed_; }
    const std::string& report() const { return report_; }
    size_t stepsPlayed() const { return next_; }
    size_t checksPassed() const { return nextCheck_; }
    // Hashes of steps the replay passed without taking (after an outcome, before its freeze).
    size_t checksSkipped() const { return skipped_; }

private:
    bool refusedHere();
    void skipPassedChecks();

    DemoWorld world_;
    DemoFile demo_;
    DemoKeys keys_;
    DemoKeys none_;
    size_t next_ = 0;      // steps begun
    size_t nextCheck_ = 0; // hashes compared
    size_t skipped_ = 0;
    size_t restartedFor_ = SIZE_MAX; // the flagged step whose restart has been made
    bool started_ = false;
    bool failed_ = false;
    std::string report_;
};
