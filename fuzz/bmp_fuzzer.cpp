// The BMP reader of the GUI path: any file reads into a texture or is refused with its line.
#include "FuzzSupport.h"
#include "render/overlay/BitmapLoader.h"

#include <cstdint>
#include <glad/gl.h>
#include <iostream>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    requireGlContext();
    writeInput(data, size, "image.bmp");
    std::ostringstream quiet;
    std::streambuf* console = std::cout.rdbuf(quiet.rdbuf());
    BitmapLoader loader;
    const uint32_t texture = loader.loadBmpTexture(scratchFolder(), "image.bmp");
    std::cout.rdbuf(console);
    if (texture != 0) {
        glDeleteTextures(1, &texture);
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    return 0;
}
