/*
 * Decodes uncompressed 24-bit BMP files into RGB textures and uploads 2D vertex data for GUI
 * quads. loadBmpTexture reads the whole file, checks the signature and the declared size, copies
 * both headers and the pixel bytes into members, swaps each pixel's byte order and uploads. Any
 * failure returns 0. loadToVertexArray records every vertex array and buffer it creates in the
 * member lists.
 */
#include "render/overlay/BitmapLoader.h"

#include "model/DataFile.h"
#include "render/overlay/ImageBounds.h"

#include <algorithm>
#include <glad/gl.h>
#include <iostream>
#include <utility>

namespace {
constexpr uint16_t kBmpSignature = 0x4D42; // "BM"

// Little-endian, byte 0 least significant: bytes 10 20 00 00 give 0x2010.
uint32_t readLe32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The inverse of readLe32, least significant byte first.
void writeLe32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t refuse() {
    std::cout << "Not a valid file" << std::endl;
    return 0;
}

} // namespace

uint32_t BitmapLoader::loadBmpTexture(const std::string& directory, const std::string& name) {
    const std::string path = directory + "/" + name;
    std::string file;
    const DataFileCheck check = readDataFile(path, kImageFileLimit, file);
    if (check.state == DataFileState::Missing) {
        std::cout << "File not found" << std::endl;
        return 0;
    }
    // Reset only once the file exists, so a missing file leaves the previous image's texture name
    // and pixels in place.
    textureName = 0;
    pixels.clear();
    // Both headers must fit (14 + 40 = 54 bytes) before anything is copied out of the file.
    if (check.state == DataFileState::Refused ||
        file.size() < fileHeader.size() + infoHeader.size()) {
        return refuse();
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    std::copy(bytes, bytes + fileHeader.size(), fileHeader.begin());
    const uint16_t signature = static_cast<uint16_t>(fileHeader[0] | fileHeader[1] << 8);
    if (signature != kBmpSignature) {
        return refuse();
    }
    std::copy(bytes + fileHeader.size(), bytes + fileHeader.size() + infoHeader.size(),
              infoHeader.begin());
    // BMP layout: pixel-data offset at byte 10 of the file header; width, height and image size at
    // bytes 4, 8 and 20 of the info header.
    const uint32_t pixelOffset = readLe32(&fileHeader[10]);
    const auto width = static_cast<int32_t>(readLe32(&infoHeader[4]));
    const auto height = static_cast<int32_t>(readLe32(&infoHeader[8]));
    uint32_t imageSize = readLe32(&infoHeader[20]);
    imageWidth = width;
    imageHeight = height;
    // The same bound as for the models' textures, before any pixel is read.
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // Also refuses zero or negative sides, so a negative height never reaches the multiplication
    // below.
    if (!imageSizeAllowed(width, height, maxSide)) {
        return refuse();
    }
    // The upload reads width * height * 3 bytes: the dimensions must fit what is there.
    const uint64_t needed = uint64_t(width) * uint64_t(height) * 3;
    // Uncompressed BMPs may declare an image size of 0; it is taken as width * height * 3 and
    // written back into infoHeader.
    if (imageSize == 0) {
        imageSize = static_cast<uint32_t>(needed);
        writeLe32(&infoHeader[20], imageSize);
    }

    // Take what the file holds at the offset, never more than the header claims.
    const uint64_t available =
        file.size() > pixelOffset ? uint64_t(file.size()) - pixelOffset : uint64_t(0);
    // Example: a 1000-byte file with offset 54 and imageSize 1200 keeps 946 bytes, which the check
    // below then refuses.
    const auto kept = static_cast<size_t>(std::min<uint64_t>(imageSize, available));
    if (kept > 0) {
        pixels.assign(bytes + pixelOffset, bytes + pixelOffset + kept);
    }
    // The i + 2 bound stops before a trailing partial pixel.
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
        std::swap(pixels[i], pixels[i + 2]); // blue-green-red to red-green-blue
    }
    // Refuses when the file held less than declared or the declaration is below width * height *
    // 3, so the upload never reads past pixels.
    if (pixels.size() < imageSize || needed > pixels.size()) {
        return refuse();
    }

    glGenTextures(1, &textureName);
    glBindTexture(GL_TEXTURE_2D, textureName);
    // Alignment 1 makes GL read rows tightly packed at width * 3 bytes, with no padding between
    // them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Rows go in the file's order; GL takes the first row as the bottom of the texture.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    return textureName;
}

GuiQuad BitmapLoader::loadToVertexArray(const std::vector<float>& positions) {
    GuiQuad quad;
    glGenVertexArrays(1, &quad.vertexArray);
    glBindVertexArray(quad.vertexArray);
    vertexArrays.push_back(quad.vertexArray);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    vertexBuffers.push_back(buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(float)),
                 positions.data(), GL_STATIC_DRAW);
    // Offset 0 into the buffer bound just above, which the vertex array records for attribute 0.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // Unbinding the buffer afterwards leaves attribute 0 pointing at it, since the vertex array
    // already holds the binding.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    // Two floats per vertex: the eight floats of guiQuadCorners give 4 vertices.
    quad.vertexCount = static_cast<uint32_t>(positions.size() / 2);
    return quad;
}

std::vector<float> guiQuadCorners() {
    // Clip-space corners top-left, bottom-left, top-right, bottom-right, covering the whole
    // screen.
    return {-1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, -1.0f};
}
