// The BMP reader behind the GUI image: real files written to a scratch folder.
#include "render/overlay/BitmapLoader.h"
#include "support/GlContext.h"
#include "support/TestUtil.h"

#include <cstdint>
#include <filesystem>
#include <glad/gl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {
// Writes value little-endian into four existing bytes: 54 becomes 54, 0, 0, 0. The caller must
// keep at + 4 within the string.
void put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

// A 24-bit BMP: 54 header bytes, pixel data at 54; the size fields say what the caller asks.
std::string bmp(int32_t width, int32_t height, uint32_t imageSizeField, const std::string& data) {
    // Standard BMP offsets: 2 holds the file size, 10 the data offset, 14 the info-header size, 18
    // and 22 the width and height, 26 the plane count, 28 the bit depth and 34 the image size.
    std::string bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The file-size field always matches the real length; only the image-size field can lie.
    put32(bytes, 2, static_cast<uint32_t>(54 + data.size()));
    put32(bytes, 10, 54);
    put32(bytes, 14, 40);
    put32(bytes, 18, static_cast<uint32_t>(width));
    put32(bytes, 22, static_cast<uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    put32(bytes, 34, imageSizeField);
    return bytes + data;
}

// Width 4, height 2: row 0 (bottom) blue-green-red texels red, green, blue, white; row 1 black.
std::string fourByTwoPixels() {
    // BMP stores texels as blue, green, red, so red is 00 00 ff. Eight texels take 24 bytes, and
    // each 12-byte row needs no padding.
    const std::string red("\x00\x00\xff", 3), green("\x00\xff\x00", 3), blue("\xff\x00\x00", 3),
        white("\xff\xff\xff", 3), black(3, '\0');
    return red + green + blue + white + black + black + black + black;
}

// Pack alignment 1 keeps the returned rows unpadded, four bytes per texel; the texture stays bound
// afterwards.
std::vector<uint8_t> textureTexels(uint32_t texture, int width, int height) {
    std::vector<uint8_t> texels(static_cast<size_t>(width * height * 4));
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}
} // namespace

// Each test gets a GL context from GlTest, its own scratch folder and a fresh loader.
class BitmapLoading : public GlTest {
protected:
    ScratchDir dir;
    BitmapLoader loader;
};

TEST_F(BitmapLoading, RedAndBlueComeBackInOrderAndTheFirstRowIsTheBottom) {
    // Both an exact image-size field of 24 and a zero field, which the loader computes itself,
    // must give the same result.
    for (uint32_t sizeField : {24u, 0u}) {
        SCOPED_TRACE(sizeField);
        dir.write("img/health.bmp", bmp(4, 2, sizeField, fourByTwoPixels()));
        CaptureStdout capture;
        const uint32_t texture = loader.loadBmpTexture(dir.path() + "/img", "health.bmp");
        EXPECT_EQ(capture.text(), "");
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(loader.textureName, texture);
        EXPECT_EQ(loader.imageWidth, 4);
        EXPECT_EQ(loader.imageHeight, 2);
        // A zero size field is replaced by width * height * 3, in the header too.
        EXPECT_EQ(loader.infoHeader[20], 24);
        ASSERT_EQ(loader.pixels.size(), 24u);
        // The loader's buffer already holds red then green in RGB order, so the blue/red swap
        // happens on reading.
        EXPECT_EQ(std::vector<uint8_t>(loader.pixels.begin(), loader.pixels.begin() + 6),
                  (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));
        const auto texels = textureTexels(texture, 4, 2);
        // The first texture row is the file's first row: red, green, blue, white, each with alpha
        // 255. Texel 16 begins the black row, so t = 0 is the bottom.
        EXPECT_EQ(std::vector<uint8_t>(texels.begin(), texels.begin() + 16),
                  (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255,
                                        255, 255}));
        EXPECT_EQ(texels[16], 0); // t = 1 row is the file's second row
    }
}

// Each refused file must return 0, print exactly one line, leave textureName at 0 and keep only
// the bytes actually read: 24 when the header asks for 12288 at 64 x 64, and 10 when the data is
// cut short. The 2D texture binding and the GL error state must come through unchanged.
TEST_F(BitmapLoading, RefusedFilesPrintTheirLineAndMakeNoTexture) {
    GLint before = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &before);
    const std::string pixels = fourByTwoPixels();
    struct Case {
        const char* what;
        std::string content; // empty: no file at all
        const char* line;
        size_t pixelsRead;
    };
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    std::string wrongSignature = bmp(4, 2, 24, pixels);
    wrongSignature[0] = 'P';
    const Case cases[] = {
        {"missing file", "", "File not found", 0},
        {"wrong signature", wrongSignature, "Not a valid file", 0},
        {"header cut short", bmp(4, 2, 24, pixels).substr(0, 30), "Not a valid file", 0},
        // The size field claims far more than the file holds: read what is there, refuse it.
        {"size field lies", bmp(4, 2, 4000000000u, pixels), "Not a valid file", 24},
        // Dimensions whose upload would need more than the data the header gives.
        {"dimensions too big for the size field", bmp(64, 64, 24, pixels), "Not a valid file", 24},
        {"dimensions too big for the file", bmp(64, 64, 0, pixels), "Not a valid file", 24},
        {"pixel data cut short", bmp(4, 2, 24, pixels.substr(0, 10)), "Not a valid file", 10},
        // Sizes are judged before any pixel is read.
        {"negative width", bmp(-4, 2, 24, pixels), "Not a valid file", 0},
        {"past the pixel budget", bmp(4097, 4096, 0, pixels), "Not a valid file", 0},
        {"wider than GL draws", bmp(maxSide + 1, 1, 0, pixels), "Not a valid file", 0},
        {"FIFO", "", "Not a valid file", 0},
        {"link to a device", "", "Not a valid file", 0},
    };
    // The FIFO and the device link have empty content, so the loop writes nothing over them; their
    // names match what + ".bmp".
    ASSERT_EQ(0, mkfifo((dir.path() + "/FIFO.bmp").c_str(), 0600));
    std::filesystem::create_symlink("/dev/zero", dir.path() + "/link to a device.bmp");
    for (const Case& c : cases) {
        const std::string name = std::string(c.what) + ".bmp";
        // Empty content means no file at all, which is how the missing-file case stays missing.
        if (!c.content.empty()) {
            dir.write(name, c.content);
        }
        CaptureStdout capture;
        EXPECT_EQ(loader.loadBmpTexture(dir.path(), name), 0u) << c.what;
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line}) << c.what;
        EXPECT_EQ(loader.textureName, 0u) << c.what;
        EXPECT_EQ(loader.pixels.size(), c.pixelsRead) << c.what;
    }
    GLint after = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BitmapLoading, GuiQuadHoldsFourCornersAtAttributeZero) {
    // Four corners of two floats each make 32 bytes in the one vertex buffer.
    const GuiQuad quad = loader.loadToVertexArray(guiQuadCorners());
    EXPECT_EQ(quad.vertexCount, 4u);
    EXPECT_EQ(loader.vertexArrays, std::vector<uint32_t>{quad.vertexArray});
    ASSERT_EQ(loader.vertexBuffers.size(), 1u);
    glBindVertexArray(quad.vertexArray);
    GLint size = 0, enabled = 1, buffer = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    glBindVertexArray(0);
    EXPECT_EQ(size, 2);
    // Attribute 0 records two components and the loader's buffer, but the array itself is left
    // disabled.
    EXPECT_EQ(enabled, GL_FALSE);
    EXPECT_EQ(static_cast<uint32_t>(buffer), loader.vertexBuffers[0]);
    std::vector<float> stored(8);
    glBindBuffer(GL_ARRAY_BUFFER, loader.vertexBuffers[0]);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 32, stored.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(stored, (std::vector<float>{-1, 1, -1, -1, 1, 1, 1, -1}));
}
