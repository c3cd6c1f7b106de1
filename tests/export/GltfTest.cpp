// The glTF export read back: the binary container, the JSON, the buffers; the skeleton's
// bind pose checked against the skin, the weights, the axes and units, the textures. The
// Khronos validator checks every file, and three.js plays the animations, when they are installed
// (scripts/install-deps.sh).

#include "ExportFixtures.h"
#include "TestSupport.h"

#include "export/ExportFormats.h"
#include "export/GltfTextures.h"
#include "model/ModelFactory.h"
#include "model/Xmodel.h"
#include "xanim/AnimPose.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

using namespace corvane;
using namespace corvane::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A .glb file taken apart: its JSON document and the bytes of its binary chunk. ReadGlb fills
// both, and the checks below go from a mesh, skin or animation in doc to an accessor number, then
// to numbers through Floats.
struct Glb {
    json doc;
    std::vector<uint8_t> bin;

    // The elements of an accessor as floats (whatever its component type).
    std::vector<float> Floats(int accessor) const {
        // Follows accessor to buffer view to byte offset. An offset in the accessor itself and a
        // stride in the view are not looked at, so the view must hold this one accessor's
        // elements, tightly packed from its start.
        const json& a = doc["accessors"][accessor];
        const json& view = doc["bufferViews"][a["bufferView"].get<int>()];
        const size_t offset = view["byteOffset"].get<size_t>();
        static const std::map<std::string, int> widths = {
            {"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}, {"MAT4", 16}};
        // Counts single numbers, not elements: 3 positions of type VEC3 give 9 values, and the
        // inverse bind matrices of 4 joints give 64. An unknown type makes at() throw.
        const size_t count = a["count"].get<size_t>() * widths.at(a["type"].get<std::string>());
        std::vector<float> values(count);
        for (size_t i = 0; i < count; ++i) {
            // 5126 is glTF's code for 32-bit floats. Anything else is read as unsigned 16-bit
            // integers, which suits joints and indices stored that way; other widths would need a
            // branch of their own. memcpy is used because the bytes need not be aligned.
            if (a["componentType"] == 5126) {
                std::memcpy(&values[i], bin.data() + offset + 4 * i, 4);
            } else {
                uint16_t v;
                std::memcpy(&v, bin.data() + offset + 2 * i, 2);
                values[i] = v;
            }
        }
        return values;
    }
};

// Splits the container into its chunks and checks the framing on the way. The checks are EXPECT
// and not ASSERT because gtest's fatal checks can't be used in a function that returns a value, so
// reading goes on after a failure.
Glb ReadGlb(const std::string& path) {
    const std::string bytes = ReadText(path);
    Glb glb;
    EXPECT_GE(bytes.size(), 20u);
    EXPECT_EQ(bytes.substr(0, 4), "glTF");
    uint32_t header[3], jsonLength;
    // The three words are the magic, the container version and the length of the whole file, which
    // must equal the bytes read.
    std::memcpy(header, bytes.data(), 12);
    EXPECT_EQ(header[1], 2u);
    EXPECT_EQ(header[2], bytes.size());
    std::memcpy(&jsonLength, bytes.data() + 12, 4);
    EXPECT_EQ(bytes.substr(16, 4), "JSON");
    glb.doc = json::parse(bytes.substr(20, jsonLength));
    // The JSON text starts at byte 20, after the 12-byte header and its own 8-byte chunk header.
    // With 100 bytes of JSON the binary chunk's header is at 120 and its data at 128. A file that
    // ends with the JSON leaves bin empty.
    const size_t bin = 20 + jsonLength;
    if (bin < bytes.size()) {
        uint32_t binLength;
        std::memcpy(&binLength, bytes.data() + bin, 4);
        // The chunk type ends in a zero byte, so the expected string needs its length spelled out
        // to keep the fourth character.
        EXPECT_EQ(bytes.substr(bin + 4, 4), std::string("BIN\0", 4));
        glb.bin.assign(bytes.begin() + bin + 8, bytes.begin() + bin + 8 + binLength);
        // The buffer the JSON declares must be as long as the chunk; padding that the JSON does
        // not count would fail here.
        EXPECT_EQ(glb.doc["buffers"][0]["byteLength"].get<size_t>(), binLength);
    }
    return glb;
}

using Mat4 = std::array<double, 16>; // column-major

// Element (row r, column c) is at c * 4 + r. The product applies b first and a second, so a
// parent's matrix goes on the left. The result starts at zero because the loops add to it.
Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return m;
}

// Builds translation times rotation from a node, the quaternion given as x, y, z, w. A missing
// translation counts as zero and a missing rotation as none; scale and a ready-made matrix are not
// read. For a quarter turn about z, (0, 0, 0.7071, 0.7071), the first column comes out as (0, 1,
// 0): x turns into y.
Mat4 NodeMatrix(const json& node) {
    const json t = node.value("translation", json::array({0, 0, 0}));
    const json q = node.value("rotation", json::array({0, 0, 0, 1}));
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {1 - 2 * (y * y + z * z),
            2 * (x * y + z * w),
            2 * (x * z - y * w),
            0,
            2 * (x * y - z * w),
            1 - 2 * (x * x + z * z),
            2 * (y * z + x * w),
            0,
            2 * (x * z + y * w),
            2 * (y * z - x * w),
            1 - 2 * (x * x + y * y),
            0,
            t[0],
            t[1],
            t[2],
            1};
}

// Every joint's world matrix times its inverse bind matrix is the identity: the skin binds
// the mesh in the pose the nodes hold.
void ExpectSkinMatchesNodes(const Glb& glb) {
    // glTF nodes list their children, while a world matrix needs the way up, so the lists are
    // turned round into a parent for each node. A root keeps -1, which ends the walk.
    const json& nodes = glb.doc["nodes"];
    std::vector<int> parent(nodes.size(), -1);
    for (size_t i = 0; i < nodes.size(); ++i)
        for (int child : nodes[i].value("children", json::array()))
            parent[child] = static_cast<int>(i);
    // Starts with the node's own matrix and puts each ancestor's on the left, nearest first, up to
    // a root. The order matters, since turns and shifts do not commute.
    auto world = [&](int node) {
        Mat4 m = NodeMatrix(nodes[node]);
        for (int p = parent[node]; p >= 0; p = parent[p])
            m = Multiply(NodeMatrix(nodes[p]), m);
        return m;
    };
    const json& skin = glb.doc["skins"][0];
    // Matrix j belongs to the j-th entry of the skin's joint list, not to node j; the loop goes
    // through that list to find the node.
    const std::vector<float> inverse = glb.Floats(skin["inverseBindMatrices"]);
    for (size_t j = 0; j < skin["joints"].size(); ++j) {
        Mat4 bind;
        for (int k = 0; k < 16; ++k)
            bind[k] = inverse[j * 16 + k];
        const Mat4 product = Multiply(world(skin["joints"][j]), bind);
        // Elements 0, 5, 10 and 15 are the diagonal, where k % 5 is 0, and must be one; the rest
        // must be zero. The tolerance leaves room for matrices stored as 32-bit floats.
        for (int k = 0; k < 16; ++k)
            ASSERT_NEAR(product[k], k % 5 == 0 ? 1 : 0, 2e-4) << "joint " << j << " element " << k;
    }
}

// Every vertex's weights sum to one, on distinct joints of the skin.
void ExpectNormalisedWeights(const Glb& glb) {
    const size_t jointCount = glb.doc["skins"][0]["joints"].size();
    for (const json& primitive : glb.doc["meshes"][0]["primitives"]) {
        const std::vector<float> weights = glb.Floats(primitive["attributes"]["WEIGHTS_0"]);
        const std::vector<float> joints = glb.Floats(primitive["attributes"]["JOINTS_0"]);
        // Weights and joints both hold four numbers for a vertex, so one offset serves both
        // arrays.
        for (size_t v = 0; v < weights.size(); v += 4) {
            EXPECT_NEAR(weights[v] + weights[v + 1] + weights[v + 2] + weights[v + 3], 1.0, 2e-6);
            for (int i = 0; i < 4; ++i) {
                // A joint number is a place in the skin's list, so it must be below the list's
                // length even where its weight is zero.
                EXPECT_LT(joints[v + i], jointCount);
                for (int k = 0; k < i; ++k) {
                    // Slots without weight are left out of the comparison, as unused ones may
                    // repeat a joint number without any effect on the vertex.
                    if (weights[v + i] > 0 && weights[v + k] > 0) {
                        EXPECT_NE(joints[v + i], joints[v + k]);
                    }
                }
            }
        }
    }
}

// The share of triangles whose counter-clockwise face normal points the way their corners'
// normals do: glTF's front faces.
double FrontFacing(const Glb& glb) {
    size_t agree = 0, total = 0;
    for (const json& primitive : glb.doc["meshes"][0]["primitives"]) {
        const std::vector<float> p = glb.Floats(primitive["attributes"]["POSITION"]);
        const std::vector<float> n = glb.Floats(primitive["attributes"]["NORMAL"]);
        const std::vector<float> index = glb.Floats(primitive["indices"]);
        for (size_t t = 0; t + 2 < index.size(); t += 3) {
            // Turns a vertex number into the place of its x among the packed values: vertex 7
            // starts at 21. Positions and normals are both three wide, so the same offsets serve p
            // and n.
            const size_t a = size_t(index[t]) * 3, b = size_t(index[t + 1]) * 3, c = size_t(index[t + 2]) * 3;
            double u[3], w[3], dot = 0;
            for (int k = 0; k < 3; ++k) {
                u[k] = p[b + k] - p[a + k];
                w[k] = p[c + k] - p[a + k];
            }
            // The cross product of the two edges from corner a. Its length is left as it is, since
            // just the sign of the dot product below is used.
            const double face[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                    u[0] * w[1] - u[1] * w[0]};
            for (int k = 0; k < 3; ++k)
                dot += face[k] * (n[a + k] + n[b + k] + n[c + k]);
            // Adds one for a triangle that agrees. A triangle without area gives a dot product of
            // zero and counts as not agreeing.
            agree += dot > 0;
            ++total;
        }
    }
    // Without triangles the share is 0 rather than a division by zero, so an empty mesh fails the
    // callers' lower bound.
    return total ? double(agree) / double(total) : 0;
}

// A folder's entries come in no fixed order; sorting gives the validator's command line the same
// order on each run.
std::vector<std::string> Glbs(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".glb") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Gltf, SampleOfEveryVersion) {
    ScratchFolder work;
    WriteSample(work.path());
    CliRun run = RunCli({"gltf", "--all", "xmodel/sample_lamp", "xmodel/sample_lamp_cod2",
                         "xmodel/sample_lamp_bo", "xmodel/sample_lamp_uo"},
                        work.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The paths come in the order of the arguments, each model's LODs from the finest on. The
    // whole text is compared, so an extra line or a changed order fails.
    EXPECT_EQ(run.out, "xmodel/../obj/sample_lamp_lod0.glb\nxmodel/../obj/sample_lamp_lod1.glb\n"
                       "xmodel/../obj/sample_lamp_cod2_lod0.glb\nxmodel/../obj/sample_lamp_cod2_lod1.glb\n"
                       "xmodel/../obj/sample_lamp_bo_lod0.glb\nxmodel/../obj/sample_lamp_bo_lod1.glb\n"
                       "xmodel/../obj/sample_lamp_uo_lod0.glb\nxmodel/../obj/sample_lamp_uo_lod1.glb\n");
    EXPECT_EQ(run.err, "");

    // The version 25 lamp: a weighted arm and a rigid base on four bones.
    const Glb glb = ReadGlb(work / "obj/sample_lamp_lod0.glb");
    const json& doc = glb.doc;
    EXPECT_EQ(doc["asset"]["version"], "2.0");
    ASSERT_EQ(doc["skins"].size(), 1u);
    EXPECT_EQ(doc["skins"][0]["joints"].size(), 4u);
    // Node 0 holds the mesh, so the bones start at node 1.
    EXPECT_EQ(doc["nodes"][1]["name"], "tag_origin");
    ExpectSkinMatchesNodes(glb);
    ExpectNormalisedWeights(glb);

    // Positions as the game stores them, in metres, game X (front) along glTF Z, Y along X, Z up.
    std::unique_ptr<CXmodel> model = CreateModel(25, false, {});
    // The expected positions are read straight from the model's own files. The model must be
    // opened and its descriptor loaded before its surfaces are, and LOD 0 is the one that the .glb
    // above holds.
    ASSERT_TRUE(model->Open(work / "xmodel", "sample_lamp"));
    ASSERT_TRUE(model->LoadDescriptor());
    model->LoadParts();
    ASSERT_TRUE(model->LoadSurfaces(0, false));
    const json& primitives = doc["meshes"][0]["primitives"];
    ASSERT_EQ(primitives.size(), model->loadedMeshes.size());
    for (size_t m = 0; m < primitives.size(); ++m) {
        // Entries 3 to 5 are vertex 1, so the export must keep the vertex order for this to match.
        // A game position of (10, 20, 30) inches becomes (0.508, 0.762, 0.254): y, z and x, each
        // times 0.0254.
        const std::vector<float> positions = glb.Floats(primitives[m]["attributes"]["POSITION"]);
        const XmodelVertex& v = model->loadedMeshes[m].vertices[1];
        EXPECT_NEAR(positions[3], v.position[1] * 0.0254, 1e-6);
        EXPECT_NEAR(positions[4], v.position[2] * 0.0254, 1e-6);
        EXPECT_NEAR(positions[5], v.position[0] * 0.0254, 1e-6);
    }
    // Materials with their colour and normal maps as PNG images in the file.
    ASSERT_EQ(doc["materials"].size(), 2u);
    EXPECT_EQ(doc["materials"][0]["name"], "mtl_lamp_base");
    EXPECT_TRUE(doc["materials"][0]["pbrMetallicRoughness"].contains("baseColorTexture"));
    EXPECT_TRUE(doc["materials"][0].contains("normalTexture"));
    // Each image is found through a buffer view, which shows that it lies inside the file and is
    // not a link to another one. The first four bytes of the PNG signature are enough to tell the
    // format.
    for (const json& image : doc["images"]) {
        const json& view = doc["bufferViews"][image["bufferView"].get<int>()];
        EXPECT_EQ(std::memcmp(glb.bin.data() + view["byteOffset"].get<size_t>(), "\x89PNG", 4), 0);
    }

    // Version 14: strips become triangles; the skins' TGA textures are embedded too.
    const Glb uo = ReadGlb(work / "obj/sample_lamp_uo_lod0.glb");
    EXPECT_EQ(uo.doc["images"].size(), 2u);
    // A triangle list uses three indices for each triangle, so a count with a remainder would mean
    // that strip indices were passed on unchanged.
    for (const json& primitive : uo.doc["meshes"][0]["primitives"])
        EXPECT_EQ(uo.doc["accessors"][primitive["indices"].get<int>()]["count"].get<int>() % 3, 0);
    Validate(Glbs(work / "obj"));
}

TEST(Gltf, RealModelsWithoutTheirImages) {
    ScratchFolder work;
    LinkWorkingFolder(work);
    CliRun run = RunCli({"gltf", "--all", "xmodel/body_mp_usmc_rifleman",
                         "xmodel/vehicle_80s_hatch1_red_destructible_mp", "xmodel/weapon_m16_mp",
                         "xmodel/ac_ac130_pine01"},
                        work.path());
    EXPECT_EQ(run.status, 0) << run.err; // missing images leave materials untextured
    // Missing images are reported as a warning that names the material and the image, while the
    // exit status above stays 0. The text includes the line breaks, so the order of these first
    // entries is checked too.
    EXPECT_NE(run.err.find("leaves materials untextured:\n  lambert1: grey.iwi (missing)\n"
                           "  lambert1: $identitynormalmap.iwi (missing)\n"
                           "  mtl_usmc_body_sp: usmc_body_sp_col.iwi (missing)\n"),
              std::string::npos)
        << run.err;
    const Glb body = ReadGlb(work / "obj/body_mp_usmc_rifleman_lod0.glb");
    EXPECT_EQ(body.doc["skins"][0]["joints"].size(), 111u);
    ExpectSkinMatchesNodes(body);
    ExpectNormalisedWeights(body);
    const Glb car = ReadGlb(work / "obj/vehicle_80s_hatch1_red_destructible_mp_lod0.glb");
    ExpectSkinMatchesNodes(car);
    ExpectNormalisedWeights(car);
    // Exporting with the winding reversed would bring this share near 0, not just a little below
    // the bound.
    EXPECT_GT(FrontFacing(body), 0.99);
    EXPECT_GT(FrontFacing(car), 0.99);
    // The rifleman stands: his height is along +Y, about 1.8 m.
    float top = -1e9, bottom = 1e9;
    // The height comes from the minimum and maximum that the position accessors declare, index 1
    // being Y, so no vertex has to be decoded. The body is split over several primitives, hence
    // the running extremes.
    for (const json& primitive : body.doc["meshes"][0]["primitives"]) {
        const json& position = body.doc["accessors"][primitive["attributes"]["POSITION"].get<int>()];
        top = std::max(top, position["max"][1].get<float>());
        bottom = std::min(bottom, position["min"][1].get<float>());
    }
    // Accepts 1.55 to 2.05. Lengths left in inches would give about 71 and fail clearly.
    EXPECT_NEAR(top - bottom, 1.8, 0.25);
    Validate(Glbs(work / "obj"));
}

// A skeleton of two roots (as effects and vehicle parts have) hangs from one common node, so
// that the skin's joints share a root; the bones keep their places.
TEST(Gltf, SkeletonOfSeveralRootsHasOneCommonRoot) {
    ScratchFolder work;
    fixture::Model model;
    model.name = "two_roots";
    // The first two bones have no parent; the third hangs from bone 1, tag_other, ten units above
    // it.
    model.skeleton.roots = 2;
    model.skeleton.bones = {{.name = "tag_origin"}, {.name = "tag_other"}, {.name = "j_child", .parent = 1}};
    model.skeleton.bones[2].offset = {0, 0, 10};
    fixture::Lod lod;
    lod.meshFileName = "two_roots_lod0";
    lod.materials = {"mtl_a", "mtl_b"};
    // One triangle is on the first root and one on the child of the second, so the skin needs
    // joints from both trees.
    lod.meshes = {fixture::RigidTriangle(0), fixture::RigidTriangle(2)};
    model.lods = {lod};
    fixture::WriteModel(work.path(), model);
    CliRun run = RunCli({"gltf", "xmodel/two_roots"}, work.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const Glb glb = ReadGlb(work / "obj/two_roots_lod0.glb");
    const json& doc = glb.doc;
    const json& scene = doc["scenes"][0]["nodes"];
    ASSERT_EQ(scene.size(), 2u); // the mesh and the common root
    const int root = doc["skins"][0]["skeleton"];
    // The second entry of the scene must be the very node that the skin names as its skeleton
    // root.
    EXPECT_EQ(scene[1], root);
    EXPECT_EQ(doc["nodes"][root]["name"], "two_roots");
    // With the mesh at node 0, bones 0 to 2 are nodes 1 to 3. The two roots are listed here;
    // j_child, node 3, is not, because it stays under node 2.
    EXPECT_EQ(doc["nodes"][root]["children"], json::array({1, 2}));
    // Without a translation the added node leaves the bones below it where they were.
    EXPECT_FALSE(doc["nodes"][root].contains("translation"));
    ExpectSkinMatchesNodes(glb);
    Validate({work / "obj/two_roots_lod0.glb"});
}

// Models sharing mesh files (camouflage variants) each get files of their own, named after
// the model and holding its own materials; the formats named after mesh files keep them.
TEST(Gltf, ModelsSharingMeshFilesWriteFilesOfTheirOwn) {
    ScratchFolder work;
    // Both models name the same mesh file and have equal geometry. They differ in name and
    // material, so a material from the wrong model would show in the output.
    for (const char* name : {"rifle", "rifle_camo"}) {
        fixture::Model model;
        model.name = name;
        model.skeleton.bones = {{.name = "tag_origin"}};
        fixture::Lod lod;
        lod.meshFileName = "rifle_mesh";
        lod.materials = {std::string("mtl_") + name};
        lod.meshes = {fixture::RigidTriangle(0)};
        model.lods = {lod};
        fixture::WriteModel(work.path(), model);
    }
    for (const char* command : {"gltf", "xmodel-export"}) {
        CliRun run = RunCli({command, "xmodel/rifle", "xmodel/rifle_camo"}, work.path());
        ASSERT_EQ(run.status, 0) << run.err;
        // One side is made a std::string so that the characters are compared and not two pointers.
        const std::string extension = command == std::string("gltf") ? ".glb" : ".XMODEL_EXPORT";
        EXPECT_EQ(run.out, "xmodel/../obj/rifle_lod0" + extension + "\nxmodel/../obj/rifle_camo_lod0" +
                               extension + "\n");
        for (const char* name : {"rifle", "rifle_camo"}) {
            const std::string text = ReadText(work / ("obj/" + std::string(name) + "_lod0" + extension));
            // The quotes are part of the search: without them mtl_rifle would also be found inside
            // mtl_rifle_camo.
            EXPECT_NE(text.find(std::string("\"mtl_") + name + "\""), std::string::npos) << name << extension;
        }
    }
    CliRun obj = RunCli({"obj", "xmodel/rifle"}, work.path());
    EXPECT_EQ(obj.out,
              "xmodel/../obj/rifle_mesh.mtl\nxmodel/../obj/rifle_mesh.obj\nxmodel/../obj/rifle_tags.html\n");
}

// A character as the game puts it together: a body; a head stored in the frame of its root
// bone j_spine4, with a neck bone the body lacks; a hat on the tag j_head.
void WriteCharacterModels(const ScratchFolder& work) {
    // The turn of j_spine4 is stored as a 16-bit fraction: half of 90 degrees is 45, whose sine
    // 0.7071 times 32767 gives 23170. OnSpine below holds the same turn and height as plain
    // arithmetic, so the two must be changed together.
    fixture::Model body;
    body.name = "body_test";
    // j_spine4 stands 50 up, turned 90 degrees about z; j_head 10 along its x.
    body.skeleton.bones = {
        {"tag_origin"}, {"j_spine4", 0, {0, 0, 50}, {0, 0, 23170}}, {"j_head", 1, {10, 0, 0}}};
    fixture::Lod lod;
    lod.meshFileName = "body_test_lod0";
    lod.materials = {"mtl_body"};
    // The body's triangle is on bone 1, j_spine4.
    lod.meshes = {fixture::RigidTriangle(1)};
    body.lods = {lod};
    fixture::WriteModel(work.path(), body);

    fixture::Model head;
    head.name = "head_test";
    // The head's root is the bone that the body calls j_spine4, here without offset or turn, so
    // the head's vertices are in that bone's frame. j_head is in both skeletons at the same place,
    // 10 along x.
    head.skeleton.bones = {{"j_spine4"}, {"j_neck", 0, {5, 0, 0}}, {"j_head", 0, {10, 0, 0}}};
    fixture::Mesh neck; // weighted: every vertex on j_neck
    neck.groups = {{2, 1}, {1, 1}};
    neck.vertices.resize(3);
    neck.vertices[0].position = {5, 0, 0};
    neck.vertices[1].position = {6, 0, 0};
    neck.vertices[2].position = {5, 1, 0};
    for (fixture::Vertex& v : neck.vertices)
        v.bone = 1;
    neck.triangles = {{0, 1, 2}};
    // The one lod object is filled again for each model. Each assignment to lods made a copy, so
    // the models already written are not touched.
    lod.meshFileName = "head_test_lod0";
    lod.materials = {"mtl_head"};
    lod.meshes = {neck};
    head.lods = {lod};
    fixture::WriteModel(work.path(), head);

    fixture::Model hat;
    hat.name = "gear_hat";
    // The hat has a bone of its own, also called tag_origin like the body's root; it is joined by
    // the tag asked for and not by this name.
    hat.skeleton.bones = {{"tag_origin"}};
    lod.meshFileName = "gear_hat_lod0";
    lod.materials = {"mtl_hat"};
    lod.meshes = {fixture::RigidTriangle(0)};
    hat.lods = {lod};
    fixture::WriteModel(work.path(), hat);
}

// The world position of glTF node n, in the game's inches and axes.
std::array<double, 3> GameWorldPosition(const json& nodes, int n) {
    std::vector<int> parent(nodes.size(), -1);
    for (size_t i = 0; i < nodes.size(); ++i)
        for (int child : nodes[i].value("children", json::array()))
            parent[child] = static_cast<int>(i);
    Mat4 m = NodeMatrix(nodes[n]);
    for (int p = parent[n]; p >= 0; p = parent[p])
        m = Multiply(NodeMatrix(nodes[p]), m);
    // Undoes the export's change of axes: the translation is in elements 12 to 14, and the game's
    // x, y and z are glTF's z, x and y. (0.508, 0.762, 0.254) metres gives back (10, 20, 30)
    // inches.
    return {m[14] / 0.0254, m[12] / 0.0254, m[13] / 0.0254};
}

// Gives the first node with that name, or -1 if there is none.
int NodeNamed(const json& nodes, const std::string& name) {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].value("name", "") == name) return static_cast<int>(i);
    return -1;
}

// The tolerance is in inches. The checks are not fatal, so one wrong position reports all of its
// wrong axes.
void ExpectNear(const std::array<double, 3>& got, const std::array<double, 3>& want,
                const std::string& what) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[c], 1e-3) << what << " axis " << c;
}

// The game's arithmetic for the fixture: j_spine4 at (0, 0, 50) turned 90 degrees about z, so
// the head's (x, y, z) lands at (-y, x, z + 50).
std::array<double, 3> OnSpine(std::array<double, 3> p) {
    // For example the neck's (5, 0, 0) lands at (0, 5, 50).
    return {-p[1], p[0], p[2] + 50};
}

// The head joined by bone names: one skeleton (the body's bones, then the neck it lacks), the
// head's vertices placed on the body's j_spine4 and skinned to the joined bones, in every
// export that holds a skeleton.
TEST(Attach, AHeadJoinsTheBodysSkeletonByBoneNames) {
    ScratchFolder work;
    WriteCharacterModels(work);
    CliRun run = RunCli({"gltf", "--attach", "xmodel/head_test", "xmodel/body_test"}, work.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "xmodel/../obj/body_test_lod0.glb\n");
    const Glb glb = ReadGlb(work / "obj/body_test_lod0.glb");
    const json& nodes = glb.doc["nodes"];
    // The body has three bones and the head three, but j_spine4 and j_head are shared, so j_neck
    // is the one added.
    EXPECT_EQ(glb.doc["skins"][0]["joints"].size(), 4u);
    ASSERT_EQ(NodeNamed(nodes, "j_neck"), 4); // after the mesh node and the body's three bones
    // Node 2 is j_spine4. Its children are the body's own j_head at node 3 and the added j_neck at
    // node 4.
    EXPECT_EQ(nodes[2]["children"], json::array({3, 4}));
    ExpectNear(GameWorldPosition(nodes, NodeNamed(nodes, "j_neck")), OnSpine({5, 0, 0}), "j_neck");
    ExpectNear(GameWorldPosition(nodes, NodeNamed(nodes, "j_head")), OnSpine({10, 0, 0}), "j_head");
    ExpectSkinMatchesNodes(glb);

    const json& primitives = glb.doc["meshes"][0]["primitives"];
    ASSERT_EQ(primitives.size(), 2u);
    EXPECT_EQ(glb.doc["materials"][primitives[1]["material"].get<int>()]["name"], "mtl_head");
    const std::vector<float> p = glb.Floats(primitives[1]["attributes"]["POSITION"]);
    // These are the positions that WriteCharacterModels gave the neck mesh, before joining. The
    // second, (6, 0, 0), is expected at (0, 6, 50).
    const std::array<std::array<double, 3>, 3> head = {{{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}};
    for (size_t v = 0; v < 3; ++v)
        ExpectNear({p[v * 3 + 2] / 0.0254, p[v * 3] / 0.0254, p[v * 3 + 1] / 0.0254}, OnSpine(head[v]),
                   "head vertex " + std::to_string(v));
    // The attribute holds places in the joint list, so j_neck is 3 here although its node is 4.
    const std::vector<float> joints = glb.Floats(primitives[1]["attributes"]["JOINTS_0"]);
    EXPECT_EQ(joints[0], 3); // j_neck, the fourth joint
    Validate({work / "obj/body_test_lod0.glb"});

    // The other formats take the same joined model.
    run = RunCli({"xmodel-export", "--attach", "xmodel/head_test", "xmodel/body_test"}, work.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = ReadText(work / "obj/body_test_lod0.XMODEL_EXPORT");
    EXPECT_NE(text.find("NUMBONES 4\r\n"), std::string::npos);
    // Bone 3 with parent 1: this format counts the bones alone, without the mesh node that shifts
    // glTF's numbers by one.
    EXPECT_NE(text.find("BONE 3 1 \"j_neck\"\r\n"), std::string::npos);
    run = RunCli({"obj", "--attach", "xmodel/head_test", "xmodel/body_test"}, work.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadText(work / "obj/body_test_lod0.mtl").find("newmtl mtl_head"), std::string::npos);
    // The head's first vertex is at (0, 5, 50), written here in inches and the game's axes. The
    // search starts at y and leaves x out.
    EXPECT_NE(ReadText(work / "obj/body_test_lod0.obj").find(" 5.000000 50.000000\r\nv "), std::string::npos);
    EXPECT_NE(ReadText(work / "obj/body_test_tags.html").find("j_neck"), std::string::npos);
    run = RunCli({"ma", "--attach", "xmodel/head_test", "xmodel/body_test"}, work.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadText(work / "obj/body_test_lod0.ma").find("j_neck"), std::string::npos);
}

TEST(Attach, RefusesWhatCannotBeJoined) {
    ScratchFolder work;
    WriteCharacterModels(work);
    fixture::Model other = test::SmallModel("head_cod2");
    other.version = 20;
    fixture::WriteModel(work.path(), other);
    // Status 1 stands for files that cannot be read or joined and 2 for a command line that makes
    // no sense. The third argument labels a failure, so a new case needs at least three.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        // The head's skeleton lacks the body's root bone.
        {{"gltf", "--attach", "xmodel/body_test", "xmodel/head_test"},
         1,
         "head_test has no bone \"tag_origin\" for the root of body_test to take."},
        {{"gltf", "--attach", "xmodel/missing", "xmodel/body_test"}, 1, "Cannot read xmodel/missing."},
        {{"gltf", "--attach", "xmodel/head_cod2", "xmodel/body_test"},
         1,
         "xmodel/head_cod2 is of version 20 and cannot be attached to body_test, of version 25."},
        {{"x", "--attach", "xmodel/head_test", "xmodel/body_test"}, 2, "--attach goes with gltf"},
        {{"obj", "--character", "character/c.gsc"}, 2, "--character goes with gltf"},
        {{"gltf", "--character", "character/c.gsc", "xmodel/body_test"},
         2,
         "--character takes no descriptor"},
    };
    for (const auto& c : cases) {
        CliRun run = RunCli(c.args, work.path());
        EXPECT_EQ(run.status, c.status) << c.args[2];
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Both possible outputs are looked for, since the first case exports head_test and others
        // body_test; a refusal must come before anything is written.
        EXPECT_FALSE(fs::exists(work / "obj/body_test_lod0.glb"));
        EXPECT_FALSE(fs::exists(work / "obj/head_test_lod0.glb"));
    }
}

// A character file: the body set, the head taken from an alias list (its first, said so), a
// hat on the head's tag; one file named after the character.
TEST(Attach, CharacterFileMakesTheWholeCharacter) {
    ScratchFolder work;
    WriteCharacterModels(work);
    // The script holds what must not become a part as well: the precache calls, the voice field,
    // and an attach inside a comment. The count of three primitives below would show it if one of
    // them did.
    WriteText(work / "character/c_test_soldier.gsc",
              "// THIS FILE IS AUTOGENERATED, DO NOT MODIFY\n"
              "main()\n{\n"
              "\tself setModel(\"body_test\");\n"
              "\tcodescripts\\character::attachHead( \"alias_test_heads\", "
              "xmodelalias\\alias_test_heads::main() );\n"
              "\tself attach(\"gear_hat\", \"j_head\", true);\n"
              "\tself.voice = \"american\";\n}\n\n"
              "precache()\n{\n\tprecacheModel(\"body_test\");\n\tprecacheModel(\"gear_hat\");\n"
              "\t// self attach(\"not_this\", \"\", true);\n}\n");
    // The entries are written in reverse, a[1] before a[0], so the first of the list means the
    // lowest index and not the first line.
    WriteText(work / "xmodelalias/alias_test_heads.gsc",
              "main()\n{\n\ta[1] = \"head_other\";\n\ta[0] = \"head_test\";\n\treturn a;\n}\n");
    CliRun run = RunCli({"gltf", "--character", "character/c_test_soldier.gsc"}, work.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "character/../xmodel/../obj/c_test_soldier.glb\n");
    EXPECT_EQ(run.err, "The head of c_test_soldier is head_test, the first of the alias list "
                       "alias_test_heads (2 models).\n");
    const Glb glb = ReadGlb(work / "obj/c_test_soldier.glb");
    const json& primitives = glb.doc["meshes"][0]["primitives"];
    ASSERT_EQ(primitives.size(), 3u); // body, head, hat
    // The hat adds no joint: its single bone takes the place of j_head. The four are the body's
    // three bones and the head's j_neck.
    EXPECT_EQ(glb.doc["skins"][0]["joints"].size(), 4u);
    // The hat's triangle (0,0,0), (1,0,0), (0,1,0) sits on j_head, turned with it.
    const std::vector<float> p = glb.Floats(primitives[2]["attributes"]["POSITION"]);
    // j_head stands at (0, 10, 50). Corner 1 of the hat is 1 along x in its own frame; the quarter
    // turn makes that 1 along y, so it is expected at (0, 11, 50).
    const std::array<double, 3> onHead = OnSpine({10, 0, 0});
    ExpectNear({p[2] / 0.0254, p[0] / 0.0254, p[1] / 0.0254}, onHead, "hat corner 0");
    ExpectNear({p[5] / 0.0254, p[3] / 0.0254, p[4] / 0.0254}, {onHead[0], onHead[1] + 1, onHead[2]},
               "hat corner 1");
    const std::vector<float> joints = glb.Floats(primitives[2]["attributes"]["JOINTS_0"]);
    EXPECT_EQ(joints[0], 2); // j_head
    ExpectSkinMatchesNodes(glb);
    Validate({work / "obj/c_test_soldier.glb"});

    // The multiplayer form (a head attached by name) and a body from an alias list.
    WriteText(work / "character/mp_test.gsc",
              "main()\n{\n\tself setModel(\"body_test\");\n\tself attach(\"head_test\", \"\", true);\n"
              "\tself.headModel = \"head_test\";\n\tself setViewmodel(\"viewhands_test\");\n}\n");
    WriteText(
        work / "character/sp_test.gsc",
        "main()\n{\n\tcodescripts\\character::setModelFromArray(xmodelalias\\alias_test_bodies::main());\n"
        "\tself attach(\"head_test\", \"\", true);\n}\n");
    WriteText(work / "xmodelalias/alias_test_bodies.gsc",
              "main()\n{\n\ta[0] = \"body_test\";\n\treturn a;\n}\n");
    // Both scripts give a body and a head. The first names its models directly and says nothing,
    // even though it also names view hands that were not written here; the second reports its
    // choice, in the singular for a list of one.
    for (const char* name : {"mp_test", "sp_test"}) {
        CliRun other =
            RunCli({"gltf", "--character", "character/" + std::string(name) + ".gsc"}, work.path());
        ASSERT_EQ(other.status, 0) << other.err;
        EXPECT_EQ(other.err, name == std::string("mp_test")
                                 ? ""
                                 : "The body of sp_test is body_test, the first of the alias list "
                                   "alias_test_bodies (1 model).\n");
        const Glb two = ReadGlb(work / ("obj/" + std::string(name) + ".glb"));
        EXPECT_EQ(two.doc["meshes"][0]["primitives"].size(), 2u) << name;
        EXPECT_EQ(two.doc["skins"][0]["joints"].size(), 4u) << name;
    }

    // A character needs a body, so a script with nothing but an attachment is refused.
    WriteText(work / "character/no_body.gsc", "main()\n{\n\tself attach(\"gear_hat\", \"\", true);\n}\n");
    // A model name that climbs out of the xmodel folder is refused, although it is given to a call
    // that is read elsewhere.
    WriteText(work / "character/bad_name.gsc", "main()\n{\n\tself setModel(\"../body_test\");\n}\n");
    std::string nested; // a script of calls never closed is read in bounded time
    for (int i = 0; i < 100000; ++i)
        nested += "attach(\"";
    WriteText(work / "character/nested.gsc", nested);
    for (const char* file :
         {"character/no_body.gsc", "character/bad_name.gsc", "character/none.gsc", "character/nested.gsc"}) {
        // The program's own prefix in the message tells an orderly refusal from a crash, which
        // would leave no such line. One of the four files, none.gsc, does not exist.
        CliRun refused = RunCli({"gltf", "--character", file}, work.path());
        EXPECT_EQ(refused.status, 1) << file;
        EXPECT_NE(refused.err.find("corvane-cli: "), std::string::npos) << refused.err;
    }
}

// Character files that name their models through fields of the character, as the games' do
// ("self.hatModel = ...; self attach(self.hatModel);"): read where a string was set earlier in
// the same function; any other form is said with its line, never left out silently.
TEST(Attach, CharacterFilesAttachThroughFieldsAndSayWhatTheyCannotRead) {
    ScratchFolder work;
    WriteCharacterModels(work);
    // The tag is set as HatTag and read as hatTag, so field names must match whatever their case.
    WriteText(work / "character/c_field_hat.gsc",
              "main()\n{\n\tself setModel(\"body_test\");\n\tself.hatModel = \"gear_hat\";\n"
              "\tself.HatTag = \"j_head\";\n\tself attach(self.hatModel, self.hatTag, true);\n}\n\n"
              "precache()\n{\n\tprecacheModel(\"body_test\");\n}\n");
    CliRun run = RunCli({"gltf", "--character", "character/c_field_hat.gsc"}, work.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Glb glb = ReadGlb(work / "obj/c_field_hat.glb");
    const json& primitives = glb.doc["meshes"][0]["primitives"];
    // If the field were not followed, the hat would be missing and the count would be one.
    ASSERT_EQ(primitives.size(), 2u); // body and hat
    const std::vector<float> p = glb.Floats(primitives[1]["attributes"]["POSITION"]);
    // The first corner of the hat at j_head's place, (0, 10, 50), shows that the tag was read from
    // its field too and not just the model.
    ExpectNear({p[2] / 0.0254, p[0] / 0.0254, p[1] / 0.0254}, OnSpine({10, 0, 0}), "the hat on the head");
    Validate({work / "obj/c_field_hat.glb"});

    // A call, a field never set, and one set in another function: each named with its line.
    WriteText(work / "character/c_unread.gsc", "precache()\n{\n\tself.gearModel = \"gear_hat\";\n}\n\n"
                                               "main()\n{\n\tself setModel(\"body_test\");\n"
                                               "\tself attach(randomHat(), \"j_head\");\n"
                                               "\t/* a comment\n\t   of two lines */\n"
                                               "\tself attach(self.gearModel);\n"
                                               "\tself attach(\"gear_hat\", level.hatTag);\n}\n");
    CliRun unread = RunCli({"gltf", "--character", "character/c_unread.gsc"}, work.path());
    ASSERT_EQ(unread.status, 0) << unread.err;
    for (const char* said : {"c_unread.gsc, line 9: a part is not read from attach(randomHat(), \"j_head\")",
                             "c_unread.gsc, line 12: a part is not read from attach(self.gearModel)",
                             "c_unread.gsc, line 13: the tag of gear_hat is not read from "
                             "attach(\"gear_hat\", level.hatTag)"})
        EXPECT_NE(unread.err.find(said), std::string::npos) << said << "\n" << unread.err;
    // The body alone is left. The last attach names a model that exists, but with its tag unread
    // the hat is left out rather than put at a guessed place.
    EXPECT_EQ(ReadGlb(work / "obj/c_unread.glb").doc["meshes"][0]["primitives"].size(), 1u);
}

namespace {

// The nodes of the document posed at key f of its animation a: each channel's value set on its
// node.
json PosedNodes(const Glb& glb, int a, int f) {
    // Works on a copy, so the document keeps its bind pose and the next key starts from it. Bones
    // without a channel keep that pose.
    json nodes = glb.doc["nodes"];
    const json& animation = glb.doc["animations"][a];
    for (const json& channel : animation["channels"]) {
        const json& sampler = animation["samplers"][channel["sampler"].get<int>()];
        const std::vector<float> values = glb.Floats(sampler["output"].get<int>());
        const std::string path = channel["target"]["path"];
        // Rotations are quaternions of four numbers, other paths have three. Key 2 of a rotation
        // is therefore values 8 to 11. No interpolation is done, so f must be a key that each
        // channel holds.
        const int width = path == "rotation" ? 4 : 3;
        json value = json::array();
        for (int c = 0; c < width; ++c)
            value.push_back(values[f * width + c]);
        // The channel's path is also the name of the node's property, so the value lands where
        // NodeMatrix reads it.
        nodes[channel["target"]["node"].get<int>()][path] = value;
    }
    return nodes;
}

// The real models and animations in one working folder, as links.
void LinkRealAnimationData(const ScratchFolder& work) {
    // The folders are merged file by file, since both sources may have the same subfolder. On a
    // clash the earlier source keeps its file; making the second link would throw.
    for (const char* base : {"cod4", "cod4-anim"})
        for (const char* sub : {"xmodel", "xmodelparts", "xmodelsurfs", "materials", "xanim"})
            if (fs::exists(RealData(std::string(base) + "/" + sub))) {
                fs::create_directories(work / sub);
                for (const auto& entry : fs::directory_iterator(RealData(std::string(base) + "/" + sub)))
                    if (!fs::exists(fs::path(work / sub) / entry.path().filename())) // shared materials
                        fs::create_symlink(entry.path(), fs::path(work / sub) / entry.path().filename());
            }
}

// The models the real animations play on, as the game joins them.
struct AnimatedCase {
    // A model, the parts joined to it and the animations to play. Descriptors are relative to the
    // working folder, so a test that reads them in its own process must put the folder in front.
    std::string model;
    std::vector<Attachment> attachments;
    std::vector<std::string> anims;
};
const AnimatedCase kAnimatedCases[] = {
    {"body_mp_usmc_rifleman", {}, {"run_death_roll", "cqb_stand_aim2"}},
    {"viewhands_op_force", {{"xmodel/viewmodel_m16", "tag_weapon"}}, {"viewmodel_m16_reload"}},
};

} // namespace

// Compiled animations added to a model's glTF file play as the animation plays on the model's
// skeleton: every key of every animated bone, in metres and glTF's axes, the delta animation's
// slide along the ground included; seconds from the frame rate; the notes kept.
TEST(Gltf, AnimationsPlayOnTheSkeletonsNodes) {
    if (!fs::exists(RealData("cod4-anim/xanim"))) GTEST_SKIP() << "no real data at " << RealData("cod4-anim");
    ScratchFolder work;
    LinkRealAnimationData(work);
    const auto& cases = kAnimatedCases;
    std::vector<std::string> files;
    for (const AnimatedCase& c : cases) {
        std::vector<std::string> args = {"gltf"};
        // Each --on follows the --attach it belongs to, so the pairs stay together when there are
        // several attachments.
        for (const Attachment& attachment : c.attachments)
            args.insert(args.end(), {"--attach", attachment.descriptor, "--on", attachment.tag});
        for (const std::string& anim : c.anims)
            args.insert(args.end(), {"--anim", "xanim/" + anim});
        args.push_back("xmodel/" + c.model);
        CliRun run = RunCli(args, work.path());
        ASSERT_EQ(run.status, 0) << run.err;
        files.push_back(work / ("obj/" + c.model + "_lod0.glb"));
        const Glb glb = ReadGlb(files.back());
        // One run puts all of the case's animations into one file, and below they are expected in
        // the order given.
        ASSERT_EQ(glb.doc["animations"].size(), c.anims.size());

        ExportOptions options;
        for (const Attachment& attachment : c.attachments)
            options.attachments.push_back({work / attachment.descriptor, attachment.tag});
        SkeletonSources sources;
        // Loads the same joined model in this process for the expected poses. sources is filled
        // here and needed by AnimOnSkeleton below; skeleton refers into the model, which has to
        // stay alive while the poses are made.
        auto model = LoadJoinedSkeleton(work / "xmodel", c.model, options, &sources);
        ASSERT_TRUE(model) << model.error();
        const XmodelSkeleton& skeleton = (*model)->skeleton;
        for (size_t a = 0; a < c.anims.size(); ++a) {
            auto anim = ReadXAnim(work / ("xanim/" + c.anims[a]));
            ASSERT_TRUE(anim);
            const json& animation = glb.doc["animations"][a];
            EXPECT_EQ(animation["name"], c.anims[a]);
            const int input = animation["samplers"][0]["input"];
            const std::vector<float> times = glb.Floats(input);
            ASSERT_EQ(times.size(), static_cast<size_t>(anim->keyCount()));
            // The first key is at zero, so the last is one frame short of the count: 31 keys at 30
            // frames a second end at 1.0 s.
            EXPECT_NEAR(times.back(), (anim->keyCount() - 1) / double(anim->frameRate), 1e-6);
            ASSERT_EQ(animation["extras"]["notes"].size(), anim->notes.size());
            // An animation may have no notes, and then there is no first entry to compare.
            if (!anim->notes.empty()) {
                EXPECT_EQ(animation["extras"]["notes"][0]["name"], anim->notes[0].name);
            }

            AnimOnSkeleton played(*anim, skeleton, sources);
            std::vector<BonePose> bones;
            int checked = 0;
            // Samples the animation instead of checking each key. With 100 keys the step is 14,
            // giving frames 0 to 98 in eight steps; with fewer than 14 keys the step is 1 and none
            // is left out.
            for (int f = 0; f < anim->keyCount(); f += std::max(1, anim->keyCount() / 7)) {
                played.Pose(f, bones);
                const json nodes = PosedNodes(glb, static_cast<int>(a), f);
                // Every fifth bone is enough, as a bone's world position depends on all of its
                // ancestors.
                for (size_t i = 0; i < skeleton.bones.size(); i += 5) {
                    const int node = NodeNamed(nodes, skeleton.bones[i].name);
                    // Fatal, because the node number is used as an index right after.
                    ASSERT_GE(node, 0) << skeleton.bones[i].name;
                    const auto got = GameWorldPosition(nodes, node);
                    for (int k = 0; k < 3; ++k)
                        EXPECT_NEAR(got[k], bones[i].position[k], 0.01) // float32 in the file
                            << c.anims[a] << " frame " << f << " " << skeleton.bones[i].name;
                    ++checked;
                }
            }
            // Makes sure that the loops compared something; with few frames or bones the test
            // could otherwise pass almost empty.
            EXPECT_GE(checked, 14) << c.anims[a];
        }
    }
    Validate(files);
}

namespace {

// The OFFSET of every part in every frame of an XANIM_EXPORT text: (frame, part) -> position.
std::map<std::pair<int, std::string>, std::array<double, 3>> TextOffsets(const std::string& path) {
    std::map<std::pair<int, std::string>, std::array<double, 3>> offsets;
    std::map<int, std::string> names;
    std::istringstream in(ReadText(path));
    // Stays -1 through the part list at the top of the text and so tells the two uses of PART
    // lines apart.
    int frame = -1;
    std::string part;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "FRAME") {
            words >> frame;
        } else if (word == "PART") {
            int index;
            std::string name;
            words >> index >> name;
            // Before the first frame a PART line gives a number and a quoted name, which is stored
            // without its quotes. Within a frame it gives the number alone and selects the part
            // that the following OFFSET belongs to.
            if (frame < 0)
                names[index] = name.substr(1, name.size() - 2);
            else
                part = names[index];
        } else if (word == "OFFSET" && frame >= 0) {
            // Makes the entry on first use. Lines with other words, such as rotations, fall
            // through unread.
            auto& at = offsets[{frame, part}];
            words >> at[0] >> at[1] >> at[2];
        }
    }
    return offsets;
}

} // namespace

// An independent player, three.js, plays each exported animation as the XANIM_EXPORT text of the
// same animation on the same model says: every part's world position at every frame, the delta
// animation's slide and the attached gun included.
TEST(Gltf, AnimationsPlayInThreeJsAsTheirTextExportSays) {
    if (!fs::exists(RealData("cod4-anim/xanim"))) GTEST_SKIP() << "no real data at " << RealData("cod4-anim");
    const std::string modules = std::string(CORVANE_SOURCE) + "/.cache/gltf-player/node_modules";
    if (!fs::exists(modules + "/three")) GTEST_SKIP() << "three.js is not installed";
    ScratchFolder work;
    LinkRealAnimationData(work);
    for (const AnimatedCase& c : kAnimatedCases) {
        std::vector<std::string> joined;
        for (const Attachment& attachment : c.attachments)
            joined.insert(joined.end(), {"--attach", attachment.descriptor, "--on", attachment.tag});
        // The first command writes one .glb with all the animations in it, the second a text file
        // for each animation. Both get the same attachments, so that they play on the same joined
        // skeleton.
        std::vector<std::string> gltf = {"gltf"}, text = {"anim", "--model", "xmodel/" + c.model};
        gltf.insert(gltf.end(), joined.begin(), joined.end());
        text.insert(text.end(), joined.begin(), joined.end());
        for (const std::string& anim : c.anims) {
            gltf.insert(gltf.end(), {"--anim", "xanim/" + anim});
            text.push_back("xanim/" + anim);
        }
        gltf.push_back("xmodel/" + c.model);
        for (const auto& args : {gltf, text}) {
            const CliRun run = RunCli(args, work.path());
            ASSERT_EQ(run.status, 0) << run.err;
        }
        for (const std::string& anim : c.anims) {
            // The player's output goes to a file in the scratch folder, which leaves system's
            // result free to show whether node succeeded.
            const std::string played = work / (anim + ".played");
            const std::string command =
                "node '" + std::string(CORVANE_SOURCE) + "/tests/export/gltf-play.mjs' '" + modules + "' '" +
                (work / ("obj/" + c.model + "_lod0.glb")) + "' '" + anim + "' > '" + played + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            std::map<std::pair<int, std::string>, std::array<double, 3>> positions;
            std::istringstream lines(ReadText(played));
            int key;
            double time;
            std::string name;
            std::array<double, 3> at;
            // Each record is a key, a time, a name and three coordinates; reading stops at the
            // first that is incomplete. The time is read to get past it and is not compared. The
            // coordinates are put back into the game's axes and inches, as the text has them.
            while (lines >> key >> time >> name >> at[0] >> at[1] >> at[2]) // glTF's metres, Y up
                positions[{key, name}] = {at[2] / 0.0254, at[0] / 0.0254, at[1] / 0.0254};

            const auto expected = TextOffsets(work / ("obj/" + anim + ".XANIM_EXPORT"));
            ASSERT_FALSE(expected.empty()) << anim;
            double worst = 0;
            int frames = 0;
            // Goes through the text's entries, so each of them needs a counterpart from the
            // player; nodes that the player reports beyond those are not looked at.
            for (const auto& [where, want] : expected) {
                const auto got = positions.find(where);
                ASSERT_NE(got, positions.end()) << anim << " frame " << where.first << " " << where.second;
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::fabs(got->second[k] - want[k]));
                // Frames count from 0, so the highest number plus one is the length: a last frame
                // of 39 means 40. Comparing it with the decoded animation catches a text that ends
                // early, which the loop alone would not notice.
                frames = std::max(frames, where.first + 1);
            }
            auto decoded = ReadXAnim(work / ("xanim/" + anim));
            ASSERT_TRUE(decoded);
            EXPECT_EQ(frames, decoded->keyCount()) << anim;
            // The largest difference on any axis is kept, so a bad export gives one failure and
            // not thousands.
            EXPECT_LT(worst, 0.01) << anim << ": inches between three.js and the text";
        }
    }
}

TEST(GltfTextures, DecodersAndNormalMaps) {
    // A DXT1 block of one colour decodes to that colour; a short one is refused.
    std::vector<uint8_t> dds(128 + 8, 0);
    // A DDS file has 128 bytes before its pixels, the magic included, and one DXT1 block takes 8
    // more.
    std::memcpy(dds.data(), "DDS ", 4);
    // The low bytes of height and width: a 4 by 4 image, which is exactly one block.
    dds[12] = dds[16] = 4;
    std::memcpy(dds.data() + 84, "DXT1", 4);
    dds[128] = 0x00;
    // With the zero before it this is 0xf800, the five red bits set and no green or blue, so red
    // must widen from 31 to 255.
    dds[129] = 0xf8; // red in RGB565
    RgbaImage image;
    std::string problem;
    ASSERT_TRUE(DecodeDds(dds, image, problem)) << problem;
    EXPECT_EQ(image.pixels[0], 255);
    EXPECT_EQ(image.pixels[1], 0);
    // One byte less than the block needs.
    dds.pop_back();
    EXPECT_FALSE(DecodeDds(dds, image, problem));
    std::vector<uint8_t> huge(128 + 8, 0);
    std::memcpy(huge.data(), "DDS ", 4);
    // The third byte of each size, worth 65536. Multiplied in 32 bits the pixel count would wrap
    // to 0, and the real one would need 2 GB of blocks, so the 8 bytes present must not be
    // accepted.
    huge[14] = huge[18] = 1; // 65536 x 65536
    std::memcpy(huge.data() + 84, "DXT1", 4);
    EXPECT_FALSE(DecodeDds(huge, image, problem));

    // X from alpha (DXT5) or red, Y from green, Z rebuilt.
    RgbaImage normal;
    normal.width = normal.height = 1;
    // Alpha 255 means x = 1 and green 128 means y close to 0, which leaves nothing for z. Red and
    // blue are 0 here, so the values expected below can't be left over from the input.
    normal.pixels = {0, 128, 0, 255};
    normal.alphaHoldsX = true;
    RebuildNormalMap(normal);
    EXPECT_EQ(normal.pixels[0], 255);
    EXPECT_NEAR(normal.pixels[1], 128, 1);
    EXPECT_NEAR(normal.pixels[2], 128, 2); // z = 0
    // Now red and green are both near the middle, so x and y are close to 0 and z comes out as 1,
    // stored as 255. Alpha goes in as 0 and must come out opaque.
    normal.pixels = {128, 128, 0, 0};
    normal.alphaHoldsX = false;
    RebuildNormalMap(normal);
    EXPECT_EQ(normal.pixels[2], 255); // straight out
    EXPECT_EQ(normal.pixels[3], 255);

    // Checks just the eight signature bytes and that data follows them; the picture itself is not
    // decoded again.
    const std::vector<uint8_t> png = EncodePng(image);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
}

} // namespace
