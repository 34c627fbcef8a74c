/*
 * Keeps the cub's pose and walking axes: each update runs input handling and then rebuilds the
 * model matrix from the position and the forward axis, and respawn puts both back to their start
 * values.
 */
#include "physics/Player.h"

#include "app/KeyPoller.h"
#include "physics/Physx.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

Player::Player() { updateTransform(); }

void Player::update(const KeyPoller& keys, float deltaTime) {
    processInput(keys, deltaTime);
    updateTransform();
}

void Player::processInput(const KeyPoller& keys, float deltaTime) {
    // The controller move is added with the physics world.
    (void)keys;
    (void)deltaTime;
}

void Player::updateTransform() {
    modelMatrix = glm::translate(glm::mat4(1.0f), position);
    // The yaw is atan2(x, z) of the forward axis, so the default forward (0,0,1) gives no turn and
    // (1,0,0) gives a quarter turn about Y.
    modelMatrix = glm::rotate(modelMatrix, std::atan2(forwardAxis.x, forwardAxis.z),
                              glm::vec3(0.0f, 1.0f, 0.0f));
    lastForwardAxis = forwardAxis;
}

void Player::respawn() {
    // The model matrix is not rebuilt here; it shows the new position only after the next update.
    position = startPosition;
    showHazards = false;
    rightAxis = glm::vec3(1.0f, 0.0f, 0.0f);
    forwardAxis = glm::vec3(0.0f, 0.0f, 1.0f);
    lastForwardAxis = glm::vec3(0.0f);
    shapeOriented = false;
    jumpStartTime = 0.0f;
    lastMoveTime = -1.0f;
}
