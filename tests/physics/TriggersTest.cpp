// Trigger volumes and contacts changing life and outcome.
#include "TestScene.h"

#include "support/TestUtil.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace {

class Triggers : public ::testing::Test {
protected:
    const btCollisionObject* trigger(TriggerKind kind, const glm::vec3& at = glm::vec3(5.0f)) {
        CaptureStdout quiet;
        return world.physx.createTrigger(at, glm::vec3(0.2f, 0.4f, 0.2f), kind);
    }
    // The cub enters or leaves the trigger `seconds` from now.
    void report(const btCollisionObject* t, float seconds,
                TouchStatus status = TouchStatus::Found) {
        // The clock moves before the contact is delivered, so the handler sees the later time; the
        // gaps between reports decide whether a cost repeats.
        world.time += seconds;
        const TriggerPair pair{t, world.physx.playerActor(), status};
        // Delivers exactly one pair; the count argument of 1 tells onTrigger how many entries the
        // pointer holds.
        world.physx.onTrigger(&pair, 1);
    }

    TestWorld world;
};

TEST_F(Triggers, AHazardCostsOncePerVisitWithinASecond) {
    struct Case {
        float leaveAfter;
        int32_t life;
        Outcome outcome;
    };
    // Entering 5 s in takes the default 100 life to 40; leaving 0.5 s or 1.0 s later costs
    // nothing, but leaving 1.5 s later costs again and 40 reaches 0, so the game is lost.
    for (const Case& c : {Case{0.5f, 40, Outcome::Playing}, Case{1.0f, 40, Outcome::Playing},
                          Case{1.5f, 0, Outcome::Lost}}) {
        SCOPED_TRACE(c.leaveAfter);
        // Status is reset each pass, but the world and the hazards made in earlier passes stay.
        world.status = GameStatus{};
        const btCollisionObject* hazard = trigger(TriggerKind::Hazard);
        report(hazard, 5.0f);
        EXPECT_EQ(world.status.life, 40);
        report(hazard, c.leaveAfter, TouchStatus::Lost);
        EXPECT_EQ(world.status.life, c.life);
        EXPECT_EQ(world.status.outcome, c.outcome);
    }
}

// A hazard costs 60 here, yet the life ends at 0 rather than -10, and the outcome switches to
// Lost.
TEST_F(Triggers, AHazardAtLowLifeEndsTheGame) {
    world.status.life = 50;
    report(trigger(TriggerKind::Hazard), 5.0f);
    EXPECT_EQ(world.status.life, 0);
    EXPECT_EQ(world.status.outcome, Outcome::Lost);
}

TEST_F(Triggers, TheLossRemembersWhatTookTheLastLife) {
    struct Case {
        TriggerKind kind;
        int32_t life;
        LossCause cause;
    };
    // A hazard costing 60 leaves 40 from 100 but ends the game from 60; a moving hazard leaves 100
    // playing but ends the game from 90; each loss records its own cause.
    for (const Case& c : {Case{TriggerKind::Hazard, 100, LossCause::None},
                          Case{TriggerKind::Hazard, 60, LossCause::Hazard},
                          Case{TriggerKind::MovingHazard, 100, LossCause::None},
                          Case{TriggerKind::MovingHazard, 90, LossCause::Cowboy}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Without the fresh status, the previous pass's Lost outcome and cause would leak into
        // this pass.
        world.status = GameStatus{};
        world.status.life = c.life;
        report(trigger(c.kind), 5.0f);
        EXPECT_EQ(world.status.lossCause, c.cause);
        EXPECT_EQ(world.status.outcome,
                  c.cause == LossCause::None ? Outcome::Playing : Outcome::Lost);
    }
    // A game already lost keeps its first cause.
    world.status.frozen = false;
    // The last pass left the game lost to the cowboy. Clearing frozen makes the handler process
    // this hazard, so the unchanged cause comes from the handler itself and not from a frozen game
    // ignoring the contact.
    report(trigger(TriggerKind::Hazard), 5.0f);
    EXPECT_EQ(world.status.lossCause, LossCause::Cowboy);
}

TEST_F(Triggers, FoodHealsUpToFullOnlyWhenHurtAndHidesOnALaterVisit) {
    const glm::vec3 at(3.0f, 1.0f, 2.0f);
    const btCollisionObject* food = trigger(TriggerKind::Food, at);

    // At full life the contact neither heals nor records the food.
    report(food, 5.0f); // full life: nothing eaten
    EXPECT_EQ(world.status.life, 100);
    EXPECT_TRUE(world.physx.eatenFood.empty());

    world.status.life = 80;
    // Eating heals 80 back up to 100, but the position is not yet marked as eaten.
    report(food, 5.0f);
    EXPECT_EQ(world.status.life, 100);
    EXPECT_FALSE(world.physx.isEatenFoodPosition(at)) << "still drawn right after eating";

    report(food, 0.5f, TouchStatus::Lost); // walked through within a second
    EXPECT_FALSE(world.physx.isEatenFoodPosition(at));
    // The second entry comes 2 s after eating, so the food is now reported as eaten; life stays at
    // 100.
    report(food, 1.5f);
    EXPECT_TRUE(world.physx.isEatenFoodPosition(at));
    EXPECT_EQ(world.status.life, 100);

    // The reset forgets eaten food and stamps lastTriggerTime with the current time.
    world.physx.resetTriggerState();
    EXPECT_FALSE(world.physx.isEatenFoodPosition(at));
    EXPECT_TRUE(world.physx.eatenFood.empty());
    EXPECT_FLOAT_EQ(world.physx.lastTriggerTime, world.time);
}

TEST_F(Triggers, TheCowboyHurtsOnlyAfterTwoQuietSeconds) {
    const btCollisionObject* hazard = trigger(TriggerKind::Hazard);
    report(hazard, 5.0f);
    const btCollisionObject* cowboy = trigger(TriggerKind::MovingHazard);
    // The cowboy contact comes 1.5 s after the hazard, so it costs nothing and life stays at 40.
    report(cowboy, 1.5f);
    EXPECT_EQ(world.status.life, 40);

    // The cowboy's volume moves with him every frame; the old one leaves the scene.
    const int objects = world.physx.scene->getNumCollisionObjects();
    // Creating another moving hazard replaces the tracked one, and the collision-object count is
    // unchanged, so the old volume has left the scene.
    const btCollisionObject* moved = trigger(TriggerKind::MovingHazard);
    EXPECT_EQ(world.physx.movingHazardTrigger, moved);
    EXPECT_EQ(world.physx.scene->getNumCollisionObjects(), objects);
    // This contact comes 2.5 s after the ignored cowboy contact and 4 s after the hazard, so it
    // costs the remaining 40.
    report(moved, 2.5f);
    EXPECT_EQ(world.status.life, 0);
    EXPECT_EQ(world.status.outcome, Outcome::Lost);
    (void)cowboy;
}

TEST_F(Triggers, TheMotherWinsAndASecondMotherIsAnError) {
    const btCollisionObject* mother = trigger(TriggerKind::Mother);
    CaptureStdout out;
    const btCollisionObject* second =
        world.physx.createTrigger(glm::vec3(0.0f), glm::vec3(1.0f), TriggerKind::Mother);
    // Seven is outside the named kinds and only produces the second error line.
    world.physx.createTrigger(glm::vec3(0.0f), glm::vec3(1.0f), static_cast<TriggerKind>(7));
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"Error: Multiple Mommies detected.",
                                                     "Error: Unknown Triggertype!"}));
    EXPECT_EQ(world.physx.motherTrigger, mother);

    report(second, 5.0f);
    EXPECT_EQ(world.status.outcome, Outcome::Playing);
    report(mother, 5.0f);
    EXPECT_EQ(world.status.outcome, Outcome::Won);
}

TEST_F(Triggers, OtherObjectsOnlyKeepTheBooksAndAFrozenGameIgnoresEverything) {
    const btCollisionObject* hazard = trigger(TriggerKind::Hazard);
    world.time += 5.0f;
    // The second member is null rather than the player actor, so life is untouched, but the last
    // actor and time are still recorded.
    const TriggerPair rock{hazard, nullptr, TouchStatus::Found};
    world.physx.onTrigger(&rock, 1);
    EXPECT_EQ(world.status.life, 100);
    EXPECT_EQ(world.physx.lastTriggerActor, hazard);
    EXPECT_FLOAT_EQ(world.physx.lastTriggerTime, world.time);

    // Once frozen, even a fresh hazard 5 s later leaves life at 100.
    world.status.frozen = true;
    report(trigger(TriggerKind::Hazard), 5.0f);
    EXPECT_EQ(world.status.life, 100);
}

TEST_F(Triggers, WalkingThroughARealHazardReportsEnteringAndLeaving) {
    world.addLevel({floorModel()});
    trigger(TriggerKind::Hazard, {1.0f, 0.4f, 0.0f});
    world.placeCub({0.0f, 0.0f, 0.0f});
    world.player.forwardAxis = glm::vec3(-1.0f, 0.0f, 0.0f);
    HeldKeys walk;
    walk.held = {GLFW_KEY_W};
    // Twelve frames cover one unit, enough to enter the volume and pay the 60.
    world.runFrames(12, walk); // one unit: into the volume, within a second
    EXPECT_EQ(world.status.life, 40);
    // Leaving within the same second costs nothing; the foot check shows this axis carries the cub
    // toward +x, past the volume.
    world.runFrames(12, walk); // out again, still within the second
    EXPECT_EQ(world.status.life, 40);
    EXPECT_GT(world.foot().x, 1.5f);

    world.player.forwardAxis = glm::vec3(1.0f, 0.0f, 0.0f);
    // The 2 s pause plus 24 frames back through the volume make both crossings cost again.
    world.time += 2.0f;
    world.runFrames(24, walk); // back through after a pause: enter and leave cost again
    EXPECT_EQ(world.status.life, 0);
    EXPECT_EQ(world.status.outcome, Outcome::Lost);
}

} // namespace
