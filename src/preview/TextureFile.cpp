#include "TextureFile.h"

#include "model/FileIo.h"
#include "texture/TextureFiles.h"

#include <algorithm>

namespace corvane {

namespace {

using tintora::FourCC;
constexpr uint32_t kUncompressed24 = 20; // the format code stored where a FourCC would be

// No real texture has more levels than this; a header claiming more is not believed.
constexpr int kMaxLevels = 32;

uint64_t LevelSize(TextureFormat format, uint64_t width, uint64_t height) {
    switch (format) {
    case TextureFormat::Dxt1:
        return BlockLevelSize(width, height, 8);
    case TextureFormat::Dxt3:
    case TextureFormat::Dxt5:
        return BlockLevelSize(width, height, 16);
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
    Result<std::vector<uint8_t>> bytes = ReadFileBytes(path, kMaxMeshFileSize);
    DdsFile file;
    if (!bytes || ParseDds(*bytes, file) != DdsProblem::None) return std::nullopt;
    TextureImage image;
    const uint32_t code = file.fourCC();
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
    uint64_t height = file.height(), width = file.width();
    const int levelCount = std::min<int64_t>(static_cast<int32_t>(file.header.dwMipMapCount), kMaxLevels);
    image.data.assign(file.data.begin(), file.data.end());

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
    Result<std::vector<uint8_t>> bytes = ReadFileBytes(path, kMaxMeshFileSize);
    TgaFile file;
    if (!bytes || ParseTga(*bytes, file) != TgaProblem::None) return std::nullopt;
    TextureImage image;
    image.format = file.bitsPerPixel == 32 ? TextureFormat::Bgra32 : TextureFormat::Bgr24;
    image.data.assign(file.pixels.begin(), file.pixels.end());
    image.levels.push_back({file.width, file.height, 0, file.pixels.size()});
    return image;
}

} // namespace corvane
