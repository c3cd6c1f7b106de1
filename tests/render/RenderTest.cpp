// Pictures made without a display: what corvane-cli render and catalog write, and what the
// pictures show, read back from their pixels. No display variable is set in this program.

#include "TestSupport.h"
#include "TextureFiles.h"

#include "render/Catalog.h"
#include "render/Picture.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

using namespace corvane;
using namespace corvane::test;
namespace fs = std::filesystem;

namespace {

const uint8_t kBackdrop = static_cast<uint8_t>(kBackdropGrey * 255 + 0.5f);

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
    bool backdrop(int x, int y) const {
        const uint8_t* p = at(x, y);
        return p[0] == kBackdrop && p[1] == kBackdrop && p[2] == kBackdrop;
    }
};

// Where the model's pixels are: those of the area above the name that are not the backdrop.
struct Extent {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    long count = 0;
};
Extent ModelExtent(const Pixels& picture) {
    Extent e;
    const int area = picture.height - NameRows(picture.height);
    for (int y = 0; y < area; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (!picture.backdrop(x, y)) {
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
                ++e.count;
            }
    return e;
}

Pixels Draw(OffscreenSession& session, const std::string& working, const std::string& name,
            const PictureOptions& options = {}) {
    auto model = LoadPictureModel(working + "/xmodel", name, options.lod, {});
    EXPECT_TRUE(model) << name << ": " << (model ? "" : model.error());
    if (!model) return {};
    auto drawn = DrawPicture(session, **model, name, options);
    EXPECT_TRUE(drawn) << name << ": " << (drawn ? "" : drawn.error());
    if (!drawn) return {};
    return {drawn->width, drawn->height, std::move(drawn->pixels)};
}

// The picture as the page shows it: a PNG file's size and pixels.
Pixels ReadPng(const std::string& path) {
    Pixels picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) picture = {};
    return picture;
}

class RenderTest : public ::testing::Test {
  protected:
    OffscreenSession session_;
};

} // namespace

// The real models as the catalog shows them: on the backdrop, whole, upright, named; and seen
// from each side.
TEST_F(RenderTest, RealModelsFramedLitAndNamed) {
    if (!fs::exists(RealData("cod4/xmodel"))) GTEST_SKIP() << "no real data at " << RealData("cod4/xmodel");
    ScratchFolder real;
    LinkWorkingFolder(real);
    struct Case {
        const char* name;
        bool taller; // than wide
    } cases[] = {
        {"body_mp_usmc_rifleman", true},
        {"vehicle_80s_hatch1_red_destructible_mp", false},
        {"weapon_m16_mp", false},
    };
    for (const Case& c : cases) {
        const Pixels picture = Draw(session_, real.path(), c.name);
        ASSERT_EQ(picture.width, 500) << c.name;
        ASSERT_EQ(picture.height, 500) << c.name;
        for (auto [x, y] : {std::pair{0, 0}, {499, 0}, {0, 499}, {499, 499}})
            EXPECT_TRUE(picture.backdrop(x, y)) << c.name << " corner " << x << "," << y;
        const Extent e = ModelExtent(picture);
        EXPECT_GT(e.count, 2000) << c.name;
        // Inside the frame, touching no edge, filling a good part of it.
        EXPECT_GT(e.left, 0) << c.name;
        EXPECT_GT(e.top, 0) << c.name;
        EXPECT_LT(e.right, 499) << c.name;
        EXPECT_LT(e.bottom, 500 - NameRows(500) - 1) << c.name;
        EXPECT_GT(std::max(e.right - e.left, e.bottom - e.top), 300) << c.name;
        EXPECT_EQ(e.bottom - e.top > e.right - e.left, c.taller) << c.name;
        // Shaded: the lit model has many tones.
        std::vector<int> tones(256);
        for (int y = e.top; y <= e.bottom; ++y)
            for (int x = e.left; x <= e.right; ++x)
                if (!picture.backdrop(x, y)) ++tones[picture.at(x, y)[1]];
        EXPECT_GT(std::count_if(tones.begin(), tones.end(), [](int n) { return n > 0; }), 40) << c.name;
        // The name: dark pixels in the rows under the model, centred.
        int dark = 0, darkLeft = 500, darkRight = 0;
        for (int y = 500 - NameRows(500); y < 500; ++y)
            for (int x = 0; x < 500; ++x)
                if (picture.at(x, y)[0] < 60) {
                    ++dark;
                    darkLeft = std::min(darkLeft, x), darkRight = std::max(darkRight, x);
                }
        EXPECT_GT(dark, 200) << c.name;
        EXPECT_NEAR((darkLeft + darkRight) / 2, 250, 12) << c.name;
    }

    // The views, each of its own, framed alike.
    PictureOptions options;
    options.width = 320;
    options.height = 200;
    std::vector<std::vector<uint8_t>> views;
    for (PictureView view :
         {PictureView::ThreeQuarter, PictureView::Front, PictureView::Side, PictureView::Top}) {
        options.view = view;
        const Pixels picture = Draw(session_, real.path(), "vehicle_80s_hatch1_red_destructible_mp", options);
        ASSERT_EQ(picture.width, 320);
        ASSERT_EQ(picture.height, 200);
        const Extent e = ModelExtent(picture);
        EXPECT_GT(e.count, 3000) << int(view);
        EXPECT_GT(e.left, 0) << int(view);
        EXPECT_LT(e.right, 319) << int(view);
        EXPECT_GT(e.top, 0) << int(view);
        views.push_back(picture.rgba);
    }
    std::sort(views.begin(), views.end());
    EXPECT_EQ(std::unique(views.begin(), views.end()), views.end());
}

// A face drawn one-sided shows from the side it faces: the view turns round to it when the
// side asked for sees only its back, for either winding; two-sided faces keep the view asked for.
TEST_F(RenderTest, OneSidedFacesAreSeenFromTheSideTheyFace) {
    XmodelMesh plane;
    plane.vertices.resize(3);
    plane.vertices[1].position[1] = 10;
    plane.vertices[2].position[2] = 10; // upright in the model's Y-Z plane
    plane.faceLists.resize(1);
    const auto yawOf = [&](std::vector<uint16_t> corners, bool culled) {
        plane.faceLists[0].indices = corners;
        plane.faceLists[0].triangleCount = 1;
        PictureMesh look;
        look.cullsBackFaces = culled;
        float yaw = 0;
        for (const DrawCommand& c : PictureFrame({&plane, 1}, {&look, 1}, false, {}))
            if (c.type == DrawCommand::Type::Rotate && c.a[3] == 1) yaw = c.a[0];
        return yaw;
    };
    const float one = yawOf({0, 1, 2}, true), other = yawOf({0, 2, 1}, true);
    EXPECT_EQ(std::abs(one - other), 180) << one << " " << other;
    EXPECT_TRUE(one == -135 || other == -135);
    EXPECT_EQ(yawOf({0, 1, 2}, false), -135);
    EXPECT_EQ(yawOf({0, 2, 1}, false), -135);

    // A vertex that no face draws, however far, does not frame the picture.
    plane.vertices.push_back({});
    plane.vertices.back().position[0] = 1e30f;
    plane.faceLists[0].indices = {0, 1, 2};
    float distance = 0;
    for (const DrawCommand& c : PictureFrame({&plane, 1}, {}, false, {}))
        if (c.type == DrawCommand::Type::Translate && distance == 0) distance = -c.a[2];
    EXPECT_GT(distance, 0);
    EXPECT_LT(distance, 1000);

    // The game's poster is one-sided and faces away from the usual view: it shows whole.
    if (!fs::exists(RealData("bo1/xmodel"))) GTEST_SKIP() << "no real data at " << RealData("bo1/xmodel");
    const Pixels poster = Draw(session_, RealData("bo1"), "zombie_perk_bottle_revive_poster");
    EXPECT_GT(ModelExtent(poster).count, 20000);
}

// Every model version draws; a texture the tests write shows its colour.
TEST_F(RenderTest, VersionsAndTextures) {
    ScratchFolder sample;
    WriteSample(sample.path());
    for (const char* name : {"sample_lamp", "sample_lamp_cod2", "sample_lamp_bo", "sample_lamp_uo"})
        EXPECT_GT(ModelExtent(Draw(session_, sample.path(), name)).count, 500) << name;

    auto reddish = [](const Pixels& picture) {
        long count = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* p = picture.at(x, y);
                count += p[0] > 100 && p[0] > p[1] + 60 && p[0] > p[2] + 60;
            }
        return count;
    };
    EXPECT_EQ(reddish(Draw(session_, sample.path(), "sample_lamp")), 0); // untextured: grey
    fixture::WriteFile(sample / "images/lamp_base_col.dds", SolidDxt1(16, 16, 5, 255, 0, 0));
    const Pixels textured = Draw(session_, sample.path(), "sample_lamp");
    EXPECT_GT(reddish(textured), 500);
}

// corvane-cli render: a PNG per descriptor where --out says, the paths on standard output, a
// failure said and the others made.
TEST_F(RenderTest, RenderCommand) {
    ScratchFolder sample;
    WriteSample(sample.path());
    fixture::WriteFile(sample / "xmodel/broken", std::vector<uint8_t>{25, 0});
    const CliRun run = RunCli({"render", "--size", "64x48", "--view", "top", "--out", sample / "pictures",
                               "xmodel/sample_lamp", "xmodel/broken", "xmodel/sample_lamp_uo"},
                              sample.path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, sample / "pictures/sample_lamp.png\n" + sample / "pictures/sample_lamp_uo.png\n");
    EXPECT_NE(run.err.find("broken"), std::string::npos) << run.err;
    const Pixels png = ReadPng(sample / "pictures/sample_lamp.png");
    EXPECT_EQ(png.width, 64);
    EXPECT_EQ(png.height, 48);
    EXPECT_GT(ModelExtent(png).count, 20);
    EXPECT_FALSE(Exists(sample / "pictures/broken.png"));

    // Into the obj folder unless told; the usage's errors.
    EXPECT_EQ(RunCli({"render", "xmodel/sample_lamp_bo"}, sample.path()).out,
              "xmodel/../obj/sample_lamp_bo.png\n");
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"render", "--view", "below", "xmodel/sample_lamp"},
          {"render", "--size", "5", "xmodel/sample_lamp"},
          {"render", "--size", "64x", "xmodel/sample_lamp"},
          {"obj", "--out", "x", "xmodel/sample_lamp"}}) {
        const CliRun refused = RunCli(bad, sample.path());
        EXPECT_EQ(refused.status, 2) << bad[1] << " " << bad[2];
    }
}

// corvane-cli catalog: pictures made once and again only when a model changed, the tag reports,
// and a page listing every model with its facts, its picture and a link to its report.
TEST_F(RenderTest, CatalogCommand) {
    ScratchFolder sample;
    WriteSample(sample.path());
    fixture::WriteFile(sample / "xmodel/broken <1>", std::vector<uint8_t>{25, 0});
    const std::vector<std::string> args = {
        "catalog", "--size", "96", "xmodel/sample_lamp", "xmodel/sample_lamp_uo", "xmodel/broken <1>"};
    const CliRun first = RunCli(args, sample.path());
    EXPECT_EQ(first.status, 1) << first.err;
    const std::string catalog = "xmodel/../obj/catalog/";
    EXPECT_NE(first.out.find(catalog + "sample_lamp.png\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("xmodel/../obj/sample_lamp_tags.html\n"), std::string::npos) << first.out;
    EXPECT_TRUE(first.out.ends_with(catalog + "index.html\n")) << first.out;

    const std::string page = ReadText(sample / "obj/catalog/index.html");
    EXPECT_NE(page.find("<img src=\"sample_lamp.png\""), std::string::npos);
    EXPECT_NE(page.find("<a href=\"../sample_lamp_tags.html\">"), std::string::npos);
    EXPECT_NE(page.find("2 LODs"), std::string::npos);
    EXPECT_NE(page.find("mtl_lamp_base"), std::string::npos) << page.substr(0, 400);
    EXPECT_NE(page.find("broken &lt;1&gt;"), std::string::npos); // escaped, with why it has no picture
    EXPECT_NE(page.find("<input id=\"search\""), std::string::npos);
    EXPECT_EQ(page.find("http"), std::string::npos); // no outside assets
    EXPECT_EQ(ReadPng(sample / "obj/catalog/sample_lamp.png").width, 96);

    // Again: only the page. After a model's file changed: its picture and report again.
    const CliRun again = RunCli(args, sample.path());
    EXPECT_EQ(again.out, catalog + "index.html\n");
    const std::string descriptor = sample / "xmodel/sample_lamp_uo";
    struct stat st;
    ASSERT_EQ(stat((sample / "obj/catalog/sample_lamp_uo.png").c_str(), &st), 0);
    const utimbuf later{st.st_mtime + 10, st.st_mtime + 10};
    ASSERT_EQ(utime(descriptor.c_str(), &later), 0);
    const CliRun changed = RunCli(args, sample.path());
    EXPECT_EQ(changed.out,
              catalog + "sample_lamp_uo.png\nxmodel/../obj/sample_lamp_uo_tags.html\n" +
                  "xmodel/../obj/sample_lamp_uo_lod0.glb\nxmodel/../obj/sample_lamp_uo_lod1.glb\n" + catalog +
                  "3d/sample_lamp_uo_lod0.js\n" + catalog + "3d/sample_lamp_uo_lod1.js\n" + catalog +
                  "index.html\n");

    // Other options: every picture again, made as they say.
    const utimbuf back{st.st_mtime - 10, st.st_mtime - 10};
    ASSERT_EQ(utime(descriptor.c_str(), &back), 0);
    std::vector<std::string> other = args;
    other[2] = "80";
    other.insert(other.begin() + 3, {"--view", "front"});
    const CliRun remade = RunCli(other, sample.path());
    EXPECT_NE(remade.out.find(catalog + "sample_lamp.png\n"), std::string::npos) << remade.out;
    EXPECT_NE(remade.out.find(catalog + "sample_lamp_uo.png\n"), std::string::npos) << remade.out;
    EXPECT_EQ(ReadPng(sample / "obj/catalog/sample_lamp.png").width, 80);
    EXPECT_EQ(RunCli(other, sample.path()).out, catalog + "index.html\n");
}

// What a modder looks for on each card, and the page's filter, order and search.
TEST_F(RenderTest, CatalogCardsAndControls) {
    ScratchFolder sample;
    WriteSample(sample.path());
    const CliRun run =
        RunCli({"catalog", "--size", "64", "xmodel/sample_lamp", "xmodel/sample_lamp_bo"}, sample.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string page = ReadText(sample / "obj/catalog/index.html");
    // The lamp's base is 16 inches square, its arm leans: metres, X by Y by Z.
    EXPECT_NE(page.find("0.41 &times; 0.41 &times; 0.97 m"), std::string::npos) << page;
    EXPECT_NE(page.find("4 bones"), std::string::npos);
    EXPECT_NE(page.find("<div class=\"kind\">prop</div>"), std::string::npos);
    // Each material once, with the image of its colour map.
    EXPECT_NE(page.find("mtl_lamp_base (lamp_base_col.dds)"), std::string::npos) << page;
    const size_t card = page.find("data-name=\"sample_lamp\"");
    ASSERT_NE(card, std::string::npos);
    const std::string first = page.substr(card, page.find("data-name=", card + 10) - card);
    EXPECT_EQ(first.find("mtl_lamp_base ("), first.rfind("mtl_lamp_base (")) << first;
    // The search finds material and image names too; the kinds there are offered.
    EXPECT_NE(first.find("data-search=\"sample_lamp mtl_lamp_base lamp_base_col"), std::string::npos)
        << first;
    EXPECT_NE(
        page.find("<select id=\"kind\"><option value=\"\">every kind</option><option value=\"prop\">prop"),
        std::string::npos);
    EXPECT_NE(page.find("<select id=\"order\">"), std::string::npos);
    EXPECT_NE(page.find("data-triangles=\""), std::string::npos);

    // Each model in 3D: every LOD's glTF file wrapped in a script that hands the page its bytes,
    // and three.js beside the page (no server, no network).
    EXPECT_NE(first.find("data-views=\"3d/sample_lamp_lod0.js|3d/sample_lamp_lod1.js\""), std::string::npos)
        << first;
    EXPECT_NE(first.find("<button class=\"view3d\""), std::string::npos);
    const std::string view = ReadText(sample / "obj/catalog/3d/sample_lamp_lod1.js");
    EXPECT_EQ(view.rfind("corvaneView(\"sample_lamp\",1,\"Z2xURg", 0), 0u) << view.substr(0, 60); // "glTF"
    EXPECT_TRUE(view.ends_with("\");\n"));
    if (fs::exists(std::string(kThreeFolder) + "/three.min.js")) {
        for (const char* file : {"three.min.js", "GLTFLoader.js", "OrbitControls.js"})
            EXPECT_TRUE(fs::exists(sample / ("obj/catalog/three/" + std::string(file)))) << file;
    } else {
        ADD_FAILURE() << "three.js is not installed at " << kThreeFolder << " (scripts/install-deps.sh)";
    }

    const struct {
        const char* name;
        std::vector<std::string> bones;
        const char* kind;
    } kinds[] = {
        {"weapon_m16_mp", {"tag_origin", "tag_flash"}, "weapon"},
        {"viewmodel_m16", {"tag_view", "j_gun"}, "viewmodel"},
        {"body_mp_usmc_rifleman", {"j_spine4", "j_knee_le"}, "character body"},
        {"head_mp_usmc_tactical", {"j_head"}, "character head"},
        {"vehicle_80s_hatch1_red", {"tag_wheel_front_left"}, "vehicle"},
        {"foliage_pacific_brush01", {"tag_origin"}, "foliage"},
        {"ac_ac130_pine01", {"tag_origin"}, "foliage"},
        {"ch_banner_large", {"tag_origin"}, "prop"},
        {"ac130_gib_leg", {"tag_origin"}, "gib"},
        {"fx_smoke_column", {}, "effect"},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(ModelKind(k.name, k.bones), k.kind) << k.name;
}

int main(int argc, char** argv) {
    // Pictures need no display: none is there to find.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
