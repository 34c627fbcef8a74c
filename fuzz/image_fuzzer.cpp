// The texture loader's image reading: any bytes as an image file are either refused or decoded
// into a texture within the size rule. A declared size past the rule must never be decoded: the
// run's memory limit (tools/fuzz.sh) ends the fuzzer if it is, and a texture that came through
// larger than the rule allows is a finding of its own.
#include "FuzzSupport.h"
#include "model/texture/TextureImage.h"
#include "render/overlay/ImageBounds.h"

#include <cstdint>
#include <cstdlib>
#include <glad/gl.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    requireGlContext();
    const std::string path = writeInput(data, size, "image");
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (uploadTextureImage(texture, path)) {
        GLint width = 0;
        GLint height = 0;
        GLint maxSide = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
        if (!imageSizeAllowed(width, height, maxSide)) {
            std::abort();
        }
    }
    glDeleteTextures(1, &texture);
    while (glGetError() != GL_NO_ERROR) {
    }
    return 0;
}
