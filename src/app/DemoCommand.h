#pragma once
// The command line's demo options: `--record FILE` plays and writes what the steps consumed,
// `--play FILE` replays a demo and checks it comes out the same.
#include <iosfwd>
#include <optional>
#include <string>

struct Game;

struct DemoRequest {
    enum class Mode { None, Record, Play };
    Mode mode = Mode::None;
    std::string path; // absolute: the game moves into its data folder before it runs
};

// The request the arguments make, or nothing after printing how to start the game.
std::optional<DemoRequest> parseDemoRequest(int argc, const char* const* argv, std::ostream& out);
// Runs the game with the request; returns the process's exit status.
int runWithDemo(Game& game, const DemoRequest& request, std::ostream& out);
