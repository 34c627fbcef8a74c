// The camera's arm against simple shapes: it hangs back against the view in the open, swings up
// over the cub when a wall stands close, down under a low ceiling, shortens behind a post, rests
// on the floor looking up, fades the cub only where no way is readable, keeps the player's
// heading everywhere, holds still past a row of posts and eases back by frame time.
#include "physics/camera/CameraArm.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr float kFollow = 3.0f;
constexpr float kHalfFov = 22.5f;
const glm::vec3 kCub(0.0f, 0.0f, 0.0f);

glm::vec3 viewDirection(float yaw, float pitch) {
    const float y = glm::radians(yaw);
    const float p = glm::radians(pitch);
    return {std::cos(y) * std::cos(p), std::sin(p), std::sin(y) * std::cos(p)};
}

// Solid half-spaces (behind a plane) and upright posts, for the probe as a point.
struct Shapes {
    struct Plane {
        glm::vec3 point;
        glm::vec3 normal; // towards the free side
    };
    struct Post {
        glm::vec2 centre; // x, z
        float radius;
    };
    std::vector<Plane> planes;
    std::vector<Post> posts;

    float operator()(const glm::vec3& origin, const glm::vec3& direction, float length) const {
        float free = length;
        for (const Plane& p : planes) {
            const float closing = -glm::dot(direction, p.normal);
            if (closing > 0.0f) {
                free =
                    std::min(free, std::max(0.0f, glm::dot(origin - p.point, p.normal)) / closing);
            }
        }
        for (const Post& post : posts) {
            const glm::vec2 o = glm::vec2(origin.x, origin.z) - post.centre;
            const glm::vec2 d(direction.x, direction.z);
            const float a = glm::dot(d, d);
            const float b = glm::dot(o, d);
            const float c = glm::dot(o, o) - post.radius * post.radius;
            const float disc = b * b - a * c;
            if (a > 1e-9f && disc >= 0.0f) {
                const float t = (-b - std::sqrt(disc)) / a;
                if (t >= 0.0f) {
                    free = std::min(free, t);
                }
            }
        }
        return free;
    }
};

ArmView place(CameraArm& arm, const Shapes& shapes, float yaw, float pitch, float elapsed = -1.0f) {
    return arm.place(kCub, kCub, yaw, pitch, kFollow, kHalfFov, elapsed, std::cref(shapes));
}

// The view looks at the cub (the target sits on the line of sight).
void expectLooksAtCub(const ArmView& v) {
    EXPECT_NEAR(glm::length(glm::cross(glm::normalize(kCub - v.eye), v.front)), 0.0f, 1e-4f);
    EXPECT_GT(glm::dot(kCub - v.eye, v.front), 0.0f);
}

TEST(CameraArm, InTheOpenHangsBackAgainstThePlayersView) {
    const Shapes open;
    for (const float yaw : {1.2f, 90.0f, 200.0f}) {
        for (const float pitch : {-89.0f, -31.7f, 0.0f, 45.0f}) {
            CameraArm arm;
            const ArmView v = place(arm, open, yaw, pitch);
            const glm::vec3 front = viewDirection(yaw, pitch);
            EXPECT_NEAR(glm::length(v.eye - (kCub - kFollow * front)), 0.0f, 1e-4f)
                << yaw << " " << pitch;
            EXPECT_NEAR(glm::length(v.front - front), 0.0f, 1e-4f);
            EXPECT_EQ(v.raise, 0.0f);
            EXPECT_EQ(CameraArm::fadeFor(v.length), 0.0f);
        }
    }
}

TEST(CameraArm, AWallCloseBehindSwingsTheEyeUpOverTheCub) {
    for (const float wall : {0.3f, 0.8f, 1.2f}) {
        Shapes shapes;
        shapes.planes.push_back({{-wall, 0, 0}, {1, 0, 0}});
        CameraArm arm;
        const ArmView v = place(arm, shapes, 0.0f, 0.0f); // looking along +x, the wall behind
        // Readable and in front of the wall, raised no more than the search's last halving
        // above the least swing that clears (cos e = wall / readable).
        EXPECT_GE(v.length, CameraArm::kReadableDistance) << wall;
        EXPECT_GE(v.eye.x, -wall - 1e-4f);
        const float least = glm::degrees(std::acos(wall / CameraArm::kReadableDistance));
        EXPECT_GE(v.raise, least - 1e-3f) << wall;
        EXPECT_LE(v.raise, least + 2.5f) << wall;
        EXPECT_GT(v.eye.y, 0.0f);
        EXPECT_NEAR(v.eye.z, 0.0f, 1e-5f) << "the arm swings straight up, never round";
        expectLooksAtCub(v);
    }
    // A wall far enough behind only shortens the arm, on the line of sight.
    Shapes far;
    far.planes.push_back({{-2.0f, 0, 0}, {1, 0, 0}});
    CameraArm arm;
    const ArmView v = place(arm, far, 0.0f, -20.0f);
    EXPECT_EQ(v.raise, 0.0f);
    EXPECT_NEAR(v.eye.x, -2.0f, 1e-4f);
    expectLooksAtCub(v);
}

TEST(CameraArm, UnderALowCeilingTheArmSwingsDownAndBehindAPostItShortens) {
    Shapes low;
    low.planes.push_back({{0, 0.4f, 0}, {0, -1, 0}}); // a beam just over the cub
    low.planes.push_back({{0, -0.3f, 0}, {0, 1, 0}}); // the floor
    CameraArm arm;
    ArmView v = place(arm, low, 0.0f, -60.0f);
    EXPECT_LT(v.raise, 0.0f);
    EXPECT_GE(v.length, CameraArm::kReadableDistance);
    EXPECT_LE(v.eye.y, 0.4f);
    EXPECT_GE(v.eye.y, -0.3f);
    expectLooksAtCub(v);

    // A post right behind the cub, floor to beam: no swing gets past it, and turning round the
    // cub would take the heading from the player, so the eye comes in front of the post and the
    // cub fades.
    Shapes post = low;
    post.posts.push_back({{-0.45f, 0.0f}, 0.15f});
    CameraArm shortened;
    v = place(shortened, post, 0.0f, 0.0f);
    EXPECT_GE(v.eye.x, -0.3f - 1e-4f);
    EXPECT_NEAR(v.eye.z, 0.0f, 1e-5f);
    EXPECT_LT(v.length, CameraArm::kReadableDistance);
    EXPECT_GT(CameraArm::fadeFor(v.length), 0.0f);
    EXPECT_NEAR(v.front.z, 0.0f, 1e-6f);
    EXPECT_GT(v.front.x, 0.0f) << "the view still looks the player's way";
}

TEST(CameraArm, BoxedInTheEyeComesCloseAndTheCubFades) {
    Shapes box;
    for (const glm::vec3& n : {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0),
                               glm::vec3(0, -1, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)}) {
        box.planes.push_back({-0.7f * n, n});
    }
    CameraArm arm;
    const ArmView v = place(arm, box, 0.0f, -31.7f);
    EXPECT_LT(v.length, CameraArm::kReadableDistance);
    EXPECT_GE(v.length, 0.7f - 1e-4f); // the longest way tried: a corner of the box
    EXPECT_GT(CameraArm::fadeFor(v.length), 0.0f);
    EXPECT_LT(CameraArm::fadeFor(v.length), 1.0f);
    EXPECT_EQ(CameraArm::fadeFor(CameraArm::kHideDistance), 1.0f);
    EXPECT_EQ(CameraArm::fadeFor(0.0f), 1.0f);
    EXPECT_EQ(CameraArm::fadeFor(CameraArm::kReadableDistance), 0.0f);
}

// Degrees of the view's heading seen from above.
float headingOf(const glm::vec3& front) {
    return glm::degrees(std::atan2(front.z, front.x));
}

TEST(CameraArm, TheViewKeepsThePlayersHeadingWhateverStandsRoundTheCub) {
    Shapes wall;
    wall.planes.push_back({{-0.5f, 0, 0}, {1, 0, 0}});
    Shapes corner = wall;
    corner.planes.push_back({{0, 0, -0.4f}, {0, 0, 1}});
    corner.planes.push_back({{0, -0.15f, 0}, {0, 1, 0}});
    Shapes posts;
    posts.planes.push_back({{0, -0.15f, 0}, {0, 1, 0}});
    posts.planes.push_back({{0, 0.5f, 0}, {0, -1, 0}});
    for (int i = 0; i < 6; ++i) {
        const float a = glm::radians(60.0f * static_cast<float>(i) + 20.0f);
        posts.posts.push_back({{0.6f * std::cos(a), 0.6f * std::sin(a)}, 0.08f});
    }
    const Shapes all[] = {Shapes{}, wall, corner, posts};
    for (size_t s = 0; s < std::size(all); ++s) {
        for (const float yaw : {1.2f, 45.0f, 100.0f, 180.0f, 250.0f, 315.0f}) {
            for (const float pitch : {-70.0f, -31.7f, 0.0f, 30.0f, 80.0f}) {
                CameraArm arm;
                const ArmView v = place(arm, all[s], yaw, pitch);
                const float off = std::remainder(headingOf(v.front) - yaw, 360.0f);
                EXPECT_NEAR(off, 0.0f, 1e-3f) << s << " " << yaw << " " << pitch;
                // The eye stands behind the cub on the player's heading, or right at it.
                const glm::vec3 back = v.eye - kCub;
                const glm::vec3 side(-std::sin(glm::radians(yaw)), 0, std::cos(glm::radians(yaw)));
                EXPECT_NEAR(glm::dot(back, side), 0.0f, 1e-4f) << s << " " << yaw << " " << pitch;
            }
        }
    }
}

// Arm lengths as the cub walks past a row of thin posts standing a little behind its way, at a
// frame rate, then on along the open way.
std::vector<float> armPastPosts(float rate) {
    Shapes row;
    for (int i = 0; i < 8; ++i) {
        row.posts.push_back({{-1.0f, 1.0f + 1.2f * static_cast<float>(i)}, 0.15f});
    }
    CameraArm arm;
    std::vector<float> lengths;
    const float speed = 5.0f;
    const int frames = static_cast<int>(std::lround(4.0f * rate));
    for (int f = 0; f < frames; ++f) {
        const glm::vec3 cub(0.0f, 0.0f, speed * static_cast<float>(f) / rate);
        // Looking across the way: the arm reaches back over the row.
        const ArmView v = arm.place(cub, cub, 20.0f, -10.0f, kFollow, kHalfFov,
                                    f == 0 ? -1.0f : 1.0f / rate, std::cref(row));
        lengths.push_back(v.length);
    }
    return lengths;
}

TEST(CameraArm, ARowOfPostsPassingBehindDoesNotPumpTheArm) {
    for (const float rate : {20.0f, 60.0f, 240.0f, 2000.0f}) {
        const std::vector<float> lengths = armPastPosts(rate);
        // Each time the arm comes back out by more than a third of a unit and is then cut short
        // by as much again, it pumped.
        int pumps = 0;
        float low = lengths.front();
        float high = lengths.front();
        bool rising = false;
        for (const float length : lengths) {
            if (!rising) {
                low = std::min(low, length);
                rising = length > low + 0.33f;
                high = length;
            } else {
                high = std::max(high, length);
                if (length < high - 0.33f) {
                    ++pumps;
                    rising = false;
                    low = length;
                }
            }
        }
        const float shortest = *std::min_element(lengths.begin(), lengths.end());
        EXPECT_LT(shortest, 2.0f) << rate << " fps: the posts do shorten the arm";
        EXPECT_EQ(pumps, 0) << rate << " fps";
        EXPECT_NEAR(lengths.back(), kFollow, 0.01f) << rate << " fps: past the row it eases out";
    }
}

TEST(CameraArm, AShortenedArmHoldsAMomentThenEasesOutAtTheSamePaceAtEveryFrameRate) {
    Shapes wall;
    wall.planes.push_back({{-2.0f, 0, 0}, {1, 0, 0}});
    const Shapes open;
    auto lengthAfter = [&](float rate, float seconds) {
        CameraArm arm;
        place(arm, wall, 0.0f, 0.0f);
        float length = 0.0f;
        const int frames = static_cast<int>(std::lround(seconds * rate));
        for (int f = 0; f < frames; ++f) {
            length = place(arm, open, 0.0f, 0.0f, 1.0f / rate).length;
        }
        return length;
    };
    for (const float rate : {20.0f, 60.0f, 240.0f, 2000.0f}) {
        EXPECT_NEAR(lengthAfter(rate, 0.3f), 2.0f, 1e-4f) << rate << " fps: still held";
        EXPECT_NEAR(lengthAfter(rate, 0.6f), lengthAfter(60.0f, 0.6f), 0.02f) << rate << " fps";
        EXPECT_GT(lengthAfter(rate, 0.6f), 2.1f) << rate << " fps: on its way out";
        EXPECT_NEAR(lengthAfter(rate, 2.0f), kFollow, 0.01f) << rate << " fps";
    }
}

TEST(CameraArm, LookingUpRestsTheEyeOnTheFloorAndTiltsTheViewUp) {
    Shapes floor;
    floor.planes.push_back({{0, -0.15f, 0}, {0, 1, 0}});
    float lastViewPitch = -90.0f;
    for (const float pitch : {2.0f, 5.0f, 20.0f, 45.0f, 70.0f, 89.0f}) {
        CameraArm arm;
        const ArmView v = place(arm, floor, 0.0f, pitch);
        EXPECT_GE(v.eye.y, -0.15f) << pitch;
        EXPECT_LE(v.eye.y, 0.15f) << pitch;
        EXPECT_GE(v.length, CameraArm::kReadableDistance);
        const float lookPitch = glm::degrees(std::asin(glm::normalize(kCub - v.eye).y));
        const float viewPitch = glm::degrees(std::asin(v.front.y));
        const float tilt = viewPitch - lookPitch;
        // Tilted up by what the floor took from the player's pitch: one for one at first, then
        // less, as far as keeps the cub in the picture; every degree more still raises the view.
        const float taken = std::min(v.raise, pitch);
        if (taken <= 1.0f) {
            EXPECT_NEAR(tilt, taken, 0.05f) << pitch;
        }
        EXPECT_GT(viewPitch, 0.0f) << pitch;
        EXPECT_LE(tilt, 0.75f * kHalfFov + 1e-3f) << pitch << ": the cub stays in view";
        EXPECT_GT(viewPitch, lastViewPitch) << pitch;
        lastViewPitch = viewPitch;
    }
}

// Pitch of a view direction, in degrees.
float pitchOf(const glm::vec3& front) {
    return glm::degrees(std::asin(std::clamp(front.y, -1.0f, 1.0f)));
}

TEST(CameraArm, EveryLookUpOrDownMovesTheViewThatWayWedgedOrNot) {
    Shapes wall;
    wall.planes.push_back({{-0.6f, 0, 0}, {1, 0, 0}});
    Shapes floor;
    floor.planes.push_back({{0, -0.15f, 0}, {0, 1, 0}});
    Shapes corner = wall;
    corner.planes.push_back({{0, 0, -0.4f}, {0, 0, 1}});
    corner.planes.push_back({{0, -0.15f, 0}, {0, 1, 0}});
    Shapes low = floor;
    low.planes.push_back({{0, 0.4f, 0}, {0, -1, 0}});
    Shapes post = low;
    post.posts.push_back({{-0.45f, 0.0f}, 0.15f});
    const Shapes all[] = {Shapes{}, wall, floor, corner, low, post};
    for (size_t s = 0; s < std::size(all); ++s) {
        for (const float rate : {20.0f, 60.0f, 240.0f, 2000.0f}) {
            // The pad's stick at full deflection turns 120 degrees a second; a mouse a few
            // degrees a frame.
            for (const float perFrame : {120.0f / rate, 3.0f}) {
                for (const float start : {-70.0f, -31.7f, 0.0f, 30.0f, 70.0f}) {
                    CameraArm arm;
                    float pitch = start;
                    ArmView v = place(arm, all[s], 20.0f, pitch);
                    // Up, down past the start, and back up, a few degrees each way.
                    const int count = std::max(1, static_cast<int>(std::lround(6.0f / perFrame)));
                    for (const float way : {1.0f, -1.0f, -1.0f, 1.0f}) {
                        for (int f = 0; f < count; ++f) {
                            const float before = pitchOf(v.front);
                            pitch += way * perFrame;
                            v = place(arm, all[s], 20.0f, pitch, 1.0f / rate);
                            const float moved = (pitchOf(v.front) - before) * way;
                            const float room = 89.0f - way * before - 1.0f;
                            EXPECT_GE(moved, std::min(0.1f * perFrame, room))
                                << s << " " << rate << " fps, from " << start << " at " << pitch;
                            EXPECT_NEAR(std::remainder(headingOf(v.front) - 20.0f, 360.0f), 0.0f,
                                        1e-3f);
                            const glm::vec3 arm = v.eye - kCub;
                            const float length = glm::length(arm);
                            if (length > 1e-4f) {
                                EXPECT_LE(length, all[s](kCub, arm / length, kFollow) + 1e-3f)
                                    << s << " " << rate << " fps: the eye stays clear";
                            }
                        }
                    }
                }
            }
        }
    }
}

// The arm after a wall behind the cub disappears, eased for `seconds` at `rate` frames a second.
float raiseAfterWallGoes(float rate, float seconds) {
    Shapes wall;
    wall.planes.push_back({{-0.6f, 0, 0}, {1, 0, 0}});
    const Shapes open;
    CameraArm arm;
    const ArmView start = place(arm, wall, 0.0f, 0.0f);
    EXPECT_GT(start.raise, 30.0f);
    const int frames = static_cast<int>(std::lround(seconds * rate));
    float raise = start.raise;
    for (int f = 0; f < frames; ++f) {
        const ArmView v = place(arm, open, 0.0f, 0.0f, 1.0f / rate);
        EXPECT_LE(v.raise, raise) << "easing back only ever comes down";
        EXPECT_GE(v.raise, 0.0f);
        raise = v.raise;
    }
    return raise;
}

TEST(CameraArm, EasesBackAtTheSamePaceAtEveryFrameRate) {
    // Half a second is a whole number of frames at every rate of the table.
    const float atSixty = raiseAfterWallGoes(60.0f, 0.5f);
    EXPECT_GT(atSixty, 2.0f); // still on its way down
    for (const float rate : {20.0f, 30.0f, 60.0f, 144.0f, 500.0f, 2000.0f}) {
        EXPECT_NEAR(raiseAfterWallGoes(rate, 0.5f), atSixty, 0.01f * atSixty) << rate << " fps";
    }
    EXPECT_LT(raiseAfterWallGoes(60.0f, 2.0f), 0.01f); // and gets there
}

TEST(CameraArm, TighteningIsAtOnceAndAHitchCountsAsAShortFrame) {
    Shapes wall;
    wall.planes.push_back({{-0.6f, 0, 0}, {1, 0, 0}});
    const Shapes open;
    CameraArm arm;
    place(arm, open, 0.0f, 0.0f);
    const ArmView blocked = place(arm, wall, 0.0f, 0.0f, 1.0f / 60.0f);
    CameraArm settled;
    EXPECT_EQ(blocked.raise, place(settled, wall, 0.0f, 0.0f).raise);
    EXPECT_GE(blocked.eye.x, -0.6f);

    CameraArm hitch;
    place(hitch, wall, 0.0f, 0.0f);
    CameraArm step;
    place(step, wall, 0.0f, 0.0f);
    const float afterHitch = place(hitch, open, 0.0f, 0.0f, 1.5f).raise;
    EXPECT_FLOAT_EQ(afterHitch, place(step, open, 0.0f, 0.0f, CameraArm::kLongestEaseStep).raise);
    EXPECT_GT(afterHitch, 0.0f);
}

TEST(CameraArm, TheEasedArmNeverPassesThroughASurface) {
    // The wall moves in behind the cub while the arm is still easing down from an earlier one.
    Shapes near;
    near.planes.push_back({{-0.6f, 0, 0}, {1, 0, 0}});
    Shapes beam; // open behind, but a beam where the easing arm would pass
    beam.planes.push_back({{0, 1.0f, 0}, {0, -1, 0}});
    CameraArm arm;
    place(arm, near, 0.0f, 0.0f);
    for (int f = 0; f < 60; ++f) {
        const ArmView v = place(arm, beam, 0.0f, 0.0f, 1.0f / 60.0f);
        EXPECT_LE(v.eye.y, 1.0f + 1e-4f) << f;
        EXPECT_LE(v.length, beam(kCub, glm::normalize(v.eye - kCub), kFollow) + 1e-4f) << f;
    }
}

} // namespace
