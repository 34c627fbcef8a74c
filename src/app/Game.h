#pragma once
// The game's state for the whole process and its run: window, cub, camera, physics, input and the
// frame loop. Created once by main and never destroyed.
#include "app/input/InputState.h"
#include "app/options/Settings.h"
#include "physics/step/GameSpeed.h"
#include "render/RenderLimits.h"

#include <functional>
#include <memory>
#include <vector>

struct GLFWwindow;
class btRigidBody;
class Camera;
class DemoRun;
class KeyPoller;
class PassTimer;
class Physx;
class Player;
struct Level;
struct Timedemo;

// How one frame runs. The game draws every frame on its own clock; tests and benchmarks run the
// same simulation, rules and sounds on a fixed step, with or without drawing.
struct FrameOptions {
    bool draw = true;
    float fixedDeltaTime = -1.0f; // below 0: the window library's clock
    // The time the characters are posed at; below 0: the window library's clock. A simulated
    // run poses them on its own clock, so its drawn frames do not depend on the machine's speed.
    double poseTime = -1.0;
    DemoRun* demo = nullptr;        // a demo being recorded or played, step by step
    PassTimer* passTimer = nullptr; // times the render passes; null: no timing, no GL call for it
    bool unthrottled = false;       // a timedemo: no vertical sync whatever the player chose
};

struct Game {
    GLFWwindow* window = nullptr;
    std::unique_ptr<Player> player;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<Physx> physx;
    Settings settings; // the player's options, read at start and changed by the menu and hotkeys
    InputState input{settings};
    float shadowNear = 0.0f; // a near plane of 0, not 0.1, for the shadow cube map
    float shadowFar = 100.0f;
    float deltaTime = 0.0f;
    float gameTime = 0.0f; // this frame's time as the world lives it: deltaTime at the game speed
    // What a slowed game held back; the physics side's clocks are put on it once it first slows.
    std::shared_ptr<HeldBackTime> heldBack = std::make_shared<HeldBackTime>();
    bool clocksSlowed = false;
    double poseTime = 0.0; // this frame's time for the characters' poses
    float lastFrame = 0.0f;
    std::string settingsFile;                // the file the settings were read from
    std::vector<btRigidBody*> dynamicBodies; // the seven movable rocks and boxes, by fixed index
    // What the GL context says it can render at; tests stand in one that promises more.
    std::function<GlSizeLimits()> glSizeLimits = queryGlSizeLimits;

    // Opens the window and its GL context; on failure prints the reason and ends the process.
    void createWindow();
    // With a timedemo, one step of the demo per frame, drawn as fast as the machine can.
    void run(DemoRun* demo = nullptr, Timedemo* timedemo = nullptr);
    void updateFrameTime();
    void refreshInputState();

    // The level in its fixed order; without a window of its own it uses the current GL context.
    void setUpLevel(Level& level, bool openWindow);
    void frame(Level& level, const KeyPoller& keys, const FrameOptions& options);
    // What a drawn frame works out on the processor before it draws, for the frame just run: the
    // visibility tests of the level's pieces and the characters' poses. Nothing of the game's
    // state hangs on it, so an undrawn frame leaves it out; the frame benchmark adds it.
    void workOutDrawing(Level& level);
    void restart(Level& level);
    void shutDown(Level& level);

private:
    void drawScene(Level& level, PassTimer* passTimer);
    void markersAndFood(Level& level, bool draw);
    void stepCowboy(Level& level, float stepSize);
    // The assists in force this frame (a demo's own, while one runs); returns the game speed.
    float applyAssists(const FrameOptions& options);
};

// Builds the game's state in start-up order (settings, physics object, cub, camera, input).
Game* createGame(const std::string& settingsPath = kSettingsPath);
