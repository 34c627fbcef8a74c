#pragma once
// Everything the window callbacks change. The window's user pointer points here, so each callback
// reaches the game through this record. The player's options among them (full screen, mute,
// vertical sync, the volume, the window size) are names for the game's one record of the player's
// options, not copies of it: a hotkey's change is the record's, and the save sees it.
#include "app/input/PadInput.h"
#include "app/options/Settings.h"

struct GLFWwindow;
class Camera;
class GameMenu;
class Player;
struct GameStatus;

struct InputState {
    explicit InputState(Settings& playerOptions)
        : options(playerOptions), fullscreen(playerOptions.fullscreen), muted(playerOptions.muted),
          vsync(playerOptions.vsync), volume(playerOptions.masterVolume),
          width(playerOptions.width), height(playerOptions.height) {}

    Settings& options; // the player's options: Game's settings record
    bool restartRequested = false;
    GLFWwindow* window = nullptr;
    Camera* camera = nullptr;
    Player* player = nullptr;
    GameStatus* status = nullptr;
    bool& fullscreen; // F1
    bool firstMouse = true;
    bool cursorFree = false;
    bool cullingOff = false;
    bool wireframe = false;
    bool freeCamera = false;
    bool showAll = false;
    bool& muted; // M
    bool& vsync; // F7
    bool showNormalCube = false;
    bool showFrameTimes = false; // the frame-time overlay
    bool walkingOn = false;      // hold to walk: the cub walks forward until told to stop
    float& volume;               // the master volume: ] and / with the keypad's + and -
    float lastX = 800.0f;
    float lastY = 450.0f;
    int& width; // the window's size in windowed mode, handed to the full-screen switch
    int& height;
    PadInput pad; // keys the gamepad holds, seen by key events as if held on the keyboard
    // The window's drawable size as last reported: -1 while unknown, 0 while minimised.
    int framebufferWidth = -1;
    int framebufferHeight = -1;
    GameMenu* menu = nullptr; // the pause menu, in a game with a window
};
