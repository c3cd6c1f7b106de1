/*
 * Checks how CXmodelCoDBO reads version 62 models: the descriptor's three names, rigid and
 * weighted meshes, the tension block some meshes carry, and the exact text given for a broken mesh
 * file. The helpers build small meshes whose record lengths and triangle areas can be worked out
 * by hand, and LoadLod0 takes them through the whole load and returns the result with the reported
 * messages. A further test runs over real game files if they are present, and the last one goes
 * through CreateModel to compare versions 25 and 62.
 */
#include "TestSupport.h"

#include "model/ModelFactory.h"
#include "model/XmodelCoDBO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

using namespace corvane;
using fixture::Mesh;
using fixture::Model;
using test::ScratchFolder;

namespace {

Model BoModel() {
    Model model = test::SmallModel("bo");
    model.version = 62;
    model.physicsPreset = "preset";
    model.physicsConstraints = "constraints";
    model.boSpecific = "specific";
    model.skeleton.bones = {{"tag_origin"}, {"j_1", 0, {1, 2, 3}}};
    return model;
}

// Vertices 0 and 1 belong to bone 0 and vertex 2 to bone 1, in the groups as in the vertices. The
// extra weights go to vertex 0, so its record grows by 4 bytes for each, 67 + 3 x 4 = 79 for
// three, and a wrong length spoils the vertices after it.
Mesh WeightedMesh(uint8_t extraWeights) {
    Mesh mesh;
    mesh.groups = {{2, 0}, {1, 1}};
    mesh.vertices.resize(3);
    mesh.vertices[0].extraWeights = extraWeights;
    mesh.vertices[2].bone = 1;
    mesh.vertices[2].position = {4, 5, 6};
    mesh.triangles = {{0, 1, 2}};
    return mesh;
}

// Four vertices on bones 0, 0, 1, 1 making two triangles of cross-product length 4 each, drawn
// with a tension material: every record carries the tension block.
Mesh TensionMesh() {
    Mesh mesh;
    mesh.tension = true;
    mesh.groups = {{2, 0}, {2, 1}};
    mesh.vertices.resize(4);
    // Puts a longer record in the middle of the block, so vertices 2 and 3 also test that the
    // weights and the tension block add up.
    mesh.vertices[1].extraWeights = 2;
    mesh.vertices[2].bone = mesh.vertices[3].bone = 1;
    mesh.vertices[1].position = {2, 0, 0};
    mesh.vertices[2].position = {0, 2, 0};
    mesh.vertices[3].position = {2, 2, 0};
    mesh.vertices[3].uv = {0.25f, 0.5f};
    mesh.triangles = {{0, 1, 2}, {2, 1, 3}};
    return mesh;
}

// Call it only after LoadSurfaces has succeeded, since surfaceObject is null after a failure. A
// surface of another type makes the cast throw std::bad_cast. The reference is good only as long
// as the model keeps that surface.
const CXmodelCoDBOSurface& SurfaceOf(const CXmodel& model) {
    return dynamic_cast<const CXmodelCoDBOSurface&>(*model.surfaceObject);
}

struct Decoded {
    bool ok;
    // A copy, so it stays readable after the next LoadLod0 call has deleted the reporter it came
    // from.
    std::vector<std::string> messages;
    std::unique_ptr<CXmodelCoDBO> model;
};

// Loads LOD 0 of the model; meshFile, if given, replaces the mesh file that WriteModel wrote,
// while the descriptor and skeleton stay as they are. The loader's result is returned rather than
// asserted, so tests for failures can use it too.
Decoded LoadLod0(const ScratchFolder& dir, const Model& model, const std::vector<uint8_t>* meshFile = nullptr,
                 bool place = false) {
    fixture::WriteModel(dir.path(), model);
    if (meshFile) fixture::WriteFile(dir / ("xmodelsurfs/" + model.lods[0].meshFileName), *meshFile);
    // The settings hold a pointer to the reporter and the model is handed back to the caller, so
    // the reporter must not end with this function. It lasts until the next call, and a returned
    // model should not be asked to load more after that.
    static test::CapturingReporter* reporter = nullptr;
    delete reporter;
    reporter = new test::CapturingReporter;
    ModelSettings settings;
    settings.reporter = reporter;
    settings.placeRigidMeshes = place;
    auto m = std::make_unique<CXmodelCoDBO>(settings);
    (void)m->Open(dir / "xmodel", model.name);
    (void)m->LoadDescriptor();
    m->LoadParts();
    // Has to run before the messages are copied below, as loading is what fills them.
    bool ok = m->LoadSurfaces(0, false).ok();
    return {ok, reporter->messages, std::move(m)};
}

} // namespace

TEST(XmodelCoDBO, ReadsTheDescriptorsThreeNames) {
    ScratchFolder dir;
    Model model = BoModel();
    model.bounds = {-1, -2, -3, 1, 2, 3};
    model.skeleton.bones[1].hitBox = {0, 0, 0, 1, 1, 1};
    Decoded d = LoadLod0(dir, model);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.model->physicsPreset, "preset");
    EXPECT_EQ(d.model->physicsConstraints, "constraints");
    EXPECT_EQ(d.model->boSpecific, "specific");
    EXPECT_EQ(d.model->bounds[2], -3);
    EXPECT_EQ(d.model->skeleton.bones[1].hitBox[4], 1);
}

TEST(XmodelCoDBO, TakesTheFirstEntriesAsLodsWhateverTheirNames) {
    ScratchFolder dir;
    Model model = BoModel();
    // Names are set in the first and third entries. That makes two LODs, but the entries are taken
    // from the front, so the second LOD is the unnamed one with material "b" and not "bo_lod2".
    model.lods = {{10, "bo_lod0", {"a"}, {fixture::RigidTriangle()}},
                  {20, "", {"b"}, {}},
                  {30, "bo_lod2", {}, {fixture::RigidTriangle()}}};
    fixture::WriteModel(dir.path(), model);
    CXmodelCoDBO m;
    (void)m.Open(dir / "xmodel", "bo");
    // Two names set: two LODs, the first entry and the empty second one; their two material
    // lists are "a" and "b", and the third list is not read.
    auto bytes = fixture::DescriptorFile(model);
    ASSERT_TRUE(m.DecodeDescriptor(bytes));
    ASSERT_EQ(m.lodCount, 2);
    EXPECT_EQ(m.lods[1].meshFileName, "");
    EXPECT_EQ(m.lods[1].materials[0].name, "b");
}

TEST(XmodelCoDBO, DecodesRigidAndWeightedMeshes) {
    ScratchFolder dir;
    Model model = BoModel();
    Mesh rigid = fixture::RigidTriangle(1);
    rigid.vertices[2].colour = 0xff00ff00;
    model.lods[0].meshes = {rigid, WeightedMesh(3)};
    // Placing is switched on to show that it moves the rigid mesh alone; the weighted one keeps
    // its stored positions.
    Decoded d = LoadLod0(dir, model, nullptr, true);
    ASSERT_TRUE(d.ok) << (d.messages.empty() ? "" : d.messages[0]);
    const XmodelMesh& r = d.model->loadedMeshes[0];
    EXPECT_EQ(r.rigidBone, 1);
    EXPECT_EQ(r.triangleCount, 1);
    EXPECT_EQ(r.vertices[1].position[0], 2); // placed: (1, 0, 0) + (1, 2, 3)
    EXPECT_EQ(r.vertices[2].colour, 0xff00ff00u);
    const XmodelMesh& w = d.model->loadedMeshes[1];
    EXPECT_EQ(w.rigidBone, -1);
    EXPECT_EQ(w.vertices[2].bone, 1);
    EXPECT_EQ(w.vertices[2].position[2], 6); // not placed, read after 79 bytes of vertex 0
    EXPECT_TRUE(d.messages.empty());
}

TEST(XmodelCoDBO, ReadsTheTensionBlockOfTensionMeshesAndNothingMore) {
    ScratchFolder dir;
    Model model = BoModel();
    // The tension mesh lies between two plain ones: if its records were read too short or too
    // long, the third mesh would come out wrong, and the first shows that plain records are not
    // given a tension block.
    model.lods[0].meshes = {WeightedMesh(1), TensionMesh(), fixture::RigidTriangle(1)};
    Decoded d = LoadLod0(dir, model);
    ASSERT_TRUE(d.ok) << (d.messages.empty() ? "" : d.messages[0]);
    // The rest of each tension record is where it is in a plain one, 48 bytes on.
    const XmodelMesh& t = d.model->loadedMeshes[1];
    ASSERT_EQ(t.vertices.size(), 4u);
    EXPECT_EQ(t.vertices[1].extraWeightCount, 2);
    EXPECT_EQ(t.vertices[1].position[0], 2);
    EXPECT_EQ(t.vertices[2].bone, 1);
    EXPECT_EQ(t.vertices[3].position[1], 2);
    EXPECT_EQ(t.vertices[3].uv[1], 0.5f);
    EXPECT_EQ(d.model->loadedMeshes[0].vertices[2].bone, 1);
    EXPECT_EQ(d.model->loadedMeshes[2].vertices[1].position[0], 1);

    // One entry for each mesh, holding one record for each vertex of a tension mesh and nothing
    // for a plain one.
    const auto& tension = SurfaceOf(*d.model).tension;
    ASSERT_EQ(tension.size(), 3u);
    EXPECT_TRUE(tension[0].empty());
    EXPECT_TRUE(tension[2].empty());
    ASSERT_EQ(tension[1].size(), 4u);
    // The rest area is the sum of the cross-product lengths of the vertex's triangles, which is
    // twice their area. Vertex 1 is a corner of both triangles, 4 + 4 = 8; vertices 0 and 3 are in
    // one each.
    const struct {
        int vertex;
        std::vector<uint16_t> triangles;
        float restArea;
    } expected[] = {{0, {0}, 4}, {1, {0, 1}, 8}, {3, {1}, 4}};
    for (const auto& e : expected) {
        const auto& v = tension[1][e.vertex];
        // Only the first triangleCount entries of the array are compared.
        EXPECT_EQ(std::vector<uint16_t>(v.triangles, v.triangles + v.triangleCount), e.triangles) << e.vertex;
        EXPECT_EQ(v.restArea, e.restArea) << e.vertex;
    }
}

TEST(XmodelCoDBO, ReportsEveryFailureWithItsText) {
    Model model = BoModel();
    model.lods[0].meshes = {WeightedMesh(0)};
    const std::vector<uint8_t> good = fixture::MeshFile(model.lods[0].meshes, 62);
    const std::vector<uint8_t> tension = fixture::MeshFile({TensionMesh()}, 62);
    // Header 4, mesh counts 7, bone list 10 (bone 1 at 17): the vertex block starts at 21 (0x15)
    // with its unused uint16, the first record at 23.
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;
        // The offset in a message is where the last complete read ended: the second plain vertex
        // starts at 23 + 67 = 90 = 0x5a, the second tension vertex at 23 + 115 = 138 = 0x8a. If
        // the first vertex fails, it is the start of the block, 21 = 0x15, and not 23.
        std::string message;
    } cases[] = {
        {"one more byte",
         [&] {
             auto b = good;
             b.push_back(0);
             return b;
         },
         "Not all of the file contents were decoded.\n\nOnly read " + std::to_string(good.size()) +
             " bytes out of " + std::to_string(good.size() + 1)},
        {"version 25",
         [&] {
             auto b = good;
             b[0] = 25;
             return b;
         },
         "This file is not a CoD BO xmodel."},
        {"one byte", [] { return std::vector<uint8_t>{62}; }, "Unable to decode this xmodel."},
        {"bone outside the skeleton",
         [&] {
             // The skeleton has bones 0 and 1, so 2 is the first index outside it.
             auto b = good;
             b[17] = 2;
             return b;
         },
         "Unable to decode this xmodel."},
        {"triangles short",
         [&] {
             auto b = good;
             b.pop_back();
             return b;
         },
         "Unable to decode this xmodel."},
        {"second vertex short",
         [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 23 + 67 + 60); },
         "Unable to decode this xmodel.\n\n Last good read at 0x5a"},
        {"first vertex short", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 23 + 10); },
         "Unable to decode this xmodel.\n\n Last good read at 0x15"},
        // The tension record of the second vertex has a plain record's length but not its own.
        {"second tension vertex short",
         [&] { return std::vector<uint8_t>(tension.begin(), tension.begin() + 23 + 115 + 100); },
         "Unable to decode this xmodel.\n\n Last good read at 0x8a"},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        auto bytes = c.bytes();
        Decoded d = LoadLod0(dir, model, &bytes);
        EXPECT_FALSE(d.ok) << c.what;
        EXPECT_EQ(d.model->surfaceObject, nullptr) << c.what;
        // Compares the whole list, so a second message for the same failure would fail the test as
        // well.
        EXPECT_EQ(d.messages, std::vector<std::string>{c.message}) << c.what;
    }
}

TEST(XmodelCoDBO, AMissingMeshFileIsNotDecodedAndNotReported) {
    ScratchFolder dir;
    Model model = BoModel();
    fixture::WriteModel(dir.path(), model);
    // The descriptor and skeleton files stay, so LoadSurfaces is the step that fails.
    std::remove((dir / "xmodelsurfs/bo_lod0").c_str());
    CXmodelCoDBO m;
    (void)m.Open(dir / "xmodel", "bo");
    (void)m.LoadDescriptor();
    m.LoadParts();
    EXPECT_FALSE(m.LoadSurfaces(0, false));
}

// The game's own files: every LOD decodes to its last byte; a weighted vertex's bone is the one
// its bone-group run names (the byte that was once taken for it is 12 in every record); and the
// one tension mesh lists, for each vertex, triangles that use it and their area at rest.
TEST(XmodelCoDBO, DecodesTheGamesModelsWhole) {
    const std::string folder = test::RealData("bo1/xmodel");
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no real data at " << folder;
    const struct {
        const char* name;
        int lods;
        size_t bones;
    } models[] = {
        {"c_ger_honorguard_body1", 4, 73},
        {"c_zom_quad_body", 4, 80},
        {"c_rus_sergei_fb", 4, 115},
        {"static_berlin_typewriter", 4, 1},
        {"foliage_pacific_brush01", 4, 1},
        {"zombie_bulletin_board_paris", 2, 1},
        {"zombie_perk_bottle_revive_poster", 1, 1},
    };
    for (const auto& c : models) {
        test::CapturingReporter reporter;
        ModelSettings settings;
        settings.reporter = &reporter;
        CXmodelCoDBO m(settings);
        ASSERT_TRUE(m.Open(folder, c.name)) << c.name;
        ASSERT_TRUE(m.LoadDescriptor()) << c.name;
        m.LoadParts();
        ASSERT_EQ(m.lodCount, c.lods) << c.name;
        ASSERT_EQ(m.skeleton.bones.size(), c.bones) << c.name;
        for (int lod = 0; lod < c.lods; ++lod) {
            ASSERT_TRUE(m.LoadSurfaces(lod, false))
                << c.name << " LOD " << lod << ": "
                << (reporter.messages.empty() ? "" : reporter.messages[0]);
            for (const XmodelMesh& mesh : m.loadedMeshes) {
                // A rigid mesh has its bone in rigidBone, so only weighted meshes have vertex
                // bones to check.
                if (mesh.rigidBone >= 0) continue;
                // The cast to size_t turns a bone of -1 into a huge number, so the one comparison
                // catches negative bones and those past the end.
                for (const XmodelVertex& v : mesh.vertices)
                    ASSERT_LT(size_t(v.bone), c.bones) << c.name << " LOD " << lod;
            }
        }
    }

    // A stretch of vertices that must share one bone. The first two rows adjoin: vertices 0 to 68
    // are on bone 31 and 69 to 131 on bone 32, which fixes the place where the bone changes.
    struct Run {
        const char* model;
        size_t mesh;
        size_t first, count;
        int bone;
    } runs[] = {
        {"c_ger_honorguard_body1", 0, 0, 69, 31},
        {"c_ger_honorguard_body1", 0, 69, 63, 32},
        {"c_ger_honorguard_body1", 3, 0, 3, 37},
        {"c_zom_quad_body", 1, 0, 27, 1},
    };
    for (const Run& run : runs) {
        CXmodelCoDBO m;
        ASSERT_TRUE(m.Open(folder, run.model));
        (void)m.LoadDescriptor();
        m.LoadParts();
        ASSERT_TRUE(m.LoadSurfaces(0, false)) << run.model;
        const XmodelMesh& mesh = m.loadedMeshes[run.mesh];
        for (size_t i = run.first; i < run.first + run.count; ++i)
            ASSERT_EQ(mesh.vertices[i].bone, run.bone)
                << run.model << " mesh " << run.mesh << " vertex " << i;
    }

    CXmodelCoDBO sergei;
    ASSERT_TRUE(sergei.Open(folder, "c_rus_sergei_fb"));
    (void)sergei.LoadDescriptor();
    sergei.LoadParts();
    ASSERT_TRUE(sergei.LoadSurfaces(0, false));
    // Mesh 10 is the one drawn with the tension material, which is why the ten meshes before it
    // must have no tension data.
    EXPECT_EQ(sergei.lods[0].materials[10].name, "mtl_c_rus_sergei_head_tns");
    const auto& tension = SurfaceOf(sergei).tension;
    ASSERT_EQ(tension.size(), 11u);
    for (size_t k = 0; k < 10; ++k)
        EXPECT_TRUE(tension[k].empty()) << k;
    const XmodelMesh& head = sergei.loadedMeshes[10];
    ASSERT_EQ(tension[10].size(), head.vertices.size());
    ASSERT_EQ(head.vertices.size(), 724u);
    const std::vector<uint16_t>& indices = head.faceLists[0].indices;
    for (size_t i = 0; i < tension[10].size(); ++i) {
        const auto& t = tension[10][i];
        ASSERT_GT(t.triangleCount, 0) << i;
        double area = 0;
        for (int k = 0; k < t.triangleCount; ++k) {
            // Must come before the lookup below, where a triangle number out of range would read
            // past the end of indices.
            ASSERT_LT(t.triangles[k], head.triangleCount) << i;
            // Three indices make a triangle, so triangle 5 has its corners at indices 15, 16 and
            // 17.
            const uint16_t* corner = &indices[size_t(t.triangles[k]) * 3];
            ASSERT_TRUE(corner[0] == i || corner[1] == i || corner[2] == i) << i;
            const float* p[3] = {head.vertices[corner[0]].position, head.vertices[corner[1]].position,
                                 head.vertices[corner[2]].position};
            // The edges from corner 0 to the other two. The length of their cross product is twice
            // the triangle's area, the same measure as restArea.
            double u[3], w[3];
            for (int a = 0; a < 3; ++a) {
                u[a] = p[1][a] - p[0][a];
                w[a] = p[2][a] - p[0][a];
            }
            area +=
                std::hypot(u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]);
        }
        // The tolerance is relative, with a small fixed part for areas close to 0: an area of 4
        // allows a difference of about 0.004.
        EXPECT_NEAR(t.restArea, area, 1e-3 * area + 1e-5) << i;
    }
}

// A mesh on a bone of a skeleton file the folder lacks: the missing file is named, as a missing
// mesh file is, and the stand-in skeleton's "cannot decode" is not said.
TEST(XmodelCoDBO, AMissingSkeletonFileIsNamed) {
    for (int version : {25, 62}) {
        ScratchFolder dir;
        Model model = BoModel();
        model.version = version;
        // Both meshes use bone 1, weighted in version 62 and rigid in 25. The skeleton used in
        // place of the missing file does not have that bone, so neither can be decoded.
        model.lods[0].meshes = {version == 62 ? WeightedMesh(0) : fixture::RigidTriangle(1)};
        fixture::WriteModel(dir.path(), model);
        std::filesystem::remove(dir / ("xmodelparts/" + model.lods[0].meshFileName));
        test::CapturingReporter reporter;
        ModelSettings settings;
        settings.reporter = &reporter;
        std::unique_ptr<CXmodel> m = CreateModel(version, false, settings);
        ASSERT_TRUE(m->Open(dir / "xmodel", model.name));
        ASSERT_TRUE(m->LoadDescriptor());
        // The missing skeleton does not stop the load here; it comes out as the error of
        // LoadSurfaces.
        m->LoadParts();
        Status loaded = m->LoadSurfaces(0, false);
        ASSERT_FALSE(loaded) << version;
        EXPECT_EQ(loaded.error(), "The file " + dir / "xmodel" + "/../xmodelparts/" +
                                      model.lods[0].meshFileName + " is missing.")
            << version;
        // The text comes back in the Status and not through the reporter. front() is evaluated
        // only if the check fails, when the list is not empty.
        EXPECT_TRUE(reporter.messages.empty()) << version << ": " << reporter.messages.front();
    }
}
