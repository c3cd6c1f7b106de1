#include "Material.h"

#include "ByteReader.h"
#include "FileIo.h"
#include "Generation.h"
#include "ModelVersion.h"
#include "Reporter.h"
#include "Text.h"

namespace corvane {

namespace {

// Material file layout: two name offsets, a block that is not used (its size is the
// generation's), then the table counts and offsets.
constexpr size_t kTextureEntrySize = 12;
constexpr size_t kMaxNameLength = 255;

const char* const kMapKeys[][2] = {
    {"ColorMap", "colorMap"},
    {"DetailMap", "detailMap"},
    {"NormalMap", "normalMap"},
    {"SpecularMap", "specularMap"},
    {"DiffuseSamplerMap", "diffuseSamplerMap"},
    {"RoughnessMap", "roughnessMap"},
};

// A name stored at a byte offset from the start of the file; offsets outside give "".
std::string NameAt(std::span<const uint8_t> file, uint32_t offset) {
    if (offset >= file.size()) return {};
    ByteReader r(file);
    r.seek(offset);
    return r.cstring(kMaxNameLength);
}

} // namespace

std::string ResolveImageName(const std::string& imagesFolder, const std::string& imageName,
                             bool convertTildes) {
    // A name that would lead out of the images folder is never looked for.
    if (!IsPlainFileName(imageName)) return imageName + ".iwi";
    std::string probe = imagesFolder + imageName + ".dds";
    if (convertTildes) {
        size_t slash = probe.find_last_of('/');
        size_t start = slash == std::string::npos ? 0 : slash + 1;
        for (size_t i = start; i < probe.size(); ++i)
            if (probe[i] == '~') probe[i] = '_';
    }
    if (AssetExists(probe))
        return convertTildes ? ReplaceAll(imageName + ".dds", '~', '_') : imageName + ".dds";
    return imageName + ".iwi";
}

CMaterial::CMaterial(int version, const std::string& materialsFolder, const std::string& materialName,
                     const ModelSettings& settings) {
    if (const Generation* generation = FindGeneration(version); generation && generation->materialsAreSkins) {
        name = materialName;
        maps["ColorMap"] = materialName;
        return;
    }
    name = materialName;
    if (!IsPlainFileName(materialName)) {
        settings.report().Diagnostic("The material name \"" + materialName + "\" is not a file name.\n");
        return;
    }
    std::string path = materialsFolder + materialName;
    const std::string found = ResolveAssetPath(path);
    auto file = ReadSharedFile(found);
    if (!file) {
        settings.report().Diagnostic(FileExists(found) ? file.error() + "\n"
                                                       : "The file:" + path + " does not exist.\n");
        return;
    }
    std::string imagesFolder = ReplaceAll(materialsFolder, "../materials/", "../images/");
    Decode(**file, version, materialName, imagesFolder, settings);
}

void CMaterial::Decode(std::span<const uint8_t> file, int version, const std::string& listedName,
                       const std::string& imagesFolder, const ModelSettings& settings) {
    ByteReader r(file);
    uint32_t nameOffset = r.u32();
    uint32_t fallbackOffset = r.u32();
    r.skip(static_cast<size_t>(GenerationOrNone(version).materialUnusedBytes));
    uint16_t textureCount = r.u16();
    r.u16(); // entries of the second table, which names nothing the system uses
    r.u32();
    uint32_t textureTable = r.u32();
    r.u32(); // offset of the second table
    if (r.overrun() || textureTable > file.size() ||
        !ByteReader(file.subspan(textureTable)).fits(textureCount, kTextureEntrySize)) {
        // Counts that cannot fit in the file: a damaged file, which names no maps and keeps
        // the name the descriptor gave.
        name = listedName;
        settings.report().Diagnostic("The material file " + listedName + " is damaged.\n");
        return;
    }
    name = NameAt(file, nameOffset);

    ByteReader table(file);
    table.seek(textureTable);
    for (uint16_t i = 0; i < textureCount; ++i) {
        uint32_t mapNameOffset = table.u32();
        table.u32();
        uint32_t imageNameOffset = table.u32();
        maps[NameAt(file, mapNameOffset)] =
            ResolveImageName(imagesFolder, NameAt(file, imageNameOffset), settings.convertTildes);
    }

    // Looking the colour keys up adds them on purpose: a material without a colour map then
    // lists "colorMap" empty and "ColorMap" as the name at the second offset.
    if (maps["ColorMap"].empty() && maps["colorMap"].empty())
        maps["ColorMap"] =
            ResolveImageName(imagesFolder, NameAt(file, fallbackOffset), settings.convertTildes);
}

std::string CMaterial::GetMap(int kind) const {
    if (kind < 0 || kind >= static_cast<int>(std::size(kMapKeys))) return {};
    for (const char* key : kMapKeys[kind]) {
        auto it = maps.find(key);
        if (it != maps.end() && !it->second.empty()) return it->second;
    }
    return {};
}

} // namespace corvane
