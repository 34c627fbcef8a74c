#pragma once
// The views of the README's screenshots, as the capture tool takes them: where the cub walks (legs
// of the "mother" route in tests/data/route.txt and points of their own), where it then looks and
// how far down. The capture tool photographs them; the quality tests and benchmark draw them.
#include "HeadlessGame.h"

#include <functional>
#include <glm/vec2.hpp>
#include <map>
#include <string>
#include <vector>

// One picture on the way: where the cub walks from the previous one, where it then looks, and
// how far down.
struct View {
    const char* name;
    std::vector<glm::vec2> walk;
    glm::vec2 lookAt;
    float lookDown;
};

// From the spawn to the mother, in walking order (each leg starts where the one before ended):
// ramp, room, lamp, roomexit, climb, climbedge, mother.
std::vector<View> viewsToMother(const std::vector<glm::vec2>& mother);
// Each from a fresh start at the spawn: cowboy, branch, walls.
std::vector<View> viewsFromSpawn();

// Stands still, turned towards the view's point and looking down at it.
void standAndLook(HeadlessGame& game, const View& view);

// The README's views of the mine (spawn, ramp, room, mother, cowboy), walked to as the capture tool
// walks, with `at` called at each while the game stands there. False, with a line on stderr, when
// the cub cannot reach one.
bool visitReadmeViews(HeadlessGame& game,
                      const std::map<std::string, std::vector<glm::vec2>>& routes,
                      const std::function<void(const std::string&)>& at);
