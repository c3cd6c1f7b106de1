// The glTF materials' alpha modes and sides, from the version 25 material files' state bits;
// the other generations keep theirs opaque and two-sided. Every file goes through the Khronos
// validator when it is installed.

#include "ExportFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>

using namespace corvane;
using namespace corvane::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The materials of a .glb file by name; a material that meshes share is written once.
std::map<std::string, json> MaterialsOf(const std::string& path) {
    const std::string bytes = ReadText(path);
    std::map<std::string, json> materials;
    uint32_t jsonLength = 0;
    if (bytes.size() < 20) {
        ADD_FAILURE() << path << " is too short";
        return materials;
    }
    std::memcpy(&jsonLength, bytes.data() + 12, 4);
    const json doc = json::parse(bytes.substr(20, jsonLength));
    for (const json& material : doc.value("materials", json::array()))
        if (!materials.emplace(material["name"], material).second)
            ADD_FAILURE() << path << " repeats " << material["name"];
    return materials;
}

// What a material of the glTF file should say; a cutoff of 0: none written.
struct Expected {
    const char* mode; // "" for opaque (no alphaMode)
    double cutoff;
    bool doubleSided;
};

void ExpectMaterial(const std::map<std::string, json>& materials, const std::string& name,
                    const Expected& expected, const std::string& where) {
    auto found = materials.find(name);
    ASSERT_NE(found, materials.end()) << where << ": " << name;
    const json& m = found->second;
    EXPECT_EQ(m.value("alphaMode", ""), expected.mode) << where << ": " << name;
    if (expected.cutoff > 0)
        EXPECT_DOUBLE_EQ(m.value("alphaCutoff", -1.0), expected.cutoff) << where << ": " << name;
    else
        EXPECT_FALSE(m.contains("alphaCutoff")) << where << ": " << name;
    EXPECT_EQ(m.value("doubleSided", false), expected.doubleSided) << where << ": " << name;
}

} // namespace

// A model of each generation with material files, all carrying the same state bits where the
// generation keeps them (CoD2's files one word later). Two meshes share the glass, which stays
// one glTF material.
TEST(GltfMaterial, AlphaModesAndSidesOfEachGeneration) {
    const struct {
        const char* name;
        uint32_t bits;
        Expected cod4;
    } materials[] = {
        {"mtl_paint", 0x08128812, {"", 0, false}},
        {"mtl_glass", 0x08128965, {"BLEND", 0, false}},
        {"mtl_leaves", 0x08127012, {"MASK", 0.5, true}},   // alpha at least 128, both sides
        {"mtl_fence", 0x08129012, {"MASK", 0.002, false}}, // alpha above 0
        {"mtl_blank", 0, {"", 0, true}},                   // nothing known
    };
    ScratchFolder work;
    std::vector<std::string> written;
    for (int version : {20, 25, 62}) {
        const std::string folder = work / ("v" + std::to_string(version));
        fixture::Model model;
        model.version = version;
        model.name = "props";
        model.skeleton.bones = {{.name = "tag_origin"}};
        fixture::Lod lod;
        lod.meshFileName = "props_lod0";
        for (const auto& m : materials) {
            lod.materials.push_back(m.name);
            lod.meshes.push_back(fixture::RigidTriangle(0));
            std::vector<uint8_t> bytes =
                fixture::MaterialFile({m.name, {{"colorMap", "x_col"}}, "", version});
            for (int i = 0; i < 4; ++i)
                bytes[(version == 20 ? 0x2c : 0x28) + i] = static_cast<uint8_t>(m.bits >> (8 * i));
            fixture::WriteFile(folder + "/materials/" + m.name, bytes);
        }
        lod.materials.push_back("mtl_glass");
        lod.meshes.push_back(fixture::RigidTriangle(0));
        model.lods = {lod};
        fixture::WriteModel(folder, model);

        CliRun run = RunCli({"gltf", "xmodel/props"}, folder);
        ASSERT_EQ(run.status, 0) << version << ": " << run.err;
        written.push_back(folder + "/obj/props_lod0.glb");
        const std::map<std::string, json> found = MaterialsOf(written.back());
        const std::string where = "version " + std::to_string(version);
        EXPECT_EQ(found.size(), std::size(materials)) << where;
        for (const auto& m : materials)
            ExpectMaterial(found, m.name, m.cod4, where);
    }
    Validate(written);
}

// The game's own files: the hatchback's glass blends, its paint is one-sided and opaque, the
// pine's cards are cut at alpha 128.
TEST(GltfMaterial, RealModels) {
    ScratchFolder work;
    LinkWorkingFolder(work);
    CliRun run = RunCli({"gltf", "xmodel/vehicle_80s_hatch1_red_destructible_mp", "xmodel/ac_ac130_pine01"},
                        work.path());
    EXPECT_EQ(run.status, 0) << run.err; // missing images leave materials untextured
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(work / "obj"))
        if (entry.path().extension() == ".glb") written.push_back(entry.path().string());
    ASSERT_EQ(written.size(), 2u) << run.out;

    std::map<std::string, json> found;
    for (const std::string& file : written)
        found.merge(MaterialsOf(file));
    for (const char* glass :
         {"com_glass_shattered_outside", "com_glass_shattered_inside", "mtl_80s_econ_glass"})
        ExpectMaterial(found, glass, {"BLEND", 0, false}, "hatchback");
    for (const char* solid : {"mtl_80s_econ_red", "mtl_80s_econ_green_metal", "mtl_engine"})
        ExpectMaterial(found, solid, {"", 0, false}, "hatchback");
    ExpectMaterial(found, "mtl_ac130pine01", {"MASK", 0.5, false}, "pine");
    Validate(written);
}
