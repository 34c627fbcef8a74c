#include "app/DataLocation.h"
#include "app/Game.h"

#include <iostream>

int main() {
    const std::optional<std::string> settings = findGameFiles(std::cout);
    if (!settings) {
        return 1;
    }
    Game* game = createGame(*settings);
    game->run();
    return 0;
}
