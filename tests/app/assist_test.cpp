// The Assist choices as the player meets them without a window: the menu's Assist page turns each
// through what it offers and resets only its own section; every choice is saved to the player's
// file (only the changed keys) and read back, and a hand-edited value the game does not offer
// keeps its default with the usual warning; hold to walk turns the walk key into a switch that
// play stopping turns off.
#include "HeldKeys.h"
#include "RecordingWindow.h"
#include "app/input/HoldToWalk.h"
#include "app/input/InputState.h"
#include "app/menu/GameMenu.h"
#include "app/options/AssistOptions.h"
#include "app/options/PlayerOptions.h"
#include "app/options/PlayerSettings.h"
#include "app/options/Settings.h"
#include "physics/GameStatus.h"
#include "support/MenuKeys.h"
#include "support/NoHost.h"
#include "support/TestUtil.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

class AssistMenu : public MenuKeysTest {
protected:
    // Members are built in declaration order, so settings exists before input, and input and host
    // before menu, which takes both.
    AssistMenu() : menu(input, host) {
        input.status = &status;
        input.menu = &menu;
        driveWith(input, keyboard, window, &menu);
    }
    // at() throws if the focus is out of range, turning a lost focus into a test error rather than
    // a bad read.
    std::string focusedValue() const { return menu.items().at(size_t(menu.focus())).value; }
    void openAssist() {
        // Key 2 opens the menu. An ASSERT here only returns from this helper; the calling test
        // body keeps running after it.
        tap(GLFW_KEY_2);
        pick("Options");
        pick("Assist");
        ASSERT_EQ(menu.page(), MenuPage::AssistOptions);
    }

    GameStatus status;
    Settings settings;
    InputState input{settings};
    NoHost host;
    RecordingWindow window;
    GameMenu menu;
    HeldKeys keyboard;
};

TEST_F(AssistMenu, EveryAssistIsOffUntilThePlayerTurnsItOn) {
    // With nothing chosen, anyOn() must also report false.
    const AssistOptions assist = input.options.assist;
    EXPECT_EQ(assist.gameSpeed, 100);
    EXPECT_EQ(assist.damageTaken, 100);
    EXPECT_FALSE(assist.hazardHints);
    EXPECT_FALSE(assist.holdToWalk);
    EXPECT_FALSE(assist.anyOn());
}

TEST_F(AssistMenu, GameSpeedAndDamageStepThroughWhatIsOfferedAndWrapRound) {
    openAssist();
    focusOn("Game speed");
    EXPECT_EQ(focusedValue(), "100 %");
    // RIGHT steps the speed down by 10 from 100 to 50, then wraps to 100; LEFT from 100 wraps the
    // other way, to 50.
    const int slower[] = {90, 80, 70, 60, 50, 100};
    for (int expected : slower) {
        tap(GLFW_KEY_RIGHT);
        EXPECT_EQ(input.options.assist.gameSpeed, expected);
        EXPECT_EQ(focusedValue(), std::to_string(expected) + " %");
    }
    tap(GLFW_KEY_LEFT);
    EXPECT_EQ(input.options.assist.gameSpeed, 50);

    focusOn("Damage taken");
    // Damage steps 100 to 50 to 25, then wraps to 100, so the ENTER below moves it from 100 to 50.
    const int gentler[] = {50, 25, 100};
    for (int expected : gentler) {
        tap(GLFW_KEY_RIGHT);
        EXPECT_EQ(input.options.assist.damageTaken, expected);
    }
    tap(GLFW_KEY_ENTER); // choosing steps on, as the mouse's click does
    EXPECT_EQ(input.options.assist.damageTaken, 50);
}

TEST_F(AssistMenu, TogglesNameTheWalkKeyInForceAndTheResetTouchesOnlyAssist) {
    input.options.keys.bind(KeyAction::WalkForward, GLFW_KEY_I);
    input.options.mouseSensitivity = 2.0f;
    openAssist();
    pick("Hazard hints");
    EXPECT_TRUE(input.options.assist.hazardHints);
    focusOn("Toggle walk (I)"); // the row names the walk key in force
    EXPECT_EQ(focused(), "Toggle walk (I)");
    tap(GLFW_KEY_ENTER);
    EXPECT_TRUE(input.options.assist.holdToWalk);
    focusOn("Game speed");
    // Game speed alone also makes anyOn() true, and any change marks the menu unsaved.
    tap(GLFW_KEY_RIGHT);
    EXPECT_TRUE(input.options.assist.anyOn());
    EXPECT_TRUE(menu.unsaved());

    pick("Reset assist");
    // Reset restores every assist field, including hold to walk, while the key binding and
    // sensitivity set above stay as they were.
    EXPECT_EQ(input.options.assist, AssistOptions());
    EXPECT_EQ(input.options.mouseSensitivity, 2.0f);
    EXPECT_EQ(input.options.keys.keyFor(KeyAction::WalkForward), GLFW_KEY_I);
}

TEST(AssistFile, EachChoiceIsSavedAsChangedAndReadBack) {
    struct Case {
        const char* line; // as the file then holds it
        void (*choose)(AssistOptions&);
    };
    const Case cases[] = {
        {"game_speed = 60", [](AssistOptions& a) { a.gameSpeed = 60; }},
        {"damage_taken = 25", [](AssistOptions& a) { a.damageTaken = 25; }},
        {"hazard_hints = true", [](AssistOptions& a) { a.hazardHints = true; }},
        {"hold_to_walk = true", [](AssistOptions& a) { a.holdToWalk = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScratchDir dir;
        // As in the accessibility save, the player's own window line must survive and only the one
        // changed key may follow.
        const std::string path = dir.write("oskra/settings.ini", "[window]\nwidth = 1280\n");
        Settings settings;
        {
            const ChoiceChange change(settings);
            c.choose(settings.assist);
        }
        std::ostringstream out;
        ASSERT_EQ(savePlayerChoiceLines(path, "", changedChoiceLines(settings), out), "");
        const std::string text = readWholeFile(path);
        // Only the changed key is written; the other assists stay out of the file.
        EXPECT_EQ(text, std::string("[window]\nwidth = 1280\n\n[assist]\n") + c.line + "\n");

        Settings back;
        std::ostringstream warnings;
        // Reads the saved text directly, so the round trip does not depend on loading the file
        // again.
        readPlayerOptions(text, back, warnings);
        EXPECT_EQ(warnings.str(), "");
        EXPECT_EQ(back.assist, settings.assist);
    }
}

TEST(AssistFile, AHandEditedValueTheGameDoesNotOfferKeepsTheDefaultWithAWarning) {
    struct Case {
        const char* text;
        const char* warning;
    };
    // 75 lies between offered speeds and is still refused, as is 1e9; a switch refuses 2. Each
    // warning is the exact whole line, with its prefix and newline.
    const Case cases[] = {
        {"game_speed = 75", "[assist] game_speed = 75 cannot be used! Using 100 instead."},
        {"game_speed = 0", "[assist] game_speed = 0 cannot be used! Using 100 instead."},
        {"game_speed = fast", "[assist] game_speed = fast cannot be used! Using 100 instead."},
        {"game_speed = 1e9", "[assist] game_speed = 1e9 cannot be used! Using 100 instead."},
        {"damage_taken = -50", "[assist] damage_taken = -50 cannot be used! Using 100 instead."},
        {"damage_taken = 10", "[assist] damage_taken = 10 cannot be used! Using 100 instead."},
        {"hazard_hints = sometimes",
         "[assist] hazard_hints = sometimes cannot be used! Using false instead."},
        {"hold_to_walk = 2", "[assist] hold_to_walk = 2 cannot be used! Using false instead."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Settings settings;
        std::ostringstream warnings;
        readPlayerOptions(std::string("[assist]\n") + c.text + "\n", settings, warnings);
        // The whole struct is compared, so one bad line must leave every assist at its default.
        EXPECT_EQ(settings.assist, AssistOptions());
        EXPECT_EQ(warnings.str(), std::string("WARNING: ") + c.warning + "\n");
    }
    // Names are matched without regard to case, as everywhere in the file.
    Settings settings;
    std::ostringstream warnings;
    // Mixed-case names are accepted, 70 is an offered speed, and yes reads as true for a switch.
    readPlayerOptions("[ASSIST]\nGame_Speed = 70\nHOLD_TO_WALK = yes\n", settings, warnings);
    EXPECT_EQ(warnings.str(), "");
    EXPECT_EQ(settings.assist.gameSpeed, 70);
    EXPECT_TRUE(settings.assist.holdToWalk);
}

// Hold to walk through the window's key route: the keys the cub polls show walk forward held.
class HoldToWalkKeysTest : public MenuKeysTest {
protected:
    HoldToWalkKeysTest() {
        input.status = &status;
        // The assist is on before keys are routed; no menu is given to driveWith here.
        input.options.assist.holdToWalk = true;
        driveWith(input, keyboard, window);
    }
    bool walks() {
        // Each call runs holdToWalkFrame once, as one frame would, so every walks() call also
        // advances the walk by a frame.
        holdToWalkFrame(input);
        return HoldToWalkKeys(keyboard, input).isPressed(GLFW_KEY_W);
    }

    GameStatus status;
    Settings settings;
    InputState input{settings};
    HeldKeys keyboard;
    RecordingWindow window;
};

TEST_F(HoldToWalkKeysTest, ATapStartsTheWalkAndTheNextTapOrWalkingBackStopsIt) {
    EXPECT_FALSE(walks());
    tap(GLFW_KEY_W);
    EXPECT_TRUE(walks());
    EXPECT_TRUE(walks()) << "the walk goes on with the key let go";
    event(GLFW_KEY_W, GLFW_PRESS);
    // The second press toggles the walk off at once, and the repeats from holding it do not toggle
    // it back on.
    event(GLFW_KEY_W, GLFW_REPEAT); // a held key's repeats do not flip it back
    EXPECT_FALSE(walks()) << "the second press stops it, even held";
    event(GLFW_KEY_W, GLFW_RELEASE);
    EXPECT_FALSE(walks());

    tap(GLFW_KEY_UP);
    EXPECT_TRUE(walks());
    // Up also starts the walk, and the view then reports Up held as well as W.
    EXPECT_TRUE(HoldToWalkKeys(keyboard, input).isPressed(GLFW_KEY_UP));
    event(GLFW_KEY_S, GLFW_PRESS);
    // Pressing S ends the walk, yet S itself still reads as held, so walking back works as usual.
    EXPECT_FALSE(walks());
    EXPECT_TRUE(HoldToWalkKeys(keyboard, input).isPressed(GLFW_KEY_S)) << "S still walks back";
    event(GLFW_KEY_S, GLFW_RELEASE);
    EXPECT_FALSE(walks());
}

TEST_F(HoldToWalkKeysTest, AReboundWalkKeyIsTheSwitch) {
    input.options.keys.bind(KeyAction::WalkForward, GLFW_KEY_I);
    tap(GLFW_KEY_I);
    EXPECT_TRUE(walks());
    tap(GLFW_KEY_I);
    EXPECT_FALSE(walks());
}

TEST_F(HoldToWalkKeysTest, PlayStoppingEndsTheWalkSoItNeverSetsOffByItself) {
    struct Case {
        const char* name;
        void (*stop)(GameStatus&);
    };
    const Case cases[] = {
        {"pause", [](GameStatus& s) { s.frozen = true; }},
        {"won", [](GameStatus& s) { s.outcome = Outcome::Won, s.frozen = true; }},
        {"lost", [](GameStatus& s) { s.outcome = Outcome::Lost, s.frozen = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Status is reset at the start of each case, so the previous case's freeze does not carry
        // over.
        status = GameStatus();
        tap(GLFW_KEY_W);
        ASSERT_TRUE(walks());
        c.stop(status);
        EXPECT_FALSE(walks());
        // A W tapped while play is stopped must not leave a walk that starts as soon as play
        // resumes.
        tap(GLFW_KEY_W); // the menu's own W while paused, a key on the board
        status = GameStatus();
        EXPECT_FALSE(walks()) << "play goes on standing";
    }
}

TEST_F(HoldToWalkKeysTest, APauseAndResumeBetweenTwoFramesStillStopsTheWalk) {
    tap(GLFW_KEY_W);
    ASSERT_TRUE(walks());
    // Pausing and resuming between two frames leaves frozen false by the next frame, so the walk
    // must end even though no frame ever saw play stopped.
    tap(GLFW_KEY_2);
    tap(GLFW_KEY_2);
    ASSERT_FALSE(status.frozen);
    EXPECT_FALSE(walks());
}

TEST_F(HoldToWalkKeysTest, WithTheAssistOffTheKeysAreAsHeld) {
    tap(GLFW_KEY_W);
    // Turning the assist off mid-walk ends it; after that, W walks only while it is physically
    // held.
    input.options.assist.holdToWalk = false;
    EXPECT_FALSE(walks()) << "turning the assist off stops the walk";
    event(GLFW_KEY_W, GLFW_PRESS);
    EXPECT_TRUE(walks());
    event(GLFW_KEY_W, GLFW_RELEASE);
    EXPECT_FALSE(walks());
}

} // namespace
