#pragma once
// The largest render targets and viewport the GL context takes, and whether a window size fits
// them. The scene and bloom targets are as large as the window.

struct GlSizeLimits {
    int maxTextureSize = 0;
    int maxRenderbufferSize = 0;
    int maxViewportWidth = 0;
    int maxViewportHeight = 0;
};

// Asks the current context (GL_MAX_TEXTURE_SIZE, GL_MAX_RENDERBUFFER_SIZE, GL_MAX_VIEWPORT_DIMS).
GlSizeLimits queryGlSizeLimits();
// A width x height colour texture, depth renderbuffer and viewport all fit.
bool sizeFits(int width, int height, const GlSizeLimits& limits);
