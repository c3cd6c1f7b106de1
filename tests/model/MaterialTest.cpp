#include "TestSupport.h"

#include "model/Material.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvane;
using fixture::Material;
using test::ScratchFolder;

namespace {

// Writes the material into dir/materials and decodes it as the descriptor readers do.
CMaterial Decode(const ScratchFolder& dir, const Material& file, bool convertTildes = true,
                 Reporter* reporter = nullptr) {
    fixture::WriteFile(dir / ("materials/" + file.name), fixture::MaterialFile(file));
    std::filesystem::create_directories(dir / "xmodel");
    ModelSettings settings;
    settings.convertTildes = convertTildes;
    settings.reporter = reporter;
    return CMaterial(file.version, dir / "xmodel/../materials/", file.name, settings);
}

} // namespace

TEST(Material, ReadsTheNameAndEveryMap) {
    ScratchFolder dir;
    test::WriteText(dir / "images/wall_nml.dds", "");
    CMaterial m =
        Decode(dir, {"mtl_wall", {{"colorMap", "wall_col"}, {"normalMap", "wall_nml"}}, "fallback"});
    EXPECT_EQ(m.name, "mtl_wall");
    EXPECT_EQ(m.GetColorMap(), "wall_col.iwi");
    EXPECT_EQ(m.GetMap(CMaterial::Normal), "wall_nml.dds");
    EXPECT_EQ(m.GetMap(CMaterial::Specular), "");
    EXPECT_EQ(m.GetMap(7), "");
    EXPECT_EQ(m.GetMap(-1), "");
}

TEST(Material, FallsBackToTheHeaderImageWhenNoColourMapIsListed) {
    ScratchFolder dir;
    CMaterial onlyLower = Decode(dir, {"a", {{"colorMap", "lower"}}, "fallback"});
    EXPECT_EQ(onlyLower.GetColorMap(), "lower.iwi");
    ASSERT_TRUE(onlyLower.maps.count("ColorMap")); // looked up, so present and empty
    EXPECT_EQ(onlyLower.maps.at("ColorMap"), "");

    CMaterial neither = Decode(dir, {"b", {{"detailMap", "d"}}, "fallback"});
    EXPECT_EQ(neither.maps.at("ColorMap"), "fallback.iwi");
    EXPECT_EQ(neither.maps.at("colorMap"), "");

    CMaterial upperFirst = Decode(dir, {"c", {{"colorMap", "lower"}, {"ColorMap", "upper"}}, "f"});
    EXPECT_EQ(upperFirst.GetColorMap(), "upper.iwi");
}

TEST(Material, ALaterEntryOfTheSameMapReplacesTheEarlierOne) {
    ScratchFolder dir;
    CMaterial m = Decode(dir, {"a", {{"normalMap", "one"}, {"normalMap", "two"}}, "f"});
    EXPECT_EQ(m.GetMap(CMaterial::Normal), "two.iwi");
}

TEST(Material, TurnsTildesIntoUnderscoresOnlyWhenTheConvertedImageExists) {
    ScratchFolder dir;
    Material file{"mtl_metal", {{"colorMap", "~metal_col"}}, ""};
    EXPECT_EQ(Decode(dir, file).GetColorMap(), "~metal_col.iwi");
    test::WriteText(dir / "images/_metal_col.dds", "");
    EXPECT_EQ(Decode(dir, file).GetColorMap(), "_metal_col.dds");
    // Without the switch the probe keeps the tilde, and there is no such file.
    EXPECT_EQ(Decode(dir, file, false).GetColorMap(), "~metal_col.iwi");
    test::WriteText(dir / "images/~metal_col.dds", "");
    EXPECT_EQ(Decode(dir, file, false).GetColorMap(), "~metal_col.dds");
}

TEST(Material, FindsConvertedImagesWhoseNamesDifferInLetterCase) {
    ScratchFolder dir;
    test::WriteText(dir / "images/Wall_Col.dds", "");
    EXPECT_EQ(Decode(dir, {"m", {{"colorMap", "wall_col"}}, ""}).GetColorMap(), "wall_col.dds");
}

TEST(Material, ReadsVersion20Files) {
    ScratchFolder dir;
    Material file{"mtl_v20", {{"colorMap", "v20_col"}}, "", 20};
    EXPECT_EQ(Decode(dir, file).GetColorMap(), "v20_col.iwi");
}

TEST(Material, Version14MaterialsAreTheirTexture) {
    ModelSettings settings;
    CMaterial m(14, "/nonexistent/../materials/", "skin1.jpg", settings);
    EXPECT_EQ(m.name, "skin1.jpg");
    EXPECT_EQ(m.GetColorMap(), "skin1.jpg");
}

TEST(Material, AMissingFileKeepsTheListedNameAndSaysSo) {
    ScratchFolder dir;
    test::CapturingReporter reporter;
    ModelSettings settings;
    settings.reporter = &reporter;
    const std::string folder = dir / "xmodel/../materials/";
    CMaterial m(25, folder, "mtl_gone", settings);
    EXPECT_EQ(m.name, "mtl_gone");
    EXPECT_TRUE(m.maps.empty());
    EXPECT_EQ(reporter.diagnostics,
              std::vector<std::string>{"The file:" + folder + "mtl_gone does not exist.\n"});
}

TEST(Material, DamagedFilesNameNoMapsAndNothingOutsideTheFile) {
    ScratchFolder dir;
    std::vector<uint8_t> good = fixture::MaterialFile({"mtl_x", {{"colorMap", "x_col"}}, "fb"});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string name;
    } cases[] = {
        {"empty", {}, "listed"},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 20), "listed"},
        {"table beyond the end",
         [&] {
             auto b = good;
             b[58] = 0xff;
             b[59] = 0xff;
             return b;
         }(),
         "listed"},
        {"names beyond the end",
         [&] {
             auto b = good;
             b[0] = 0xff;
             b[1] = 0xff;
             return b;
         }(),
         ""},
    };
    for (const Case& c : cases) {
        fixture::WriteFile(dir / "materials/listed", c.bytes);
        CMaterial m(25, dir / "materials/", "listed", ModelSettings{});
        EXPECT_EQ(m.name, c.name) << c.what;
    }
}
