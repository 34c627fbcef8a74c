#pragma once
// Decoding an image file into an existing GL texture name: the part of texture loading that the
// static and the skinned loaders share (their console lines differ, so those stay with them).
#include <cstdint>
#include <string>

// Decodes the file with stb_image at its own channel count (1 to 4 channels become GL_RED, GL_RG,
// GL_RGB, GL_RGBA), uploads level 0 with mipmaps, repeat wrapping and trilinear filtering into
// `textureName`, which stays bound to GL_TEXTURE_2D. Returns false, touching no GL state, when the
// file cannot be opened or decoded, is not a regular file, is larger than kImageFileLimit, or
// declares a size imageSizeAllowed refuses (checked before decoding). The unpack alignment is
// left as it was.
bool uploadTextureImage(uint32_t textureName, const std::string& fileName);

// The GL format for an image of this many channels; 0 for a count stb_image never gives.
uint32_t textureFormatForChannels(int channels);
