#pragma once
// The rules the frame loop applies itself (the physics step applies the trigger rules): falling,
// the reaction to winning or losing, music, mute and snoring, the hazard markers' five seconds.
#include "app/rules/Captions.h"
#include "app/rules/Cowboy.h"
#include "app/rules/LifeFeedback.h"

#include <glm/vec3.hpp>

class Camera;
class Player;
struct GameStatus;
struct InputState;
struct Soundtrack;

// What the loop remembers across frames between restarts.
struct RunState {
    float hazardTimer = 0.0f;
    bool outcomeHandled = false;
    bool musicPlaying = true; // started at set-up and not stopped by muting
    bool snoring = false;
    Cowboy cowboy;
    LifeFeedback lifeFeedback;
    Captions captions;        // what the sounds of the moment say, for the player who reads them
    float cowboyBlend = 1.0f; // how far the frame has got through his newest step

    glm::mat4 cowboyMatrix() const { return cowboy.drawMatrix(cowboyBlend); }
};

constexpr float kFallHeight = 4.0f;
constexpr float kHazardMarkerSeconds = 5.0f;

// Below the paths there is only the drop: the cub is lost, whatever its life.
void checkFall(GameStatus& status, const glm::vec3& playerPosition);

// Jingle, board view and freeze, once per outcome. A jingle skipped while muted is not played
// later.
void reactToOutcome(RunState& run, GameStatus& status, const InputState& input, Camera& camera,
                    Soundtrack& sounds);

// Music follows mute and volume; the mother's snore plays while she is within earshot, placed
// around the camera's view.
void updateMusicAndSnore(RunState& run, const GameStatus& status, const InputState& input,
                         const glm::vec3& playerPosition, const glm::vec3& cameraFront,
                         Soundtrack& sounds);

// A hit flashes and sounds, food sounds softly; the life bar's trail and glow and the captions
// move on.
void reactToLifeChange(RunState& run, const GameStatus& status, const InputState& input,
                       Soundtrack& sounds, float deltaTime);

// Counts the markers' time while they show; clears them after five unfrozen seconds.
void advanceHazardTimer(RunState& run, Player& player, bool frozen, float deltaTime);
