#pragma once
// The IWI texture file: a header (three records, laid out per version) followed by the pixel
// data of one or more mip levels.
//
//   field       basic   v8      v13     v27
//   cookie      0       0       0       0      "IWi"
//   version     3       3       3       3
//   format      4       8       4       4
//   flags       5       9       5       5
//   width       6       10      6       6      uint16
//   height      8       12      8       8      uint16
//   depth       10      14      10      10     uint16
//   offsets     12..24  16..28  16..44  32..60 uint32 each (4, 4, 8, 8)
//   data from   28      32      48      64
//
// Version 8 keeps its real flags as a uint32 at 4 (the byte at 9 is unused); version 13 has a
// float at 12 and eight offsets of which the converter reads the first four; version 27 has a
// float at 12 and sixteen bytes before its eight offsets.
//
// Each level offset is the file's length without the levels larger than that one, so the game
// can stop reading early at lower texture detail: the levels are stored smallest first and the
// largest ends the file. Tools that write a single level leave the other offsets meaningless
// (the level's own size, for one); a few write the level data largest first straight after the
// header and give the header's length as the first offset.
//
// A cube map (flag 0x04; in version 8 map type 1 in bits 16 and 17 of the flags word) stores
// per level its six faces one after another, in the order Direct3D numbers them: +X, -X, +Y,
// -Y, +Z, -Z.

#include "DdsHeader.h"
#include "Messages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tintora {

inline constexpr uint8_t kIwiCookie[3] = {'I', 'W', 'i'};
inline constexpr size_t kIwiHeaderSize = 6;   // IWIHEADER: cookie, version, format, flags
inline constexpr size_t kIwiHeader2Size = 22; // IWIHEADER2: width, height, depth, four uint32
inline constexpr size_t kIwiHeader3Size = 36; // IWIHEADER3 (v27): one uint32, eight offsets
inline constexpr size_t kIwiHeader3Offset = 28;
inline constexpr size_t kIwiVersion13Extra = 28; // v13: the fourth offset lies here
inline constexpr size_t kIwiLongestHeader = kIwiHeader3Offset + kIwiHeader3Size; // 64

inline constexpr uint8_t kVersionShiftedFormat = 8; // format and flags sit 4 bytes later
inline constexpr uint8_t kVersionRealigned = 13;    // the first uint32 is not an offset
inline constexpr uint8_t kVersionThirdRecord = 27;  // offsets in IWIHEADER3

// Where the level data starts: the header's full length in the games' files.
constexpr uint32_t IwiDataStart(uint8_t version) {
    switch (version) {
    case kVersionShiftedFormat:
        return 32;
    case kVersionRealigned:
        return 48;
    case kVersionThirdRecord:
        return 64;
    default:
        return 28;
    }
}

inline constexpr uint8_t kFlagCubeMap = 0x04;
inline constexpr size_t kVersion8FlagsWord = 4;
inline constexpr uint32_t kVersion8MapTypeMask = 0x30000;
inline constexpr uint32_t kVersion8MapTypeCube = 0x10000;
inline constexpr uint32_t kCubeFaces = 6;

// What the converter takes from the header.
struct IwiHeader {
    uint8_t version = 0;
    uint8_t format = 0;
    uint8_t flags = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t depth = 0;
    std::array<uint32_t, 4> levelOffsets{}; // in use after reading; largest level first
    bool singleLevel = false;
    bool cubeMap = false;      // six faces per level
    bool largestFirst = false; // the levels follow the header, largest first
    uint32_t dataStart = 0;    // IwiDataStart of the version
};

struct IwiHeaderResult {
    Failure failure = Failure::None;
    IwiHeader header;
};

// Reads the header from the file's first bytes (at most kIwiLongestHeader are looked at) and
// decides single- or multi-level, and the order of the levels, from the offsets and the file's
// full length.
IwiHeaderResult ReadIwiHeader(std::span<const uint8_t> head, uint64_t fileLength);

// One entry of the format table. bytes: per pixel, or per 4x4 block when blockCompressed.
struct IwiFormatInfo {
    uint8_t code;
    const char* name;
    uint32_t bytes;
    bool blockCompressed;
    uint32_t pixelFlags;
    uint32_t fourCC;
    uint32_t rgbBitCount;
    uint32_t rMask, gMask, bMask, aMask;
    uint32_t extraCaps;
};

inline constexpr uint8_t kFormatJpeg = 7;

inline constexpr uint32_t kCapsAlpha = 0x2;

inline constexpr IwiFormatInfo kIwiFormats[] = {
    {1, "ARGB8", 4, false, kPixelRgb | kPixelAlphaPixels, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0},
    {2, "RGB8", 3, false, kPixelRgb, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0, 0},
    {3, "ARGB4", 2, false, kPixelRgb | kPixelAlphaPixels, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0},
    {4, "A8", 1, false, kPixelAlpha, 0, 8, 0, 0, 0, 0xFF, kCapsAlpha},
    {5, "A8", 1, false, kPixelAlpha, 0, 8, 0, 0, 0, 0xFF, kCapsAlpha},
    {11, "DXT1", 8, true, kPixelFourCC, FourCC("DXT1"), 0, 0, 0, 0, 0, 0},
    {12, "DXT3", 16, true, kPixelFourCC, FourCC("DXT3"), 0, 0, 0, 0, 0, 0},
    {13, "DXT5", 16, true, kPixelFourCC, FourCC("DXT5"), 0, 0, 0, 0, 0, 0},
};

// Null for codes the converter refuses.
const IwiFormatInfo* FindIwiFormat(uint8_t code);

} // namespace tintora
