#pragma once
// The size an image may declare before it is decoded. A PNG of a few hundred kilobytes can declare
// 16384 x 16384 pixels of one colour: decoded, with its mipmaps, that is gigabytes of memory and
// a driver busy for minutes. The level's largest texture is 512 x 512.
#include <cstdint>

// 4096 x 4096: 64 MiB as RGBA before mipmaps.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t(4096) * 4096;

// Whether an image of this declared width and height may be decoded: both sides from 1 up to the
// GL implementation's largest texture side (GL_MAX_TEXTURE_SIZE), and no more than
// kMaxImagePixels in all.
bool imageSizeAllowed(std::int64_t width, std::int64_t height, std::int64_t maxTextureSide);
