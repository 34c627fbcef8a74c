/*
 * Bad demo arguments exit with 2 and missing game files with 1, in that order; otherwise the game
 * runs and runWithDemo's result is the exit code.
 */
#include "app/Game.h"
#include "app/demo/DemoCommand.h"
#include "app/options/DataLocation.h"

#include <iostream>

int main(int argc, char** argv) {
    const std::optional<DemoRequest> demo = parseDemoRequest(argc, argv, std::cout);
    if (!demo) {
        return 2;
    }
    const std::optional<std::string> settings = findGameFiles(std::cout);
    if (!settings) {
        return 1;
    }
    Game* game = createGame(*settings);
    return runWithDemo(*game, *demo, std::cout);
}
