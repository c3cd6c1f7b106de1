#include "DdsImage.h"

#include "DdsHeader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace vexilla {

namespace {

namespace dds = tintora::dds;
using tintora::FourCC;

// No texture the window can show is larger; a header claiming more is damaged.
constexpr uint64_t kMaxSide = 16384;
constexpr uint64_t kMaxFileSize = uint64_t(256) << 20;

uint32_t U32(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

DdsLoad Failed(std::string error) {
    DdsLoad load;
    load.error = std::move(error);
    return load;
}

} // namespace

DdsLoad ReadDdsImage(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return Failed(path + " cannot be opened: " + std::strerror(errno) + ".");
    const std::streamoff length = file.tellg();
    if (length < 0 || static_cast<uint64_t>(length) > kMaxFileSize)
        return Failed(path + " cannot be read: it is too large.");
    file.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), length)) return Failed(path + " cannot be read.");
    if (bytes.size() < tintora::kDdsHeaderSize)
        return Failed("An unexpected end of " + path + " was encountered.");
    if (U32(bytes, 0) != FourCC("DDS ")) return Failed(path + " is not a DDS file.");

    DdsLoad load;
    DdsImage& image = load.image;
    const uint64_t width = U32(bytes, dds::kWidth), height = U32(bytes, dds::kHeight);
    const uint32_t code = U32(bytes, dds::kFourCC), flags = U32(bytes, dds::kPixelFormatFlags);
    uint64_t bytesPerPixel = 0;
    image.uploadWidth = static_cast<int>(std::min(width, kMaxSide + 1));
    if (code == FourCC("DXT1") || code == FourCC("DXT3") || code == FourCC("DXT5")) {
        image.kind = code == FourCC("DXT1")   ? DdsImage::Kind::Dxt1
                     : code == FourCC("DXT3") ? DdsImage::Kind::Dxt3
                                              : DdsImage::Kind::Dxt5;
    } else if (code == 0 && (flags & tintora::kPixelRgb)) {
        image.kind = (flags & tintora::kPixelAlphaPixels) ? DdsImage::Kind::Bgra : DdsImage::Kind::Bgr;
        image.blend = image.kind == DdsImage::Kind::Bgra;
        bytesPerPixel = image.kind == DdsImage::Kind::Bgra ? 4 : 3;
    } else if (code == 0 && (flags & tintora::kPixelAlpha)) {
        image.kind = DdsImage::Kind::Alpha;
        image.blend = true;
        bytesPerPixel = 1;
    } else if (code == 0) {
        image.kind = DdsImage::Kind::Empty;
    } else {
        return {}; // a format the window does not show
    }
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return Failed(path + " claims a size of " + std::to_string(width) + " x " + std::to_string(height) +
                      ", which no texture has.");
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    // 16-bit pixels are read two at a time, as one pixel of the upload format.
    if (bytesPerPixel && U32(bytes, dds::kRgbBitCount) == 16)
        image.uploadWidth = std::max(image.uploadWidth / 2, 1);

    uint64_t needed = 0;
    switch (image.kind) {
    case DdsImage::Kind::Dxt1:
        needed = ((width + 3) / 4) * ((height + 3) / 4) * 8;
        break;
    case DdsImage::Kind::Dxt3:
    case DdsImage::Kind::Dxt5:
        needed = ((width + 3) / 4) * ((height + 3) / 4) * 16;
        break;
    case DdsImage::Kind::Empty:
        break;
    default:
        needed = static_cast<uint64_t>(image.uploadWidth) * height * bytesPerPixel;
        break;
    }
    if (needed > bytes.size() - tintora::kDdsHeaderSize)
        return Failed(path + " holds " + std::to_string(bytes.size() - tintora::kDdsHeaderSize) +
                      " bytes of image data where its header needs " + std::to_string(needed) + ".");
    image.pixels.assign(bytes.begin() + tintora::kDdsHeaderSize,
                        bytes.begin() + tintora::kDdsHeaderSize + needed);
    load.ok = true;
    return load;
}

} // namespace vexilla
