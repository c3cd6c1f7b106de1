#include "TestSupport.h"

#include "model/XmodelCoDBO.h"

#include <gtest/gtest.h>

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

struct Decoded {
    bool ok;
    std::vector<std::string> messages;
    std::unique_ptr<CXmodelCoDBO> model;
};

Decoded LoadLod0(const ScratchFolder& dir, const Model& model, const std::vector<uint8_t>* meshFile = nullptr,
                 bool place = false) {
    fixture::WriteModel(dir.path(), model);
    if (meshFile) fixture::WriteFile(dir / ("xmodelsurfs/" + model.lods[0].meshFileName), *meshFile);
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

TEST(XmodelCoDBO, ReportsEveryFailureWithItsText) {
    Model model = BoModel();
    model.lods[0].meshes = {WeightedMesh(0)};
    const std::vector<uint8_t> good = fixture::MeshFile(model.lods[0].meshes, 62);
    // Header 4, mesh counts 7, bone list 10 (bone 1 at 17): the vertex block starts at 21 (0x15)
    // with its unused uint16, the first record at 23.
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;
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
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        auto bytes = c.bytes();
        Decoded d = LoadLod0(dir, model, &bytes);
        EXPECT_FALSE(d.ok) << c.what;
        EXPECT_EQ(d.model->surfaceObject, nullptr) << c.what;
        EXPECT_EQ(d.messages, std::vector<std::string>{c.message}) << c.what;
    }
}

TEST(XmodelCoDBO, AMissingMeshFileIsNotDecodedAndNotReported) {
    ScratchFolder dir;
    Model model = BoModel();
    fixture::WriteModel(dir.path(), model);
    std::remove((dir / "xmodelsurfs/bo_lod0").c_str());
    CXmodelCoDBO m;
    (void)m.Open(dir / "xmodel", "bo");
    (void)m.LoadDescriptor();
    m.LoadParts();
    EXPECT_FALSE(m.LoadSurfaces(0, false));
}
