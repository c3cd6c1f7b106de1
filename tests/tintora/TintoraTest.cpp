// The IWI to DDS conversion: header layouts, level sizes and order, the DDS header, output
// paths, failure texts and the reporter, a third-party reader's view of the files written,
// and the tintora program.

#include "tintora.h"
#include "IwiWriter.h"
#include "ScratchFolder.h"
#include "tintora/Conversion.h"
#include "tintora/DdsPath.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using namespace tintora;
using tintora::test::ExpectedBody;
using tintora::test::HeaderLength;
using tintora::test::IwiWriter;
using tintora::test::LevelMark;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t Field(const std::vector<uint8_t>& dds, size_t offset) {
    return DdsField(dds.data(), offset);
}

std::vector<uint8_t> Body(const std::vector<uint8_t>& dds) {
    return {dds.begin() + std::min(dds.size(), kDdsHeaderSize), dds.end()};
}

// A fresh folder per test, removed afterwards.
class TempFolder : public ::testing::Test {
  protected:
    corvane::test::ScratchFolder scratch_;
    fs::path dir = scratch_.path();
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string At(const std::string& name) const { return (dir / name).string(); }
};

// Collects what the library reports, and what it prints, for one call.
struct Reported {
    std::vector<std::string> texts;
    std::string stdoutText;
    int result = -1;
};

void Collect(const char* text, void* context) {
    static_cast<Reported*>(context)->texts.push_back(text);
}

Reported ConvertReporting(const std::string& path, int convertTildes = 0) {
    Reported reported;
    TintoraSetReporter(Collect, &reported);
    ::testing::internal::CaptureStdout();
    reported.result = Iwi2Dds(path.c_str(), convertTildes);
    reported.stdoutText = ::testing::internal::GetCapturedStdout();
    TintoraSetReporter(nullptr, nullptr);
    return reported;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Level counts

TEST(GetNumMips, CountsHalvingsRoundedUp) {
    struct Case {
        int w, h, mips;
    } cases[] = {
        {256, 64, 9}, {64, 256, 9},     {1, 1, 1},      {300, 20, 10},  {2, 1, 2},
        {3, 1, 3},    {1024, 1024, 11}, {65535, 1, 17}, {65536, 2, 17}, {0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNumMips(c.w, c.h), c.mips) << c.w << " x " << c.h;
}

// ---------------------------------------------------------------------------------------------
// Header layouts and single- or multi-level

// Each layout keeps format, width and height in its own place; a converted 4 x 2 ARGB8 file
// comes out 4 x 2 ARGB8 whatever the layout.
TEST(IwiHeader, EveryLayoutFindsItsFields) {
    for (uint8_t version : {uint8_t{6}, uint8_t{5}, uint8_t{8}, uint8_t{13}, uint8_t{27}}) {
        IwiWriter iwi(version, 1, 4, 2);
        iwi.Levels({32, 8, 4}).RealOffsets();
        if (version == 8) iwi.ByteAt(4, 7); // what would be "JPEG" in the basic layout
        MemoryConversion out = ConvertIwiBytes(iwi.bytes());
        ASSERT_EQ(out.failure, Failure::None) << "version " << int(version) << ": " << out.message;
        EXPECT_EQ(Field(out.dds, dds::kWidth), 4u) << int(version);
        EXPECT_EQ(Field(out.dds, dds::kHeight), 2u) << int(version);
        EXPECT_EQ(Field(out.dds, dds::kRgbBitCount), 32u) << int(version);
        EXPECT_EQ(Field(out.dds, dds::kMipMapCount), 3u) << int(version);
        EXPECT_EQ(Body(out.dds), ExpectedBody({32, 8, 4})) << int(version);
    }
}

TEST(IwiHeader, SingleLevelTests) {
    // A 1 x 1 ARGB8 texture padded to 100 bytes; only the offsets decide single or multi.
    struct Case {
        const char* what;
        uint8_t version;
        std::vector<std::pair<size_t, uint32_t>> words;
        bool single;
    } cases[] = {
        {"basic: distinct offsets", 6, {{12, 100}, {16, 96}, {20, 92}, {24, 88}}, false},
        {"basic: first two equal", 6, {{12, 96}, {16, 96}, {20, 92}, {24, 88}}, true},
        {"basic: file no longer than the second", 6, {{12, 100}, {16, 100}, {20, 92}, {24, 88}}, true},
        {"basic: second offset at the length", 6, {{12, 99}, {16, 100}, {20, 92}, {24, 88}}, true},
        {"v8: equal at 16 and 20", 8, {{16, 96}, {20, 96}, {24, 92}, {28, 88}}, true},
        {"v8: the second offset is at 20", 8, {{16, 96}, {20, 100}, {24, 92}, {28, 88}}, true},
        {"v8: the last offset is at 28", 8, {{16, 100}, {20, 96}, {24, 500}, {28, 88}}, false},
        {"v13: test 1 compares 12 and 16", 13, {{12, 96}, {16, 96}, {20, 92}, {24, 88}, {28, 84}}, true},
        {"v13: 16 and 20 equal is no test", 13, {{12, 97}, {16, 96}, {20, 96}, {24, 88}, {28, 84}}, false},
        {"v13: test 2 looks at 20 after realigning",
         13,
         {{12, 1}, {16, 2}, {20, 100}, {24, 88}, {28, 84}},
         true},
        {"v13: offset 16 past the end is no test",
         13,
         {{12, 1}, {16, 500}, {20, 92}, {24, 88}, {28, 84}},
         false},
        {"v27: equal at 32 and 36", 27, {{32, 96}, {36, 96}, {40, 92}, {44, 88}}, true},
        {"v27: equal at 12 and 16 is no test", 27, {{12, 96}, {16, 96}, {32, 99}, {36, 96}}, false},
        {"v27: file no longer than 36", 27, {{32, 99}, {36, 100}}, true},
        {"v27: no file-length test", 27, {{24, 5000}, {32, 99}, {36, 96}}, false},
    };
    for (const Case& c : cases) {
        IwiWriter iwi(c.version, 1, 1, 1);
        iwi.Levels({4}).PadTo(100);
        for (auto [offset, value] : c.words)
            iwi.U32At(offset, value);
        MemoryConversion out = ConvertIwiBytes(iwi.bytes());
        ASSERT_EQ(out.failure, Failure::None) << c.what << ": " << out.message;
        EXPECT_EQ(Field(out.dds, dds::kFlags), c.single ? 0x1007u : 0x21007u) << c.what;
        EXPECT_EQ(Field(out.dds, dds::kCaps), c.single ? 0x1000u : 0x401008u) << c.what;
        EXPECT_EQ(Field(out.dds, dds::kMipMapCount), c.single ? 0u : 1u) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// The DDS header

TEST(DdsHeader, FieldByField) {
    IwiWriter iwi(6, 1, 256, 64);
    std::vector<uint64_t> sizes;
    for (uint32_t w = 256, h = 64, i = 0; i < 9; ++i, w = std::max(w / 2, 1u), h = std::max(h / 2, 1u))
        sizes.push_back(uint64_t{w} * h * 4);
    iwi.Levels(sizes).RealOffsets();
    MemoryConversion out = ConvertIwiBytes(iwi.bytes());
    ASSERT_EQ(out.failure, Failure::None);

    std::vector<uint32_t> expected(32, 0);
    expected[0] = 0x20534444; // "DDS "
    expected[1] = 124;
    expected[2] = 0x21007;
    expected[3] = 64;
    expected[4] = 256;
    expected[7] = 9;
    expected[19] = 32;
    expected[20] = 0x41;
    expected[22] = 32;
    expected[23] = 0xFF0000;
    expected[24] = 0xFF00;
    expected[25] = 0xFF;
    expected[26] = 0xFF000000;
    expected[27] = 0x401008;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Field(out.dds, 4 * i), expected[i]) << "offset " << 4 * i;
    EXPECT_EQ(Body(out.dds), ExpectedBody(sizes));
}

TEST(DdsHeader, PixelFormatPerIwiFormat) {
    struct Case {
        uint8_t format;
        uint32_t pixelFlags;
        const char* fourCC;
        uint32_t bits, r, g, b, a, capsSingle;
    } cases[] = {
        {1, 0x41, "\0\0\0\0", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x1000},
        {2, 0x40, "\0\0\0\0", 24, 0xFF0000, 0xFF00, 0xFF, 0, 0x1000},
        {3, 0x41, "\0\0\0\0", 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0x1000},
        {4, 0x02, "\0\0\0\0", 8, 0, 0, 0, 0xFF, 0x1002},
        {5, 0x02, "\0\0\0\0", 8, 0, 0, 0, 0xFF, 0x1002},
        {11, 0x04, "DXT1", 0, 0, 0, 0, 0, 0x1000},
        {12, 0x04, "DXT3", 0, 0, 0, 0, 0, 0x1000},
        {13, 0x04, "DXT5", 0, 0, 0, 0, 0, 0x1000},
    };
    for (const Case& c : cases) {
        for (bool single : {true, false}) {
            IwiWriter iwi(6, c.format, 4, 4);
            iwi.Levels({64, 64, 64}); // enough bytes for any format's chain
            if (single)
                iwi.OffsetsInUse({10, 10, 10, 10});
            else
                iwi.RealOffsets();
            MemoryConversion out = ConvertIwiBytes(iwi.bytes());
            ASSERT_EQ(out.failure, Failure::None) << int(c.format);
            uint32_t fourCC;
            std::memcpy(&fourCC, c.fourCC, 4);
            EXPECT_EQ(Field(out.dds, dds::kPixelFormatSize), 32u);
            EXPECT_EQ(Field(out.dds, dds::kPixelFormatFlags), c.pixelFlags) << int(c.format);
            EXPECT_EQ(Field(out.dds, dds::kFourCC), fourCC) << int(c.format);
            EXPECT_EQ(Field(out.dds, dds::kRgbBitCount), c.bits) << int(c.format);
            EXPECT_EQ(Field(out.dds, dds::kRMask), c.r) << int(c.format);
            EXPECT_EQ(Field(out.dds, dds::kGMask), c.g) << int(c.format);
            EXPECT_EQ(Field(out.dds, dds::kBMask), c.b) << int(c.format);
            EXPECT_EQ(Field(out.dds, dds::kAMask), c.a) << int(c.format);
            EXPECT_EQ(Field(out.dds, dds::kCaps), single ? c.capsSingle : c.capsSingle + 0x400008)
                << int(c.format);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Levels: sizes, count and order

struct LevelCase {
    const char* what;
    uint8_t format;
    uint16_t w, h;
    bool single;
    std::vector<uint64_t> sizes; // largest first
    uint32_t mipMapCount;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.what;
}

class Levels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(Levels, CopiedLargestFirstWithTheirOwnSizes) {
    const LevelCase& c = GetParam();
    IwiWriter iwi(6, c.format, c.w, c.h);
    iwi.Levels(c.sizes);
    if (c.single)
        iwi.OffsetsInUse({8, 8, 8, 8});
    else
        iwi.RealOffsets();
    MemoryConversion out = ConvertIwiBytes(iwi.bytes());
    ASSERT_EQ(out.failure, Failure::None) << out.message;
    EXPECT_EQ(Field(out.dds, dds::kMipMapCount), c.mipMapCount);
    EXPECT_EQ(Body(out.dds), ExpectedBody(c.sizes));
}

INSTANTIATE_TEST_SUITE_P(
    PowerOfTwo, Levels,
    ::testing::Values(
        LevelCase{"ARGB8 256x64", 1, 256, 64, false, {65536, 16384, 4096, 1024, 256, 64, 16, 8, 4}, 9},
        LevelCase{"RGB8 8x2", 2, 8, 2, false, {48, 12, 6, 3}, 4},
        LevelCase{"ARGB4 4x4 single", 3, 4, 4, true, {32}, 0}, LevelCase{"A8 2x2", 4, 2, 2, false, {4, 1}, 2},
        LevelCase{"A8 1x1", 5, 1, 1, false, {1}, 1},
        LevelCase{"DXT1 16x8", 11, 16, 8, false, {64, 16, 8, 8, 8}, 5},
        LevelCase{"DXT3 4x4", 12, 4, 4, false, {16, 16, 16}, 3},
        LevelCase{"DXT5 8x8 single", 13, 8, 8, true, {64}, 1},
        LevelCase{"DXT1 1x1", 11, 1, 1, false, {8}, 1}),
    [](const auto& info) { return std::string("case") + std::to_string(info.index); });

// Sides that are not powers of two: every level is sized from its own halved dimensions, partial
// 4x4 blocks count whole, and uncompressed textures get as many levels as the header declares.
INSTANTIATE_TEST_SUITE_P(
    NotPowerOfTwo, Levels,
    ::testing::Values(
        LevelCase{"ARGB8 3x5: 3x5 1x2 1x1 1x1", 1, 3, 5, false, {60, 8, 4, 4}, 4},
        LevelCase{"RGB8 5x3: 5x3 2x1 1x1 1x1", 2, 5, 3, false, {45, 6, 3, 3}, 4},
        LevelCase{"ARGB8 300x20 single", 1, 300, 20, true, {24000}, 0},
        LevelCase{"DXT1 6x6: 2x2, 1x1, 1x1 blocks", 11, 6, 6, false, {32, 8, 8}, 3},
        LevelCase{"DXT1 12x4: 3x1, 2x1, 1x1, 1x1", 11, 12, 4, false, {24, 16, 8, 8}, 4},
        LevelCase{"DXT5 20x12: 5x3, 3x2, 2x1, 1x1, 1x1", 13, 20, 12, false, {240, 96, 32, 16, 16}, 5}),
    [](const auto& info) { return std::string("case") + std::to_string(info.index); });

TEST(BlockLevels, StopWhereTheHeaderBegins) {
    // 8x8 DXT1: 32 bytes, then 8, 8, 8. A file of header + 32 bytes holds only the largest.
    IwiWriter iwi(6, 11, 8, 8);
    iwi.Levels({32}).RealOffsets();
    MemoryConversion out = ConvertIwiBytes(iwi.bytes());
    ASSERT_EQ(out.failure, Failure::None);
    EXPECT_EQ(Field(out.dds, dds::kFlags), 0x21007u);
    EXPECT_EQ(Field(out.dds, dds::kMipMapCount), 1u);
    EXPECT_EQ(Body(out.dds), ExpectedBody({32}));

    // A largest level that would start inside the header: a bare header, and success.
    IwiWriter tiny(6, 13, 64, 64);
    tiny.Levels({100}).OffsetsInUse({1, 1, 1, 1});
    out = ConvertIwiBytes(tiny.bytes());
    ASSERT_EQ(out.failure, Failure::None);
    EXPECT_EQ(out.dds.size(), kDdsHeaderSize);
    EXPECT_EQ(Field(out.dds, dds::kMipMapCount), 0u);
}

TEST(UncompressedLevels, MayReachIntoTheHeaderButNotBeforeTheFile) {
    // 2x2 ARGB8 in a file of header + 16 bytes: the 1x1 level is the header's last 4 bytes.
    IwiWriter inHeader(6, 1, 2, 2);
    inHeader.Levels({16}).OffsetsInUse({44, 28, 28, 28});
    MemoryConversion out = ConvertIwiBytes(inHeader.bytes());
    ASSERT_EQ(out.failure, Failure::None);
    std::vector<uint8_t> body = ExpectedBody({16});
    body.insert(body.end(), {28, 0, 0, 0}); // the last offset
    EXPECT_EQ(Body(out.dds), body);

    // A single 8x8 level whose other offsets mean nothing (the level's own size, as a tool
    // writes them): the 4x4 level would start before the file, so the chain ends with the
    // largest and the header counts one level.
    IwiWriter oneLevel(6, 1, 8, 8);
    oneLevel.Levels({256}).OffsetsInUse({284, 256, 256, 256});
    out = ConvertIwiBytes(oneLevel.bytes());
    ASSERT_EQ(out.failure, Failure::None) << out.message;
    EXPECT_EQ(Field(out.dds, dds::kMipMapCount), 1u);
    EXPECT_EQ(Body(out.dds), ExpectedBody({256}));

    // Not even the largest level fits: refused.
    IwiWriter tooShort(6, 1, 16, 16);
    tooShort.Levels({100}).OffsetsInUse({1, 1, 1, 1});
    out = ConvertIwiBytes(tooShort.bytes());
    EXPECT_EQ(out.failure, Failure::LevelsBeforeStart);
    EXPECT_TRUE(out.dds.empty());
}

// Some tools store the largest level first, right after the header, and give the header's
// length as the first offset; whatever follows the levels must not be taken for them.
TEST(LargestFirst, LevelsFollowTheHeader) {
    struct Case {
        const char* what;
        uint8_t version, format;
        uint16_t side;
        std::vector<uint64_t> sizes; // stored in this order, largest first
        std::array<uint32_t, 4> offsets;
        std::vector<uint64_t> written; // the sizes of the levels the DDS gets
        uint32_t mipMapCount;
    } cases[] = {
        {"v5 DXT5, all offsets at the header's end", 5, 13, 8, {64, 16, 16, 16}, {28, 28, 28, 28}, {64}, 1},
        {"v8 DXT1", 8, 11, 8, {32, 8, 8, 8}, {32, 32, 32, 32}, {32}, 1},
        {"v6 ARGB8 with two levels", 6, 1, 2, {16, 4}, {28, 44, 48, 48}, {16, 4}, 2},
    };
    for (const Case& c : cases) {
        IwiWriter iwi(c.version, c.format, c.side, c.side);
        for (size_t i = 0; i < c.sizes.size(); ++i)
            iwi.Raw(std::vector<uint8_t>(c.sizes[i], LevelMark(i)));
        iwi.Raw(std::vector<uint8_t>(7, 0xEE)); // trailing bytes of no level
        iwi.OffsetsInUse(c.offsets);
        MemoryConversion out = ConvertIwiBytes(iwi.bytes());
        ASSERT_EQ(out.failure, Failure::None) << c.what << ": " << out.message;
        EXPECT_EQ(Field(out.dds, dds::kMipMapCount), c.mipMapCount) << c.what;
        EXPECT_EQ(Body(out.dds), ExpectedBody(c.written)) << c.what;
    }
}

// A cube map keeps per level its six faces together; the DDS file has each face whole with all
// its levels, faces in the stored order (+X, -X, +Y, -Y, +Z, -Z).
TEST(CubeMaps, FacesAreRegroupedFaceByFace) {
    auto mark = [](size_t face, size_t level) { return static_cast<uint8_t>(0x10 * (face + 1) + level); };
    struct Case {
        const char* what;
        uint8_t version, format;
        uint16_t side;
        std::vector<uint64_t> faceSizes; // per level, largest first
        bool single;
        uint32_t mipMapCount, caps;
    } cases[] = {
        {"v6 ARGB8, two levels", 6, 1, 2, {16, 4}, false, 2, 0x401008},
        {"v13 DXT1, one level", 13, 11, 4, {8}, true, 1, 0x1008},
        {"v8 DXT5, three levels", 8, 13, 4, {16, 16, 16}, false, 3, 0x401008},
        {"v27 A8, one level", 27, 4, 2, {4}, true, 0, 0x100A},
    };
    for (const Case& c : cases) {
        IwiWriter iwi(c.version, c.format, c.side, c.side);
        if (c.version == 8)
            iwi.U32At(4, 0x10000); // map type: cube
        else
            iwi.ByteAt(5, 0x04);
        if (c.version == 13) iwi.PadTo(48);
        for (size_t level = c.faceSizes.size(); level-- > 0;)
            for (size_t face = 0; face < 6; ++face)
                iwi.Raw(std::vector<uint8_t>(c.faceSizes[level], mark(face, level)));
        const uint32_t length = static_cast<uint32_t>(iwi.bytes().size());
        if (c.single)
            iwi.OffsetsInUse({length, length, length, length});
        else
            iwi.OffsetsInUse({length, length - 6 * static_cast<uint32_t>(c.faceSizes[0]), 1, 1});
        MemoryConversion out = ConvertIwiBytes(iwi.bytes());
        ASSERT_EQ(out.failure, Failure::None) << c.what << ": " << out.message;
        std::vector<uint8_t> body;
        for (size_t face = 0; face < 6; ++face)
            for (size_t level = 0; level < c.faceSizes.size(); ++level)
                body.insert(body.end(), c.faceSizes[level], mark(face, level));
        EXPECT_EQ(Body(out.dds), body) << c.what;
        EXPECT_EQ(Field(out.dds, dds::kMipMapCount), c.mipMapCount) << c.what;
        EXPECT_EQ(Field(out.dds, dds::kCaps), c.caps) << c.what;
        EXPECT_EQ(Field(out.dds, dds::kCaps2), 0xFE00u) << c.what; // cube map, all six faces
    }

    // Without the flag the same bytes are one texture: no cube map, its last level the largest.
    IwiWriter flat(6, 1, 2, 2);
    flat.Levels({96}).OffsetsInUse({124, 124, 124, 124});
    MemoryConversion out = ConvertIwiBytes(flat.bytes());
    ASSERT_EQ(out.failure, Failure::None);
    EXPECT_EQ(Field(out.dds, dds::kCaps2), 0u);
    EXPECT_EQ(Body(out.dds).size(), 16u);
}

TEST(BadInput, ASideOfZeroLeavesTheFirstLevelEmpty) {
    // 0x2 RGB8: level 0 holds no pixels, level 1 is 1x1; the buffer must fit the larger one.
    IwiWriter iwi(6, 2, 0, 2);
    iwi.Levels({0, 3}).OffsetsInUse({31, 28, 28, 28});
    MemoryConversion out = ConvertIwiBytes(iwi.bytes());
    ASSERT_EQ(out.failure, Failure::None);
    EXPECT_EQ(Field(out.dds, dds::kMipMapCount), 2u);
    EXPECT_EQ(Body(out.dds), ExpectedBody({0, 3}));
}

// Any damage gives a DDS or a message; every prefix and a spread of flipped bytes of a good
// multi-level file must do one or the other (the sanitizer build catches stray reads).
TEST(BadInput, EveryPrefixAndFlippedByteConvertsOrFails) {
    for (uint8_t version : {uint8_t{6}, uint8_t{8}, uint8_t{13}, uint8_t{27}}) {
        for (uint8_t format : {uint8_t{1}, uint8_t{11}}) {
            IwiWriter iwi(version, format, 8, 4);
            iwi.Levels({128, 32, 8, 8}).RealOffsets();
            const std::vector<uint8_t>& good = iwi.bytes();
            for (size_t n = 0; n <= good.size(); ++n) {
                MemoryConversion out = ConvertIwiBytes(std::span(good).first(n));
                EXPECT_TRUE(out.failure == Failure::None ? out.dds.size() >= kDdsHeaderSize
                                                         : !out.message.empty());
                EXPECT_LE(out.dds.size(), kDdsHeaderSize + n);
            }
            for (size_t at = 0; at < HeaderLength(version); ++at) {
                std::vector<uint8_t> bad = good;
                bad[at] ^= 0xFF;
                MemoryConversion out = ConvertIwiBytes(bad);
                EXPECT_TRUE(out.failure == Failure::None ? out.dds.size() >= kDdsHeaderSize
                                                         : !out.message.empty());
                EXPECT_LE(out.dds.size(), kDdsHeaderSize + bad.size());
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Output paths

TEST(DdsPath, Rules) {
    struct Case {
        const char* iwi;
        bool tildes;
        const char* dds;
    } cases[] = {
        {"/tex/wall.iwi", false, "/tex/wall.dds"},
        {"/tex/wall", false, "/tex/wall.dds"},
        {"/tex/wall.IWI", false, "/tex/wall.IWI.dds"},
        {"/a.iwi/b.iwi", false, "/a/b.iwi.dds"},
        {"/my~dir/wall~1.iwi", true, "/my~dir/wall_1.dds"},
        {"/my~dir/wall~1.iwi", false, "/my~dir/wall~1.dds"},
        {"wall~~1.iwi", true, "wall__1.dds"},
        {"/tex/wall.iwi.iwi", false, "/tex/wall.iwi.dds"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DdsPathFor(c.iwi, c.tildes), c.dds) << c.iwi;
}

class Files : public TempFolder {};

TEST_F(Files, WritesBesideTheInputAndReadsOnlyTheLowByteOfTheTildeSwitch) {
    fs::create_directory(dir / "my~dir");
    IwiWriter iwi(6, 4, 2, 2);
    iwi.Levels({4, 1}).RealOffsets();
    iwi.Save(At("my~dir/wall~1.iwi"));

    struct Case {
        int convertTildes;
        const char* dds;
    } cases[] = {{0, "wall~1.dds"}, {1, "wall_1.dds"}, {0x100, "wall~1.dds"}, {0x1FF, "wall_1.dds"}};
    for (const Case& c : cases) {
        Reported r = ConvertReporting(At("my~dir/wall~1.iwi"), c.convertTildes);
        EXPECT_EQ(r.result, 1) << c.convertTildes;
        EXPECT_TRUE(r.texts.empty());
        EXPECT_EQ(r.stdoutText, "");
        fs::path written = dir / "my~dir" / c.dds;
        ASSERT_TRUE(fs::exists(written)) << written;
        EXPECT_EQ(Body(ReadAll(written)), ExpectedBody({4, 1}));
        fs::remove(written);
    }
    EXPECT_EQ(Names(), std::set<std::string>{"my~dir"});
}

TEST_F(Files, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
    IwiWriter iwi(6, 11, 4, 4);
    iwi.Levels({8, 8, 8}).RealOffsets();
    iwi.Save(At("a.iwi"));
    std::ofstream(At("a.dds")) << std::string(5000, 'x');
    ASSERT_EQ(Iwi2Dds(At("a.iwi").c_str(), 0), 1);
    EXPECT_EQ(fs::file_size(At("a.dds")), kDdsHeaderSize + 24);
    EXPECT_EQ((Names()), (std::set<std::string>{"a.iwi", "a.dds"}));
}

// ---------------------------------------------------------------------------------------------
// Failures: the text to the reporter and to standard output, and no file written

TEST_F(Files, EveryFailureText) {
    auto header = [](uint8_t version, uint8_t format, uint16_t side = 4) {
        return IwiWriter(version, format, side, side);
    };
    auto prefix = [&](uint8_t version, size_t n) {
        std::vector<uint8_t> bytes = header(version, 1).bytes();
        bytes.resize(n);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {"5 bytes", {'I', 'W', 'i', 6, 1}, "Did not read enough bytes for an IWIHEADER struct"},
        {"empty file", {}, "Did not read enough bytes for an IWIHEADER struct"},
        {"capital I", {'I', 'W', 'I', 6, 1, 0, 0, 0}, "Did not find the correct cookie in the IWIHEADER"},
        {"header only", {'I', 'W', 'i', 6, 1, 0}, "Did not read enough bytes for an IWIHEADER2 struct"},
        {"v8 needs 32 bytes", prefix(8, 31), "Did not read enough bytes for an IWIHEADER2 struct"},
        {"v27 short third record", prefix(27, 63), "Did not read enough bytes for an IWIHEADER3 struct"},
        {"last offset past the end", header(6, 1).Levels({64}).U32At(24, 93).bytes(),
         "Did not read enough bytes for a valid IWI file."},
        {"JPEG", header(6, 7).Levels({64}).bytes(), "Unsupported file format (JPEG?)"},
        {"v8 JPEG", header(8, 7).Levels({64}).bytes(), "Unsupported file format (JPEG?)"},
        {"format 6", header(6, 6).Levels({64}).bytes(), "Unknown file format"},
        {"format 0", header(6, 0).Levels({64}).bytes(), "Unknown file format"},
        {"format 14", header(6, 14).Levels({64}).bytes(), "Unknown file format"},
        {"levels before the file", header(6, 1, 16).Levels({900}).OffsetsInUse({1, 1, 1, 1}).bytes(),
         "The file is too short for the mip levels of its width, height and format"},
    };
    for (const Case& c : cases) {
        std::ofstream(At("t.iwi"), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
        Reported r = ConvertReporting(At("t.iwi"));
        EXPECT_EQ(r.result, 0) << c.what;
        EXPECT_EQ(r.texts, std::vector<std::string>{c.text}) << c.what;
        EXPECT_EQ(r.stdoutText, std::string(c.text) + "\n") << c.what;
        EXPECT_EQ(Names(), std::set<std::string>{"t.iwi"}) << c.what;
    }
}

TEST_F(Files, OpenFailuresAreThreeLines) {
    std::string missing = At("missing.iwi");
    Reported r = ConvertReporting(missing);
    EXPECT_EQ(r.result, 0);
    std::string reading = "The file\n" + missing + "\ncould not be opened for reading\n";
    EXPECT_EQ(r.texts, std::vector<std::string>{reading});
    EXPECT_EQ(r.stdoutText, reading);

    fs::create_directory(dir / "folder.iwi");
    r = ConvertReporting(At("folder.iwi"));
    EXPECT_EQ(r.stdoutText, "The file\n" + At("folder.iwi") + "\ncould not be opened for reading\n");

    // "x.iwi/t.iwi" writes to "x/t.iwi.dds", and there is no folder "x".
    fs::create_directory(dir / "x.iwi");
    IwiWriter iwi(6, 1, 1, 1);
    iwi.Levels({4}).Save(At("x.iwi/t.iwi"));
    r = ConvertReporting(At("x.iwi/t.iwi"));
    std::string writing = "The file\n" + At("x/t.iwi.dds") + "\ncould not be opened for writing\n";
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.texts, std::vector<std::string>{writing});
    EXPECT_EQ(r.stdoutText, writing);

    // A folder where the DDS file should go cannot be replaced.
    fs::create_directory(dir / "t.dds");
    iwi.Save(At("t.iwi"));
    r = ConvertReporting(At("t.iwi"));
    EXPECT_EQ(r.stdoutText, "The file\n" + At("t.dds") + "\ncould not be opened for writing\n");
    EXPECT_TRUE(fs::is_empty(dir / "t.dds"));
    EXPECT_EQ((Names()), (std::set<std::string>{"folder.iwi", "x.iwi", "t.iwi", "t.dds"}));
}

TEST(Reporter, RemovedReporterIsNotCalledButStandardOutputStillIs) {
    int calls = 0;
    TintoraSetReporter([](const char*, void* context) { ++*static_cast<int*>(context); }, &calls);
    TintoraSetReporter(nullptr, nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Iwi2Dds("/nonexistent/for/sure.iwi", 0), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("could not be opened for reading"),
              std::string::npos);
    EXPECT_EQ(calls, 0);
}

TEST(Reporter, AReplacedReporterIsNeverCalledAgain) {
    // Conversions report from several threads while the reporter is replaced over and over:
    // once TintoraSetReporter returns, the reporter it replaced (whose context is then
    // retired, as a caller would free it) must not be running nor be called.
    struct Context {
        std::atomic<bool> retired{false};
        std::atomic<int> callsAfterRetiring{0};
    };
    auto report = [](const char*, void* context) {
        auto* c = static_cast<Context*>(context);
        if (c->retired) ++c->callsAfterRetiring;
        std::this_thread::yield();
        if (c->retired) ++c->callsAfterRetiring;
    };
    std::vector<std::unique_ptr<Context>> contexts;
    contexts.push_back(std::make_unique<Context>());
    TintoraSetReporter(report, contexts.back().get());
    std::atomic<bool> stop{false};
    ::testing::internal::CaptureStdout();
    std::vector<std::thread> converters;
    for (int t = 0; t < 3; ++t)
        converters.emplace_back([&] {
            while (!stop)
                Iwi2Dds("/nonexistent/for/sure.iwi", 0);
        });
    for (int swap = 0; swap < 300; ++swap) {
        contexts.push_back(std::make_unique<Context>());
        TintoraSetReporter(report, contexts.back().get());
        contexts[contexts.size() - 2]->retired = true;
    }
    TintoraSetReporter(nullptr, nullptr);
    contexts.back()->retired = true;
    stop = true;
    for (std::thread& t : converters)
        t.join();
    ::testing::internal::GetCapturedStdout();
    for (const auto& c : contexts)
        EXPECT_EQ(c->callsAfterRetiring, 0);
}

TEST(RealData, Cod2LogoIsRefused) {
    // Read into memory: a regression must not write a DDS file into the shared data folder.
    if (!fs::exists(TINTORA_REALDATA "/iwi/logo_cod2.iwi"))
        GTEST_SKIP() << "the real game files are not here";
    std::vector<uint8_t> bytes = ReadAll(TINTORA_REALDATA "/iwi/logo_cod2.iwi");
    ASSERT_EQ(bytes.size(), 153139u);
    IwiHeaderResult header = ReadIwiHeader(bytes, bytes.size());
    EXPECT_EQ(header.failure, Failure::None);
    EXPECT_EQ(header.header.version, 6);
    EXPECT_EQ(header.header.width, 512);
    EXPECT_EQ(header.header.height, 128);
    MemoryConversion out = ConvertIwiBytes(bytes);
    EXPECT_EQ(out.failure, Failure::UnknownFormat);
    EXPECT_EQ(out.message, "Unknown file format");
    EXPECT_TRUE(out.dds.empty());
}

// Real textures of each generation: where their levels lie and what the DDS says of them.
TEST(RealData, EachGenerationsTexturesConvert) {
    struct Case {
        const char* file;
        uint64_t length;
        uint64_t dataStart;
        bool largestFirst;             // else stored smallest first, the largest ending the file
        std::vector<uint64_t> written; // level sizes in the DDS, largest first (all faces)
        uint32_t flags, mipMapCount, caps, caps2;
    } cases[] = {
        // All four offsets are the header's length; the level chain after the largest level
        // holds corners of it rather than smaller copies, and the flags say "no mipmaps".
        {"cod2/images/flagge_british.iwi", 21902, 28, true, {16384}, 0x1007, 1, 0x1000, 0},
        {"cod2/images/dp_28_top.iwi",
         174804,
         28,
         false,
         {131072, 32768, 8192, 2048, 512, 128, 32, 8, 8, 8},
         0x21007,
         10,
         0x401008,
         0},
        // One 96 x 96 level; the offsets after the first are the level's own size.
        {"waw/images/hint_usable.iwi", 36892, 28, false, {36864}, 0x21007, 1, 0x401008, 0},
        {"waw/images/katana.iwi",
         1398128,
         28,
         false,
         {1048576, 262144, 65536, 16384, 4096, 1024, 256, 64, 16, 4},
         0x21007,
         10,
         0x401008,
         0},
        {"iwi/v8_weapon_camo_arctic.iwi", 160032, 32, false, {160000}, 0x1007, 1, 0x1000, 0},
        {"bo1/images/~-gstatic_berlin_typewriter_c.iwi",
         174824,
         48,
         false,
         {131072, 32768, 8192, 2048, 512, 128, 32, 8, 8, 8},
         0x21007,
         10,
         0x401008,
         0},
        // Six 512 x 512 DXT1 faces of one level.
        {"bo1/images/skybox_mp_area51_ft.iwi", 786480, 48, false, {786432}, 0x1007, 1, 0x1008, 0xFE00},
        {"iwi/v27_t5_waypoint_revive.iwi",
         5552,
         64,
         false,
         {4096, 1024, 256, 64, 16, 16, 16},
         0x21007,
         7,
         0x401008,
         0},
    };
    for (const Case& c : cases) {
        const fs::path path = fs::path(TINTORA_REALDATA) / c.file;
        if (!fs::exists(path)) GTEST_SKIP() << "the real game files are not here";
        std::vector<uint8_t> bytes = ReadAll(path);
        ASSERT_EQ(bytes.size(), c.length) << c.file;
        MemoryConversion out = ConvertIwiBytes(bytes);
        ASSERT_EQ(out.failure, Failure::None) << c.file << ": " << out.message;

        std::vector<uint8_t> body;
        uint64_t end = c.length;
        uint64_t start = c.dataStart;
        for (uint64_t size : c.written) {
            uint64_t from = c.largestFirst ? start : end - size;
            body.insert(body.end(), bytes.begin() + from, bytes.begin() + from + size);
            start += size;
            end -= size;
        }
        EXPECT_TRUE(Body(out.dds) == body) << c.file;
        EXPECT_EQ(Field(out.dds, dds::kFlags), c.flags) << c.file;
        EXPECT_EQ(Field(out.dds, dds::kMipMapCount), c.mipMapCount) << c.file;
        EXPECT_EQ(Field(out.dds, dds::kCaps), c.caps) << c.file;
        EXPECT_EQ(Field(out.dds, dds::kCaps2), c.caps2) << c.file;
    }
}
