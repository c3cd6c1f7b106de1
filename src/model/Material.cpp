#include "Material.h"

#include "ByteReader.h"
#include "FileIo.h"
#include "Generation.h"
#include "ModelVersion.h"
#include "Reporter.h"
#include "Text.h"

#include <unordered_map>

namespace corvane {

namespace {

// Material file layout: two name offsets, a block that is passed over (its size is the
// generation's), then the table counts and offsets.
constexpr size_t kTextureEntrySize = 12;
constexpr size_t kMaxNameLength = 255;

// That block holds the first word of the state bits the game draws the material with, at the
// generation's offset (0x28; 0x2c in version 20 files, whose block starts with one word more),
// laid out alike in versions 20, 25 and 62:
//   bits 0-3    source blend factor       (1 zero, 2 one, 5 source alpha)
//   bits 4-7    destination blend factor  (1 zero, 6 inverse source alpha)
//   bits 8-10   blend operation           (0 none, 1 add)
//   bit 11      alpha test off
//   bits 12-13  alpha test                (1 alpha > 0, 2 alpha < 128, 3 alpha >= 128)
//   bits 14-15  culling                   (1 none, 2 back faces, 3 front faces)
constexpr uint32_t kBlendSourceAlpha = 5, kBlendInverseSourceAlpha = 6, kBlendOpAdd = 1;
constexpr uint32_t kAlphaTestOff = 1u << 11;
constexpr uint32_t kAlphaAboveZero = 1, kAlphaAtLeastHalf = 3;
constexpr uint32_t kCullBack = 2;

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

// The alpha mode and culling of a material from its state bits. What cannot be said in those
// terms keeps the defaults, so that everything the game draws stays visible: other blends
// (additive ones among them), the test for alpha below 128 and front-face culling.
void ReadStateBits(std::span<const uint8_t> file, size_t offset, CMaterial& material) {
    ByteReader r(file);
    r.seek(offset);
    const uint32_t bits = r.u32();
    if (r.overrun()) return;
    const uint32_t source = bits & 0xf, destination = (bits >> 4) & 0xf, op = (bits >> 8) & 0x7;
    const uint32_t alphaTest = (bits & kAlphaTestOff) ? 0 : (bits >> 12) & 0x3;
    if (source == kBlendSourceAlpha && destination == kBlendInverseSourceAlpha && op == kBlendOpAdd) {
        material.alphaMode = CMaterial::AlphaMode::Blend;
    } else if (alphaTest == kAlphaAtLeastHalf) {
        material.alphaMode = CMaterial::AlphaMode::Mask;
        material.alphaCutoff = 0.5; // 127/255 is cut, 128/255 drawn
    } else if (alphaTest == kAlphaAboveZero) {
        // Half the least alpha above zero (1/255): only alpha 0 is cut, however a viewer
        // rounds or filters the 8-bit values.
        material.alphaMode = CMaterial::AlphaMode::Mask;
        material.alphaCutoff = 0.002;
    }
    material.cullsBackFaces = ((bits >> 14) & 0x3) == kCullBack;
}

// The materials a thread decoded whole in the current run of lookup scopes, by generation, tilde
// setting and path (at most kMostKnownMaterials): a raw folder's models name a few hundred
// materials thousands of times, and within a run their files and the images folder are taken
// as they were first found.
using KnownMaterials = std::unordered_map<std::string, CMaterial>;
constexpr size_t kMostKnownMaterials = 4096;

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
    thread_local KeptForRun<KnownMaterials> kept;
    KnownMaterials* known = kept.Now();
    std::string key;
    if (known) {
        key = std::to_string(version) + (settings.convertTildes ? "~" : "") + "|" + path;
        if (auto it = known->find(key); it != known->end()) {
            *this = it->second; // its maps shared, not copied
            return;
        }
    }
    const std::string found = ResolveAssetPath(path);
    auto file = ReadSharedFile(found);
    if (!file) {
        settings.report().Diagnostic(FileExists(found) ? file.error() + "\n"
                                                       : "The file:" + path + " does not exist.\n");
        return;
    }
    std::string imagesFolder = ReplaceAll(materialsFolder, "../materials/", "../images/");
    // Only what decoded whole is kept: a damaged or missing file is said again each time.
    if (Decode(**file, version, materialName, imagesFolder, settings) && known &&
        known->size() < kMostKnownMaterials)
        known->emplace(std::move(key), *this);
}

bool CMaterial::Decode(std::span<const uint8_t> file, int version, const std::string& listedName,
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
        return false;
    }
    name = NameAt(file, nameOffset);
    if (const int at = GenerationOrNone(version).materialStateBitsOffset; at > 0)
        ReadStateBits(file, static_cast<size_t>(at), *this);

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
    return true;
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
