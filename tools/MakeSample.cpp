// corvane-sample FOLDER
//
// Writes a small working folder to try the suite on: a version 25 model "sample_lamp" with two
// LODs, each with a rigid textured mesh (the base) and a weighted mesh (the arm) on a skeleton
// of four bones, its materials with colour, normal and specular maps, converted DDS images, and
// an item list; and the same lamp as a version 20 (CoD2), 62 (CoD BO) and 14 (CoD:UO) model and
// as CoD5 writes version 25.

#include "fixture/ModelFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

using namespace corvane::fixture;

namespace {

constexpr float kPi = 3.14159265f;

// A box of 24 vertices (four per side, so that each side has its own normal and uv square).
Mesh Box(float sx, float sy, float sz, uint16_t bone) {
    Mesh mesh;
    const float faces[6][3][3] = {
        // normal, then the two edge directions of the side
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    const float size[3] = {sx, sy, sz};
    for (const auto& face : faces) {
        uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
        for (int corner = 0; corner < 4; ++corner) {
            float a = (corner & 1) ? 1.f : -1.f, b = (corner & 2) ? 1.f : -1.f;
            Vertex v;
            for (int c = 0; c < 3; ++c) {
                v.normal[c] = face[0][c];
                v.position[c] = (face[0][c] + a * face[1][c] + b * face[2][c]) * size[c] * 0.5f;
            }
            v.position[2] += sz * 0.5f; // standing on the ground
            v.uv = {(a + 1) / 2, (b + 1) / 2};
            mesh.vertices.push_back(v);
        }
        mesh.triangles.push_back({first, uint16_t(first + 1), uint16_t(first + 3)});
        mesh.triangles.push_back({first, uint16_t(first + 3), uint16_t(first + 2)});
    }
    mesh.groups = {{static_cast<uint16_t>(mesh.vertices.size()), bone}};
    return mesh;
}

// A tube along z, its rings shared out over bones 1, 2 and 3 so that it bends with them.
Mesh Arm(int sides, int rings, float radius, float length) {
    Mesh mesh;
    for (int r = 0; r < rings; ++r) {
        uint8_t bone = static_cast<uint8_t>(1 + r * 3 / rings);
        for (int s = 0; s < sides; ++s) {
            float angle = 2 * kPi * s / sides;
            Vertex v;
            v.normal = {std::cos(angle), std::sin(angle), 0};
            v.position = {radius * std::cos(angle), radius * std::sin(angle), 8 + length * r / (rings - 1)};
            v.uv = {float(s) / sides, float(r) / (rings - 1)};
            v.bone = bone;
            v.extraWeights = (r % 2) ? 1 : 0;
            mesh.vertices.push_back(v);
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            uint16_t a = uint16_t(r * sides + s), b = uint16_t(r * sides + (s + 1) % sides);
            uint16_t c = uint16_t(a + sides), d = uint16_t(b + sides);
            mesh.triangles.push_back({a, b, d});
            mesh.triangles.push_back({a, d, c});
        }
    // Consecutive runs of vertices per bone.
    for (int bone = 1; bone <= 3; ++bone) {
        uint16_t count = 0;
        for (const Vertex& v : mesh.vertices)
            count += v.bone == bone;
        if (count) mesh.groups.push_back({count, static_cast<uint16_t>(bone)});
    }
    return mesh;
}

// A 4 x 4 uncompressed DDS image of one colour.
std::vector<uint8_t> SmallDds(uint32_t argb) {
    Bytes b;
    b.u32(0x20534444).u32(124).u32(0x100f).u32(4).u32(4).u32(16).u32(0).u32(1).zeros(44);
    b.u32(32).u32(0x41).u32(0).u32(32).u32(0xff0000).u32(0xff00).u32(0xff).u32(0xff000000);
    b.u32(0x1000).zeros(16);
    for (int i = 0; i < 16; ++i)
        b.u32(argb);
    return b.data;
}

// A 4 x 4 uncompressed 32-bit TGA image of one colour (version 14 skins).
std::vector<uint8_t> SmallTga(uint32_t argb) {
    Bytes b;
    b.u8(0).u8(0).u8(2).zeros(5).u16(0).u16(0).u16(4).u16(4).u8(32).u8(8);
    for (int i = 0; i < 16; ++i)
        b.u32(argb);
    return b.data;
}

// Version 14 meshes are triangle strips: here one strip of three indices per triangle.
Mesh AsStrips(Mesh mesh) {
    for (const auto& t : mesh.triangles)
        mesh.strips.push_back({t[0], t[1], t[2]});
    return mesh;
}

// A quaternion (x, y, z, w) and what it does.
using Quaternion = std::array<double, 4>;
Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}
std::array<float, 3> Rotate(const Quaternion& q, const std::array<double, 3>& v) {
    const Quaternion turned = Multiply(Multiply(q, {v[0], v[1], v[2], 0}), {-q[0], -q[1], -q[2], q[3]});
    return {float(turned[0]), float(turned[1]), float(turned[2])};
}

// Where each bone stands in the bind pose: its rotation chained down the skeleton (w the
// positive rest of the stored x, y, z) and its position.
struct BonePose {
    Quaternion rotation{0, 0, 0, 1};
    std::array<double, 3> position{};
};
std::vector<BonePose> BindPose(const Skeleton& skeleton) {
    std::vector<BonePose> poses(skeleton.bones.size());
    for (size_t b = skeleton.roots; b < poses.size(); ++b) {
        const Bone& bone = skeleton.bones[b];
        Quaternion own{bone.rotation[0] / 32767.0, bone.rotation[1] / 32767.0, bone.rotation[2] / 32767.0, 0};
        own[3] = std::sqrt(std::fabs(1 - own[0] * own[0] - own[1] * own[1] - own[2] * own[2]));
        const BonePose& parent = poses[bone.parent];
        poses[b].rotation = Multiply(parent.rotation, own);
        const std::array<float, 3> offset =
            Rotate(parent.rotation, {bone.offset[0], bone.offset[1], bone.offset[2]});
        for (int c = 0; c < 3; ++c)
            poses[b].position[c] = parent.position[c] + offset[c];
    }
    return poses;
}

// The lamp of version 25 written in another generation's files.
void WriteOtherGeneration(const std::string& folder, Model model, int version, const std::string& name) {
    model.version = version;
    model.name = name;
    model.cod5 = false;
    if (version != 62) model.physicsPreset.clear();
    if (version == 62) {
        model.physicsConstraints = "hinge";
        model.boSpecific = "sample";
    }
    // Versions 14 and 20 store positions relative to the owning bone.
    std::vector<std::array<float, 3>> bonePositions(model.skeleton.bones.size());
    for (size_t b = model.skeleton.roots; b < bonePositions.size(); ++b)
        for (int c = 0; c < 3; ++c)
            bonePositions[b][c] =
                model.skeleton.bones[b].offset[c] + bonePositions[model.skeleton.bones[b].parent][c];
    const std::vector<BonePose> poses = BindPose(model.skeleton);
    for (size_t i = 0; i < model.lods.size(); ++i) {
        Lod& lod = model.lods[i];
        if (version == 20)
            for (Mesh& mesh : lod.meshes)
                for (Vertex& v : mesh.vertices)
                    for (int c = 0; c < 3; ++c)
                        v.position[c] -= bonePositions[mesh.rigid() ? mesh.ownerBone() : v.bone][c];
        // Version 14 stores them in the bone's own frame: moved and turned with it (the lamp's
        // upper arm is turned).
        if (version == 14)
            for (Mesh& mesh : lod.meshes)
                for (Vertex& v : mesh.vertices) {
                    const BonePose& pose = poses[mesh.rigid() ? mesh.ownerBone() : v.bone];
                    const Quaternion back{-pose.rotation[0], -pose.rotation[1], -pose.rotation[2],
                                          pose.rotation[3]};
                    v.position =
                        Rotate(back, {v.position[0] - pose.position[0], v.position[1] - pose.position[1],
                                      v.position[2] - pose.position[2]});
                    v.normal = Rotate(back, {v.normal[0], v.normal[1], v.normal[2]});
                }
        lod.meshFileName = name + "_lod" + std::to_string(i);
        if (version == 20)
            for (std::string& material : lod.materials)
                material += "_cod2";
        if (version == 14) {
            lod.materials = {"lamp_base.tga", "lamp-arm.tga"};
            for (Mesh& mesh : lod.meshes)
                mesh = AsStrips(mesh);
            for (Vertex& v : lod.meshes[1].vertices)
                v.weightWord = v.extraWeights ? 1 : 0;
            lod.meshes[1].trailerRecords = 2;
        }
    }
    if (version == 14) model.lods.resize(std::min<size_t>(model.lods.size(), 3));
    WriteModel(folder, model);
}

void WriteSample(const std::string& folder) {
    Model model;
    model.name = "sample_lamp";
    model.bounds = {-8, -8, 0, 8, 8, 40};
    model.physicsPreset = "default";
    model.collisionLod = 1;

    Skeleton& skeleton = model.skeleton;
    skeleton.roots = 1;
    skeleton.bones = {
        {"tag_origin", 0, {}, {}, 0, {-8, -8, 0, 8, 8, 8}},
        {"j_arm_lower", 0, {0, 0, 8}, {0, 0, 0}, 1, {-2, -2, 0, 2, 2, 10}},
        {"j_arm_upper", 1, {0, 0, 10}, {0, 4240, 0}, 1, {-2, -2, 0, 2, 2, 10}},
        {"tag_light", 2, {0, 0, 10}, {0, 0, 0}, 2, {}},
    };

    Lod high{200,
             "sample_lamp_lod0",
             {"mtl_lamp_base", "mtl_lamp_arm"},
             {Box(16, 16, 8, 0), Arm(12, 7, 1.5f, 30)}};
    Lod low{1000,
            "sample_lamp_lod1",
            {"mtl_lamp_base", "mtl_lamp_arm"},
            {Box(16, 16, 8, 0), Arm(6, 3, 1.5f, 30)}};
    model.lods = {high, low};
    WriteModel(folder, model);

    const Material materials[] = {
        {"mtl_lamp_base",
         {{"colorMap", "lamp_base_col"}, {"normalMap", "lamp_base_nml"}, {"specularMap", "lamp_base_spec"}},
         "lamp_base_col"},
        {"mtl_lamp_arm",
         {{"colorMap", "~lamp_arm_col"}, {"normalMap", "lamp_arm_nml"}, {"specularMap", "lamp_arm_spec"}},
         "~lamp_arm_col"},
    };
    for (const Material& material : materials)
        WriteFile(folder + "/materials/" + material.name, MaterialFile(material));

    // Converted images; "~lamp_arm_col" was converted with tildes turned into '_'.
    const std::pair<const char*, uint32_t> images[] = {
        {"lamp_base_col", 0xff806040}, {"lamp_base_nml", 0xff8080ff}, {"lamp_base_spec", 0xff404040},
        {"_lamp_arm_col", 0xffc0c0c0}, {"lamp_arm_nml", 0xff8080ff},  {"lamp_arm_spec", 0xff606060},
    };
    for (auto [name, colour] : images)
        WriteFile(folder + "/images/" + name + ".dds", SmallDds(colour));

    WriteOtherGeneration(folder, model, 20, "sample_lamp_cod2");
    WriteOtherGeneration(folder, model, 62, "sample_lamp_bo");
    WriteOtherGeneration(folder, model, 14, "sample_lamp_uo");
    // The lamp as CoD5 writes version 25: one name more in the descriptor, nothing to say so.
    Model cod5 = model;
    cod5.name = "sample_lamp_cod5";
    cod5.cod5 = true;
    cod5.physicsConstraints = "lamp_hinge";
    for (size_t i = 0; i < cod5.lods.size(); ++i)
        cod5.lods[i].meshFileName = cod5.name + "_lod" + std::to_string(i);
    WriteModel(folder, cod5);
    // Version 20 material files have a layout of their own: the CoD2 lamp gets copies.
    for (Material material : materials) {
        material.version = 20;
        material.name += "_cod2";
        WriteFile(folder + "/materials/" + material.name, MaterialFile(material));
    }
    WriteFile(folder + "/skins/lamp_base.tga", SmallTga(0xff806040));
    WriteFile(folder + "/skins/lamp-arm.tga", SmallTga(0xffc0c0c0));

    const std::string itemList = "sample_lamp_lod0,1\nsample_lamp_bo_lod0,1\n";
    WriteFile(folder + "/itemdb.txt", std::vector<uint8_t>(itemList.begin(), itemList.end()));
}

} // namespace

int main(int argc, char** argv) {
    const char* const usage =
        "usage: corvane-sample FOLDER\n"
        "Writes the bundled sample working folder (the same lamp as a model of each of the\n"
        "four versions, and as CoD5 writes version 25) to FOLDER and prints the path of its\n"
        "first descriptor.\n";
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("corvane-sample " CORVANE_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    // A name that begins with a dash is an option mistyped, never a folder to make ("./-x" is one).
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        WriteSample(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvane-sample: %s\n", e.what());
        return 1;
    }
    std::printf("%s/xmodel/sample_lamp\n", argv[1]);
    return 0;
}
