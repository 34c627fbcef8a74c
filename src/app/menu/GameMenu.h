#pragma once
// The pause menu and its pages, as pure logic: which page shows, which row has the focus, what
// each row reads and what choosing or turning it does to the game. The menu is open exactly while
// the game is paused (frozen while playing), so every way into the pause (the 2 key, the pad's
// Start) opens it and every way out (2 again, Resume, a restart) closes it; the pause itself stays
// the game's own. The drawing (render/MenuRenderer) only shows this model and hands clicks back.
//
// Keys reach it after the game's own key handling, as the game's rules know them (a rebound key
// arrives as its action's key): Up/Down or W/S move the focus, Left/Right or A/D turn a value,
// Enter or Space choose, Backspace goes back. The pad's D-pad or left stick, A and B do the same.
#include "app/input/InputHandling.h"
#include "app/input/KeyBindings.h"
#include "app/input/PadPoller.h"

#include <string>
#include <utility>
#include <vector>

struct AccessibilityOptions;
struct InputState;

// What the menu asks of the game around it besides the keys' requests.
class MenuHost : public WindowControl {
public:
    virtual void setWindowSize(int width, int height) = 0;
    // The window sizes to offer (the monitor's modes for full screen), smallest first.
    virtual std::vector<std::pair<int, int>> windowSizes() const = 0;
    // Writes the player's choices; an empty string, or why they could not be written.
    virtual std::string saveChoices() = 0;
};

enum class MenuPage {
    Pause,
    ConfirmQuit,
    Controls, // the table of keys and buttons in force
    Options,
    SoundOptions,
    ControlOptions,
    KeyOptions,
    DisplayOptions,
    GraphicsOptions,
    Accessibility,
    AssistOptions,
};

enum class ItemKind { Button, Toggle, Slider, Choice, Key };

struct MenuItem {
    int id = 0;
    ItemKind kind = ItemKind::Button;
    std::string label;
    std::string value;                            // shown beside the label
    bool on = false;                              // toggles
    float slider = 0.0f, low = 0.0f, high = 1.0f; // sliders: the value and its range
};

struct ControlsRow {
    std::string action;
    std::string keyboard;
    std::string pad;
    bool heading = false; // starts a group of rows: `action` is its title
};

// The controls screen: one row per action of the player's with the keys in force, the mouse's
// rows, then the testing and developer keys under a heading of their own.
std::vector<ControlsRow> controlsTable(const KeyBindings& keys, bool escapeOpensMenu = false);

class GameMenu {
public:
    GameMenu(InputState& input, MenuHost& host);

    bool isOpen() const;
    MenuPage page() const { return page_; }
    const char* title() const;
    std::vector<MenuItem> items() const;
    int focus() const { return focus_; }
    // The controls table's first row in view: Up and Down scroll it, as the page has one row.
    int controlsScroll() const { return controlsScroll_; }
    const KeyBindings& keys() const;
    bool escapeOpensMenu() const;
    const AccessibilityOptions& accessibility() const;

    // A key event as the game's rules know it (after the game's own handling of it).
    void handleKey(int key, int action);
    // Once a frame while open: the pad's D-pad, left stick, A and B, by their edges.
    void handlePad(const PadPoller& pad);

    // Mouse and direct use by row index.
    void setFocus(int index);
    void choose(int index);
    void turn(int index, int direction);
    void setSlider(int index, float value);
    void back();

    // Waiting for the key to give the action on the focused row of the keys page.
    bool capturing() const { return capturing_; }
    // The key the player pressed (as pressed, not translated), while capturing.
    void captureKey(int pressedKey);
    // A key taken by another action: the question shown and its answer.
    bool askingSwap() const { return swapAsked_; }

    // A line for the player: a refused key, a failed save. Empty when there is nothing to say.
    const std::string& message() const { return message_; }
    // Choices changed since they were last written.
    bool unsaved() const { return unsaved_; }
    // Writes the choices if any changed; the menu's page changes call this on their own.
    void saveIfChanged();
    // The result of a save made on another thread, once it is known.
    void saveFinished(const std::string& failure);
    // Called every frame: a menu that was closed starts again on its first page, and the volume
    // and mute the hotkeys changed are marked for saving.
    void update();

private:
    void open(MenuPage page);
    void act(int id, int direction);
    void changed() { unsaved_ = true; }
    // The hotkeys change the volume and mute outside the menu: saved as the menu's choices are.
    void noticeHotkeyChanges();
    void resetSection();
    // Up (-1) or Down (+1): the focus, or on the controls page the table's scroll.
    void moveFocus(int direction);

    InputState& input_;
    MenuHost& host_;
    MenuPage page_ = MenuPage::Pause;
    int focus_ = 0;
    int controlsScroll_ = 0;
    std::vector<std::pair<MenuPage, int>> trail_; // pages to go back to, with their focus
    bool capturing_ = false;
    bool swapAsked_ = false;
    KeyAction rebinding_ = KeyAction::WalkForward;
    KeyAction conflict_ = KeyAction::WalkForward;
    std::string message_;
    bool unsaved_ = false;
    bool wasOpen_ = false;
    float seenVolume_ = 0.0f; // as the menu last saw them
    bool seenMuted_ = false;
    PadState lastPad_;
};
