// The level's model files are imported by helper processes during set-up; none of them is left
// once the game draws its first frame, to hold memory or a file of the player's.
#include "support/GameHarness.h"
#include "support/GlContext.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// The processes whose parent is this one, ended ones not yet waited for included.
std::vector<std::string> childProcesses() {
    std::vector<std::string> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream statFile(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)),
                         std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == ::getpid()) {
            children.push_back(stat.substr(0, close + 1) + " " + state);
        }
    }
    return children;
}

class ImportHelpers : public GlTest {};

TEST_F(ImportHelpers, NoneIsLeftOnceTheFirstFrameIsDrawn) {
    GameHarness h(kSharedWindowWidth, kSharedWindowHeight);
    // Set-up loaded the whole level through them.
    EXPECT_NE(std::string::npos, h.startupLog.find("obj-File Models/Lights/wayMarks.obj loaded"));
    EXPECT_EQ(std::string::npos, h.startupLog.find("ERROR::ASSIMP")) << h.startupLog;
    h.frame(true);
    EXPECT_EQ(std::vector<std::string>(), childProcesses());
}
} // namespace
