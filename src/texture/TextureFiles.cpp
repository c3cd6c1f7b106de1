#include "TextureFiles.h"

namespace corvane {

namespace {

// The TGA header: 18 bytes, then an image ID of the length its first byte gives.
namespace tga {
constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTrueColour = 2;  // image type: uncompressed true colour
constexpr uint8_t kTopFirst = 0x20; // image descriptor: rows from the top
} // namespace tga

} // namespace

DdsProblem ParseDds(std::span<const uint8_t> bytes, DdsFile& file) {
    if (bytes.size() < tintora::kDdsHeaderSize) return DdsProblem::Short;
    tintora::ByteCursor in(bytes);
    if (in.u32() != tintora::DDS_MAGIC) return DdsProblem::NotDds;
    file.header = tintora::ReadDdsHeader(in);
    file.data = bytes.subspan(in.pos());
    return DdsProblem::None;
}

int DxtBlockBytes(uint32_t fourCC) {
    if (fourCC == tintora::FourCC("DXT1")) return 8;
    if (fourCC == tintora::FourCC("DXT3") || fourCC == tintora::FourCC("DXT5")) return 16;
    return 0;
}

TgaProblem ParseTga(std::span<const uint8_t> bytes, TgaFile& file) {
    tintora::ByteCursor in(bytes);
    const uint8_t idLength = in.u8();
    in.skip(1); // colour map type
    const uint8_t imageType = in.u8();
    in.skip(9); // colour map and origin
    file.width = in.u16();
    file.height = in.u16();
    file.bitsPerPixel = in.u8();
    file.topFirst = in.u8() & tga::kTopFirst;
    in.seek(tga::kHeaderSize); // where the header ends, whatever was read of it
    if (in.wentShort() || imageType != tga::kTrueColour ||
        (file.bitsPerPixel != 24 && file.bitsPerPixel != 32))
        return TgaProblem::Layout;
    in.skip(idLength);
    const uint64_t size = uint64_t(file.width) * file.height * (file.bitsPerPixel / 8);
    if (file.width == 0 || file.height == 0 || in.wentShort() || !in.has(size)) return TgaProblem::Short;
    file.pixels = bytes.subspan(in.pos(), size);
    return TgaProblem::None;
}

} // namespace corvane
