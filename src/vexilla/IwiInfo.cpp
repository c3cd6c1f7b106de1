#include "IwiInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace vexilla {

namespace {

// Where the fields lie: every version but 8 keeps width, height and depth at 6 and the level
// offsets from 12; version 8 has two more bytes before them.
constexpr size_t kHeaderSize = 6;
constexpr size_t kHeader2Size = 22;
constexpr size_t kHeader3Size = 36;

uint32_t U32(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

uint16_t U16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

std::string Printf(const char* format, unsigned value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::optional<IwiInfo> ReadIwiInfo(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    IwiInfo info;
    uint8_t header[kHeaderSize];
    if (!file.read(reinterpret_cast<char*>(header), kHeaderSize) || std::memcmp(header, "IWi", 3) != 0)
        return std::nullopt;
    std::memcpy(info.bytes, header, kHeaderSize);
    info.version = header[3];
    info.formatValue = header[4];
    info.flags = header[5];
    if (info.version == 8) {
        uint8_t formatAndFlags[4];
        if (!file.read(reinterpret_cast<char*>(formatAndFlags), 4)) return std::nullopt;
        info.formatValue = U16(formatAndFlags + 2);
        info.flags = formatAndFlags[3];
    }
    uint8_t header2[kHeader2Size];
    if (!file.read(reinterpret_cast<char*>(header2), kHeader2Size)) return std::nullopt;
    info.width = U16(header2);
    info.height = U16(header2 + 2);
    info.depth = U16(header2 + 4);
    for (int i = 0; i < 4; ++i)
        info.levelOffsets.push_back(U32(header2 + 6 + 4 * i));
    if (info.version == 13) {
        // The first value is no level offset; the fourth follows the header.
        uint8_t more[4] = {};
        file.read(reinterpret_cast<char*>(more), 4);
        info.levelOffsets.erase(info.levelOffsets.begin());
        info.levelOffsets.push_back(U32(more));
    } else if (info.version == 27) {
        uint8_t header3[kHeader3Size];
        if (!file.read(reinterpret_cast<char*>(header3), kHeader3Size)) return std::nullopt;
        info.levelOffsets.clear();
        for (int i = 0; i < 8; ++i)
            info.levelOffsets.push_back(U32(header3 + 4 + 4 * i));
    }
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

std::vector<LevelRow> LevelRows(const IwiInfo& info) {
    const uint64_t bits = static_cast<uint64_t>(FormatBits(info.formatValue));
    uint64_t w = static_cast<uint64_t>(info.width), h = static_cast<uint64_t>(info.height);
    std::vector<LevelRow> rows;
    const int count = static_cast<int>(info.levelOffsets.size());
    for (int i = 0; i < count; ++i) {
        const uint32_t offset = info.levelOffsets[i];
        const bool shown = offset != 0 && (i == 0 || offset != info.levelOffsets[i - 1]);
        if (!shown) {
            rows.push_back({count - i, 0, 0});
            continue;
        }
        uint64_t size = w * h * bits / 8;
        if (i > 0) size = std::max<uint64_t>(size, 1);
        rows.push_back({count - i, offset, static_cast<uint32_t>(size)});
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
