/*
 * Builds a PNG in memory: the signature, then IHDR, IDAT and IEND chunks, each written by chunk
 * with a length in front and a CRC behind. One row of pixels is built once and handed to zlib
 * height times, so memory grows only with the compressed output.
 */
#include "support/SolidPng.h"

#include <cstdint>
#include <vector>
#include <zlib.h>

namespace {
void put32(std::string& out, uint32_t value) {
    // Writes big-endian, as PNG requires: 13 becomes the bytes 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift));
    }
}

void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the four type bytes and the data, but not the length.
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    put32(out, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}
} // namespace

std::string solidPng(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    std::string header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter set, plain

    // Each scanline begins with a filter byte, so width 2 gives 1 + 6 = 7 bytes.
    std::vector<unsigned char> row(1 + size_t(width) * 3);
    row[0] = 0; // no filter
    for (size_t i = 1; i < row.size(); i += 3) {
        row[i] = r;
        row[i + 1] = g;
        row[i + 2] = b;
    }
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    std::string compressed;
    std::vector<unsigned char> buffer(1 << 16);
    // Runs one pass more than there are rows. The y == height pass feeds no input and calls
    // Z_FINISH to flush the last of the stream.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = last ? nullptr : row.data();
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        // Repeats while deflate fills the whole 64 KiB buffer, since more output may still be
        // waiting.
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(reinterpret_cast<char*>(buffer.data()),
                              buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", compressed);
    chunk(png, "IEND", "");
    return png;
}
