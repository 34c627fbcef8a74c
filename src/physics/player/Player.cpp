#include "physics/player/Player.h"

#include "physics/KeyPoller.h"
#include "physics/Physx.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace {
constexpr float kFullSpeed = 5.0f;
constexpr float kFallRate = 0.02f * 250.0f; // constant, no acceleration
constexpr float kRiseRate = 0.025f * 250.0f;
constexpr float kJumpHeight = 1.0f;
constexpr float kJumpInterval = 1.0f;
constexpr float kMinMoveDistance = 0.01f;
constexpr float kSpeedRecoveryDelay = 2.0f;
constexpr double kFootToPosition = 0.1;
} // namespace

Player::Player() {
    updateTransform();
}

void Player::update(const KeyPoller& keys, float deltaTime) {
    previousPosition = position;
    processInput(keys, deltaTime);
    updateTransform();
}

void Player::standStill(const KeyPoller& keys) {
    previousPosition = position;
    // The step's keys still end a landed jump: the free camera, flying meanwhile by the frame's
    // live keys, never does, so a replay (whose steps carry the keys) lets go on the same step.
    if (!keys.isPressed(GLFW_KEY_SPACE) && !keys.isPressed(GLFW_KEY_X)) {
        spaceUp();
    }
}

void Player::spaceUp() {
    if (jumping && grounded) {
        jumping = false;
        apexReached = false;
    }
    // A jump is measured from where the cub stood when Space was last up.
    jumpBaseHeight = position.y;
}

void Player::blendForDrawing(float t) {
    drawnPosition = glm::mix(previousPosition, position, t);
    modelMatrix = facingMatrix(drawnPosition);
}

glm::mat4 Player::facingMatrix(const glm::vec3& at) const {
    return glm::rotate(glm::translate(glm::mat4(1.0f), at),
                       std::atan2(forwardAxis.x, forwardAxis.z), glm::vec3(0.0f, 1.0f, 0.0f));
}

float Player::heightLeftToRise() const {
    // Count the rise the controller still holds back as made: it will be made.
    const float pending = physics != nullptr && physics->playerController != nullptr
                              ? physics->playerController->carriedDisplacement().y
                              : 0.0f;
    return kJumpHeight - (position.y + pending - jumpBaseHeight);
}

void Player::rise(float deltaTime) {
    // The last rise of a jump stops exactly at the apex, however long the frame.
    const float left = heightLeftToRise();
    if (deltaTime * kRiseRate >= left) {
        displacement.y = std::max(left, 0.0f);
        apexReached = true;
        reachesApex = true;
    } else {
        displacement.y = deltaTime * kRiseRate;
    }
}

void Player::jump(bool spaceHeld, float deltaTime) {
    if (!spaceHeld) {
        return;
    }
    const float now = clock();
    if (!jumping && grounded && (jumpStartTime == 0.0f || now - jumpStartTime > kJumpInterval)) {
        jumping = true;
        rise(deltaTime);
        jumpStartTime = clock();
    } else if (jumping && !apexReached && position.y >= jumpBaseHeight) {
        if (heightLeftToRise() > 0.0f) {
            rise(deltaTime);
        } else {
            apexReached = true;
        }
    }
}

void Player::processInput(const KeyPoller& keys, float deltaTime) {
    const float speed = physics != nullptr ? physics->playerSpeed : kFullSpeed;
    frameStep = speed * deltaTime;
    displacement = glm::vec3(0.0f);
    reachesApex = false;
    if (!flyMode) {
        displacement.y = -deltaTime * kFallRate;
    }

    if (keys.isPressed(GLFW_KEY_W) || keys.isPressed(GLFW_KEY_UP)) {
        displacement.x = -frameStep * forwardAxis.x;
        displacement.z = -frameStep * forwardAxis.z;
    } else if (keys.isPressed(GLFW_KEY_S) || keys.isPressed(GLFW_KEY_DOWN)) {
        displacement.x = frameStep * forwardAxis.x;
        displacement.z = frameStep * forwardAxis.z;
    }
    // A side key overrides forward and back: with both held the cub only sidesteps.
    if (keys.isPressed(GLFW_KEY_A) || keys.isPressed(GLFW_KEY_LEFT)) {
        displacement.x = -frameStep * rightAxis.x;
        displacement.z = -frameStep * rightAxis.z;
    } else if (keys.isPressed(GLFW_KEY_D) || keys.isPressed(GLFW_KEY_RIGHT)) {
        displacement.x = frameStep * rightAxis.x;
        displacement.z = frameStep * rightAxis.z;
    }

    const bool space = keys.isPressed(GLFW_KEY_SPACE);
    const bool descend = keys.isPressed(GLFW_KEY_X);
    if (space) {
        if (flyMode) {
            displacement.y = frameStep;
        } else {
            jump(true, deltaTime);
        }
    } else if (descend) {
        if (flyMode) {
            displacement.y = -frameStep;
        }
    } else if (!flyMode) {
        spaceUp();
    }

    if (flyMode || physics == nullptr || physics->playerController == nullptr) {
        return;
    }
    const float now = clock();
    lastMoveTime = now;
    CapsuleController& controller = *physics->playerController;
    // The move that tops a jump is made whole, so the apex is never left for later.
    const float minDistance = reachesApex ? 0.0f : kMinMoveDistance;
    const uint32_t flags = controller.move(displacement, minDistance, physics->playerSpeed);
    if (now - physics->lastContactTime > kSpeedRecoveryDelay ||
        (displacement.x == 0.0f && displacement.z == 0.0f)) {
        physics->playerSpeed = kFullSpeed;
    }
    grounded = (flags & ControllerCollisionFlag::Down) != 0;
    const glm::dvec3 foot = controller.getFootPosition();
    position = glm::vec3(glm::dvec3(foot.x, foot.y + kFootToPosition, foot.z));
}

void Player::orientShape() {
    CapsuleController& controller = *physics->playerController;
    if (!shapeOriented) {
        // A quarter turn about the level axis across the facing lays the capsule along the walk.
        const float len = std::sqrt(forwardAxis.z * forwardAxis.z + forwardAxis.x * forwardAxis.x);
        const float s = std::sin(0.7854f);
        const float c = std::cos(0.7854f);
        const glm::quat lay(c, -(forwardAxis.z / len) * s, 0.0f, (forwardAxis.x / len) * s);
        controller.setShapeLocalPose(lay, glm::vec3(0.0f));
        shapeOriented = true;
        return;
    }
    // Afterwards turn the laid capsule by the change of facing since the last frame.
    const float theta =
        std::atan2(forwardAxis.x * lastForwardAxis.z - forwardAxis.z * lastForwardAxis.x,
                   forwardAxis.x * lastForwardAxis.x + forwardAxis.z * lastForwardAxis.z);
    const glm::quat turn(std::cos(theta / 2.0f), 0.0f, std::sin(theta / 2.0f), 0.0f);
    glm::quat rotation;
    glm::vec3 offset;
    controller.getShapeLocalPose(rotation, offset);
    controller.setShapeLocalPose(turn * rotation, turn * offset);
}

void Player::updateTransform() {
    modelMatrix = facingMatrix(position);
    if (physics != nullptr && physics->playerController != nullptr) {
        orientShape();
    }
    lastForwardAxis = forwardAxis;
}

void Player::respawn() {
    position = startPosition;
    previousPosition = startPosition;
    drawnPosition = startPosition;
    showHazards = false;
    if (physics != nullptr && physics->playerController != nullptr) {
        physics->playerController->setPosition(glm::dvec3(startPosition));
    }
    rightAxis = glm::vec3(1.0f, 0.0f, 0.0f);
    forwardAxis = glm::vec3(0.0f, 0.0f, 1.0f);
    lastForwardAxis = glm::vec3(0.0f);
    shapeOriented = false;
    jumpStartTime = 0.0f;
    lastMoveTime = -1.0f;
}
