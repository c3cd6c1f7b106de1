/*
 * Checks how CXmodelCoD4 reads version 25 models, including the CoD5 descriptor with its
 * additional name. Most tests write a fixture model to a scratch folder and load it in the order
 * descriptor, skeleton, surfaces; others patch single bytes to see the load refused, or read real
 * game files if they are present. The descriptor has no fixed offsets after its first name, so a
 * wrong layout or a badly skipped block shows up as wrong LOD or material names further on, and
 * many checks rest on that.
 */
#include "TestSupport.h"

#include "model/XmodelCoD4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

using namespace corvane;
using fixture::Mesh;
using fixture::Model;
using test::ScratchFolder;

namespace {

// Opens the model written into dir and reads its descriptor and skeleton.
std::unique_ptr<CXmodelCoD4> Load(const ScratchFolder& dir, const Model& model, bool cod5 = false,
                                  ModelSettings settings = {}) {
    fixture::WriteModel(dir.path(), model);
    auto m = std::make_unique<CXmodelCoD4>(cod5, settings);
    EXPECT_TRUE(m->Open(dir / "xmodel", model.name));
    (void)m->LoadDescriptor();
    m->LoadParts();
    return m;
}

// Bones are placed relative to their parents: j_b ends at (10, 0, 0) + (0, 5, 0) = (10, 5, 0), the
// position the rigid mesh tests expect for bone 2.
Model ThreeBoneModel() {
    Model model = test::SmallModel("three");
    model.skeleton.bones = {{"tag_origin"}, {"j_a", 0, {10, 0, 0}}, {"j_b", 1, {0, 5, 0}}};
    model.skeleton.bones[1].hitBox = {-1, -1, -1, 1, 1, 1};
    return model;
}

} // namespace

TEST(XmodelCoD4, ReadsTheDescriptor) {
    ScratchFolder dir;
    Model model = test::SmallModel("desc");
    model.bounds = {-1, -2, -3, 4, 5, 6};
    model.physicsPreset = "wood";
    // With a collision LOD set, the file holds collision blocks, here one of two records and one
    // of none, between the LOD table and the material lists. The material names checked below are
    // right only if both blocks are skipped exactly.
    model.collisionLod = 1;
    model.collisionMeshes = {2, 0};
    model.lods.push_back({500, "desc_lod1", {"mtl_b", "mtl_c"}, {fixture::RigidTriangle()}});
    auto m = Load(dir, model);
    ASSERT_TRUE(m->hasLodTable());
    EXPECT_EQ(m->version, 25);
    EXPECT_EQ(m->lodCount, 2);
    EXPECT_EQ(m->bounds[5], 6);
    EXPECT_EQ(m->physicsPreset, "wood");
    EXPECT_EQ(m->collisionLod, 1);
    EXPECT_EQ(m->lods[1].meshFileName, "desc_lod1");
    EXPECT_EQ(m->lods[1].distance, 500);
    EXPECT_EQ(m->lods[1].present, 1);
    ASSERT_EQ(m->lods[1].materialCount, 2);
    EXPECT_EQ(m->lods[1].materials[1].name, "mtl_c"); // missing file: the listed name
    // The hit boxes end the file. This model has one, six floats of 4 bytes, so it starts 24 bytes
    // before the end.
    EXPECT_EQ(m->hitBoxOffset, static_cast<int>(fixture::DescriptorFile(model).size()) - 24);
}

TEST(XmodelCoD4, FindsTheCoD5LayoutFromTheBytesAndTakesTheOverride) {
    // CoD5 writes one name more after the physics preset; the LOD table tells which layout a
    // file has, however the names and distances look.
    struct Case {
        const char* what;
        bool cod5File;
        std::string preset, constraints;
        float distance;
        int collisionLod;
    };
    // Empty names and a distance of 0 are the hard rows: they put zero bytes where the two layouts
    // differ, so a name or a number read in the wrong layout can still look plausible. The rows
    // with a collision LOD add blocks after the LOD table.
    const Case cases[] = {
        {"CoD5, both names", true, "wood", "hinge", 0, -1},
        {"CoD5, empty names, distance 0", true, "", "", 0, -1},
        {"CoD5 with a collision LOD", true, "", "rope", 300, 0},
        {"CoD4, empty preset, distance 0", false, "", "", 0, -1},
        {"CoD4, a preset", false, "metal", "", 250, -1},
        {"CoD4 with a collision LOD", false, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        Model model = test::SmallModel("layout");
        model.cod5 = c.cod5File;
        model.physicsPreset = c.preset;
        model.physicsConstraints = c.constraints;
        model.lods[0].distance = c.distance;
        // The second LOD lies 100 further away than the first and has a material of its own, so
        // the checks below also cover the parts of the file that follow the first entry.
        model.lods.push_back({c.distance + 100, "layout_lod1", {"mtl_b"}, {fixture::RigidTriangle()}});
        model.collisionLod = c.collisionLod;
        if (c.collisionLod == 0) model.collisionMeshes = {2};
        for (bool override : {false, true}) {
            if (override && !c.cod5File) continue; // the override is for CoD5 files
            // Without the override the layout has to be found from the bytes; with it the caller
            // names CoD5. Both ways must give the same fields.
            auto m = Load(dir, model, override);
            ASSERT_TRUE(m->hasLodTable()) << c.what;
            EXPECT_EQ(m->readAsCoD5, c.cod5File) << c.what;
            EXPECT_EQ(m->physicsPreset, c.preset) << c.what;
            EXPECT_EQ(m->physicsConstraints, c.constraints) << c.what;
            ASSERT_EQ(m->lodCount, 2) << c.what;
            EXPECT_EQ(m->lods[0].meshFileName, "layout_lod0") << c.what;
            EXPECT_EQ(m->lods[1].distance, c.distance + 100) << c.what;
            EXPECT_EQ(m->lods[1].materials[0].name, "mtl_b") << c.what;
        }
    }
}

TEST(XmodelCoD4, ReadsTheGamesDescriptorsInTheirOwnLayout) {
    const struct {
        const char* folder;
        const char* name;
        bool cod5;
        // Null where the name is not checked; the test below keeps a null pointer from being
        // compared with a std::string.
        const char* lod0;
    } cases[] = {
        {"waw", "char_ger_honorgd_body1_2_g_behead", true, "char_ger_honorguard_body1_g_behead1"},
        {"waw", "tom_katana_model", true, "katana_model1"},
        {"cod4", "body_mp_usmc_rifleman", false, "body_complete_sp_usmc_mark_nod_lod02"},
        {"cod4", "vehicle_80s_hatch1_red_destructible_mp", false, nullptr},
    };
    for (const auto& c : cases) {
        const std::string folder = test::RealData(std::string(c.folder) + "/xmodel");
        // GTEST_SKIP returns from the whole test, not just from this row: if only the second
        // folder is absent, the rows of the first have been checked by then, but the test counts
        // as skipped.
        if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no real data at " << folder;
        // No override, so readAsCoD5 shows what was found from the bytes.
        CXmodelCoD4 m(false);
        ASSERT_TRUE(m.Open(folder, c.name)) << c.name;
        ASSERT_TRUE(m.LoadDescriptor()) << c.name;
        EXPECT_EQ(m.readAsCoD5, c.cod5) << c.name;
        if (c.lod0) {
            EXPECT_EQ(m.lods[0].meshFileName, c.lod0) << c.name;
        }
    }
}

TEST(XmodelCoD4, SkipsCollisionMeshesOnlyWithACollisionLod) {
    ScratchFolder dir;
    Model model = test::SmallModel("coll");
    model.collisionMeshes = {3}; // the count is written, but no blocks follow when the LOD is -1
    auto m = Load(dir, model);
    ASSERT_TRUE(m->hasLodTable());
    // Skipping blocks for the count of 3 would run into the material lists and lose this name.
    EXPECT_EQ(m->lods[0].materials[0].name, "mtl_a");
}

TEST(XmodelCoD4, RefusesDescriptorsWhoseCountsCannotFit) {
    ScratchFolder dir;
    Model model = test::SmallModel("bad");
    model.collisionLod = 0;
    model.collisionMeshes = {1};
    auto bytes = fixture::DescriptorFile(model);
    // version, flags, bounds, an empty preset name, LOD entries "bad_lod0" and three empty ones,
    // then the collision LOD index, the collision mesh count and the first block's record count.
    const size_t collisionMeshCount = 3 + 24 + 1 + (4 + 9) + 3 * (4 + 1) + 4;
    struct Case {
        const char* what;
        size_t offset;
        // Both values are positive as signed 32-bit numbers, so testing for a negative count would
        // not catch them; the count has to be held against the bytes that are left.
        uint32_t value;
    } cases[] = {
        {"collision mesh count", collisionMeshCount, 0x7fffffff},
        {"collision records", collisionMeshCount + 4, 0x10000000},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one case's bad count does not carry over into the
        // next.
        auto damaged = bytes;
        std::memcpy(&damaged[c.offset], &c.value, 4);
        fixture::WriteFile(dir / "xmodel/bad", damaged);
        CXmodelCoD4 m(false);
        ASSERT_TRUE(m.Open(dir / "xmodel", "bad"));
        Status loaded = m.LoadDescriptor();
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_FALSE(m.hasLodTable());
        EXPECT_NE(loaded.error().find("damaged"), std::string::npos);
    }
}

TEST(XmodelCoD4, ReadsHitBoxesAfterTheMaterialLists) {
    ScratchFolder dir;
    auto m = Load(dir, ThreeBoneModel());
    ASSERT_EQ(m->skeleton.boneCount, 3);
    EXPECT_EQ(m->skeleton.bones[1].hitBox[3], 1);
    // Positions are absolute after LoadParts: x comes from the parent, y from the bone's own
    // offset.
    EXPECT_EQ(m->skeleton.bones[2].position[0], 10);
    EXPECT_EQ(m->skeleton.bones[2].position[1], 5);
}

TEST(XmodelCoD4, AMissingSkeletonIsOneTagOrigin) {
    ScratchFolder dir;
    Model model = ThreeBoneModel();
    // With no bones to read, LoadParts still leaves one bone, so code that looks up bone 0 has
    // something to find.
    model.skeleton.bones.clear();
    auto m = Load(dir, model);
    ASSERT_EQ(m->skeleton.boneCount, 1);
    EXPECT_EQ(m->skeleton.bones[0].name, "tag_origin");
}

TEST(XmodelCoD4, DecodesRigidAndWeightedMeshes) {
    ScratchFolder dir;
    Model model = ThreeBoneModel();
    Mesh rigid = fixture::RigidTriangle(2);
    rigid.vertices[1].colour = 0x11223344;
    Mesh weighted;
    // Each group is a vertex count and a bone: two vertices on bone 1, then one on bone 2, in step
    // with the bones set on the vertices below.
    weighted.groups = {{2, 1}, {1, 2}};
    weighted.vertices.resize(3);
    weighted.vertices[0].bone = 1;
    weighted.vertices[1].bone = 1;
    // Three is the highest number of extra weights that loads; the failure test uses four. At 4
    // bytes each they add the 12 bytes that must be skipped before vertex 2.
    weighted.vertices[1].extraWeights = 3;
    weighted.vertices[2].bone = 2;
    weighted.vertices[2].position = {7, 8, 9};
    weighted.triangles = {{0, 1, 2}, {2, 1, 0}};
    model.lods[0].meshes = {rigid, weighted};
    auto m = Load(dir, model);
    ASSERT_TRUE(m->LoadSurfaces(0, false));
    ASSERT_EQ(m->loadedMeshCount, 2);
    const XmodelMesh& r = m->loadedMeshes[0];
    EXPECT_EQ(r.rigidBone, 2);
    EXPECT_EQ(r.rigidBonePosition[1], 5);
    EXPECT_EQ(r.vertices[1].position[0], 1); // not placed
    // A rigid mesh keeps its bone once, in rigidBone, and its vertices carry -1. Code that indexes
    // the skeleton by vertex bone has to check for this first.
    EXPECT_EQ(r.vertices[1].bone, -1);
    EXPECT_EQ(r.vertices[1].colour, 0x11223344u);
    EXPECT_EQ(r.lod, 0);
    EXPECT_EQ(r.decoded, 1);
    const XmodelMesh& w = m->loadedMeshes[1];
    EXPECT_EQ(w.rigidBone, -1);
    EXPECT_EQ(w.vertices[2].bone, 2);
    EXPECT_EQ(w.vertices[2].position[2], 9); // after the 12 skipped weight bytes of vertex 1
    ASSERT_EQ(w.faceLists.size(), 1u);
    EXPECT_EQ(w.faceLists[0].triangleCount, 2);
    EXPECT_EQ(w.faceLists[0].indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 0}));
    // For this weighted mesh the count is in the face list, 2 triangles for 6 indices; the mesh's
    // own field stays 0.
    EXPECT_EQ(w.triangleCount, 0);
}

TEST(XmodelCoD4, PlacesRigidMeshesAtTheirBoneOnRequest) {
    ScratchFolder dir;
    Model model = ThreeBoneModel();
    model.lods[0].meshes = {fixture::RigidTriangle(2)};
    ModelSettings settings;
    settings.placeRigidMeshes = true;
    auto m = Load(dir, model, false, settings);
    ASSERT_TRUE(m->LoadSurfaces(0, false));
    // (1, 0, 0) + (10, 5, 0) = (11, 5, 0).
    EXPECT_EQ(m->loadedMeshes[0].vertices[1].position[0], 11);
    EXPECT_EQ(m->loadedMeshes[0].vertices[1].position[1], 5);
}

TEST(XmodelCoD4, TheBoneOfTheLastGroupOwnsARigidMesh) {
    ScratchFolder dir;
    Model model = ThreeBoneModel();
    Mesh mesh = fixture::RigidTriangle();
    // Two groups on different bones in a rigid mesh: bone 2 of the last one wins over bone 1 of
    // the first.
    mesh.groups = {{3, 1}, {5, 2}};
    model.lods[0].meshes = {mesh};
    auto m = Load(dir, model);
    ASSERT_TRUE(m->LoadSurfaces(0, false));
    EXPECT_EQ(m->loadedMeshes[0].rigidBone, 2);
}

// Each case has one fault, made in one of two ways: change alters the model before it is written,
// damage patches the bytes of the mesh file. Bone 3 is the first index outside a skeleton of
// three; unlike version 20, this reader refuses it. Cutting a single byte leaves half of the last
// uint16 index.
TEST(XmodelCoD4, MeshFilesThatFailToLoad) {
    struct Case {
        const char* what;
        std::function<void(Model&)> change;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"four extra weights",
         [](Model& m) {
             Mesh w;
             w.groups = {{1, 1}, {2, 2}};
             w.vertices.resize(3);
             w.vertices[1].extraWeights = 4;
             m.lods[0].meshes = {w};
         },
         nullptr},
        {"rigid bone beyond the skeleton", [](Model& m) { m.lods[0].meshes = {fixture::RigidTriangle(3)}; },
         nullptr},
        {"no meshes", [](Model& m) { m.lods[0].meshes.clear(); }, nullptr},
        {"missing triangle indices", nullptr, [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        {"vertex count beyond the file", nullptr, [](std::vector<uint8_t>& b) { b[7] = 0xff; }},
        {"mesh count beyond the file", nullptr, [](std::vector<uint8_t>& b) { b[2] = 0xff; }},
        {"another version", nullptr, [](std::vector<uint8_t>& b) { b[0] = 20; }},
        {"empty file", nullptr, [](std::vector<uint8_t>& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        Model model = ThreeBoneModel();
        if (c.change) c.change(model);
        fixture::WriteModel(dir.path(), model);
        if (c.damage) {
            // Built from the meshes as they stand after change, then written over the file from
            // WriteModel, so that only the mesh file is damaged and the descriptor and skeleton
            // still load.
            auto bytes = fixture::MeshFile(model.lods[0].meshes);
            c.damage(bytes);
            fixture::WriteFile(dir / "xmodelsurfs/three_lod0", bytes);
        }
        CXmodelCoD4 m(false);
        (void)m.Open(dir / "xmodel", "three");
        (void)m.LoadDescriptor();
        m.LoadParts();
        EXPECT_FALSE(m.LoadSurfaces(0, false)) << c.what;
    }
}

TEST(XmodelCoD4, AMeshWithoutTrianglesDecodes) {
    ScratchFolder dir;
    Model model = ThreeBoneModel();
    model.lods[0].meshes[0].triangles.clear();
    auto m = Load(dir, model);
    ASSERT_TRUE(m->LoadSurfaces(0, false));
    // A face list exists even without triangles, so faceLists[0] can be used here; only its
    // indices are empty.
    EXPECT_EQ(m->loadedMeshes[0].faceListCount, 1);
    EXPECT_TRUE(m->loadedMeshes[0].faceLists[0].indices.empty());
    EXPECT_EQ(m->loadedMeshes[0].decoded, 1);
}

TEST(XmodelCoD4, LoadSurfacesChecksTheModelAndTheLodIndex) {
    ScratchFolder dir;
    auto m = Load(dir, ThreeBoneModel());
    // The model has one LOD, so 1 is the first index past the end. A refused index leaves
    // surfaceObject null.
    EXPECT_FALSE(m->LoadSurfaces(1, false));
    EXPECT_FALSE(m->LoadSurfaces(-1, false));
    EXPECT_EQ(m->surfaceObject, nullptr);
    CXmodelCoD4 closed(false);
    EXPECT_FALSE(closed.LoadSurfaces(0, false));
}

TEST(XmodelCoD4, FindsMeshAndSkeletonFilesWhoseNamesDifferInLetterCase) {
    ScratchFolder dir;
    Model model = ThreeBoneModel();
    fixture::WriteModel(dir.path(), model);
    // The descriptor still lists three_lod0, so on a case-sensitive file system an exact lookup
    // finds neither renamed file. Open is tested the same way, with THREE for a descriptor named
    // three.
    std::rename((dir / "xmodelsurfs/three_lod0").c_str(), (dir / "xmodelsurfs/Three_LOD0").c_str());
    std::rename((dir / "xmodelparts/three_lod0").c_str(), (dir / "xmodelparts/THREE_lod0").c_str());
    CXmodelCoD4 m(false);
    ASSERT_TRUE(m.Open(dir / "xmodel", "THREE"));
    (void)m.LoadDescriptor();
    m.LoadParts();
    // Three bones rather than the single tag_origin prove that the renamed skeleton file was read.
    EXPECT_EQ(m.skeleton.boneCount, 3);
    EXPECT_TRUE(m.LoadSurfaces(0, false));
}
