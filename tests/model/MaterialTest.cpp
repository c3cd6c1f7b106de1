/*
 * Decodes material files built by the fixtures and checks the name, the image of each map, the
 * alpha mode and the culling that come out. Most tests write a file into a scratch folder and
 * build a CMaterial from folder and name, since the images beside it decide the extension and the
 * tilde handling. The state bit tests instead patch one word of the bytes and decode them in
 * memory. The last test runs the same lookups inside and outside an AssetLookupScope, where the
 * order of write, forget and decode decides which content is seen.
 */
#include "TestSupport.h"

#include "model/FileIo.h"
#include "model/Material.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace corvane;
using fixture::Material;
using test::ScratchFolder;

namespace {

// Writes the material into dir/materials and decodes it as the descriptor readers do.
CMaterial Decode(const ScratchFolder& dir, const Material& file, bool convertTildes = true,
                 Reporter* reporter = nullptr) {
    fixture::WriteFile(dir / ("materials/" + file.name), fixture::MaterialFile(file));
    // The folder passed below goes through "xmodel/..", and some systems resolve that only when
    // xmodel exists, so it is made even though nothing is put in it.
    std::filesystem::create_directories(dir / "xmodel");
    ModelSettings settings;
    settings.convertTildes = convertTildes;
    settings.reporter = reporter;
    return CMaterial(file.version, dir / "xmodel/../materials/", file.name, settings);
}

} // namespace

TEST(Material, ReadsTheNameAndEveryMap) {
    ScratchFolder dir;
    // The image is empty because only its presence counts: wall_nml is found as .dds and takes
    // that extension, while wall_col has no file and gets .iwi.
    test::WriteText(dir / "images/wall_nml.dds", "");
    CMaterial m =
        Decode(dir, {"mtl_wall", {{"colorMap", "wall_col"}, {"normalMap", "wall_nml"}}, "fallback"});
    EXPECT_EQ(m.name, "mtl_wall");
    EXPECT_EQ(m.GetColorMap(), "wall_col.iwi");
    EXPECT_EQ(m.GetMap(CMaterial::Normal), "wall_nml.dds");
    EXPECT_EQ(m.GetMap(CMaterial::Specular), "");
    // A map number outside the known ones, above or below, gives an empty name instead of an
    // error.
    EXPECT_EQ(m.GetMap(7), "");
    EXPECT_EQ(m.GetMap(-1), "");
}

TEST(Material, FallsBackToTheHeaderImageWhenNoColourMapIsListed) {
    ScratchFolder dir;
    CMaterial onlyLower = Decode(dir, {"a", {{"colorMap", "lower"}}, "fallback"});
    EXPECT_EQ(onlyLower.GetColorMap(), "lower.iwi");
    ASSERT_TRUE(onlyLower.maps.count("ColorMap")); // looked up, so present and empty
    EXPECT_EQ(onlyLower.maps.at("ColorMap"), "");

    // A detailMap is no colour map, so the header's image is used, and it is stored under
    // "ColorMap" with the capital, the key that is asked first.
    CMaterial neither = Decode(dir, {"b", {{"detailMap", "d"}}, "fallback"});
    EXPECT_EQ(neither.maps.at("ColorMap"), "fallback.iwi");
    EXPECT_EQ(neither.maps.at("colorMap"), "");

    // With both spellings listed the capital one wins although it stands second, so the choice
    // goes by key and not by file order.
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
    // The folder holds no images yet, so the tilde stays. Once _metal_col.dds exists the same
    // material gives the converted name, which shows that the probe decides and not the switch
    // alone.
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
    // The result keeps the spelling of the material, wall_col, and not that of the file on disk;
    // only the extension comes from the file that was found.
    EXPECT_EQ(Decode(dir, {"m", {{"colorMap", "wall_col"}}, ""}).GetColorMap(), "wall_col.dds");
}

TEST(Material, ReadsVersion20Files) {
    ScratchFolder dir;
    Material file{"mtl_v20", {{"colorMap", "v20_col"}}, "", 20};
    EXPECT_EQ(Decode(dir, file).GetColorMap(), "v20_col.iwi");
}

TEST(Material, Version14MaterialsAreTheirTexture) {
    ModelSettings settings;
    // The folder does not exist, so this passes only if version 14 opens no material file and
    // takes the listed name both as the name and as the colour map.
    CMaterial m(14, "/nonexistent/../materials/", "skin1.jpg", settings);
    EXPECT_EQ(m.name, "skin1.jpg");
    EXPECT_EQ(m.GetColorMap(), "skin1.jpg");
}

TEST(Material, AMissingFileKeepsTheListedNameAndSaysSo) {
    ScratchFolder dir;
    test::CapturingReporter reporter;
    ModelSettings settings;
    settings.reporter = &reporter;
    // The folder is kept in a variable because the message must repeat it exactly as given, with
    // the ".." in it and no tidying of the path.
    const std::string folder = dir / "xmodel/../materials/";
    CMaterial m(25, folder, "mtl_gone", settings);
    EXPECT_EQ(m.name, "mtl_gone");
    EXPECT_TRUE(m.maps.empty());
    EXPECT_EQ(reporter.diagnostics,
              std::vector<std::string>{"The file:" + folder + "mtl_gone does not exist.\n"});
}

TEST(Material, DamagedFilesNameNoMapsAndNothingOutsideTheFile) {
    ScratchFolder dir;
    // One good file is the base, and each case damages a copy of it in a single place, so a
    // failure points at that place.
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
             // Here the header and table can still be read and only the name lies out of reach.
             // The name then comes out empty instead of falling back to "listed", unlike in the
             // cases above.
             auto b = good;
             b[0] = 0xff;
             b[1] = 0xff;
             return b;
         }(),
         ""},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file. That works because no lookup scope is open, so every
        // decode reads the disk again.
        fixture::WriteFile(dir / "materials/listed", c.bytes);
        CMaterial m(25, dir / "materials/", "listed", ModelSettings{});
        EXPECT_EQ(m.name, c.name) << c.what;
    }
}

namespace {

// Where the state bits lie: version 20 files have one word more before them.
size_t StateBitsOffset(int version) {
    return version == 20 ? 0x2c : 0x28;
}

// A material file whose state bits (the word at offset) are the given ones.
std::vector<uint8_t> WithStateBits(const Material& material, uint32_t bits, size_t offset) {
    std::vector<uint8_t> bytes = fixture::MaterialFile(material);
    // The word is stored low byte first whatever the machine's own order: 0x08128965 becomes 65 89
    // 12 08.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
    return bytes;
}

CMaterial DecodeBytes(const std::vector<uint8_t>& bytes, int version) {
    CMaterial m;
    // The image folder does not exist, so a listed map ends in .iwi. "listed" is the name that
    // remains when the bytes are too damaged to give their own.
    m.Decode(bytes, version, "listed", "/nonexistent/images/", ModelSettings{});
    return m;
}

constexpr auto kOpaque = CMaterial::AlphaMode::Opaque;
constexpr auto kMask = CMaterial::AlphaMode::Mask;
constexpr auto kBlend = CMaterial::AlphaMode::Blend;

} // namespace

TEST(Material, StateBitsGiveTheAlphaModeAndCullingInEachGeneration) {
    // The rows differ by few bits, so each shows what one field does. Glass (0x08128965) and the
    // row with blending off (0x08128865) differ only in 0x100. Pine (0x0812b012) and the row with
    // the test off (0x0812b812) differ only in 0x800, which switches the alpha test off when set.
    // Within 0x3000 the values 1, 2 and 3 are above 0, below 128 and at least 128. Within 0xc000
    // only the value 2, as in 0x8000, culls back faces.
    struct Case {
        const char* what;
        uint32_t bits;
        CMaterial::AlphaMode mode;
        double cutoff;
        bool cullsBack;
    } cases[] = {
        // The words of the game's own files.
        {"opaque", 0x08128812, kOpaque, 0, true},
        {"opaque (version 20's upper half)", 0x28128812, kOpaque, 0, true},
        {"glass: source alpha, inverse source alpha, add", 0x08128965, kBlend, 0, true},
        {"pine: alpha at least 128", 0x0812b012, kMask, 0.5, true},
        {"leaves: two-sided and alpha at least 128", 0x08127012, kMask, 0.5, false},
        // The other values of the fields.
        {"alpha above 0", 0x08129012, kMask, 0.002, true},
        {"alpha test bits while the test is off", 0x0812b812, kOpaque, 0, true},
        {"alpha below 128 cannot be said: drawn whole", 0x0812a012, kOpaque, 0, true},
        {"blend factors while blending is off", 0x08128865, kOpaque, 0, true},
        {"additive (one, one) is no alpha blend", 0x08128922, kOpaque, 0, true},
        {"blended and alpha-tested blends", 0x0812b165, kBlend, 0, true},
        {"two-sided", 0x08124812, kOpaque, 0, false},
        {"front faces culled: drawn from both sides", 0x0812c812, kOpaque, 0, false},
        {"nothing known (the sample's files)", 0, kOpaque, 0, false},
    };
    // The same words must mean the same in all three generations; only their place in the file
    // changes, which StateBitsOffset supplies.
    for (int version : {20, 25, 62}) {
        for (const Case& c : cases) {
            const auto bytes = WithStateBits({"mtl_x", {{"colorMap", "x_col"}}, "fb", version}, c.bits,
                                             StateBitsOffset(version));
            CMaterial m = DecodeBytes(bytes, version);
            EXPECT_EQ(m.alphaMode, c.mode) << version << ": " << c.what;
            // The comparison is exact, so 0.002 has to be kept as a double; a value rounded to
            // float on the way would not be equal.
            EXPECT_EQ(m.alphaCutoff, c.cutoff) << version << ": " << c.what;
            EXPECT_EQ(m.cullsBackFaces, c.cullsBack) << version << ": " << c.what;
            // The name and colour map are checked too, to show that patching the word at this
            // offset has not hit another field of the header.
            EXPECT_EQ(m.name, "mtl_x") << version << ": " << c.what;
            EXPECT_EQ(m.GetColorMap(), "x_col.iwi") << version << ": " << c.what;
        }
    }
}

TEST(Material, BitsOutOfTheirPlaceAndDamagedFilesKeepOpaqueAndTwoSided) {
    // This word gives Blend with back faces culled when read in its place, the opposite of both
    // defaults, so any use of it here would show.
    const uint32_t blendedCullBack = 0x08128965;
    std::vector<uint8_t> shortFile = WithStateBits({"mtl_x", {}, "fb"}, blendedCullBack, 0x28);
    // The cut leaves 44 bytes, and the word fills bytes 40 to 43. The reader must turn down the
    // short header as a whole and not keep bits it could already reach.
    shortFile.resize(0x2c); // the state bits are there, the table counts are not
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int version;
        std::string name;
    } cases[] = {
        {"version 20 with the word where version 25 has it",
         WithStateBits({"mtl_x", {}, "fb", 20}, blendedCullBack, 0x28), 20, "mtl_x"},
        {"version 14, which has no state bits", WithStateBits({"mtl_x", {}, "fb"}, blendedCullBack, 0x28), 14,
         "mtl_x"},
        {"short version 25 file", shortFile, 25, "listed"},
    };
    for (const Case& c : cases) {
        CMaterial m = DecodeBytes(c.bytes, c.version);
        EXPECT_EQ(m.alphaMode, kOpaque) << c.what;
        EXPECT_FALSE(m.cullsBackFaces) << c.what;
        EXPECT_EQ(m.name, c.name) << c.what;
    }
}

// The game's own files of each generation that has them.
TEST(Material, ReadsTheStateBitsOfTheGamesFiles) {
    const struct {
        const char* file;
        int version;
        CMaterial::AlphaMode mode;
        bool cullsBack;
    } cases[] = {
        {"bo1/materials/mtl_foliage_pacific_brush01", 62, kMask, false}, // cut-out leaves
        {"bo1/materials/mtl_zombie_perk_bottle_revive_poster", 62, kOpaque, true},
        {"bo1/materials/mtl_static_berlin_typewriter", 62, kOpaque, true},
        {"bo1/materials/mtl_zombie_bulletin_board_paris", 62, kOpaque, true},
        {"cod2/materials/mtl_sw357", 20, kOpaque, true},
        {"cod2/materials/mtl_static_berlin_ger_radio", 20, kOpaque, true},
        {"waw/materials/tom_katana_tex", 25, kOpaque, true},
        {"cod4/materials/mtl_ac130pine01", 25, kMask, true},
        {"cod4/materials/com_glass_shattered_inside", 25, kBlend, true},
    };
    for (const auto& c : cases) {
        const std::string path = test::RealData(c.file);
        // The first missing file ends the whole test as skipped, so the rows after it are not
        // checked either.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "no real data at " << path;
        const std::filesystem::path file(path);
        // The folder is handed over with its trailing slash, in the form the other tests use for
        // the folder argument.
        CMaterial m(c.version, file.parent_path().string() + "/", file.filename().string(), ModelSettings{});
        EXPECT_EQ(m.name, file.filename().string()) << c.file;
        EXPECT_EQ(m.alphaMode, c.mode) << c.file;
        // A cutoff belongs to Mask alone; Opaque and Blend must leave it at 0.
        EXPECT_EQ(m.alphaCutoff, c.mode == kMask ? 0.5 : 0) << c.file;
        EXPECT_EQ(m.cullsBackFaces, c.cullsBack) << c.file;
    }
}

TEST(Material, WithinALookupScopeAThreadDecodesAMaterialOnce) {
    // Within a run of lookup scopes a thread decodes each material file once, for each
    // generation and tilde setting: what it gives is what the scope's kept files and listings
    // give, a change is seen after ForgetAssetListings and at once outside any scope, and a
    // damaged file is said to be damaged each time.
    ScratchFolder dir;
    const std::string folder = dir / "xmodel/../materials/";
    std::filesystem::create_directories(dir / "xmodel");
    test::WriteText(dir / "images/a_b.dds", "");
    auto write = [&](const std::string& image) {
        fixture::WriteFile(dir / "materials/mtl_a",
                           fixture::MaterialFile({"mtl_a", {{"colorMap", image}}, ""}));
    };
    test::CapturingReporter reporter;
    ModelSettings settings;
    settings.reporter = &reporter;
    // The lambda reads settings and the file anew at each call, so changing convertTildes or
    // writing the file between calls is enough to set up the next step.
    auto colourMap = [&](int version = 25) {
        return CMaterial(version, folder, "mtl_a", settings).GetColorMap();
    };

    write("first");
    EXPECT_EQ(colourMap(), "first.iwi");
    write("a~b");
    EXPECT_EQ(colourMap(), "a_b.dds"); // no scope: read each time
    // The file is a version 25 one, so what version 20 makes of it does not matter. It is noted
    // before the scope opens, and the kept answer has to equal it.
    const std::string asVersion20 = colourMap(20);
    {
        AssetLookupScope scope;
        // The first pass fills what the scope keeps and the second is answered from it. Versions
        // and tilde settings alternate, so a store keyed by the path alone would hand back the
        // wrong answer.
        for (int time = 0; time < 2; ++time) {
            EXPECT_EQ(colourMap(), "a_b.dds");
            EXPECT_EQ(colourMap(20), asVersion20);
            settings.convertTildes = false;
            EXPECT_EQ(colourMap(), "a~b.iwi");
            settings.convertTildes = true;
        }
        std::string otherThread;
        // The join comes before the string is read, so the other thread has finished writing it.
        std::thread([&] { otherThread = colourMap(); }).join();
        EXPECT_EQ(otherThread, "a_b.dds");

        write("third");
        // Without this call the scope may go on answering with the material it decoded before the
        // write.
        ForgetAssetListings();
        EXPECT_EQ(colourMap(), "third.iwi");
        EXPECT_EQ(colourMap(), "third.iwi");

        fixture::WriteFile(dir / "materials/mtl_a", std::vector<uint8_t>(8, 0xff));
        ForgetAssetListings();
        for (int time = 0; time < 2; ++time)
            EXPECT_EQ(colourMap(), "");
        // The list must hold exactly two messages, one for each decode of the damaged file. It
        // also shows that none of the earlier decodes, the version 20 ones included, reported
        // anything.
        EXPECT_EQ(reporter.diagnostics, std::vector<std::string>(2, "The material file mtl_a is damaged.\n"));
    }
    write("fourth");
    // The scope has closed, so the new content is seen without ForgetAssetListings.
    EXPECT_EQ(colourMap(), "fourth.iwi");
}
