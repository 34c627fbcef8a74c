// The whole game without a window of its own, in one process: how long start-up takes compared
// with just reading the level's files, how much memory the started game holds, and the CPU cost
// of one simulated frame (input, cub, physics, triggers, camera, visibility tests, three poses).
// Run from the repo root under Xvfb, e.g.
//   SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1600x900x24" build/bench_game_frame
#include "HeldKeys.h"
#include "HiddenGlContext.h"
#include "app/Game.h"
#include "app/Level.h"
#include "app/sound/Soundtrack.h"
#include "model/import/IsolatedImport.h"
#include "model/import/SceneImport.h"
#include "physics/GameStatus.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"

#include <GLFW/glfw3.h>
#include <SDL2/SDL_mixer.h>
#include <algorithm>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <glad/gl.h>
#include <glm/geometric.hpp>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <stb/stb_image.h>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr float kFrameStep = 1.0f / 60.0f;
const char* const kHealthImage = "Assets/img/health.bmp";

double millisecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// CPU time of every thread of the process (the GL driver works on threads of its own): less
// sensitive than wall time to other work on the machine.
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// CPU time of the processes the game started for its model imports: the import server, which is
// still running, with the children it forked and waited for, and any child already waited for.
double childrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    double total = ms(usage.ru_utime) + ms(usage.ru_stime);
    std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
    long pid = 0;
    while (children >> pid) {
        std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)),
                         std::istreambuf_iterator<char>());
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 3; i < 14; ++i) {
            fields >> field;
        }
        double ticks = 0.0; // utime, stime, cutime, cstime
        for (int i = 14; i <= 17; ++i) {
            double value = 0.0;
            fields >> value;
            ticks += value;
        }
        total += ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return total;
}

// How long the process had run before main: the kernel's start stamp has 1/CLK_TCK resolution.
double processAgeMs() {
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold spaces) start at field 3.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 22; ++i) {
        fields >> field;
    }
    unsigned long long startTicks = 0;
    fields >> startTicks;
    double uptime = 0.0;
    std::ifstream("/proc/uptime") >> uptime;
    return (uptime - static_cast<double>(startTicks) / sysconf(_SC_CLK_TCK)) * 1000.0;
}

double residentMegabytes(const std::string& key, const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stod(line.substr(key.size() + 1)) / 1024.0; // kB
        }
    }
    return -1.0;
}

// What the processes the game left running after set-up (its model importers) hold resident.
double childrenResidentMegabytes() {
    std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
    double total = 0.0;
    long pid = 0;
    while (children >> pid) {
        total += std::max(0.0, residentMegabytes("VmRSS", std::to_string(pid)));
    }
    return total;
}

// What start-up measured, kept for the benchmarks that report it.
struct StartUp {
    double beforeMainMs = 0.0;
    double setUpMs = 0.0;             // main's entry to the first frame's start
    double setUpCpuMs = 0.0;          // the game's own process
    double importChildrenCpuMs = 0.0; // the child processes that imported the models
    double rawCpuMs = 0.0;
    double residentMb = 0.0;
    double peakResidentMb = 0.0;
    double childrenResidentMb = 0.0; // the processes still running after set-up
    double importModelsMs = 0.0;
    double decodeTexturesMs = 0.0;
    double decodeSoundsMs = 0.0;
    size_t models = 0;
    size_t textures = 0;
    size_t sounds = 0;
};

struct LoadedFiles {
    std::vector<std::string> staticModels;
    std::vector<std::string> characters;
};

// The models the level loaded, as the loaders reported them, in load order.
LoadedFiles filesFromLoadLines(const std::string& console) {
    LoadedFiles files;
    std::istringstream lines(console);
    std::string line;
    const std::string loaded = " loaded";
    while (std::getline(lines, line)) {
        const bool isStatic = line.rfind("obj-File ", 0) == 0;
        const bool isCharacter = line.rfind("anim-File ", 0) == 0;
        if ((!isStatic && !isCharacter) || line.size() < loaded.size() ||
            line.compare(line.size() - loaded.size(), loaded.size(), loaded) != 0) {
            continue;
        }
        const size_t start = line.find(' ') + 1;
        const std::string path = line.substr(start, line.size() - loaded.size() - start);
        (isStatic ? files.staticModels : files.characters).push_back(path);
    }
    return files;
}

// Texture files named by the materials, in the slots the game's loaders read.
void collectTextures(const aiScene* scene, const std::string& modelPath, bool skinned,
                     std::set<std::string>& textures) {
    const std::string directory = modelPath.substr(0, modelPath.find_last_of('/'));
    const aiTextureType staticSlots[] = {aiTextureType_DIFFUSE, aiTextureType_SPECULAR,
                                         aiTextureType_HEIGHT, aiTextureType_AMBIENT};
    const size_t slotCount = skinned ? 2 : 4;
    for (unsigned m = 0; m < scene->mNumMaterials; ++m) {
        for (size_t s = 0; s < slotCount; ++s) {
            const aiMaterial* material = scene->mMaterials[m];
            for (unsigned i = 0; i < material->GetTextureCount(staticSlots[s]); ++i) {
                aiString path;
                material->GetTexture(staticSlots[s], i, &path);
                textures.insert(directory + "/" + path.C_Str());
            }
        }
    }
}

// Reads every file the level loads and nothing more: Assimp imports with the game's flags,
// stb_image decodes of each texture file once, and SDL_mixer decodes of the four sounds.
void timeRawImport(const LoadedFiles& files, StartUp& result) {
    std::set<std::string> textures;
    const double cpuStart = processCpuMs();
    auto start = SteadyClock::now();
    for (const bool skinned : {false, true}) {
        for (const std::string& path : skinned ? files.characters : files.staticModels) {
            Assimp::Importer importer;
            const aiScene* scene =
                importer.ReadFile(path, skinned ? kSkinnedImportFlags : kStaticImportFlags);
            if (scene == nullptr) {
                std::cerr << "raw import failed: " << path << "\n";
                continue;
            }
            collectTextures(scene, path, skinned, textures);
        }
    }
    result.importModelsMs = millisecondsSince(start);
    result.models = files.staticModels.size() + files.characters.size();

    textures.insert(kHealthImage);
    start = SteadyClock::now();
    for (const std::string& path : textures) {
        int width = 0, height = 0, channels = 0;
        unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 0);
        if (pixels == nullptr) {
            std::cerr << "raw decode failed: " << path << "\n";
        }
        stbi_image_free(pixels);
    }
    result.decodeTexturesMs = millisecondsSince(start);
    result.textures = textures.size();

    // The game's sound device is open (the music plays), as Mix_LoadWAV needs.
    start = SteadyClock::now();
    for (const char* path : {kMusicFile, kSnoreFile, kWinFile, kLoseFile}) {
        Mix_Chunk* chunk = Mix_LoadWAV(path);
        if (chunk == nullptr) {
            std::cerr << "raw decode failed: " << path << "\n";
        }
        Mix_FreeChunk(chunk);
    }
    result.decodeSoundsMs = millisecondsSince(start);
    result.sounds = 4;
    result.rawCpuMs = processCpuMs() - cpuStart;
}

// The level's model files imported as the game does (two sealed helpers, the scenes read back
// from their answers) and in this process, alternately, three times each: the medians.
struct ImportPaths {
    double helpersMs = 0.0;
    double inProcessMs = 0.0;
};

ImportPaths timeImportPaths(const LoadedFiles& files) {
    std::vector<PlannedImport> plan;
    for (const std::string& path : files.staticModels) {
        plan.push_back({path, kStaticImportFlags});
    }
    for (const std::string& path : files.characters) {
        plan.push_back({path, kSkinnedImportFlags});
    }
    std::vector<double> helpers;
    std::vector<double> inProcess;
    std::ostringstream quiet;
    std::streambuf* terminal = std::cout.rdbuf(quiet.rdbuf());
    for (int round = 0; round < 3; ++round) {
        SteadyClock::time_point start = SteadyClock::now();
        importAhead(plan);
        for (const PlannedImport& file : plan) {
            Assimp::Importer importer;
            importScene(importer, file.path, file.flags);
        }
        helpers.push_back(millisecondsSince(start));
        start = SteadyClock::now();
        for (const PlannedImport& file : plan) {
            Assimp::Importer importer;
            importer.ReadFile(file.path, file.flags);
        }
        inProcess.push_back(millisecondsSince(start));
    }
    std::cout.rdbuf(terminal);
    std::sort(helpers.begin(), helpers.end());
    std::sort(inProcess.begin(), inProcess.end());
    return {helpers[1], inProcess[1]};
}

void BM_ModelImportThroughHelpers(benchmark::State& state, const ImportPaths* paths) {
    for (auto _ : state) {
        state.SetIterationTime(paths->helpersMs / 1000.0);
    }
    state.counters["helpers_ms"] = paths->helpersMs;
    state.counters["in_process_ms"] = paths->inProcessMs;
    state.counters["ratio"] = paths->helpersMs / paths->inProcessMs;
}

void BM_StartUpAgainstRawImport(benchmark::State& state, const StartUp* s) {
    for (auto _ : state) {
        state.SetIterationTime(s->setUpMs / 1000.0);
    }
    const double raw = s->importModelsMs + s->decodeTexturesMs + s->decodeSoundsMs;
    state.counters["setup_ms"] = s->setUpMs;
    state.counters["raw_ms"] = raw;
    state.counters["ratio"] = s->setUpMs / raw;
    state.counters["cpu_ratio"] = (s->setUpCpuMs + s->importChildrenCpuMs) / s->rawCpuMs;
    state.counters["models_ms"] = s->importModelsMs;
    state.counters["textures_ms"] = s->decodeTexturesMs;
    state.counters["sounds_ms"] = s->decodeSoundsMs;
    state.counters["setup_cpu_ms"] = s->setUpCpuMs;
    state.counters["import_children_cpu_ms"] = s->importChildrenCpuMs;
    state.counters["raw_cpu_ms"] = s->rawCpuMs;
    state.counters["before_main_ms"] = s->beforeMainMs;
    state.SetLabel(std::to_string(s->models) + " models, " + std::to_string(s->textures) +
                   " textures, " + std::to_string(s->sounds) + " sounds; goal ratio <= 2");
}

void BM_ResidentMemoryAfterSetUp(benchmark::State& state, const StartUp* s) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(s->residentMb);
    }
    state.counters["VmRSS_MB"] = s->residentMb;
    state.counters["VmHWM_MB"] = s->peakResidentMb;
    state.counters["children_VmRSS_MB"] = s->childrenResidentMb;
    state.SetLabel("goal VmRSS < 400 MB");
}

// With cameraSweep false the camera is cut off from the physics world: it places the eye on its
// arm without asking the world anything, which shows what the camera's queries cost a frame.
void BM_SimulatedFrame(benchmark::State& state, Game* game, Level* level, bool cameraSweep) {
    Physx* const world = game->camera->physics;
    if (!cameraSweep) {
        game->camera->physics = nullptr;
    }
    HeldKeys keys;
    keys.press(GLFW_KEY_W);
    const FrameOptions options{false, kFrameStep};
    int64_t restarts = 0;
    double walked = 0.0; // shows the measured frames move the cub
    for (auto _ : state) {
        if (level->status->outcome != Outcome::Playing) {
            state.PauseTiming();
            game->restart(*level);
            ++restarts;
            state.ResumeTiming();
        }
        const glm::vec3 before = game->player->position;
        game->frame(*level, keys, options);
        game->workOutDrawing(*level);
        walked += glm::distance(before, game->player->position);
    }
    game->camera->physics = world;
    state.counters["restarts"] = static_cast<double>(restarts);
    state.counters["metres_per_frame"] =
        benchmark::Counter(walked, benchmark::Counter::kAvgIterations);
    state.SetLabel("goal median < 1 ms");
}

} // namespace

int main(int argc, char** argv) {
    const SteadyClock::time_point entry = SteadyClock::now();
    const double cpuAtEntry = processCpuMs();
    StartUp startUp;
    startUp.beforeMainMs = processAgeMs();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!std::ifstream("Shader/basic.shader").good()) {
        std::cerr << "run from the repo root: the game reads its data from there\n";
        return 1;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (openHiddenGlContext(320, 180, "Oskra bench") == nullptr) {
        std::cerr << "no OpenGL 3.3 context: run under xvfb-run\n";
        return 1;
    }

    // The start-up lines are kept to learn which files the level loaded.
    std::ostringstream console;
    std::streambuf* terminal = std::cout.rdbuf(console.rdbuf());
    Game* game = createGame();
    auto level = std::make_unique<Level>();
    game->setUpLevel(*level, false);
    startUp.setUpMs = millisecondsSince(entry);
    startUp.setUpCpuMs = processCpuMs() - cpuAtEntry;
    startUp.importChildrenCpuMs = childrenCpuMs();
    std::cout.rdbuf(terminal);
    startUp.residentMb = residentMegabytes("VmRSS");
    startUp.peakResidentMb = residentMegabytes("VmHWM");
    startUp.childrenResidentMb = childrenResidentMegabytes();

    const LoadedFiles loaded = filesFromLoadLines(console.str());
    timeRawImport(loaded, startUp);
    const ImportPaths importPaths = timeImportPaths(loaded);

    // Frames run on game time, so trigger windows and jumps see 60 frames a second.
    game->physx->clock = [game] { return 1.0f + game->lastFrame; };
    game->player->clock = game->physx->clock;

    benchmark::RegisterBenchmark("StartUpAgainstRawImport", BM_StartUpAgainstRawImport, &startUp)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ResidentMemoryAfterSetUp", BM_ResidentMemoryAfterSetUp, &startUp)
        ->Iterations(1);
    benchmark::RegisterBenchmark("ModelImportThroughHelpers", BM_ModelImportThroughHelpers,
                                 &importPaths)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    for (const bool cameraSweep : {true, false}) {
        benchmark::RegisterBenchmark(cameraSweep ? "SimulatedFrame"
                                                 : "SimulatedFrameWithoutCameraSweep",
                                     BM_SimulatedFrame, game, level.get(), cameraSweep)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.3)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
