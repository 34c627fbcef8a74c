// Playing the real level as a player would: keys and mouse through the game's own handlers, real
// physics, real models and sounds, frames on a fixed 60 Hz step.
#include "app/LevelLayout.h"
#include "physics/Camera.h"
#include "physics/Physx.h"
#include "physics/Player.h"
#include "support/GameHarness.h"
#include "support/GlContext.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace {

class Playthrough : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        harness = std::make_unique<GameHarness>();
        harness->frame(); // the cub drops onto the floor by the spawn point
    }
    std::unique_ptr<GameHarness> harness;
};

TEST_F(Playthrough, FromTheSpawnPointToTheMotherWins) {
    GameHarness& h = *harness;
    h.walkRoute("mother", 6000); // ends early: touching her freezes the game
    h.frame();
    EXPECT_EQ(h.status().outcome, Outcome::Won) << h.cubPosition().x << " " << h.cubPosition().z;
    EXPECT_TRUE(h.status().frozen);
    EXPECT_EQ(h.status().life, 100);
    EXPECT_EQ(h.game->camera->position, glm::vec3(-6.0f, -10.0f, 0.0f));
    EXPECT_TRUE(h.level->sounds.win.playing());
    EXPECT_FALSE(h.level->sounds.music.playing());
}

TEST_F(Playthrough, TwoHazardsLoseTheGame) {
    GameHarness& h = *harness;
    // Straight through hazard 0 (entering and leaving within a second costs 60 once) ...
    const std::vector<glm::vec2> hall = {{-4.0f, -15.0f}, {-2.077f, -13.686f}, {-0.6f, -13.5f}};
    ASSERT_TRUE(h.walkRoute(hall));
    EXPECT_EQ(h.status().life, 40);
    EXPECT_EQ(h.status().outcome, Outcome::Playing);
    // ... and on into hazard 1.
    h.walkRoute(std::vector<glm::vec2>{{0.80503f, -13.148f}});
    h.frame();
    EXPECT_EQ(h.status().life, 0);
    EXPECT_EQ(h.status().outcome, Outcome::Lost);
    EXPECT_TRUE(h.status().frozen);
    EXPECT_EQ(h.game->camera->position, glm::vec3(-6.0f, -10.0f, -10.0f));
    EXPECT_TRUE(h.level->sounds.lose.playing());
}

TEST_F(Playthrough, WalkingOffAnEdgeLosesWithLifeUnchanged) {
    GameHarness& h = *harness;
    h.walkRoute("fall");
    for (int i = 0; i < 600 && h.status().outcome == Outcome::Playing; ++i) {
        h.keyEvent(GLFW_KEY_W, GLFW_PRESS);
        h.frame();
    }
    EXPECT_LT(h.cubPosition().y, kFallHeight);
    EXPECT_EQ(h.status().outcome, Outcome::Lost);
    EXPECT_EQ(h.status().life, 100);
    EXPECT_TRUE(h.status().frozen);
}

} // namespace
