/*
 * Free functions the frame loop calls on RunState, GameStatus and the Soundtrack. checkFall and
 * reactToOutcome settle the game's end and answer it. updateMusicAndSnore keeps the music and the
 * snore loop in line with mute, volume and the mother's distance. advanceHazardTimer hides the
 * markers when their time is up, and reactToLifeChange turns life changes into captions and cues.
 * RunState's flags remember what is playing and whether the outcome was handled.
 */
#include "app/rules/GameRules.h"

#include "app/LevelLayout.h"
#include "app/input/InputState.h"
#include "app/rules/SnoreGuide.h"
#include "app/sound/Soundtrack.h"
#include "physics/GameStatus.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"

void startSoundtrack(Soundtrack& sounds, float volume, std::ostream& out) {
    sounds.music.start(out);
    sounds.music.setVolume(volume);
    sounds.music.play(kMusicFile, true);
    sounds.snore.start(out);
    sounds.win.start(out);
    sounds.lose.start(out);
    sounds.cues.start(out);
}

void checkFall(GameStatus& status, const glm::vec3& playerPosition) {
    if (playerPosition.y < kFallHeight) {
        // An earlier loss keeps its cause; only a first loss is put down to the fall.
        if (status.outcome != Outcome::Lost) {
            status.lossCause = LossCause::Fell;
        }
        status.outcome = Outcome::Lost;
    }
}

void reactToOutcome(RunState& run, GameStatus& status, const InputState& input, Camera& camera,
                    Soundtrack& sounds) {
    // outcomeHandled makes each branch run once. The caption is given even while muted, and the
    // snore is left to updateMusicAndSnore, which stops it once frozen is set.
    if (status.outcome == Outcome::Lost && !run.outcomeHandled) {
        run.captions.heard(CaptionSound::GameOverJingle);
        if (!input.muted) {
            sounds.music.stopAll();
            sounds.lose.play(kLoseFile, false);
            sounds.lose.setVolume(input.volume);
        }
        status.frozen = true;
        camera.showGameOverView();
        run.outcomeHandled = true;
    }
    if (status.outcome == Outcome::Won && !run.outcomeHandled) {
        run.captions.heard(CaptionSound::WinJingle);
        if (!input.muted) {
            sounds.music.stopAll();
            sounds.snore.stopAll();
            sounds.win.play(kWinFile, false);
            sounds.win.setVolume(input.volume);
        }
        status.frozen = true;
        camera.showWinView();
        run.outcomeHandled = true;
    }
}

void updateMusicAndSnore(RunState& run, const GameStatus& status, const InputState& input,
                         const glm::vec3& p, const glm::vec3& cameraFront, Soundtrack& sounds) {
    // She is heard from the climb on, louder as the cub nears her, from the side she lies on.
    const SnoreMix mix = snoreMix(p, cameraFront, level::kMotherPosition);
    // Fed before the mute check, so the snore caption shows while muted too.
    run.captions.snore(!status.frozen && mix.gain > 0.0f, mix.degrees);
    if (input.muted) {
        sounds.music.stopAll();
        run.musicPlaying = false;
        if (run.snoring) {
            sounds.snore.stopAll();
            run.snoring = false;
        }
        return;
    }
    sounds.music.setVolume(input.volume);
    // Muting clears musicPlaying, so the loop restarts once on unmute rather than being played
    // again every frame.
    if (!run.musicPlaying) {
        sounds.music.play(kMusicFile, true);
        run.musicPlaying = true;
    }
    if (!status.frozen && mix.gain > 0.0f) {
        sounds.snore.setDirection(mix.degrees);
        if (!run.snoring) {
            sounds.snore.play(kSnoreFile, true);
        }
        run.snoring = true;
        // The snore follows volume times distance gain: volume 0.8 and gain 0.5 set 0.4.
        sounds.snore.setVolume(static_cast<float>(input.volume * static_cast<double>(mix.gain)));
    }
    // The exact opposite of the play condition, so each frame either plays or stops the snore, and
    // stopAll repeats every silent frame.
    if (mix.gain <= 0.0f || status.frozen) {
        sounds.snore.stopAll();
        run.snoring = false;
    }
}

void advanceHazardTimer(RunState& run, Player& player, bool frozen, float deltaTime) {
    if (!frozen) {
        // Time stops while frozen, but the check below still runs. At 1/60 s frames the markers
        // clear after 300 unfrozen frames.
        run.hazardTimer += deltaTime;
    }
    if (run.hazardTimer >= kHazardMarkerSeconds) {
        player.showHazards = false;
        run.hazardTimer = 0.0f;
    }
}

void reactToLifeChange(RunState& run, const GameStatus& status, const InputState& input,
                       Soundtrack& sounds, float deltaTime) {
    const LifeChange change = run.lifeFeedback.observe(status.life, deltaTime);
    // Captions age before the new one is added, so a new caption starts with its full
    // kCaptionSeconds.
    run.captions.elapse(deltaTime);
    if (change != LifeChange::None) {
        run.captions.heard(change == LifeChange::Hurt ? CaptionSound::Hit : CaptionSound::Food);
    }
    // The caption above is given whatever the mute; only the sound cue depends on it.
    if (change == LifeChange::None || input.muted) {
        return;
    }
    sounds.cues.play(change == LifeChange::Hurt ? kHurtFile : kFoodFile, false);
    sounds.cues.setVolume(input.volume);
}
