#pragma once
// Everything the window callbacks change. The window's user pointer points here, so each callback
// reaches the game through this record.
#include "app/input/PadInput.h"
#include "app/options/PlayerOptions.h"

struct GLFWwindow;
class Camera;
class GameMenu;
class Player;
struct GameStatus;

struct InputState {
    bool restartRequested = false;
    GLFWwindow* window = nullptr;
    Camera* camera = nullptr;
    Player* player = nullptr;
    GameStatus* status = nullptr;
    bool fullscreen = false;
    bool firstMouse = true;
    bool cursorFree = false;
    bool cullingOff = false;
    bool wireframe = false;
    bool freeCamera = false;
    bool showAll = false;
    bool muted = false;
    bool vsync = false;
    bool showNormalCube = false;
    bool showFrameTimes = false; // the frame-time overlay
    bool walkingOn = false;      // hold to walk: the cub walks forward until told to stop
    float volume = 0.1f;
    float lastX = 800.0f;
    float lastY = 450.0f;
    int width = 1600;
    int height = 900;
    PadInput pad;          // keys the gamepad holds, seen by key events as if held on the keyboard
    PlayerOptions options; // the options menu's choices
    // The window's drawable size as last reported: -1 while unknown, 0 while minimised.
    int framebufferWidth = -1;
    int framebufferHeight = -1;
    GameMenu* menu = nullptr; // the pause menu, in a game with a window
};
