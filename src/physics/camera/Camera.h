#pragma once
// Third-person camera that trails the cub under mouse look and scroll zoom. It also hands the cub
// its movement axes, flies freely on request and shows the game-over and win boards.
#include "physics/camera/CameraArm.h"

#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KeyPoller;
class Physx;
class Player;

class Camera {
public:
    explicit Camera(Player& player);

    void updateVectors();
    void processMouseMovement(float xoffset, float yoffset);
    // Scroll-wheel zoom: the field of view moves by the wheel step and stays within 1 ... 45.
    void scrollZoom(float yoffset);
    // In follow mode the eye hangs on the camera's arm (CameraArm.h): the view looks at the cub,
    // and front, right and up become the view's own.
    glm::mat4 viewMatrix();
    // The frame's time since the last view, by which the arm eases back after an obstacle; a view
    // asked for without it settles at once.
    void elapse(float seconds) { pendingTime_ = seconds; }
    void flyStep(const KeyPoller& keys, float deltaTime);
    glm::mat4 lifeBarMatrix(float fraction) const;
    // The corners of the near plane, relative to the eye, for the current view and lens.
    std::array<glm::vec3, 4> nearPlaneCorners() const;
    void showGameOverView();
    void showWinView();
    void resetFollowView();

    float zoom = 45.0f;
    glm::vec3 position{0.0f, 0.0f, 0.0f};
    glm::vec3 front{0.0f, 0.0f, -1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 worldUp{0.0f, 1.0f, 0.0f};
    glm::vec3 overlayViewPoint{0.0f, 0.0f, 0.0f};
    float yaw = 1.2f;
    float pitch = -15.0f;
    float followDistance = 3.0f;
    float mouseSensitivity = 0.1f;
    bool overlayView = false;
    bool freeLook = false;
    // The lens the renderer projects with (near plane distance, width / height); the game sets
    // the window's aspect once it knows it.
    float nearPlane = 0.1f;
    float aspect = 16.0f / 9.0f;
    // Set by each following view: the eye stands so close to the cub that the near plane would
    // cut through its body, so the cub is not drawn for the eye; short of that, how far the cub
    // is faded (0 not at all ... 1 gone) because the eye had to come closer than reads well.
    bool eyeInsideCub = false;
    float cubFade = 0.0f;
    Physx* physics = nullptr; // attached once the physics world exists
    Player* player;

private:
    CameraArm arm_;
    float pendingTime_ = -1.0f;
};
