#include "ReadmeViews.h"

#include <iostream>

std::vector<View> viewsToMother(const std::vector<glm::vec2>& mother) {
    if (mother.size() < 12) {
        return {};
    }
    return {
        // Down the ramp from the hall, looking east into the room below.
        {"ramp", {mother[1], {1.5f, -14.6f}}, {9.0f, -13.0f}, 24.0f},
        // In the room, clear of its hazards, turned east towards its lamps, cart and container.
        {"room",
         {mother[2], mother[3], mother[4], {8.6f, -3.6f}, {11.2f, -3.6f}},
         {20.0f, -7.0f},
         10.0f},
        // Turned round in the room: the west wall's alcove round the lamp beside it.
        {"lamp", {}, {7.5f, -4.0f}, 4.0f},
        // From the room's middle towards the way out north: the lit foot of the climb.
        {"roomexit", {}, {9.5f, 3.0f}, 6.0f},
        // Halfway up the climb, looking on up the slope.
        {"climb", {mother[5], mother[6], mother[7], {15.0f, 12.0f}}, {15.5f, 17.0f}, 20.0f},
        // At the climb's high bend, along its open edges towards the plateau.
        {"climbedge", {mother[8]}, {9.2f, 21.0f}, 16.0f},
        // At the plateau's entrance: the mother asleep at its far end, by her lantern.
        {"plateau", {mother[9], mother[10]}, {-1.7f, 32.0f}, 10.0f},
        // On the plateau, the mother asleep ahead.
        {"mother", {mother[11], {3.1f, 27.5f}}, {-1.7f, 32.0f}, 18.0f},
    };
}

std::vector<View> viewsFromSpawn() {
    return {
        // The side branch: the cowboy on his beat ahead.
        {"cowboy", {{-4.0f, -17.0f}, {-1.6f, -19.4f}}, {-2.0f, -24.0f}, 14.0f},
        // Further down the dim side branch, towards the food at its far end, clear of the cowboy.
        {"branch", {{-6.5f, -16.0f}, {-6.0f, -19.5f}}, {-6.7f, -28.7f}, 12.0f},
        // Back at the start, the corner where the hall's walls meet the side branch's.
        {"walls", {{-7.2f, -16.2f}}, {-8.2f, -17.8f}, 8.0f},
    };
}

void standAndLook(HeadlessGame& game, const View& view) {
    game.frames(20);
    game.faceTowards(view.lookAt);
    game.lookDown(view.lookDown);
    game.frames(2);
}

bool visitReadmeViews(HeadlessGame& game,
                      const std::map<std::string, std::vector<glm::vec2>>& routes,
                      const std::function<void(const std::string&)>& at) {
    const auto mother = routes.find("mother");
    const std::vector<View> toMother =
        viewsToMother(mother == routes.end() ? std::vector<glm::vec2>{} : mother->second);
    if (toMother.empty()) {
        std::cerr << "no \"mother\" route to walk (run from the repo root)\n";
        return false;
    }
    auto reach = [&](const View& view) {
        if (!game.walkRoute(view.walk)) {
            std::cerr << "the cub did not reach the " << view.name << " view\n";
            return false;
        }
        standAndLook(game, view);
        return true;
    };
    game.frames(30);
    at("spawn");
    for (const View& view : toMother) {
        if (!reach(view)) {
            return false;
        }
        const std::string name = view.name;
        if (name == "ramp" || name == "room" || name == "mother") {
            at(name);
        }
    }
    game.game->input.restartRequested = true;
    game.frames(2);
    const View cowboy = viewsFromSpawn().front();
    if (!reach(cowboy)) {
        return false;
    }
    at(cowboy.name);
    return true;
}
