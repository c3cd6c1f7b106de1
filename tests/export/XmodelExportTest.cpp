// The XMODEL_EXPORT text: read back as data, and compared with the artists' own exports of the
// M16 from which the real compiled model was built.

#include "TestSupport.h"

#include "export/ExportFormats.h"
#include "model/XmodelExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

using namespace corvane;
using test::ScratchFolder;

namespace fs = std::filesystem;

namespace {

using Vec = std::array<double, 3>;

XmodelExportFile Read(const std::string& path) {
    Result<XmodelExportFile> file = ReadXmodelExport(test::ReadText(path));
    EXPECT_TRUE(file) << path << ": " << file.error();
    return file ? *file : XmodelExportFile{};
}

double Distance(const Vec& a, const Vec& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// The frame of the artists' root bone, which the compiled files do not keep, applied to v.
Vec InRootFrame(const XmodelExportFile::Bone& root, const Vec& v) {
    Vec out{};
    for (int c = 0; c < 3; ++c)
        out[c] = v[0] * root.axes[0][c] + v[1] * root.axes[1][c] + v[2] * root.axes[2][c];
    return out;
}

struct Corner {
    Vec position;
    std::array<double, 2> uv;
};

std::vector<std::array<Corner, 3>> Triangles(const XmodelExportFile& file,
                                             const XmodelExportFile::Bone* root) {
    std::vector<std::array<Corner, 3>> triangles;
    for (const auto& face : file.faces) {
        std::array<Corner, 3> corners;
        for (int c = 0; c < 3; ++c) {
            const auto& corner = face.corners[c];
            Vec p = file.vertices[corner.vertex].offset;
            corners[c] = {root ? InRootFrame(*root, p) : p,
                          // The compiler clamps texture coordinates into 0..1.
                          {std::clamp(corner.uv[0], 0.0, 1.0), std::clamp(corner.uv[1], 0.0, 1.0)}};
        }
        triangles.push_back(corners);
    }
    return triangles;
}

// Within 0.015 units: the compiler moved a few vertices of the rifle by up to 0.013.
bool SameCorner(const Corner& a, const Corner& b) {
    return Distance(a.position, b.position) < 0.015 && std::fabs(a.uv[0] - b.uv[0]) < 0.002 &&
           std::fabs(a.uv[1] - b.uv[1]) < 0.002;
}

// The same corners in the same turning order, whichever corner comes first.
bool SameTriangle(const std::array<Corner, 3>& a, const std::array<Corner, 3>& b) {
    for (int shift = 0; shift < 3; ++shift)
        if (SameCorner(a[0], b[shift]) && SameCorner(a[1], b[(shift + 1) % 3]) &&
            SameCorner(a[2], b[(shift + 2) % 3]))
            return true;
    return false;
}

} // namespace

TEST(XmodelExport, TheM16MatchesTheArtistsExportsOfEveryLod) {
    if (!fs::exists(test::RealData("model_export"))) GTEST_SKIP() << "no real data at " << test::RealData("");
    ScratchFolder dir;
    test::LinkWorkingFolder(dir);
    ASSERT_TRUE(ExportFiles(ExportFormatOf("xmodel-export"), -1, dir / "xmodel", "weapon_m16_mp", {}));

    const std::pair<const char*, const char*> lods[] = {{"weapon_m16_mp_lod0", "weapon_m16_mp_high"},
                                                        {"weapon_m16_mp_lod1", "weapon_m16_mp_med"},
                                                        {"weapon_m16_mp_lod2", "weapon_m16_mp_low"}};
    for (const auto& [ours, theirs] : lods) {
        const XmodelExportFile mine = Read(dir / ("obj/" + std::string(ours) + ".XMODEL_EXPORT"));
        const XmodelExportFile artist =
            Read(test::RealData("model_export/" + std::string(theirs) + ".XMODEL_EXPORT"));
        ASSERT_EQ(mine.version, 6);
        ASSERT_FALSE(artist.bones.empty());
        const XmodelExportFile::Bone& root = artist.bones[0];

        // Bones by name, with the same parent, in the same place, turned the same way.
        std::map<std::string, const XmodelExportFile::Bone*> byName;
        for (const auto& bone : artist.bones)
            byName[bone.name] = &bone;
        ASSERT_EQ(mine.bones.size(), artist.bones.size()) << ours;
        for (const auto& bone : mine.bones) {
            ASSERT_TRUE(byName.count(bone.name)) << ours << ": " << bone.name;
            const auto& other = *byName[bone.name];
            const std::string parent = bone.parent < 0 ? "" : mine.bones[bone.parent].name;
            const std::string otherParent = other.parent < 0 ? "" : artist.bones[other.parent].name;
            EXPECT_EQ(parent, otherParent) << bone.name;
            if (bone.parent < 0) continue; // the root's frame is not in the compiled files
            EXPECT_LT(Distance(InRootFrame(root, bone.offset), other.offset), 0.01)
                << ours << ": " << bone.name;
            for (int a = 0; a < 3; ++a)
                EXPECT_LT(Distance(InRootFrame(root, bone.axes[a]), other.axes[a]), 0.001)
                    << ours << ": " << bone.name << " axis " << a;
        }

        // Every triangle of ours is one of theirs; the compiler dropped a few of theirs.
        const auto ourTriangles = Triangles(mine, &root);
        const auto theirTriangles = Triangles(artist, nullptr);
        std::vector<char> matched(theirTriangles.size(), 0);
        int unmatched = 0;
        for (const auto& triangle : ourTriangles) {
            bool found = false;
            for (size_t t = 0; t < theirTriangles.size() && !found; ++t)
                if (SameTriangle(triangle, theirTriangles[t])) found = (matched[t] = 1);
            unmatched += !found;
        }
        EXPECT_EQ(unmatched, 0) << ours << ": of " << ourTriangles.size() << " triangles";
        const long theirsMissing = std::count(matched.begin(), matched.end(), 0);
        std::printf("%s: %zu triangles, all among the artists' %zu; %ld of theirs not among ours\n", ours,
                    ourTriangles.size(), theirTriangles.size(), theirsMissing);
        EXPECT_LE(theirsMissing, 20) << ours;
    }
}

TEST(XmodelExport, WritesBonesWeightsTrianglesAndMaterials) {
    // A rigid mesh on bone 1 and a weighted mesh whose second vertex gives a quarter of its
    // weight to another bone.
    ScratchFolder dir;
    fixture::Model model = test::SmallModel("w");
    model.skeleton.bones = {{"tag_origin"}, {"j_arm", 0, {1, 2, 3}, {23170, 0, 0}}, {"j_hand", 1, {0, 1, 0}}};
    fixture::Mesh weighted;
    weighted.groups = {{2, 1}, {1, 2}};
    weighted.vertices.resize(3);
    weighted.vertices[0].bone = 1;
    weighted.vertices[1].bone = 2;
    weighted.vertices[1].extraWeights = 1; // the fixture writes bone 2 at 0x4000, a quarter
    weighted.vertices[2].bone = 2;
    weighted.vertices[2].position = {0, 5, 0};
    weighted.triangles = {{0, 1, 2}};
    model.lods[0].meshes = {fixture::RigidTriangle(1), weighted};
    model.lods[0].materials = {"mtl_a", "mtl_b"};
    fixture::WriteModel(dir.path(), model);

    test::CliRun run = test::RunCli({"xmodel-export", "xmodel/w"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "xmodel/../obj/w_lod0.XMODEL_EXPORT\n");
    const std::string text = test::ReadText(dir / "obj/w_lod0.XMODEL_EXPORT");
    EXPECT_NE(
        text.find(
            "\r\nMODEL\r\nVERSION 6\r\n\r\nNUMBONES 3\r\nBONE 0 -1 \"tag_origin\"\r\nBONE 1 0 \"j_arm\"\r\n"
            "BONE 2 1 \"j_hand\"\r\n\r\n"),
        std::string::npos);
    const XmodelExportFile file = Read(dir / "obj/w_lod0.XMODEL_EXPORT");

    // j_arm sits at its offset turned by nothing; j_hand's offset turned by j_arm's 90 degrees
    // about x: (0, 1, 0) becomes (0, 0, 1).
    ASSERT_EQ(file.bones.size(), 3u);
    EXPECT_LT(Distance(file.bones[1].offset, {1, 2, 3}), 1e-4);
    EXPECT_LT(Distance(file.bones[2].offset, {1, 2, 4}), 1e-3);
    EXPECT_LT(Distance(file.bones[2].axes[1], {0, 0, 1}), 1e-3);

    ASSERT_EQ(file.vertices.size(), 6u);
    for (int v = 0; v < 3; ++v) // the rigid mesh: all on bone 1
        EXPECT_EQ(file.vertices[v].weights, (std::vector<std::pair<int, double>>{{1, 1.0}})) << v;
    EXPECT_EQ(file.vertices[3].weights, (std::vector<std::pair<int, double>>{{1, 1.0}}));
    EXPECT_EQ(file.vertices[4].weights, (std::vector<std::pair<int, double>>{{2, 0.75}, {2, 0.25}}));
    EXPECT_LT(Distance(file.vertices[5].offset, {0, 5, 0}), 1e-6); // model space, as stored

    ASSERT_EQ(file.faces.size(), 2u);
    EXPECT_EQ(file.faces[1].object, 1);
    EXPECT_EQ(file.faces[1].material, 1);
    EXPECT_EQ(file.faces[1].corners[0].vertex, 3);
    EXPECT_EQ(file.faces[1].corners[2].vertex, 5);
    EXPECT_EQ(file.objects, (std::vector<std::string>{"Mesh0", "Mesh1"}));
    ASSERT_EQ(file.materials.size(), 2u);
    EXPECT_EQ(file.materials[1].name, "mtl_b");
}

TEST(XmodelExport, TheReaderRefusesWhatIsNoSuchFile) {
    for (const char* text :
         {"", "MODEL\nVERSION 6\nNUMBONES 99999999999\n", "MODEL\nVERSION 6\nNUMBONES 1\nBONE x\n",
          "MODEL\nVERSION 6\nNUMBONES 0\nNUMVERTS 1\nVERT 5\n"}) {
        Result<XmodelExportFile> file = ReadXmodelExport(text);
        EXPECT_FALSE(file) << text;
        EXPECT_NE(file.error().find("line"), std::string::npos);
    }
}

namespace {

using Matrix = std::array<Vec, 3>; // columns: the frame's x, y and z axes

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[c][r] = a[0][r] * b[c][0] + a[1][r] * b[c][1] + a[2][r] * b[c][2];
    return out;
}

Vec Apply(const Matrix& m, const Vec& v) {
    return {m[0][0] * v[0] + m[1][0] * v[1] + m[2][0] * v[2],
            m[0][1] * v[0] + m[1][1] * v[1] + m[2][1] * v[2],
            m[0][2] * v[0] + m[1][2] * v[1] + m[2][2] * v[2]};
}

// Maya's joint orientation in degrees, rotation order xyz: x turned first.
Matrix Orientation(const Vec& degrees) {
    const double k = 3.14159265358979323846 / 180;
    const double a = degrees[0] * k, b = degrees[1] * k, c = degrees[2] * k;
    const Matrix rx = {{{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}};
    const Matrix ry = {{{std::cos(b), 0, -std::sin(b)}, {0, 1, 0}, {std::sin(b), 0, std::cos(b)}}};
    const Matrix rz = {{{std::cos(c), std::sin(c), 0}, {-std::sin(c), std::cos(c), 0}, {0, 0, 1}}};
    return Multiply(rz, Multiply(ry, rx));
}

struct Joint {
    std::string parent;
    Vec translate{}, orient{};
    Vec worldPosition{};
    Matrix worldRotation{};
};

// The joints of a Maya scene in model space, placed as Maya places them.
std::map<std::string, Joint> Joints(const std::string& scene) {
    std::map<std::string, Joint> joints;
    std::vector<std::string> order;
    std::istringstream lines(scene);
    std::string line, current;
    while (std::getline(lines, line)) {
        char name[256], parent[256];
        double x, y, z;
        if (std::sscanf(line.c_str(), "createNode joint -n \"%255[^\"]\" -p \"%255[^\"]\"", name, parent) ==
            2) {
            current = name;
            joints[current].parent = parent;
            order.push_back(current);
        } else if (!current.empty() &&
                   std::sscanf(line.c_str(), "\tsetAttr \".t\" -type \"double3\" %lf %lf %lf", &x, &y, &z) ==
                       3) {
            joints[current].translate = {x, y, z};
        } else if (!current.empty() &&
                   std::sscanf(line.c_str(), "\tsetAttr \".jo\" -type \"double3\" %lf %lf %lf", &x, &y, &z) ==
                       3) {
            joints[current].orient = {x, y, z};
        } else if (line.rfind("createNode", 0) == 0) {
            current.clear();
        }
    }
    for (const std::string& name : order) { // parents come first in the scene
        Joint& joint = joints[name];
        Matrix parentRotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        Vec parentPosition{};
        if (auto parent = joints.find(joint.parent); parent != joints.end()) {
            parentRotation = parent->second.worldRotation;
            parentPosition = parent->second.worldPosition;
        }
        const Vec moved = Apply(parentRotation, joint.translate);
        for (int c = 0; c < 3; ++c)
            joint.worldPosition[c] = parentPosition[c] + moved[c];
        joint.worldRotation = Multiply(parentRotation, Orientation(joint.orient));
    }
    return joints;
}

} // namespace

TEST(XmodelExport, MayaJointsInTheTruePoseAreTheXmodelExportBones) {
    if (!fs::exists(test::RealData("cod4/xmodel"))) GTEST_SKIP() << "no real data at " << test::RealData("");
    ScratchFolder dir;
    test::LinkWorkingFolder(dir);
    for (const char* model : {"weapon_m16_mp", "body_mp_usmc_rifleman"}) {
        test::CliRun maya = test::RunCli({"ma", "--true-pose", "xmodel/" + std::string(model)}, dir.path());
        ASSERT_EQ(maya.status, 0) << maya.err;
        ASSERT_EQ(test::RunCli({"xmodel-export", "xmodel/" + std::string(model)}, dir.path()).status, 0);
        // The first file printed is LOD 0's MEL script, beside its scene.
        const std::string lod0 = fs::path(maya.out.substr(0, maya.out.find('\n'))).stem().string();
        const auto joints = Joints(test::ReadText(dir / ("obj/" + lod0 + ".ma")));
        const XmodelExportFile bones = Read(dir / ("obj/" + std::string(model) + "_lod0.XMODEL_EXPORT"));
        ASSERT_EQ(joints.size(), bones.bones.size()) << model;
        for (const auto& bone : bones.bones) {
            ASSERT_TRUE(joints.count(bone.name)) << bone.name;
            const Joint& joint = joints.at(bone.name);
            EXPECT_LT(Distance(joint.worldPosition, bone.offset), 0.01) << model << ": " << bone.name;
            for (int a = 0; a < 3; ++a)
                EXPECT_LT(Distance(joint.worldRotation[a], bone.axes[a]), 0.001)
                    << model << ": " << bone.name;
        }
    }
}

TEST(XmodelExport, TagsAndHitBoxesInTheTruePose) {
    // j_arm turned 90 degrees about x; j_hand one unit along j_arm's y, so (0, 0, 1) from it.
    ScratchFolder dir;
    fixture::Model model = test::SmallModel("arm");
    model.skeleton.bones = {{"tag_origin"}, {"j_arm", 0, {1, 2, 3}, {23170, 0, 0}}, {"j_hand", 1, {0, 1, 0}}};
    model.skeleton.bones[1].hitBox = {0, 0, 0, 1, 2, 0.5f};
    fixture::WriteModel(dir.path(), model);

    ASSERT_EQ(test::RunCli({"tags", "xmodel/arm"}, dir.path()).status, 0);
    const std::string parts = test::ReadText(dir / "obj/arm_tags.html");
    ASSERT_EQ(test::RunCli({"tags", "--true-pose", "xmodel/arm"}, dir.path()).status, 0);
    const std::string truePose = test::ReadText(dir / "obj/arm_tags.html");
    // The summed offsets put the hand at (1, 3, 3); the true pose at (1, 2, 4), angles 0.
    EXPECT_NE(parts.find("(1.00, 3.00, 3.00)"), std::string::npos);
    EXPECT_NE(truePose.find("<td align='center'>(1.00, 2.00, 4.00)</td>"), std::string::npos) << truePose;
    EXPECT_NE(truePose.find("(90.00, 0.00, 0.00)"), std::string::npos); // j_arm's own turn

    // The hit box turned with j_arm: its far corner (1, 2, 0.5) lands at (1, -0.5, 2) from it.
    ASSERT_EQ(test::RunCli({"obj", "--hitboxes", "--true-pose", "xmodel/arm"}, dir.path()).status, 0);
    const std::string obj = test::ReadText(dir / "obj/arm_lod0.obj");
    // (The stored quaternion is 23170 / 32767, a little under a right angle's.)
    EXPECT_NE(obj.find("v 2.000000 1.499960 4.999990\r\n"), std::string::npos) << obj;
}

TEST(XmodelExport, Version14StripsBecomeTriangles) {
    // A strip of four corners holds two triangles, the second turned over so that both face
    // the same way; every version's files come out.
    ScratchFolder dir;
    fixture::Model model = test::SmallModel("uo");
    model.version = 14;
    fixture::Mesh strip = fixture::RigidTriangle();
    strip.groups = {{4, 0}};
    strip.vertices.resize(4);
    strip.strips = {{0, 1, 2, 3}};
    model.lods[0].meshes = {strip};
    model.lods[0].materials = {"skin.tga"};
    fixture::WriteModel(dir.path(), model);
    ASSERT_EQ(test::RunCli({"xmodel-export", "xmodel/uo"}, dir.path()).status, 0);
    const XmodelExportFile file = Read(dir / "obj/uo_lod0.XMODEL_EXPORT");
    ASSERT_EQ(file.faces.size(), 2u);
    const auto corners = [](const XmodelExportFile::Face& f) {
        return std::array<int, 3>{f.corners[0].vertex, f.corners[1].vertex, f.corners[2].vertex};
    };
    EXPECT_EQ(corners(file.faces[0]), (std::array<int, 3>{0, 1, 2}));
    EXPECT_EQ(corners(file.faces[1]), (std::array<int, 3>{2, 1, 3}));
    ASSERT_EQ(file.materials.size(), 1u);
    EXPECT_EQ(file.materials[0].image, "skin.tga");
}
