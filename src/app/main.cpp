#include "app/DataLocation.h"
#include "app/Game.h"

int main() {
    Game* game = createGame(findGameFiles());
    game->run();
    return 0;
}
