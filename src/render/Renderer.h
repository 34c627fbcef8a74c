#pragma once
// Per-frame camera matrices and the lighting set-ups that feed the lit programs. The frame calls
// updateMatrices once, then one set-up right before drawing with each program:
//   setupShadowedLighting  multipleLightShadow, Test, multipleLightShadowBones (binds the cube map)
//   setupLighting          multipleLight, multipleLightsNormalMap
//   setupBasic             basic (overlays, hazard markers, food)
// isVisible tests a model's box against the camera's view volume of the current frame.
#include "render/Frustum.h"
#include "render/lighting/PointLight.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class Camera;
class Model;
class Shader;
class ShadowMap;

constexpr float kMaterialShininess = 32.0f;
constexpr float kCameraNear = 0.1f;
constexpr float kCameraFar = 100.0f;

// The camera's perspective: vertical field of view in degrees, aspect from the viewport size.
glm::mat4 cameraProjection(float zoomDegrees, uint32_t viewportWidth, uint32_t viewportHeight);

class Renderer {
public:
    Renderer(); // the lamps only; camera and viewport are attached once the window exists
    Renderer(Camera& camera, uint32_t width, uint32_t height);

    void attach(Camera& camera, uint32_t width, uint32_t height);
    void updateMatrices(const glm::vec3& brightness);

    void setupShadowedLighting(const Shader& shader, const glm::vec3& lightPos, bool shadows,
                               float farPlane, const ShadowMap& shadowMap) const;
    void setupLighting(const Shader& shader) const;
    void setupBasic(const Shader& shader) const;

    // Reads only the model's bounds. Overwrites frustum.planes unless culling is off.
    bool isVisible(const Model& model, const glm::mat4& modelMatrix, bool cullingOff);

    uint32_t viewportWidth = 0;
    uint32_t viewportHeight = 0;
    Camera* camera = nullptr;
    Frustum frustum;
    PointLightPositions lightPositions;
    glm::mat4 projectionMatrix{1.0f};
    glm::mat4 viewMatrix{1.0f};
    glm::vec3 brightness{0.0f};

private:
    void writeLights(const Shader& shader, bool shadowedPass) const;
    void writeCameraMatrices(const Shader& shader) const;
};
