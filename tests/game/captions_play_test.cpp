// Captions in the real game: the mother's snore is captioned from the side its stereo panning puts
// it on, and the hit, the food and both jingles each show their line from the frame their sound
// starts for three seconds of game time, at 20 to 2000 frames per second.
#include "app/LevelLayout.h"
#include "app/rules/Captions.h"
#include "physics/GameStatus.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/CapsuleController.h"
#include "support/GameHarness.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

const float kRates[] = {20.0f, 60.0f, 240.0f, 2000.0f};

class CaptionsInPlay : public ::testing::TestWithParam<float> {
protected:
    static void SetUpTestSuite() { harness = std::make_unique<GameHarness>(320, 180); }
    static void TearDownTestSuite() { harness.reset(); }

    void SetUp() override {
        h().frameTime = 1.0f / 60.0f;
        h().game->input.restartRequested = true;
        h().frames(2);
        h().frameTime = 1.0f / GetParam();
        h().level->run.captions = Captions();
    }
    static GameHarness& h() { return *harness; }
    static std::vector<std::string> lines() { return h().level->run.captions.lines(); }
    static bool showing(const std::string& line) {
        const auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    static int framesFor(float seconds) {
        return static_cast<int>(std::lround(seconds / h().frameTime));
    }
    static void putCub(const glm::vec3& foot) {
        h().game->physx->playerController->setPosition(glm::dvec3(foot) +
                                                       glm::dvec3(0.0, 0.251, 0.0));
    }
    static void look(float yaw) {
        h().game->camera->yaw = yaw;
        h().game->camera->updateVectors();
    }
    // Holds W towards the point, a frame at a time, until `happened` (at most ten seconds).
    template <typename Event> static bool walkUntil(const glm::vec2& to, Event happened) {
        h().keyEvent(GLFW_KEY_W, GLFW_PRESS);
        for (int f = 0; f < framesFor(10.0f) && !happened(); ++f) {
            h().faceTowards(to);
            h().frame();
        }
        h().keyEvent(GLFW_KEY_W, GLFW_RELEASE);
        return happened();
    }
    // The line shows in the frame its sound started; how long it stays from then on.
    static float secondsShown(const std::string& line) {
        EXPECT_TRUE(showing(line)) << line << " did not show with its sound";
        int shown = 0;
        while (showing(line) && shown < framesFor(10.0f)) {
            ++shown;
            h().frame();
        }
        return static_cast<float>(shown) * h().frameTime;
    }

    static std::unique_ptr<GameHarness> harness;
};
std::unique_ptr<GameHarness> CaptionsInPlay::harness;

// The plateau's entrance, the mother up and to one side of it.
const glm::vec3 kPlateauEntrance{3.0f, 15.32f, 24.5f};

TEST_P(CaptionsInPlay, TheSnoreIsCaptionedFromTheSideItsPanningPutsItOn) {
    EXPECT_TRUE(lines().empty());
    struct Turn {
        float yaw;
        const char* line;
    };
    // Looking down -x she lies ahead on the left; looking down +x, behind on the right.
    for (const Turn& turn :
         {Turn{180.0f, "[Mother snoring, ahead left]"},
          Turn{0.0f, "[Mother snoring, behind right]"}, Turn{120.0f, "[Mother snoring, ahead]"}}) {
        SCOPED_TRACE(turn.line);
        putCub(kPlateauEntrance);
        for (int f = 0; f < framesFor(0.5f); ++f) {
            look(turn.yaw); // the follow camera would otherwise turn on its own
            h().frame();
        }
        ASSERT_FALSE(lines().empty());
        EXPECT_EQ(lines().front(), turn.line);
        // The same side as the player hears it: left is panned past 180 degrees, right short of it.
        const int panned = h().level->sounds.snore.direction();
        ASSERT_GE(panned, 0) << "the snore was never placed";
        const std::string side = lines().front();
        if (side.find("left") != std::string::npos) {
            EXPECT_GT(panned, 180);
        } else if (side.find("right") != std::string::npos) {
            EXPECT_LT(panned, 180);
            EXPECT_GT(panned, 0);
        } else {
            EXPECT_TRUE(panned < 23 || panned > 337) << panned;
        }
    }
    // Paused, the snore stops and so does its line.
    h().game->input.status->frozen = true;
    h().frame();
    EXPECT_TRUE(lines().empty());
    h().game->input.status->frozen = false;
}

TEST_P(CaptionsInPlay, AHitAndFoodShowTheirLinesForThreeSeconds) {
    // Along the hall into hazard 0, then down the side branch to food 0, walked as a player does.
    const std::vector<glm::vec2>& hazard = h().routes.at("hazard0");
    ASSERT_TRUE(
        h().walkRoute(std::vector<glm::vec2>(hazard.begin(), hazard.end() - 1), framesFor(30.0f)));
    EXPECT_TRUE(lines().empty());
    ASSERT_TRUE(walkUntil(hazard.back(), [] { return h().status().life < 100; }));
    EXPECT_NEAR(secondsShown("[Hit]"), kCaptionSeconds, h().frameTime + 1e-3f);

    // A fresh game down the side branch to food 0, hungry enough to eat it (the walk back past
    // the hazard would cost a second touch).
    h().frameTime = 1.0f / 60.0f;
    h().game->input.restartRequested = true;
    h().frames(2);
    h().frameTime = 1.0f / GetParam();
    h().status().life = 50;
    h().frames(framesFor(kCaptionSeconds + 0.5f));
    const std::vector<glm::vec2>& food = h().routes.at("food0");
    ASSERT_TRUE(
        h().walkRoute(std::vector<glm::vec2>(food.begin(), food.end() - 1), framesFor(30.0f)));
    EXPECT_TRUE(lines().empty());
    ASSERT_TRUE(walkUntil(food.back(), [] { return h().status().life > 50; }));
    EXPECT_NEAR(secondsShown("[Food]"), kCaptionSeconds, h().frameTime + 1e-3f);
}

TEST_P(CaptionsInPlay, BothJinglesShowTheirLinesEvenWhenMuted) {
    h().game->input.options.muted =
        true;                     // a player who cannot hear may well have turned the sound off
    putCub({0.0f, 2.0f, -14.0f}); // below the paths: lost
    h().frame();
    EXPECT_EQ(h().status().outcome, Outcome::Lost);
    EXPECT_NEAR(secondsShown("[Game-over jingle]"), kCaptionSeconds, h().frameTime + 1e-3f);
    h().game->input.options.muted = false;

    h().frameTime = 1.0f / 60.0f;
    h().game->input.restartRequested = true;
    h().frames(2);
    h().frameTime = 1.0f / GetParam();
    // All the way up to her; the walk ends in the frame the game freezes on the win.
    EXPECT_FALSE(h().walkRoute("mother", framesFor(60.0f)));
    ASSERT_EQ(h().status().outcome, Outcome::Won);
    EXPECT_NEAR(secondsShown("[Win jingle]"), kCaptionSeconds, h().frameTime + 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Rates, CaptionsInPlay, ::testing::ValuesIn(kRates),
                         [](const testing::TestParamInfo<float>& info) {
                             return std::to_string(static_cast<int>(info.param)) + "fps";
                         });

} // namespace
