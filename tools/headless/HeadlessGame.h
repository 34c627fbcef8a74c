#pragma once
// The real game on the real level, run headless in a GL context the caller made current: frames
// on a fixed step (drawn or not; 1/60 s unless set), keys and mouse through the same handlers the
// window feeds, and a simulated clock for the physics side and the cub so timing rules follow game
// time, not the machine's speed. The tests play it, the capture tool photographs it.
#include "HeldKeys.h"
#include "app/Game.h"
#include "app/Level.h"
#include "app/input/InputHandling.h"
#include "physics/GameStatus.h"

#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Named routes of "x z" waypoints ("[name]" headings, '#' comments), as in tests/data/route.txt.
std::map<std::string, std::vector<glm::vec2>> loadRoutes(const std::string& path);

class HeadlessGame : public WindowControl {
public:
    static constexpr float kStep = 1.0f / 60.0f;

    // A size of 0 keeps the settings file's window size (drawn frames are then slow).
    explicit HeadlessGame(int width = 0, int height = 0);
    ~HeadlessGame() override;

    // Builds the level into the current context, as the game does after opening its window.
    void setUpLevel();
    // One frame of frameTime seconds (1/60 unless set), or of the given length.
    void frame(bool draw = false) { frameOf(frameTime, draw); }
    void frameOf(float seconds, bool draw = false);
    void frames(int count, bool draw = false);
    // A key event as the window delivers it (press and repeat hold the key, release lets go).
    void keyEvent(int key, int action);
    void tap(int key);
    // Turns the camera with mouse movement so that W walks towards the point.
    void faceTowards(const glm::vec2& point);
    // Mouse movement up or down until the camera looks down by `degrees`.
    void lookDown(float degrees);
    // Holds W along the waypoints without stopping at them; false when the frame budget ran out
    // or the game froze first. Points count as reached within `reach` units.
    bool walkRoute(const std::vector<glm::vec2>& points, int maxFrames = 3000, float reach = 0.2f);

    GameStatus& status() { return *level->status; }
    glm::vec3 cubPosition() const;

    // WindowControl: what keys ask of the window.
    void requestClose() override { closeRequested = true; }
    void setFullscreen(bool, int, int) override {}

    std::unique_ptr<Game> game;
    std::unique_ptr<Level> level;
    HeldKeys keys;
    double clockSeconds = 10.0; // double: adding 2000 frames a second keeps its pace
    float frameTime = kStep;
    bool closeRequested = false;
    DemoRun* demo = nullptr; // a demo recorded or played on the frames' steps

private:
    void moveMouse();
    void moveMouseBy(double dx, double dy);

    double mouseX_ = 800.0;
    double mouseY_ = 450.0;
};
