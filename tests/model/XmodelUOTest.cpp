/*
 * Checks how version 14 models are read and exported, by writing small models to a scratch folder,
 * loading them back and comparing the result with values worked out by hand. Load opens a model
 * and reads its descriptor and then its skeleton; a test then calls LoadSurfaces for one LOD,
 * which places the vertices by the bones already read. The export test skips Load and goes from
 * the written files straight to OBJ text. One test measures real game models instead and is
 * skipped where their folder does not exist.
 */
#include "TestSupport.h"

#include "export/ExportFormats.h"
#include "model/XmodelUO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace corvane;
using fixture::Mesh;
using fixture::Model;
using test::ScratchFolder;

namespace {

// Bone 4 hangs from bone 1 without an offset of its own, so only the chain of parents brings it to
// (0, 2, 0). The material's leading digit and hyphen matter to the export test.
Model UoModel() {
    Model model = test::SmallModel("uo");
    model.version = 14;
    model.lods[0].materials = {"9mm-clip.tga"};
    model.skeleton.roots = 1;
    model.skeleton.bones = {
        {"tag_origin"}, {"j_1", 0, {0, 2, 0}}, {"j_2", 0}, {"j_3", 0}, {"j_4", 1, {0, 0, 0}}};
    model.skeleton.bones[1].hitBox = {1, 1, 1, 2, 2, 2};
    return model;
}

// LoadParts has to come before the caller's LoadSurfaces, because vertices are stored relative to
// their bones. A failed Open is recorded but does not end the test.
std::unique_ptr<CXmodelUO> Load(const ScratchFolder& dir, const Model& model) {
    fixture::WriteModel(dir.path(), model);
    auto m = std::make_unique<CXmodelUO>();
    EXPECT_TRUE(m->Open(dir / "xmodel", model.name));
    (void)m->LoadDescriptor();
    m->LoadParts();
    return m;
}

} // namespace

TEST(XmodelUO, ReadsThreeLodsAndASkeletonWithHitBoxes) {
    ScratchFolder dir;
    Model model = UoModel();
    model.lods.push_back({200, "uo_lod1", {"b.tga"}, {fixture::RigidTriangle()}});
    model.lods.push_back({300, "uo_lod2", {"c.tga"}, {fixture::RigidTriangle()}});
    auto m = Load(dir, model);
    ASSERT_EQ(m->lodCount, 3);
    EXPECT_EQ(m->bounds[0], 0);
    EXPECT_EQ(m->lods[0].materials[0].GetColorMap(), "9mm-clip.tga");
    ASSERT_EQ(m->skeleton.boneCount, 5);
    EXPECT_EQ(m->skeleton.bones[1].hitBox[3], 2);
    // Bone 4 stores zeros; the 2 is its parent's offset, so loaded positions are already summed
    // along the chain.
    EXPECT_EQ(m->skeleton.bones[4].position[1], 2);
    // Three LODs have the indices 0 to 2, so 3 is the first one refused.
    EXPECT_TRUE(m->LoadSurfaces(2, false));
    EXPECT_FALSE(m->LoadSurfaces(3, false));
}

TEST(XmodelUO, ReadsStripsAndMovesVerticesByTheirBone) {
    ScratchFolder dir;
    Model model = UoModel();
    Mesh rigid = fixture::RigidTriangle(4);
    rigid.strips = {{0, 1, 2}, {2, 1, 0, 2}};
    Mesh weighted;
    // A group pairs a vertex count with a bone, so 1 + 2 covers the three vertices below.
    weighted.groups = {{1, 0}, {2, 4}};
    weighted.vertices.resize(3);
    weighted.vertices[0].position = {1, 0, 0};
    weighted.vertices[0].weightWord = 3; // 40 bytes
    weighted.vertices[1].bone = 4;
    weighted.vertices[1].position = {1, 0, 0};
    weighted.vertices[2].bone = 0;
    weighted.vertices[2].position = {7, 7, 7};
    weighted.strips = {{0, 1, 2}};
    weighted.trailerRecords = 2;
    model.lods[0].meshes = {rigid, weighted};
    auto m = Load(dir, model);
    ASSERT_TRUE(m->LoadSurfaces(0, false));
    ASSERT_EQ(m->loadedMeshCount, 2);
    const XmodelMesh& r = m->loadedMeshes[0];
    EXPECT_EQ(r.faceListCount, 2);
    // For a strip this field holds the number of indices, 4, although they form only 4 - 2 = 2
    // triangles.
    EXPECT_EQ(r.faceLists[1].triangleCount, 4);
    EXPECT_EQ(r.faceLists[1].indices, (std::vector<uint16_t>{2, 1, 0, 2}));
    EXPECT_EQ(r.vertices[1].position[0], 1);
    EXPECT_EQ(r.vertices[1].position[1], 2); // bone 4 sits at (0, 2, 0)
    // The bone's move is already in the position, and the loaded rigid vertex names no bone any
    // more.
    EXPECT_EQ(r.vertices[1].bone, -1);
    const XmodelMesh& w = m->loadedMeshes[1];
    EXPECT_EQ(w.vertices[1].position[1], 2);
    EXPECT_EQ(w.vertices[2].position[0], 7); // bone 0 moves nothing
    EXPECT_EQ(w.decoded, 1);
}

TEST(XmodelUO, TurnsVerticesAndNormalsWithTheirBonesChainedRotation) {
    // j_1 turns a quarter about z; j_2 hangs from it one unit along j_1's x, unturned itself.
    ScratchFolder dir;
    Model model = UoModel();
    // 23170 / 32768 is about 0.7071, the sine of 45 degrees, which is half the quarter turn, as a
    // quaternion stores it.
    model.skeleton.bones = {{"tag_origin"}, {"j_1", 0, {0, 2, 0}, {0, 0, 23170}}, {"j_2", 1, {1, 0, 0}}};
    // The triangle sits on j_2, so both the turn and the two offsets must reach it: (0, 2, 0) plus
    // the turned (1, 0, 0) gives (0, 3, 0).
    Mesh rigid = fixture::RigidTriangle(2);
    rigid.vertices[1].normal = {1, 0, 0};
    model.lods[0].meshes = {rigid};
    auto m = Load(dir, model);
    ASSERT_TRUE(m->LoadSurfaces(0, false));
    const XmodelVertex& origin = m->loadedMeshes[0].vertices[0];
    const XmodelVertex& alongX = m->loadedMeshes[0].vertices[1];
    EXPECT_NEAR(origin.position[0], 0, 1e-4); // j_2 stands at (0, 3, 0)
    EXPECT_NEAR(origin.position[1], 3, 1e-4);
    EXPECT_NEAR(alongX.position[0], 0, 1e-4); // its x points along the model's y
    EXPECT_NEAR(alongX.position[1], 4, 1e-4);
    // A normal is turned but not moved, so its y is 1 where the position's is 4.
    EXPECT_NEAR(alongX.normal[1], 1, 1e-4);
    EXPECT_NEAR(alongX.normal[0], 0, 1e-4);
}

TEST(XmodelUO, TheGamesTurnedWeaponsLieAlongXAndFitTheirRadius) {
    const std::string folder = test::RealData("uo/xmodel");
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no real data at " << folder;
    // The carbine's meshes sit on bones turned by about 120 degrees: it lies along +X like
    // every other world weapon, far longer than it is tall.
    CXmodelUO carbine;
    ASSERT_TRUE(carbine.Open(folder, "weapon_M1Carbine_gfm"));
    ASSERT_TRUE(carbine.LoadDescriptor());
    carbine.LoadParts();
    ASSERT_TRUE(carbine.LoadSurfaces(0, false));
    // The limits start the wrong way round so that the first vertex replaces both.
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (const XmodelMesh& mesh : carbine.loadedMeshes)
        for (const XmodelVertex& v : mesh.vertices)
            for (int c = 0; c < 3; ++c) {
                low[c] = std::min(low[c], v.position[c]);
                high[c] = std::max(high[c], v.position[c]);
            }
    EXPECT_GT(high[0] - low[0], 3 * (high[2] - low[2]));
    EXPECT_GT(high[0] - low[0], 30.f);

    // The cap's farthest vertex lies exactly at the radius its descriptor stores (25.64).
    CXmodelUO cap;
    ASSERT_TRUE(cap.Open(folder, "equipment_german_kappe"));
    ASSERT_TRUE(cap.LoadDescriptor());
    cap.LoadParts();
    ASSERT_TRUE(cap.LoadSurfaces(0, false));
    // Distances are taken from the model's origin, not from the middle of the mesh.
    double farthest = 0;
    for (const XmodelMesh& mesh : cap.loadedMeshes)
        for (const XmodelVertex& v : mesh.vertices)
            farthest = std::max(
                farthest, std::hypot(double(v.position[0]), double(v.position[1]), double(v.position[2])));
    EXPECT_NEAR(farthest, 25.64, 0.005);
}

TEST(XmodelUO, ShortFilesReadZerosAndImpossibleCountsLeaveNoMeshes) {
    ScratchFolder dir;
    Model model = UoModel();
    Mesh weighted;
    weighted.groups = {{1, 0}, {2, 4}};
    weighted.vertices.resize(3);
    weighted.strips = {{0, 1, 2}};
    weighted.trailerRecords = 3;
    model.lods[0].meshes = {weighted, fixture::RigidTriangle()};
    auto bytes = fixture::MeshFile(model.lods[0].meshes, 14);
    // Load writes intact files first; the test then overwrites only the surface file, which
    // LoadSurfaces reads anew on each call.
    auto m = Load(dir, model);

    // Cut inside the first mesh's trailer: the second mesh reads as zeros.
    auto cut = bytes;
    // No vertex has a weight word here, so each takes 36 bytes, and the last 20 bytes reach into
    // the trailer. The cut file is 152 bytes long.
    cut.resize(4 + 9 + 4 + 7 + 3 * 36 + 20);
    fixture::WriteFile(dir / "xmodelsurfs/uo_lod0", cut);
    // Missing bytes are no failure: the load succeeds and still yields two meshes, the second with
    // a vertex count of zero.
    ASSERT_TRUE(m->LoadSurfaces(0, false));
    ASSERT_EQ(m->loadedMeshCount, 2);
    EXPECT_EQ(m->loadedMeshes[1].vertexCount, 0);

    auto impossible = bytes;
    // The count becomes at least 255, and that many vertices of 36 bytes cannot fit in this file.
    // Unlike a short file, this fails the load.
    impossible[5] = 0xff; // vertex count
    fixture::WriteFile(dir / "xmodelsurfs/uo_lod0", impossible);
    EXPECT_FALSE(m->LoadSurfaces(0, false));
}

TEST(XmodelUO, WritesStripsAsTrianglesWithAlternatingWinding) {
    ScratchFolder dir;
    Model model = UoModel();
    Mesh mesh;
    mesh.groups = {{8, 0}};
    mesh.vertices.resize(8);
    // A plain strip, one whose first triangle repeats a vertex, and one too short to form a
    // triangle.
    mesh.strips = {{0, 1, 2, 3}, {5, 5, 6, 7}, {1, 2}};
    model.lods[0].meshes = {mesh};
    fixture::WriteModel(dir.path(), model);
    std::filesystem::create_directories(dir / "obj");
    ASSERT_TRUE(ExportFiles(ExportFormatOf("obj"), 0, dir / "xmodel", "uo", {}));
    std::string obj = test::ReadText(dir / "obj/uo_lod0.obj");
    const std::string header =
        test::Crlf("\n# https://quillfen.example/corvane\n# Created by Corvane: Version 5.0.0.5\n"
                   "# Created from: uo\n\nmtllib uo_lod0.mtl\n\nv ");
    EXPECT_EQ(obj.substr(0, header.size()), header);
    // OBJ indices count from 1. Strip 0 1 2 3 gives 0 2 1 and then 2 3 1, so every second triangle
    // keeps the strip's order and the others are reversed. In 5 5 6 7 the triangle 5 5 6 is
    // dropped but still counts for the alternation, so 5 6 7 is written as 6 7 5. The material
    // loses its extension, its hyphen becomes an underscore, and one more goes before the leading
    // digit.
    EXPECT_NE(obj.find(test::Crlf("# 8 normals\n\ns off\ng Group0\n\nusemtl _9mm_clip\n"
                                  "f 1/1/1 3/3/3 2/2/2\nf 3/3/3 4/4/4 2/2/2\nf 7/7/7 8/8/8 6/6/6\n")),
              std::string::npos);
    const std::string end = test::Crlf("f 7/7/7 8/8/8 6/6/6\n"); // no face count comment follows
    EXPECT_EQ(obj.substr(obj.size() - end.size()), end);
    EXPECT_NE(test::ReadText(dir / "obj/uo_lod0.mtl").find(test::Crlf("newmtl _9mm_clip\n")),
              std::string::npos);
}
