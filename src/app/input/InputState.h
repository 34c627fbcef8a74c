#pragma once
// Everything the window callbacks change. The window's user pointer points here, so each callback
// reaches the game through this record; the player's options it changes (full screen, mute, the
// volume, vertical sync) are the game's one record of them, which it refers to.
#include "app/input/PadInput.h"
#include "app/options/Settings.h"

struct GLFWwindow;
class Camera;
class GameMenu;
class Player;
struct GameStatus;

struct InputState {
    explicit InputState(Settings& playerOptions) : options(playerOptions) {}

    Settings& options; // the player's options: Game's settings record
    bool restartRequested = false;
    GLFWwindow* window = nullptr;
    Camera* camera = nullptr;
    Player* player = nullptr;
    GameStatus* status = nullptr;
    bool firstMouse = true;
    bool cursorFree = false;
    bool cullingOff = false;
    bool wireframe = false;
    bool freeCamera = false;
    bool showAll = false;
    bool showNormalCube = false;
    bool showFrameTimes = false; // the frame-time overlay
    bool walkingOn = false;      // hold to walk: the cub walks forward until told to stop
    float lastX = 800.0f;
    float lastY = 450.0f;
    PadInput pad; // keys the gamepad holds, seen by key events as if held on the keyboard
    // The window's drawable size as last reported: -1 while unknown, 0 while minimised.
    int framebufferWidth = -1;
    int framebufferHeight = -1;
    GameMenu* menu = nullptr; // the pause menu, in a game with a window
};
