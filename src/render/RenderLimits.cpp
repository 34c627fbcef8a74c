/*
 * Reads the current context's size limits and checks a width and height against them.
 */
#include "render/RenderLimits.h"

#include <algorithm>
#include <glad/gl.h>

GlSizeLimits queryGlSizeLimits() {
    GlSizeLimits limits;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits.maxTextureSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limits.maxRenderbufferSize);
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    limits.maxViewportWidth = viewport[0];
    limits.maxViewportHeight = viewport[1];
    return limits;
}

bool sizeFits(int width, int height, const GlSizeLimits& limits) {
    // Colour textures and the depth renderbuffer share one side limit: with 16384 and 8192, the
    // largest side is 8192. A zero or negative size never fits.
    const int targetSide = std::min(limits.maxTextureSize, limits.maxRenderbufferSize);
    return width >= 1 && height >= 1 && width <= targetSide && height <= targetSide &&
           width <= limits.maxViewportWidth && height <= limits.maxViewportHeight;
}
