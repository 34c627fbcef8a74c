#pragma once
// The bear cub: turns the movement keys into one capsule move per physics step (camera-relative
// walking, a constant fall, a held-key jump), follows the controller's foot and keeps the model
// matrix that draws it. Attach `physics` once the world is initialised; until then only the matrix
// is built.
#include "physics/step/Clock.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

class AnimatedModel;
class KeyPoller;
class Physx;

class Player {
public:
    Player();

    // One physics step: input and move, then the model matrix and the body's facing.
    void update(const KeyPoller& keys, float deltaTime);
    // One physics step without a move (the free camera flies instead): the cub stays, and is
    // drawn, where it stands; Space let go on the step still ends a landed jump.
    void standStill(const KeyPoller& keys);
    // Where the cub is drawn and followed: between its last two steps, t of the way (0 ... 1),
    // facing the way the camera turns it now.
    void blendForDrawing(float t);
    void processInput(const KeyPoller& keys, float deltaTime);
    void updateTransform();
    void respawn();

    bool showHazards = false;
    glm::vec3 startPosition{-9.26916f, 12.4f, -15.9479f};
    glm::vec3 position{-9.26916f, 12.4f, -15.9479f};
    glm::vec3 previousPosition{-9.26916f, 12.4f, -15.9479f}; // before the latest step
    glm::vec3 drawnPosition{-9.26916f, 12.4f, -15.9479f};
    glm::mat4 modelMatrix{1.0f};
    glm::vec3 displacement{0.0f};
    glm::vec3 rightAxis{1.0f, 0.0f, 0.0f};
    glm::vec3 forwardAxis{0.0f, 0.0f, 1.0f};
    glm::vec3 lastForwardAxis{0.0f};
    Physx* physics = nullptr; // attached once the physics world exists
    float frameStep = 0.0f;
    float jumpBaseHeight = 12.4f;
    float jumpStartTime = 0.0f; // 0: no jump yet
    float lastMoveTime = 0.0f;
    bool grounded = true;
    bool jumping = false;
    bool apexReached = false;
    bool shapeOriented = false;
    bool flyMode = false;
    SecondsClock clock = nowSeconds;    // share the physics world's clock
    std::vector<AnimatedModel*> models; // the cub's animated model, drawn at modelMatrix

private:
    glm::mat4 facingMatrix(const glm::vec3& at) const;
    void jump(bool spaceHeld, float deltaTime);
    void rise(float deltaTime);
    // Space is up: a landed jump is over, and the next one rises from here.
    void spaceUp();
    // How far the current jump may still rise before it is 1 unit above its take-off height.
    float heightLeftToRise() const;

    bool reachesApex = false; // this frame's rise ends the jump's climb
    void orientShape();
};
