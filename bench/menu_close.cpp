// The frame on which the player leaves the options they changed: the menu saves the choices
// there. Measured on the frame thread, with the save made on it (as it was: a lock, a read, the
// new file written, two flushes to disk) and with the save handed to the settings saver's thread
// (as the game does now). The file is a real one on the disk under $TMPDIR (or /tmp).
//   build/bench_menu_close
#include "app/input/InputState.h"
#include "app/menu/GameMenu.h"
#include "app/options/PlayerOptions.h"
#include "app/options/PlayerSettings.h"
#include "app/options/Settings.h"
#include "app/options/SettingsSaver.h"
#include "physics/GameStatus.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class BenchHost : public MenuHost {
public:
    BenchHost(Settings& settings, std::string target, SettingsSaver* saver)
        : settings_(settings), target_(std::move(target)), saver_(saver) {}
    void requestClose() override {}
    void setFullscreen(bool, int, int) override {}
    void setWindowSize(int, int) override {}
    std::vector<std::pair<int, int>> windowSizes() const override { return {{1600, 900}}; }
    std::string saveChoices() override {
        if (saver_ == nullptr) {
            std::ostringstream console;
            return savePlayerChoiceLines(target_, "", changedChoiceLines(settings_), console);
        }
        saver_->request(
            [target = target_, choices = changedChoiceLines(settings_)](std::ostream& console) {
                return savePlayerChoiceLines(target, "", choices, console);
            });
        return "";
    }

private:
    Settings& settings_;
    std::string target_;
    SettingsSaver* saver_;
};

// Chooses the row of the open page whose label starts with `label`; false when there is none.
bool choose(GameMenu& menu, const std::string& label) {
    const std::vector<MenuItem> items = menu.items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].label.rfind(label, 0) == 0) {
            menu.choose(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void leaveChangedOptions(benchmark::State& state, bool handedOff) {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp != nullptr ? tmp : "/tmp") / "oskra-bench-menu-close";
    fs::create_directories(folder / "oskra");
    const std::string target = (folder / "oskra" / "settings.ini").string();
    std::ofstream(target) << "; the player's own notes\n[window]\nwidth = 1600\n";
    Settings settings;
    InputState input(settings);
    GameStatus status;
    status.frozen = true; // paused: the menu is open
    input.status = &status;
    SettingsSaver saver;
    BenchHost host(settings, target, handedOff ? &saver : nullptr);
    GameMenu menu(input, host);
    for (auto _ : state) {
        state.PauseTiming();
        saver.wait(); // the last save is done, as it is many frames later in play
        // Options > Sound, mute toggled.
        menu.update();
        if (!choose(menu, "Options") || !choose(menu, "Sound") || !choose(menu, "Mute") ||
            !menu.unsaved()) {
            state.SkipWithError("the menu did not take the change");
            break;
        }
        state.ResumeTiming();
        menu.back(); // leaves the sound options: the frame that saves
        state.PauseTiming();
        menu.back(); // Options > Pause
        state.ResumeTiming();
    }
    saver.wait();
    std::string console;
    std::string failure;
    saver.takeResult(console, failure);
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
    }
    fs::remove_all(folder);
}

void BM_LeaveChangedOptions_SaveOnTheFrameThread(benchmark::State& state) {
    leaveChangedOptions(state, false);
}
void BM_LeaveChangedOptions_SaveHandedToTheSaver(benchmark::State& state) {
    leaveChangedOptions(state, true);
}
BENCHMARK(BM_LeaveChangedOptions_SaveOnTheFrameThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeaveChangedOptions_SaveHandedToTheSaver)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
