// The texture files as every reader takes them apart: DDS header fields through the cursor,
// TGA pixels after the header and the image's ID, and the problems each way a file fails.

#include "texture/TextureFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace corvane;

namespace {

// Builds a DDS file in memory: a zeroed header with a few fields set, then dataBytes bytes of
// 0xab. The data size is independent of width, height and the level count, so a test can ask for a
// header whose data does not match.
std::vector<uint8_t> Dds(uint32_t width, uint32_t height, uint32_t fourCC, size_t dataBytes) {
    std::vector<uint8_t> bytes(tintora::kDdsHeaderSize + dataBytes, 0xab);
    // Copies the value in the machine's own byte order, which is the file's order only on a
    // little-endian machine.
    auto put = [&](size_t offset, uint32_t value) { std::memcpy(&bytes[offset], &value, 4); };
    std::fill(bytes.begin(), bytes.begin() + tintora::kDdsHeaderSize, 0);
    put(0, tintora::DDS_MAGIC);
    put(4, 124);
    put(12, height);
    put(16, width);
    put(28, 3);
    put(80, tintora::DDPF_FOURCC);
    put(84, fourCC);
    put(88, 24);
    return bytes;
}

// Builds a TGA file as header, ID, then pixel bytes counting up from 0. Sides are stored low byte
// first, so a width of 300 becomes 44, 1. A side of zero gives no pixel bytes.
std::vector<uint8_t> Tga(int width, int height, int bits, uint8_t type, uint8_t idLength,
                         uint8_t descriptor) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[0] = idLength;
    bytes[2] = type;
    bytes[12] = uint8_t(width), bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height), bytes[15] = uint8_t(height >> 8);
    bytes[16] = uint8_t(bits);
    bytes[17] = descriptor;
    bytes.insert(bytes.end(), idLength, 'I');
    for (int i = 0; i < width * height * bits / 8; ++i)
        bytes.push_back(uint8_t(i));
    return bytes;
}

} // namespace

TEST(TextureFiles, DdsHeaderAndData) {
    // 64 x 32 DXT5 needs 16 x 8 blocks of 16 bytes, 2048 in all; 40 bytes still parse, as ParseDds
    // does not hold the data against the dimensions.
    const std::vector<uint8_t> bytes = Dds(64, 32, tintora::FourCC("DXT5"), 40);
    DdsFile file;
    ASSERT_EQ(ParseDds(bytes, file), DdsProblem::None);
    EXPECT_EQ(file.width(), 64u);
    EXPECT_EQ(file.height(), 32u);
    EXPECT_EQ(file.header.dwMipMapCount, 3u);
    EXPECT_EQ(file.fourCC(), tintora::FourCC("DXT5"));
    EXPECT_EQ(file.pixelFlags(), tintora::DDPF_FOURCC);
    EXPECT_EQ(file.bitCount(), 24u);
    // The same address, not just equal bytes: data is a view into the input, so bytes must outlive
    // file.
    EXPECT_EQ(file.data.data(), bytes.data() + 128);
    EXPECT_EQ(file.data.size(), 40u);
    EXPECT_EQ(DxtBlockBytes(file.fourCC()), 16);
    EXPECT_EQ(BlockLevelSize(5, 3, 8), 16u); // 2 x 1 blocks
}

TEST(TextureFiles, DdsThatFail) {
    std::vector<uint8_t> bytes = Dds(4, 4, tintora::FourCC("DXT1"), 0);
    DdsFile file;
    // One byte less than the header, with the magic still intact.
    EXPECT_EQ(ParseDds(std::span(bytes).first(127), file), DdsProblem::Short);
    bytes[0] = 'X';
    EXPECT_EQ(ParseDds(bytes, file), DdsProblem::NotDds);
    EXPECT_EQ(DxtBlockBytes(20), 0);
}

TEST(TextureFiles, TgaPixelsFollowTheImageId) {
    const std::vector<uint8_t> bytes = Tga(2, 2, 24, 2, 5, 0x20);
    TgaFile file;
    ASSERT_EQ(ParseTga(bytes, file), TgaProblem::None);
    EXPECT_EQ(file.width, 2);
    EXPECT_EQ(file.height, 2);
    EXPECT_EQ(file.bitsPerPixel, 24);
    EXPECT_TRUE(file.topFirst);
    // Pixels start at 18 + 5 = 23, and 2 x 2 pixels of 3 bytes make the 12 below.
    EXPECT_EQ(file.pixels.data(), bytes.data() + 18 + 5);
    EXPECT_EQ(file.pixels.size(), 12u);
}

TEST(TextureFiles, TgaThatFail) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        TgaProblem problem;
    };
    std::vector<uint8_t> cut = Tga(4, 4, 32, 2, 0, 0);
    cut.pop_back();
    // The ID length is raised after building, so the file keeps its 21 bytes while its pixels
    // would start at 218.
    std::vector<uint8_t> longId = Tga(1, 1, 24, 2, 0, 0);
    longId[0] = 200;
    // A file too short for its header counts as Layout; Short is for a zero width or for an ID or
    // pixels that run past the end.
    const Case cases[] = {
        {"run-length encoded", Tga(2, 2, 24, 10, 0, 0), TgaProblem::Layout},
        {"16 bits a pixel", Tga(2, 2, 16, 2, 0, 0), TgaProblem::Layout},
        {"shorter than its header", std::vector<uint8_t>(17, 0), TgaProblem::Layout},
        {"no width", Tga(0, 2, 24, 2, 0, 0), TgaProblem::Short},
        {"a pixel missing", cut, TgaProblem::Short},
        {"an ID past the end", longId, TgaProblem::Short},
    };
    for (const Case& c : cases) {
        TgaFile file;
        EXPECT_EQ(ParseTga(c.bytes, file), c.problem) << c.what;
    }
}
