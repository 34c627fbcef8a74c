#include "app/Game.h"

int main() {
    Game* game = createGame();
    game->run();
    return 0;
}
