#pragma once
// One material file: the texture images a material uses, by map name.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

namespace corvane {

struct ModelSettings;

// A material's maps (map name -> image file name). The copies of one decoded material share
// them, since a descriptor may name one material many times: a copy costs nothing, and a change
// gives the changed copy maps of its own.
class MaterialMaps {
  public:
    using Map = std::map<std::string, std::string>;

    MaterialMaps() : map_(std::make_shared<Map>()) {}

    bool empty() const { return map_->empty(); }
    size_t size() const { return map_->size(); }
    size_t count(const std::string& key) const { return map_->count(key); }
    const std::string& at(const std::string& key) const { return map_->at(key); }
    Map::const_iterator find(const std::string& key) const { return map_->find(key); }
    Map::const_iterator begin() const { return map_->begin(); }
    Map::const_iterator end() const { return map_->end(); }
    std::string& operator[](const std::string& key) {
        if (map_.use_count() > 1) map_ = std::make_shared<Map>(*map_);
        return (*map_)[key];
    }

  private:
    std::shared_ptr<Map> map_;
};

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
    MaterialMaps maps; // map name -> image file name with ".dds" or ".iwi"

    // How the game draws the material's surfaces, as its file's state bits say (versions 20,
    // 25 and 62). A version 14 material, which has no file, and a file whose state bits say
    // nothing known keep the defaults: opaque and seen from both sides.
    enum class AlphaMode { Opaque, Mask, Blend };
    AlphaMode alphaMode = AlphaMode::Opaque;
    double alphaCutoff = 0;      // Mask: the least alpha (0 to 1) that is drawn
    bool cullsBackFaces = false; // only the front faces are drawn

    // Fills the material from the bytes of its file (the constructor's work after reading it);
    // false when the file is damaged (and said to be).
    bool Decode(std::span<const uint8_t> file, int version, const std::string& listedName,
                const std::string& imagesFolder, const ModelSettings& settings);
};

// The image file name under which an image can be used: ".dds" when a converted file lies in
// imagesFolder (tildes turned into '_' when convertTildes is on), else ".iwi".
std::string ResolveImageName(const std::string& imagesFolder, const std::string& imageName,
                             bool convertTildes);

} // namespace corvane
