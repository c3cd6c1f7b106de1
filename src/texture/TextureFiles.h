#pragma once
// The texture files the suite reads, taken apart once for every reader: DDS (signature, the
// 124-byte header and the image bytes after it) and uncompressed true-colour TGA. Each reader
// (the preview's levels, the viewer's image, the glTF export's pixels) keeps its own limits and
// wording; what a file holds and how large its levels are is decided here.

#include "tintora/DdsFormat.h"

#include <cstdint>
#include <span>

namespace corvane {

struct DdsFile {
    tintora::DDS_HEADER header{};
    std::span<const uint8_t> data; // the bytes after the header: the levels, largest first

    uint32_t width() const { return header.dwWidth; }
    uint32_t height() const { return header.dwHeight; }
    uint32_t fourCC() const { return header.ddspf.dwFourCC; }
    uint32_t pixelFlags() const { return header.ddspf.dwFlags; }
    uint32_t bitCount() const { return header.ddspf.dwRGBBitCount; }
};

enum class DdsProblem {
    None,
    Short,  // fewer bytes than the signature and header
    NotDds, // no DDS signature
};

// Takes the file's bytes apart; file.data points into bytes.
DdsProblem ParseDds(std::span<const uint8_t> bytes, DdsFile& file);

// The bytes of a block of a block-compressed format: 8 for DXT1, 16 for DXT3 and DXT5; 0 for
// any other FourCC.
int DxtBlockBytes(uint32_t fourCC);

// The bytes of a level of width x height in 4 x 4 blocks of blockBytes each.
inline uint64_t BlockLevelSize(uint64_t width, uint64_t height, int blockBytes) {
    return ((width + 3) / 4) * ((height + 3) / 4) * uint64_t(blockBytes);
}

struct TgaFile {
    int width = 0, height = 0;
    int bitsPerPixel = 0;            // 24 (blue, green, red) or 32 (with alpha)
    bool topFirst = false;           // rows top first; bottom first when not
    std::span<const uint8_t> pixels; // width x height pixels, after the header and the image's ID
};

enum class TgaProblem {
    None,
    Layout, // not uncompressed true colour of 24 or 32 bits
    Short,  // no pixels, or fewer bytes than they need
};

TgaProblem ParseTga(std::span<const uint8_t> bytes, TgaFile& file);

} // namespace corvane
