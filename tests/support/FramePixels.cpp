/*
 * Reads framebuffer pixels into tightly packed RGB buffers and measures them. readBound copies
 * whatever framebuffer is bound, and readWindowPixels binds the default framebuffer first. The
 * counting helpers work on those buffers, and pausedSpawnReference loads the stored PNG with its
 * rows flipped to the same bottom-first order.
 */
#include "support/FramePixels.h"

#include "support/TestUtil.h"

#include <glad/gl.h>
#include <set>
#include <stb/stb_image.h>

Pixels readBound(int width, int height) {
    Pixels p{width, height, std::vector<unsigned char>(size_t(width) * size_t(height) * 3)};
    // Alignment 1 stops GL from padding each row to four bytes; a width of 5 gives 15-byte rows,
    // which would otherwise be written as 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    return p;
}

Pixels readWindowPixels(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return readBound(width, height);
}

size_t differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    size_t count = 0;
    // Stops at the shorter buffer and skips any trailing partial pixel.
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
            ++count;
        }
    }
    return count;
}

std::pair<size_t, size_t> edgeColours(const Pixels& p) {
    std::set<int> top, right;
    auto colour = [&p](int x, int y) {
        const unsigned char* c = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
        // Packs the three channels into one integer so that the sets count distinct colours.
        return c[0] << 16 | c[1] << 8 | c[2];
    };
    for (int x = 0; x < p.width; ++x) {
        // Row height - 1 is the top row, since rows are stored bottom first.
        top.insert(colour(x, p.height - 1));
    }
    for (int y = 0; y < p.height; ++y) {
        right.insert(colour(p.width - 1, y));
    }
    return {top.size(), right.size()};
}

Pixels pausedSpawnReference() {
    int width = 0, height = 0, channels = 0;
    unsigned char* data =
        stbi_load(sourcePath("tests/data/frames/paused-spawn-320x180.png").c_str(), &width, &height,
                  &channels, 3);
    Pixels p{width, height, {}};
    if (data == nullptr) {
        return p;
    }
    for (int y = height - 1; y >= 0; --y) { // the file's rows are top first
        p.rgb.insert(p.rgb.end(), data + size_t(y) * width * 3, data + size_t(y + 1) * width * 3);
    }
    stbi_image_free(data);
    return p;
}
