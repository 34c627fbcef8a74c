// The record of the player's options knows which keys this session changed, whichever way the
// change came (a hotkey during play, a row of the menu), and the save writes exactly those into
// the player's file as it is on disk at that moment.
#include "HeldKeys.h"
#include "app/input/InputState.h"
#include "app/menu/GameMenu.h"
#include "app/options/PlayerOptions.h"
#include "app/options/PlayerSettings.h"
#include "app/options/Settings.h"
#include "physics/GameStatus.h"
#include "support/MenuKeys.h"
#include "support/TestUtil.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Saves as the game's menu does, on the spot: this session's changed choices, merged into the
// player's file.
class FileHost : public MenuHost {
public:
    FileHost(std::string path, const Settings& settings)
        : path_(std::move(path)), settings_(settings) {}
    void requestClose() override {}
    void setFullscreen(bool, int, int) override {}
    void setWindowSize(int, int) override {}
    std::vector<std::pair<int, int>> windowSizes() const override { return {{1600, 900}}; }
    std::string saveChoices() override {
        return savePlayerChoiceLines(path_, "", changedChoiceLines(settings_), console);
    }
    std::ostringstream console;

private:
    std::string path_;
    const Settings& settings_;
};

class ChangedChoicesTest : public MenuKeysTest {
public:
    ChangedChoicesTest() : menu(input, host) {
        input.status = &status;
        input.menu = &menu;
        driveWith(input, keyboard, host, &menu);
    }
    // Another copy of the game, started from the same file, saved a choice of its own meanwhile.
    void otherCopySaves(const std::string& text) { dir.write("oskra/settings.ini", text); }

    ScratchDir dir;
    const std::string path = dir.write("oskra/settings.ini", "; mine\n[sound]\nmusic_volume = 1\n");
    GameStatus status;
    Settings settings;
    InputState input{settings};
    HeldKeys keyboard;
    FileHost host{path, settings};
    GameMenu menu;
};

TEST_F(ChangedChoicesTest, AHotkeyAndAMenuRowAreSavedAndNothingElse) {
    tap(GLFW_KEY_RIGHT_BRACKET); // during play: the master volume up a step
    ASSERT_FLOAT_EQ(settings.masterVolume, 0.15f);

    tap(GLFW_KEY_2); // the pause opens the menu
    ASSERT_TRUE(menu.isOpen());
    pick("Options");
    pick("Mouse, pad and hints");
    focusOn("Mouse sensitivity");
    tap(GLFW_KEY_RIGHT);
    ASSERT_FLOAT_EQ(settings.mouseSensitivity, 1.05f);

    otherCopySaves("; mine\n[sound]\nmusic_volume = 0.4\n[controls]\nhints = false\n");
    pick("Back"); // leaving the changed page saves
    EXPECT_EQ(host.console.str(), "Settings saved to " + path + "\n");
    EXPECT_EQ(readWholeFile(path), "; mine\n[sound]\nmusic_volume = 0.4\nmaster_volume = 0.15\n"
                                   "[controls]\nhints = false\nmouse_sensitivity = 1.05\n");
}

TEST_F(ChangedChoicesTest, AChoiceSetBackToItsStartValueIsNotWritten) {
    tap(GLFW_KEY_2);
    pick("Options");
    pick("Sound");
    focusOn("Effects");
    tap(GLFW_KEY_LEFT);
    focusOn("Master volume");
    tap(GLFW_KEY_RIGHT);
    tap(GLFW_KEY_LEFT); // back where it started
    tap(GLFW_KEY_RIGHT_BRACKET);
    tap(GLFW_KEY_SLASH); // and the same by the hotkeys while paused
    ASSERT_FLOAT_EQ(settings.masterVolume, 0.1f);

    // The other copy's master volume stays; the effects this one turned down are written.
    otherCopySaves("[sound]\nmaster_volume = 0.6\n");
    pick("Back");
    EXPECT_EQ(readWholeFile(path), "[sound]\nmaster_volume = 0.6\neffects_volume = 0.95\n");
}

TEST_F(ChangedChoicesTest, EveryWayAChoiceChangesIsNoted) {
    struct Case {
        const char* what;
        void (*change)(ChangedChoicesTest&);
        std::vector<std::string> keys; // as "section.key", in the file's order
    };
    const Case cases[] = {
        {"nothing", [](ChangedChoicesTest&) {}, {}},
        {"F1", [](ChangedChoicesTest& t) { t.tap(GLFW_KEY_F1); }, {"window.fullscreen"}},
        {"F7", [](ChangedChoicesTest& t) { t.tap(GLFW_KEY_F7); }, {"window.vsync"}},
        {"M", [](ChangedChoicesTest& t) { t.tap(GLFW_KEY_M); }, {"sound.mute"}},
        {"keypad minus",
         [](ChangedChoicesTest& t) { t.tap(GLFW_KEY_KP_SUBTRACT); },
         {"sound.master_volume"}},
        {"a dragged slider",
         [](ChangedChoicesTest& t) {
             t.tap(GLFW_KEY_2);
             t.pick("Options");
             t.pick("Display");
             t.focusOn("Brightness");
             t.menu.setSlider(t.menu.focus(), 0.5f);
         },
         {"shader.brightness"}},
        {"a swapped key",
         [](ChangedChoicesTest& t) {
             t.tap(GLFW_KEY_2);
             t.pick("Options");
             t.pick("Keys");
             t.pick(keyActionInfo(KeyAction::Jump).label);
             t.tap(GLFW_KEY_W); // walk forward's key: the menu asks, the swap gives both
             t.pick("Swap the two keys");
         },
         {"keys.walk_forward", "keys.jump"}},
        {"a reset page",
         [](ChangedChoicesTest& t) {
             t.settings.quality = Quality::Low; // as the file had it: not this session's change
             t.tap(GLFW_KEY_2);
             t.pick("Options");
             t.pick("Graphics");
             t.pick("Reset graphics");
         },
         {"graphics.quality"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings = Settings();
        status = GameStatus();
        menu.update();
        c.change(*this);
        std::vector<std::string> keys;
        for (const ChoiceLine& line : changedChoiceLines(settings)) {
            keys.push_back(line.section + "." + line.key);
        }
        EXPECT_EQ(keys, c.keys);
    }
}

} // namespace
