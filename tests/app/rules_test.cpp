// The frame loop's own rules on real sound players (SDL's dummy device) and the real sound files.
#include "app/input/InputState.h"
#include "app/rules/Cowboy.h"
#include "app/rules/GameRules.h"
#include "app/rules/SnoreGuide.h"
#include "app/sound/Soundtrack.h"
#include "physics/GameStatus.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"

#include <cmath>
#include <cstdlib>
#include <glm/mat3x3.hpp>
#include <gtest/gtest.h>
#include <sstream>

namespace {

class Rules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    Rules() : camera(player) {
        input.status = &status;
        input.camera = &camera;
        input.player = &player;
        startSoundtrack(sounds, settings.masterVolume, log);
    }

    Player player;
    Camera camera;
    GameStatus status;
    Settings settings;
    InputState input{settings};
    RunState run;
    Soundtrack sounds;
    std::ostringstream log;
};

TEST_F(Rules, TheSoundtrackStartsWithTheMusicOnly) {
    EXPECT_EQ(log.str(), "");
    EXPECT_TRUE(sounds.music.playing());
    EXPECT_FLOAT_EQ(sounds.music.volume(), 0.1f);
    EXPECT_FALSE(sounds.snore.playing());
    EXPECT_FALSE(sounds.win.playing());
    EXPECT_FALSE(sounds.lose.playing());
}

TEST_F(Rules, FallingBelowFourLosesWithLifeKept) {
    status.life = 70;
    checkFall(status, glm::vec3(0.0f, 4.0f, 0.0f));
    EXPECT_EQ(status.outcome, Outcome::Playing);
    status.frozen = true; // paused: still checked
    checkFall(status, glm::vec3(0.0f, 3.99f, 0.0f));
    EXPECT_EQ(status.outcome, Outcome::Lost);
    EXPECT_EQ(status.life, 70);
    EXPECT_EQ(status.lossCause, LossCause::Fell);

    // Lost to a hazard first: the board keeps saying so while the cub drops.
    GameStatus hurt;
    hurt.outcome = Outcome::Lost;
    hurt.lossCause = LossCause::Hazard;
    checkFall(hurt, glm::vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(hurt.lossCause, LossCause::Hazard);
}

TEST_F(Rules, LosingPlaysTheJingleOnceFreezesAndShowsTheGameOverBoard) {
    status.outcome = Outcome::Lost;
    settings.masterVolume = 0.35f;
    reactToOutcome(run, status, input, camera, sounds);
    EXPECT_TRUE(status.frozen);
    EXPECT_TRUE(run.outcomeHandled);
    EXPECT_FALSE(sounds.music.playing());
    EXPECT_TRUE(sounds.lose.playing());
    EXPECT_FLOAT_EQ(sounds.lose.volume(), 0.35f);
    camera.viewMatrix();
    EXPECT_EQ(camera.position, glm::vec3(-6.0f, -10.0f, -10.0f));

    sounds.lose.stopAll();
    reactToOutcome(run, status, input, camera, sounds);
    EXPECT_FALSE(sounds.lose.playing()); // once per outcome

    // The music stays stopped: it was never muted, so nothing restarts it before a restart.
    updateMusicAndSnore(run, status, input, player.position, camera.front, sounds);
    EXPECT_FALSE(sounds.music.playing());
}

TEST_F(Rules, WinningStopsMusicAndSnoreAndShowsTheWinBoard) {
    sounds.snore.play(kSnoreFile, true);
    status.outcome = Outcome::Won;
    reactToOutcome(run, status, input, camera, sounds);
    EXPECT_FALSE(sounds.music.playing());
    EXPECT_FALSE(sounds.snore.playing());
    EXPECT_TRUE(sounds.win.playing());
    EXPECT_FALSE(sounds.lose.playing());
    camera.viewMatrix();
    EXPECT_EQ(camera.position, glm::vec3(-6.0f, -10.0f, 0.0f));
}

TEST_F(Rules, AMutedOutcomeFreezesSilentlyAndTheJingleNeverComesLater) {
    settings.muted = true;
    status.outcome = Outcome::Lost;
    reactToOutcome(run, status, input, camera, sounds);
    EXPECT_TRUE(status.frozen);
    EXPECT_TRUE(sounds.music.playing()); // muting itself is the music rule's business
    EXPECT_FALSE(sounds.lose.playing());
    settings.muted = false;
    reactToOutcome(run, status, input, camera, sounds);
    EXPECT_FALSE(sounds.lose.playing());
}

TEST_F(Rules, MuteStopsTheMusicAndUnmuteBringsItBackAtTheCurrentVolume) {
    settings.muted = true;
    updateMusicAndSnore(run, status, input, player.position, camera.front, sounds);
    EXPECT_FALSE(sounds.music.playing());
    EXPECT_FALSE(run.musicPlaying);
    settings.muted = false;
    settings.masterVolume = 0.6f;
    updateMusicAndSnore(run, status, input, player.position, camera.front, sounds);
    EXPECT_TRUE(sounds.music.playing());
    EXPECT_FLOAT_EQ(sounds.music.volume(), 0.6f);
}

TEST_F(Rules, SnoreGuidesTheCubUpTheClimbAndStopsWhenItLeavesOrPauses) {
    settings.masterVolume = 0.5f;
    const glm::vec3 hall(-9.27f, 12.0f, -15.95f);
    const glm::vec3 climbFoot(9.5f, 8.5f, 4.5f);
    const glm::vec3 climb(15.5f, 13.3f, 16.0f);
    const glm::vec3 plateauEdge(0.0f, 13.5f, 25.0f);
    const glm::vec3 plateau(0.0f, 15.3f, 30.0f);
    updateMusicAndSnore(run, status, input, hall, camera.front, sounds);
    EXPECT_FALSE(sounds.snore.playing());
    updateMusicAndSnore(run, status, input, climbFoot, camera.front, sounds);
    EXPECT_TRUE(sounds.snore.playing()); // heard from the foot of the climb ...
    const float atFoot = sounds.snore.volume();
    EXPECT_GT(atFoot, 0.0f);
    updateMusicAndSnore(run, status, input, climb, camera.front, sounds);
    EXPECT_GT(sounds.snore.volume(), atFoot); // ... louder up the climb ...
    // ... and on her plateau as loud as ever: 0.1 and 0.8 of the volume.
    updateMusicAndSnore(run, status, input, plateauEdge, camera.front, sounds);
    EXPECT_FLOAT_EQ(sounds.snore.volume(), 0.05f);
    updateMusicAndSnore(run, status, input, plateau, camera.front, sounds);
    EXPECT_FLOAT_EQ(sounds.snore.volume(), 0.4f);
    status.frozen = true;
    updateMusicAndSnore(run, status, input, plateau, camera.front, sounds);
    EXPECT_FALSE(sounds.snore.playing());
    EXPECT_FALSE(run.snoring);
    EXPECT_TRUE(sounds.music.playing()); // pausing keeps the music
    status.frozen = false;
    updateMusicAndSnore(run, status, input, plateau, camera.front, sounds);
    EXPECT_TRUE(sounds.snore.playing());
    updateMusicAndSnore(run, status, input, hall, camera.front, sounds);
    EXPECT_FALSE(sounds.snore.playing());
    EXPECT_FALSE(run.snoring);
}

TEST(SnoreGuide, LouderAsTheCubNearsHerAndSilentOutOfEarshot) {
    const glm::vec3 mother(-1.7344f, 15.3156f, 32.0f);
    const glm::vec3 ahead(0.0f, 0.0f, -1.0f);
    // Along the way up, from the room to her side: never quieter for coming nearer.
    const glm::vec3 way[] = {{16.0f, 8.5f, -6.0f}, {9.5f, 8.5f, 2.5f},    {9.5f, 8.5f, 4.5f},
                             {14.5f, 11.0f, 9.0f}, {15.5f, 13.3f, 16.0f}, {9.2f, 15.1f, 21.0f},
                             {3.0f, 15.1f, 24.5f}, {0.0f, 15.3f, 30.0f}};
    float last = 0.0f;
    for (const glm::vec3& p : way) {
        const float gain = snoreMix(p, ahead, mother).gain;
        EXPECT_GE(gain, last) << p.x << " " << p.z;
        EXPECT_LE(gain, kSnoreNearGain);
        last = gain;
    }
    EXPECT_EQ(snoreMix(way[0], ahead, mother).gain, 0.0f); // the room's middle: out of earshot
    EXPECT_GT(snoreMix(way[2], ahead, mother).gain, 0.0f); // the climb's foot: heard
    EXPECT_EQ(snoreMix({-9.27f, 12.0f, -15.95f}, ahead, mother).gain, 0.0f);
    EXPECT_FLOAT_EQ(snoreMix({0.0f, 15.3f, 30.0f}, ahead, mother).gain, kSnoreNearGain);
    EXPECT_FLOAT_EQ(snoreMix({0.0f, 13.5f, 25.0f}, ahead, mother).gain, kSnoreEdgeGain);
    // Off the plateau, the gain only depends on the distance: same distance, same loudness.
    EXPECT_FLOAT_EQ(
        snoreMix(mother + glm::vec3(20.0f, 0.0f, 0.0f) - glm::vec3(0, 0, 12), ahead, mother).gain,
        snoreMix(mother + glm::vec3(-20.0f, 0.0f, 0.0f) - glm::vec3(0, 0, 12), ahead, mother).gain);
}

TEST(SnoreGuide, ComesFromHerSideOfTheCamerasView) {
    const glm::vec3 cub(0.0f, 15.3f, 26.0f);
    struct Case {
        const char* what;
        glm::vec3 mother;
        float degrees;
    };
    // The camera looks along -z: its right is +x.
    const glm::vec3 front(0.0f, -0.3f, -1.0f);
    const Case cases[] = {{"ahead", cub + glm::vec3(0, 0, -5), 0.0f},
                          {"right", cub + glm::vec3(5, 0, 0), 90.0f},
                          {"behind", cub + glm::vec3(0, 1, 5), 180.0f},
                          {"left", cub + glm::vec3(-5, 0, 0), 270.0f},
                          {"ahead right", cub + glm::vec3(3, 0, -3), 45.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(snoreMix(cub, front, c.mother).degrees, c.degrees, 1e-3f) << c.what;
    }
    // Straight up or right on top of her there is no side: ahead.
    EXPECT_EQ(snoreMix(cub, glm::vec3(0, 1, 0), cub + glm::vec3(5, 0, 0)).degrees, 0.0f);
    EXPECT_EQ(snoreMix(cub, front, cub + glm::vec3(0, 1, 0)).degrees, 0.0f);
}

TEST_F(Rules, AHitSoundsAndFlashesFoodChimesAndMutedBothStaySilent) {
    settings.masterVolume = 0.4f;
    run.lifeFeedback.reset(100);
    reactToLifeChange(run, status, input, sounds, 1.0f / 60.0f);
    EXPECT_FALSE(sounds.cues.playing()); // nothing happened

    status.life = 40;
    reactToLifeChange(run, status, input, sounds, 1.0f / 60.0f);
    EXPECT_TRUE(sounds.cues.playing());
    EXPECT_FLOAT_EQ(sounds.cues.volume(), 0.4f);
    EXPECT_EQ(run.lifeFeedback.flash, 1.0f);
    sounds.cues.stopAll();

    status.life = 70;
    reactToLifeChange(run, status, input, sounds, 1.0f / 60.0f);
    EXPECT_TRUE(sounds.cues.playing());
    EXPECT_EQ(run.lifeFeedback.glow, 1.0f);
    sounds.cues.stopAll();

    settings.muted = true;
    status.life = 10;
    reactToLifeChange(run, status, input, sounds, 1.0f / 60.0f);
    EXPECT_FALSE(sounds.cues.playing());
    EXPECT_EQ(run.lifeFeedback.flash, 1.0f); // the picture still shows it
}

TEST_F(Rules, HazardMarkersShowForFiveUnfrozenSeconds) {
    player.showHazards = true;
    for (int i = 0; i < 4; ++i) {
        advanceHazardTimer(run, player, false, 1.0f);
    }
    advanceHazardTimer(run, player, true, 3.0f); // paused time does not count
    EXPECT_TRUE(player.showHazards);
    advanceHazardTimer(run, player, false, 1.0f);
    EXPECT_FALSE(player.showHazards);
    EXPECT_EQ(run.hazardTimer, 0.0f);
}

// Where a walk at his pace between the two ends of his corridor puts him after t seconds.
float wantedCowboyX(double t) {
    const double beat = Cowboy::kHomeX - Cowboy::kFarX;
    const double along = std::fmod(Cowboy::kWalkSpeed * t, 2.0 * beat);
    return static_cast<float>(along < beat ? Cowboy::kHomeX - along
                                           : Cowboy::kFarX + (along - beat));
}

TEST(CowboyWalk, HisHurtBoxStandsWhereHeIsDrawnAllAlongHisBeat) {
    Cowboy cowboy;
    int turns = 0;
    bool wasReturning = false;
    float furthest = Cowboy::kHomeX;
    for (int i = 0; i < 600; ++i) { // ten seconds of steps: several beats
        cowboy.step(1.0f / 60.0f);
        const Cowboy::Box box = cowboy.triggerBox();
        const glm::vec3 drawn(cowboy.drawMatrix(1.0f)[3]);
        EXPECT_NEAR(box.centre.x, drawn.x, 1e-4f) << i;
        EXPECT_NEAR(box.centre.z, drawn.z, 1e-4f) << i;
        EXPECT_NEAR(drawn.y, 12.0f, 1e-4f) << i;
        EXPECT_EQ(box.centre.y, 12.0f);
        EXPECT_EQ(box.halfExtents, glm::vec3(0.2f, 0.9f, 0.3f));
        EXPECT_GE(drawn.x, Cowboy::kFarX - 1e-4f);
        EXPECT_LE(drawn.x, Cowboy::kHomeX + 1e-4f);
        // He faces the way he walks: his toes (model -y) point along world -x on the way out.
        const glm::vec3 toes = -glm::vec3(cowboy.matrix[1]);
        EXPECT_NEAR(toes.x, cowboy.returning ? 0.2f : -0.2f, 1e-4f) << i;
        furthest = std::min(furthest, drawn.x);
        turns += cowboy.returning != wasReturning ? 1 : 0;
        wasReturning = cowboy.returning;
    }
    EXPECT_GE(turns, 4);
    EXPECT_NEAR(furthest, Cowboy::kFarX, 0.05f);
    cowboy.reset();
    EXPECT_EQ(cowboy.position, Cowboy::startPosition());
    EXPECT_EQ(cowboy.matrix, Cowboy::startMatrix());
    EXPECT_FALSE(cowboy.returning);
}

TEST(CowboyWalk, WalksAtHisPaceOnFixedStepsAndNeverPastAnEnd) {
    struct Case {
        const char* what;
        float step;
        int count;
    };
    // The game's step, odd step lengths, and steps longer than his whole beat.
    const Case cases[] = {
        {"1/60 s", 1.0f / 60.0f, 200}, {"0.1 s", 0.1f, 33}, {"0.37 s", 0.37f, 9}, {"2 s", 2.0f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cowboy cowboy;
        for (int i = 0; i < c.count; ++i) {
            cowboy.step(c.step);
            EXPECT_GE(cowboy.position.x, Cowboy::kFarX - 1e-4f);
            EXPECT_LE(cowboy.position.x, Cowboy::kHomeX + 1e-4f);
            EXPECT_NEAR(cowboy.matrix[3].x, cowboy.position.x, 1e-3f);
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(glm::length(glm::vec3(cowboy.matrix[axis])), 0.2f, 1e-4f);
            }
        }
        if (c.step * Cowboy::kWalkSpeed < Cowboy::kHomeX - Cowboy::kFarX) {
            EXPECT_NEAR(cowboy.position.x, wantedCowboyX(c.step * c.count), 2e-3f);
        }
    }
    // A step of no time leaves him where he stands, and so does a broken one.
    Cowboy still;
    still.step(0.5f);
    const glm::mat4 before = still.matrix;
    for (float nothing : {0.0f, -1.0f, std::nanf("")}) {
        still.step(nothing);
        EXPECT_EQ(still.matrix, before);
        EXPECT_EQ(still.drawMatrix(0.5f), before);
    }
}

TEST(CowboyWalk, IsDrawnBlendedBetweenHisLastTwoSteps) {
    Cowboy cowboy;
    cowboy.step(1.0f / 60.0f);
    const float x0 = cowboy.matrix[3].x;
    cowboy.step(1.0f / 60.0f);
    const float x1 = cowboy.matrix[3].x;
    EXPECT_NEAR(cowboy.drawMatrix(0.0f)[3].x, x0, 1e-5f);
    EXPECT_NEAR(cowboy.drawMatrix(0.25f)[3].x, x0 + 0.25f * (x1 - x0), 1e-5f);
    EXPECT_NEAR(cowboy.drawMatrix(1.0f)[3].x, x1, 1e-5f);
    // Only the place blends: his turn is the newest step's.
    EXPECT_EQ(glm::mat3(cowboy.drawMatrix(0.3f)), glm::mat3(cowboy.matrix));
}

} // namespace
