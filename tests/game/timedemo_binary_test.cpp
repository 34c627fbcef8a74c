// The timedemo through the game binary as a player starts it, at a small window under Xvfb: a
// short demo drawn one frame per step prints every figure with sane numbers and writes one row per
// frame; the frame limit stops it early; a demo whose hash differs still fails as in --play; and a
// frame-times path that is not a regular file is refused in one line before any window opens.
#include "GameProcess.h"
#include "app/demo/DemoFile.h"
#include "support/TestUtil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kShortSteps = 70; // past the first hash, at step 60

class TimedemoBinary : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.write("config/oskra/settings.ini", "[window]\nwidth = 320\nheight = 180\n");
        std::string error;
        std::optional<DemoFile> route = readDemoFile(sourcePath("Assets/demos/route.demo"), error);
        ASSERT_TRUE(route.has_value()) << error;
        ASSERT_GT(route->steps.size(), size_t(kShortSteps));
        // The route's first steps, with the hashes they reach.
        shortDemo = *route;
        shortDemo.steps.resize(kShortSteps);
        shortDemo.checks.erase(
            std::remove_if(shortDemo.checks.begin(), shortDemo.checks.end(),
                           [](const DemoCheck& c) { return c.step > kShortSteps; }),
            shortDemo.checks.end());
        ASSERT_FALSE(shortDemo.checks.empty());
        ASSERT_TRUE(writeDemoFile(scratch.path() + "/short.demo", shortDemo, error)) << error;
    }
    std::string game(const std::string& arguments) const {
        return "env XDG_CONFIG_HOME='" + scratch.path() + "/config' SDL_AUDIODRIVER=dummy '" +
               OSKRA_GAME_EXE + "' " + arguments;
    }
    // Under an X server of its own; a run that hangs fails instead of holding the suite.
    int run(const std::string& command, std::string& output, bool display = true) const {
        return runCommand("cd '" + scratch.path() + "' && timeout 300 " +
                              (display ? xvfbRun("-screen 0 640x480x24") + " " : "") + command +
                              " 2>&1",
                          output);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(scratch.path() + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    ScratchDir scratch;
    DemoFile shortDemo;
};

double number(const std::smatch& m, size_t i) {
    return std::stod(m[i].str());
}

TEST_F(TimedemoBinary, AShortDemoPrintsEveryFigureAndWritesARowPerFrame) {
    std::string output;
    const int status = run(game("--timedemo short.demo --frames-out times.csv"), output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex("Demo played: 70 steps, 1 hashes equal\n")))
        << output;

    // One frame drawn for every step of the demo.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        output, m, std::regex("Timedemo: ([0-9]+) frames at 320x180 in ([0-9.]+) s\n")))
        << output;
    EXPECT_EQ(std::stoul(m[1]), size_t(kShortSteps));
    const double seconds = number(m, 2);

    const std::string ms = "([0-9]+\\.[0-9]{3}) ms";
    ASSERT_TRUE(
        std::regex_search(output, m,
                          std::regex("Frame time: median " + ms + ", 95th percentile " + ms +
                                     ", 99th percentile " + ms + ", worst " + ms + "\n")))
        << output;
    const double median = number(m, 1), p95 = number(m, 2), p99 = number(m, 3),
                 worst = number(m, 4);
    EXPECT_GT(median, 0.0);
    EXPECT_LE(median, p95);
    EXPECT_LE(p95, p99);
    EXPECT_LE(p99, worst);
    EXPECT_LE(worst, seconds * 1000.0);

    ASSERT_TRUE(std::regex_search(output, m,
                                  std::regex("Average: ([0-9]+\\.[0-9]{2}) frames per second\n")))
        << output;
    const double fps = number(m, 1);
    EXPECT_NEAR(fps, kShortSteps / seconds, fps * 0.02);
    // The average and the median tell the same story, give or take the slow first frame.
    EXPECT_GT(fps, 1000.0 / median / 3.0);
    EXPECT_LT(fps, 1000.0 / median * 3.0);

    ASSERT_TRUE(std::regex_search(output, m,
                                  std::regex("Render passes \\(GPU, mean per frame\\): shadow " +
                                             ms + ", lit scene " + ms + ", blur " + ms +
                                             ", composite " + ms + ", HUD " + ms + "\n")))
        << output;
    // The drawing passes do work; none of them takes longer than the frames did.
    for (size_t i = 1; i <= 4; ++i) {
        EXPECT_GT(number(m, i), 0.0) << i;
    }
    double passes = 0.0;
    for (size_t i = 1; i <= 5; ++i) {
        passes += number(m, i);
    }
    EXPECT_LT(passes, seconds * 1000.0 / kShortSteps * 1.5);

    ASSERT_NE(output.find("Frame times written to \"" + scratch.path() + "/times.csv\": 70 rows\n"),
              std::string::npos)
        << output;
    const std::vector<std::string> rows = splitLines(read("times.csv"));
    ASSERT_EQ(rows.size(), size_t(kShortSteps) + 1);
    EXPECT_EQ(rows[0], "frame,frame_ms,shadow_ms,scene_ms,blur_ms,composite_ms,hud_ms");
    std::vector<double> frameMs;
    for (size_t r = 1; r < rows.size(); ++r) {
        SCOPED_TRACE(rows[r]);
        std::vector<std::string> cells;
        std::stringstream line(rows[r]);
        for (std::string cell; std::getline(line, cell, ',');) {
            cells.push_back(cell);
        }
        ASSERT_EQ(cells.size(), 7u);
        EXPECT_EQ(std::stoul(cells[0]), r - 1);
        frameMs.push_back(std::stod(cells[1]));
        EXPECT_GT(frameMs.back(), 0.0);
        for (size_t c = 2; c < cells.size(); ++c) {
            ASSERT_FALSE(cells[c].empty()) << "every pass timed in every frame";
            EXPECT_GE(std::stod(cells[c]), 0.0);
        }
    }
    // The file holds the frames the figures were made of.
    EXPECT_NEAR(std::accumulate(frameMs.begin(), frameMs.end(), 0.0), seconds * 1000.0, 10.0);
    std::sort(frameMs.begin(), frameMs.end());
    EXPECT_NEAR((frameMs[34] + frameMs[35]) / 2.0, median, 0.001);
    EXPECT_NEAR(frameMs.back(), worst, 0.001);
}

TEST_F(TimedemoBinary, StopsAfterTheFramesAskedForAndFailsOnADifferingHashAsPlayDoes) {
    std::string output;
    EXPECT_EQ(run(game("--timedemo " + sourcePath("Assets/demos/route.demo") +
                       " --frames 12 --frames-out limited.csv"),
                  output),
              0)
        << output;
    EXPECT_NE(output.find("Demo stopped at step 12, 0 hashes equal so far\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("Timedemo: 12 frames at 320x180"), std::string::npos) << output;
    EXPECT_EQ(splitLines(read("limited.csv")).size(), 13u);

    // A hash the replay cannot reach, three steps in.
    DemoFile wrong = shortDemo;
    wrong.checks.insert(wrong.checks.begin(), DemoCheck{3, 12345});
    std::string error;
    ASSERT_TRUE(writeDemoFile(scratch.path() + "/wrong.demo", wrong, error)) << error;
    EXPECT_EQ(run(game("--timedemo wrong.demo"), output), 1) << output;
    EXPECT_NE(
        output.find("Demo differs at step 3: the simulation's state is not the recorded one\n"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("Timedemo: 3 frames at 320x180"), std::string::npos) << output;
}

TEST_F(TimedemoBinary, AFrameTimesPathThatIsNotARegularFileIsRefusedBeforeTheWindowOpens) {
    fs::create_directory(scratch.path() + "/folder");
    ASSERT_EQ(mkfifo((scratch.path() + "/fifo").c_str(), 0600), 0);
    struct Case {
        const char* path;
        const char* problem;
    };
    const Case cases[] = {
        {"folder", "is not a regular file"},
        {"fifo", "is not a regular file"},
        {"no/such/folder/times.csv", "cannot be written (No such file or directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string output;
        // No X server: a refused run never gets as far as the window.
        EXPECT_EQ(run("env -u DISPLAY " +
                          game(std::string("--timedemo short.demo --frames-out ") + c.path),
                      output, false),
                  1);
        EXPECT_NE(output.find("ERROR: Frame-times file \"" + scratch.path() + "/" + c.path + "\" " +
                              c.problem + "\n"),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("GLFW"), std::string::npos) << output;
    }
    EXPECT_TRUE(fs::is_directory(scratch.path() + "/folder"));
    EXPECT_TRUE(fs::is_fifo(scratch.path() + "/fifo"));
}

} // namespace
