#include "render/overlay/ImageBounds.h"

bool imageSizeAllowed(std::int64_t width, std::int64_t height, std::int64_t maxTextureSide) {
    if (width < 1 || height < 1 || width > maxTextureSide || height > maxTextureSide) {
        return false;
    }
    // Both sides are at most a GL side (a 32-bit int), so the product cannot overflow.
    return width * height <= kMaxImagePixels;
}
