// The pause menu as pure logic, driven through the window's key route and the pad's poller as the
// game drives it: it opens and closes with the game's own pause, navigates by keys and pad, asks
// once before quitting, rebinds keys with refusal or swap, and each option reaches the state it
// drives.
#include "HeldKeys.h"
#include "app/input/InputHandling.h"
#include "app/input/InputState.h"
#include "app/input/KeyRouting.h"
#include "app/input/PadInput.h"
#include "app/menu/GameMenu.h"
#include "app/menu/MenuLayer.h"
#include "app/menu/WindowSizes.h"
#include "app/options/PlayerOptions.h"
#include "app/options/Settings.h"
#include "app/options/SettingsFile.h"
#include "app/sound/SoundPlayer.h"
#include "app/sound/Soundtrack.h"
#include "physics/GameStatus.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "support/FakePad.h"
#include "support/MenuKeys.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

class FakeHost : public MenuHost {
public:
    void requestClose() override { ++closeRequests; }
    void setFullscreen(bool fullscreen, int width, int height) override {
        monitorCalls.push_back({fullscreen ? 1 : 0, width * 100000 + height});
    }
    void setWindowSize(int width, int height) override { sizes.push_back({width, height}); }
    std::vector<std::pair<int, int>> windowSizes() const override { return offered; }
    std::string saveChoices() override {
        ++saves;
        return failure;
    }
    std::vector<std::pair<int, int>> offered{{1280, 720}, {1600, 900}, {1920, 1080}};
    int closeRequests = 0;
    int saves = 0;
    std::string failure;
    std::vector<std::pair<int, int>> monitorCalls;
    std::vector<std::pair<int, int>> sizes;
};

class MenuTest : public MenuKeysTest {
protected:
    MenuTest() : camera(player), menu(input, host) {
        input.camera = &camera;
        input.player = &player;
        input.status = &status;
        input.menu = &menu;
        driveWith(input, keyboard, host, &menu);
    }

    // One frame of the pad: the game's pad handling, then the menu's, as the loop runs them.
    void padFrame() {
        handlePad(input, pad, keyboard, host, 1.0f / 60.0f);
        menu.handlePad(pad);
        menu.update();
    }
    void padTap(int button) {
        pad.state.buttons[button] = true;
        padFrame();
        pad.state.buttons[button] = false;
        padFrame();
    }
    std::string settingsWord() const { return qualityName(settings.quality); }

    Player player;
    Camera camera;
    GameStatus status;
    Settings settings;
    InputState input{settings};
    FakeHost host;
    GameMenu menu;
    HeldKeys keyboard;
    FakePad pad;
};

TEST_F(MenuTest, OpensAndClosesExactlyWithTheGamesOwnPause) {
    EXPECT_FALSE(menu.isOpen());
    tap(GLFW_KEY_2);
    EXPECT_TRUE(status.frozen);
    EXPECT_TRUE(menu.isOpen());
    EXPECT_EQ(menu.title(), std::string("Paused"));
    tap(GLFW_KEY_2);
    EXPECT_FALSE(status.frozen);
    EXPECT_FALSE(menu.isOpen());

    // The pad's Start is the same pause.
    padTap(GLFW_GAMEPAD_BUTTON_START);
    EXPECT_TRUE(menu.isOpen());
    padTap(GLFW_GAMEPAD_BUTTON_START);
    EXPECT_FALSE(menu.isOpen());

    // Resume does what 2 does; the frozen game of an outcome has no menu.
    tap(GLFW_KEY_2);
    pick("Resume");
    EXPECT_FALSE(status.frozen);
    status.outcome = Outcome::Lost;
    status.frozen = true;
    EXPECT_FALSE(menu.isOpen());
}

TEST_F(MenuTest, WhilePausedTheMouseIsIgnoredAndTheTurnComesWhole) {
    // The pause's own rule: cursor events while paused are dropped without moving lastX, so the
    // first event after resuming turns the camera by the whole way the mouse went meanwhile.
    handleCursor(input, 400.0, 300.0);
    const float yaw = camera.yaw;
    tap(GLFW_KEY_2);
    handleCursor(input, 600.0, 300.0);
    EXPECT_EQ(camera.yaw, yaw);
    EXPECT_EQ(input.lastX, 400.0f);
    pick("Resume");
    handleCursor(input, 600.0, 300.0);
    EXPECT_FLOAT_EQ(camera.yaw, yaw + 200.0f * camera.mouseSensitivity);
    // Scrolling while paused does not zoom either.
    tap(GLFW_KEY_2);
    const float zoom = camera.zoom;
    handleScroll(input, 3.0);
    EXPECT_EQ(camera.zoom, zoom);
}

TEST_F(MenuTest, KeysAndPadMoveTheFocusRoundThePage) {
    tap(GLFW_KEY_2);
    const std::vector<std::string> rows = {"Resume", "Restart", "Options", "Controls", "Quit"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(focused(), rows[i]);
        tap(i % 2 == 0 ? GLFW_KEY_DOWN : GLFW_KEY_S);
    }
    EXPECT_EQ(focused(), "Resume"); // wraps
    tap(GLFW_KEY_UP);
    EXPECT_EQ(focused(), "Quit");
    padTap(GLFW_GAMEPAD_BUTTON_DPAD_DOWN);
    EXPECT_EQ(focused(), "Resume");
    // The left stick steps once per push, not once per frame.
    pad.state.axes[GLFW_GAMEPAD_AXIS_LEFT_Y] = 0.9f;
    padFrame();
    padFrame();
    padFrame();
    pad.state.axes[GLFW_GAMEPAD_AXIS_LEFT_Y] = 0.0f;
    padFrame();
    EXPECT_EQ(focused(), "Restart");
    // A chooses, B goes back.
    padTap(GLFW_GAMEPAD_BUTTON_DPAD_DOWN);
    padTap(GLFW_GAMEPAD_BUTTON_A);
    EXPECT_EQ(menu.page(), MenuPage::Options);
    padTap(GLFW_GAMEPAD_BUTTON_B);
    EXPECT_EQ(menu.page(), MenuPage::Pause);
    EXPECT_EQ(focused(), "Options"); // back where it was
    // The cub did not walk: the game is frozen and the menu keys are only polled by it.
    EXPECT_TRUE(status.frozen);
}

TEST_F(MenuTest, AMenuClosedAndOpenedAgainStartsOnItsFirstPage) {
    tap(GLFW_KEY_2);
    pick("Options");
    tap(GLFW_KEY_2);
    tap(GLFW_KEY_2);
    EXPECT_EQ(menu.page(), MenuPage::Pause);
    EXPECT_EQ(focused(), "Resume");
}

TEST_F(MenuTest, QuitAsksOnceAndEscapeStillQuitsAtOnce) {
    tap(GLFW_KEY_2);
    pick("Quit");
    EXPECT_EQ(host.closeRequests, 0);
    EXPECT_EQ(menu.page(), MenuPage::ConfirmQuit);
    EXPECT_EQ(focused(), "No, keep playing"); // an Enter too many does not quit
    tap(GLFW_KEY_ENTER);
    EXPECT_EQ(menu.page(), MenuPage::Pause);
    EXPECT_EQ(host.closeRequests, 0);
    pick("Quit");
    pick("Yes, quit");
    EXPECT_EQ(host.closeRequests, 1);

    tap(GLFW_KEY_ESCAPE);
    EXPECT_EQ(host.closeRequests, 2);
}

TEST_F(MenuTest, EscapeOpensTheMenuWhenThePlayerChoseItAndQuitStaysInTheMenu) {
    tap(GLFW_KEY_2);
    pick("Options");
    pick("Mouse, pad and hints");
    focusOn("Escape opens the menu");
    EXPECT_EQ(menu.items().at(size_t(menu.focus())).value, "Off"); // off: Escape quits
    tap(GLFW_KEY_ENTER);
    EXPECT_TRUE(input.options.escapeOpensMenu);
    // Escape on a page of the options resumes the game, and the choice is saved as it closes.
    tap(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(status.frozen);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.closeRequests, 0);
    // In play Escape opens the menu on its first page, and a second Escape resumes.
    tap(GLFW_KEY_ESCAPE);
    EXPECT_TRUE(menu.isOpen());
    EXPECT_EQ(menu.page(), MenuPage::Pause);
    tap(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(host.closeRequests, 0);
    // Quit is still in the menu.
    tap(GLFW_KEY_ESCAPE);
    pick("Quit");
    pick("Yes, quit");
    EXPECT_EQ(host.closeRequests, 1);
    // A board has no menu: there Escape quits as it always did.
    status.frozen = false;
    status.outcome = Outcome::Lost;
    tap(GLFW_KEY_ESCAPE);
    EXPECT_EQ(host.closeRequests, 2);

    // Reset puts Escape back to quitting.
    status = GameStatus();
    tap(GLFW_KEY_ESCAPE);
    pick("Options");
    pick("Mouse, pad and hints");
    pick("Reset mouse, pad and hints");
    EXPECT_FALSE(input.options.escapeOpensMenu);
    tap(GLFW_KEY_ESCAPE);
    EXPECT_EQ(host.closeRequests, 3);
}

TEST(EscapeChoice, IsWrittenWithTheOtherChoicesAndReadBackOrWarnedAbout) {
    Settings settings;
    settings.escapeOpensMenu = true;
    SettingsFile file;
    writePlayerChoices(file, settings);
    EXPECT_NE(file.text().find("escape_opens_menu = true"), std::string::npos) << file.text();
    Settings back;
    std::ostringstream warnings;
    readPlayerOptions(file.text(), back, warnings);
    EXPECT_TRUE(back.escapeOpensMenu);
    EXPECT_EQ(warnings.str(), "");
    Settings broken;
    readPlayerOptions("[controls]\nescape_opens_menu = perhaps\n", broken, warnings);
    EXPECT_FALSE(broken.escapeOpensMenu);
    EXPECT_EQ(warnings.str(), "WARNING: [controls] escape_opens_menu = perhaps cannot be used! "
                              "Using false instead.\n");
}

TEST_F(MenuTest, RestartAsksForTheGamesRestart) {
    tap(GLFW_KEY_2);
    pick("Restart");
    EXPECT_TRUE(input.restartRequested);
}

TEST_F(MenuTest, EachOptionReachesTheStateItDrives) {
    tap(GLFW_KEY_2);
    pick("Options");
    pick("Sound");
    focusOn("Master volume");
    tap(GLFW_KEY_RIGHT);
    EXPECT_FLOAT_EQ(input.options.masterVolume, 0.15f);
    focusOn("Music");
    tap(GLFW_KEY_LEFT);
    tap(GLFW_KEY_LEFT);
    EXPECT_FLOAT_EQ(input.options.musicVolume, 0.9f);
    focusOn("Effects");
    tap(GLFW_KEY_LEFT);
    EXPECT_FLOAT_EQ(input.options.effectsVolume, 0.95f);
    focusOn("Mute");
    tap(GLFW_KEY_ENTER);
    EXPECT_TRUE(input.options.muted);
    pick("Back");
    EXPECT_EQ(host.saves, 1); // leaving a changed section writes the choices

    pick("Mouse, pad and hints");
    focusOn("Mouse sensitivity");
    tap(GLFW_KEY_RIGHT);
    EXPECT_FLOAT_EQ(input.options.mouseSensitivity, 1.05f);
    focusOn("Invert mouse look up / down");
    tap(GLFW_KEY_ENTER);
    EXPECT_TRUE(input.options.invertMouseY);
    focusOn("Invert pad look up / down");
    tap(GLFW_KEY_ENTER);
    EXPECT_TRUE(input.options.pad.invertY);
    focusOn("Pad look speed");
    tap(GLFW_KEY_LEFT);
    EXPECT_FLOAT_EQ(input.options.pad.lookRate, 110.0f);
    focusOn("Stick dead zone");
    tap(GLFW_KEY_RIGHT);
    EXPECT_FLOAT_EQ(input.options.pad.deadZoneScale, 1.1f);
    focusOn("First-minute hints");
    tap(GLFW_KEY_ENTER);
    EXPECT_FALSE(input.options.hints);
    pick("Back");

    pick("Display");
    focusOn("Window size");
    tap(GLFW_KEY_RIGHT);
    EXPECT_EQ(settings.width, 1920);
    EXPECT_EQ(settings.height, 1080);
    EXPECT_EQ(input.options.width, 1920); // the size F1 switches with
    ASSERT_EQ(host.sizes.size(), 1u);
    EXPECT_EQ(host.sizes[0], std::make_pair(1920, 1080));
    focusOn("Full screen");
    tap(GLFW_KEY_ENTER);
    EXPECT_TRUE(input.options.fullscreen);
    ASSERT_EQ(host.monitorCalls.size(), 1u);
    EXPECT_EQ(host.monitorCalls[0], std::make_pair(1, 1920 * 100000 + 1080));
    focusOn("Vertical sync");
    tap(GLFW_KEY_ENTER);
    EXPECT_TRUE(input.options.vsync);
    focusOn("Frame-rate cap");
    tap(GLFW_KEY_RIGHT);
    EXPECT_EQ(input.options.frameCap, 30);
    tap(GLFW_KEY_LEFT);
    tap(GLFW_KEY_LEFT);
    EXPECT_EQ(input.options.frameCap, 240); // wraps round the list
    focusOn("Brightness");
    tap(GLFW_KEY_RIGHT);
    EXPECT_FLOAT_EQ(settings.brightness.x, 0.11f);
    EXPECT_EQ(settings.brightness.z, settings.brightness.x);
    pick("Back");

    pick("Graphics");
    pick("Shadows");
    EXPECT_FALSE(settings.shadow);
    pick("Normal mapping");
    EXPECT_FALSE(settings.normalMap);
    pick("Back");
    EXPECT_EQ(host.saves, 4);
}

TEST_F(MenuTest, QualityGoesFromLowToFullLeftToRightAndResetsToFull) {
    tap(GLFW_KEY_2);
    pick("Options");
    pick("Graphics");
    focusOn("Quality");
    auto shown = [&] { return menu.items().at(size_t(menu.focus())).value; };
    EXPECT_EQ(shown(), "Full"); // the design's picture, the richest
    tap(GLFW_KEY_LEFT);
    EXPECT_EQ(settings.quality, Quality::High);
    EXPECT_EQ(shown(), "High");
    tap(GLFW_KEY_LEFT);
    tap(GLFW_KEY_LEFT);
    EXPECT_EQ(settings.quality, Quality::Low);
    EXPECT_EQ(shown(), "Low");
    tap(GLFW_KEY_LEFT);
    EXPECT_EQ(settings.quality, Quality::Design); // wraps round the list
    tap(GLFW_KEY_RIGHT);
    EXPECT_EQ(settings.quality, Quality::Low);
    tap(GLFW_KEY_RIGHT);
    EXPECT_EQ(settings.quality, Quality::Medium); // right: a richer picture
    tap(GLFW_KEY_ENTER);
    EXPECT_EQ(settings.quality, Quality::High); // choosing steps on to the right
    EXPECT_EQ(settingsWord(), "high");          // the file keeps its own words
    settings.shadow = false;
    pick("Reset graphics");
    EXPECT_EQ(settings.quality, Quality::Design);
    EXPECT_TRUE(settings.shadow);
    pick("Back");
    EXPECT_EQ(host.saves, 1);
}

TEST_F(MenuTest, SlidersStayInTheirRangesOnTheirSteps) {
    tap(GLFW_KEY_2);
    pick("Options");
    pick("Sound");
    focusOn("Master volume");
    for (int i = 0; i < 40; ++i) {
        tap(GLFW_KEY_RIGHT);
    }
    EXPECT_EQ(input.options.masterVolume, 1.0f);
    for (int i = 0; i < 40; ++i) {
        tap(GLFW_KEY_LEFT);
    }
    EXPECT_EQ(input.options.masterVolume, 0.0f);
    // A dragged slider is held to its range too.
    menu.setSlider(menu.focus(), 7.0f);
    EXPECT_EQ(input.options.masterVolume, 1.0f);
}

TEST_F(MenuTest, ResetPutsBackOnlyItsOwnSection) {
    input.options.mouseSensitivity = 2.0f;
    input.options.masterVolume = 0.7f;
    input.options.musicVolume = 0.2f;
    input.options.muted = true;
    tap(GLFW_KEY_2);
    pick("Options");
    pick("Sound");
    pick("Reset sound");
    EXPECT_FLOAT_EQ(input.options.masterVolume, 0.1f);
    EXPECT_EQ(input.options.musicVolume, 1.0f);
    EXPECT_FALSE(input.options.muted);
    EXPECT_EQ(input.options.mouseSensitivity, 2.0f);

    settings.width = 1280;
    settings.height = 720;
    settings.shadow = false;
    tap(GLFW_KEY_BACKSPACE);
    pick("Display");
    pick("Reset display");
    EXPECT_EQ(settings.width, 1600);
    EXPECT_EQ(settings.height, 900);
    EXPECT_FALSE(settings.shadow); // a graphics choice
}

TEST_F(MenuTest, TheAccessibilityPageTurnsEachChoiceAndResetsOnlyItsOwn) {
    input.options.mouseSensitivity = 2.0f;
    tap(GLFW_KEY_2);
    pick("Options");
    pick("Accessibility");
    ASSERT_EQ(menu.page(), MenuPage::Accessibility);
    EXPECT_STREQ(menu.title(), "Accessibility");
    std::vector<std::string> labels;
    for (const MenuItem& item : menu.items()) {
        labels.push_back(item.label);
    }
    const std::vector<std::string> expected = {"Captions",  "Caption backing",     "Text size",
                                               "Hit flash", "Reset accessibility", "Back"};
    EXPECT_EQ(labels, expected);
    const AccessibilityOptions& o = input.options.access;

    pick("Captions");
    EXPECT_TRUE(o.captions);
    EXPECT_EQ(menu.items()[0].value, "On");
    focusOn("Caption backing");
    tap(GLFW_KEY_LEFT);
    EXPECT_FLOAT_EQ(o.captionBacking, 0.7f);
    for (int i = 0; i < 30; ++i) {
        tap(GLFW_KEY_RIGHT);
    }
    EXPECT_FLOAT_EQ(o.captionBacking, 1.0f); // kept in its range
    focusOn("Text size");
    const int sizesRight[] = {125, 150, 175, 200, 100};
    for (int size : sizesRight) {
        tap(GLFW_KEY_RIGHT);
        EXPECT_EQ(o.textSize, size);
    }
    tap(GLFW_KEY_LEFT);
    EXPECT_EQ(o.textSize, 200);
    EXPECT_EQ(menu.items()[2].value, "200%");
    focusOn("Hit flash");
    tap(GLFW_KEY_ENTER);
    EXPECT_EQ(o.flash, FlashLevel::Soft);
    tap(GLFW_KEY_RIGHT);
    EXPECT_EQ(o.flash, FlashLevel::Off);
    EXPECT_EQ(menu.items()[3].value, "Off");
    tap(GLFW_KEY_RIGHT);
    EXPECT_EQ(o.flash, FlashLevel::Full);
    tap(GLFW_KEY_LEFT);
    EXPECT_EQ(o.flash, FlashLevel::Off);

    pick("Reset accessibility");
    EXPECT_FALSE(o.captions);
    EXPECT_EQ(o.textSize, 100);
    EXPECT_EQ(o.flash, FlashLevel::Full);
    EXPECT_EQ(o.captionBacking, AccessibilityOptions{}.captionBacking);
    EXPECT_EQ(input.options.mouseSensitivity, 2.0f); // another section's choice
    EXPECT_EQ(host.saves, 0);
    tap(GLFW_KEY_BACKSPACE); // leaving the page saves its changes
    EXPECT_EQ(host.saves, 1);
}

TEST_F(MenuTest, NothingIsSavedUntilAnOptionChanges) {
    tap(GLFW_KEY_2);
    pick("Options");
    pick("Sound");
    pick("Back");
    pick("Display");
    tap(GLFW_KEY_BACKSPACE);
    tap(GLFW_KEY_2);
    EXPECT_EQ(host.saves, 0);
    // A change saved when the menu closes, even without going back through the pages.
    tap(GLFW_KEY_2);
    pick("Options");
    pick("Graphics");
    pick("Shadows");
    tap(GLFW_KEY_2);
    EXPECT_EQ(host.saves, 1);
}

// The volume and mute hotkeys pressed in the frame that quits: the window delivers the key and
// the quit in one poll, and the game saves before any menu update has run after them.
TEST_F(MenuTest, AHotkeyPressedInTheFrameThatQuitsIsSaved) {
    for (const int key : {GLFW_KEY_RIGHT_BRACKET, GLFW_KEY_SLASH, GLFW_KEY_M}) {
        const int before = host.saves;
        keyboard.press(key);
        routeKeyEvent(input, key, GLFW_PRESS, keyboard, host);
        keyboard.release(key);
        routeKeyEvent(input, key, GLFW_RELEASE, keyboard, host);
        menu.saveIfChanged();
        EXPECT_EQ(host.saves, before + 1) << key;
        // Saved once: neither the next frame nor the next save writes it again.
        menu.update();
        menu.saveIfChanged();
        EXPECT_EQ(host.saves, before + 1) << key;
    }
}

TEST_F(MenuTest, AFailedSaveIsShownInTheMenu) {
    host.failure = "cannot replace /x/settings.ini: Read-only file system";
    tap(GLFW_KEY_2);
    pick("Options");
    pick("Graphics");
    pick("Shadows");
    pick("Back");
    EXPECT_NE(menu.message().find("Read-only file system"), std::string::npos) << menu.message();
    EXPECT_FALSE(settings.shadow); // the choice still applies for this run
}

// Rebinding, by the key the player presses: what each case does to the bindings.
TEST_F(MenuTest, RebindingRefusesFixedKeysAndOffersASwapForTakenOnes) {
    struct Case {
        const char* what;
        int pressed;
        bool swapAsked;
        int jumpAfter; // the key Jump ends up with, once a swap is accepted
        int forwardAfter;
    };
    const Case cases[] = {
        {"a free key", GLFW_KEY_J, false, GLFW_KEY_J, GLFW_KEY_W},
        {"its own key", GLFW_KEY_SPACE, false, GLFW_KEY_SPACE, GLFW_KEY_W},
        {"a key another action has", GLFW_KEY_W, true, GLFW_KEY_W, GLFW_KEY_SPACE},
        {"an arrow, the walk's fixed second key", GLFW_KEY_UP, false, GLFW_KEY_SPACE, GLFW_KEY_W},
        {"keypad Enter", GLFW_KEY_KP_ENTER, false, GLFW_KEY_SPACE, GLFW_KEY_W},
        {"Backspace, the menu's back", GLFW_KEY_BACKSPACE, false, GLFW_KEY_SPACE, GLFW_KEY_W},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input.options.keys.restoreDefaults();
        status.frozen = false;
        menu.update();
        tap(GLFW_KEY_2);
        pick("Options");
        pick("Keys");
        pick("Jump; fly up (free camera)");
        ASSERT_TRUE(menu.capturing());
        tap(c.pressed);
        EXPECT_FALSE(menu.capturing());
        EXPECT_EQ(menu.askingSwap(), c.swapAsked);
        if (menu.askingSwap()) {
            EXPECT_EQ(input.options.keys.keyFor(KeyAction::Jump), GLFW_KEY_SPACE); // not yet
            pick("Swap the two keys");
        }
        EXPECT_EQ(input.options.keys.keyFor(KeyAction::Jump), c.jumpAfter);
        EXPECT_EQ(input.options.keys.keyFor(KeyAction::WalkForward), c.forwardAfter);
        // The capture took the key: the game saw nothing of it (W or Up would not resume or walk
        // anyway, but 2 would have resumed).
        EXPECT_TRUE(status.frozen);
    }
}

TEST_F(MenuTest, EscapeStaysTheQuitKey) {
    tap(GLFW_KEY_2);
    pick("Options");
    pick("Keys");
    pick("Quit");
    EXPECT_FALSE(menu.capturing());
    EXPECT_EQ(menu.message(), "Escape always quits the game.");
    KeyBindings& keys = input.options.keys;
    EXPECT_EQ(keys.bind(KeyAction::Quit, GLFW_KEY_Q), BindResult::Reserved);
    EXPECT_EQ(keys.bind(KeyAction::Jump, GLFW_KEY_ESCAPE), BindResult::Reserved);
    keys.swap(KeyAction::Jump, KeyAction::Quit);
    EXPECT_EQ(keys.keyFor(KeyAction::Quit), GLFW_KEY_ESCAPE);
    // Escape pressed while a key is awaited quits, and the capture goes on.
    pick("Walk left");
    tap(GLFW_KEY_ESCAPE);
    EXPECT_EQ(host.closeRequests, 1);
    EXPECT_TRUE(menu.capturing());
}

TEST_F(MenuTest, ASwapCanBeDeclinedAndDefaultsRestored) {
    tap(GLFW_KEY_2);
    pick("Options");
    pick("Keys");
    pick("Pause and open the menu / resume");
    tap(GLFW_KEY_1);
    ASSERT_TRUE(menu.askingSwap());
    pick("Keep the keys as they are");
    EXPECT_EQ(input.options.keys.keyFor(KeyAction::Pause), GLFW_KEY_2);
    EXPECT_EQ(input.options.keys.keyFor(KeyAction::ShowHazards), GLFW_KEY_1);
    EXPECT_FALSE(player.showHazards); // the captured 1 went to the menu alone

    pick("Pause and open the menu / resume");
    tap(GLFW_KEY_P);
    EXPECT_EQ(input.options.keys.keyFor(KeyAction::Pause), GLFW_KEY_P);
    pick("Restore default keys");
    EXPECT_TRUE(input.options.keys.allDefault());
}

TEST_F(MenuTest, AReboundKeyDrivesItsActionAndTheOldKeyNoLonger) {
    input.options.keys.bind(KeyAction::Pause, GLFW_KEY_P);
    input.options.keys.bind(KeyAction::Jump, GLFW_KEY_J);
    tap(GLFW_KEY_2);
    EXPECT_FALSE(status.frozen);
    tap(GLFW_KEY_P);
    EXPECT_TRUE(menu.isOpen());
    // The jump key now chooses in the menu, as Space did.
    tap(GLFW_KEY_J);
    EXPECT_FALSE(menu.isOpen()); // "Resume"
    // The cub reads its keys through the same bindings.
    keyboard.press(GLFW_KEY_J);
    EXPECT_TRUE(ReboundKeys(keyboard, input.options.keys).isPressed(GLFW_KEY_SPACE));
    keyboard.release(GLFW_KEY_J);
    keyboard.press(GLFW_KEY_SPACE);
    EXPECT_FALSE(ReboundKeys(keyboard, input.options.keys).isPressed(GLFW_KEY_SPACE));
    // A key that lost its action still counts as "another key" for the held toggles: F9 held
    // and Space tapped flips showAll as before.
    keyboard.releaseAll();
    event(GLFW_KEY_F9, GLFW_PRESS);
    EXPECT_TRUE(input.showAll);
    event(GLFW_KEY_SPACE, GLFW_PRESS);
    EXPECT_FALSE(input.showAll);
}

TEST_F(MenuTest, ControlsTableShowsTheKeysInForceBesideThePad) {
    input.options.keys.bind(KeyAction::Jump, GLFW_KEY_J);
    const std::vector<ControlsRow> rows = controlsTable(input.options.keys);
    auto row = [&](const std::string& action) {
        for (const ControlsRow& r : rows) {
            if (r.action == action) {
                return r;
            }
        }
        return ControlsRow{};
    };
    EXPECT_EQ(row("Jump; fly up (free camera)").keyboard, "J");
    EXPECT_EQ(row("Jump; fly up (free camera)").pad, "A");
    EXPECT_EQ(row("Walk away from the camera").keyboard, "W, Up");
    EXPECT_EQ(row("Pause and open the menu / resume").pad, "Start");
    EXPECT_EQ(row("Volume up").keyboard, "], Keypad +");
    EXPECT_EQ(row("Look around").keyboard, "Mouse");
    EXPECT_EQ(row("Quit").keyboard, "Escape");
    EXPECT_EQ(rows.size(), size_t(kKeyActionCount) + 4); // and the developer keys' heading
    // Escape opening the menu says so.
    EXPECT_EQ(controlsTable(input.options.keys, true)[size_t(kKeyActionCount) - 6].action,
              "Open the menu / resume (Quit is in it)");
}

TEST_F(MenuTest, ControlsListTheTestAndDeveloperKeysAfterThePlayersUnderTheirOwnHeading) {
    const std::vector<ControlsRow> rows = controlsTable(input.options.keys);
    size_t heading = rows.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].heading) {
            EXPECT_EQ(heading, rows.size()) << "one heading";
            heading = i;
        }
    }
    ASSERT_LT(heading, rows.size());
    EXPECT_EQ(rows[heading].action, "Testing and development");
    std::vector<std::string> after;
    for (size_t i = heading + 1; i < rows.size(); ++i) {
        after.push_back(rows[i].keyboard);
    }
    EXPECT_EQ(after, (std::vector<std::string>{"F6", "F8", "F9", "F10", "F11"}));
    for (size_t i = 0; i < heading; ++i) {
        for (const char* developer : {"F6", "F8", "F9", "F10", "F11"}) {
            EXPECT_NE(rows[i].keyboard, developer) << rows[i].action;
        }
    }
    // The player's keys, the pause, the overlay and the mouse all come before it.
    for (const char* players : {"Show the hidden hazards", "Frame-time overlay on / off",
                                "Vertical sync on / off", "Look around"}) {
        bool found = false;
        for (size_t i = 0; i < heading; ++i) {
            found = found || rows[i].action == players;
        }
        EXPECT_TRUE(found) << players;
    }
}

TEST_F(MenuTest, UpAndDownScrollTheControlsTableWithinItsRows) {
    tap(GLFW_KEY_2);
    pick("Controls");
    ASSERT_EQ(menu.page(), MenuPage::Controls);
    EXPECT_EQ(menu.controlsScroll(), 0);
    tap(GLFW_KEY_UP);
    EXPECT_EQ(menu.controlsScroll(), 0); // not above the first row
    const int rows = static_cast<int>(controlsTable(input.options.keys).size());
    for (int i = 0; i < rows + 5; ++i) {
        tap(GLFW_KEY_DOWN);
    }
    EXPECT_EQ(menu.controlsScroll(), rows - 1); // nor past the last
    padTap(GLFW_GAMEPAD_BUTTON_DPAD_UP);
    EXPECT_EQ(menu.controlsScroll(), rows - 2);
    EXPECT_EQ(focused(), "Back"); // Enter still goes back
    tap(GLFW_KEY_ENTER);
    EXPECT_EQ(menu.page(), MenuPage::Pause);
    pick("Controls");
    EXPECT_EQ(menu.controlsScroll(), 0); // a page opened again starts at its top
}

TEST(WindowSizes, AWindowCanBeAnyCommonSizeOfTheScreensAspectThatFits) {
    struct Case {
        const char* screen;
        std::vector<WindowSize> modes;
        WindowSize current;
        bool fullscreen;
        std::vector<WindowSize> expected;
    };
    const Case cases[] = {
        {"one 1600x900 mode (a virtual screen)",
         {{1600, 900}},
         {1600, 900},
         false,
         {{640, 360}, {854, 480}, {960, 540}, {1024, 576}, {1280, 720}, {1366, 768}, {1600, 900}}},
        {"the same screen, full screen: only its mode",
         {{1600, 900}},
         {1600, 900},
         true,
         {{1600, 900}}},
        {"a 1920x1200 monitor",
         {{1920, 1200}, {1280, 1024}, {1024, 768}},
         {1920, 1200},
         false,
         {{640, 400}, {960, 600}, {1280, 800}, {1440, 900}, {1680, 1050}, {1920, 1200}}},
        {"its modes for full screen, sorted, each once",
         {{1920, 1200}, {1024, 768}, {1280, 1024}, {1024, 768}},
         {1920, 1200},
         true,
         {{1024, 768}, {1280, 1024}, {1920, 1200}}},
        {"a 4:3 screen", {{1024, 768}}, {1024, 768}, false, {{640, 480}, {800, 600}, {1024, 768}}},
        {"a screen smaller than every common size", {{600, 300}}, {600, 300}, false, {{600, 300}}},
        {"no monitor", {}, {0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        EXPECT_EQ(windowSizeChoices(c.modes, c.current, c.fullscreen, kMaxWindowSide), c.expected);
    }
    // An 8K screen: every common size up to its own, but none past the largest the game opens.
    const std::vector<WindowSize> eightK =
        windowSizeChoices({{7680, 4320}}, {7680, 4320}, false, kMaxWindowSide);
    EXPECT_EQ(eightK.front(), WindowSize(640, 360));
    EXPECT_EQ(eightK.back(), WindowSize(7680, 4320));
    EXPECT_EQ(windowSizeChoices({{7680, 4320}}, {7680, 4320}, false, 4096).back(),
              WindowSize(3840, 2160));
    EXPECT_EQ(windowSizeChoices({{9000, 5000}}, {9000, 5000}, true, kMaxWindowSide),
              std::vector<WindowSize>{});
}

TEST_F(MenuTest, BothArrowsReachASmallerWindowOnAScreenWithOneMode) {
    host.offered = windowSizeChoices({{1600, 900}}, {1600, 900}, false, kMaxWindowSide);
    tap(GLFW_KEY_2);
    pick("Options");
    pick("Display");
    focusOn("Window size");
    tap(GLFW_KEY_LEFT);
    EXPECT_EQ(std::make_pair(settings.width, settings.height), std::make_pair(1366, 768));
    tap(GLFW_KEY_LEFT);
    EXPECT_EQ(std::make_pair(settings.width, settings.height), std::make_pair(1280, 720));
    tap(GLFW_KEY_RIGHT);
    EXPECT_EQ(std::make_pair(settings.width, settings.height), std::make_pair(1366, 768));
    EXPECT_EQ(host.sizes.back(), std::make_pair(1366, 768));
}

TEST_F(MenuTest, MouseAndPadFeelFollowTheOptions) {
    struct Case {
        float sensitivity;
        bool invert;
        float yaw, pitch; // the turn for 100 px right and 50 px up
    };
    const Case cases[] = {
        {1.0f, false, 10.0f, 5.0f}, {2.0f, false, 20.0f, 10.0f}, {0.5f, true, 5.0f, -2.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensitivity);
        camera.resetFollowView();
        input.firstMouse = true;
        input.options.mouseSensitivity = c.sensitivity;
        input.options.invertMouseY = c.invert;
        handleCursor(input, 500.0, 500.0);
        const float yaw = camera.yaw, pitch = camera.pitch;
        handleCursor(input, 600.0, 450.0);
        EXPECT_FLOAT_EQ(camera.yaw - yaw, c.yaw);
        EXPECT_FLOAT_EQ(camera.pitch - pitch, c.pitch);
    }

    // The right stick: rate, inversion and dead zone.
    PadState stick;
    stick.axes[GLFW_GAMEPAD_AXIS_RIGHT_Y] = -1.0f; // pushed up
    EXPECT_FLOAT_EQ(padLook(stick, 0.5f).y, 60.0f);
    PadTuning tuning;
    tuning.lookRate = 240.0f;
    tuning.invertY = true;
    EXPECT_FLOAT_EQ(padLook(stick, 0.5f, tuning).y, -120.0f);
    stick.axes[GLFW_GAMEPAD_AXIS_RIGHT_Y] = -0.3f; // past the usual 0.2, inside twice that
    EXPECT_GT(padLook(stick, 0.5f).y, 0.0f);
    tuning = PadTuning();
    tuning.deadZoneScale = 2.0f;
    EXPECT_EQ(padLook(stick, 0.5f, tuning).y, 0.0f);

    // The left stick's dead zone through the pad handling.
    pad.state.axes[GLFW_GAMEPAD_AXIS_LEFT_Y] = -0.4f;
    padFrame();
    EXPECT_TRUE(input.pad.holds(GLFW_KEY_W));
    input.options.pad.deadZoneScale = 2.0f;
    padFrame();
    EXPECT_FALSE(input.pad.holds(GLFW_KEY_W));
}

TEST(SoundShares, MusicAndEffectsPlayAtTheirShareOfTheMasterVolume) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SoundPlayer music;
    std::ostringstream out;
    ASSERT_TRUE(music.start(out));
    music.setVolume(0.5f);
    EXPECT_EQ(music.mixerVolume(), 64);
    music.setMix(0.5f); // applies at once to what plays
    EXPECT_EQ(music.mixerVolume(), 32);
    music.setVolume(1.0f);
    EXPECT_EQ(music.mixerVolume(), 64);
    EXPECT_EQ(music.volume(), 1.0f); // the game's own volume is untouched
    music.setMix(1.0f);
    EXPECT_EQ(music.mixerVolume(), 128);
}

TEST(SoundShares, EveryPlayerOfTheSoundtrackFollowsItsShare) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Soundtrack sounds;
    std::ostringstream out;
    SoundPlayer* effects[] = {&sounds.snore, &sounds.win, &sounds.lose, &sounds.cues};
    ASSERT_TRUE(sounds.music.start(out));
    for (SoundPlayer* player : effects) {
        ASSERT_TRUE(player->start(out));
    }
    Settings options;
    options.musicVolume = 0.5f;
    options.effectsVolume = 0.25f;
    applySoundShares(sounds, options);
    EXPECT_EQ(sounds.music.mixerVolume(), 64);
    for (SoundPlayer* player : effects) {
        EXPECT_EQ(player->mixerVolume(), 32); // hurt and food cues are effects too
    }
}

} // namespace
