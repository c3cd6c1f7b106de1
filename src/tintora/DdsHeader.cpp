/*
 * Builds the 128 bytes in front of a DDS file's pixel data from a size, a level count and one row
 * of the IWI format table, and reads single fields back from such bytes.
 */
#include "DdsHeader.h"

#include "IwiFormat.h"

namespace tintora {

namespace {
// Stores value lowest byte first on any host, so 0x1007 becomes 07 10 00 00. offset + 4 must not
// pass the end of the array.
void Put(DdsHeaderBytes& bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
} // namespace

DdsHeaderBytes MakeDdsHeader(const DdsHeaderFields& fields, const IwiFormatInfo& format) {
    DdsHeaderBytes bytes{};
    uint32_t flags = dds::kFlagsRequired;
    uint32_t caps = dds::kCapsTexture | format.extraCaps;
    if (fields.multiLevel) {
        flags |= dds::kFlagMipMapCount;
        caps |= dds::kCapsMipMapComplex;
    }
    if (fields.cubeMap) caps |= dds::kCapsCubeMap;
    Put(bytes, dds::kSignature, dds::kSignatureValue);
    Put(bytes, dds::kSize, dds::kSizeValue);
    Put(bytes, dds::kFlags, flags);
    Put(bytes, dds::kHeight, fields.height);
    Put(bytes, dds::kWidth, fields.width);
    // Written even without multiLevel; only the flag set above tells a reader that the count is
    // valid.
    Put(bytes, dds::kMipMapCount, fields.mipMapCount);
    Put(bytes, dds::kPixelFormatSize, dds::kPixelFormatSizeValue);
    Put(bytes, dds::kPixelFormatFlags, format.pixelFlags);
    Put(bytes, dds::kFourCC, format.fourCC);
    Put(bytes, dds::kRgbBitCount, format.rgbBitCount);
    Put(bytes, dds::kRMask, format.rMask);
    Put(bytes, dds::kGMask, format.gMask);
    Put(bytes, dds::kBMask, format.bMask);
    Put(bytes, dds::kAMask, format.aMask);
    Put(bytes, dds::kCaps, caps);
    Put(bytes, dds::kCaps2, fields.cubeMap ? dds::kCaps2CubeMap : 0);
    return bytes;
}

uint32_t DdsField(const uint8_t* header, size_t offset) {
    uint32_t value = 0;
    // Each byte is widened to uint32_t before the shift, since a byte of 0x80 or more moved up 24
    // bits would not fit a signed int.
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t{header[offset + i]} << (8 * i);
    return value;
}

} // namespace tintora
