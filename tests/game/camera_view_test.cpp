// The following camera in the real level, as a player turns it along every route of the game:
// the eye stays inside the level and clear of every surface, nothing solid stands between it and
// the cub, the cub never fills more than a third of the screen and is never hidden while the
// player looks level or down.
#include "app/input/PadInput.h"
#include "assets/skinned_pose.h"
#include "model/Model.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "render/Renderer.h"
#include "support/FakePad.h"
#include "support/GameHarness.h"
#include "support/GlContext.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace {

const float kYaws[] = {1.2f, 45.0f, 90.0f, 135.0f, 180.0f, 225.0f, 270.0f, 315.0f};
// From steeply down to well up, as a player turns the mouse; the start view's pitch among them.
const float kPitches[] = {-70.0f, -50.0f, -31.7f, -15.0f, 0.0f, 20.0f, 45.0f};
// Drawn nearly opaque, the cub must not fill more than a third of the screen.
constexpr float kNearlyOpaque = 0.25f; // of fade
// How often the routes stop to look round, in frames.
constexpr int kLookEvery = 20;
// The eye hangs at most this high over the floor it stands above: further down lies the void.
constexpr float kHighestEyeOverFloor = 7.0f;

// What one view shows, measured from the level's own geometry and the cub's posed bounds.
struct View {
    bool overFloor = true;      // the first surface straight below the eye faces up, close by
    bool nearPlaneClear = true; // no surface between the eye and its near plane
    bool lineOfSight = true;    // nothing solid between the eye and the cub's middle
    bool cubOnScreen = true;    // the cub's middle projects inside the picture
    bool cubDrawn = true;       // neither hidden nor faded away
    float screenShare = 0.0f;   // of the picture's area, by the cub's projected bounds
};

class CameraView : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        harness = std::make_unique<GameHarness>();
        // The cub's paws, back, nose and tail in its model's frame, in its first pose.
        const assetcheck::SkinnedPose pose =
            assetcheck::poseAt(harness->level->models.bear.scene, 0.0f);
        cubLow = glm::vec3(1e9f);
        cubHigh = glm::vec3(-1e9f);
        for (const aiVector3D& v : pose.positions) {
            cubLow = glm::min(cubLow, glm::vec3(v.x, v.y, v.z));
            cubHigh = glm::max(cubHigh, glm::vec3(v.x, v.y, v.z));
        }
    }

    Camera& camera() { return *harness->game->camera; }
    Physx& physx() { return *harness->game->physx; }

    void putCubDown(const glm::vec3& foot) {
        physx().playerController->setPosition(glm::dvec3(foot) + glm::dvec3(0.0, 0.251, 0.0));
        harness->frames(30); // standing still: it drops onto the floor and stays
    }

    // Walls, floor and ceiling round a cube of this half size standing on the floor at foot,
    // added to the physics world only.
    void boxIn(const glm::vec3& foot, float h) {
        const float t = 0.1f;
        const glm::vec3 lows[] = {{-h - t, -t, -h - t}, {-h - t, 2 * h, -h - t},
                                  {-h - t, 0, -h - t},  {h, 0, -h - t},
                                  {-h, 0, -h - t},      {-h, 0, h}};
        const glm::vec3 highs[] = {{h + t, 0, h + t},  {h + t, 2 * h + t, h + t},
                                   {-h, 2 * h, h + t}, {h + t, 2 * h, h + t},
                                   {h, 2 * h, -h},     {h, 2 * h, h + t}};
        std::vector<Model> walls;
        for (int i = 0; i < 6; ++i) {
            Mesh mesh;
            const glm::vec3 lo = foot + lows[i];
            const glm::vec3 hi = foot + highs[i];
            for (int c = 0; c < 8; ++c) {
                Vertex v;
                v.position =
                    glm::vec3(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z);
                mesh.vertices.push_back(v);
            }
            mesh.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                            2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
            Model model;
            model.meshes.push_back(mesh);
            model.faceCount = 12;
            walls.push_back(std::move(model));
        }
        physx().createStaticCollision(walls);
    }

    // The first solid surface (level or movable body) on the segment, as the cub's and the
    // camera's queries see it; triggers, the cub and anything only the camera sees do not count.
    bool firstHit(const glm::vec3& a, const glm::vec3& b, glm::vec3& normal, float& distance) {
        const btVector3 from(a.x, a.y, a.z);
        const btVector3 to(b.x, b.y, b.z);
        btCollisionWorld::ClosestRayResultCallback hit(from, to);
        hit.m_collisionFilterGroup = CollisionGroup::Query;
        hit.m_collisionFilterMask = CollisionGroup::Level | CollisionGroup::Body;
        physx().scene->rayTest(from, to, hit);
        if (!hit.hasHit()) {
            return false;
        }
        normal =
            glm::vec3(hit.m_hitNormalWorld.x(), hit.m_hitNormalWorld.y(), hit.m_hitNormalWorld.z());
        distance = hit.m_closestHitFraction * glm::length(b - a);
        return true;
    }
    bool blocked(const glm::vec3& a, const glm::vec3& b) {
        glm::vec3 normal;
        float distance = 0.0f;
        return firstHit(a, b, normal, distance);
    }

    // Whether some surface facing up (a floor, or the top of something standing on one) lies
    // below the point within the given drop.
    bool floorBelow(const glm::vec3& at, float drop) {
        const btVector3 from(at.x, at.y, at.z);
        const btVector3 to(at.x, at.y - drop, at.z);
        btCollisionWorld::AllHitsRayResultCallback hits(from, to);
        hits.m_collisionFilterGroup = CollisionGroup::Query;
        hits.m_collisionFilterMask = CollisionGroup::Level | CollisionGroup::Body;
        physx().scene->rayTest(from, to, hits);
        for (int i = 0; i < hits.m_hitNormalWorld.size(); ++i) {
            if (hits.m_hitNormalWorld[i].y() > 0.3f) {
                return true;
            }
        }
        return false;
    }

    // The view the camera shows now, after the game's own view and projection.
    View look() {
        Camera& cam = camera();
        const glm::mat4 view = cam.viewMatrix();
        const glm::mat4 projection = cameraProjection(cam.zoom, harness->game->settings.width,
                                                      harness->game->settings.height);
        const glm::vec3 eye = cam.position;
        const Player& cub = *harness->game->player;
        View v;

        v.overFloor = floorBelow(eye, kHighestEyeOverFloor);

        const std::array<glm::vec3, 4> corners = cam.nearPlaneCorners();
        for (int i = 0; i <= 4 && v.nearPlaneClear; ++i) {
            for (int j = 0; j <= 4 && v.nearPlaneClear; ++j) {
                const glm::vec3 bottom = corners[0] + (i / 4.0f) * (corners[1] - corners[0]);
                const glm::vec3 top = corners[3] + (i / 4.0f) * (corners[2] - corners[3]);
                v.nearPlaneClear = !blocked(eye, eye + bottom + (j / 4.0f) * (top - bottom));
            }
        }
        for (int k = 0; k < 4 && v.nearPlaneClear; ++k) {
            v.nearPlaneClear = !blocked(eye + corners[k], eye + corners[(k + 1) % 4]);
        }

        const glm::vec3 middle =
            glm::vec3(cub.modelMatrix * glm::vec4(0.5f * (cubLow + cubHigh), 1));
        v.lineOfSight = !blocked(eye, middle);
        const glm::vec4 clipMiddle = projection * view * glm::vec4(middle, 1.0f);
        v.cubOnScreen = clipMiddle.w > 0.0f && std::abs(clipMiddle.x) < clipMiddle.w &&
                        std::abs(clipMiddle.y) < clipMiddle.w;
        v.cubDrawn = !cam.eyeInsideCub && cam.cubFade < 1.0f;

        glm::vec2 low(1e9f);
        glm::vec2 high(-1e9f);
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 local((c & 1) ? cubHigh.x : cubLow.x, (c & 2) ? cubHigh.y : cubLow.y,
                                  (c & 4) ? cubHigh.z : cubLow.z);
            const glm::vec4 clip = projection * view * cub.modelMatrix * glm::vec4(local, 1.0f);
            if (clip.w <= cam.nearPlane) {
                low = glm::vec2(-1.0f); // a corner at or behind the eye: the cub fills the view
                high = glm::vec2(1.0f);
                break;
            }
            low = glm::min(low, glm::vec2(clip) / clip.w);
            high = glm::max(high, glm::vec2(clip) / clip.w);
        }
        const glm::vec2 size = glm::clamp(high, -1.0f, 1.0f) - glm::clamp(low, -1.0f, 1.0f);
        v.screenShare = std::max(size.x, 0.0f) * std::max(size.y, 0.0f) / 4.0f;
        return v;
    }

    // Turns the camera to every yaw of the table at each of the pitches where the cub stands and
    // hands each view to check(cub, view, yaw, pitch, where), then turns it back the way the player
    // had it. A cub that walked off the level is outside it, and the camera with it: false, nothing
    // looked at.
    template <size_t N, typename Check>
    bool sweepViews(const float (&pitches)[N], const std::string& where, Check&& check) {
        const glm::vec3 cub = harness->cubPosition();
        if (!floorBelow(cub, 1.0f)) {
            return false;
        }
        Camera& cam = camera();
        const float yaw = cam.yaw;
        const float pitch = cam.pitch;
        for (const float y : kYaws) {
            for (const float p : pitches) {
                cam.yaw = y;
                cam.pitch = p;
                cam.updateVectors();
                const View v = look();
                std::ostringstream at;
                at << where << " (cub at " << cub.x << " " << cub.y << " " << cub.z << "), yaw "
                   << y << ", pitch " << p << ", eye " << cam.position.x << " " << cam.position.y
                   << " " << cam.position.z;
                ++views;
                check(cub, v, y, p, at.str());
            }
        }
        cam.yaw = yaw;
        cam.pitch = pitch;
        cam.updateVectors();
        return true;
    }

    // Every yaw and pitch of the table where the cub stands, each view checked.
    void lookAround(const std::string& where) {
        Camera& cam = camera();
        sweepViews(kPitches, where,
                   [&](const glm::vec3& cub, const View& v, float, float p, const std::string& at) {
                       maxShare = std::max(maxShare, v.screenShare);
                       if (p <= 0.0f) {
                           maxFadeLookingDown = std::max(maxFadeLookingDown, cam.cubFade);
                       }
                       minDistance = std::min(minDistance, glm::length(cam.position - cub));
                       fault("eye under a floor or outside the level", !v.overFloor, at);
                       fault("a surface inside the near plane", !v.nearPlaneClear, at);
                       fault("something solid between the eye and the cub", !v.lineOfSight, at);
                       // Where the eye must come closer than reads well the cub fades instead of
                       // the view turning away from the player's look: only a nearly opaque cub
                       // counts.
                       const bool opaque = !cam.eyeInsideCub && cam.cubFade < kNearlyOpaque;
                       fault("a nearly opaque cub fills more than a third of the screen",
                             opaque && v.screenShare > 1.0f / 3.0f, at);
                       if (p <= 0.0f) {
                           const bool room =
                               glm::length(cam.position - cub) >= CameraArm::kReadableDistance;
                           fault("cub hidden looking level or down",
                                 (opaque && !v.cubOnScreen) || (!v.cubDrawn && room), at);
                       }
                   });
    }

    void fault(const std::string& what, bool happened, const std::string& where) {
        if (happened) {
            std::vector<std::string>& list = faults[what];
            list.push_back(where);
        }
    }

    void expectNoFaults() {
        for (const auto& [what, where] : faults) {
            std::ostringstream first;
            for (size_t i = 0; i < where.size() && i < 5; ++i) {
                first << "\n  " << where[i];
            }
            ADD_FAILURE() << what << ": " << where.size() << " of " << views << " views"
                          << first.str();
        }
    }

    // Walks a route as the player does (mouse towards the next waypoint, W held) and looks round
    // every kLookEvery frames; false when the cub did not get through.
    bool walkAndLookAround(const std::string& name) {
        const std::vector<glm::vec2>& points = harness->routes.at(name);
        harness->tap(GLFW_KEY_F2); // from the spawn, with the start view
        harness->frame();
        size_t next = 0;
        harness->keyEvent(GLFW_KEY_W, GLFW_PRESS);
        for (int f = 0; f < 3000 && next < points.size() && !harness->status().frozen; ++f) {
            const glm::vec3 p = harness->cubPosition();
            if (glm::length(glm::vec2(p.x, p.z) - points[next]) < 0.2f) {
                ++next;
                continue;
            }
            harness->faceTowards(points[next]);
            harness->frame();
            if (f % kLookEvery == 0) {
                lookAround("route " + name);
            }
        }
        harness->keyEvent(GLFW_KEY_W, GLFW_RELEASE);
        return next == points.size();
    }

    std::unique_ptr<GameHarness> harness;
    glm::vec3 cubLow{0.0f};
    glm::vec3 cubHigh{0.0f};
    std::map<std::string, std::vector<std::string>> faults;
    int views = 0;
    float maxShare = 0.0f;
    float maxFadeLookingDown = 0.0f;
    float minDistance = 1e9f;
};

// The player's heading on screen: the drawn view's direction seen from above, in degrees.
float headingOf(const glm::vec3& front) {
    return glm::degrees(std::atan2(front.z, front.x));
}

// How far apart two headings are, signed, in -180 ... 180 degrees.
float headingDifference(float a, float b) {
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d < -180.0f) {
        d += 360.0f;
    }
    return d;
}

// The frame rates the camera is played at where it is pressed.
const float kRates[] = {20.0f, 60.0f, 240.0f};
// Where the cub is pressed into what stands beside the route, the view is turned to every yaw of
// the table and these pitches.
const float kPressPitches[] = {-60.0f, -31.7f, -10.0f, 15.0f, 40.0f};
constexpr float kWalkBetweenPresses = 0.75f; // seconds
constexpr float kPressFor = 1.0f;            // seconds each side
constexpr float kMouseTurn = 10.0f;          // degrees
constexpr float kHeadingTolerance = 2.0f;
// A few degrees of look up or down move the drawn view that way by at least this share of them.
constexpr float kPitchNudge = 3.0f; // degrees
constexpr float kLeastPitchShare = 0.1f;
constexpr float kSteepestView = 89.0f; // degrees up or down
constexpr float kSteepMargin = 3.0f;

// The drawn view's elevation, in degrees: up is positive.
float pitchOf(const glm::vec3& front) {
    return glm::degrees(std::asin(std::clamp(front.y, -1.0f, 1.0f)));
}

class CameraPressed : public CameraView, public testing::WithParamInterface<float> {
protected:
    float rate() const { return GetParam(); }

    glm::vec3 cubMiddle() const {
        return harness->game->player->drawnPosition + glm::vec3(0.0f, 0.08f, 0.0f);
    }

    // After each frame: W walks where the screen points, and how far the arm moved since the
    // last frame (the frame after the cub was put back counts for nothing).
    void afterFrame(const std::string& where) {
        const Camera& cam = camera();
        if (cam.overlayView || harness->status().frozen) {
            armKnown = false;
            return;
        }
        ++frames;
        const glm::vec3 forward = -harness->game->player->forwardAxis;
        if (std::abs(headingDifference(headingOf(cam.front), headingOf(forward))) >
            kHeadingTolerance) {
            ++disagreeingFrames;
            fault("W walks away from where the screen points", true, where);
        }
        const float arm = glm::length(cam.position - cubMiddle());
        if (armKnown) {
            (pressing ? pressedSteps : walkingSteps).push_back(std::abs(arm - lastArm));
        }
        lastArm = arm;
        armKnown = true;
    }

    void frame(const std::string& where) {
        harness->frame();
        afterFrame(where);
    }

    // The next view as the frame places it, a frame's time after the last.
    void placeView() {
        camera().elapse(1.0f / rate());
        camera().viewMatrix();
    }

    // Turns the view by the given mouse movement, in degrees of yaw and pitch (up positive),
    // through the window's cursor handler, and places the next view as the frame would.
    void mouseLook(float yawDegrees, float pitchDegrees) {
        InputState& input = harness->game->input;
        const double perPixel = camera().mouseSensitivity * input.options.mouseSensitivity;
        // Screen y grows downwards: the pointer moving up looks up.
        handleCursor(input, static_cast<double>(input.lastX) + yawDegrees / perPixel,
                     static_cast<double>(input.lastY) - pitchDegrees / perPixel);
        placeView();
    }

    // Holds the pad's right stick at (x, y) for the given frames, through the game's own pad
    // handling after each frame, each followed by the next view.
    void holdRightStick(float x, float y, int count, const std::function<void()>& eachFrame) {
        FakePad pad;
        pad.state.axes[GLFW_GAMEPAD_AXIS_RIGHT_X] = x;
        pad.state.axes[GLFW_GAMEPAD_AXIS_RIGHT_Y] = y;
        for (int f = 0; f < count; ++f) {
            handlePad(harness->game->input, pad, harness->keys, *harness, 1.0f / rate());
            placeView();
            eachFrame();
        }
        pad.state = PadState();
        handlePad(harness->game->input, pad, harness->keys, *harness, 1.0f / rate());
    }

    // The stick deflection, and for how many frames, that turns the view by `degrees` at this
    // frame rate; the look's dead zone is counted back in.
    std::pair<float, int> stickFor(float degrees) const {
        const float most = kLookRate / rate(); // degrees a frame at full deflection
        const int count = static_cast<int>(std::ceil(degrees / most - 1e-4f));
        const float deflection = degrees / (most * static_cast<float>(count));
        return {kLookDeadZone + (1.0f - kLookDeadZone) * deflection, count};
    }

    // A few degrees of mouse, then (withStick) of the pad's stick, up and down and back: every
    // frame of it moves the drawn view's pitch the way the player looked.
    void nudgePitch(const std::string& at, bool withStick) {
        Camera& cam = camera();
        placeView(); // this view as the frame after the player stopped turning draws it
        float drawn = pitchOf(cam.front);
        auto moved = [&](float wanted, const char* by) {
            const float now = pitchOf(cam.front);
            const float way = wanted > 0.0f ? 1.0f : -1.0f;
            // No view looks past straight up or down, and an arm standing off a wall in front of
            // the cub stops a little short of it: within a few degrees, the view may stay.
            const float room = kSteepestView - way * drawn - kSteepMargin;
            fault(std::string("a few degrees of ") + by +
                      " up or down did not move the view that way",
                  (now - drawn) * way < std::min(kLeastPitchShare * std::abs(wanted), room), at);
            drawn = now;
        };
        for (const float nudge : {kPitchNudge, -kPitchNudge, -kPitchNudge, kPitchNudge}) {
            mouseLook(0.0f, nudge);
            moved(nudge, "mouse");
        }
        if (!withStick) {
            return;
        }
        const auto [push, count] = stickFor(kPitchNudge);
        const float perFrame = kPitchNudge / static_cast<float>(count);
        // Stick y grows downwards: pushing up looks up.
        for (const float up : {1.0f, -1.0f, -1.0f, 1.0f}) {
            holdRightStick(0.0f, -up * push, count, [&] { moved(up * perFrame, "stick"); });
        }
    }

    // Every yaw of the table at the pressed pitches: the drawn heading is the player's, the eye
    // stays in the level, nothing solid hides a drawn cub, a nearly opaque cub stays small, ten
    // degrees of mouse or of the pad's stick turn the drawn view by ten degrees, and a few
    // degrees up or down move it up or down on every frame.
    void lookAroundPressed(const std::string& where) {
        Camera& cam = camera();
        InputState& input = harness->game->input;
        const float lastX = input.lastX;
        const float lastY = input.lastY;
        const bool looked = sweepViews(
            kPressPitches, where,
            [&](const glm::vec3&, const View& v, float y, float, const std::string& at) {
                const float off = std::abs(headingDifference(headingOf(cam.front), y));
                turnedViews += off > kHeadingTolerance ? 1 : 0;
                turnedFar += off > 10.0f ? 1 : 0;
                mostTurned = std::max(mostTurned, off);
                fault("drawn heading away from the player's yaw", off > kHeadingTolerance, at);
                fault("eye under a floor or outside the level", !v.overFloor, at);
                fault("something solid between the eye and the drawn cub",
                      v.cubDrawn && !v.lineOfSight, at);
                const bool opaque = !cam.eyeInsideCub && cam.cubFade < kNearlyOpaque;
                fault("a nearly opaque cub fills more than a third of the screen",
                      opaque && v.screenShare > 1.0f / 3.0f, at);
                const float before = headingOf(cam.front);
                mouseLook(kMouseTurn, 0.0f);
                const float turned = headingDifference(headingOf(cam.front), before);
                fault("ten degrees of mouse did not turn the view by ten",
                      std::abs(turned - kMouseTurn) > kHeadingTolerance, at);
                handleCursor(input, lastX, lastY);
                // The stick turns half a degree a frame at 240 frames a second, so its looks take
                // most of the sweep's frames: they run at every fourth view, which, five pitches
                // to a yaw, still comes to every yaw and every pitch of the table at each press.
                const bool withStick = stickViews++ % 4 == 0;
                if (withStick) {
                    // The same ten degrees on the pad's right stick, at this frame rate.
                    const auto [push, count] = stickFor(kMouseTurn);
                    const float fromPad = headingOf(cam.front);
                    holdRightStick(push, 0.0f, count, [] {});
                    const float padTurned = headingDifference(headingOf(cam.front), fromPad);
                    fault("ten degrees of the pad's stick did not turn the view by ten",
                          std::abs(padTurned - kMouseTurn) > kHeadingTolerance, at);
                    cam.yaw = y;
                    cam.updateVectors();
                }
                nudgePitch(at, withStick);
                handleCursor(input, lastX, lastY);
            });
        if (looked) {
            cam.viewMatrix();
            armKnown = false;
        }
    }

    // Puts the cub back where it stood; once its drawn place has caught up, the arm settles
    // there as after any jump of the cub, and its change counts for nothing.
    void putBack(const glm::dvec3& at) {
        physx().playerController->setPosition(at);
        harness->frames(std::max(2, static_cast<int>(rate() / 30.0f)));
        camera().viewMatrix();
        armKnown = false;
    }

    // Holds a sideways key for about a second, pressing the cub into what stands on that side;
    // at an open edge it stops on the floor's side instead of falling.
    void pressSideways(int key, const std::string& where) {
        const int count = static_cast<int>(std::lround(kPressFor * rate()));
        glm::dvec3 onFloor = physx().playerController->getPosition();
        harness->status().life = 100; // hazards beside the way do not end the walk
        harness->keyEvent(key, GLFW_PRESS);
        pressing = true;
        for (int f = 0; f < count && !harness->status().frozen; ++f) {
            frame(where);
            if (!floorBelow(harness->cubPosition(), 0.6f)) {
                putBack(onFloor);
                break;
            }
            onFloor = physx().playerController->getPosition();
        }
        harness->keyEvent(key, GLFW_RELEASE);
        pressing = false;
    }

    // Walks the route as the player does and, every kWalkBetweenPresses seconds, presses the cub
    // into both sides and looks round there; the cub goes back to where it left the route.
    void walkPressAndLook(const std::string& name) {
        const std::vector<glm::vec2>& points = harness->routes.at(name);
        harness->tap(GLFW_KEY_F2);
        harness->frame();
        armKnown = false;
        size_t next = 0;
        const int walkFrames = static_cast<int>(std::lround(kWalkBetweenPresses * rate()));
        const std::string where = "route " + name;
        harness->keyEvent(GLFW_KEY_W, GLFW_PRESS);
        for (int f = 0; f < 300 * static_cast<int>(rate()) && next < points.size() &&
                        !harness->status().frozen;
             ++f) {
            const glm::vec3 p = harness->cubPosition();
            if (glm::length(glm::vec2(p.x, p.z) - points[next]) < 0.2f) {
                ++next;
                continue;
            }
            harness->faceTowards(points[next]);
            frame(where);
            if (f % walkFrames != walkFrames - 1) {
                continue;
            }
            harness->keyEvent(GLFW_KEY_W, GLFW_RELEASE);
            const glm::dvec3 onRoute = physx().playerController->getPosition();
            for (const int key : {GLFW_KEY_A, GLFW_KEY_D}) {
                pressSideways(key, where);
                if (harness->status().frozen) {
                    break;
                }
                lookAroundPressed(where +
                                  (key == GLFW_KEY_A ? ", pressed left" : ", pressed right"));
                putBack(onRoute);
            }
            harness->keyEvent(GLFW_KEY_W, GLFW_PRESS);
        }
        harness->keyEvent(GLFW_KEY_W, GLFW_RELEASE);
    }

    // The given share (0 ... 1) of the arm's frame-to-frame changes is at most this.
    static float percentile(const std::vector<float>& steps, float share) {
        if (steps.empty()) {
            return 0.0f;
        }
        std::vector<float> sorted = steps;
        const size_t at = std::min(sorted.size() - 1,
                                   static_cast<size_t>(share * static_cast<float>(sorted.size())));
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(at), sorted.end());
        return sorted[at];
    }

    // How far the arm moved from frame to frame while walking the route, and while pressed.
    std::vector<float> walkingSteps;
    std::vector<float> pressedSteps;
    bool pressing = false;
    float lastArm = 0.0f;
    bool armKnown = false;
    int frames = 0;
    int disagreeingFrames = 0;
    int turnedViews = 0;
    int turnedFar = 0;
    float mostTurned = 0.0f;
    size_t stickViews = 0; // views looked round so far, of which every fourth on the stick
};

TEST_P(CameraPressed, TheLookStaysThePlayersPressedIntoWhatStandsBesideEveryRoute) {
    ASSERT_FALSE(harness->routes.empty());
    harness->frameTime = 1.0f / rate();
    for (const auto& route : harness->routes) {
        walkPressAndLook(route.first);
    }
    std::cout << rate() << " fps: " << views << " views pressed along " << harness->routes.size()
              << " routes; " << turnedViews << " turned more than 2 degrees, " << turnedFar
              << " more than 10, most " << mostTurned << "; " << disagreeingFrames << " of "
              << frames << " frames with W and the screen apart; arm change per frame, 99th "
              << "percentile and largest: walking " << percentile(walkingSteps, 0.99f) << ", "
              << percentile(walkingSteps, 1.0f) << " (" << walkingSteps.size()
              << " frames), pressed " << percentile(pressedSteps, 0.99f) << ", "
              << percentile(pressedSteps, 1.0f) << " (" << pressedSteps.size() << " frames)\n";
    EXPECT_GT(views, 2000);
    expectNoFaults();
}

INSTANTIATE_TEST_SUITE_P(FrameRates, CameraPressed, testing::ValuesIn(kRates),
                         [](const testing::TestParamInfo<float>& info) {
                             return std::to_string(static_cast<int>(info.param)) + "fps";
                         });

TEST_F(CameraView, KeepsTheCubInViewAlongEveryRoute) {
    ASSERT_FALSE(harness->routes.empty());
    for (const auto& route : harness->routes) {
        // The last leg of some routes ends the game (a hazard, a fall, the mother); the views on
        // the way there still count.
        walkAndLookAround(route.first);
    }
    std::cout << views << " views along " << harness->routes.size() << " routes; largest share "
              << maxShare << ", most faded looking down " << maxFadeLookingDown << ", closest eye "
              << minDistance << "\n";
    EXPECT_GT(views, 2000);
    expectNoFaults();
}

// Where players found the camera at its worst: the cub's rear filling the screen under the timber
// sets, a post covering the view at the ramp's top, the eye on the floor by the crates, the view
// of only floor or from under the path at the top of the slope, the eye outside the level behind
// the side branch's fence, the cub gone at the climb's fence end.
struct Place {
    const char* name;
    glm::vec3 foot; // the cub is put down here and settles onto the floor
};
const Place kPlacesPlayersMet[] = {
    {"the ramp, under the timber sets", {5.4f, 9.9f, -13.0f}},
    {"the ramp's top, by the timber post", {0.9f, 11.7f, -14.9f}},
    {"near the crates", {-5.3f, 12.2f, -12.3f}},
    {"the top of the slope from the room to the hall", {-0.2f, 12.1f, -13.0f}},
    {"the side branch's fence", {1.95f, 12.2f, -24.0f}},
    {"the climb's fence end", {16.4f, 13.3f, 15.6f}},
};

TEST_F(CameraView, KeepsTheCubInViewAtThePlacesPlayersMet) {
    for (const Place& place : kPlacesPlayersMet) {
        putCubDown(place.foot);
        const glm::vec3 cub = harness->cubPosition();
        ASSERT_LT(glm::length(glm::vec2(cub.x - place.foot.x, cub.z - place.foot.z)), 0.05f)
            << place.name;
        ASSERT_LT(std::abs(cub.y - place.foot.y), 0.5f) << place.name << " is not on a floor";
        lookAround(place.name);
    }
    EXPECT_EQ(views, 6 * 8 * 7);
    expectNoFaults();
}

TEST_F(CameraView, TheFirstCursorEventAfterARestartDoesNotTurnTheCamera) {
    harness->walkRoute(std::vector<glm::vec2>{{-6.0f, -16.0f}}); // the mouse turned the camera
    ASSERT_NE(camera().yaw, 1.2f);
    harness->tap(GLFW_KEY_F2);
    harness->frame();
    EXPECT_EQ(camera().yaw, 1.2f);
    // Wherever the pointer is now, its first report after the restart turns nothing.
    handleCursor(harness->game->input, 5000.0, -3000.0);
    EXPECT_EQ(camera().yaw, 1.2f);
    EXPECT_EQ(camera().pitch, -15.0f);
    handleCursor(harness->game->input, 5010.0, -3000.0);
    EXPECT_FLOAT_EQ(camera().yaw, 2.2f);
}

TEST_F(CameraView, ARestartDuringTheFreeCameraReturnsToTheFollowCamera) {
    harness->frame();
    const glm::vec3 following = camera().position;
    harness->tap(GLFW_KEY_F11);
    ASSERT_TRUE(harness->game->input.freeCamera);
    harness->keyEvent(GLFW_KEY_SPACE, GLFW_PRESS); // fly up, away from the cub
    harness->frames(60);
    harness->keyEvent(GLFW_KEY_SPACE, GLFW_RELEASE);
    ASSERT_GT(glm::length(camera().position - following), 4.0f);

    harness->tap(GLFW_KEY_F2);
    harness->frame();
    EXPECT_FALSE(harness->game->input.freeCamera);
    const glm::vec3 spawn = harness->cubPosition() + glm::vec3(0.0f, 0.08f, 0.0f);
    EXPECT_NEAR(glm::length(camera().position - spawn), 3.0f, 1e-3f) << "the eye follows the cub";
    // W walks the cub, not the eye.
    harness->keyEvent(GLFW_KEY_W, GLFW_PRESS);
    harness->frames(30);
    harness->keyEvent(GLFW_KEY_W, GLFW_RELEASE);
    EXPECT_GT(glm::length(harness->cubPosition() + glm::vec3(0.0f, 0.08f, 0.0f) - spawn), 1.0f);
}

// Pixels whose colour differs by more than a few steps in any channel.
int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int count = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) {
        bool differs = false;
        for (size_t k = 0; k < 3; ++k) {
            differs = differs || std::abs(int(a[i + k]) - int(b[i + k])) > 4;
        }
        count += differs ? 1 : 0;
    }
    return count;
}

TEST_F(CameraView, AnEyeInsideTheCubHidesItAndAClearViewShowsIt) {
    harness.reset();
    harness = std::make_unique<GameHarness>(kSharedWindowWidth, kSharedWindowHeight);
    // Without shadows: the hidden cub's shadow stays, and would tell its place in the pictures.
    harness->game->settings.shadow = false;
    Camera& camera = *harness->game->camera;
    Player& cub = *harness->game->player;
    // Boxed in by walls a little wider than the cub, which only the physics world holds (so the
    // pictures show the level), the eye has nowhere to go but into the cub.
    const glm::vec3 foot(-6.0f, 12.0f, -14.0f);
    boxIn(foot, 0.3f);
    camera.yaw = 1.2f;
    camera.pitch = 0.0f;
    camera.updateVectors();
    putCubDown(foot);
    camera.viewMatrix();
    EXPECT_LT(glm::length(harness->cubPosition() - camera.position), 0.45f);
    EXPECT_TRUE(camera.eyeInsideCub);
    harness->frame(true);
    ASSERT_TRUE(camera.eyeInsideCub);
    const std::vector<unsigned char> hidden = readWindow();

    // The same eye, held there by the free camera, sees the cub's body from inside when it is
    // drawn, and what the game drew when the cub stands out of sight.
    harness->game->input.freeCamera = true;
    harness->frame(true);
    ASSERT_FALSE(camera.eyeInsideCub);
    const std::vector<unsigned char> drawn = readWindow();
    const glm::vec3 outOfSight(-4.3f, 15.5f, 26.2f); // on the mother's plateau, far to the side
    cub.position = cub.previousPosition = outOfSight;
    harness->frame(true);
    const std::vector<unsigned char> away = readWindow();
    harness->game->input.freeCamera = false;

    const int pixels = kSharedWindowWidth * kSharedWindowHeight;
    // From inside, the eye looks the player's way (level here), through a part of the cub's body.
    EXPECT_GT(differingPixels(hidden, drawn), pixels / 25) << "the drawn cub is hardly seen";
    EXPECT_LT(differingPixels(hidden, away), pixels / 1000) << "the cub was drawn for the eye";

    camera.resetFollowView();
    putCubDown({-9.27f, 12.1f, -15.95f}); // the spawn, with the start view
    camera.viewMatrix();
    const glm::vec3 middle = harness->cubPosition() + glm::vec3(0.0f, 0.08f, 0.0f);
    EXPECT_NEAR(glm::length(middle - camera.position), 3.0f, 1e-4f);
    EXPECT_FALSE(camera.eyeInsideCub);
}

} // namespace
