/*
 * Builds each frame's camera matrices and writes them, the eight lamps and the brightness into
 * whichever program is about to draw. attach stores a pointer to the camera and the viewport size.
 * updateMatrices then caches projection, view and brightness, which every set-up and isVisible
 * read, so it must run first each frame. The set-ups differ in what they add: the shadowed one
 * binds the shadow cube on texture unit 1 and gets a dimmer lamp 7, the plain lit one leaves unit
 * 0 active, and the basic one writes a white lightColor.
 */
#include "render/Renderer.h"

#include "model/Model.h"
#include "physics/camera/Camera.h"
#include "render/lighting/ShadowMap.h"
#include "render/shader/Shader.h"

#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

glm::mat4 cameraProjection(float zoomDegrees, uint32_t viewportWidth, uint32_t viewportHeight) {
    // The height divides here, so attach must have set a nonzero viewport before any projection is
    // built.
    const float aspect = static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight);
    return glm::perspective(glm::radians(zoomDegrees), aspect, kCameraNear, kCameraFar);
}

// Only the lamp positions are set; camera stays null until attach, and every set-up and
// updateMatrices dereference it.
Renderer::Renderer() : lightPositions(levelLightPositions()) {}

Renderer::Renderer(Camera& cam, uint32_t width, uint32_t height) : Renderer() {
    attach(cam, width, height);
}

void Renderer::attach(Camera& cam, uint32_t width, uint32_t height) {
    camera = &cam;
    viewportWidth = width;
    viewportHeight = height;
}

void Renderer::updateMatrices(const glm::vec3& newBrightness) {
    // zoom is the vertical field of view in degrees, e.g. 45 on an 800 x 600 viewport gives aspect
    // 1.333.
    projectionMatrix = cameraProjection(camera->zoom, viewportWidth, viewportHeight);
    // May move the eye (it keeps clear of walls), so viewPos is read after this.
    viewMatrix = camera->viewMatrix();
    brightness = newBrightness;
}

void Renderer::writeLights(const Shader& shader, bool shadowedPass) const {
    // Rebuilt on each call; with shadowedPass the table carries lamp 7's diffuse lowered to 0.2.
    const auto lights = levelPointLights(lightPositions, shadowedPass);
    for (int i = 0; i < kPointLightCount; ++i) {
        // Yields names such as pointLights[3].diffuse; a name the program does not declare gets
        // location -1, and GL drops the value without error.
        const std::string prefix = "pointLights[" + std::to_string(i) + "].";
        const PointLight& light = lights[i];
        shader.setVec3(prefix + "position", light.position);
        shader.setVec3(prefix + "ambient", light.ambient);
        shader.setVec3(prefix + "diffuse", light.diffuse);
        shader.setVec3(prefix + "specular", light.specular);
        shader.setFloat(prefix + "constant", light.constant);
        shader.setFloat(prefix + "linear", light.linear);
        shader.setFloat(prefix + "quadratic", light.quadratic);
    }
}

void Renderer::writeCameraMatrices(const Shader& shader) const {
    shader.setMat4("projection", projectionMatrix);
    shader.setMat4("view", viewMatrix);
}

void Renderer::setupShadowedLighting(const Shader& shader, const glm::vec3& lightPos, bool shadows,
                                     float farPlane, const ShadowMap& shadowMap) const {
    shader.use();
    writeCameraMatrices(shader);
    shader.setVec3("lightPos", lightPos);
    shader.setVec3("viewPos", camera->position);
    shader.setInt("shadows", shadows ? 1 : 0);
    shader.setInt("shadowTaps", shadowMap.filterTaps);
    shader.setFloat("far_plane", farPlane);
    shader.setFloat("shininess", kMaterialShininess);
    shader.setVec3("brightness", brightness);
    writeLights(shader, true);
    // The cube goes on unit 1, and unit 1 stays active afterwards, so a later glBindTexture
    // without glActiveTexture lands on unit 1.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, shadowMap.cubeTexture);
}

void Renderer::setupLighting(const Shader& shader) const {
    shader.use();
    shader.setVec3("viewPos", camera->position);
    shader.setFloat("shininess", kMaterialShininess);
    writeLights(shader, false);
    writeCameraMatrices(shader);
    shader.setVec3("brightness", brightness);
    // Leaves unit 0 active so the texture binds made by the following draws land there.
    glActiveTexture(GL_TEXTURE0);
}

void Renderer::setupBasic(const Shader& shader) const {
    shader.use();
    writeCameraMatrices(shader);
    shader.setVec3("brightness", brightness);
    shader.setVec3("lightColor", 1.0f, 1.0f, 1.0f);
    glActiveTexture(GL_TEXTURE0);
}

bool Renderer::isVisible(const Model& model, const glm::mat4& modelMatrix, bool cullingOff) {
    // Planes extracted from projection * view * model lie in the model's local space, so the local
    // bounds can be tested without transforming them.
    const glm::mat4 clip = projectionMatrix * viewMatrix * modelMatrix;
    if (cullingOff) {
        return true;
    }
    frustum.extractPlanes(clip);
    // The box goes in as centre and half extents: bounds (0,0,0) to (2,4,6) give centre (1,2,3)
    // and half (1,2,3).
    const glm::vec3 half = (model.boundsMax - model.boundsMin) * 0.5f;
    return frustum.boxInFrustum(model.boundsMin + half, half);
}
