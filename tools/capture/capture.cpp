// Plays the real game headless along the way to the mother and saves drawn frames as PNG
// screenshots: the spawn, the ramp, the room, the climb, the mother, the cowboy's corridor and
// both outcome boards. Run it from the repo root under Xvfb:
//   SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1600x900x24" build/oskra_capture OUT_DIR
#include "app/Game.h"
#include "app/GameStatus.h"
#include "app/InputHandling.h"
#include "app/KeyPoller.h"
#include "app/Level.h"
#include "physics/Camera.h"
#include "physics/Physx.h"
#include "physics/Player.h"

#include <GLFW/glfw3.h>
#include <glad/gl.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 540;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kReach = 0.2f;
const char* const kRouteFile = "tests/data/route.txt";

class HeldKeys : public KeyPoller {
public:
    bool isPressed(int key) const override { return down.count(key) > 0; }
    std::set<int> down;
};

// "x z" waypoints of one named route ("[name]" heading) in the route file.
std::vector<glm::vec2> loadRoute(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    std::vector<glm::vec2> points;
    std::string line;
    bool inRoute = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            inRoute = line == "[" + name + "]";
            continue;
        }
        std::istringstream fields(line);
        glm::vec2 p;
        if (inRoute && fields >> p.x >> p.y) {
            points.push_back(p);
        }
    }
    return points;
}

GLFWwindow* openHiddenWindow() {
    if (glfwInit() != GLFW_TRUE) {
        return nullptr;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_SAMPLES, 4);
    GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "Oskra capture", nullptr, nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    if (gladLoadGL(glfwGetProcAddress) == 0) {
        return nullptr;
    }
    return window;
}

// The game on a fixed step, steered like a player: the mouse turns the camera, W walks.
class Tour {
public:
    explicit Tour(std::string outDir) : outDir_(std::move(outDir)) {
        game_ = createGame();
        game_->settings.width = kWidth;
        game_->settings.height = kHeight;
        game_->physx->clock = [this] { return clockSeconds_; };
        game_->setUpLevel(level_, false);
        // The very first cursor event only records where the mouse is.
        handleCursor(game_->input, mouseX_, mouseY_);
    }

    ~Tour() { game_->shutDown(level_); }

    GameStatus& status() { return *level_.status; }
    glm::vec3 cub() const { return game_->player->position; }

    void frames(int count, bool draw = false) {
        for (int i = 0; i < count; ++i) {
            clockSeconds_ += kStep;
            game_->frame(level_, keys_, FrameOptions{draw, kStep});
        }
    }

    // Mouse movement that turns the view (and so the way W walks) towards a point on the floor.
    void faceTowards(const glm::vec2& point) {
        const glm::vec3 p = cub();
        const float wanted = glm::degrees(std::atan2(point.y - p.z, point.x - p.x));
        float turn = std::fmod(wanted - game_->camera->yaw, 360.0f);
        if (turn > 180.0f) {
            turn -= 360.0f;
        } else if (turn < -180.0f) {
            turn += 360.0f;
        }
        mouseX_ += turn / game_->camera->mouseSensitivity;
        handleCursor(game_->input, mouseX_, mouseY_);
    }

    // Mouse movement up or down until the camera looks down by `degrees`.
    void lookDown(float degrees) {
        mouseY_ += (game_->camera->pitch + degrees) / game_->camera->mouseSensitivity;
        handleCursor(game_->input, mouseX_, mouseY_);
    }

    // Holds W through the waypoints; false when the frame budget ran out or the game froze.
    bool walk(const std::vector<glm::vec2>& points, int maxFrames = 3000) {
        size_t next = 0;
        keys_.down.insert(GLFW_KEY_W);
        for (int f = 0; f < maxFrames && next < points.size() && !status().frozen; ++f) {
            const glm::vec3 p = cub();
            if (glm::length(glm::vec2(p.x, p.z) - points[next]) < kReach) {
                ++next;
                continue;
            }
            faceTowards(points[next]);
            frames(1);
        }
        keys_.down.erase(GLFW_KEY_W);
        return next == points.size();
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
        game_->input.restartRequested = true;
        frames(2);
        handleCursor(game_->input, mouseX_, mouseY_);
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
        const glm::vec3 p = cub();
        std::cout << path << "  (cub at " << p.x << " " << p.y << " " << p.z << ")\n";
    }

    bool failed() const { return failed_; }

private:
    std::string outDir_;
    Game* game_ = nullptr; // the game lives for the whole process, as in the game itself
    Level level_;
    HeldKeys keys_;
    float clockSeconds_ = 10.0f;
    double mouseX_ = 800.0;
    double mouseY_ = 450.0;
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
        if (!tour.walk(view.walk)) {
            const glm::vec3 p = tour.cub();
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
    if (openHiddenWindow() == nullptr) {
        std::cerr << "no OpenGL 3.3 context: run under xvfb-run\n";
        return 1;
    }
    const std::vector<glm::vec2> mother = loadRoute(kRouteFile, "mother");
    const std::vector<glm::vec2> fall = loadRoute(kRouteFile, "fall");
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
        // Halfway up the climb, looking on up the slope.
        {"climb", {mother[5], mother[6], mother[7], {15.0f, 12.0f}}, {15.5f, 17.0f}, 20.0f},
        // On the plateau, the mother asleep ahead.
        {"mother",
         {mother[8], mother[9], mother[10], mother[11], {3.1f, 27.5f}},
         {-1.7f, 32.0f},
         18.0f},
    };
    bool ok = tourViews(tour, toMother);
    tour.walk({mother[12], mother[13], mother[14]});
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
    // Off the branch's open edge.
    tour.restart();
    tour.walk(fall);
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
