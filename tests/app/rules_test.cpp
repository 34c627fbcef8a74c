// The frame loop's own rules on real sound players (SDL's dummy device) and the real sound files.
#include "app/Cowboy.h"
#include "app/GameRules.h"
#include "app/InputState.h"
#include "app/Soundtrack.h"
#include "physics/Camera.h"
#include "physics/GameStatus.h"
#include "physics/Player.h"

#include <cmath>
#include <cstdlib>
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
        startSoundtrack(sounds, input.volume, log);
    }

    Player player;
    Camera camera;
    GameStatus status;
    InputState input;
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
}

TEST_F(Rules, LosingPlaysTheJingleOnceFreezesAndShowsTheGameOverBoard) {
    status.outcome = Outcome::Lost;
    input.volume = 0.35f;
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
    updateMusicAndSnore(run, status, input, player.position, sounds);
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
    input.muted = true;
    status.outcome = Outcome::Lost;
    reactToOutcome(run, status, input, camera, sounds);
    EXPECT_TRUE(status.frozen);
    EXPECT_TRUE(sounds.music.playing()); // muting itself is the music rule's business
    EXPECT_FALSE(sounds.lose.playing());
    input.muted = false;
    reactToOutcome(run, status, input, camera, sounds);
    EXPECT_FALSE(sounds.lose.playing());
}

TEST_F(Rules, MuteStopsTheMusicAndUnmuteBringsItBackAtTheCurrentVolume) {
    input.muted = true;
    updateMusicAndSnore(run, status, input, player.position, sounds);
    EXPECT_FALSE(sounds.music.playing());
    EXPECT_FALSE(run.musicPlaying);
    input.muted = false;
    input.volume = 0.6f;
    updateMusicAndSnore(run, status, input, player.position, sounds);
    EXPECT_TRUE(sounds.music.playing());
    EXPECT_FLOAT_EQ(sounds.music.volume(), 0.6f);
}

TEST_F(Rules, SnoreFollowsTheCubOntoThePlateauAndStopsWhenItLeavesOrPauses) {
    input.volume = 0.5f;
    const glm::vec3 belowPlateau(0.0f, 12.5f, 30.0f);
    const glm::vec3 plateauEdge(0.0f, 13.5f, 25.0f);
    const glm::vec3 plateau(0.0f, 15.3f, 30.0f);
    updateMusicAndSnore(run, status, input, belowPlateau, sounds);
    EXPECT_FALSE(sounds.snore.playing());
    updateMusicAndSnore(run, status, input, plateauEdge, sounds);
    EXPECT_TRUE(sounds.snore.playing());
    EXPECT_FLOAT_EQ(sounds.snore.volume(), 0.05f);
    updateMusicAndSnore(run, status, input, plateau, sounds);
    EXPECT_FLOAT_EQ(sounds.snore.volume(), 0.4f);
    status.frozen = true;
    updateMusicAndSnore(run, status, input, plateau, sounds);
    EXPECT_FALSE(sounds.snore.playing());
    EXPECT_FALSE(run.snoring);
    EXPECT_TRUE(sounds.music.playing()); // pausing keeps the music
    status.frozen = false;
    updateMusicAndSnore(run, status, input, plateau, sounds);
    EXPECT_TRUE(sounds.snore.playing());
    updateMusicAndSnore(run, status, input, belowPlateau, sounds);
    EXPECT_FALSE(sounds.snore.playing());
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

TEST(CowboyWalk, HurtBoxFollowsTheTrack) {
    struct Case {
        float x;
        glm::vec3 centre;
        glm::vec3 half;
    };
    const Case cases[] = {
        {-0.85059f, {0.3f, 12.0f, -23.9644f}, {0.1f, 0.9f, 0.3f}},
        {-0.3f, {0.3f, 12.0f, -23.9644f}, {0.1f, 0.9f, 0.3f}},
        {2.5f, {-2.5f, 12.0f, -23.9644f}, {0.1f, 0.9f, 0.3f}},
        {4.0f, {-4.0f, 12.0f, -23.9644f}, {0.1f, 0.9f, 0.3f}},
        {5.0f, {-4.0f, 12.0f, -23.9644f}, {0.1f, 0.9f, 0.1f}},
    };
    for (const Case& c : cases) {
        Cowboy cowboy;
        cowboy.track.x = c.x;
        const Cowboy::Box box = cowboy.triggerBox();
        EXPECT_EQ(box.centre, c.centre) << c.x;
        EXPECT_EQ(box.halfExtents, c.half) << c.x;
    }
}

TEST(CowboyWalk, PacesHisCorridorAndStandsStillThroughLongFrames) {
    Cowboy cowboy;
    const glm::vec3 start(cowboy.matrix[3]);
    EXPECT_NEAR(start.x, -0.85059f, 1e-5f);
    // Upright: his model's z axis is world up.
    EXPECT_NEAR(glm::vec3(cowboy.matrix[2]).y, 0.2f, 1e-5f);

    cowboy.walk(1.0f);
    EXPECT_EQ(glm::vec3(cowboy.matrix[3]), start);

    cowboy.walk(0.1f);
    EXPECT_NEAR(cowboy.matrix[3].x, start.x - 0.4f, 1e-4f);
    EXPECT_NEAR(cowboy.matrix[3].z, start.z, 1e-4f);

    float furthest = start.x;
    int turns = 0;
    bool wasReturning = false;
    for (int i = 0; i < 600; ++i) {
        cowboy.walk(1.0f / 60.0f);
        furthest = std::min(furthest, cowboy.matrix[3].x);
        turns += cowboy.returning != wasReturning ? 1 : 0;
        wasReturning = cowboy.returning;
        EXPECT_NEAR(cowboy.matrix[3].y, 12.0f, 1e-4f);
    }
    EXPECT_GE(turns, 2);
    // Out along -x by (5.92 + 0.85) * 0.4 world units, then home again.
    EXPECT_NEAR(furthest, start.x - 2.708f, 0.1f);
    cowboy.reset();
    EXPECT_EQ(cowboy.track, Cowboy::startTrack());
    EXPECT_FALSE(cowboy.returning);
}

TEST(CowboyWalk, KeepsTheSamePaceAndTurnsAtTheSameEndsAtEveryFrameRate) {
    // Where a walk of 10 track units a second between the two ends puts him after t seconds.
    const float beat = Cowboy::kTurnX - Cowboy::kHomeX;
    const auto wantedX = [&](double t) {
        const float along = static_cast<float>(std::fmod(10.0 * t, 2.0 * beat));
        return along < beat ? Cowboy::kHomeX + along : Cowboy::kTurnX - (along - beat);
    };
    const float startX = Cowboy::startMatrix()[3].x;
    // 3.3 s: out to the turn (0.677 s), back home, out and back again, and part way out.
    for (float fps : {20.0f, 30.0f, 60.0f, 144.0f, 240.0f, 500.0f, 1000.0f, 2000.0f}) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        Cowboy cowboy;
        float furthest = startX;
        const int frames = static_cast<int>(std::lround(3.3f * fps));
        for (int i = 0; i < frames; ++i) {
            cowboy.walk(1.0f / fps);
            furthest = std::min(furthest, cowboy.matrix[3].x);
        }
        const float x = wantedX(frames / static_cast<double>(fps));
        EXPECT_NEAR(cowboy.track.x, x, 2e-3f);
        // 0.4 world units along -x per track unit, on his own floor, at his own size.
        EXPECT_NEAR(cowboy.matrix[3].x, startX - 0.4f * (x - Cowboy::kHomeX), 1e-3f);
        EXPECT_NEAR(cowboy.matrix[3].y, 12.0f, 1e-4f);
        EXPECT_NEAR(cowboy.matrix[3].z, Cowboy::startTrack().z, 1e-3f);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(glm::length(glm::vec3(cowboy.matrix[axis])), 0.2f, 1e-4f);
        }
        // Never past the end of his beat.
        EXPECT_GE(furthest, startX - 0.4f * beat - 1e-3f);
    }
}

} // namespace
