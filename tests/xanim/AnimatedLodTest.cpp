// An animation played on a loaded LOD, as the preview shows it: the meshes skinned to the pose
// and the skeleton posed.

#include "TestSupport.h"

#include "export/ExportFormats.h"
#include "xanim/AnimatedLod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace corvane;
namespace fs = std::filesystem;

namespace {

XmodelBone Bone(const char* name, uint8_t parent, float x) {
    XmodelBone bone;
    bone.name = name;
    bone.parent = parent;
    bone.position[0] = x;
    bone.truePosition[0] = x;
    return bone;
}

XmodelVertex Vertex(float x, int16_t bone) {
    XmodelVertex v;
    v.position[0] = x;
    v.normal[0] = 1;
    v.bone = bone;
    return v;
}

// A quarter turn about Z of the arm (bone 1, 10 inches out along X from the root).
XAnim QuarterTurn(uint16_t frames, bool looping) {
    XAnim anim;
    anim.frameCount = frames;
    anim.flags = looping ? XAnim::kLooping : 0;
    anim.kind = static_cast<uint8_t>(XAnimKind::Relative);
    anim.frameRate = 30;
    XAnimPart arm;
    arm.name = "j_arm";
    arm.rotations.frames = {0};
    arm.rotations.keys = {{0, 0, float(std::sqrt(0.5)), float(std::sqrt(0.5))}};
    XAnimPart other;
    other.name = "j_tail";
    anim.parts = {arm, other};
    return anim;
}

void ExpectAt(const float* got, float x, float y, const std::string& what) {
    EXPECT_NEAR(got[0], x, 1e-4) << what;
    EXPECT_NEAR(got[1], y, 1e-4) << what;
    EXPECT_NEAR(got[2], 0, 1e-4) << what;
}

} // namespace

TEST(AnimatedLod, SkinsWeightedAndRigidMeshesToThePose) {
    XmodelSkeleton skeleton;
    skeleton.boneCount = 2;
    skeleton.rootCount = 1;
    skeleton.bones = {Bone("j_root", 0, 0), Bone("j_arm", 0, 10)};

    XmodelMesh weighted;
    weighted.rigidBone = -1;
    weighted.vertices = {Vertex(20, 1), Vertex(5, 0), Vertex(20, 0), Vertex(7, 9)};
    XmodelVertex& half = weighted.vertices[2]; // half its own bone, half the arm
    half.extraWeightCount = 1;
    half.extraBones[0] = 1;
    half.extraWeights[0] = 0.5f;
    weighted.vertexCount = 4;
    XmodelMesh rigid; // in the bind pose as its bone's
    rigid.rigidBone = 1;
    rigid.rigidBonePosition[0] = 10;
    rigid.vertices = {Vertex(20, -1)};
    rigid.vertexCount = 1;
    const std::vector<XmodelMesh> meshes = {weighted, rigid};

    AnimatedLod played(QuarterTurn(10, false), meshes, skeleton);
    EXPECT_EQ(played.missingParts(), std::vector<std::string>{"j_tail"});
    played.PoseAt(0);
    const std::span<const XmodelMesh> posed = played.meshes();
    ASSERT_EQ(posed.size(), 2u);
    ExpectAt(posed[0].vertices[0].position, 10, 10, "on the arm: turned about its bone");
    ExpectAt(posed[0].vertices[0].normal, 0, 1, "its normal turned with it");
    ExpectAt(posed[0].vertices[1].position, 5, 0, "on the root: where it was");
    ExpectAt(posed[0].vertices[2].position, 15, 5, "half on each: halfway");
    ExpectAt(posed[0].vertices[3].position, 7, 0, "on a bone the skeleton lacks: where it was");
    ExpectAt(posed[1].vertices[0].position, 10, 10, "rigid: turned with its bone");
    // The rest meshes are left as they were.
    ExpectAt(meshes[0].vertices[0].position, 20, 0, "the rest mesh");

    // The skeleton as the preview draws it: positions and offsets from the parents.
    const XmodelBone& arm = played.skeleton().bones[1];
    ExpectAt(arm.position, 10, 0, "the arm's joint");
    ExpectAt(arm.localOffset, 10, 0, "the arm's offset");
}

TEST(AnimatedLod, FramesFollowTheClockAndStartAgain) {
    XmodelSkeleton skeleton;
    skeleton.boneCount = 1;
    skeleton.rootCount = 1;
    skeleton.bones = {Bone("j_root", 0, 0)};
    struct Case {
        bool looping;
        double seconds, frame;
    } cases[] = {
        {false, 0, 0},         {false, 0.1, 3},       {false, 9.5 / 30, 9}, // the last frame held
        {false, 11.0 / 30, 1}, {true, 9.5 / 30, 9.5}, {true, 11.0 / 30, 1}, // the end key is the first
        {false, -1, 0},
    };
    for (const Case& c : cases) {
        AnimatedLod played(QuarterTurn(10, c.looping), {}, skeleton);
        EXPECT_NEAR(played.FrameAt(c.seconds), c.frame, 1e-9) << c.looping << " " << c.seconds;
    }
    XAnim still = QuarterTurn(1, false);
    AnimatedLod one(still, {}, skeleton);
    EXPECT_EQ(one.FrameAt(5), 0);
}

// The rifleman rolling to his death: every frame's vertices are finite and the body keeps its
// size (no vertex flung away by a wrong bind pose).
TEST(AnimatedLod, RealCharacterKeepsItsShape) {
    const std::string model = test::RealData("cod4/xmodel/body_mp_usmc_rifleman");
    const std::string anim = test::RealData("cod4-anim/xanim/run_death_roll");
    if (!fs::exists(model) || !fs::exists(anim))
        GTEST_SKIP() << "no real data at " << model << " or " << anim;
    auto loaded = LoadJoinedSkeleton(fs::path(model).parent_path(), fs::path(model).filename(), {});
    ASSERT_TRUE(loaded) << loaded.error();
    CXmodel& body = **loaded;
    ASSERT_TRUE(body.LoadSurfaces(0, false));
    auto decoded = ReadXAnim(anim);
    ASSERT_TRUE(decoded) << decoded.error();
    AnimatedLod played(std::move(*decoded), body.loadedMeshes, body.skeleton);

    auto height = [](std::span<const XmodelMesh> meshes) {
        float low = 1e30f, high = -1e30f;
        bool finite = true;
        for (const XmodelMesh& mesh : meshes)
            for (const XmodelVertex& v : mesh.vertices) {
                finite = finite && std::isfinite(v.position[0]) && std::isfinite(v.position[1]) &&
                         std::isfinite(v.position[2]);
                low = std::min(low, v.position[2]);
                high = std::max(high, v.position[2]);
            }
        return finite ? high - low : -1.f;
    };
    auto extent = [](std::span<const XmodelMesh> meshes) {
        float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
        for (const XmodelMesh& mesh : meshes)
            for (const XmodelVertex& v : mesh.vertices)
                for (int a = 0; a < 3; ++a) {
                    low[a] = std::min(low[a], v.position[a]);
                    high[a] = std::max(high[a], v.position[a]);
                }
        return std::hypot(high[0] - low[0], high[1] - low[1], high[2] - low[2]);
    };
    const float standing = height(body.loadedMeshes);
    ASSERT_GT(standing, 60); // inches: a man
    const float size = extent(body.loadedMeshes);
    played.PoseAt(0);
    // The first frame of a run: still upright.
    EXPECT_GT(height(played.meshes()), 0.8f * standing);
    for (int f = 0; f < played.anim().keyCount(); ++f) {
        played.PoseAt(f);
        EXPECT_GT(height(played.meshes()), 0) << "frame " << f << ": a vertex is not finite";
        EXPECT_LT(extent(played.meshes()), 1.3f * size) << "frame " << f;
        EXPECT_GT(extent(played.meshes()), 0.5f * size) << "frame " << f;
    }
    // The last: lying on the ground.
    EXPECT_LT(height(played.meshes()), 0.5f * standing);
}
