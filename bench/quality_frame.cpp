// Drawn frames of the real game per quality and window size: the README's views (spawn, ramp,
// room, mother, cowboy), each frame drawn, swapped and finished as the game's loop does, in a
// window without multisampling like the game's. Reports the median frame time and its frames per
// second (the counters median_ms and median_fps), and the median CPU time a frame took over all the
// process's threads (cpu_ms). Run from the repo root under Xvfb, e.g.
//   SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1600x900x24" build/bench/bench_quality_frame
#include "HeadlessGame.h"
#include "HiddenGlContext.h"
#include "ReadmeViews.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/CapsuleController.h"
#include "render/QualityPreset.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <glad/gl.h>
#include <iostream>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

namespace {

constexpr int kLargestWidth = 1600;
constexpr int kLargestHeight = 900;
constexpr int kFramesPerView = 3;

// CPU time of every thread of the process: the software renderer's own threads do most of a
// frame's work, and this is less sensitive than wall time to other work on the machine.
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Where the README's views stand: the cub's capsule and the camera's turn.
struct Pose {
    glm::dvec3 centre;
    float yaw;
    float pitch;
};

// One game in a window of the largest size; smaller sizes draw into its corner, as a window's
// drawable size the game follows.
struct Bench {
    Bench() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        window = openHiddenGlContext(kLargestWidth, kLargestHeight, "Oskra", 0);
        if (window == nullptr) {
            std::cerr << "no OpenGL 3.3 context: run under xvfb-run\n";
            std::exit(1);
        }
        game = std::make_unique<HeadlessGame>(kLargestWidth, kLargestHeight);
        game->setUpLevel();
        const bool reached =
            visitReadmeViews(*game, loadRoutes("tests/data/route.txt"), [&](const std::string&) {
                poses.push_back({game->game->physx->playerController->getPosition(),
                                 game->game->camera->yaw, game->game->camera->pitch});
            });
        if (!reached) {
            std::exit(1);
        }
    }

    void standAt(const Pose& pose) {
        game->game->physx->playerController->setPosition(pose.centre);
        game->frames(30);
        game->game->camera->yaw = pose.yaw;
        game->game->camera->pitch = pose.pitch;
        game->game->camera->updateVectors();
        game->frames(2);
    }

    GLFWwindow* window = nullptr;
    std::unique_ptr<HeadlessGame> game;
    std::vector<Pose> poses;
};

Bench& bench() {
    static Bench* b = new Bench();
    return *b;
}

void BM_QualityFrame(benchmark::State& state, Quality quality, int width, int height) {
    Bench& b = bench();
    Game& game = *b.game->game;
    game.settings.quality = quality;
    game.input.framebufferWidth = width;
    game.input.framebufferHeight = height;
    b.game->frames(1, true); // the targets are made for this quality and size
    std::vector<double> frameMs;
    std::vector<double> cpuMs;
    size_t frame = 0;
    for (auto _ : state) {
        const size_t view = frame / kFramesPerView % b.poses.size();
        if (frame % kFramesPerView == 0) {
            b.standAt(b.poses[view]);
        }
        glFinish();
        const double cpuStart = processCpuMs();
        const auto start = std::chrono::steady_clock::now();
        b.game->frames(1, true);
        glfwSwapBuffers(b.window);
        glFinish();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(seconds.count());
        frameMs.push_back(seconds.count() * 1000.0);
        cpuMs.push_back(processCpuMs() - cpuStart);
        ++frame;
    }
    const double wall = median(frameMs);
    state.counters["median_ms"] = wall;
    state.counters["median_fps"] = 1000.0 / wall;
    state.counters["cpu_ms"] = median(cpuMs);
}

const std::pair<int, int> kSizes[] = {{640, 360}, {1280, 720}, {1600, 900}};

int registerAll() {
    for (const auto& [width, height] : kSizes) {
        for (Quality quality : kQualities) {
            const std::string name = std::string("QualityFrame/") + qualityName(quality) + "/" +
                                     std::to_string(width) + "x" + std::to_string(height);
            benchmark::RegisterBenchmark(name.c_str(), BM_QualityFrame, quality, width, height)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5 * kFramesPerView);
        }
    }
    return 0;
}
const int kRegistered = registerAll();

} // namespace

BENCHMARK_MAIN();
