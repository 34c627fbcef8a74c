// The level's model files are imported by helper processes during set-up; none of them is left
// once the game draws its first frame, to hold memory or a file of the player's.
#include "support/GameHarness.h"
#include "support/GlContext.h"
#include "support/Processes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
class ImportHelpers : public GlTest {};

TEST_F(ImportHelpers, NoneIsLeftOnceTheFirstFrameIsDrawn) {
    GameHarness h(kSharedWindowWidth, kSharedWindowHeight);
    // Set-up loaded the whole level through them.
    EXPECT_NE(std::string::npos, h.startupLog.find("obj-File Models/Lights/wayMarks.obj loaded"));
    EXPECT_EQ(std::string::npos, h.startupLog.find("ERROR::ASSIMP")) << h.startupLog;
    h.frame(true);
    // Ended ones not yet waited for count too: they would still hold their process slot.
    for (const ProcessEntry& process : descendantProcesses()) {
        ADD_FAILURE() << "still running: " << process.pid << " (" << process.name << ") "
                      << process.state;
    }
}
} // namespace
