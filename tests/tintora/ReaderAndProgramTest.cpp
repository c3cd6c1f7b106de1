// The DDS files as a third-party reader (ImageMagick) sees them, and the tintora program's
// output and exit status.

#include "IwiWriter.h"
#include "ScratchFolder.h"
#include "tintora.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace fs = std::filesystem;
using tintora::test::IwiWriter;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Folder : public ::testing::Test {
  protected:
    corvane::test::ScratchFolder scratch_;
    fs::path dir = scratch_.path();
    std::string At(const std::string& name) const { return (dir / name).string(); }

    // Runs a shell command line; standard output and error go to files of this folder.
    int Run(const std::string& command, std::string* out = nullptr, std::string* err = nullptr) {
        std::string line = command + " >" + At("stdout.txt") + " 2>" + At("stderr.txt") + " </dev/null";
        int status = std::system(line.c_str());
        if (out) *out = ReadText(At("stdout.txt"));
        if (err) *err = ReadText(At("stderr.txt"));
        fs::remove(At("stdout.txt"));
        fs::remove(At("stderr.txt"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// ---------------------------------------------------------------------------------------------
// ImageMagick decodes what was written

// The distribution's ImageMagick when it is there, whatever else is called convert on the PATH.
std::string ImageMagick() {
    return std::filesystem::exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert";
}

class ThirdPartyReader : public Folder {
  protected:
    void SetUp() override {
        Folder::SetUp();
        std::string formats;
        Run(ImageMagick() + " -list format", &formats);
        if (formats.find("Microsoft DirectDraw Surface") == std::string::npos)
            GTEST_SKIP() << "ImageMagick's convert with DDS support is not installed";
    }

    // The first image of the DDS file as RGBA bytes, row by row.
    std::vector<uint8_t> Decode(const std::string& dds) {
        EXPECT_EQ(Run(ImageMagick() + " '" + dds + "[0]' -depth 8 rgba:" + At("decoded.rgba")), 0);
        std::string bytes = ReadText(At("decoded.rgba"));
        return {bytes.begin(), bytes.end()};
    }

    // Converts the IWI file with the library and decodes the result.
    std::vector<uint8_t> ConvertAndDecode(const IwiWriter& iwi) {
        iwi.Save(At("t.iwi"));
        EXPECT_EQ(Iwi2Dds(At("t.iwi").c_str(), 0), 1);
        return Decode(At("t.dds"));
    }
};

// 4x4 blocks: colour 0, colour 1 and 2-bit indices, one byte per row, first pixel lowest.
std::vector<uint8_t> ColourBlock(uint16_t c0, uint16_t c1, std::array<uint8_t, 4> rows) {
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), rows[0], rows[1], rows[2], rows[3]};
}

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& block, size_t times) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

constexpr uint16_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F;

TEST_F(ThirdPartyReader, Dxt1) {
    // Even rows red (index 0), odd rows blue (index 1); 8x8 with levels 2x2, 1x1, 1x1, 1x1 blocks.
    std::vector<uint8_t> block = ColourBlock(kRed565, kBlue565, {0x00, 0x55, 0x00, 0x55});
    IwiWriter iwi(6, 11, 8, 8);
    iwi.Pixels({Repeat(block, 4), block, block, block}).RealOffsets();
    std::vector<uint8_t> rgba = ConvertAndDecode(iwi);
    ASSERT_EQ(rgba.size(), 8u * 8 * 4);
    for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 8; ++x) {
            const uint8_t* p = &rgba[(y * 8 + x) * 4];
            std::vector<uint8_t> want =
                y % 2 ? std::vector<uint8_t>{0, 0, 255, 255} : std::vector<uint8_t>{255, 0, 0, 255};
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4), want) << x << "," << y;
        }
}

TEST_F(ThirdPartyReader, Dxt5) {
    // Alpha 255 (index 0) in rows 0 and 1, alpha 0 (index 1) in rows 2 and 3; colour green.
    uint64_t alphaIndices = 0;
    for (int pixel = 8; pixel < 16; ++pixel)
        alphaIndices |= uint64_t{1} << (3 * pixel);
    std::vector<uint8_t> block = {255, 0};
    for (int i = 0; i < 6; ++i)
        block.push_back(uint8_t(alphaIndices >> (8 * i)));
    std::vector<uint8_t> colour = ColourBlock(kGreen565, kRed565, {0, 0, 0, 0});
    block.insert(block.end(), colour.begin(), colour.end());

    IwiWriter iwi(6, 13, 4, 8);
    iwi.Pixels({Repeat(block, 2), block, block, block}).RealOffsets();
    std::vector<uint8_t> rgba = ConvertAndDecode(iwi);
    ASSERT_EQ(rgba.size(), 4u * 8 * 4);
    for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 4; ++x) {
            const uint8_t* p = &rgba[(y * 4 + x) * 4];
            bool opaque = y % 4 < 2;
            EXPECT_EQ(p[3], opaque ? 255 : 0) << x << "," << y;
            if (opaque) {
                EXPECT_EQ(std::vector<uint8_t>(p, p + 3), (std::vector<uint8_t>{0, 255, 0})) << x << "," << y;
            }
        }
}

TEST_F(ThirdPartyReader, Argb8) {
    // Bytes in the file are B, G, R, A; each pixel distinct. Levels 4x2, 2x1, 1x1.
    auto pixel = [](size_t x, size_t y) {
        return std::array<uint8_t, 4>{uint8_t(40 * x + 10), uint8_t(90 * y + 5), 200, uint8_t(255 - 30 * x)};
    };
    std::vector<uint8_t> largest;
    for (size_t y = 0; y < 2; ++y)
        for (size_t x = 0; x < 4; ++x) {
            auto [r, g, b, a] = pixel(x, y);
            largest.insert(largest.end(), {b, g, r, a});
        }
    IwiWriter iwi(6, 1, 4, 2);
    iwi.Pixels({largest, std::vector<uint8_t>(8, 7), std::vector<uint8_t>(4, 9)}).RealOffsets();
    std::vector<uint8_t> rgba = ConvertAndDecode(iwi);
    ASSERT_EQ(rgba.size(), 4u * 2 * 4);
    for (size_t y = 0; y < 2; ++y)
        for (size_t x = 0; x < 4; ++x) {
            auto want = pixel(x, y);
            EXPECT_EQ(std::vector<uint8_t>(&rgba[(y * 4 + x) * 4], &rgba[(y * 4 + x) * 4] + 4),
                      std::vector<uint8_t>(want.begin(), want.end()))
                << x << "," << y;
        }
}

// ---------------------------------------------------------------------------------------------
// The tintora program

class Program : public Folder {
  protected:
    std::string Tintora(const std::string& args) { return std::string("'") + TINTORA_CLI + "' " + args; }
    void Good(const std::string& name) {
        IwiWriter iwi(6, 11, 4, 4);
        iwi.Levels({8, 8, 8}).RealOffsets().Save(At(name));
    }
};

TEST_F(Program, PrintsEachFileWrittenAndEachFailure) {
    Good("a.iwi");
    Good("b.iwi");
    IwiWriter(6, 7, 4, 4).Levels({64}).Save(At("jpeg.iwi"));
    std::string out, err;
    EXPECT_EQ(Run(Tintora(At("a.iwi") + " " + At("jpeg.iwi") + " " + At("b.iwi")), &out, &err), 1);
    EXPECT_EQ(out, At("a.dds") + "\nUnsupported file format (JPEG?)\n" + At("b.dds") + "\n");
    EXPECT_EQ(err, ""); // no progress line: standard error is not a terminal
    EXPECT_TRUE(fs::exists(At("a.dds")));
    EXPECT_FALSE(fs::exists(At("jpeg.dds")));

    EXPECT_EQ(Run(Tintora(At("a.iwi")), &out), 0);
    EXPECT_EQ(out, At("a.dds") + "\n");

    EXPECT_EQ(Run(Tintora(At("missing.iwi")), &out), 1);
    EXPECT_EQ(out, "The file\n" + At("missing.iwi") + "\ncould not be opened for reading\n");
}

// A texture of 150 MB (one uncompressed level, as a hostile archive may hold) converts within
// 64 MB of address space: levels go through a small buffer, never whole.
TEST_F(Program, ATextureOfHundredsOfMegabytesConvertsInLittleMemory) {
    const uint16_t side = 6144;
    const uint64_t level = uint64_t(side) * side * 4;
    IwiWriter iwi(6, 1, side, side);
    const uint32_t end = static_cast<uint32_t>(28 + level);
    iwi.OffsetsInUse({end, end, end, end});
    iwi.Save(At("large.iwi"));
    fs::resize_file(At("large.iwi"), end); // sparse: the level reads as zeros
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    const std::string limit = ""; // a sanitized program's address space is not its own
#else
    const std::string limit = "ulimit -v 65536; ";
#endif
#else
    const std::string limit = "ulimit -v 65536; ";
#endif
    std::string out;
    EXPECT_EQ(Run("(" + limit + Tintora(At("large.iwi")) + ")", &out), 0) << out;
    EXPECT_EQ(out, At("large.dds") + "\n");
    EXPECT_EQ(fs::file_size(At("large.dds")), 128 + level);
    fs::remove(At("large.dds"));
}

TEST_F(Program, ManyFilesPrintInTheOrderGiven) {
    // Conversions run in parallel and end in any order; the lines keep the order given.
    IwiWriter(6, 7, 4, 4).Levels({64}).Save(At("jpeg.iwi"));
    std::string args, expected;
    for (int i = 0; i < 64; ++i) {
        std::string name = "t" + std::to_string(i);
        if (i % 5 == 3) {
            args += " " + At("jpeg.iwi");
            expected += "Unsupported file format (JPEG?)\n";
            continue;
        }
        Good(name + ".iwi");
        args += " " + At(name + ".iwi");
        expected += At(name + ".dds") + "\n";
    }
    for (int run = 0; run < 3; ++run) {
        std::string out;
        EXPECT_EQ(Run(Tintora(args), &out), 1);
        EXPECT_EQ(out, expected);
    }
    for (int i = 0; i < 64; i += 7) {
        if (i % 5 == 3) continue; // a JPEG
        EXPECT_EQ(fs::file_size(At("t" + std::to_string(i) + ".dds")), 128u + 24);
    }
}

TEST_F(Program, InputsOfOneDdsFileConvertInTheOrderGiven) {
    // With --tildes, w~1.iwi and w_1.iwi both become w_1.dds: the last one given wins.
    IwiWriter(6, 11, 4, 4).Levels({8, 8, 8}).RealOffsets().Save(At("w~1.iwi"));
    IwiWriter(6, 11, 8, 8).Levels({32, 8, 8, 8}).RealOffsets().Save(At("w_1.iwi"));
    for (int run = 0; run < 10; ++run) {
        const bool smallLast = run % 2 == 1;
        std::string first = At(smallLast ? "w_1.iwi" : "w~1.iwi"),
                    last = At(smallLast ? "w~1.iwi" : "w_1.iwi");
        std::string out;
        EXPECT_EQ(Run(Tintora("--tildes " + first + " " + last)), 0);
        EXPECT_EQ(fs::file_size(At("w_1.dds")), smallLast ? 128u + 24 : 128u + 56) << run;
    }
}

TEST_F(Program, TildesOption) {
    Good("w~1.iwi");
    std::string out;
    EXPECT_EQ(Run(Tintora("--tildes " + At("w~1.iwi")), &out), 0);
    EXPECT_EQ(out, At("w_1.dds") + "\n");
    EXPECT_EQ(Run(Tintora("-- " + At("w~1.iwi")), &out), 0);
    EXPECT_EQ(out, At("w~1.dds") + "\n");
}

TEST_F(Program, UsageErrors) {
    Good("a.iwi");
    std::string out, err;
    EXPECT_EQ(Run(Tintora(""), &out, &err), 2);
    EXPECT_NE(err.find("usage: tintora [--tildes] FILE.iwi..."), std::string::npos);
    EXPECT_EQ(Run(Tintora("--tildes"), &out, &err), 2);
    EXPECT_EQ(Run(Tintora("--bogus " + At("a.iwi")), &out, &err), 2);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(fs::exists(At("a.dds")));
}

} // namespace
