#include "TextureFile.h"

#include "DdsHeader.h"
#include "model/FileIo.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

namespace dds = tintora::dds;
using tintora::FourCC;
constexpr uint32_t kUncompressed24 = 20; // the format code stored where a FourCC would be

namespace tga {
constexpr size_t kHeaderSize = 18;
constexpr size_t kImageType = 2;
constexpr size_t kWidth = 12;
constexpr size_t kHeight = 14;
constexpr size_t kBitsPerPixel = 16;
constexpr uint8_t kTrueColour = 2;
} // namespace tga

// No real texture has more levels than this; a header claiming more is not believed.
constexpr int kMaxLevels = 32;

uint32_t U32(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

uint16_t U16(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint64_t LevelSize(TextureFormat format, uint64_t width, uint64_t height) {
    switch (format) {
    case TextureFormat::Dxt1:
        return ((width + 3) / 4) * ((height + 3) / 4) * 8;
    case TextureFormat::Dxt3:
    case TextureFormat::Dxt5:
        return ((width + 3) / 4) * ((height + 3) / 4) * 16;
    case TextureFormat::Bgr24:
        return width * height * 3;
    case TextureFormat::Bgra32:
        return width * height * 4;
    }
    return 0;
}

} // namespace

bool IsCompressed(TextureFormat format) {
    return format != TextureFormat::Bgr24 && format != TextureFormat::Bgra32;
}

std::optional<TextureImage> ReadDdsTexture(const std::string& path) {
    Result<std::vector<uint8_t>> file = ReadFileBytes(path, kMaxMeshFileSize);
    if (!file || file->size() < tintora::kDdsHeaderSize || U32(*file, 0) != FourCC("DDS "))
        return std::nullopt;
    TextureImage image;
    const uint32_t code = U32(*file, dds::kFourCC);
    if (code == FourCC("DXT1"))
        image.format = TextureFormat::Dxt1;
    else if (code == FourCC("DXT3"))
        image.format = TextureFormat::Dxt3;
    else if (code == FourCC("DXT5"))
        image.format = TextureFormat::Dxt5;
    else if (code == kUncompressed24)
        image.format = TextureFormat::Bgr24;
    else
        return std::nullopt;
    uint64_t height = U32(*file, dds::kHeight), width = U32(*file, dds::kWidth);
    const int levelCount = std::min<int64_t>(static_cast<int32_t>(U32(*file, dds::kMipMapCount)), kMaxLevels);
    image.data.assign(file->begin() + tintora::kDdsHeaderSize, file->end());

    // Each level follows the one before; a level the data does not hold ends the list.
    size_t offset = 0;
    for (int level = 0; level < levelCount; ++level) {
        width = std::max<uint64_t>(width, 1);
        height = std::max<uint64_t>(height, 1);
        const uint64_t size = LevelSize(image.format, width, height);
        if (width > 65536 || height > 65536 || size > image.data.size() - offset) break;
        image.levels.push_back({static_cast<int>(width), static_cast<int>(height), offset, size});
        offset += size;
        width /= 2;
        height /= 2;
    }
    // Levels were claimed but the first is not there: the file is damaged.
    if (levelCount > 0 && image.levels.empty()) return std::nullopt;
    return image;
}

std::optional<TextureImage> ReadTgaTexture(const std::string& path) {
    Result<std::vector<uint8_t>> file = ReadFileBytes(path, kMaxMeshFileSize);
    if (!file || file->size() < tga::kHeaderSize) return std::nullopt;
    const int width = U16(*file, tga::kWidth), height = U16(*file, tga::kHeight);
    const int bits = (*file)[tga::kBitsPerPixel];
    if ((*file)[tga::kImageType] != tga::kTrueColour || width == 0 || height == 0 ||
        (bits != 24 && bits != 32))
        return std::nullopt;
    TextureImage image;
    image.format = bits == 32 ? TextureFormat::Bgra32 : TextureFormat::Bgr24;
    const uint64_t size = LevelSize(image.format, width, height);
    if (file->size() - tga::kHeaderSize < size) return std::nullopt;
    image.data.assign(file->begin() + tga::kHeaderSize, file->begin() + tga::kHeaderSize + size);
    image.levels.push_back({width, height, 0, size});
    return image;
}

} // namespace corvane
