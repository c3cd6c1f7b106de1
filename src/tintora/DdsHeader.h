#pragma once
// The 128 bytes that start every DDS file written: the signature and the standard 124-byte
// header (DdsFormat.h). Fields not named here stay 0.

#include "DdsFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tintora {

struct IwiFormatInfo;

using DdsHeaderBytes = std::array<uint8_t, kDdsHeaderSize>;

namespace dds {
// Field offsets from the start of the file (the signature's 4 bytes, then the header).
inline constexpr size_t kSignature = 0;
inline constexpr size_t kSize = 4 + offsetof(DDS_HEADER, dwSize);
inline constexpr size_t kFlags = 4 + offsetof(DDS_HEADER, dwFlags);
inline constexpr size_t kHeight = 4 + offsetof(DDS_HEADER, dwHeight);
inline constexpr size_t kWidth = 4 + offsetof(DDS_HEADER, dwWidth);
inline constexpr size_t kPitchOrLinearSize = 4 + offsetof(DDS_HEADER, dwPitchOrLinearSize);
inline constexpr size_t kDepth = 4 + offsetof(DDS_HEADER, dwDepth);
inline constexpr size_t kMipMapCount = 4 + offsetof(DDS_HEADER, dwMipMapCount);
inline constexpr size_t kPixelFormatSize = 4 + offsetof(DDS_HEADER, ddspf.dwSize);
inline constexpr size_t kPixelFormatFlags = 4 + offsetof(DDS_HEADER, ddspf.dwFlags);
inline constexpr size_t kFourCC = 4 + offsetof(DDS_HEADER, ddspf.dwFourCC);
inline constexpr size_t kRgbBitCount = 4 + offsetof(DDS_HEADER, ddspf.dwRGBBitCount);
inline constexpr size_t kRMask = 4 + offsetof(DDS_HEADER, ddspf.dwRBitMask);
inline constexpr size_t kGMask = 4 + offsetof(DDS_HEADER, ddspf.dwGBitMask);
inline constexpr size_t kBMask = 4 + offsetof(DDS_HEADER, ddspf.dwBBitMask);
inline constexpr size_t kAMask = 4 + offsetof(DDS_HEADER, ddspf.dwABitMask);
inline constexpr size_t kCaps = 4 + offsetof(DDS_HEADER, dwCaps);
inline constexpr size_t kCaps2 = 4 + offsetof(DDS_HEADER, dwCaps2);

inline constexpr uint32_t kSignatureValue = DDS_MAGIC;
inline constexpr uint32_t kSizeValue = sizeof(DDS_HEADER);
inline constexpr uint32_t kPixelFormatSizeValue = sizeof(DDS_PIXELFORMAT);
// No pitch or linear size is ever given.
inline constexpr uint32_t kFlagsRequired = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
inline constexpr uint32_t kFlagMipMapCount = DDSD_MIPMAPCOUNT;
inline constexpr uint32_t kCapsTexture = DDSCAPS_TEXTURE;
inline constexpr uint32_t kCapsMipMapComplex = DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
// A cube map is several surfaces, so complex even with one level; the faces are stored face by
// face (+X, -X, +Y, -Y, +Z, -Z), each with all its levels.
inline constexpr uint32_t kCapsCubeMap = DDSCAPS_COMPLEX;
inline constexpr uint32_t kCaps2CubeMap = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES;
static_assert(kFlagsRequired == 0x1007 && kCapsMipMapComplex == 0x400008 && kCaps == 108);
static_assert(kCaps2 == 112 && kCaps2CubeMap == 0xFE00);
} // namespace dds

// DDS pixel format flags.
inline constexpr uint32_t kPixelAlphaPixels = DDPF_ALPHAPIXELS;
inline constexpr uint32_t kPixelAlpha = DDPF_ALPHA;
inline constexpr uint32_t kPixelFourCC = DDPF_FOURCC;
inline constexpr uint32_t kPixelRgb = DDPF_RGB;
inline constexpr uint32_t kPixelLuminance = DDPF_LUMINANCE;

struct DdsHeaderFields {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipMapCount = 0;
    bool multiLevel = false;
    bool cubeMap = false;
};

DdsHeaderBytes MakeDdsHeader(const DdsHeaderFields& fields, const IwiFormatInfo& format);

// Reads one uint32 field back (tests and tools).
uint32_t DdsField(const uint8_t* header, size_t offset);

} // namespace tintora
