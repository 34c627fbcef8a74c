#pragma once
// The cowboy who paces his corridor on the side branch. His walk is kept in a track variable whose
// x runs from -0.85 up to 5.92 and back; his hurt box is placed from it every frame.
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

struct Cowboy {
    static constexpr float kTurnX = 5.91987f;
    static constexpr float kHomeX = -0.85059f;
    static constexpr float kTrackSpeed = 10.0f; // track units per second

    // Standing at his start: the model is Z-up, scaled down and turned to walk along world -x.
    static glm::mat4 startMatrix();
    static glm::vec3 startTrack() { return glm::vec3(kHomeX, 12.0f, -23.9644f); }

    struct Box {
        glm::vec3 centre;
        glm::vec3 halfExtents;
    };
    Box triggerBox() const;
    // One step of the walk; a frame of a second or more (a long load) leaves him where he is.
    void walk(float deltaTime);
    void reset();

    glm::vec3 track = startTrack();
    bool returning = false;
    glm::mat4 matrix = startMatrix();

private:
    void stride(float trackDistance);
};
