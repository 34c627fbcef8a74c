/*
 * Decodes an image file with stb_image and uploads it as a mipmapped 2D texture, refusing
 * oversized files and declared sizes before any pixels are decoded; textureFormatForChannels maps
 * the decoded channel count to the GL format.
 */
#include "model/texture/TextureImage.h"

#include "model/DataFile.h"
#include "render/overlay/ImageBounds.h"

#include <climits>
#include <glad/gl.h>
#include <stb/stb_image.h>

uint32_t textureFormatForChannels(int channels) {
    switch (channels) {
    case 1:
        return GL_RED;
    case 2:
        return GL_RG;
    case 3:
        return GL_RGB;
    case 4:
        return GL_RGBA;
    default:
        return 0;
    }
}

bool uploadTextureImage(uint32_t textureName, const std::string& fileName) {
    std::string file;
    if (readDataFile(fileName, kImageFileLimit, file).state != DataFileState::Readable ||
        file.size() > size_t(INT32_MAX)) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const stbi_uc*>(file.data());
    const int length = static_cast<int>(file.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    // The declared size is checked before anything is decoded.
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // stbi_info_from_memory reads only the header, so the width and height checked here cost no
    // pixel decoding.
    if (stbi_info_from_memory(bytes, length, &width, &height, &channels) == 0 ||
        !imageSizeAllowed(width, height, maxSide)) {
        return false;
    }
    // A desired channel count of 0 keeps the file's own count, which then picks the GL format.
    unsigned char* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 0);
    const GLenum format = textureFormatForChannels(channels);
    if (pixels == nullptr || format == 0) {
        stbi_image_free(pixels);
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, textureName);
    // stb_image rows are tightly packed; with GL's default alignment of 4 an image whose row is not
    // a multiple of 4 bytes would be read skewed and past the end of the decoded buffer.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // Mipmaps are built from the level just uploaded; the mipmapped minification filter set below
    // needs them to sample a complete texture.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    stbi_image_free(pixels);
    return true;
}
