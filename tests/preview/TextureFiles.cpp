/*
 * Builds small DDS and TGA images byte by byte in memory and returns them as vectors. Both DDS
 * builders start from the same 128-byte header and append their data to it, while the TGA builder
 * lays out a header of its own.
 */
#include "TextureFiles.h"

#include <algorithm>
#include <cstring>

namespace corvane::test {

namespace {

// Overwrites four bytes already in the vector, in the machine's byte order; it never grows the
// vector, so offset + 4 must not pass its end.
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    std::memcpy(&bytes[offset], &value, 4);
}

std::vector<uint8_t> DdsHeader(int width, int height, int levels, uint32_t fourCC) {
    std::vector<uint8_t> bytes(128, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    Put32(bytes, 4, 124);
    Put32(bytes, 12, static_cast<uint32_t>(height));
    Put32(bytes, 16, static_cast<uint32_t>(width));
    Put32(bytes, 28, static_cast<uint32_t>(levels));
    Put32(bytes, 76, 32);
    Put32(bytes, 84, fourCC);
    return bytes;
}

} // namespace

std::vector<uint8_t> SolidDxt1(int width, int height, int levels, uint8_t r, uint8_t g, uint8_t b,
                               int levelsClaimed, long dataBytes) {
    std::vector<uint8_t> bytes =
        DdsHeader(width, height, levelsClaimed < 0 ? levels : levelsClaimed, 0x31545844);
    // Packs the colour as 5-6-5 bits: 255, 0, 0 gives 31 << 11, which is 0xF800.
    const uint16_t colour = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    for (int level = 0; level < levels; ++level) {
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        // Sizes round up to whole 4x4 blocks, so 16x16 with 5 levels takes 16 + 4 + 1 + 1 + 1 = 23
        // blocks.
        for (int block = 0; block < ((w + 3) / 4) * ((h + 3) / 4); ++block) {
            const uint8_t data[8] = {
                uint8_t(colour), uint8_t(colour >> 8), 0, 0, 0, 0, 0, 0}; // every texel colour 0
            bytes.insert(bytes.end(), data, data + 8);
        }
    }
    // Counts from the end of the header; a dataBytes beyond the real data pads with zeros.
    if (dataBytes >= 0) bytes.resize(128 + static_cast<size_t>(dataBytes));
    return bytes;
}

std::vector<uint8_t> DdsWithFormat(uint32_t fourCC) {
    std::vector<uint8_t> bytes = DdsHeader(4, 4, 1, fourCC);
    bytes.resize(bytes.size() + 64, 0x55);
    return bytes;
}

std::vector<uint8_t> SolidTga(int width, int height, int bits, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = uint8_t(width);
    bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height);
    bytes[15] = uint8_t(height >> 8);
    bytes[16] = uint8_t(bits);
    for (int i = 0; i < width * height; ++i) {
        bytes.insert(bytes.end(), {b, g, r});
        if (bits == 32) bytes.push_back(255);
    }
    return bytes;
}

} // namespace corvane::test
