/*
 * Runs the pause menu and its options pages over the player's Settings held in InputState. Rows
 * are not stored: items() rebuilds the current page's rows from the settings on each call, and
 * keys (handleKey), pad edges (handlePad) and the index calls choose, turn and setSlider reach the
 * settings only through act, setSlider or captureKey, which tell rows apart by id. Opening a page
 * pushes the current page and focus onto trail_ and back pops them. The menu counts as open only
 * while the game is playing and frozen, so update must run each frame to see it close, save what
 * changed and start again on the Pause page.
 */
#include "app/menu/GameMenu.h"

#include "app/input/InputState.h"
#include "app/input/KeyNames.h"
#include "app/menu/AccessibilityPage.h"
#include "app/menu/AssistPage.h"
#include "app/options/ChangedChoices.h"
#include "app/options/Settings.h"
#include "physics/GameStatus.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// act switches on these ids, not on row positions, so a row can move within its page without
// changing what it does. Key rows take kFirstAction plus the action's index; the Accessibility
// page's ids start at 300 and the Assist page's at 400, so key rows must end below 300 to stay
// apart.
enum Id {
    kResume = 1,
    kRestart,
    kOptions,
    kControls,
    kQuit,
    kQuitYes,
    kQuitNo,
    kBack,
    kReset,
    kSound,
    kControlOptions,
    kDisplay,
    kGraphics,
    kMaster,
    kMusic,
    kEffects,
    kMute,
    kMouseSensitivity,
    kInvertMouse,
    kInvertPad,
    kPadLookSpeed,
    kDeadZone,
    kHints,
    kEscapeMenu,
    kKeys,
    kWindowSize,
    kFullScreen,
    kVsync,
    kFrameCap,
    kBrightness,
    kShadows,
    kNormalMap,
    kQuality,
    kSwap,
    kKeepKey,
    kAccessibility,
    kAssist,
    kFirstAction = 100, // + the action's index: its key row
};

// Menu navigation edges only: handlePad acts on the frame a stick crosses this, so a stick held
// over it moves one step, not one per frame.
constexpr float kStickEdge = 0.5f; // a stick pushed this far counts as one step

// Rounds to the nearest whole percent: 0.375 gives lround(37.5) = 38, shown as 38%.
std::string percent(float value) {
    return std::to_string(static_cast<int>(std::lround(value * 100.0f))) + "%";
}

// fixed(1.25f, 2, "x") gives 1.25x and fixed(120.0f, 0, " deg/s") gives 120 deg/s.
std::string fixed(float value, int decimals, const char* suffix = "") {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value, suffix);
    return text;
}

// Only id and label are set; every other row builder starts from this and adds its own kind and
// value.
MenuItem button(int id, const char* label) {
    MenuItem item;
    item.id = id;
    item.label = label;
    return item;
}

MenuItem toggle(int id, const char* label, bool on) {
    MenuItem item = button(id, label);
    item.kind = ItemKind::Toggle;
    item.on = on;
    item.value = on ? "On" : "Off";
    return item;
}

// low and high stay on the row so setSlider can clamp a dragged value to that row's own range.
MenuItem slider(int id, const char* label, float value, float low, float high, std::string text) {
    MenuItem item = button(id, label);
    item.kind = ItemKind::Slider;
    item.slider = value;
    item.low = low;
    item.high = high;
    item.value = std::move(text);
    return item;
}

MenuItem choice(int id, const char* label, std::string text) {
    MenuItem item = button(id, label);
    item.kind = ItemKind::Choice;
    item.value = std::move(text);
    return item;
}

// One step of a slider, kept in its range and on its grid so repeated steps do not drift.
float stepped(float value, float step, int direction, float low, float high) {
    const float next = std::round(value / step + static_cast<float>(direction)) * step;
    return std::clamp(next, low, high);
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Left to right from the cheapest picture to the design's full one.
constexpr Quality kQualityOrder[] = {Quality::Low, Quality::Medium, Quality::High, Quality::Design};

// A cap of 0 means no cap.
std::string capText(int cap) {
    return cap == 0 ? "Off" : std::to_string(cap) + " fps";
}

// The pressed state of the pad's four directions (D-pad or left stick), then A and B.
struct PadButtons {
    bool up, down, left, right, choose, back;
};

// Stick y grows downwards, so a push up is negative y. Each direction is pressed when the D-pad
// holds it or the left stick is past kStickEdge on that side.
PadButtons buttonsOf(const PadState& pad) {
    const float x = pad.axes[GLFW_GAMEPAD_AXIS_LEFT_X];
    const float y = pad.axes[GLFW_GAMEPAD_AXIS_LEFT_Y];
    return PadButtons{pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_UP] || y < -kStickEdge,
                      pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_DOWN] || y > kStickEdge,
                      pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_LEFT] || x < -kStickEdge,
                      pad.buttons[GLFW_GAMEPAD_BUTTON_DPAD_RIGHT] || x > kStickEdge,
                      pad.buttons[GLFW_GAMEPAD_BUTTON_A],
                      pad.buttons[GLFW_GAMEPAD_BUTTON_B]};
}

// Keys for testing and looking behind the scenes, listed apart from the player's own.
bool isDeveloperAction(KeyAction action) {
    return action == KeyAction::TestCube || action == KeyAction::CullingOff ||
           action == KeyAction::ShowAll || action == KeyAction::Wireframe ||
           action == KeyAction::FreeCamera;
}
} // namespace

// Player actions come first in KeyAction order, then three fixed mouse and pad rows, then a
// heading row (its last field set) and the developer actions beneath it. Only the label depends on
// escapeOpensMenu, so the row count is the same either way.
std::vector<ControlsRow> controlsTable(const KeyBindings& keys, bool escapeOpensMenu) {
    std::vector<ControlsRow> rows;
    auto actionRow = [&](KeyAction action) {
        const KeyActionInfo& info = keyActionInfo(action);
        std::string keyboard = keyLabel(keys.keyFor(action));
        // A negative secondKey means the action has no fixed second key.
        if (info.secondKey >= 0) {
            keyboard += ", " + keyLabel(info.secondKey);
        }
        // With escapeOpensMenu on, Quit's key opens the menu instead, so its row says so.
        const bool menuKey = action == KeyAction::Quit && escapeOpensMenu;
        rows.push_back(
            {menuKey ? "Open the menu / resume (Quit is in it)" : info.label, keyboard, info.pad});
    };
    for (int i = 0; i < kKeyActionCount; ++i) {
        if (!isDeveloperAction(static_cast<KeyAction>(i))) {
            actionRow(static_cast<KeyAction>(i));
        }
    }
    rows.push_back({"Look around", "Mouse", "Right stick"});
    rows.push_back({"Zoom", "Scroll wheel", ""});
    rows.push_back({"Free / capture the mouse cursor", "Right mouse button", ""});
    rows.push_back({"Testing and development", "", "", true});
    for (int i = 0; i < kKeyActionCount; ++i) {
        if (isDeveloperAction(static_cast<KeyAction>(i))) {
            actionRow(static_cast<KeyAction>(i));
        }
    }
    return rows;
}

// Starting the seen values at the loaded settings keeps the first noticeHotkeyChanges from
// counting them as a change.
GameMenu::GameMenu(InputState& input, MenuHost& host)
    : input_(input), host_(host), seenVolume_(input.options.masterVolume),
      seenMuted_(input.options.muted) {}

const KeyBindings& GameMenu::keys() const {
    return input_.options.keys;
}

bool GameMenu::escapeOpensMenu() const {
    return input_.options.escapeOpensMenu;
}

const AccessibilityOptions& GameMenu::accessibility() const {
    return input_.options.access;
}

// There is no open flag of its own: unfreezing the game (Resume, or back on the first page) or any
// outcome other than Playing closes the menu.
bool GameMenu::isOpen() const {
    const GameStatus* status = input_.status;
    return status != nullptr && status->outcome == Outcome::Playing && status->frozen;
}

const char* GameMenu::title() const {
    switch (page_) {
    case MenuPage::Pause:
        return "Paused";
    case MenuPage::ConfirmQuit:
        return "Quit the game?";
    case MenuPage::Controls:
        return "Controls";
    case MenuPage::Options:
        return "Options";
    case MenuPage::SoundOptions:
        return "Sound";
    case MenuPage::ControlOptions:
        return "Mouse, pad and hints";
    case MenuPage::KeyOptions:
        return "Keys";
    case MenuPage::DisplayOptions:
        return "Display";
    case MenuPage::GraphicsOptions:
        return "Graphics";
    case MenuPage::Accessibility:
        return "Accessibility";
    case MenuPage::AssistOptions:
        return "Assist";
    }
    // Reached only for a page value outside the enumerators.
    return "";
}

// Built afresh from the settings each call, so values shown are always current; focus_ and the
// indexes given to choose, turn and setSlider index into this list. Every page has at least one
// row.
std::vector<MenuItem> GameMenu::items() const {
    const Settings& o = input_.options;
    std::vector<MenuItem> items;
    switch (page_) {
    case MenuPage::Pause:
        items = {button(kResume, "Resume"), button(kRestart, "Restart"),
                 button(kOptions, "Options"), button(kControls, "Controls"), button(kQuit, "Quit")};
        break;
    case MenuPage::ConfirmQuit:
        items = {button(kQuitNo, "No, keep playing"), button(kQuitYes, "Yes, quit")};
        break;
    case MenuPage::Controls:
        items = {button(kBack, "Back")};
        break;
    case MenuPage::Options:
        items = {button(kSound, "Sound"),       button(kControlOptions, "Mouse, pad and hints"),
                 button(kKeys, "Keys"),         button(kDisplay, "Display"),
                 button(kGraphics, "Graphics"), button(kAccessibility, "Accessibility"),
                 button(kAssist, "Assist"),     button(kBack, "Back")};
        break;
    case MenuPage::SoundOptions:
        items = {
            slider(kMaster, "Master volume", o.masterVolume, 0.0f, 1.0f, percent(o.masterVolume)),
            slider(kMusic, "Music", o.musicVolume, 0.0f, 1.0f, percent(o.musicVolume)),
            slider(kEffects, "Effects", o.effectsVolume, 0.0f, 1.0f, percent(o.effectsVolume)),
            toggle(kMute, "Mute", o.muted),
            button(kReset, "Reset sound"),
            button(kBack, "Back")};
        break;
    case MenuPage::ControlOptions:
        items = {slider(kMouseSensitivity, "Mouse sensitivity", o.mouseSensitivity,
                        kMinMouseSensitivity, kMaxMouseSensitivity,
                        fixed(o.mouseSensitivity, 2, "x")),
                 toggle(kInvertMouse, "Invert mouse look up / down", o.invertMouseY),
                 toggle(kInvertPad, "Invert pad look up / down", o.pad.invertY),
                 slider(kPadLookSpeed, "Pad look speed", o.pad.lookRate, kMinPadLookRate,
                        kMaxPadLookRate, fixed(o.pad.lookRate, 0, " deg/s")),
                 slider(kDeadZone, "Stick dead zone", o.pad.deadZoneScale, kMinDeadZoneScale,
                        kMaxDeadZoneScale, percent(o.pad.deadZoneScale)),
                 toggle(kHints, "First-minute hints", o.hints),
                 toggle(kEscapeMenu, "Escape opens the menu", o.escapeOpensMenu),
                 button(kReset, "Reset mouse, pad and hints"),
                 button(kBack, "Back")};
        break;
    case MenuPage::KeyOptions:
        // While a swap is being asked, the Keys page shows only the two answers; captureKey sets
        // focus to 0 so it lands on Swap.
        if (swapAsked_) {
            const std::string key = keyLabel(o.keys.keyFor(conflict_));
            items = {button(kSwap, "Swap the two keys"),
                     button(kKeepKey, "Keep the keys as they are")};
            // Shows the conflicting action's key and the key of the action being rebound, the two
            // that would trade places.
            items[0].value = key + " <-> " + keyLabel(o.keys.keyFor(rebinding_));
            break;
        }
        for (int i = 0; i < kKeyActionCount; ++i) {
            const KeyAction action = static_cast<KeyAction>(i);
            // The row id carries the action's index, so act gets the action back by subtracting
            // kFirstAction.
            MenuItem row = button(kFirstAction + i, keyActionInfo(action).label);
            row.kind = ItemKind::Key;
            row.value = capturing_ && rebinding_ == action ? "press a key..."
                                                           : keyLabel(o.keys.keyFor(action));
            items.push_back(row);
        }
        items.push_back(button(kReset, "Restore default keys"));
        items.push_back(button(kBack, "Back"));
        break;
    case MenuPage::DisplayOptions:
        items = {choice(kWindowSize, "Window size", sizeText(o.width, o.height)),
                 toggle(kFullScreen, "Full screen", o.fullscreen),
                 toggle(kVsync, "Vertical sync", o.vsync),
                 choice(kFrameCap, "Frame-rate cap", capText(o.frameCap)),
                 slider(kBrightness, "Brightness", o.brightness.x, 0.0f, kMaxBrightness,
                        fixed(o.brightness.x, 2)),
                 button(kReset, "Reset display"),
                 button(kBack, "Back")};
        break;
    case MenuPage::GraphicsOptions:
        items = {choice(kQuality, "Quality", qualityTitle(o.quality)),
                 toggle(kShadows, "Shadows", o.shadow),
                 toggle(kNormalMap, "Normal mapping", o.normalMap),
                 button(kReset, "Reset graphics"), button(kBack, "Back")};
        break;
    case MenuPage::Accessibility:
        items = accessibilityItems(o.access);
        items.push_back(button(kReset, "Reset accessibility"));
        items.push_back(button(kBack, "Back"));
        break;
    case MenuPage::AssistOptions:
        items = assistItems(o.assist, keyLabel(o.keys.keyFor(KeyAction::WalkForward)));
        items.push_back(button(kReset, "Reset assist"));
        items.push_back(button(kBack, "Back"));
        break;
    }
    return items;
}

// noticeHotkeyChanges runs first so a volume or mute hotkey used during play is saved too. On the
// frame the menu goes from open to closed, pending changes are saved and every page, capture and
// message state is cleared, so the next opening starts on Pause at the first row.
void GameMenu::update() {
    noticeHotkeyChanges();
    const bool open = isOpen();
    if (!open && wasOpen_) {
        saveIfChanged();
        page_ = MenuPage::Pause;
        focus_ = 0;
        trail_.clear();
        capturing_ = false;
        swapAsked_ = false;
        message_.clear();
    }
    wasOpen_ = open;
}

// The Controls page has only its Back row, so up and down scroll the table instead, clamped to its
// first and last row.
void GameMenu::moveFocus(int direction) {
    if (page_ == MenuPage::Controls) {
        const int rows = static_cast<int>(controlsTable(input_.options.keys).size());
        controlsScroll_ = std::clamp(controlsScroll_ + direction, 0, rows - 1);
        return;
    }
    const int count = static_cast<int>(items().size());
    // Wraps round: with five rows, up from row 0 gives (0 - 1 + 5) % 5 = 4. Every page has at
    // least one row, so count is never zero.
    focus_ = (focus_ + direction + count) % count;
}

// Pushing the current page with its focus lets back return to the same row.
void GameMenu::open(MenuPage page) {
    trail_.push_back({page_, focus_});
    page_ = page;
    focus_ = 0;
    controlsScroll_ = 0;
    message_.clear();
}

// Back undoes the innermost thing first: a key capture or swap question is cancelled without
// leaving the page; on the first page, with nothing on the trail, the game resumes; otherwise the
// previous page and row come back.
void GameMenu::back() {
    if (capturing_ || swapAsked_) {
        capturing_ = false;
        swapAsked_ = false;
        return;
    }
    if (trail_.empty()) {
        if (input_.status != nullptr) {
            input_.status->frozen = false; // Backspace or B on the first page resumes
        }
        return;
    }
    // Worked out before page_ changes: true on the settings pages, so leaving any of them saves
    // once back on Options.
    const bool leavingOptions = page_ != MenuPage::Pause && page_ != MenuPage::ConfirmQuit &&
                                page_ != MenuPage::Controls && page_ != MenuPage::Options;
    page_ = trail_.back().first;
    focus_ = trail_.back().second;
    trail_.pop_back();
    message_.clear();
    if (leavingOptions) {
        saveIfChanged();
    }
}

// Master volume and mute can change outside the menu, so they are compared with the last values
// seen and a difference counts as unsaved.
void GameMenu::noticeHotkeyChanges() {
    const Settings& options = input_.options;
    if (options.masterVolume != seenVolume_ || options.muted != seenMuted_) {
        seenVolume_ = options.masterVolume;
        seenMuted_ = options.muted;
        unsaved_ = true;
    }
}

void GameMenu::saveIfChanged() {
    // A hotkey pressed in the frame that quits the game has had no update yet to see it.
    noticeHotkeyChanges();
    if (!unsaved_) {
        return;
    }
    // An empty string from saveChoices means success; anything else is shown to the player through
    // saveFinished.
    const std::string failure = host_.saveChoices();
    unsaved_ = false; // a failed save is not retried on every page change; the next change is
    saveFinished(failure);
}

void GameMenu::saveFinished(const std::string& failure) {
    message_ = failure.empty() ? "" : "Your choices could not be saved: " + failure;
}

// Ignored while capturing so the row being rebound keeps focus; otherwise clamped into the page's
// rows.
void GameMenu::setFocus(int index) {
    const int count = static_cast<int>(items().size());
    if (count > 0 && !capturing_) {
        focus_ = std::clamp(index, 0, count - 1);
    }
}

// Index checks and the capture check come before the row list is used; focus follows the chosen
// row before act runs, since act may open another page.
void GameMenu::choose(int index) {
    const std::vector<MenuItem> all = items();
    if (index < 0 || index >= static_cast<int>(all.size()) || capturing_) {
        return;
    }
    focus_ = index;
    act(all[index].id, 0);
}

// Only rows with a value to change answer left and right; buttons and key rows ignore them, so
// turning a key row never starts a capture.
void GameMenu::turn(int index, int direction) {
    const std::vector<MenuItem> all = items();
    if (index < 0 || index >= static_cast<int>(all.size()) || capturing_) {
        return;
    }
    const ItemKind kind = all[index].kind;
    if (kind == ItemKind::Slider || kind == ItemKind::Choice || kind == ItemKind::Toggle) {
        act(all[index].id, direction);
    }
}

// The value is clamped to the row's own range first. An id no branch takes, nor the Accessibility
// page, returns before changed(), so it records no change.
void GameMenu::setSlider(int index, float value) {
    const std::vector<MenuItem> all = items();
    if (index < 0 || index >= static_cast<int>(all.size()) || all[index].kind != ItemKind::Slider) {
        return;
    }
    const float v = std::clamp(value, all[index].low, all[index].high);
    const ChoiceChange change(input_.options);
    Settings& o = input_.options;
    switch (all[index].id) {
    case kMaster:
        o.masterVolume = v;
        break;
    case kMusic:
        o.musicVolume = v;
        break;
    case kEffects:
        o.effectsVolume = v;
        break;
    case kMouseSensitivity:
        o.mouseSensitivity = v;
        break;
    case kPadLookSpeed:
        o.pad.lookRate = v;
        break;
    case kDeadZone:
        o.pad.deadZoneScale = v;
        break;
    case kBrightness:
        // Brightness is stored per channel but shown as one value, so all three channels are set
        // equal.
        o.brightness = glm::vec3(v);
        break;
    default:
        if (!slideAccessibility(all[index].id, v, o.access)) {
            return;
        }
    }
    changed();
}

// direction 0 means the row was chosen and plus or minus 1 that it was turned. Chosen sliders and
// lists step right; flip ignores the direction, so a toggle flips on either turn.
void GameMenu::act(int id, int direction) {
    const ChoiceChange change(input_.options);
    Settings& o = input_.options;
    const bool step = direction != 0;
    auto slide = [&](float& value, float stepSize, float low, float high) {
        value = stepped(value, stepSize, step ? direction : 1, low, high);
        changed();
    };
    auto flip = [&](bool& value) {
        value = !value;
        changed();
    };
    switch (id) {
    case kResume:
        if (input_.status != nullptr) {
            input_.status->frozen = false;
        }
        return;
    case kRestart:
        input_.restartRequested = true; // the fresh game is not frozen: the menu closes
        return;
    case kOptions:
        return open(MenuPage::Options);
    case kControls:
        return open(MenuPage::Controls);
    case kQuit:
        return open(MenuPage::ConfirmQuit);
    case kQuitYes:
        // The menu is still open here, so the save that update makes when it closes would not run
        // before the window goes; saving first keeps the changes.
        saveIfChanged();
        host_.requestClose();
        return;
    case kQuitNo:
    case kBack:
        return back();
    case kSound:
        return open(MenuPage::SoundOptions);
    case kControlOptions:
        return open(MenuPage::ControlOptions);
    case kKeys:
        return open(MenuPage::KeyOptions);
    case kDisplay:
        return open(MenuPage::DisplayOptions);
    case kGraphics:
        return open(MenuPage::GraphicsOptions);
    case kAccessibility:
        return open(MenuPage::Accessibility);
    case kAssist:
        return open(MenuPage::AssistOptions);
    case kReset:
        return resetSection();
    case kMaster:
        return slide(o.masterVolume, 0.05f, 0.0f, 1.0f);
    case kMusic:
        return slide(o.musicVolume, 0.05f, 0.0f, 1.0f);
    case kEffects:
        return slide(o.effectsVolume, 0.05f, 0.0f, 1.0f);
    case kMute:
        return flip(o.muted);
    case kMouseSensitivity:
        return slide(o.mouseSensitivity, 0.05f, kMinMouseSensitivity, kMaxMouseSensitivity);
    case kInvertMouse:
        return flip(o.invertMouseY);
    case kInvertPad:
        return flip(o.pad.invertY);
    case kPadLookSpeed:
        return slide(o.pad.lookRate, 10.0f, kMinPadLookRate, kMaxPadLookRate);
    case kDeadZone:
        return slide(o.pad.deadZoneScale, 0.1f, kMinDeadZoneScale, kMaxDeadZoneScale);
    case kHints:
        return flip(o.hints);
    case kEscapeMenu:
        return flip(o.escapeOpensMenu);
    // Sizes are searched with upper_bound, so they are taken to be in ascending order. A current
    // size not offered is inserted in order so stepping starts from it: with 1280 x 720 and 1920 x
    // 1080 offered and 1600 x 900 current, it lands between them and a right turn gives 1920 x
    // 1080. With none offered, only the current size is left and it stays.
    case kWindowSize: {
        std::vector<std::pair<int, int>> sizes = host_.windowSizes();
        const std::pair<int, int> current{o.width, o.height};
        if (std::find(sizes.begin(), sizes.end(), current) == sizes.end()) {
            sizes.insert(std::upper_bound(sizes.begin(), sizes.end(), current), current);
        }
        const auto at = std::find(sizes.begin(), sizes.end(), current) - sizes.begin();
        const auto count = static_cast<long>(sizes.size());
        const auto next = sizes[static_cast<size_t>((at + (step ? direction : 1) + count) % count)];
        o.width = next.first;
        o.height = next.second;
        // The host is told at once, so the window changes before anything is saved.
        host_.setWindowSize(next.first, next.second);
        changed();
        return;
    }
    case kFullScreen:
        o.fullscreen = !o.fullscreen;
        host_.setFullscreen(o.fullscreen, o.width, o.height);
        changed();
        return;
    case kVsync:
        return flip(o.vsync);
    case kFrameCap: {
        const int count = static_cast<int>(std::size(kFrameCaps));
        const int at =
            static_cast<int>(std::find(std::begin(kFrameCaps), std::end(kFrameCaps), o.frameCap) -
                             std::begin(kFrameCaps));
        // Wraps like the other lists; choosing steps right.
        o.frameCap = kFrameCaps[(at + (step ? direction : 1) + count) % count];
        changed();
        return;
    }
    case kBrightness: {
        // Only the first channel is stepped, in hundredths, then written back to all three.
        float b = o.brightness.x;
        slide(b, 0.01f, 0.0f, kMaxBrightness);
        o.brightness = glm::vec3(b);
        return;
    }
    case kQuality: {
        const int count = static_cast<int>(std::size(kQualityOrder));
        const int at = static_cast<int>(
            std::find(std::begin(kQualityOrder), std::end(kQualityOrder), o.quality) -
            std::begin(kQualityOrder));
        o.quality = kQualityOrder[(at + (step ? direction : 1) + count) % count];
        changed();
        return;
    }
    case kShadows:
        return flip(o.shadow);
    case kNormalMap:
        return flip(o.normalMap);
    case kSwap:
        // The action being rebound and the one holding its key trade keys.
        o.keys.swap(rebinding_, conflict_);
        swapAsked_ = false;
        changed();
        return;
    case kKeepKey:
        swapAsked_ = false;
        return;
    default:
        // The Accessibility page's handler is tried before the Assist page's; each answers false
        // for ids not its own, and changed() runs only when one of them took the id.
        if (actOnAccessibility(id, direction, o.access) || turnAssist(o.assist, id, direction)) {
            changed();
        } else if (id == kFirstAction + static_cast<int>(KeyAction::Quit)) {
            message_ = o.escapeOpensMenu ? "Escape always opens and closes this menu."
                                         : "Escape always quits the game.";
        } else if (id >= kFirstAction && id < kFirstAction + kKeyActionCount && !step) {
            rebinding_ = static_cast<KeyAction>(id - kFirstAction);
            capturing_ = true;
            message_ = "Press the new key for \"" + std::string(keyActionInfo(rebinding_).label) +
                       "\" (Backspace: keep the old one)";
        }
        return;
    }
}

// Resets only the fields of the page shown; other pages keep their choices. Pages without a reset
// row fall to default and return before changed().
void GameMenu::resetSection() {
    Settings& o = input_.options;
    const Settings defaults;
    switch (page_) {
    case MenuPage::SoundOptions:
        o.masterVolume = defaults.masterVolume;
        o.musicVolume = defaults.musicVolume;
        o.effectsVolume = defaults.effectsVolume;
        o.muted = defaults.muted;
        break;
    case MenuPage::ControlOptions:
        o.mouseSensitivity = defaults.mouseSensitivity;
        o.invertMouseY = defaults.invertMouseY;
        o.pad = defaults.pad;
        o.hints = defaults.hints;
        o.escapeOpensMenu = defaults.escapeOpensMenu;
        break;
    case MenuPage::KeyOptions:
        o.keys.restoreDefaults();
        break;
    case MenuPage::DisplayOptions:
        // Full screen is left first, with the default size, and the window is resized only when
        // its size differs from the default.
        if (o.fullscreen) {
            o.fullscreen = false;
            host_.setFullscreen(false, defaults.width, defaults.height);
        }
        if (o.width != defaults.width || o.height != defaults.height) {
            host_.setWindowSize(defaults.width, defaults.height);
        }
        o.width = defaults.width;
        o.height = defaults.height;
        o.vsync = defaults.vsync;
        o.frameCap = defaults.frameCap;
        o.brightness = defaults.brightness;
        break;
    case MenuPage::GraphicsOptions:
        o.quality = defaults.quality;
        o.shadow = defaults.shadow;
        o.normalMap = defaults.normalMap;
        break;
    case MenuPage::Accessibility:
        o.access = AccessibilityOptions{};
        break;
    case MenuPage::AssistOptions:
        o.assist = defaults.assist;
        break;
    default:
        return;
    }
    changed();
}

// capturing_ is cleared before anything else, so whatever the result the next key is ordinary menu
// input. Backspace keeps the old key.
void GameMenu::captureKey(int pressedKey) {
    if (!capturing_) {
        return;
    }
    capturing_ = false;
    if (pressedKey == GLFW_KEY_BACKSPACE) {
        message_.clear();
        return;
    }
    // bind fills other with the action that already has the key when it answers Taken; starting it
    // at rebinding_ gives it a known value otherwise.
    KeyAction other = rebinding_;
    const ChoiceChange change(input_.options);
    switch (input_.options.keys.bind(rebinding_, pressedKey, &other)) {
    case BindResult::Bound:
        message_.clear();
        changed();
        break;
    case BindResult::Unchanged:
        message_.clear();
        break;
    case BindResult::Taken:
        conflict_ = other;
        swapAsked_ = true;
        focus_ = 0;
        message_ = keyLabel(pressedKey) + " already does \"" + keyActionInfo(other).label +
                   "\". Swap the keys of the two?";
        break;
    // A reserved key ends the capture with a message; the player has to choose the row again.
    case BindResult::Reserved:
        message_ = keyLabel(pressedKey) + " cannot be given to an action: it keeps its own job.";
        break;
    }
}

// Releases are ignored. Held keys repeat moving and turning, but Enter, Space and Backspace act
// only on their first press, so holding one chooses or goes back once. While capturing nothing
// here acts, so the pressed key serves only captureKey.
void GameMenu::handleKey(int key, int action) {
    if (!isOpen() || capturing_ || action == GLFW_RELEASE) {
        return;
    }
    const bool press = action == GLFW_PRESS;
    switch (key) {
    case GLFW_KEY_UP:
    case GLFW_KEY_W:
        moveFocus(-1);
        break;
    case GLFW_KEY_DOWN:
    case GLFW_KEY_S:
        moveFocus(1);
        break;
    case GLFW_KEY_LEFT:
    case GLFW_KEY_A:
        turn(focus_, -1);
        break;
    case GLFW_KEY_RIGHT:
    case GLFW_KEY_D:
        turn(focus_, 1);
        break;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
    case GLFW_KEY_SPACE:
        if (press) {
            choose(focus_);
        }
        break;
    case GLFW_KEY_BACKSPACE:
        if (press) {
            back();
        }
        break;
    default:
        break;
    }
}

// Acts on edges: a direction or button counts only in the frame it goes from released to pressed.
// lastPad_ is updated even while the menu is closed, so A held down as the menu opens does nothing
// until it is let go and pressed again.
void GameMenu::handlePad(const PadPoller& poller) {
    PadState pad;
    if (!poller.poll(pad)) {
        // With no pad connected, the last reading becomes all released, so anything held on a pad
        // that then connects counts as a new press.
        lastPad_ = PadState();
        return;
    }
    const PadButtons now = buttonsOf(pad);
    const PadButtons before = buttonsOf(lastPad_);
    lastPad_ = pad;
    if (!isOpen()) {
        return;
    }
    // During a capture only B answers, and like Backspace it keeps the old key.
    if (capturing_) {
        if (now.back && !before.back) {
            captureKey(GLFW_KEY_BACKSPACE);
        }
        return;
    }
    // At most one action per frame, in this order: up, down, left, right, choose, back.
    if (now.up && !before.up) {
        moveFocus(-1);
    } else if (now.down && !before.down) {
        moveFocus(1);
    } else if (now.left && !before.left) {
        turn(focus_, -1);
    } else if (now.right && !before.right) {
        turn(focus_, 1);
    } else if (now.choose && !before.choose) {
        choose(focus_);
    } else if (now.back && !before.back) {
        back();
    }
}
