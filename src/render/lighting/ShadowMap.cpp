/*
 * Owns the point light's depth cube map and the framebuffer it is rendered into, and brackets the
 * depth pass that fills it. createShadowMap allocates both at mapWidth x mapHeight and marks the
 * cube as remade; resizeCube releases and rebuilds them when the side changes. buildFaceMatrices
 * computes the six view-projection matrices that beginDepthPass uploads. redrawDue consults the
 * refresh counter, and endDepthPass returns to the window's framebuffer and viewport.
 */
#include "render/lighting/ShadowMap.h"

#include "render/FramebufferStatus.h"
#include "render/shader/Shader.h"

#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

void ShadowMap::createShadowMap(float near, float far) {
    nearPlane = near;
    farPlane = far;
    // Forces the next redrawDue to return true, so a freshly allocated cube is drawn into before
    // it is sampled.
    cubeRemade = true;
    glGenFramebuffers(1, &depthFramebuffer);
    glGenTextures(1, &cubeTexture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubeTexture);
    for (GLenum face = 0; face < 6; ++face) {
        // The six face targets are consecutive enum values, so adding 0 to 5 walks +X, -X, +Y, -Y,
        // +Z, -Z; null data allocates without filling.
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_DEPTH_COMPONENT,
                     static_cast<GLsizei>(mapWidth), static_cast<GLsizei>(mapHeight), 0,
                     GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    }
    // No mipmaps are built, so the minification filter must be one that does not use them, or the
    // cube would be incomplete.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, depthFramebuffer);
    // Attaches the whole cube as a layered attachment, so a geometry stage can route each triangle
    // to a face through gl_Layer.
    glFramebufferTexture(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, cubeTexture, 0);
    // With no colour attachment, draw and read buffers are turned off so the depth-only
    // framebuffer counts as complete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    reportIncompleteFramebuffer(kShadowFramebufferLine);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ShadowMap::resizeCube(uint32_t size) {
    // The cubeTexture check lets a released map be rebuilt even at an unchanged size.
    if (size == mapWidth && size == mapHeight && cubeTexture != 0) {
        return;
    }
    releaseShadowMap();
    mapWidth = mapHeight = size;
    // Reuses the planes stored by the last createShadowMap, so that call must have come first;
    // this also sets cubeRemade.
    createShadowMap(nearPlane, farPlane);
}

void ShadowMap::releaseShadowMap() {
    glDeleteFramebuffers(1, &depthFramebuffer);
    glDeleteTextures(1, &cubeTexture);
    depthFramebuffer = 0;
    cubeTexture = 0;
}

void ShadowMap::buildFaceMatrices(const glm::vec3& lightPos) {
    // With mapWidth equal to mapHeight, as the defaults and resizeCube keep them, aspect is 1 and
    // each 90-degree face covers exactly one cube side.
    const float aspect = static_cast<float>(mapWidth) / static_cast<float>(mapHeight);
    shadowProjection = glm::perspective(glm::radians(90.0f), aspect, nearPlane, farPlane);
    struct Face {
        glm::vec3 direction;
        glm::vec3 up;
    };
    // GL's cube-map face orientation: +X, -X, +Y, -Y, +Z, -Z.
    static const Face kFaces[6] = {{{1, 0, 0}, {0, -1, 0}}, {{-1, 0, 0}, {0, -1, 0}},
                                   {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, -1}},
                                   {{0, 0, 1}, {0, -1, 0}}, {{0, 0, -1}, {0, -1, 0}}};
    for (int i = 0; i < 6; ++i) {
        faceMatrices[i] =
            shadowProjection * glm::lookAt(lightPos, lightPos + kFaces[i].direction, kFaces[i].up);
    }
}

bool ShadowMap::redrawDue(int interval) {
    const bool due = refresh.due(interval, cubeRemade);
    // Cleared after one use so only the first call after a remake is forced.
    cubeRemade = false;
    return due;
}

void ShadowMap::beginDepthPass(const Shader& depthShader, const glm::vec3& lightPos) const {
    // The viewport must match the cube's side, not the window's, or only part of each face is
    // written.
    glViewport(0, 0, static_cast<GLsizei>(mapWidth), static_cast<GLsizei>(mapHeight));
    reportIncompleteFramebuffer(kShadowFramebufferLine);
    glBindFramebuffer(GL_FRAMEBUFFER, depthFramebuffer);
    // Comes after the bind, so it clears the cube's depth, not the window's.
    glClear(GL_DEPTH_BUFFER_BIT);
    depthShader.use();
    for (int i = 0; i < 6; ++i) {
        depthShader.setMat4("shadowMatrices[" + std::to_string(i) + "]", faceMatrices[i]);
    }
    depthShader.setFloat("far_plane", farPlane);
    depthShader.setVec3("lightPos", lightPos);
    // Static meshes carry tangents where characters carry bone data: never skin them with the
    // bones the previous frame's characters left behind.
    depthShader.setInt("skinned", 0);
}

void ShadowMap::beginSkinnedCasters(const Shader& depthShader) {
    depthShader.use();
    depthShader.setInt("skinned", 1);
}

void ShadowMap::endDepthPass(int32_t viewportWidth, int32_t viewportHeight) {
    reportIncompleteFramebuffer(kShadowFramebufferLine);
    // Binding 0 returns drawing to the window; the clear then wipes its colour and depth for the
    // scene pass.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, viewportWidth, viewportHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
