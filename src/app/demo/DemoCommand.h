#pragma once
// The command line's demo options: `--record FILE` plays and writes what the steps consumed,
// `--play FILE` replays a demo and checks it comes out the same, `--timedemo FILE` replays it one
// step per frame as fast as the machine draws and prints how long the frames took
// (`--frames-out CSV` also writes every frame's times, `--frames N` stops after N frames).
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

struct Game;

struct DemoRequest {
    enum class Mode { None, Record, Play, Timedemo };
    Mode mode = Mode::None;
    std::string path;      // absolute: the game moves into its data folder before it runs
    std::string framesOut; // a timedemo's frame-times file, absolute; empty: none
    size_t frameLimit = 0; // a timedemo's most frames; 0: the whole demo
};

inline constexpr size_t kMaxTimedemoFrames = 100000000;

// The request the arguments make, or nothing after printing how to start the game.
std::optional<DemoRequest> parseDemoRequest(int argc, const char* const* argv, std::ostream& out);
// Runs the game with the request; returns the process's exit status.
int runWithDemo(Game& game, const DemoRequest& request, std::ostream& out);
