#pragma once
// The cowboy who paces his corridor on the side branch, from his start at x -0.85 out along -x to
// the far end at x -3.56 and back. He walks on the game's fixed physics steps, at the pace his
// walk cycle's stride sets, and his hurt box stands where he is drawn.
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

struct Cowboy {
    static constexpr float kHomeX = -0.85059f;
    static constexpr float kFarX = -3.55877f;
    static constexpr float kFloorY = 12.0f;
    static constexpr float kCorridorZ = -23.9644f;
    // World units a second: his walk cycle (0.67 s, two steps) swings each foot 0.91 from front
    // to back under him at the placement's scale, and each step carries him that far.
    static constexpr float kWalkSpeed = 2.75f;
    // Around his body and the feet under him; as tall as the cub's reach into him.
    static constexpr float kHurtHalfAlong = 0.2f;
    static constexpr float kHurtHalfUp = 0.9f;
    static constexpr float kHurtHalfAcross = 0.3f;

    // Standing at his start: the model is Z-up, scaled down and turned to walk along world -x.
    static glm::mat4 startMatrix();
    static glm::vec3 startPosition() { return glm::vec3(kHomeX, kFloorY, kCorridorZ); }

    struct Box {
        glm::vec3 centre;
        glm::vec3 halfExtents;
    };
    // Centred on where he stands after the last step.
    Box triggerBox() const;
    // One fixed step of his walk; he turns at either end and walks the rest of the step back.
    void step(float seconds);
    // Where to draw him: his last two steps blended as the cub's are (blend 1 is the newest).
    glm::mat4 drawMatrix(float blend) const;
    void reset();

    glm::vec3 position = startPosition(); // feet, on the corridor's floor
    bool returning = false;               // walking back towards his start (+x)
    glm::mat4 matrix = startMatrix();     // after the newest step
    glm::mat4 previousMatrix = startMatrix();

private:
    void stride(float distance);
    void turn();
};
