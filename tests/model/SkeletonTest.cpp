/*
 * Decodes skeletons made by the fixtures and checks names, parents, angles and the positions
 * summed along the bone chain. DecodeSkeleton gives either a skeleton or an error text, and the
 * Decode helper unwraps it for the tests that expect success. The later tests feed version 14
 * data, wrong parents, overlong names and cut or damaged bytes, to fix where the reader carries on
 * and where it refuses.
 */
#include "TestSupport.h"

#include "model/Skeleton.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;
using fixture::Bone;
using fixture::Skeleton;

namespace {

XmodelSkeleton Decode(const std::vector<uint8_t>& bytes, bool version14 = false) {
    auto skeleton = DecodeSkeleton(bytes, version14);
    EXPECT_TRUE(skeleton) << skeleton.error();
    // On failure the check has already noted the error, and an empty skeleton is returned; that is
    // why tests assert boneCount before they index the bones.
    return skeleton ? *skeleton : XmodelSkeleton{};
}

} // namespace

TEST(Skeleton, ConvertsStoredQuaternionsToDegrees) {
    // Only x, y and z are given and w follows from the unit length. For x = sin(45°), w is
    // cos(45°), and twice the half angle gives 90 degrees.
    struct Case {
        double x, y, z;
        double a0, a1, a2;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, 0}, // w about 0: a0 near pi, within 0.001 of K, so 0
        {std::sin(M_PI / 4), 0, 0, 90, 0, 0},
        {0, std::sin(M_PI / 8), 0, 0, 45, 0},
        {0, 0, std::sin(M_PI / 12), 0, 0, 30},
    };
    for (const Case& c : cases) {
        double angles[3];
        QuaternionToAngles(c.x, c.y, c.z, angles);
        EXPECT_NEAR(angles[0], c.a0, 1e-4);
        EXPECT_NEAR(angles[1], c.a1, 1e-4);
        EXPECT_NEAR(angles[2], c.a2, 1e-4);
    }
}

TEST(Skeleton, SumsOffsetsUpTheChainAndTurnsThemByTheParentsAngles) {
    Skeleton file;
    file.roots = 1;
    file.bones = {{"root"},
                  {"upper", 0, {1, 2, 3}, {23170, 0, 0}}, // 90 degrees about x
                  {"lower", 1, {0, 1, 0}},
                  {"side", 0, {5, 0, 0}}};
    XmodelSkeleton s = Decode(fixture::SkeletonFile(file));
    ASSERT_EQ(s.boneCount, 4);
    // The position is the plain sum (1, 2, 3) + (0, 1, 0) = (1, 3, 3). The parent's turn does not
    // enter it and shows only in rotatedOffset.
    EXPECT_EQ(s.bones[2].position[0], 1);
    EXPECT_EQ(s.bones[2].position[1], 3);
    EXPECT_EQ(s.bones[2].position[2], 3);
    EXPECT_EQ(s.bones[3].position[0], 5);
    EXPECT_NEAR(s.bones[1].angles[0], 90, 0.01);
    EXPECT_EQ(s.bones[2].rawRotation[0], 0);
    EXPECT_EQ(s.bones[1].rawRotation[0], 23170);
    // (0, 1, 0) turned 90 degrees about x: about (0, 0, 1).
    EXPECT_NEAR(s.bones[2].rotatedOffset[0], 0, 1e-6);
    EXPECT_NEAR(s.bones[2].rotatedOffset[1], 0, 1e-4);
    EXPECT_NEAR(s.bones[2].rotatedOffset[2], 1, 1e-6);
    EXPECT_EQ(s.bones[2].localOffset[1], 1);
}

TEST(Skeleton, ReadsRootsNamesAndPartClasses) {
    Skeleton file;
    file.roots = 1;
    file.bones = {{"only", 0, {}, {}, 7}};
    XmodelSkeleton one = Decode(fixture::SkeletonFile(file));
    ASSERT_EQ(one.boneCount, 1);
    EXPECT_EQ(one.bones[0].name, "only");
    EXPECT_EQ(one.bones[0].partClass, 7);
    EXPECT_EQ(one.bones[0].position[0], 0);

    // The fourth bone has an empty name and is read as tag_origin; the names after it must stay
    // with their own bones.
    file.bones = {{"b0"}, {"b1"}, {"b2"}, {""}, {"b4"}, {"b5"}};
    XmodelSkeleton named = Decode(fixture::SkeletonFile(file));
    EXPECT_EQ(named.bones[3].name, "tag_origin");
    EXPECT_EQ(named.bones[4].name, "b4");
    EXPECT_EQ(named.bones[5].name, "b5");
}

TEST(Skeleton, Version14ReadsAHitBoxAfterEveryName) {
    fixture::Bytes b;
    // The bytes are laid down by hand: version 14, the counts 0 and 2, then the names at once,
    // since no bone record stands between. Each name is followed by six floats, 24 bytes, and the
    // part classes come after the last box.
    b.u16(14).u16(0).u16(2).name("a");
    for (float v : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f})
        b.f32(v);
    b.name("").zeros(24).u8(9).u8(8);
    XmodelSkeleton s = Decode(b.data, true);
    ASSERT_EQ(s.boneCount, 2);
    EXPECT_EQ(s.bones[0].hitBox[5], 6);
    EXPECT_EQ(s.bones[1].name, "tag_origin");
    EXPECT_EQ(s.bones[0].partClass, 9);
    EXPECT_EQ(s.bones[1].partClass, 8);
}

TEST(Skeleton, AParentOutsideTheSkeletonBecomesTheRoot) {
    Skeleton file;
    // Parent 200 does not exist among two bones. It is replaced by 0, and the offset is still
    // added to the root's position.
    file.bones = {{"root"}, {"lost", 200, {1, 1, 1}}};
    XmodelSkeleton s = Decode(fixture::SkeletonFile(file));
    EXPECT_EQ(s.bones[1].parent, 0);
    EXPECT_EQ(s.bones[1].position[0], 1);
}

TEST(Skeleton, CutsNamesLongerThan255Characters) {
    Skeleton file;
    file.bones = {{std::string(300, 'k')}, {"next"}};
    file.roots = 2;
    XmodelSkeleton s = Decode(fixture::SkeletonFile(file));
    EXPECT_EQ(s.bones[0].name, std::string(255, 'k'));
    // The reader has to skip the 45 characters it cut, or the second name would start inside the
    // first.
    EXPECT_EQ(s.bones[1].name, "next");
}

TEST(Skeleton, TruncatedFilesReadZerosAndDamagedCountsAreRefused) {
    Skeleton file;
    file.bones = {{"root"}, {"child", 0, {1, 2, 3}}};
    auto bytes = fixture::SkeletonFile(file);
    bytes.resize(bytes.size() - 3); // part classes and the end of a name missing
    XmodelSkeleton cut = Decode(bytes);
    EXPECT_EQ(cut.boneCount, 2);
    EXPECT_EQ(cut.bones[1].name, "child"); // cut off by the end of the file
    EXPECT_EQ(cut.bones[1].partClass, 0);

    // The three inputs are a header that ends too early, 60000 bones in about 100 bytes, and two
    // counts of 65535. The last sum is 131070, which would wrap to 65534 in 16 bits.
    for (auto damaged :
         {std::vector<uint8_t>{25, 0, 1}, fixture::Bytes().u16(25).u16(60000).u16(0).zeros(100).data,
          fixture::Bytes().u16(25).u16(0xffff).u16(0xffff).data}) {
        auto s = DecodeSkeleton(damaged, false);
        EXPECT_FALSE(s);
        EXPECT_FALSE(s.error().empty());
    }
}

TEST(Skeleton, TheStandInSkeletonIsOneTagOrigin) {
    XmodelSkeleton s = OneBoneSkeleton();
    ASSERT_EQ(s.boneCount, 1);
    EXPECT_EQ(s.bones[0].name, "tag_origin");
}
