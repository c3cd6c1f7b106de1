#pragma once
// The 128 bytes that start every DDS file written: the signature and the standard 124-byte
// header. All fields are little-endian uint32; those not named here stay 0. The offsets and
// flags are also what the programs' DDS readers go by.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tintora {

struct IwiFormatInfo;

inline constexpr size_t kDdsHeaderSize = 128;
using DdsHeaderBytes = std::array<uint8_t, kDdsHeaderSize>;

namespace dds {
// Field offsets from the start of the file.
inline constexpr size_t kSignature = 0;
inline constexpr size_t kSize = 4;
inline constexpr size_t kFlags = 8;
inline constexpr size_t kHeight = 12;
inline constexpr size_t kWidth = 16;
inline constexpr size_t kPitchOrLinearSize = 20;
inline constexpr size_t kDepth = 24;
inline constexpr size_t kMipMapCount = 28;
inline constexpr size_t kPixelFormatSize = 76;
inline constexpr size_t kPixelFormatFlags = 80;
inline constexpr size_t kFourCC = 84;
inline constexpr size_t kRgbBitCount = 88;
inline constexpr size_t kRMask = 92;
inline constexpr size_t kGMask = 96;
inline constexpr size_t kBMask = 100;
inline constexpr size_t kAMask = 104;
inline constexpr size_t kCaps = 108;

inline constexpr uint32_t kSignatureValue = 0x20534444; // "DDS "
inline constexpr uint32_t kSizeValue = 124;
inline constexpr uint32_t kPixelFormatSizeValue = 32;
// Caps, height, width, pixel format. No pitch or linear size is ever given.
inline constexpr uint32_t kFlagsRequired = 0x1007;
inline constexpr uint32_t kFlagMipMapCount = 0x20000;
inline constexpr uint32_t kCapsTexture = 0x1000;
inline constexpr uint32_t kCapsMipMapComplex = 0x400008;
} // namespace dds

constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// DDS pixel format flags.
inline constexpr uint32_t kPixelAlphaPixels = 0x1;
inline constexpr uint32_t kPixelAlpha = 0x2;
inline constexpr uint32_t kPixelFourCC = 0x4;
inline constexpr uint32_t kPixelRgb = 0x40;
inline constexpr uint32_t kPixelLuminance = 0x20000;

struct DdsHeaderFields {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipMapCount = 0;
    bool multiLevel = false;
};

DdsHeaderBytes MakeDdsHeader(const DdsHeaderFields& fields, const IwiFormatInfo& format);

// Reads one uint32 field back (tests and tools).
uint32_t DdsField(const uint8_t* header, size_t offset);

} // namespace tintora
