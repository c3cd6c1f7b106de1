#include "model/ByteReader.h"
#include "model/MeshRecords.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvane;

namespace {

std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

} // namespace

TEST(ByteReader, ReadsLittleEndianAndYieldsZerosPastTheEnd) {
    std::vector<uint8_t> data = {0x34, 0x12, 0xff, 0xff, 0x01};
    ByteReader r(data);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.i16(), -1);
    EXPECT_FALSE(r.overrun());
    EXPECT_EQ(r.u32(), 1u); // one byte left, three zeros
    EXPECT_TRUE(r.overrun());
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.pos(), data.size());
}

TEST(ByteReader, SkipsAndSeeksNoFurtherThanTheEnd) {
    std::vector<uint8_t> data(10);
    ByteReader r(data);
    r.skip(4);
    EXPECT_EQ(r.remaining(), 6u);
    r.skip(UINT64_MAX);
    EXPECT_TRUE(r.atEnd());
    r.seek(1000);
    EXPECT_EQ(r.pos(), 10u);
    EXPECT_TRUE(r.fits(0, 48));
    EXPECT_FALSE(r.fits(1, 1));
    ByteReader s(data);
    EXPECT_TRUE(s.fits(2, 5));
    EXPECT_FALSE(s.fits(3, 5));
    EXPECT_FALSE(s.fits(UINT32_MAX, 48));
}

TEST(ByteReader, MeasuresStringsWithTheirNul) {
    auto data = Bytes(std::string("ab\0\0cd", 6));
    ByteReader r(data);
    EXPECT_EQ(r.measureString(), 3u);
    EXPECT_EQ(r.cstring(), "ab");
    EXPECT_EQ(r.measureString(), 1u); // empty string
    r.skip(1);
    EXPECT_EQ(r.measureString(), 2u); // cut off by the end: its remaining bytes
    EXPECT_EQ(r.cstring(), "cd");
    EXPECT_EQ(r.measureString(), 0u);
}

TEST(ByteReader, KeepsAtMostTheLimitOfALongNameButConsumesAllOfIt) {
    std::string text(300, 'x');
    auto data = Bytes(text + std::string("\0y", 2));
    ByteReader r(data);
    EXPECT_EQ(r.cstring(255), std::string(255, 'x'));
    EXPECT_EQ(r.u8(), 'y');
}

TEST(ByteReader, ReadsDescriptorNamesThroughA62ByteWindow) {
    struct Case {
        std::string bytes;
        std::string name;
        size_t next;
    } cases[] = {
        {std::string("abc\0rest", 8), "abc", 4},
        {std::string("\0", 1), "", 1},
        {std::string(61, 'n') + std::string("\0", 1), std::string(61, 'n'), 62},
        {std::string(70, 'n'), std::string(61, 'n'), 62}, // no NUL in the window
        {"", "", 0},
    };
    for (const Case& c : cases) {
        auto data = Bytes(c.bytes);
        ByteReader r(data);
        EXPECT_EQ(r.name62(), c.name);
        EXPECT_EQ(r.pos(), c.next);
    }
}

TEST(MeshRecords, AnIndexBeyondTheVerticesIsFoundWhereverItStands) {
    // Lists are scanned eight indices at a time and the rest one by one: the largest index is
    // put at every place of lists around those sizes.
    for (size_t size : {1, 2, 7, 8, 9, 15, 16, 17, 33}) {
        for (size_t at = 0; at < size; ++at) {
            XmodelMesh mesh;
            mesh.vertices.resize(40);
            mesh.faceLists.resize(2); // the first list is empty, as a decoder may leave it
            mesh.faceLists[1].indices.assign(size, 39);
            EXPECT_TRUE(IndicesWithinVertices(mesh)) << size << " " << at;
            mesh.faceLists[1].indices[at] = 40;
            EXPECT_EQ(LargestIndex(mesh.faceLists[1].indices), 40) << size << " " << at;
            EXPECT_FALSE(IndicesWithinVertices(mesh)) << size << " " << at;
            mesh.faceLists[1].indices[at] = 65535;
            EXPECT_FALSE(IndicesWithinVertices(mesh)) << size << " " << at;
        }
    }
    XmodelMesh none; // no vertices: any index is beyond them, no index is fine
    none.faceLists.resize(1);
    EXPECT_TRUE(IndicesWithinVertices(none));
    none.faceLists[0].indices = {0};
    EXPECT_FALSE(IndicesWithinVertices(none));
}
