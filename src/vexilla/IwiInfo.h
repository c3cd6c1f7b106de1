#pragma once
// What the viewer shows of an IWI file: its header fields, the format's name and the table of
// its level offsets; and the rules of the viewer that need no window.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexilla {

struct IwiInfo {
    uint8_t bytes[6] = {}; // the first six bytes: cookie, version, and two more
    uint8_t version = 0;
    int formatValue = 0; // the format byte; in version 8 format and flags as one 16-bit value
    uint8_t flags = 0;
    bool cubeMap = false; // six faces per level
    int width = 0, height = 0, depth = 0;
    std::vector<uint32_t> levelOffsets; // four, or eight in versions 13 and 27; the largest level first
    uint64_t fileSize = 0;
};

// The header of the IWI file at path; none when it cannot be read or is no IWI file.
std::optional<IwiInfo> ReadIwiInfo(const std::string& path);

// "DXT1", "ARGB8", ... or the value as "0x%02X".
std::string FormatName(int formatValue);
int FormatBits(int formatValue);

struct LevelRow {
    int number;
    uint32_t offset;
    uint32_t size;
};
// The level list: the offsets from the largest level down, numbered downwards, each with the
// size of its level (all six faces of a cube map); offsets that name no level show as zeros.
std::vector<LevelRow> LevelRows(const IwiInfo& info);

// The texts of a file-list row: version, format, flags, size, file name.
struct FileRowTexts {
    std::string version, format, flags, size;
};
FileRowTexts RowTexts(const IwiInfo& info);

// The detail texts: cookie, version, format, flags, dims, depth, mip maps.
std::vector<std::string> DetailTexts(const IwiInfo& info, int mipMaps);

// What the command line asks for.
struct CommandLine {
    enum class Action { Dialog, ShowDds, ConvertIwi } action = Action::Dialog;
    std::string path;
    bool silent = false;
};
CommandLine ParseCommandLine(const std::string& line);

// Every occurrence of from in text replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to);

} // namespace vexilla
