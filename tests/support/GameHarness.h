#pragma once
// The headless game as the tests play it: in the tests' shared GL context, with its start-up
// lines kept and the level's routes loaded.
#include "HeadlessGame.h"

#include <map>
#include <string>
#include <vector>

class GameHarness : public HeadlessGame {
public:
    // A size of 0 keeps the settings file's window size (drawn frames are then slow).
    explicit GameHarness(int width = 0, int height = 0);

    bool walkRoute(const std::vector<glm::vec2>& points, int maxFrames = 3000, float reach = 0.2f) {
        return HeadlessGame::walkRoute(points, maxFrames, reach);
    }
    bool walkRoute(const std::string& name, int maxFrames = 3000) {
        return HeadlessGame::walkRoute(routes.at(name), maxFrames);
    }

    std::string startupLog;
    std::map<std::string, std::vector<glm::vec2>> routes;
};
