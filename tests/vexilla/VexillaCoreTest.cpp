// The viewer's readers and rules without windows: IWI headers, level tables, format names,
// the command line, and DDS images as the image window takes them.

#include "IwiWriter.h"
#include "TestSupport.h"

#include "DdsImage.h"
#include "IwiInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace vexilla;
using corvane::test::ScratchFolder;
using tintora::test::IwiWriter;

namespace {

// Builds small files with IwiWriter, reads each back with ReadIwiInfo and checks the texts and
// rows made from the result. The one info variable is refilled for each file, so the checks speak
// of the file saved just above them.
TEST(IwiInfo, RowsDetailsAndLevelsOfEachLayout) {
    ScratchFolder scratch;
    // Basic layout: a 256 x 256 DXT1 texture with four levels.
    IwiWriter(6, 11, 256, 256)
        .ByteAt(5, 0x02)
        .Levels({32768, 8192, 2048, 512})
        .RealOffsets()
        .Save(scratch / "a.iwi");
    std::optional<IwiInfo> info = ReadIwiInfo(scratch / "a.iwi");
    ASSERT_TRUE(info);
    const FileRowTexts row = RowTexts(*info);
    EXPECT_EQ(row.version, "06");
    EXPECT_EQ(row.format, "DXT1");
    EXPECT_EQ(row.flags, "0x02");
    EXPECT_EQ(row.size, "0xAA1C"); // 28 + 43520
    EXPECT_EQ(DetailTexts(*info, 9),
              (std::vector<std::string>{"IWi", "0x06", "0x0B", "0x02", "256 x 256", "1", "9"}));
    // Rows run from the largest level down and are numbered backwards, so index 0 holds number 4.
    // At 8 bytes per 4 x 4 block, 256 x 256 gives 64 x 64 x 8 = 32768.
    const std::vector<LevelRow> levels = LevelRows(*info);
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_EQ(levels[0].number, 4);
    EXPECT_EQ(levels[0].size, 32768u);
    EXPECT_EQ(levels[1].size, 8192u);
    EXPECT_EQ(levels[3].number, 1);
    EXPECT_EQ(levels[3].size, 512u);

    // Version 8: the format is 16 bits with the flags; the details show bytes 4 and 5.
    IwiWriter(8, 11, 16, 16)
        .ByteAt(9, 3)
        .ByteAt(4, 0x44)
        .ByteAt(5, 0x55)
        .Levels({128})
        .Save(scratch / "b.iwi");
    info = ReadIwiInfo(scratch / "b.iwi");
    ASSERT_TRUE(info);
    // The 3 written to byte 9 is read twice: as the high byte of the format, 3 x 256 + 11 = 0x30B,
    // and alone as the flags, 0x03.
    EXPECT_EQ(RowTexts(*info).format, "0x30B");
    EXPECT_EQ(RowTexts(*info).flags, "0x03");
    EXPECT_EQ(DetailTexts(*info, 5)[2], "0x44");
    EXPECT_EQ(DetailTexts(*info, 5)[3], "0x55");

    // Equal offsets: only the first row shows.
    IwiWriter(6, 2, 4, 4).Levels({48}).OffsetsInUse({76, 76, 76, 76}).Save(scratch / "c.iwi");
    info = ReadIwiInfo(scratch / "c.iwi");
    ASSERT_TRUE(info);
    // An offset marks where a level ends: 28 bytes of header and 48 of pixels make 76. The
    // repeated 76 names no further level, so those rows are zero.
    const std::vector<LevelRow> equal = LevelRows(*info);
    EXPECT_EQ(equal[0].offset, 76u);
    EXPECT_EQ(equal[0].size, 48u); // 4 x 4 at 24 bits
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(equal[i].offset + equal[i].size, 0u);

    // Versions 13 and 27 list eight offsets: from 16 (after a float at 12) and from 32.
    IwiWriter v13(13, 13, 8, 8);
    // Eight offsets of 4 bytes from 16 end at 48, so the padding comes first and the level data
    // starts behind the list.
    v13.PadTo(48).Levels({64, 16, 16, 16});
    for (uint32_t i = 0; i < 8; ++i)
        v13.U32At(16 + 4 * i, 200 + 100 * i);
    // The nonzero value at 12 catches a reader that starts the list four bytes early: it would
    // turn up as the first offset.
    v13.U32At(12, 0x3F800000).Save(scratch / "d.iwi");
    info = ReadIwiInfo(scratch / "d.iwi");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->levelOffsets, (std::vector<uint32_t>{200, 300, 400, 500, 600, 700, 800, 900}));
    // An 8 x 8 DXT3 texture of four levels: whole 4 x 4 blocks down to 1 x 1, then nothing.
    IwiWriter v27(27, 12, 8, 8);
    v27.Levels({64, 16, 16, 16});
    // The list ends at 32 + 8 x 4 = 64, where the data starts with the smallest level. Adding up
    // gives 64 + 16 = 80, then 96, 112 and 112 + 64 = 176.
    const uint32_t ends[8] = {176, 112, 96, 80, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 8; ++i)
        v27.U32At(32 + 4 * i, ends[i]);
    v27.Save(scratch / "e.iwi");
    info = ReadIwiInfo(scratch / "e.iwi");
    ASSERT_TRUE(info);
    const std::vector<LevelRow> eight = LevelRows(*info);
    ASSERT_EQ(eight.size(), 8u);
    EXPECT_EQ(eight[0].number, 8);
    EXPECT_EQ(eight[0].offset, 176u);
    EXPECT_EQ(eight[0].size, 64u);
    EXPECT_EQ(eight[3].offset, 80u);
    EXPECT_EQ(eight[3].size, 16u); // 1 x 1 is still a whole block
    EXPECT_EQ(eight[4].offset + eight[4].size, 0u);
}

// The level lists of real textures: a row for each level the file holds, all six faces of a
// cube map in its size, and zeros for offsets that name no level.
TEST(IwiInfo, LevelsOfRealTextures) {
    // Sizes cannot simply be taken from the offsets. In the first file the last row ends at 0xAD4;
    // less a 28 byte header that leaves 0xAB8, yet its size is 0x800. In the wavelet file the
    // first two offsets lie 0x1AB14 apart, while the size shown is 0x10000.
    struct Case {
        const char* file;
        std::vector<std::pair<uint32_t, uint32_t>> rows; // offset and size, from the top row
    } cases[] = {
        {"cod2/images/dp_28_top.iwi",
         {{0x2AAD4, 0x20000}, {0xAAD4, 0x8000}, {0x2AD4, 0x2000}, {0xAD4, 0x800}}},
        {"cod2/images/flagge_british.iwi", {{0x1C, 0x4000}, {0, 0}, {0, 0}, {0, 0}}},
        {"waw/images/hint_usable.iwi", {{0x901C, 0x9000}, {0, 0}, {0, 0}, {0, 0}}},
        {"iwi/v8_weapon_camo_arctic.iwi", {{0x27120, 0x27100}, {0, 0}, {0, 0}, {0, 0}}},
        {"bo1/images/skybox_mp_area51_ft.iwi",
         {{0xC0030, 0xC0000}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"bo1/images/~-gstatic_berlin_typewriter_c.iwi",
         {{0x2AAE8, 0x20000},
          {0xAAE8, 0x8000},
          {0x2AE8, 0x2000},
          {0xAE8, 0x800},
          {0x2E8, 0x200},
          {0xE8, 0x80},
          {0x68, 0x20},
          {0x48, 0x8}}},
        {"iwi/v27_t5_waypoint_revive.iwi",
         {{0x15B0, 0x1000},
          {0x5B0, 0x400},
          {0x1B0, 0x100},
          {0xB0, 0x40},
          {0x70, 0x10},
          {0x60, 0x10},
          {0x50, 0x10},
          {0, 0}}},
        // Wavelet levels have sizes of their own: every distinct offset shows.
        {"iwi/logo_cod2.iwi", {{0x25633, 0x10000}, {0xAB1F, 0x4000}, {0x326F, 0x1000}, {0xEA6, 0x400}}},
    };
    for (const Case& c : cases) {
        const std::string path = corvane::test::RealData(c.file);
        // The skip returns from the whole test at the first absent file, so the cases after it are
        // not tried either.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "the real game files are not here";
        const std::optional<IwiInfo> info = ReadIwiInfo(path);
        ASSERT_TRUE(info) << c.file;
        const std::vector<LevelRow> rows = LevelRows(*info);
        ASSERT_EQ(rows.size(), c.rows.size()) << c.file;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].number, static_cast<int>(rows.size() - i)) << c.file;
            EXPECT_EQ(rows[i].offset, c.rows[i].first) << c.file << " row " << rows[i].number;
            EXPECT_EQ(rows[i].size, c.rows[i].second) << c.file << " row " << rows[i].number;
        }
    }
}

TEST(IwiInfo, ShortAndForeignFilesGiveNothing) {
    ScratchFolder scratch;
    const std::vector<uint8_t> good = IwiWriter(6, 11, 4, 4).Levels({8}).RealOffsets().bytes();
    // 27 bytes is the nearest miss, one short of the 28 byte header.
    for (size_t length : {size_t(0), size_t(5), size_t(6), size_t(27)}) {
        corvane::fixture::WriteFile(scratch / "s.iwi", {good.begin(), good.begin() + length});
        EXPECT_FALSE(ReadIwiInfo(scratch / "s.iwi")) << length;
    }
    std::vector<uint8_t> cookie = good;
    cookie[1] = 'X';
    corvane::fixture::WriteFile(scratch / "c.iwi", cookie);
    EXPECT_FALSE(ReadIwiInfo(scratch / "c.iwi"));
    // This version's list runs from 32 to 64, so a cut at 40 leaves two of its eight offsets.
    const std::vector<uint8_t> v27 = IwiWriter(27, 11, 4, 4).bytes();
    corvane::fixture::WriteFile(scratch / "t.iwi", {v27.begin(), v27.begin() + 40});
    EXPECT_FALSE(ReadIwiInfo(scratch / "t.iwi"));
    // The padding makes sure there are 48 bytes to cut from; 47 then takes off just the last byte
    // of the last offset.
    const std::vector<uint8_t> v13 = IwiWriter(13, 11, 4, 4).PadTo(48).bytes(); // offsets end at 48
    corvane::fixture::WriteFile(scratch / "t.iwi", {v13.begin(), v13.begin() + 47});
    EXPECT_FALSE(ReadIwiInfo(scratch / "t.iwi"));
    // A path that cannot be read as a file, whether missing or a folder, gives an empty result
    // like a bad header does.
    EXPECT_FALSE(ReadIwiInfo(scratch / "missing.iwi"));
    EXPECT_FALSE(ReadIwiInfo(scratch.path()));
}

// Values may share a name, as 4 and 5 do. One without a name is written in hexadecimal with at
// least two digits, so 6 becomes 0x06.
TEST(IwiInfo, FormatNames) {
    const std::pair<int, const char*> names[] = {{1, "ARGB8"}, {2, "RGB8"},     {3, "ARGB4"}, {4, "A8"},
                                                 {5, "A8"},    {11, "DXT1"},    {12, "DXT3"}, {13, "DXT5"},
                                                 {6, "0x06"},  {0x30B, "0x30B"}};
    for (const auto& [value, name] : names)
        EXPECT_EQ(FormatName(value), name);
}

// One /s after the path makes the run silent; a doubled one does not, though both are still taken
// off the path. Quotes are stripped, and a blank inside them belongs to the path. An ending of
// neither kind leads to the dialog with the path still filled in.
TEST(CommandLine, QuotesSilentAndKind) {
    struct Case {
        const char* line;
        CommandLine::Action action;
        const char* path;
        bool silent;
    };
    const Case cases[] = {
        {"", CommandLine::Action::Dialog, "", false},
        {"\"/tex/a b.iwi\"", CommandLine::Action::ConvertIwi, "/tex/a b.iwi", false},
        {"\"/tex/a.iwi\" /s", CommandLine::Action::ConvertIwi, "/tex/a.iwi", true},
        {"/tex/a.iwi /s /s", CommandLine::Action::ConvertIwi, "/tex/a.iwi", false},
        {"/tex/a.dds", CommandLine::Action::ShowDds, "/tex/a.dds", false},
        {"/tex/a.IWI", CommandLine::Action::Dialog, "/tex/a.IWI", false}, // the tests are case-exact
    };
    for (const Case& c : cases) {
        const CommandLine command = ParseCommandLine(c.line);
        EXPECT_EQ(command.action, c.action) << c.line;
        EXPECT_EQ(command.path, c.path) << c.line;
        EXPECT_EQ(command.silent, c.silent) << c.line;
    }
}

// Builds a DDS file in memory: a 128 byte header holding just the fields given, then dataBytes of
// filler. The header's own size field at 4 stays zero, so the good cases pass only while the
// reader does not insist on it.
std::vector<uint8_t> Dds(int width, int height, uint32_t fourCC, uint32_t flags, uint32_t bits,
                         size_t dataBytes) {
    std::vector<uint8_t> bytes(128 + dataBytes, 0x7f);
    std::memset(bytes.data(), 0, 128);
    std::memcpy(bytes.data(), "DDS ", 4);
    // Copies in the machine's byte order, which is the file's order on a little-endian machine.
    auto put = [&](size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); };
    put(12, static_cast<uint32_t>(height));
    put(16, static_cast<uint32_t>(width));
    put(80, flags);
    put(84, fourCC);
    put(88, bits);
    return bytes;
}

TEST(DdsImage, FormatsSizesAndDamage) {
    ScratchFolder scratch;
    const uint32_t dxt1 = 0x31545844, dxt5 = 0x35545844;
    // ok and error are separate because there are three results: an image, a failure with a text,
    // and an unknown format, which fails without one.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool ok;
        bool error;
        DdsImage::Kind kind;
        int uploadWidth;
        size_t pixels;
    };
    // DXT1 at 256 x 128 needs 64 x 32 blocks of 8 bytes, 16384, and one byte less is refused. BGRA
    // at 16 bits uploads 4 x 16 / 32 = 2 wide, so 2 x 4 x 4 = 32 of the 64 bytes are kept. The
    // huge case needs 2^59 bytes, which would wrap to zero in 32 bits and seem to fit.
    const Case cases[] = {
        {"DXT1", Dds(256, 128, dxt1, 4, 0, 16384), true, false, DdsImage::Kind::Dxt1, 256, 16384},
        {"DXT5 of 2 x 2", Dds(2, 2, dxt5, 4, 0, 16), true, false, DdsImage::Kind::Dxt5, 2, 16},
        {"BGRA", Dds(4, 4, 0, 0x41, 32, 64), true, false, DdsImage::Kind::Bgra, 4, 64},
        {"BGRA of 16 bits", Dds(4, 4, 0, 0x41, 16, 64), true, false, DdsImage::Kind::Bgra, 2, 32},
        {"BGR", Dds(4, 4, 0, 0x40, 32, 48), true, false, DdsImage::Kind::Bgr, 4, 48},
        {"alpha", Dds(4, 4, 0, 0x2, 8, 16), true, false, DdsImage::Kind::Alpha, 4, 16},
        {"no flags", Dds(4, 4, 0, 0, 0, 0), true, false, DdsImage::Kind::Empty, 4, 0},
        {"unknown format", Dds(4, 4, 0x31545845, 4, 0, 64), false, false, DdsImage::Kind::Empty, 0, 0},
        {"DXT1 short", Dds(256, 128, dxt1, 4, 0, 16383), false, true, DdsImage::Kind::Empty, 0, 0},
        {"BGRA short", Dds(64, 64, 0, 0x41, 32, 100), false, true, DdsImage::Kind::Empty, 0, 0},
        {"huge", Dds(1 << 30, 1 << 30, dxt1, 4, 0, 16), false, true, DdsImage::Kind::Empty, 0, 0},
        {"no signature", std::vector<uint8_t>(200, 'x'), false, true, DdsImage::Kind::Empty, 0, 0},
        {"header cut", std::vector<uint8_t>{'D', 'D', 'S', ' ', 0}, false, true, DdsImage::Kind::Empty, 0, 0},
    };
    for (const Case& c : cases) {
        corvane::fixture::WriteFile(scratch / "t.dds", c.file);
        const DdsLoad load = ReadDdsImage(scratch / "t.dds");
        EXPECT_EQ(load.ok, c.ok) << c.what;
        EXPECT_EQ(!load.error.empty(), c.error) << c.what << ": " << load.error;
        if (!c.ok) continue;
        EXPECT_EQ(load.image.kind, c.kind) << c.what;
        EXPECT_EQ(load.image.uploadWidth, c.uploadWidth) << c.what;
        EXPECT_EQ(load.image.pixels.size(), c.pixels) << c.what;
        // Blending is on for the two uncompressed kinds with alpha; DXT5 is expected without it.
        EXPECT_EQ(load.image.blend, c.kind == DdsImage::Kind::Bgra || c.kind == DdsImage::Kind::Alpha)
            << c.what;
    }
    EXPECT_FALSE(ReadDdsImage(scratch / "missing.dds").error.empty());
}

} // namespace
