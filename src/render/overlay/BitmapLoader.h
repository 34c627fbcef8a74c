#pragma once
// Reads 24-bit BMP images into GL textures and builds vertex arrays for the 2D GUI path. Keeps the
// headers and pixels of the last file it read, and the names of the GL objects it made (nothing
// deletes them).
#include "render/overlay/GuiTexture.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class BitmapLoader {
public:
    // Reads directory + "/" + name. Returns the texture name, or 0 after printing "File not found"
    // or "Not a valid file" (wrong signature, short headers, pixel data the file does not hold, a
    // path that is not a regular file or a file above kImageFileLimit, or a declared size that
    // imageSizeAllowed refuses, checked before any pixel is read).
    uint32_t loadBmpTexture(const std::string& directory, const std::string& name);
    // Two floats per vertex at attribute 0 (the attribute array is left disabled).
    GuiQuad loadToVertexArray(const std::vector<float>& positions);

    std::array<uint8_t, 14> fileHeader{};
    std::array<uint8_t, 40> infoHeader{};
    std::vector<uint8_t> pixels;
    uint32_t textureName = 0;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    std::vector<uint32_t> vertexArrays;
    std::vector<uint32_t> vertexBuffers;
};

// The four corners of the full-screen GUI quad, in triangle-strip order.
std::vector<float> guiQuadCorners();
