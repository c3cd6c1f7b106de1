/*
 * Checks how version 20 models load and export. A test describes a model with the fixture types,
 * has it written to a scratch folder as descriptor, skeleton and mesh files, and compares what
 * CXmodelCoD2 reads back. The calls keep one order, Open, LoadDescriptor, LoadParts, LoadSurfaces,
 * because vertices are moved by the bones that LoadParts has read. The export test runs the same
 * kind of files through ExportFiles instead.
 */
#include "TestSupport.h"

#include "export/ExportFormats.h"
#include "model/XmodelCoD2.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvane;
using fixture::Mesh;
using fixture::Model;
using test::ScratchFolder;

namespace {

// Bone 3 sits at (0, 0, 10); bone 0, its own parent, at twice its offset (5, 5, 5), which
// moves nothing.
Model CoD2Model() {
    Model model = test::SmallModel("cod2");
    model.version = 20;
    model.skeleton.roots = 0;
    // Offsets are relative to the parent. Bone 0 counts its own offset twice, 2.5 + 2.5 = 5 on
    // each axis, so bone 3 ends at (5 - 5, 5 - 5, 5 + 5) = (0, 0, 10).
    model.skeleton.bones = {
        {"tag_origin", 0, {2.5f, 2.5f, 2.5f}}, {"j_1", 0}, {"j_2", 1}, {"j_3", 0, {-5, -5, 5}}};
    model.skeleton.bones[3].hitBox = {1, 2, 3, 4, 5, 6};
    return model;
}

// Reads the written model back as far as the skeleton and leaves LoadSurfaces to the test. The
// settings go to the constructor, so a reporter must be set before this call and outlive the
// returned model.
std::unique_ptr<CXmodelCoD2> Load(const ScratchFolder& dir, const Model& model, ModelSettings settings = {}) {
    fixture::WriteModel(dir.path(), model);
    auto m = std::make_unique<CXmodelCoD2>(settings);
    EXPECT_TRUE(m->Open(dir / "xmodel", model.name));
    (void)m->LoadDescriptor();
    m->LoadParts();
    return m;
}

// extraWeights is indexed alongside bones and must be at least as long; the triangle needs three
// vertices. The groups name only bones 0 and 1, so a test that passes {0, 3, 2} and gets 3 and 2
// back shows that the bone comes from the vertex record.
Mesh Weighted(std::vector<uint8_t> bones, std::vector<uint8_t> extraWeights) {
    Mesh mesh;
    mesh.groups = {{1, 0}, {1, 1}};
    for (size_t i = 0; i < bones.size(); ++i) {
        fixture::Vertex v;
        v.position = {1, 0, 0};
        v.bone = bones[i];
        v.extraWeights = extraWeights[i];
        mesh.vertices.push_back(v);
    }
    mesh.triangles = {{0, 1, 2}};
    return mesh;
}

} // namespace

TEST(XmodelCoD2, ReadsDescriptorSkeletonAndHitBoxes) {
    ScratchFolder dir;
    Model model = CoD2Model();
    model.bounds = {1, 2, 3, 4, 5, 6};
    model.lods.push_back({300, "cod2_lod1", {"mtl_b"}, {fixture::RigidTriangle()}});
    auto m = Load(dir, model);
    EXPECT_EQ(m->version, 20);
    EXPECT_EQ(m->bounds[3], 4);
    ASSERT_EQ(m->lodCount, 2);
    EXPECT_EQ(m->lods[1].meshFileName, "cod2_lod1");
    EXPECT_EQ(m->lods[1].materials[0].name, "mtl_b");
    ASSERT_EQ(m->skeleton.boneCount, 4);
    EXPECT_EQ(m->skeleton.bones[3].position[2], 10);
    EXPECT_EQ(m->skeleton.bones[3].hitBox[5], 6);
}

// Bone 3 adds its z of 10 to the stored 0 and leaves x at 1, since its own x is 0. Bone 0 lies at
// z 5, yet its vertices stay at 0: the position is given in rigidBonePosition but not applied. A
// bone outside the skeleton does not fail the load; the mesh gets rigidBone -1 and position 0.
TEST(XmodelCoD2, MovesVerticesByTheirBoneExceptBoneZero) {
    struct Case {
        const char* what;
        uint16_t bone;
        float z; // of vertex 1, stored at (1, 0, 0)
        int rigidBone;
    } cases[] = {
        {"bone 3", 3, 10, 3},
        {"bone 0", 0, 0, 0},
        {"bone outside the skeleton", 9, 0, -1},
    };
    for (const Case& c : cases) {
        for (bool place : {false, true}) {
            ScratchFolder dir;
            Model model = CoD2Model();
            model.lods[0].meshes = {fixture::RigidTriangle(c.bone)};
            ModelSettings settings;
            settings.placeRigidMeshes = place; // plays no part in version 20
            auto m = Load(dir, model, settings);
            ASSERT_TRUE(m->LoadSurfaces(0, false)) << c.what;
            const XmodelMesh& mesh = m->loadedMeshes[0];
            EXPECT_EQ(mesh.rigidBone, c.rigidBone) << c.what;
            EXPECT_EQ(mesh.vertices[1].position[0], 1) << c.what;
            EXPECT_EQ(mesh.vertices[1].position[2], c.z) << c.what;
            EXPECT_EQ(mesh.rigidBonePosition[2], c.bone == 3 ? 10 : c.bone == 0 ? 5 : 0) << c.what;
        }
    }
}

TEST(XmodelCoD2, ReadsWeightedVerticesWithTheirExtraWeights) {
    ScratchFolder dir;
    Model model = CoD2Model();
    // Vertex 1 has two extra weights, which makes its record longer than its neighbours'; vertex 2
    // is right only if that length is.
    model.lods[0].meshes = {Weighted({0, 3, 2}, {0, 2, 0})};
    test::CapturingReporter reporter;
    ModelSettings settings;
    settings.reporter = &reporter;
    auto m = Load(dir, model, settings);
    ASSERT_TRUE(m->LoadSurfaces(0, false));
    const XmodelMesh& mesh = m->loadedMeshes[0];
    EXPECT_EQ(mesh.rigidBone, -1);
    EXPECT_EQ(mesh.vertices[0].position[0], 1); // bone 0: not moved
    EXPECT_EQ(mesh.vertices[1].bone, 3);
    EXPECT_EQ(mesh.vertices[1].position[2], 10);
    EXPECT_EQ(mesh.vertices[2].bone, 2); // read after 63 + 32 + 1 bytes of vertex 1
    EXPECT_EQ(mesh.faceLists[0].indices, (std::vector<uint16_t>{0, 1, 2}));
    // One text for the vertex with extra weights, naming the bones (4 and 5 are outside the
    // skeleton: no name). The other diagnostic says the material file is missing.
    ASSERT_EQ(reporter.diagnostics.size(), 2u);
    EXPECT_EQ(reporter.diagnostics[1], "Vertex 1 is assigned to bone: j_3\n"
                                       "\t and is weighted to bone: \n"
                                       "\t and is weighted to bone: \n"
                                       "\t and the final byte == 171 = 0xab\n");
}

TEST(XmodelCoD2, FailsOnTooManyWeightsAndShortFiles) {
    struct Case {
        const char* what;
        // Left null when the fault is already in the model, as with the four weights; otherwise it
        // patches the finished bytes. Cutting 2 bytes removes just the last uint16 index.
        std::function<void(std::vector<uint8_t>&)> damage;
        std::vector<uint8_t> weights;
    } cases[] = {
        {"four extra weights", nullptr, {0, 4, 0}},
        {"missing triangle indices", [](std::vector<uint8_t>& b) { b.resize(b.size() - 2); }, {0, 0, 0}},
        {"another version", [](std::vector<uint8_t>& b) { b[0] = 25; }, {0, 0, 0}},
        {"vertex count beyond the file", [](std::vector<uint8_t>& b) { b[6] = 0x40; }, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        Model model = CoD2Model();
        model.lods[0].meshes = {Weighted({0, 1, 2}, c.weights)};
        fixture::WriteModel(dir.path(), model);
        // The damaged copy replaces the file WriteModel has just written. An empty std::function
        // must not be called, as it would throw.
        if (c.damage) {
            auto bytes = fixture::MeshFile(model.lods[0].meshes, 20);
            c.damage(bytes);
            fixture::WriteFile(dir / "xmodelsurfs/cod2_lod0", bytes);
        }
        CXmodelCoD2 m;
        (void)m.Open(dir / "xmodel", "cod2");
        (void)m.LoadDescriptor();
        m.LoadParts();
        EXPECT_FALSE(m.LoadSurfaces(0, false)) << c.what;
    }
}

TEST(XmodelCoD2, MarksItemsFromTheItemList) {
    ScratchFolder dir;
    Model model = CoD2Model();
    model.lods[0].meshes = {fixture::RigidTriangle(), fixture::RigidTriangle(), fixture::RigidTriangle()};
    // The mesh file name, then the indices of the meshes to mark.
    test::WriteText(dir / "items.txt", "cod2_lod0,0,2\n");
    ModelSettings settings;
    settings.itemListPath = dir / "items.txt";
    auto m = Load(dir, model, settings);
    ASSERT_TRUE(m->LoadSurfaces(0, false));
    EXPECT_EQ(m->loadedMeshes[0].itemMark, 1);
    EXPECT_EQ(m->loadedMeshes[1].itemMark, 0);
    EXPECT_EQ(m->loadedMeshes[2].itemMark, 1);
}

TEST(XmodelCoD2, ExportSkipsAFailedLodAndGoesOn) {
    ScratchFolder dir;
    Model model = CoD2Model();
    model.lods.push_back({200, "cod2_lod1", {"mtl_a"}, {fixture::RigidTriangle()}});
    model.lods.push_back({300, "cod2_lod2", {"mtl_a"}, {fixture::RigidTriangle()}});
    fixture::WriteModel(dir.path(), model);
    // The middle LOD loses its mesh file, so output for LOD 2 shows that the export went on past
    // the failure, while the false result shows that the failure was still passed up.
    std::filesystem::remove(dir / "xmodelsurfs/cod2_lod1");
    std::filesystem::create_directories(dir / "obj");
    // With -1 in place of a LOD index, files are expected for all three LODs, in the obj folder
    // beside xmodel.
    Status result = ExportFiles(ExportFormatOf("obj"), -1, dir / "xmodel", "cod2", {});
    EXPECT_FALSE(result);
    for (const char* file : {"cod2_lod0.obj", "cod2_lod1.mtl", "cod2_lod2.obj", "cod2_tags.html"})
        EXPECT_TRUE(test::Exists(dir / ("obj/" + std::string(file)))) << file;
    EXPECT_FALSE(test::Exists(dir / "obj/cod2_lod1.obj"));
}
