#pragma once
// One material file: the texture images a material uses, by map name.

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace corvane {

struct ModelSettings;

class CMaterial {
  public:
    // Map kinds of GetMap.
    enum Kind { Colour = 0, Detail = 1, Normal = 2, Specular = 3, DiffuseSampler = 4, Roughness = 5 };

    // Decodes <materialsFolder><materialName> at once (version 14: no file, the name is the
    // texture). materialsFolder ends with "/../materials/".
    CMaterial(int version, const std::string& materialsFolder, const std::string& materialName,
              const ModelSettings& settings);
    CMaterial() = default;

    // The image of a map kind: the first key's value when not empty, else the second's.
    std::string GetMap(int kind) const;
    std::string GetColorMap() const { return GetMap(Colour); }

    std::string name;
    std::map<std::string, std::string> maps; // map name -> image file name with ".dds" or ".iwi"

    // Fills the material from the bytes of its file (the constructor's work after reading it).
    void Decode(std::span<const uint8_t> file, int version, const std::string& listedName,
                const std::string& imagesFolder, const ModelSettings& settings);
};

// The image file name under which an image can be used: ".dds" when a converted file lies in
// imagesFolder (tildes turned into '_' when convertTildes is on), else ".iwi".
std::string ResolveImageName(const std::string& imagesFolder, const std::string& imageName,
                             bool convertTildes);

} // namespace corvane
