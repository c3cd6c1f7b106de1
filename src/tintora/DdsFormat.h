#pragma once
// The DDS file's layout under the format's own names: the signature, then the 124-byte header
// with its 32-byte pixel format, every field a little-endian uint32. The conversion writes it;
// every DDS reader of the suite reads it through ReadDdsHeader.

#include "ByteCursor.h"

#include <cstddef>
#include <cstdint>

namespace tintora {

constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

inline constexpr uint32_t DDS_MAGIC = FourCC("DDS ");

// dwFlags
inline constexpr uint32_t DDSD_CAPS = 0x1;
inline constexpr uint32_t DDSD_HEIGHT = 0x2;
inline constexpr uint32_t DDSD_WIDTH = 0x4;
inline constexpr uint32_t DDSD_PITCH = 0x8;
inline constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
inline constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
inline constexpr uint32_t DDSD_LINEARSIZE = 0x80000;
inline constexpr uint32_t DDSD_DEPTH = 0x800000;

// ddspf.dwFlags
inline constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
inline constexpr uint32_t DDPF_ALPHA = 0x2;
inline constexpr uint32_t DDPF_FOURCC = 0x4;
inline constexpr uint32_t DDPF_RGB = 0x40;
inline constexpr uint32_t DDPF_LUMINANCE = 0x20000;

// dwCaps
inline constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
inline constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
inline constexpr uint32_t DDSCAPS_MIPMAP = 0x400000;

// dwCaps2
inline constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_POSITIVEX = 0x400;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_NEGATIVEX = 0x800;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_POSITIVEY = 0x1000;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_NEGATIVEY = 0x2000;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_POSITIVEZ = 0x4000;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_NEGATIVEZ = 0x8000;
inline constexpr uint32_t DDSCAPS2_CUBEMAP_ALLFACES =
    DDSCAPS2_CUBEMAP_POSITIVEX | DDSCAPS2_CUBEMAP_NEGATIVEX | DDSCAPS2_CUBEMAP_POSITIVEY |
    DDSCAPS2_CUBEMAP_NEGATIVEY | DDSCAPS2_CUBEMAP_POSITIVEZ | DDSCAPS2_CUBEMAP_NEGATIVEZ;

struct DDS_PIXELFORMAT {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwFourCC;
    uint32_t dwRGBBitCount;
    uint32_t dwRBitMask;
    uint32_t dwGBitMask;
    uint32_t dwBBitMask;
    uint32_t dwABitMask;
};

struct DDS_HEADER {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwHeight;
    uint32_t dwWidth;
    uint32_t dwPitchOrLinearSize;
    uint32_t dwDepth;
    uint32_t dwMipMapCount;
    uint32_t dwReserved1[11];
    DDS_PIXELFORMAT ddspf;
    uint32_t dwCaps;
    uint32_t dwCaps2;
    uint32_t dwCaps3;
    uint32_t dwCaps4;
    uint32_t dwReserved2;
};

static_assert(sizeof(DDS_PIXELFORMAT) == 32, "the pixel format is 32 bytes");
static_assert(sizeof(DDS_HEADER) == 124, "the header is 124 bytes");
static_assert(offsetof(DDS_HEADER, ddspf) == 72 && offsetof(DDS_HEADER, dwCaps) == 104);

// The signature and header together.
inline constexpr size_t kDdsHeaderSize = 4 + sizeof(DDS_HEADER);

// The header after the signature, field by field; fields past the end of the bytes read 0 and
// leave the cursor short.
inline DDS_HEADER ReadDdsHeader(ByteCursor& in) {
    DDS_HEADER h{};
    for (uint32_t* field : {&h.dwSize, &h.dwFlags, &h.dwHeight, &h.dwWidth, &h.dwPitchOrLinearSize,
                            &h.dwDepth, &h.dwMipMapCount})
        *field = in.u32();
    for (uint32_t& reserved : h.dwReserved1)
        reserved = in.u32();
    for (uint32_t* field :
         {&h.ddspf.dwSize, &h.ddspf.dwFlags, &h.ddspf.dwFourCC, &h.ddspf.dwRGBBitCount, &h.ddspf.dwRBitMask,
          &h.ddspf.dwGBitMask, &h.ddspf.dwBBitMask, &h.ddspf.dwABitMask, &h.dwCaps, &h.dwCaps2, &h.dwCaps3,
          &h.dwCaps4, &h.dwReserved2})
        *field = in.u32();
    return h;
}

} // namespace tintora
