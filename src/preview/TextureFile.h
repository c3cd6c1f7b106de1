#pragma once
// The textures the preview shows, read from DDS and TGA files into levels ready for upload.
// Nothing here needs a window: the preview hands the levels to OpenGL.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

enum class TextureFormat {
    Dxt1,  // compressed, 8-byte blocks
    Dxt3,  // compressed, 16-byte blocks
    Dxt5,  // compressed, 16-byte blocks
    Bgr24, // blue, green, red
    Bgra32,
};

struct TextureLevel {
    int width = 0;
    int height = 0;
    size_t offset = 0; // into the image's data
    size_t size = 0;
};

struct TextureImage {
    TextureFormat format = TextureFormat::Bgr24;
    std::vector<uint8_t> data;
    std::vector<TextureLevel> levels; // may be empty: the texture exists but shows nothing
};

bool IsCompressed(TextureFormat format);

// A DDS file of the formats the games use: DXT1, DXT3, DXT5, or 24-bit pixels (format code
// 20). Levels the file's data does not hold are left out; none when not even the first fits,
// when the file is no DDS file or of another format.
std::optional<TextureImage> ReadDdsTexture(const std::string& path);

// An uncompressed true-colour TGA file of 24 or 32 bits, its pixels read right after the
// 18-byte header.
std::optional<TextureImage> ReadTgaTexture(const std::string& path);

} // namespace corvane
