// Plays the real game headless along the way to the mother and saves drawn frames as PNG
// screenshots: the spawn, the ramp, the room, its lamp and its way out, the climb and its edges,
// the mother, the cowboy's corridor and the side branch, the walls by the spawn, a hit and both
// outcome boards. Run it from the repo root under Xvfb:
//   SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1600x900x24" build/oskra_capture OUT_DIR
#include "HeadlessGame.h"
#include "HiddenGlContext.h"

#include <GLFW/glfw3.h>
#include <glad/gl.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <glm/vec2.hpp>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 540;
const char* const kRouteFile = "tests/data/route.txt";

// The game on a fixed step, steered like a player (the mouse turns the camera, W walks), with a
// camera to take pictures on the way.
class Tour : public HeadlessGame {
public:
    explicit Tour(std::string outDir) : HeadlessGame(kWidth, kHeight), outDir_(std::move(outDir)) {
        setUpLevel();
    }

    // Stands still, turned towards a point and looking down at an angle, then takes a picture.
    void standAndShoot(const std::string& name, const glm::vec2& lookAt, float down) {
        frames(20);
        faceTowards(lookAt);
        lookDown(down);
        frames(2);
        shoot(name);
    }

    void restart() {
        game->input.restartRequested = true;
        frames(2);
    }

    // Draws one frame of the game and writes the window's pixels, top row first.
    void shoot(const std::string& name) {
        frames(1, true);
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        const std::string path = outDir_ + "/" + name + ".png";
        stbi_flip_vertically_on_write(1);
        if (stbi_write_png(path.c_str(), kWidth, kHeight, 3, pixels.data(), kWidth * 3) == 0) {
            std::cerr << "could not write " << path << "\n";
            failed_ = true;
            return;
        }
        const glm::vec3 p = cubPosition();
        std::cout << path << "  (cub at " << p.x << " " << p.y << " " << p.z << ")\n";
    }

    bool failed() const { return failed_; }

private:
    std::string outDir_;
    bool failed_ = false;
};

// One picture on the way: where the cub walks from the previous one, where it then looks, and
// how far down.
struct View {
    const char* name;
    std::vector<glm::vec2> walk;
    glm::vec2 lookAt;
    float lookDown;
};

// Walks each view's leg and takes its picture; false at the first leg the cub cannot finish.
bool tourViews(Tour& tour, const std::vector<View>& views) {
    for (const View& view : views) {
        if (!tour.walkRoute(view.walk)) {
            const glm::vec3 p = tour.cubPosition();
            std::cerr << "the cub did not reach the " << view.name << " view (stopped at " << p.x
                      << " " << p.y << " " << p.z << ")\n";
            return false;
        }
        tour.standAndShoot(view.name, view.lookAt, view.lookDown);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string outDir = argc > 1 ? argv[1] : "build/screenshots";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (openHiddenGlContext(kWidth, kHeight, "Oskra capture", 4) == nullptr) {
        std::cerr << "no OpenGL 3.3 context: run under xvfb-run\n";
        return 1;
    }
    const auto routes = loadRoutes(kRouteFile);
    const std::vector<glm::vec2> mother =
        routes.count("mother") ? routes.at("mother") : std::vector<glm::vec2>{};
    const std::vector<glm::vec2> fall =
        routes.count("fall") ? routes.at("fall") : std::vector<glm::vec2>{};
    if (mother.size() < 15 || fall.empty()) {
        std::cerr << "routes missing from " << kRouteFile << " (run from the repo root)\n";
        return 1;
    }
    std::system(("mkdir -p '" + outDir + "'").c_str());

    Tour tour(outDir);
    tour.frames(30);
    tour.shoot("spawn");

    const std::vector<View> toMother = {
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
        // On the plateau, the mother asleep ahead.
        {"mother", {mother[9], mother[10], mother[11], {3.1f, 27.5f}}, {-1.7f, 32.0f}, 18.0f},
    };
    bool ok = tourViews(tour, toMother);
    tour.walkRoute({mother[12], mother[13], mother[14]});
    tour.frames(10);
    ok = ok && tour.status().outcome == Outcome::Won;
    if (tour.status().outcome == Outcome::Won) {
        tour.shoot("win");
    }

    // The side branch: the cowboy on his beat ahead.
    tour.restart();
    ok =
        tourViews(tour, {{"cowboy", {{-4.0f, -17.0f}, {-1.6f, -19.4f}}, {-2.0f, -24.0f}, 14.0f}}) &&
        ok;
    // Further down the dim side branch, towards the food at its far end, clear of the cowboy.
    tour.restart();
    ok =
        tourViews(tour, {{"branch", {{-6.5f, -16.0f}, {-6.0f, -19.5f}}, {-6.7f, -28.7f}, 12.0f}}) &&
        ok;
    // Back at the start, the corner where the hall's walls meet the side branch's.
    tour.restart();
    ok = tourViews(tour, {{"walls", {{-7.2f, -16.2f}}, {-8.2f, -17.8f}, 8.0f}}) && ok;
    // Into the hidden hazard at the hall's east end: the moment of the hit.
    tour.restart();
    const int lifeBefore = tour.status().life;
    const glm::vec2 hazard0(-2.077f, -13.686f);
    ok = tour.walkRoute({{-4.0f, -15.0f}}) && ok;
    tour.keyEvent(GLFW_KEY_W, GLFW_PRESS);
    for (int f = 0; f < 300 && tour.status().life == lifeBefore; ++f) {
        tour.faceTowards(hazard0);
        tour.frames(1);
    }
    tour.keyEvent(GLFW_KEY_W, GLFW_RELEASE);
    if (tour.status().life < lifeBefore) {
        tour.frames(3);
        tour.shoot("hit");
    } else {
        std::cerr << "the cub did not reach the hazard\n";
        ok = false;
    }
    // Off the branch's open edge.
    tour.restart();
    tour.walkRoute(fall);
    for (int f = 0; f < 600 && tour.status().outcome == Outcome::Playing; ++f) {
        tour.frames(1); // still falling
    }
    tour.frames(10);
    ok = ok && tour.status().outcome == Outcome::Lost;
    if (tour.status().outcome == Outcome::Lost) {
        tour.shoot("gameover");
    }
    if (!ok) {
        std::cerr << "not every view was reached\n";
    }
    return ok && !tour.failed() ? 0 : 1;
}
