/*
 * Checks the framebuffer bound to GL_FRAMEBUFFER and prints the caller's line when it is not
 * complete.
 */
#include "render/FramebufferStatus.h"

#include <glad/gl.h>
#include <iostream>

bool reportIncompleteFramebuffer(const char* line) {
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        return true;
    }
    std::cout << line << std::endl;
    return false;
}
