/*
 * Turns the command line into a demo request and runs the game under it. parseDemoRequest accepts
 * either no arguments or exactly one option followed by a file. runWithDemo builds a DemoWorld
 * from the game's physics, player, camera and dynamic bodies and hands Game::run a recorder, a
 * player or nothing. It then reports through the given stream and turns the result into an exit
 * status.
 */
#include "app/DemoCommand.h"

#include "app/DemoSession.h"
#include "app/Game.h"

#include <filesystem>
#include <ostream>
#include <string_view>

std::optional<DemoRequest> parseDemoRequest(int argc, const char* const* argv, std::ostream& out) {
    DemoRequest request;
    // Only three arguments can name a mode: "oskra --play x" sets Play, while "oskra --play" or
    // "oskra --foo x" stays None and, since argc is not 1, prints the usage.
    if (argc == 3) {
        const std::string_view option = argv[1];
        if (option == "--record") {
            request.mode = DemoRequest::Mode::Record;
        } else if (option == "--play") {
            request.mode = DemoRequest::Mode::Play;
        }
    }
    if (argc != 1 && request.mode == DemoRequest::Mode::None) {
        out << "usage: oskra [--record FILE | --play FILE]" << std::endl;
        return std::nullopt;
    }
    if (request.mode != DemoRequest::Mode::None) {
        std::error_code error;
        // If making the path absolute fails, the argument is kept exactly as given.
        const std::filesystem::path absolute = std::filesystem::absolute(argv[2], error);
        request.path = error ? std::string(argv[2]) : absolute.string();
    }
    return request;
}

int runWithDemo(Game& game, const DemoRequest& request, std::ostream& out) {
    // The world holds raw pointers into the game, so the game must outlive the recorder or player
    // built from it.
    const DemoWorld world{game.physx.get(), game.player.get(), game.camera.get(),
                          &game.dynamicBodies};
    switch (request.mode) {
    case DemoRequest::Mode::None:
        game.run();
        return 0;
    case DemoRequest::Mode::Record: {
        // A run that could never be saved is refused before it is played.
        std::string error;
        // An empty DemoFile is written to test the path; the same error string then serves the
        // final write.
        if (!writeDemoFile(request.path, DemoFile{}, error)) {
            out << "ERROR: Demo \"" << request.path << "\" " << error << std::endl;
            return 1;
        }
        DemoRecorder recorder(world);
        game.run(&recorder);
        // The demo is taken by reference from the recorder, which lives until this case ends.
        const DemoFile& demo = recorder.finish();
        if (!writeDemoFile(request.path, demo, error)) {
            out << "ERROR: Demo \"" << request.path << "\" " << error << std::endl;
            return 1;
        }
        out << "Demo recorded: \"" << request.path << "\", " << demo.steps.size() << " steps"
            << std::endl;
        return 0;
    }
    case DemoRequest::Mode::Play: {
        std::string error;
        std::optional<DemoFile> demo = readDemoFile(request.path, error);
        if (!demo) {
            out << "ERROR: Demo \"" << request.path << "\" refused: " << error << std::endl;
            return 1;
        }
        // The demo read from disk is moved into the player, so it is not used here again.
        DemoPlayer player(world, std::move(*demo));
        game.run(&player);
        // Closed by the player before the end: say how far it got.
        if (player.report().empty()) {
            out << "Demo stopped at step " << player.stepsPlayed() << ", " << player.checksPassed()
                << " hashes equal so far" << std::endl;
            return 0;
        }
        out << player.report() << std::endl;
        // A finished report exits 1 only when the player says it failed, and 0 otherwise.
        return player.failed() ? 1 : 0;
    }
    }
    // Reached only if mode holds a value outside the three enumerators.
    return 0;
}
