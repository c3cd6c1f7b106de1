#include "IwiInfo.h"

#include "tintora/ByteCursor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <span>

namespace vexilla {

namespace {

// Where the fields lie (tintora/IwiFormat.h has the table): every version but 8 keeps width,
// height and depth at 6; version 8 has its flags word at 4 and the rest four bytes later. The
// level offsets: four from 12 (basic layout), four from 16 (version 8), eight from 16 (version
// 13) or eight from 32 (version 27).
constexpr size_t kHeaderSize = 6;
constexpr size_t kHeader2Size = 22;
constexpr size_t kLongestHeader = 64;
constexpr uint8_t kFlagCubeMap = 0x04;
constexpr uint32_t kVersion8MapTypeMask = 0x30000;
constexpr uint32_t kVersion8MapTypeCube = 0x10000;
constexpr int kCubeFaces = 6;

std::string Printf(const char* format, unsigned value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool KnownFormat(int formatValue) {
    return (formatValue >= 1 && formatValue <= 5) || (formatValue >= 11 && formatValue <= 13);
}

bool BlockCompressed(int formatValue) {
    return formatValue >= 11 && formatValue <= 13;
}

} // namespace

std::optional<IwiInfo> ReadIwiInfo(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    uint8_t head[kLongestHeader] = {};
    file.read(reinterpret_cast<char*>(head), sizeof head);
    const size_t got = static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0));
    tintora::ByteCursor in(std::span<const uint8_t>(head, got));

    IwiInfo info;
    if (!in.has(kHeaderSize) || std::memcmp(head, "IWi", 3) != 0) return std::nullopt;
    std::memcpy(info.bytes, head, kHeaderSize);
    in.skip(3);
    info.version = in.u8();
    info.formatValue = in.u8();
    info.flags = in.u8();
    info.cubeMap = (info.flags & kFlagCubeMap) != 0;
    if (info.version == 8) {
        if (!in.has(4)) return std::nullopt;
        in.seek(4);
        info.cubeMap = (in.u32() & kVersion8MapTypeMask) == kVersion8MapTypeCube;
        info.formatValue = in.u16();
        info.flags = static_cast<uint8_t>(info.formatValue >> 8);
    }
    if (!in.has(kHeader2Size)) return std::nullopt;
    info.width = in.u16();
    info.height = in.u16();
    info.depth = in.u16();
    int offsets = 4;
    if (info.version == 13) {
        // A float at 12, then eight level offsets.
        in.seek(16);
        offsets = 8;
    } else if (info.version == 27) {
        // A float and sixteen more bytes, then eight level offsets.
        in.seek(32);
        offsets = 8;
    }
    if (!in.has(4 * size_t(offsets))) return std::nullopt;
    for (int i = 0; i < offsets; ++i)
        info.levelOffsets.push_back(in.u32());

    file.clear();
    file.seekg(0, std::ios::end);
    info.fileSize = static_cast<uint64_t>(std::max<std::streamoff>(file.tellg(), 0));
    return info;
}

std::string FormatName(int formatValue) {
    switch (formatValue) {
    case 1:
        return "ARGB8";
    case 2:
        return "RGB8";
    case 3:
        return "ARGB4";
    case 4:
    case 5:
        return "A8";
    case 11:
        return "DXT1";
    case 12:
        return "DXT3";
    case 13:
        return "DXT5";
    default:
        return Printf("0x%02X", static_cast<unsigned>(formatValue));
    }
}

int FormatBits(int formatValue) {
    switch (formatValue) {
    case 1:
        return 32;
    case 2:
        return 24;
    case 3:
        return 16;
    case 11:
        return 4;
    default:
        return 8;
    }
}

uint64_t LevelBytes(const IwiInfo& info, uint64_t w, uint64_t h) {
    const uint64_t faces = info.cubeMap ? kCubeFaces : 1;
    if (BlockCompressed(info.formatValue)) {
        const uint64_t blockBytes = info.formatValue == 11 ? 8 : 16;
        return std::max<uint64_t>((w + 3) / 4, 1) * std::max<uint64_t>((h + 3) / 4, 1) * blockBytes * faces;
    }
    return w * h * static_cast<uint64_t>(FormatBits(info.formatValue)) / 8 * faces;
}

std::vector<LevelRow> LevelRows(const IwiInfo& info) {
    uint64_t w = static_cast<uint64_t>(info.width), h = static_cast<uint64_t>(info.height);
    std::vector<LevelRow> rows;
    const int count = static_cast<int>(info.levelOffsets.size());
    // Each offset is where its level ends, the next larger one following it. Where the level
    // sizes are known, an offset names a level only where it lies that level's size before
    // the offset shown above it: tools that write a single level leave the other offsets
    // meaningless. Other formats (wavelets) have levels of any size; there an offset equal to
    // the one above names no level.
    const bool sized = KnownFormat(info.formatValue);
    uint64_t aboveSize = 0;
    bool chain = true;
    for (int i = 0; i < count; ++i) {
        const uint32_t offset = info.levelOffsets[i];
        const uint32_t above = i > 0 ? info.levelOffsets[i - 1] : 0;
        bool names = offset != 0 && (i == 0 || offset != above);
        if (sized) {
            chain = chain && offset != 0 && (i == 0 || uint64_t{offset} + aboveSize == above);
            names = chain;
        }
        if (!names) {
            rows.push_back({count - i, 0, 0});
            continue;
        }
        uint64_t size = LevelBytes(info, w, h);
        if (i > 0) size = std::max<uint64_t>(size, 1);
        rows.push_back({count - i, offset, static_cast<uint32_t>(size)});
        aboveSize = size;
        w = std::max<uint64_t>(w / 2, 1);
        h = std::max<uint64_t>(h / 2, 1);
    }
    return rows;
}

FileRowTexts RowTexts(const IwiInfo& info) {
    return {Printf("%02d", info.version), FormatName(info.formatValue), Printf("0x%02X", info.flags),
            Printf("0x%02X", static_cast<uint32_t>(info.fileSize))};
}

std::vector<std::string> DetailTexts(const IwiInfo& info, int mipMaps) {
    char dims[64];
    std::snprintf(dims, sizeof dims, "%d x %d", info.width, info.height);
    return {"IWi",
            Printf("0x%02X", info.bytes[3]),
            Printf("0x%02X", info.bytes[4]),
            Printf("0x%02X", info.bytes[5]),
            dims,
            std::to_string(info.depth),
            std::to_string(mipMaps)};
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

CommandLine ParseCommandLine(const std::string& line) {
    CommandLine command;
    std::string path = Replaced(line, "\"", "");
    int switches = 0;
    for (size_t at = path.find(" /s"); at != std::string::npos; at = path.find(" /s")) {
        path.erase(at, 3);
        ++switches;
    }
    command.silent = switches == 1;
    command.path = path;
    if (path.find(".dds") != std::string::npos)
        command.action = CommandLine::Action::ShowDds;
    else if (path.find(".iwi") != std::string::npos)
        command.action = CommandLine::Action::ConvertIwi;
    return command;
}

} // namespace vexilla
