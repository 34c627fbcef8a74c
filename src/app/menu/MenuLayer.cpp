/*
 * Joins the pause menu to the real window and the running game. A host class turns the menu's
 * requests into window-library calls and hands each save to a saver thread. The layer owns that
 * saver and lends it to the host. After every frame it collects any finished save first, then
 * updates the menu, then applies volumes and the cursor, then draws. shutDown writes pending
 * choices and waits for them before the menu is detached.
 */
#include "app/menu/MenuLayer.h"

#include "app/Game.h"
#include "app/Level.h"
#include "app/demo/FrameTimeWindow.h"
#include "app/menu/WindowSizes.h"
#include "app/options/PlayerOptions.h"
#include "app/options/PlayerSettings.h"
#include "app/options/Settings.h"
#include "app/options/SettingsSaver.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace {
// The real window: full screen and size through the window library, choices into the player's
// own settings file.
class GlfwMenuHost : public MenuHost {
public:
    // The target file is worked out once, from the config and home directories in the environment.
    GlfwMenuHost(Game& game, SettingsSaver& saver)
        : game_(game), saver_(saver),
          target_(playerSettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"))) {}

    void requestClose() override { glfwSetWindowShouldClose(game_.window, GLFW_TRUE); }
    void setFullscreen(bool fullscreen, int width, int height) override {
        // A null monitor puts the window back in windowed mode, at the top-left corner.
        glfwSetWindowMonitor(game_.window, fullscreen ? glfwGetPrimaryMonitor() : nullptr, 0, 0,
                             width, height, 0);
    }
    void setWindowSize(int width, int height) override {
        // In full screen the new size is applied by setting the monitor again at that size.
        if (game_.settings.fullscreen) {
            setFullscreen(true, width, height);
        } else {
            glfwSetWindowSize(game_.window, width, height);
        }
    }
    std::vector<std::pair<int, int>> windowSizes() const override {
        std::vector<WindowSize> modes;
        WindowSize screen{0, 0};
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        int count = 0;
        // Without a primary monitor, or without modes, the list stays empty and the screen stays 0
        // by 0; windowSizeChoices is given them as they are.
        const GLFWvidmode* all = monitor != nullptr ? glfwGetVideoModes(monitor, &count) : nullptr;
        for (int i = 0; all != nullptr && i < count; ++i) {
            modes.emplace_back(all[i].width, all[i].height);
        }
        if (const GLFWvidmode* now = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr) {
            screen = {now->width, now->height};
        }
        return windowSizeChoices(modes, screen, game_.settings.fullscreen, kMaxWindowSide);
    }
    std::string saveChoices() override {
        // Only what this session changed: another copy of the game may have saved other choices.
        // The choices are taken here, on the frame thread; the files are written on the saver's,
        // so the frame that closes the menu does not wait for the disk. Its result comes later.
        saver_.request([target = target_, startedFrom = game_.settingsFile,
                        choices = changedChoiceLines(game_.settings)](std::ostream& console) {
            return savePlayerChoiceLines(target, startedFrom, choices, console);
        });
        // The empty answer only means the save was handed over; a failure arrives later, through
        // takeSaveResult and saveFinished.
        return "";
    }

private:
    Game& game_;
    SettingsSaver& saver_;
    std::string target_;
};
} // namespace

void applySoundShares(Soundtrack& sounds, const Settings& options) {
    sounds.music.setMix(options.musicVolume);
    sounds.snore.setMix(options.effectsVolume);
    sounds.win.setMix(options.effectsVolume);
    sounds.lose.setMix(options.effectsVolume);
    sounds.cues.setMix(options.effectsVolume);
}

MenuLayer::MenuLayer(Game& game, Level& level)
    : game_(game), level_(level), host_(std::make_unique<GlfwMenuHost>(game, saver_)),
      menu_(game.input, *host_) {
    renderer_.init(game.window, std::cout);
    game.input.menu = &menu_;
}

MenuLayer::~MenuLayer() {
    shutDown();
}

void MenuLayer::afterFrame(const KeyPoller& keys, float deltaTime,
                           const FrameTimeWindow* frameTimes) {
    InputState& input = game_.input;
    takeSaveResult();
    menu_.update();
    const Settings& options = input.options;
    // music_ and effects_ start at -1, so the first frame applies the shares for any real volume;
    // later frames apply them only when a volume changed.
    if (options.musicVolume != music_ || options.effectsVolume != effects_) {
        applySoundShares(level_.sounds, options);
        music_ = options.musicVolume;
        effects_ = options.effectsVolume;
    }
    const bool open = menu_.isOpen();
    // The cursor mode is set only when the menu opens or closes. A closed menu keeps the cursor
    // free only while the game has freed it.
    if (open != cursorForMenu_) {
        cursorForMenu_ = open;
        glfwSetInputMode(game_.window, GLFW_CURSOR,
                         open || input.cursorFree ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_DISABLED);
    }
    if (!open) {
        hints_.update(keys, deltaTime);
    }
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(game_.window, &width, &height);
    FrameTimeTable table;
    if (frameTimes != nullptr) {
        table = frameTimeTable(frameTimes->summary(), frameTimes->passes());
    }
    // A notice shows above the hints, whether or not the hints are on.
    std::string hint = hintText(options.keys, options.escapeOpensMenu);
    float hintOpacity = hints_.opacity(options.hints);
    // The notice counts down by the frame time, with a negative delta ignored, and shows at full
    // opacity for kNoticeSeconds (12 s). It sits on its own line above visible hints, or stands
    // alone.
    if (noticeSeconds_ > 0.0f) {
        noticeSeconds_ -= std::max(deltaTime, 0.0f);
        hint = hintOpacity > 0.0f ? notice_ + "\n" + hint : notice_;
        hintOpacity = 1.0f;
    }
    const std::vector<std::string> captions =
        options.access.captions ? level_.run.captions.lines() : std::vector<std::string>{};
    renderer_.cornerMark = options.assist.anyOn() ? kAssistMark : "";
    renderer_.draw(menu_, hint, hintOpacity, width, height,
                   frameTimes != nullptr ? &table : nullptr, captions);
}

void MenuLayer::qualityChosen(const std::string& notice) {
    notice_ = notice;
    noticeSeconds_ = kNoticeSeconds;
    std::cout << notice << std::endl;
    // Goes through the same background saver as the menu, so the result is reported by a later
    // afterFrame.
    host_->saveChoices();
}

void MenuLayer::afterEvents() {
    // Run after the window's events are polled, so the menu sees this frame's pad edges.
    menu_.handlePad(GlfwPadPoller());
}

void MenuLayer::takeSaveResult() {
    std::string console;
    std::string failure;
    // True only once a save has finished; its console text is printed before the menu hears of any
    // failure.
    if (saver_.takeResult(console, failure)) {
        std::cout << console << std::flush;
        menu_.saveFinished(failure);
    }
}

void MenuLayer::shutDown() {
    // The guard lets the destructor call shutDown again without saving twice, and clearing
    // input.menu stops the game reaching a menu being destroyed.
    if (game_.input.menu == &menu_) {
        menu_.saveIfChanged();
        // The game does not end before the player's choices are on disk.
        saver_.wait();
        // After wait the result is ready, so it is reported while the menu is still attached.
        takeSaveResult();
        game_.input.menu = nullptr;
        renderer_.shutDown();
    }
}
