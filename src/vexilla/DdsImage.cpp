/*
 * Loads a DDS file whole and cuts out the bytes of its first level, ready for a texture upload.
 * ReadDdsImage lets corvane::ParseDds take the file apart, picks the kind of upload from the pixel
 * format, and only then checks the claimed size and the amount of data. Most failures carry a text
 * for the user, but an unknown format comes back with an empty one, which the caller takes as a
 * sign to show no message.
 */
#include "DdsImage.h"

#include "texture/TextureFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace vexilla {

namespace {

using corvane::DdsFile;
using corvane::DdsProblem;
using tintora::FourCC;

// No texture the window can show is larger; a header claiming more is damaged.
constexpr uint64_t kMaxSide = 16384;
// 256 MiB. The limit is tested before the buffer is allocated, so it also bounds the memory one
// file can take.
constexpr uint64_t kMaxFileSize = uint64_t(256) << 20;

DdsLoad Failed(std::string error) {
    DdsLoad load;
    load.error = std::move(error);
    return load;
}

} // namespace

DdsLoad ReadDdsImage(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return Failed(path + " cannot be opened: " + std::strerror(errno) + ".");
    // The file was opened at its end, so this position is its length. A failed tellg gives -1,
    // which has to be caught before the cast to an unsigned type.
    const std::streamoff length = file.tellg();
    if (length < 0 || static_cast<uint64_t>(length) > kMaxFileSize)
        return Failed(path + " cannot be read: it is too large.");
    file.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), length)) return Failed(path + " cannot be read.");
    DdsFile dds;
    switch (corvane::ParseDds(bytes, dds)) {
    case DdsProblem::Short:
        return Failed("An unexpected end of " + path + " was encountered.");
    case DdsProblem::NotDds:
        return Failed(path + " is not a DDS file.");
    case DdsProblem::None:
        break;
    }

    DdsLoad load;
    DdsImage& image = load.image;
    const uint64_t width = dds.width(), height = dds.height();
    const uint32_t code = dds.fourCC(), flags = dds.pixelFlags();
    uint64_t bytesPerPixel = 0;
    // Clamping to 16385 keeps the cast within int for any claimed width; the size check further
    // down then refuses that value.
    image.uploadWidth = static_cast<int>(std::min(width, kMaxSide + 1));
    if (code == FourCC("DXT1") || code == FourCC("DXT3") || code == FourCC("DXT5")) {
        image.kind = code == FourCC("DXT1")   ? DdsImage::Kind::Dxt1
                     : code == FourCC("DXT3") ? DdsImage::Kind::Dxt3
                                              : DdsImage::Kind::Dxt5;
    } else if (code == 0 && (flags & tintora::DDPF_RGB)) {
        image.kind = (flags & tintora::DDPF_ALPHAPIXELS) ? DdsImage::Kind::Bgra : DdsImage::Kind::Bgr;
        image.blend = image.kind == DdsImage::Kind::Bgra;
        bytesPerPixel = image.kind == DdsImage::Kind::Bgra ? 4 : 3;
    } else if (code == 0 && (flags & tintora::DDPF_ALPHA)) {
        image.kind = DdsImage::Kind::Alpha;
        image.blend = true;
        bytesPerPixel = 1;
    } else if (code == 0) {
        image.kind = DdsImage::Kind::Empty;
    } else {
        // This comes before the size check, so an unknown format stays without a text even if its
        // size is absurd.
        return {}; // a format the window does not show
    }
    // Past this point both sides are 1 to 16384, so the casts to int and the byte counts below
    // cannot overflow.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return Failed(path + " claims a size of " + std::to_string(width) + " x " + std::to_string(height) +
                      ", which no texture has.");
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    // 16-bit pixels are read two at a time, as one pixel of the upload format.
    if (bytesPerPixel && dds.bitCount() == 16) image.uploadWidth = std::max(image.uploadWidth / 2, 1);

    // For a 64 x 64 ARGB4 image uploadWidth is 32, and 32 * 64 * 4 gives 8192 bytes, the same as
    // 64 * 64 pixels of 2 bytes.
    uint64_t needed = 0;
    switch (image.kind) {
    case DdsImage::Kind::Dxt1:
    case DdsImage::Kind::Dxt3:
    case DdsImage::Kind::Dxt5:
        needed = corvane::BlockLevelSize(width, height, corvane::DxtBlockBytes(code));
        break;
    case DdsImage::Kind::Empty:
        break;
    default:
        needed = static_cast<uint64_t>(image.uploadWidth) * height * bytesPerPixel;
        break;
    }
    // The copy below takes exactly needed bytes, so a shorter file must stop here. An Empty image
    // needs 0 and loads with no pixels.
    if (needed > dds.data.size())
        return Failed(path + " holds " + std::to_string(dds.data.size()) +
                      " bytes of image data where its header needs " + std::to_string(needed) + ".");
    image.pixels.assign(dds.data.begin(), dds.data.begin() + needed);
    load.ok = true;
    return load;
}

} // namespace vexilla
