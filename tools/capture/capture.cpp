// Plays the real game headless along the way to the mother and saves drawn frames as PNG
// screenshots: the spawn, the ramp, the room, its lamp and its way out, the climb and its edges,
// the mother, the cowboy's corridor and the side branch, the walls by the spawn, a hit, both
// outcome boards, and the pause menu with its options and controls screens. Run it from the repo
// root under Xvfb:
//   SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1600x900x24" build/oskra_capture OUT_DIR
#include "HeadlessGame.h"
#include "HiddenGlContext.h"
#include "ReadmeViews.h"
#include "app/menu/GameMenu.h"
#include "app/menu/MenuLayer.h"
#include "app/menu/MenuRenderer.h"
#include "app/options/AccessibilityOptions.h"

#include "physics/Physx.h"
#include "physics/camera/Camera.h"

#include <GLFW/glfw3.h>
#include <glad/gl.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <functional>
#include <glm/vec2.hpp>
#include <iostream>
#include <map>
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

    // Stands still, turned towards the view's point and looking down at it, then takes a picture.
    void standAndShoot(const View& view) {
        standAndLook(*this, view);
        shoot(view.name);
    }

    void restart() {
        game->input.restartRequested = true;
        frames(2);
    }

    // Draws one frame of the game (and what goes over it) and writes the window's pixels, top row
    // first.
    void shoot(const std::string& name, const std::function<void()>& over = {}) {
        frames(1, true);
        if (over) {
            over();
        }
        write(name, readFrame(), kWidth);
    }

    // The window's pixels, bottom row first.
    static std::vector<unsigned char> readFrame() {
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    void write(const std::string& name, const std::vector<unsigned char>& pixels, int width) {
        const std::string path = outDir_ + "/" + name + ".png";
        stbi_flip_vertically_on_write(1);
        if (stbi_write_png(path.c_str(), width, kHeight, 3, pixels.data(), width * 3) == 0) {
            std::cerr << "could not write " << path << "\n";
            failed_ = true;
            return;
        }
        const glm::vec3 p = cubPosition();
        std::cout << path << "  (cub at " << p.x << " " << p.y << " " << p.z << ")\n";
    }

    // The pause menu over the paused mine, its sound options and the controls screen, steered
    // with the keys as a player does.
    void shootMenus() {
        MenuRenderer renderer;
        renderer.init(nullptr, std::cout);
        GameMenu menu(game->input, host_);
        game->input.menu = &menu;
        auto withMenu = [&] { renderer.draw(menu, "", 0.0f, kWidth, kHeight); };
        tap(GLFW_KEY_2);
        shoot("menu", withMenu);
        tap(GLFW_KEY_DOWN);
        tap(GLFW_KEY_DOWN);
        tap(GLFW_KEY_ENTER); // Options
        tap(GLFW_KEY_ENTER); // Sound
        shoot("options", withMenu);
        tap(GLFW_KEY_BACKSPACE);
        tap(GLFW_KEY_BACKSPACE);
        tap(GLFW_KEY_DOWN);
        tap(GLFW_KEY_ENTER); // Controls
        shoot("controls", withMenu);
        tap(GLFW_KEY_2);
        menu.update();
        game->input.menu = nullptr;
        renderer.shutDown();
    }

    // The Accessibility page at 100 % and 200 % text, then in play with captions on: the mother's
    // snore from the plateau's entrance, and a hit with its caption, the life bar's trail and the
    // hazard markers shown, the HUD the colour-vision sheets check.
    bool shootAccessibility(const std::vector<View>& toMother) {
        MenuRenderer renderer;
        renderer.init(nullptr, std::cout);
        GameMenu menu(game->input, host_);
        game->input.menu = &menu;
        AccessibilityOptions& access = game->input.options.access;
        access.captions = true;
        auto withText = [&] {
            renderer.draw(menu, "", 0.0f, kWidth, kHeight, nullptr, level->run.captions.lines());
        };
        tap(GLFW_KEY_2);
        tap(GLFW_KEY_DOWN);
        tap(GLFW_KEY_DOWN);
        tap(GLFW_KEY_ENTER); // Options
        for (int i = 0; i < 5; ++i) {
            tap(GLFW_KEY_DOWN);
        }
        tap(GLFW_KEY_ENTER); // Accessibility
        shoot("access-menu", withText);
        access.textSize = 200;
        shoot("access-menu-200", withText);
        access.textSize = 100;
        tap(GLFW_KEY_BACKSPACE);
        tap(GLFW_KEY_BACKSPACE);
        tap(GLFW_KEY_2);
        menu.update();

        bool ok = walkIntoTheHallsHazard();
        if (ok) {
            tap(GLFW_KEY_1); // the markers
            frames(20);
            shoot("access-hit", withText);
        }
        restart();
        for (const View& view : toMother) {
            if (!walkRoute(view.walk)) {
                std::cerr << "the cub did not reach the " << view.name << " view\n";
                ok = false;
                break;
            }
            if (std::string(view.name) == "plateau") {
                // Looking past her to the left: she snores ahead on the left.
                standAndLook(*this, View{"", {}, {-8.0f, 32.0f}, view.lookDown});
                shoot("access-snore", withText);
                break;
            }
        }
        game->input.menu = nullptr;
        renderer.shutDown();
        return ok;
    }

    // From a fresh start into the hidden hazard at the hall's east end; false when the cub did
    // not reach it. Stops three frames after the hit.
    bool walkIntoTheHallsHazard() {
        restart();
        const int lifeBefore = status().life;
        const glm::vec2 hazard0(-2.077f, -13.686f);
        bool ok = walkRoute({{-4.0f, -15.0f}});
        keyEvent(GLFW_KEY_W, GLFW_PRESS);
        for (int f = 0; f < 300 && status().life == lifeBefore; ++f) {
            faceTowards(hazard0);
            frames(1);
        }
        keyEvent(GLFW_KEY_W, GLFW_RELEASE);
        if (status().life == lifeBefore) {
            std::cerr << "the cub did not reach the hazard\n";
            return false;
        }
        frames(3);
        return ok;
    }

    // The Options menu's Assist page with hints, hold to walk and a slower game chosen by the
    // keys, then the play screen beside the hall's hidden hazard with the hint off and on, the
    // "Assist on" mark in the corner.
    bool shootAssist() {
        MenuRenderer renderer;
        renderer.init(nullptr, std::cout);
        GameMenu menu(game->input, host_);
        game->input.menu = &menu;
        auto withMenu = [&] {
            renderer.cornerMark =
                menu.isOpen() || !game->input.options.assist.anyOn() ? "" : kAssistMark;
            renderer.draw(menu, "", 0.0f, kWidth, kHeight);
        };
        frames(30);
        walkRoute({{-3.8f, -14.0f}});
        // The hazard ahead and to the left, clear of the cub.
        faceTowards(glm::vec2(-2.3f, -15.4f));
        frames(20);
        shoot("assist-hint-off", withMenu);
        tap(GLFW_KEY_2);
        for (int i = 0; i < 2; ++i) {
            tap(GLFW_KEY_DOWN);
        }
        tap(GLFW_KEY_ENTER); // Options
        for (int i = 0; i < 6; ++i) {
            tap(GLFW_KEY_DOWN);
        }
        tap(GLFW_KEY_ENTER); // Assist
        tap(GLFW_KEY_RIGHT);
        tap(GLFW_KEY_RIGHT);
        tap(GLFW_KEY_RIGHT); // game speed 70 %
        tap(GLFW_KEY_DOWN);
        tap(GLFW_KEY_DOWN);
        tap(GLFW_KEY_ENTER); // hazard hints
        tap(GLFW_KEY_DOWN);
        tap(GLFW_KEY_ENTER); // hold to walk
        tap(GLFW_KEY_UP);
        const bool onPage = menu.page() == MenuPage::AssistOptions;
        shoot("assist-menu", withMenu);
        tap(GLFW_KEY_2);
        menu.update();
        frames(1);
        shoot("assist-hint", withMenu);
        game->input.menu = nullptr;
        renderer.shutDown();
        return onPage && game->input.options.assist.hazardHints &&
               game->input.options.assist.gameSpeed == 70;
    }

    bool failed() const { return failed_; }

private:
    // The tool changes no choice, so nothing is ever saved.
    class NoSaving : public MenuHost {
    public:
        void requestClose() override {}
        void setFullscreen(bool, int, int) override {}
        void setWindowSize(int, int) override {}
        std::vector<std::pair<int, int>> windowSizes() const override { return {}; }
        std::string saveChoices() override { return "the capture tool saves nothing"; }
    };

    std::string outDir_;
    bool failed_ = false;
    NoSaving host_;
};

// Where players found the follow camera at its worst, with the way they were looking.
struct Place {
    const char* name;
    glm::vec3 foot;
    float yaw;
    float pitch;
};
const Place kPlaces[] = {
    {"place-ramp-timber-sets", {5.4f, 9.9f, -13.0f}, 1.2f, -15.0f},
    {"place-ramp-top-post", {0.9f, 11.7f, -14.9f}, 135.0f, -15.0f},
    {"place-crates", {-5.3f, 12.2f, -12.3f}, -90.0f, 20.0f},
    {"place-slope-top", {-0.2f, 12.1f, -13.0f}, 90.0f, 0.0f},
    {"place-branch-fence", {1.95f, 12.2f, -24.0f}, 180.0f, -31.7f},
    {"place-climb-fence-end", {16.4f, 13.3f, 15.6f}, 180.0f, -31.7f},
};

// Tight places where the cub, pressed into what stands beside the way, left the follow camera
// no room behind it: a corner of the hall, the climb's fence, the side branch.
const Place kTightPlaces[] = {
    {"tight-hall-corner", {-10.9f, 12.1f, -17.4f}, 90.0f, -31.7f},
    {"tight-climb-fence", {17.22f, 13.12f, 15.65f}, 135.0f, -31.7f},
    {"tight-branch", {-7.9f, 12.1f, -24.1f}, 1.2f, -31.7f},
};

// Puts the cub down at the place and turns the camera the way the player looked there.
void putDownAndTurn(Tour& tour, const Place& place) {
    tour.game->physx->playerController->setPosition(glm::dvec3(place.foot) +
                                                    glm::dvec3(0.0, 0.251, 0.0));
    tour.frames(30);
    tour.game->camera->yaw = place.yaw;
    tour.game->camera->pitch = place.pitch;
    tour.game->camera->updateVectors();
    tour.frames(2);
}

// The picture at each place.
template <size_t N> void shootPlaces(Tour& tour, const Place (&places)[N]) {
    for (const Place& place : places) {
        putDownAndTurn(tour, place);
        tour.shoot(place.name);
    }
}

// Pressed into the start hall's corner, the player looks up in steps by mouse: each look moves
// the view up, the eye coming in towards the cub where the walls hold it.
void shootLookUp(Tour& tour) {
    putDownAndTurn(tour, kTightPlaces[0]);
    int step = 0;
    for (const float pitch : {-31.7f, -15.0f, 0.0f, 15.0f}) {
        tour.lookDown(-pitch);
        tour.frames(1);
        tour.shoot("lookup-" + std::to_string(step++));
    }
}

// Two frames of the same size side by side, bottom rows first.
std::vector<unsigned char> sideBySide(const std::vector<unsigned char>& left,
                                      const std::vector<unsigned char>& right) {
    const size_t row = static_cast<size_t>(kWidth) * 3;
    std::vector<unsigned char> both;
    both.reserve(left.size() * 2);
    for (size_t y = 0; y < static_cast<size_t>(kHeight); ++y) {
        both.insert(both.end(), left.begin() + y * row, left.begin() + (y + 1) * row);
        both.insert(both.end(), right.begin() + y * row, right.begin() + (y + 1) * row);
    }
    return both;
}

// Every quality at the README's views, paused so that only the quality differs: one picture per
// view and quality, and per quality the room beside the design's (design left).
bool shootQualities(Tour& tour, const std::map<std::string, std::vector<glm::vec2>>& routes) {
    const auto atView = [&](const std::string& view) {
        tour.tap(GLFW_KEY_2);
        tour.frames(120); // the camera's arm comes to rest
        std::vector<unsigned char> design;
        for (Quality quality : kQualities) {
            tour.game->settings.quality = quality;
            tour.frames(1, true);
            const std::vector<unsigned char> frame = Tour::readFrame();
            const std::string name = qualityName(quality);
            tour.write("quality-" + view + "-" + name, frame, kWidth);
            if (quality == Quality::Design) {
                design = frame;
            } else if (view == "room") {
                tour.write("quality-" + name, sideBySide(design, frame), 2 * kWidth);
            }
        }
        tour.game->settings.quality = Quality::Design;
        tour.tap(GLFW_KEY_2);
    };
    return visitReadmeViews(tour, routes, atView);
}

// Walks each view's leg and takes its picture; false at the first leg the cub cannot finish.
bool tourViews(Tour& tour, const std::vector<View>& views) {
    for (const View& view : views) {
        if (!tour.walkRoute(view.walk)) {
            const glm::vec3 p = tour.cubPosition();
            std::cerr << "the cub did not reach the " << view.name << " view (stopped at " << p.x
                      << " " << p.y << " " << p.z << ")\n";
            return false;
        }
        tour.standAndShoot(view);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string outDir = argc > 1 ? argv[1] : "build/screenshots";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The quality pictures show the game's own window, which has no multisampling.
    const bool quality = argc > 2 && std::string(argv[2]) == "quality";
    if (openHiddenGlContext(kWidth, kHeight, "Oskra capture", quality ? 0 : 4) == nullptr) {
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
    if (argc > 2 && std::string(argv[2]) == "places") {
        shootPlaces(tour, kPlaces);
        return tour.failed() ? 1 : 0;
    }
    if (argc > 2 && std::string(argv[2]) == "tight") {
        shootPlaces(tour, kTightPlaces);
        return tour.failed() ? 1 : 0;
    }
    if (argc > 2 && std::string(argv[2]) == "lookup") {
        shootLookUp(tour);
        return tour.failed() ? 1 : 0;
    }
    if (argc > 2 && std::string(argv[2]) == "assist") {
        return tour.shootAssist() && !tour.failed() ? 0 : 1;
    }
    if (quality) {
        return shootQualities(tour, routes) && !tour.failed() ? 0 : 1;
    }
    if (argc > 2 && std::string(argv[2]) == "access") {
        return tour.shootAccessibility(viewsToMother(mother)) && !tour.failed() ? 0 : 1;
    }
    tour.frames(30);
    tour.shoot("spawn");
    tour.shootMenus();

    bool ok = tourViews(tour, viewsToMother(mother));
    tour.walkRoute({mother[12], mother[13], mother[14]});
    tour.frames(10);
    ok = ok && tour.status().outcome == Outcome::Won;
    if (tour.status().outcome == Outcome::Won) {
        tour.shoot("win");
    }

    // The side branch (the cowboy on his beat, then the dim far end) and the corner where the
    // hall's walls meet the branch's, each from a fresh start.
    for (const View& view : viewsFromSpawn()) {
        tour.restart();
        ok = tourViews(tour, {view}) && ok;
    }
    // Into the hidden hazard at the hall's east end: the moment of the hit.
    if (tour.walkIntoTheHallsHazard()) {
        tour.shoot("hit");
    } else {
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
