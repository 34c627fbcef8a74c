// Frame-time figures as pure logic: the statistics the timedemo prints (nearest-rank percentiles),
// the overlay's rolling window at frame rates from 20 to 2000, the timedemo's record and its file,
// the command line that asks for it, and the overlay's key through the window's key route.
#include "HeldKeys.h"
#include "app/demo/DemoCommand.h"
#include "app/demo/FrameTimeStats.h"
#include "app/demo/FrameTimeWindow.h"
#include "app/demo/Timedemo.h"
#include "app/input/InputHandling.h"
#include "app/input/InputState.h"
#include "app/input/KeyBindings.h"
#include "app/input/KeyRouting.h"
#include "support/TestUtil.h"

#include <GLFW/glfw3.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ms lists the frame times in input order; fps is frames * 1000 / total ms, so the "ties" case
// totals 29 ms over 5 frames.
struct StatsCase {
    const char* name;
    std::vector<double> ms;
    double median, p95, p99, worst, fps;
};

// A percentile takes the sorted frame at 1-based rank ceil(p/100 * n): for {30, 10, 20} the 95th
// is rank ceil(2.85) = 3, which is 30; the median is 20, and the average is 3000 / 60 = 50 fps. An
// empty list gives zeros, average included.
TEST(FrameTimeStats, PercentilesTakeTheFrameAtTheNearestRank) {
    std::vector<double> twenty, hundred, twoHundred;
    for (int i = 1; i <= 20; ++i) {
        twenty.push_back(i);
    }
    for (int i = 1; i <= 100; ++i) {
        hundred.push_back(i);
    }
    for (int i = 200; i >= 1; --i) {
        twoHundred.push_back(i); // slowest first: the frames' order does not matter
    }
    const StatsCase cases[] = {
        {"none", {}, 0, 0, 0, 0, 0},
        {"one frame", {10}, 10, 10, 10, 10, 100},
        {"odd count", {30, 10, 20}, 20, 30, 30, 30, 50},
        {"even count: mean of the middle two", {10, 40, 20, 30}, 25, 40, 40, 40, 40},
        {"ties", {5, 5, 9, 5, 5}, 5, 9, 9, 9, 1000.0 * 5 / 29},
        {"all equal", {4, 4, 4, 4}, 4, 4, 4, 4, 250},
        // rank ceil(0.95 * 20) = 19, ceil(0.99 * 20) = 20: under 100 frames the 99th is the worst
        {"twenty frames", twenty, 10.5, 19, 20, 20, 1000.0 * 20 / 210},
        {"a hundred frames", hundred, 50.5, 95, 99, 100, 1000.0 * 100 / 5050},
        // rank 190 and 198 of 200
        {"two hundred frames", twoHundred, 100.5, 190, 198, 200, 1000.0 * 200 / 20100},
    };
    for (const StatsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameTimeSummary s = summarizeFrameTimes(c.ms);
        EXPECT_EQ(s.frames, c.ms.size());
        EXPECT_DOUBLE_EQ(s.medianMs, c.median);
        EXPECT_DOUBLE_EQ(s.p95Ms, c.p95);
        EXPECT_DOUBLE_EQ(s.p99Ms, c.p99);
        EXPECT_DOUBLE_EQ(s.worstMs, c.worst);
        EXPECT_NEAR(s.averageFps, c.fps, 1e-9);
    }
    // The ends of the scale: 0 is the fastest frame, 100 the slowest.
    const std::vector<double> sorted = {1, 2, 3};
    // The list here is already in ascending order; the 50th of three is rank ceil(1.5) = 2, which
    // is 2.
    EXPECT_EQ(nearestRankPercentile(sorted, 0.0), 1.0);
    EXPECT_EQ(nearestRankPercentile(sorted, 100.0), 3.0);
    EXPECT_EQ(nearestRankPercentile(sorted, 50.0), 2.0);
}

// Steady frames at `fps` with every tenth one three times as long.
double frameAt(int fps, int i) {
    // Ten frames last 9 + 3 = 12 base frame lengths, so at 60 fps ten frames take 200 ms and the
    // real rate is 50 fps.
    return (i % 10 == 9 ? 3000.0 : 1000.0) / fps;
}

// Five seconds of frames go in; the window keeps the newest frames whose total reaches kSpanMs, so
// it can run over by at most one long frame of 3000 / fps ms.
TEST(FrameTimeWindow, CoversTheLastTwoSecondsAtEveryFrameRate) {
    for (int fps : {20, 30, 60, 144, 500, 2000}) {
        SCOPED_TRACE(fps);
        FrameTimeWindow window;
        const int frames = fps * 5;
        for (int i = 0; i < frames; ++i) {
            window.addFrame(static_cast<uint64_t>(i), frameAt(fps, i));
        }
        // The newest frames that reach two seconds, and no frame more.
        EXPECT_GE(window.spanMs(), FrameTimeWindow::kSpanMs);
        EXPECT_LT(window.spanMs(), FrameTimeWindow::kSpanMs + 3000.0 / fps);
        const FrameTimeSummary& s = window.summary();
        // With frames averaging 1.2 base lengths, two seconds hold fps * 2 * 10 / 12 frames, which
        // is 100 at 60 fps; the bounds allow one frame fewer and ten more.
        EXPECT_GE(s.frames, size_t(fps * 2 * 10 / 12 - 1));
        EXPECT_LE(s.frames, size_t(fps * 2 * 10 / 12 + 10));
        // Nine frames in ten are short, so the median is a short frame and the worst is a long
        // one.
        EXPECT_DOUBLE_EQ(s.medianMs, 1000.0 / fps);
        EXPECT_DOUBLE_EQ(s.worstMs, 3000.0 / fps);
        // One frame in ten is long: the 95th and 99th percentile are long frames.
        EXPECT_DOUBLE_EQ(s.p95Ms, 3000.0 / fps);
        // 12 frame-lengths every 10 frames
        EXPECT_NEAR(s.averageFps, fps * 10.0 / 12.0, fps * 0.05);
    }
}

// Each frame is a little longer than the last, so every new summary has a different totalMs, and a
// change in totalMs marks when the figures were refreshed.
TEST(FrameTimeWindow, TheFiguresChangeTwiceASecondAtEveryFrameRate) {
    for (int fps : {20, 30, 60, 144, 500, 2000}) {
        SCOPED_TRACE(fps);
        FrameTimeWindow window;
        double clock = 0.0;
        double lastChange = 0.0;
        double lastTotal = -1.0;
        int changes = 0;
        for (int i = 0; i < fps * 6; ++i) {
            // Slower and slower frames, so every summing-up gives new figures.
            const double ms = 1000.0 / fps * (1.0 + i * 1e-6);
            window.addFrame(static_cast<uint64_t>(i), ms);
            clock += ms;
            if (window.summary().totalMs != lastTotal) {
                if (changes > 0) {
                    const double gap = clock - lastChange;
                    EXPECT_GE(gap, FrameTimeWindow::kRefreshMs);
                    // Refreshes happen on frame boundaries, so a gap can run past kRefreshMs by up
                    // to two frames but never fall short of it.
                    EXPECT_LT(gap, FrameTimeWindow::kRefreshMs + 2.0 * ms);
                }
                lastTotal = window.summary().totalMs;
                lastChange = clock;
                ++changes;
            }
        }
        // Shown from the first frame, then about twice a second for six seconds.
        EXPECT_GE(changes, 11);
        EXPECT_LE(changes, 13);
    }
}

// Pass times are matched to frames by frame number: frames 60 and 61 give the shadow pass a mean
// of (4 + 6) / 2 = 5 over two frames, and the lit scene, measured only on frame 60, averages 2
// over one frame.
TEST(FrameTimeWindow, PassTimesJoinTheirFramesAndLeaveWithThem) {
    FrameTimeWindow window;
    for (uint64_t i = 0; i < 100; ++i) {
        window.addFrame(i, 10.0); // 1 s in all, one summing-up every 50 frames
    }
    PassSample late;
    late.frame = 60;
    late.ms = {4.0, 2.0, 1.0, 0.5, 0.0};
    late.measured = {true, true, true, true, true};
    window.addPasses(late);
    PassSample shadowOnly;
    shadowOnly.frame = 61;
    shadowOnly.ms[0] = 6.0;
    shadowOnly.measured[0] = true;
    window.addPasses(shadowOnly);
    PassSample future = late;
    future.frame = 100; // not drawn yet: ignored
    window.addPasses(future);
    for (uint64_t i = 100; i <= 150; ++i) {
        window.addFrame(i, 10.0); // summed up again on frame 150
    }
    const PassMeans& p = window.passes();
    EXPECT_DOUBLE_EQ(p.ms[0], 5.0);
    EXPECT_EQ(p.frames[0], 2u);
    EXPECT_DOUBLE_EQ(p.ms[1], 2.0);
    EXPECT_EQ(p.frames[1], 1u);
    EXPECT_EQ(p.frames[4], 1u);
    // Each row has a statistic's label and value followed by one pass's name and mean: the median
    // is 10.0 ms, and row 4 reads 1000 / 10 = 100.0 fps; the title counts frames 0 to 150, which
    // all fit in two seconds.
    const FrameTimeTable table = frameTimeTable(window.summary(), p);
    ASSERT_EQ(table.rows.size(), size_t(kRenderPassCount));
    EXPECT_EQ(table.rows[0][0], "median");
    EXPECT_EQ(table.rows[0][1], "10.0 ms");
    EXPECT_EQ(table.rows[0][2], "shadow");
    EXPECT_EQ(table.rows[0][3], "5.00 ms");
    EXPECT_EQ(table.rows[4][1], "100.0 fps");
    EXPECT_NE(table.title.find("151 frames"), std::string::npos) << table.title;

    // Three seconds later frames 60 and 61 have left the window, and their passes with them.
    for (uint64_t i = 151; i < 450; ++i) {
        window.addFrame(i, 10.0);
    }
    EXPECT_EQ(window.passes().frames[0], 0u);
    EXPECT_EQ(frameTimeTable(window.summary(), window.passes()).rows[0][3], "-");
    window.clear();
    EXPECT_EQ(window.frames(), 0u);
}

// Frames are numbered 0 to 3 in the order they are added. The shadow pass averages 1, 2 and 3 to
// 2.000; frame 7 is left out, since counting its 8 would give 3.5. The median of 10, 20, 30, 40 is
// 25; the 95th is rank ceil(3.8) = 4, which is 40; the 100 ms total gives 40 fps.
TEST(TimedemoRecord, PrintsEveryFigureAndWritesOneRowPerFrame) {
    TimedemoRecord record;
    for (double ms : {20.0, 10.0, 30.0, 40.0}) {
        record.addFrame(ms);
    }
    for (uint64_t frame : {1u, 0u, 2u, 7u}) { // out of order, and one never drawn
        PassSample s;
        s.frame = frame;
        s.ms = {1.0 + frame, 2.0, 0.5, 0.25, 0.125};
        s.measured = {true, true, true, true, true};
        record.addPasses(s);
    }
    const std::vector<std::string> lines = record.reportLines(320, 180);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Timedemo: 4 frames at 320x180 in 0.10 s");
    EXPECT_EQ(lines[1], "Frame time: median 25.000 ms, 95th percentile 40.000 ms, 99th percentile "
                        "40.000 ms, worst 40.000 ms");
    EXPECT_EQ(lines[2], "Average: 40.00 frames per second");
    EXPECT_EQ(lines[3], "Render passes (GPU, mean per frame): shadow 2.000 ms, lit scene 2.000 ms, "
                        "blur 0.500 ms, composite 0.250 ms, HUD 0.125 ms");
    // A header, then one row per added frame; frame 3 had no pass sample, so its pass cells are
    // empty.
    const std::vector<std::string> rows = splitLines(record.csv());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "frame,frame_ms,shadow_ms,scene_ms,blur_ms,composite_ms,hud_ms");
    EXPECT_EQ(rows[1], "0,20.0000,1.0000,2.0000,0.5000,0.2500,0.1250");
    EXPECT_EQ(rows[3], "2,30.0000,3.0000,2.0000,0.5000,0.2500,0.1250");
    EXPECT_EQ(rows[4], "3,40.0000,,,,,"); // the GPU gave no figure: empty, not 0

    // An empty record still reports a fourth line, with every pass marked as not timed.
    const TimedemoRecord none;
    EXPECT_EQ(none.reportLines(1, 1)[3], "Render passes (GPU, mean per frame): shadow not timed, "
                                         "lit scene not timed, blur not timed, composite not "
                                         "timed, HUD not timed");
}

// rfind(prefix, 0) == 0 checks that the error starts with the expected text; a link to a folder is
// refused like the folder itself, and a missing parent gives "cannot be written (" followed by the
// system's reason.
TEST(FramesOutFile, TakesARegularOrNewFileAndRefusesEverythingElse) {
    ScratchDir scratch;
    const std::string folder = scratch.path() + "/folder";
    fs::create_directory(folder);
    const std::string fifo = scratch.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToFolder = scratch.path() + "/link";
    fs::create_directory_symlink(folder, linkToFolder);
    struct Case {
        std::string path;
        const char* error;
    };
    const Case refused[] = {
        {folder, "is not a regular file"},
        {fifo, "is not a regular file"},
        {"/dev/null", "is not a regular file"},
        {linkToFolder, "is not a regular file"},
        {scratch.path() + "/no/such/folder/times.csv", "cannot be written (No such file"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path);
        FramesOutFile file;
        std::string error;
        EXPECT_FALSE(file.open(c.path, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // An old file longer than the new text keeps none of its old bytes.
    const std::string old = scratch.write("old.csv", std::string(5000, 'x'));
    // Both the longer old file and the new one end up holding exactly the written text, so the old
    // file was cut short, not overwritten in place.
    for (const std::string& path : {old, scratch.path() + "/new.csv"}) {
        FramesOutFile file;
        std::string error;
        ASSERT_TRUE(file.open(path, error)) << error;
        ASSERT_TRUE(file.write("frame,frame_ms\n0,1.0\n", error)) << error;
        std::ifstream in(path);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(text, "frame,frame_ms\n0,1.0\n") << path;
    }
}

// Puts the program name in front as argv[0] and catches what the parser prints, so tests can look
// for the usage line.
std::optional<DemoRequest> parse(std::vector<const char*> args, std::string& printed) {
    args.insert(args.begin(), "oskra");
    std::ostringstream out;
    auto request = parseDemoRequest(static_cast<int>(args.size()), args.data(), out);
    printed = out.str();
    return request;
}

// Relative paths come back absolute; frameLimit stays 0 when --frames is not given, while an
// explicit 0 is refused below.
TEST(TimedemoCommand, TakesItsOptionsInAnyOrderAndRefusesBadOnes) {
    std::string printed;
    auto r = parse({"--timedemo", "a.demo"}, printed);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->mode, DemoRequest::Mode::Timedemo);
    EXPECT_TRUE(fs::path(r->path).is_absolute());
    EXPECT_EQ(r->framesOut, "");
    EXPECT_EQ(r->frameLimit, 0u);
    r = parse({"--timedemo", "a.demo", "--frames", "120", "--frames-out", "t.csv"}, printed);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->frameLimit, 120u);
    EXPECT_EQ(fs::path(r->framesOut).filename(), "t.csv");
    EXPECT_TRUE(fs::path(r->framesOut).is_absolute());
    r = parse({"--timedemo", "a.demo", "--frames-out", "t.csv", "--frames", "1"}, printed);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->frameLimit, 1u);

    // Refused: a missing value, zero, a negative, trailing junk, an empty value, a number too
    // large, repeated options, an unknown option, and frame options given with --play or --record;
    // each returns nothing and prints the usage line.
    const std::vector<std::vector<const char*>> bad = {
        {"--timedemo"},
        {"--timedemo", "a.demo", "--frames"},
        {"--timedemo", "a.demo", "--frames", "0"},
        {"--timedemo", "a.demo", "--frames", "-5"},
        {"--timedemo", "a.demo", "--frames", "12x"},
        {"--timedemo", "a.demo", "--frames", ""},
        {"--timedemo", "a.demo", "--frames", "99999999999999999999999"},
        {"--timedemo", "a.demo", "--frames", "5", "--frames", "6"},
        {"--timedemo", "a.demo", "--frames-out", "a.csv", "--frames-out", "b.csv"},
        {"--timedemo", "a.demo", "--fast"},
        {"--play", "a.demo", "--frames", "5"},
        {"--record", "a.demo", "--frames-out", "t.csv"},
    };
    for (const auto& args : bad) {
        // Lists of more than two arguments are labelled by their third and last argument, shorter
        // ones by their first.
        SCOPED_TRACE(args.size() > 2 ? std::string(args[2]) + " " + args.back() : args[0]);
        EXPECT_FALSE(parse(args, printed).has_value());
        EXPECT_NE(printed.find("usage: oskra [--record FILE | --play FILE | --timedemo FILE "
                               "[--frames-out CSV] [--frames N]]"),
                  std::string::npos)
            << printed;
    }
}

// A window whose close and fullscreen calls do nothing, so the key route can run without a real
// window.
class NoWindow : public WindowControl {
public:
    void requestClose() override {}
    void setFullscreen(bool, int, int) override {}
};

TEST(FrameTimeOverlayKey, F3TogglesTheOverlayOncePerPressThroughTheWindowsKeyRoute) {
    Settings settings;
    InputState input(settings);
    HeldKeys keyboard;
    NoWindow window;
    // HeldKeys is updated before routing, so the route sees the key held on a press or repeat and
    // released on a release.
    auto event = [&](int key, int action) {
        if (action == GLFW_RELEASE) {
            keyboard.release(key);
        } else {
            keyboard.press(key);
        }
        routeKeyEvent(input, key, action, keyboard, window);
    };
    EXPECT_FALSE(input.showFrameTimes); // off by default
    event(GLFW_KEY_F3, GLFW_PRESS);
    EXPECT_TRUE(input.showFrameTimes);
    // Held down, the key repeats: a tap never flickers it off again.
    for (int action : {GLFW_REPEAT, GLFW_REPEAT, GLFW_REPEAT, GLFW_RELEASE}) {
        event(GLFW_KEY_F3, action);
        EXPECT_TRUE(input.showFrameTimes) << action;
    }
    event(GLFW_KEY_F3, GLFW_PRESS);
    event(GLFW_KEY_F3, GLFW_RELEASE);
    EXPECT_FALSE(input.showFrameTimes);

    // Moved to another key like every action: the new key toggles it, F3 no longer does.
    EXPECT_EQ(keyActionInfo(KeyAction::FrameTimes).defaultKey, GLFW_KEY_F3);
    EXPECT_EQ(std::string(keyActionInfo(KeyAction::FrameTimes).fileName), "frame_times");
    // After rebinding, F3 presses change nothing and F4 toggles the overlay on.
    ASSERT_EQ(input.options.keys.bind(KeyAction::FrameTimes, GLFW_KEY_F4), BindResult::Bound);
    event(GLFW_KEY_F3, GLFW_PRESS);
    event(GLFW_KEY_F3, GLFW_RELEASE);
    EXPECT_FALSE(input.showFrameTimes);
    event(GLFW_KEY_F4, GLFW_PRESS);
    event(GLFW_KEY_F4, GLFW_RELEASE);
    EXPECT_TRUE(input.showFrameTimes);
    // And no other toggle moved with it.
    EXPECT_FALSE(input.showAll || input.wireframe || input.cullingOff || input.freeCamera ||
                 input.showNormalCube || input.restartRequested);
}

} // namespace
