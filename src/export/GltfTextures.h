#pragma once
// The textures a glTF export embeds: a material's colour and normal maps decoded from their
// DDS files (or straight from the IWI files when no DDS exists) and encoded as PNG. Each image
// is decoded once per command, however many models and LODs use it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

enum class TextureRole {
    Colour,
    Normal, // rebuilt as a standard tangent-space normal map
};

struct PngTexture {
    std::vector<uint8_t> png; // empty when the image could not be used
    std::string problem;      // why, then
};

// Width x height RGBA pixels (top row first) of the first level of a DDS file's bytes, as far
// as a well-kept block decoder can tell; false (and why) when the file is not one it knows.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    bool alphaHoldsX = false; // DXT5: the games keep a normal's X in alpha
};
bool DecodeDds(const std::vector<uint8_t>& dds, RgbaImage& image, std::string& problem);

// An uncompressed true-colour TGA file (version 14 skins), as RGBA pixels top row first.
bool DecodeTga(const std::vector<uint8_t>& tga, RgbaImage& image, std::string& problem);

// A normal map as the games store it (X in alpha for DXT5, else in red; Y in green; no Z),
// turned into a standard one: X, Y, Z in red, green, blue.
void RebuildNormalMap(RgbaImage& image);

// The first level of an image file (DDS, IWI or TGA, by its extension) as RGBA pixels; false,
// and why, when it cannot be read or decoded.
bool DecodeTextureFile(const std::string& path, RgbaImage& image, std::string& problem);

// PNG bytes of the image.
std::vector<uint8_t> EncodePng(const RgbaImage& image);

class TextureCache {
  public:
    // The PNG of the image at path (a DDS, IWI or TGA file) for its role, decoded on first use.
    // Threads may ask at once.
    std::shared_ptr<const PngTexture> Get(const std::string& path, TextureRole role);

    // Decodes the images (path and role; repeats are decoded once) that are not decoded yet, on
    // up to threads threads (0: every core), the calling thread among them.
    void DecodeAll(std::vector<std::pair<std::string, TextureRole>> wanted, int threads);

  private:
    struct Entry {
        std::once_flag decoded;
        std::shared_ptr<const PngTexture> texture;
    };
    std::mutex mutex_;
    std::map<std::pair<std::string, TextureRole>, std::shared_ptr<Entry>> entries_;
};

} // namespace corvane
