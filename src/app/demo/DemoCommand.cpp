#include "app/demo/DemoCommand.h"

#include "app/Game.h"
#include "app/demo/DemoSession.h"
#include "app/demo/DemoStream.h"
#include "app/demo/Timedemo.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string_view>
#include <sys/stat.h>

namespace {
std::string absolutePath(const char* path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::string(path) : absolute.string();
}

// A whole number of frames from 1 to kMaxTimedemoFrames, or 0.
size_t frameCount(const char* text) {
    size_t count = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || count > kMaxTimedemoFrames) {
            return 0;
        }
        count = count * 10 + static_cast<size_t>(*c - '0');
    }
    return count <= kMaxTimedemoFrames ? count : 0;
}

// The timedemo's own options after its file, in any order, each once.
bool parseTimedemoOptions(int argc, const char* const* argv, DemoRequest& request) {
    bool limited = false;
    for (int i = 3; i < argc; i += 2) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        if (option == "--frames-out" && request.framesOut.empty() && argv[i + 1][0] != '\0') {
            request.framesOut = absolutePath(argv[i + 1]);
        } else if (option == "--frames" && !limited) {
            request.frameLimit = frameCount(argv[i + 1]);
            limited = true;
            if (request.frameLimit == 0) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}
} // namespace

std::optional<DemoRequest> parseDemoRequest(int argc, const char* const* argv, std::ostream& out) {
    DemoRequest request;
    if (argc >= 3) {
        const std::string_view option = argv[1];
        if (option == "--record" && argc == 3) {
            request.mode = DemoRequest::Mode::Record;
        } else if (option == "--play" && argc == 3) {
            request.mode = DemoRequest::Mode::Play;
        } else if (option == "--timedemo" && parseTimedemoOptions(argc, argv, request)) {
            request.mode = DemoRequest::Mode::Timedemo;
        }
    }
    if (argc != 1 && request.mode == DemoRequest::Mode::None) {
        out << "usage: oskra [--record FILE | --play FILE | --timedemo FILE [--frames-out CSV] "
               "[--frames N]]"
            << std::endl;
        return std::nullopt;
    }
    // An empty name stays empty, to be refused: made absolute it would name the folder.
    if (request.mode != DemoRequest::Mode::None && argv[2][0] != '\0') {
        request.path = absolutePath(argv[2]);
    }
    return request;
}

namespace {
// The figures, then the frame-times file when one was asked for; 1 when it could not be written.
int reportTimedemo(const Timedemo& timedemo, const std::string& path, FramesOutFile& file,
                   std::ostream& out) {
    const TimedemoRecord& record = timedemo.record;
    for (const std::string& line : record.reportLines(timedemo.width, timedemo.height)) {
        out << line << std::endl;
    }
    if (path.empty()) {
        return 0;
    }
    std::string error;
    if (!file.write(record.csv(), error)) {
        out << "ERROR: Frame-times file \"" << path << "\" " << error << std::endl;
        return 1;
    }
    out << "Frame times written to \"" << path << "\": " << record.frames() << " rows" << std::endl;
    return 0;
}

// Whether two paths name one file (through links, or as the same file by two names).
bool sameFile(const std::string& a, const std::string& b) {
    struct stat x {};
    struct stat y {};
    if (::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0) {
        return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    }
    std::error_code error;
    return std::filesystem::weakly_canonical(a, error) ==
           std::filesystem::weakly_canonical(b, error);
}

// Recordings a killed run left beside the demo's name: the player learns where they are.
void nameLeftRecordings(const std::string& path, std::ostream& out) {
    for (const std::string& left : leftTemporaries(path)) {
        out << "WARNING: An unfinished recording of \"" << path << "\" was left in \"" << left
            << "\"; --play replays it up to its last whole step." << std::endl;
    }
}

int record(Game& game, const DemoWorld& world, const DemoRequest& request, std::ostream& out) {
    // The temporary is taken first: a run that could never be saved is refused before it is
    // played, and the demo already there stays untouched until the run's end.
    DemoStream stream;
    std::string error;
    if (!stream.open(request.path, error)) {
        out << "ERROR: Demo \"" << request.path << "\" cannot be recorded: " << error << std::endl;
        return 1;
    }
    DemoRecorder recorder(world, &stream);
    game.run(&recorder);
    const DemoFile& demo = recorder.finish();
    if (!recorder.stopReason().empty()) {
        out << "WARNING: Demo recording stopped at step " << demo.steps.size() << ": "
            << recorder.stopReason() << "." << std::endl;
    }
    if (!stream.finish(error)) {
        out << "ERROR: Demo \"" << request.path << "\" could not be written: " << error
            << "; what was recorded is kept in \"" << stream.temporaryPath() << "\"" << std::endl;
        return 1;
    }
    out << "Demo recorded: \"" << request.path << "\", " << demo.steps.size() << " steps"
        << std::endl;
    return 0;
}
} // namespace

int runWithDemo(Game& game, const DemoRequest& request, std::ostream& out) {
    const DemoWorld world{game.physx.get(), game.player.get(), game.camera.get(),
                          &game.dynamicBodies};
    if (request.mode != DemoRequest::Mode::None && request.path.empty()) {
        out << "ERROR: Demo \"\" refused: an empty name names no file" << std::endl;
        return 1;
    }
    if (request.mode != DemoRequest::Mode::None) {
        nameLeftRecordings(request.path, out);
    }
    switch (request.mode) {
    case DemoRequest::Mode::None:
        game.run();
        return 0;
    case DemoRequest::Mode::Record:
        return record(game, world, request, out);
    case DemoRequest::Mode::Play:
    case DemoRequest::Mode::Timedemo: {
        std::string error;
        std::optional<DemoFile> demo = readDemoFile(request.path, error);
        if (!demo) {
            out << "ERROR: Demo \"" << request.path << "\" refused: " << error << std::endl;
            return 1;
        }
        const bool timed = request.mode == DemoRequest::Mode::Timedemo;
        if (timed && !request.framesOut.empty() && sameFile(request.path, request.framesOut)) {
            out << "ERROR: Frame-times file \"" << request.framesOut
                << "\" is the demo itself; name another file" << std::endl;
            return 1;
        }
        // The frame-times file is taken before the run, so one that cannot be written costs none.
        FramesOutFile framesOut;
        if (timed && !request.framesOut.empty() && !framesOut.open(request.framesOut, error)) {
            out << "ERROR: Frame-times file \"" << request.framesOut << "\" " << error << std::endl;
            return 1;
        }
        DemoPlayer player(world, std::move(*demo));
        Timedemo timedemo;
        timedemo.frameLimit = request.frameLimit;
        game.run(&player, timed ? &timedemo : nullptr);
        int status = player.failed() ? 1 : 0;
        // Closed by the player or the frame limit before the end: say how far it got.
        if (player.report().empty()) {
            out << "Demo stopped at step " << player.stepsPlayed() << ", " << player.checksPassed()
                << " hashes equal so far" << std::endl;
        } else {
            out << player.report() << std::endl;
        }
        if (timed) {
            status = std::max(status, reportTimedemo(timedemo, request.framesOut, framesOut, out));
        }
        return status;
    }
    }
    return 0;
}
