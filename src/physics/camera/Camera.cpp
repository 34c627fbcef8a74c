#include "physics/camera/Camera.h"

#include "physics/KeyPoller.h"
#include "physics/Physx.h"
#include "physics/player/Player.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kStartYaw = 1.2f;
constexpr float kStartPitch = -15.0f;
// A sphere round the cub's body (it stands 0.27 tall above its drawn position, nose to tail 0.5).
constexpr float kCubBodyRadius = 0.3f;
const glm::vec3 kCubBodyCentre{0.0f, 0.08f, 0.0f};
// The camera's probe is this much larger than the near plane's reach (its start may overlap a
// surface by up to 1 cm).
constexpr float kProbeMargin = 0.015f;
// Where the probe can get there, the arm starts at least this far from every surface: from a cub
// pressed into a rough or leaning wall, an arm along the wall would scrape its bumps.
constexpr float kArmStandOff = 0.2f;
constexpr float kSightRadius = 0.01f; // of the probe that checks the cub sees the arm's start
} // namespace

Camera::Camera(Player& followed) : player(&followed) {
    updateVectors();
}

void Camera::updateVectors() {
    const float yawRad = yaw * kDegToRad;
    const float pitchRad = pitch * kDegToRad;
    front = glm::normalize(glm::vec3(std::cos(yawRad) * std::cos(pitchRad), std::sin(pitchRad),
                                     std::sin(yawRad) * std::cos(pitchRad)));
    right = glm::normalize(glm::cross(front, worldUp));
    up = glm::normalize(glm::cross(right, front));
    // The cub walks relative to the camera: "forward" is the view direction flattened and reversed.
    player->rightAxis = right;
    player->forwardAxis = glm::normalize(glm::vec3(-front.x, 0.0f, -front.z));
}

void Camera::processMouseMovement(float xoffset, float yoffset) {
    yaw += xoffset * mouseSensitivity;
    pitch += yoffset * mouseSensitivity;
    if (pitch > 89.0f) {
        pitch = 89.0f;
    } else if (pitch < -89.0f) {
        pitch = -89.0f;
    }
    if (!overlayView && !freeLook) {
        position = player->drawnPosition;
    }
    updateVectors();
}

void Camera::scrollZoom(float yoffset) {
    if (zoom >= 1.0f && zoom <= 45.0f) {
        zoom -= yoffset;
    }
    if (zoom <= 1.0f) {
        zoom = 1.0f;
    } else if (zoom >= 45.0f) {
        zoom = 45.0f;
    }
}

glm::mat4 Camera::viewMatrix() {
    glm::vec3 eye;
    eyeInsideCub = false;
    cubFade = 0.0f;
    if (freeLook) {
        freeLook = false;
        eye = position;
    } else if (overlayView) {
        position = overlayViewPoint - followDistance * front;
        eye = position;
    } else {
        // The arm hangs from the middle of the cub's body, high enough for the probe to clear
        // the floor it stands on, and the view looks there.
        const glm::vec3 cub = player->drawnPosition + kCubBodyCentre;
        // The probe holds the whole near plane, so no surface comes between it and the eye.
        const float probe = glm::length(nearPlaneCorners()[0]) + kProbeMargin;
        glm::vec3 origin = cub;
        ArmClearance clearance = [](const glm::vec3&, const glm::vec3&, float length) {
            return length;
        };
        if (physics != nullptr) {
            origin = physics->probeStart(cub, probe);
            // Stood off sideways only (a floor needs none), and never through a thin thing.
            glm::vec3 away = physics->probeStart(cub, std::max(probe, kArmStandOff)) - origin;
            away.y = 0.0f;
            const float shift = glm::length(away);
            const glm::vec3 wide = origin + away;
            const float fromCub = glm::length(wide - cub);
            if (shift > 1e-4f &&
                physics->probeClearance(origin, away / shift, shift, probe) >= shift - 1e-3f &&
                physics->probeClearance(cub, (wide - cub) / fromCub, fromCub, kSightRadius) >=
                    fromCub - 1e-3f) {
                origin = wide;
            }
            clearance = [this, probe](const glm::vec3& from, const glm::vec3& direction,
                                      float length) {
                return physics->probeClearance(from, direction, length, probe);
            };
        }
        const ArmView view = arm_.place(origin, cub, yaw, pitch, followDistance, 0.5f * zoom,
                                        pendingTime_, clearance);
        position = view.eye;
        front = view.front;
        right = glm::normalize(glm::cross(front, worldUp));
        up = glm::normalize(glm::cross(right, front));
        eye = position;
        const float nearReach = glm::length(nearPlaneCorners()[0]);
        const float distance = glm::length(eye - cub);
        eyeInsideCub = distance < kCubBodyRadius + nearReach;
        cubFade = eyeInsideCub ? 1.0f : CameraArm::fadeFor(distance);
    }
    pendingTime_ = -1.0f;
    return glm::lookAt(eye, eye + front, worldUp);
}

std::array<glm::vec3, 4> Camera::nearPlaneCorners() const {
    const float halfHeight = nearPlane * std::tan(0.5f * zoom * kDegToRad);
    const float halfWidth = halfHeight * aspect;
    const glm::vec3 centre = nearPlane * front;
    return {
        centre - halfWidth * right - halfHeight * up, centre + halfWidth * right - halfHeight * up,
        centre + halfWidth * right + halfHeight * up, centre - halfWidth * right + halfHeight * up};
}

void Camera::flyStep(const KeyPoller& keys, float deltaTime) {
    freeLook = true;
    player->flyMode = true;
    player->processInput(keys, deltaTime);
    player->flyMode = false;
    position += player->displacement;
}

glm::mat4 Camera::lifeBarMatrix(float fraction) const {
    // The bar hangs just in front of the eye, slightly below and left of the line of sight;
    // it shrinks towards its left end as life runs out.
    const float g = (1.0f - fraction) * 0.0112f + 0.06f;
    const glm::vec3 anchor =
        position + 0.10001f * front - g * right + 0.038f * glm::cross(front, right);
    glm::mat4 m = glm::translate(glm::mat4(1.0f), anchor);
    // Rounding can carry the cosine of a level view just past 1, where acos has no angle.
    float alpha = std::acos(std::clamp(right.z * front.x - front.z * right.x, -1.0f, 1.0f));
    if (front.y < 0.0f) {
        alpha = -alpha;
    }
    m = glm::rotate(m, alpha, right);
    m = glm::rotate(m, std::atan2(right.x, right.z), glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::scale(m, glm::vec3(0.01f, 0.01f, 0.01f * fraction));
}

void Camera::showGameOverView() {
    overlayViewPoint = glm::vec3(-9.0f, -10.0f, -10.0f);
    front = glm::vec3(-1.0f, 0.0f, 0.0f);
    overlayView = true;
    yaw = -180.0f;
    pitch = 0.0f;
    zoom = 45.0f;
}

void Camera::showWinView() {
    showGameOverView();
    overlayViewPoint = glm::vec3(-9.0f, -10.0f, 0.0f);
}

void Camera::resetFollowView() {
    worldUp = glm::vec3(0.0f, 1.0f, 0.0f);
    followDistance = 3.0f;
    yaw = kStartYaw;
    pitch = kStartPitch;
    mouseSensitivity = 0.1f;
    zoom = 45.0f;
    overlayView = false;
    arm_.settle();
    updateVectors();
}
