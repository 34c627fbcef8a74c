// Records the demo the game ships: the headless game walks the way from the spawn to the mother in
// tests/data/route.txt, on 60 Hz frames, with a demo recorder on its steps. Run it from the repo
// root under Xvfb after a change to the simulation or the game's version:
//   SDL_AUDIODRIVER=dummy tools/with-xvfb.sh "-screen 0 640x480x24" build/oskra_record_route OUT
#include "HeadlessGame.h"
#include "HiddenGlContext.h"
#include "app/demo/DemoSession.h"

#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cout << "usage: oskra_record_route OUT.demo" << std::endl;
        return 2;
    }
    if (openHiddenGlContext(640, 360, "Oskra demo") == nullptr) {
        std::cout << "ERROR: no GL 3.3 context (run under Xvfb)" << std::endl;
        return 1;
    }
    HeadlessGame game(640, 360);
    DemoRecorder recorder(DemoWorld{game.game->physx.get(), game.game->player.get(),
                                    game.game->camera.get(), &game.game->dynamicBodies});
    game.demo = &recorder;
    {
        // The level's loading lines are the game's; only a failure needs them.
        std::ostringstream loading;
        std::streambuf* console = std::cout.rdbuf(loading.rdbuf());
        game.setUpLevel();
        std::cout.rdbuf(console);
        if (loading.str().find("ERROR") != std::string::npos) {
            std::cout << loading.str();
        }
    }
    game.frame(); // the cub drops onto the floor by the spawn point
    game.walkRoute(loadRoutes("tests/data/route.txt").at("mother"), 6000);
    game.frame(); // the outcome freezes the game
    if (game.status().outcome != Outcome::Won) {
        std::cout << "ERROR: the route did not reach the mother" << std::endl;
        return 1;
    }
    std::string error;
    const DemoFile& demo = recorder.finish();
    if (!writeDemoFile(argv[1], demo, error)) {
        std::cout << "ERROR: " << argv[1] << " " << error << std::endl;
        return 1;
    }
    std::cout << argv[1] << ": " << demo.steps.size() << " steps, " << demo.checks.size()
              << " hashes" << std::endl;
    return 0;
}
