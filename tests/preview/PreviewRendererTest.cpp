// The preview renderer without a window: its frames as drawing commands, its keys, and the
// textures it reads.

#include "TestSupport.h"
#include "TextureFiles.h"

#include "model/ModelFactory.h"
#include "preview/PreviewRenderer.h"
#include "tintora.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace corvane;
using namespace corvane::test;
using Type = DrawCommand::Type;

namespace {

// One triangle, over vertices at the given UVs.
XmodelMesh Triangle() {
    // The corners are (0, 0), (10, 0) and (0, 10), so 0 to 2 are the valid indices; tests that
    // damage or extend the face list build on that.
    XmodelMesh mesh;
    mesh.vertices.resize(3);
    mesh.vertices[1].position[0] = 10;
    mesh.vertices[2].position[1] = 10;
    mesh.vertices[1].uv[0] = 1;
    mesh.vertices[2].uv[1] = 1;
    mesh.faceLists.push_back({1, {0, 1, 2}});
    // The count is kept apart from the vector and has to agree with its size.
    mesh.faceListCount = 1;
    return mesh;
}

CMaterial Material(const std::string& name, const std::string& colourMap) {
    CMaterial material;
    material.name = name;
    // An empty name leaves the map out altogether, which is how a test gets an untextured mesh.
    if (!colourMap.empty()) material.maps["colorMap"] = colourMap;
    return material;
}

int Count(const std::vector<DrawCommand>& frame, Type type) {
    return static_cast<int>(
        std::count_if(frame.begin(), frame.end(), [type](const DrawCommand& c) { return c.type == type; }));
}

// The pointers lead into the given vector, so they must be used before the next Render changes the
// frame.
std::vector<const DrawCommand*> All(const std::vector<DrawCommand>& frame, Type type) {
    std::vector<const DrawCommand*> found;
    for (const DrawCommand& c : frame)
        if (c.type == type) found.push_back(&c);
    return found;
}

// A renderer over meshes whose materials name textures in a scratch images folder.
class RendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // This state lives outside the renderer, so without the reset one test would start with
        // what another left behind.
        PreviewShared() = {};
        std::filesystem::create_directories(scratch_ / "images");
        std::filesystem::create_directories(scratch_ / "xmodel");
        fixture::WriteFile(scratch_ / "images/red.dds", SolidDxt1(4, 4, 3, 255, 0, 0));
        // The size is set before any frame, so the first Render has a viewport to announce.
        renderer_.SetWindowSize(640, 480);
        // Time moves only when a test changes now_, so pauses measured by the clock do not depend
        // on how fast the test runs.
        renderer_.SetClock([this] { return now_; });
    }
    // Meshes with these materials: "" for none, a name with ".dds" for a texture.
    void Load(const std::vector<std::pair<std::string, std::string>>& materials) {
        // Mesh and material belong together by index: entry i of the argument describes mesh i.
        meshes_.assign(materials.size(), Triangle());
        lods_.assign(1, {});
        for (const auto& [name, image] : materials)
            lods_[0].materials.push_back(Material(name, image));
        // The folder comes first because SetMeshes already looks up the textures: their state can
        // be read before any frame is drawn. The renderer is given the model folder and finds the
        // pictures in the images folder beside it.
        renderer_.SetImageFolder(scratch_ / "xmodel", false);
        // The renderer goes on reading meshes_ itself, so a test may change a mesh after Load and
        // see the effect in the next frame.
        renderer_.SetMeshes(meshes_, lods_);
    }
    // Renders the given number of frames with the key down and one more after its release, the
    // frame in which a toggle acts. Modifier keys set by the test stay as they are.
    void Press(PreviewKey key, int frames = 1) {
        keys_.Set(key, true);
        for (int i = 0; i < frames; ++i)
            renderer_.Render(PreviewKind::CoD4);
        keys_.Set(key, false);
        renderer_.Render(PreviewKind::CoD4);
    }

    ScratchFolder scratch_;
    KeyTable keys_;
    // The renderer holds a pointer to keys_, which is declared above it and therefore outlives it.
    PreviewRenderer renderer_{nullptr, &keys_};
    std::vector<XmodelMesh> meshes_;
    std::vector<XmodelLod> lods_;
    std::chrono::steady_clock::time_point now_{};
};

TEST_F(RendererTest, ToggleKeysActOnceOnRelease) {
    Load({{"m", "red.dds"}});
    keys_.Set(PreviewKey::Pad2, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(renderer_.Render(PreviewKind::CoD4));
    EXPECT_EQ(renderer_.renderMode, 0); // nothing while held
    keys_.Set(PreviewKey::Pad2, false);
    // The first frame that sees the key up performs the action; the frame after it must not repeat
    // it.
    renderer_.Render(PreviewKind::CoD4);
    EXPECT_EQ(renderer_.renderMode, 1);
    // Choosing a mode by hand also switches the automatic wireframe off.
    EXPECT_FALSE(renderer_.autoWireframe);
    renderer_.Render(PreviewKind::CoD4);
    EXPECT_EQ(renderer_.renderMode, 1);
    // The mode goes from 1 to 2 and then wraps to 0, so there are three modes.
    Press(PreviewKey::Pad2);
    Press(PreviewKey::Pad2);
    EXPECT_EQ(renderer_.renderMode, 0);

    // Pairing each key with a pointer to its flag lets one loop check them all.
    struct Toggle {
        PreviewKey key;
        bool PreviewRenderer::*flag;
    };
    for (const Toggle& t : {Toggle{PreviewKey::A, &PreviewRenderer::animateItems},
                            Toggle{PreviewKey::Pad1, &PreviewRenderer::rolling},
                            Toggle{PreviewKey::Pad3, &PreviewRenderer::showSkeleton},
                            Toggle{PreviewKey::Pad4, &PreviewRenderer::showMaterials},
                            Toggle{PreviewKey::Pad5, &PreviewRenderer::showUv},
                            Toggle{PreviewKey::Pad6, &PreviewRenderer::showFloor},
                            Toggle{PreviewKey::Pad7, &PreviewRenderer::showOrigin},
                            Toggle{PreviewKey::Pad9, &PreviewRenderer::showBoneNames}}) {
        const bool before = renderer_.*t.flag;
        // Two held frames, because a key that acted on each of them would flip the flag twice and
        // seem to do nothing.
        Press(t.key, 2);
        EXPECT_NE(renderer_.*t.flag, before) << static_cast<int>(t.key);
    }
    // Rolling turns every axis each frame; an arrow with a modifier stops it.
    EXPECT_TRUE(renderer_.rolling);
    const float x = renderer_.rotation[0];
    renderer_.Render(PreviewKind::CoD4);
    EXPECT_FLOAT_EQ(renderer_.rotation[0], x + 1.5f);
    // Shift stays down through the release frame, as Press lets go of the arrow only.
    keys_.Set(PreviewKey::Shift, true);
    Press(PreviewKey::Up);
    EXPECT_FALSE(renderer_.rolling);
}

TEST_F(RendererTest, HeldArrowsMoveTheCameraEveryFrame) {
    Load({{"m", "red.dds"}});
    struct Case {
        bool shift, control;
        PreviewKey arrow;
        int axis; // 0..2 rotation, 3..5 translation
        float perFrame;
    };
    // Without a modifier the arrows change the depth, with Shift they shift the view sideways or
    // up, with Control they turn it about x or y, and with both they turn it about z.
    const Case cases[] = {
        {false, false, PreviewKey::Up, 5, 1},  {false, false, PreviewKey::Left, 5, -20},
        {true, false, PreviewKey::Up, 4, 3},   {true, false, PreviewKey::Left, 3, 3},
        {false, true, PreviewKey::Up, 0, 2},   {false, true, PreviewKey::Left, 1, -2},
        {true, true, PreviewKey::Right, 2, 2},
    };
    for (const Case& c : cases) {
        // One number selects both the array and the element: axis 5 is translation[5 - 3], its z.
        float* value = c.axis < 3 ? &renderer_.rotation[c.axis] : &renderer_.translation[c.axis - 3];
        const float before = *value;
        // Clears the arrow of the previous case, which would otherwise still be held. The renderer
        // keeps its pointer, since the table is assigned in place.
        keys_ = {};
        keys_.Set(PreviewKey::Shift, c.shift);
        keys_.Set(PreviewKey::Control, c.control);
        keys_.Set(c.arrow, true);
        renderer_.Render(PreviewKind::CoD4);
        renderer_.Render(PreviewKind::CoD4);
        // Two frames must count twice, in contrast to the toggles: plain Left moves z by 2 * -20 =
        // -40.
        EXPECT_FLOAT_EQ(*value, before + 2 * c.perFrame) << c.axis;
    }
}

TEST_F(RendererTest, AnUntexturedMeshTurnsOnTheWireframeForGood) {
    Load({{"m", "red.dds"}, {"plain", ""}});
    EXPECT_TRUE(renderer_.meshStates()[0].hasTexture);
    EXPECT_FALSE(renderer_.meshStates()[1].hasTexture);
    renderer_.Render(PreviewKind::CoD4);
    // The switch comes while the frame is being drawn, when the untextured mesh is reached, so the
    // mesh before it still went out in the old mode.
    EXPECT_EQ(renderer_.renderMode, 2);
    // Mode 2 draws each face list as lines and textured; the textured mesh keeps its texture.
    EXPECT_EQ(Count(renderer_.frame(), Type::WireLoops), 1); // the first mesh was drawn in mode 0
    const auto triangles = All(renderer_.frame(), Type::Triangles);
    // Both meshes are filled whatever the mode was; a texture of 0 means none.
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_NE(triangles[0]->texture, 0u);
    EXPECT_EQ(triangles[1]->texture, 0u);
    // This frame starts in mode 2, so now both meshes get their lines.
    renderer_.Render(PreviewKind::CoD4);
    EXPECT_EQ(Count(renderer_.frame(), Type::WireLoops), 2);
}

TEST_F(RendererTest, PanelsFiveToARow) {
    renderer_.showMaterials = true;
    // Collects the corner of each textured quad in drawing order; the test for a texture keeps the
    // plain backdrop out.
    auto corners = [this] {
        std::vector<std::pair<float, float>> at;
        for (const DrawCommand* quad : All(renderer_.frame(), Type::Quad))
            if (quad->texture) at.emplace_back(quad->a[0], quad->a[1]);
        return at;
    };
    Load(std::vector<std::pair<std::string, std::string>>(6, {"m", "red.dds"}));
    renderer_.Render(PreviewKind::CoD4);
    // Panels are 203 apart: -500 + 4 * 203 = 312 ends the row, and the sixth starts again at -500,
    // with y at 220 - 203 = 17.
    EXPECT_EQ(corners(), (std::vector<std::pair<float, float>>{
                             {-500, 220}, {-297, 220}, {-94, 220}, {109, 220}, {312, 220}, {-500, 17}}));
    // An untextured fifth mesh counts but draws nothing, so no row break comes.
    Load({{"m", "red.dds"},
          {"m", "red.dds"},
          {"m", "red.dds"},
          {"m", "red.dds"},
          {"m", ""},
          {"m", "red.dds"}});
    renderer_.Render(PreviewKind::CoD4);
    // The fifth mesh leaves no gap: the sixth takes its place at 312 and stays in the first row.
    EXPECT_EQ(corners(), (std::vector<std::pair<float, float>>{
                             {-500, 220}, {-297, 220}, {-94, 220}, {109, 220}, {312, 220}}));
}

TEST_F(RendererTest, PropellersDrawOnEveryThirdFrame) {
    fixture::WriteFile(scratch_ / "images/b17_wing_l.dds", SolidDxt1(4, 4, 1, 0, 0, 255));
    // The first material has no picture, so its name alone must earn the mark; the second one has
    // a texture.
    for (const auto& material : {std::pair<std::string, std::string>{"rotor_propeller", ""},
                                 std::pair<std::string, std::string>{"wing", "b17_wing_l.dds"}}) {
        // Both rounds use the same renderer, so each has to begin from the same shared state for
        // its first frame to be a drawn one.
        PreviewShared() = {};
        Load({material});
        EXPECT_TRUE(renderer_.meshStates()[0].propellerMark) << material.first;
        std::string drawn;
        for (int frame = 0; frame < 7; ++frame) {
            renderer_.Render(PreviewKind::CoD4);
            drawn += Count(renderer_.frame(), Type::Triangles) ? 'x' : '.';
        }
        // Frames 0, 3 and 6 are drawn. Seven frames show the gap of two twice over.
        EXPECT_EQ(drawn, "x..x..x") << material.first;
    }
}

TEST_F(RendererTest, MarkedItemsSwingAndRestAtTheEnds) {
    Load({{"turret", "red.dds"}});
    // The mark is set after Load and reaches the renderer without another SetMeshes.
    meshes_[0].itemMark = 1;
    // The swing is the turn about Z right after the matrix is saved for the item.
    auto angle = [this] {
        renderer_.Render(PreviewKind::CoD4);
        const std::vector<DrawCommand>& frame = renderer_.frame();
        for (size_t i = 1; i < frame.size(); ++i)
            if (frame[i].type == Type::Rotate && frame[i - 1].type == Type::PushMatrix) return frame[i].a[0];
        // Lies far outside the swing, so it stands for a frame in which no item was turned.
        return 1000.f;
    };
    EXPECT_FLOAT_EQ(angle(), -0.5f); // the first sweep at half speed
    // With the call before it this makes 179 steps of half a degree, or -89.5; the next call
    // reaches the end at -90.
    for (int i = 0; i < 178; ++i)
        angle();
    EXPECT_FLOAT_EQ(angle(), -90.f);
    EXPECT_FLOAT_EQ(angle(), -90.f); // turns and rests
    EXPECT_FLOAT_EQ(angle(), -90.f);
    // The clock has stood still until now, which kept the item resting. Once the pause is over it
    // swings back, at a full degree per frame.
    now_ += std::chrono::milliseconds(600);
    EXPECT_FLOAT_EQ(angle(), -89.f);
    // With "A" off the item stands.
    Press(PreviewKey::A);
    EXPECT_EQ(angle(), 1000.f);
}

TEST_F(RendererTest, VertexOutsideItsMeshMakesTheModelUnsupported) {
    Load({{"m", "red.dds"}});
    // The vertices are 0 to 2, so 3 is the smallest index that is out of range.
    meshes_[0].faceLists[0].indices[2] = 3;
    renderer_.SetMeshes(meshes_, lods_); // as a loader hands a damaged mesh over
    EXPECT_FALSE(renderer_.Render(PreviewKind::CoD4));
    EXPECT_TRUE(renderer_.unsupported);
    EXPECT_EQ(Count(renderer_.frame(), Type::Triangles), 0);
    // From then on every frame is the message (drawn when a label font exists).
    EXPECT_FALSE(renderer_.Render(PreviewKind::CoD4));
    // The frame is still presented, so the window does not keep showing an old picture.
    EXPECT_EQ(Count(renderer_.frame(), Type::Present), 1);
    EXPECT_EQ(Count(renderer_.frame(), Type::Triangles), 0);
    EXPECT_FALSE(renderer_.Render(PreviewKind::None));
}

TEST_F(RendererTest, ViewportFollowsTheWindowButNotToZero) {
    Load({{"m", "red.dds"}});
    renderer_.Render(PreviewKind::CoD4);
    ASSERT_EQ(Count(renderer_.frame(), Type::Viewport), 1);
    renderer_.Render(PreviewKind::CoD4);
    // An unchanged size sends no viewport command, so a frame may well lack one.
    EXPECT_EQ(Count(renderer_.frame(), Type::Viewport), 0);
    // A width of zero is not passed on, and the next usable size is announced as usual.
    renderer_.SetWindowSize(0, 480);
    renderer_.Render(PreviewKind::CoD4);
    EXPECT_EQ(Count(renderer_.frame(), Type::Viewport), 0);
    renderer_.SetWindowSize(800, 600);
    renderer_.Render(PreviewKind::CoD4);
    const auto viewports = All(renderer_.frame(), Type::Viewport);
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(viewports[0]->a[0], 800);
}

TEST_F(RendererTest, StripVariantDrawsStripsWithoutTheListFeatures) {
    Load({{"m", ""}});
    // Read as a strip, four indices make two triangles, 0 1 2 and 1 2 0, and all of them lie
    // within the mesh.
    meshes_[0].faceLists[0].indices = {0, 1, 2, 0};
    EXPECT_TRUE(renderer_.Render(PreviewKind::UO));
    EXPECT_EQ(renderer_.renderMode, 0); // no automatic wireframe
    // One command covers a whole strip, however many triangles it forms.
    EXPECT_EQ(Count(renderer_.frame(), Type::StripTriangles), 1);
    // The backdrop of the strip variant stands at z = -1500.
    const auto quads = All(renderer_.frame(), Type::Quad);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0]->a[2], -1500);
}

TEST(RendererModels, SkeletonsOfEveryVersionButCoD4) {
    ScratchFolder scratch;
    WriteSample(scratch.path());
    for (const auto& [name, spheres] : {std::pair<const char*, int>{"sample_lamp", 0},
                                        {"sample_lamp_cod2", 3},
                                        {"sample_lamp_bo", 3},
                                        {"sample_lamp_uo", 3}}) {
        PreviewShared() = {};
        const std::string folder = scratch / "xmodel";
        // The version byte in the model's file decides which class reads it, so one loop can serve
        // all the formats.
        std::unique_ptr<CXmodel> model = CreateModel(ReadVersionByte(folder + "/" + name), false, {});
        ASSERT_TRUE(model->Open(folder, name));
        PreviewRenderer renderer;
        model->AttachRenderer(&renderer);
        ASSERT_TRUE(model->LoadDescriptor());
        // The skeleton is read before the surfaces, the same order that version 14 needs to place
        // its vertices.
        model->LoadParts();
        ASSERT_TRUE(model->LoadSurfaces(0, true));
        EXPECT_TRUE(model->RenderPreview()) << name;
        EXPECT_EQ(Count(renderer.frame(), Type::Sphere), spheres) << name;
        // Version 14 draws strips and the others draw lists, so the sum is what must not be zero.
        EXPECT_GT(Count(renderer.frame(), Type::Triangles) + Count(renderer.frame(), Type::StripTriangles),
                  0);
    }
}

TEST(TextureFiles, DdsLevelsAsTheDataHoldsThem) {
    ScratchFolder scratch;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int levels; // -1: refused
    };
    // A DXT1 block covers 4 x 4 pixels in 8 bytes, so an 8 x 8 picture needs 32 bytes, and 4 x 4
    // and 2 x 2 need 8 each. With 32 + 8 bytes the third level is left out; with 20 not even the
    // first is complete, and the file is refused. A file that has no level at all is still
    // accepted, with an empty list.
    const Case cases[] = {
        {"three levels", SolidDxt1(8, 8, 3, 1, 2, 3), 3},
        {"8 x 8 down to 1 x 1", SolidDxt1(8, 8, 4, 1, 2, 3), 4},
        {"no level", SolidDxt1(4, 4, 0, 1, 2, 3), 0},
        {"a level short", SolidDxt1(8, 8, 3, 1, 2, 3, -1, 8 * 4 + 8), 2},
        {"more claimed than held", SolidDxt1(8, 8, 2, 1, 2, 3, 1000), 2},
        {"first level short", SolidDxt1(8, 8, 1, 1, 2, 3, -1, 20), -1},
        {"format 0", DdsWithFormat(0), -1},
        {"DXT2", DdsWithFormat(0x32545844), -1},
        {"24-bit", DdsWithFormat(20), 1},
        {"no DDS", std::vector<uint8_t>(200, 'x'), -1},
        {"header only, cut", std::vector<uint8_t>{'D', 'D', 'S', ' '}, -1},
    };
    for (const Case& c : cases) {
        fixture::WriteFile(scratch / "t.dds", c.file);
        const std::optional<TextureImage> image = ReadDdsTexture(scratch / "t.dds");
        if (c.levels < 0) {
            EXPECT_FALSE(image) << c.what;
            continue;
        }
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(static_cast<int>(image->levels.size()), c.levels) << c.what;
        // Whatever the header claims, a level may not reach past the end of the data, since its
        // offset and size are used to read it.
        for (const TextureLevel& level : image->levels)
            EXPECT_LE(level.offset + level.size, image->data.size()) << c.what;
    }
    // A huge claimed size: the levels it cannot hold are left out.
    std::vector<uint8_t> huge = SolidDxt1(8, 8, 1, 1, 2, 3);
    // The width is stored low byte first, so these three bytes make it 16777215. The first level
    // alone would need about 67 million bytes where the file holds 32, so no level remains and the
    // file is refused.
    huge[16] = huge[17] = huge[18] = 0xff; // width
    fixture::WriteFile(scratch / "huge.dds", huge);
    EXPECT_FALSE(ReadDdsTexture(scratch / "huge.dds"));
    EXPECT_FALSE(ReadDdsTexture(scratch.path())); // a folder
}

TEST(TextureFiles, WhatTintoraWrites) {
    ScratchFolder scratch;
    fixture::WriteFile(scratch / "a.iwi", SmallIwi(0x5a));
    // The result 1 means success, and the converted file appears beside the source under the same
    // name.
    ASSERT_EQ(Iwi2Dds((scratch / "a.iwi").c_str(), 1), 1);
    const std::optional<TextureImage> image = ReadDdsTexture(scratch / "a.dds");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, TextureFormat::Dxt1);
    // Three levels that end at a width of 1 are 4, 2 and 1 pixels wide.
    ASSERT_EQ(image->levels.size(), 3u);
    EXPECT_EQ(image->levels[2].width, 1);
    // The first data byte is the one the source was filled with, so the compressed blocks are
    // taken over unchanged.
    EXPECT_EQ(image->data[0], 0x5a);
}

TEST(TextureFiles, TgaTrueColourOnly) {
    ScratchFolder scratch;
    fixture::WriteFile(scratch / "a.tga", SolidTga(2, 3, 24, 10, 20, 30));
    std::optional<TextureImage> image = ReadTgaTexture(scratch / "a.tga");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, TextureFormat::Bgr24);
    EXPECT_EQ(image->levels[0].width, 2);
    // 2 x 3 pixels of 3 bytes each, without padding at the row ends.
    EXPECT_EQ(image->data.size(), 18u);
    EXPECT_EQ(image->data[0], 30); // blue first

    fixture::WriteFile(scratch / "b.tga", SolidTga(2, 2, 32, 1, 2, 3));
    ASSERT_TRUE(ReadTgaTexture(scratch / "b.tga"));
    std::vector<uint8_t> short_ = SolidTga(4, 4, 24, 1, 2, 3);
    // One of the 48 pixel bytes is missing. A DDS file can drop a short level, but this picture
    // has only one, so it is refused.
    short_.resize(short_.size() - 1);
    fixture::WriteFile(scratch / "c.tga", short_);
    EXPECT_FALSE(ReadTgaTexture(scratch / "c.tga"));
    std::vector<uint8_t> palette = SolidTga(2, 2, 24, 1, 2, 3);
    // Byte 2 of a TGA header is the image type, and 1 means colours taken from a palette.
    palette[2] = 1;
    fixture::WriteFile(scratch / "d.tga", palette);
    EXPECT_FALSE(ReadTgaTexture(scratch / "d.tga"));
    std::vector<uint8_t> bits16 = SolidTga(2, 2, 24, 1, 2, 3);
    // Byte 16 is the number of bits per pixel; 24 and 32 are accepted above, 16 is not.
    bits16[16] = 16;
    fixture::WriteFile(scratch / "e.tga", bits16);
    EXPECT_FALSE(ReadTgaTexture(scratch / "e.tga"));
}

} // namespace
