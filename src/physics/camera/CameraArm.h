#pragma once
// Where the follow camera's eye hangs. The eye sits on an arm from the cub, pointing back against
// the player's view, and the view keeps the player's heading whatever stands round the cub: the
// look is the player's, and W walks where the screen points. What stands behind the cub shortens
// the arm. When what is left is too short to read the cub by, the arm swings up over the cub (or,
// under something low, down) to the nearest elevation that is long enough; a swing keeps the
// heading. Only where no swing is long enough does the eye come close, and the cub fades until,
// at the hide distance, the view is the cub's own. Looking up or down always moves the view that
// way: where the swing would hold it still, the look pulls the eye back towards the player's own
// way, and the arm shortens there. The arm shortens at once; once the way is clear for a short
// hold it eases back by the frame's time (the same at any frame rate, a long frame counting as a
// short one), so a row of posts or a fence passing behind the cub does not pump it in and out,
// and it never eases through a surface. Pure logic: the physics world answers through the
// clearance function.
#include <functional>
#include <glm/vec3.hpp>

// How far the camera's probe travels from origin along the unit direction before it would touch
// a surface, at most length.
using ArmClearance =
    std::function<float(const glm::vec3& origin, const glm::vec3& direction, float length)>;

struct ArmView {
    glm::vec3 eye{0.0f};
    glm::vec3 front{1.0f, 0.0f, 0.0f}; // unit view direction, always at the player's yaw
    float length = 0.0f;               // of the arm: from its origin to the eye
    float raise = 0.0f;                // degrees the arm swung up (down if negative)
};

class CameraArm {
public:
    // The cub reads well from this far; closer, it fades until it is gone at kHideDistance.
    static constexpr float kReadableDistance = 1.5f;
    static constexpr float kHideDistance = 0.45f;
    // The arm swings at most this far from level: nearly straight over the cub, where the view
    // still keeps the player's heading.
    static constexpr float kSteepestArm = 89.0f;
    // How fast a swing or a shortened arm eases back, per second, and the longest frame counted.
    static constexpr float kEaseRate = 6.0f;
    static constexpr float kLongestEaseStep = 0.1f;
    // How long the way must stay clear before a shortened arm starts to ease back, in seconds.
    static constexpr float kClearHold = 0.4f;

    // The eye for the player's yaw and pitch (degrees): the arm starts at origin (the cub, clear
    // of the surfaces round it), the view looks towards target at the player's yaw. halfFov is
    // half the lens's vertical angle, in degrees. elapsed is the time since the last placement;
    // below 0 the arm settles at once where it belongs.
    ArmView place(const glm::vec3& origin, const glm::vec3& target, float yaw, float pitch,
                  float followDistance, float halfFov, float elapsed,
                  const ArmClearance& clearance);
    // The next placement settles at once (a restart, a jump of the cub).
    void settle() { placed_ = false; }

    // How much the cub is faded for an arm of this length: 0 readable ... 1 gone.
    static float fadeFor(float length);

private:
    // The eye at this elevation (degrees) and arm length, looking at target at the player's yaw.
    static ArmView compose(const glm::vec3& origin, const glm::vec3& target, float yaw, float pitch,
                           float elevation, float length, float halfFov);
    // How far the view tilts up over the cub for the degrees of the player's look the arm could
    // not take, at most mostTilt.
    static float tiltFor(float taken, float mostTilt);
    // A pull brings the eye from the swing back towards the player's own way, never past it.
    static float pullWithin(float pull, float raise);
    ArmView remember(const ArmView& view, float wanted);

    bool placed_ = false;
    float raise_ = 0.0f;
    float length_ = 0.0f;
    float clearFor_ = 0.0f; // seconds the way has been longer than the arm
    // Degrees the player's look has pulled the eye from the swing back towards their own way.
    float pull_ = 0.0f;
    // The last placement: the player's way (degrees above level) and the drawn view's pitch.
    float lastWanted_ = 0.0f;
    float lastViewPitch_ = 0.0f;
};
