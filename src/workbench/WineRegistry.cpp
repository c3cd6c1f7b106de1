#include "WineRegistry.h"

#include "model/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

namespace {

namespace fs = std::filesystem;

// The program read values into a buffer of MAX_PATH bytes, terminating NUL included.
constexpr size_t kValueBufferSize = 260;

// A real prefix's registry files are a few MiB; reading stops here so that no file can take all
// the memory.
constexpr std::uintmax_t kMaxRegistryFileSize = std::uintmax_t(64) << 20;

constexpr std::string_view kRegistryHeader = "WINE REGISTRY Version 2";
constexpr std::string_view kWow64Node = "wow6432node";

// The control characters Wine writes as C escapes.
constexpr std::string_view kEscapeLetters = "abefnrtv";
constexpr std::string_view kEscapedBytes = "\a\b\x1b\f\n\r\t\v";

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view TrimStart(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AsciiLowercase(a) == AsciiLowercase(b);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Wine writes every character outside ASCII as an escaped UTF-16 unit; those come back as UTF-8,
// a surrogate pair as one character. Bytes that were not escaped are kept as they are.
class UnescapedText {
  public:
    // Texts longer than any key or value the programs look for are kept only this far: such a
    // text is never a match, and a hostile file's huge string costs no copy of its size.
    static constexpr size_t kKeptBytes = 64 << 10;

    void AddByte(char c) {
        FlushSurrogate();
        if (text_.size() <= kKeptBytes) text_.push_back(c);
    }
    void AddUnit(uint32_t unit) {
        if (text_.size() > kKeptBytes) return;
        if (unit >= 0xDC00 && unit <= 0xDFFF && high_ != 0) {
            AppendUtf8(text_, 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
            high_ = 0;
            return;
        }
        FlushSurrogate();
        if (unit >= 0xD800 && unit <= 0xDBFF)
            high_ = unit;
        else
            AppendUtf8(text_, unit);
    }
    std::string Take() {
        FlushSurrogate();
        return std::move(text_);
    }

  private:
    void FlushSurrogate() {
        if (high_ != 0) AppendUtf8(text_, high_);
        high_ = 0;
    }
    std::string text_;
    uint32_t high_ = 0;
};

// The escaped text from line[pos] (past its opening character) up to the unescaped close; pos ends
// past close. Nothing when close never comes.
std::optional<std::string> ParseEscaped(std::string_view line, size_t& pos, char close) {
    UnescapedText text;
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == close) return text.Take();
        if (c != '\\') {
            text.AddByte(c);
            continue;
        }
        if (pos >= line.size()) break;
        const char e = line[pos++];
        if (const size_t letter = kEscapeLetters.find(e); letter != std::string_view::npos) {
            text.AddByte(kEscapedBytes[letter]);
            continue;
        }
        if (e == 'x') {
            // At most four digits: one UTF-16 unit, so that a hex digit after it stays a character.
            uint32_t unit = 0;
            int digits = 0;
            for (; digits < 4 && pos < line.size() && HexValue(line[pos]) >= 0; ++digits)
                unit = unit * 16 + static_cast<uint32_t>(HexValue(line[pos++]));
            if (digits == 0)
                text.AddByte('x');
            else
                text.AddUnit(unit);
        } else if (e >= '0' && e <= '7') {
            uint32_t unit = static_cast<uint32_t>(e - '0');
            for (int digits = 1; digits < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7';
                 ++digits)
                unit = unit * 8 + static_cast<uint32_t>(line[pos++] - '0');
            text.AddUnit(unit);
        } else {
            text.AddByte(e); // "\\", "\"", "\]" and whatever else stand for themselves
        }
    }
    return std::nullopt;
}

// The path of a key line "[Software\\\\Vendor] 1700000000" with its backslashes single.
std::optional<std::string> ParseKeyLine(std::string_view line) {
    size_t pos = 1;
    return ParseEscaped(line, pos, ']');
}

struct ValueLine {
    std::string name; // empty for the default value "@"
    std::string_view data;
};

// A value line "\"name\"=data" or "@=data".
std::optional<ValueLine> ParseValueLine(std::string_view line) {
    ValueLine value;
    size_t pos = 1;
    if (line.front() == '"') {
        auto name = ParseEscaped(line, pos, '"');
        if (!name) return std::nullopt;
        value.name = std::move(*name);
    }
    std::string_view rest = TrimStart(line.substr(pos));
    if (rest.empty() || rest.front() != '=') return std::nullopt;
    value.data = TrimStart(rest.substr(1));
    return value;
}

// Plain strings and "str(N):" strings have their text in quotes and never continue on the next line.
bool IsQuotedData(std::string_view data) {
    return data.starts_with('"') || data.starts_with("str(");
}

// The text of REG_SZ data ("...", "str(1):\"...\"") or REG_EXPAND_SZ data ("str(2):\"...\"");
// nothing for other types (REG_MULTI_SZ is "str(7):") and for strings that are not closed.
std::optional<std::string> ParseStringData(std::string_view data) {
    if (data.starts_with("str(")) {
        const size_t close = data.find("):");
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view type = data.substr(4, close - 4);
        uint32_t number = 0;
        for (char c : type) {
            if (HexValue(c) < 0 || number > 0xFFFF) return std::nullopt;
            number = number * 16 + static_cast<uint32_t>(HexValue(c));
        }
        const bool isString = !type.empty() && (number == 1 || number == 2);
        if (!isString) return std::nullopt;
        data.remove_prefix(close + 2);
    }
    if (!data.starts_with('"')) return std::nullopt;
    size_t pos = 1;
    return ParseEscaped(data, pos, '"');
}

// The bytes of a regular file, at most kMaxRegistryFileSize of them. A string cut there has no
// closing quote, so no value is read short.
std::optional<std::string> ReadRegistryFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<size_t>(std::min(size, kMaxRegistryFileSize)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

class LineReader {
  public:
    explicit LineReader(std::string_view text) : text_(text) {}
    // The next line without its LF or CR LF end; false after the last one.
    bool Next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        return true;
    }

  private:
    std::string_view text_;
    size_t pos_ = 0;
};

struct KeyLookup {
    explicit KeyLookup(std::string keyPath) : path(std::move(keyPath)) {}
    std::string path;
    bool keyFound = false;
    bool valueFound = false;
    std::optional<std::string> text; // nothing when the value is not a string
};

// Fills in the lookups from the file's keys; a value that is set twice counts as its last one.
// False when the bytes are not a registry file.
bool ScanRegistry(std::string_view bytes, std::vector<KeyLookup>& lookups, const std::string& valueName) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    LineReader lines(bytes);
    std::string_view line;
    if (!lines.Next(line) || TrimEnd(line) != kRegistryHeader) return false;
    const std::string wantedName = AsciiLowercase(valueName);
    KeyLookup* current = nullptr; // the lookup whose key the lines are in
    while (lines.Next(line)) {
        line = TrimStart(line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            current = nullptr;
            const auto path = ParseKeyLine(line);
            if (!path) continue;
            for (KeyLookup& lookup : lookups) {
                if (EqualsNoCase(*path, lookup.path)) {
                    lookup.keyFound = true;
                    current = &lookup;
                    break;
                }
            }
            continue;
        }
        if (line.front() != '"' && line.front() != '@') continue; // comments, "#time=" and the like
        const auto value = ParseValueLine(line);
        if (!value) continue;
        // Binary data goes on over the lines that follow a trailing backslash, whatever they look like.
        if (!IsQuotedData(value->data)) {
            std::string_view part = line;
            while (TrimEnd(part).ends_with('\\') && lines.Next(part)) {
            }
        }
        if (current == nullptr || AsciiLowercase(value->name) != wantedName) continue;
        current->valueFound = true;
        current->text = ParseStringData(value->data);
    }
    return true;
}

std::vector<std::string> SplitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('\\', start);
        parts.emplace_back(path.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::string JoinKeyPath(const std::vector<std::string>& parts) {
    std::string path = parts.front();
    for (size_t i = 1; i < parts.size(); ++i)
        path += "\\" + parts[i];
    return path;
}

// Where the other bitness keeps a LocalMachine key: 64-bit prefixes keep the keys of 32-bit
// programs under "Software\\Wow6432Node", 32-bit prefixes straight under "Software".
std::optional<std::string> Wow64Counterpart(const std::string& path) {
    std::vector<std::string> parts = SplitKeyPath(path);
    const auto node = std::find_if(parts.begin(), parts.end(),
                                   [](const std::string& part) { return EqualsNoCase(part, kWow64Node); });
    if (node != parts.end()) {
        parts.erase(node);
        if (parts.empty()) return std::nullopt;
        return JoinKeyPath(parts);
    }
    if (parts.size() < 2 || !EqualsNoCase(parts.front(), "software")) return std::nullopt;
    parts.insert(parts.begin() + 1, "Wow6432Node");
    return JoinKeyPath(parts);
}

} // namespace

std::string DefaultWinePrefix() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') return prefix;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.wine";
    return {};
}

bool ReadRegistryString(std::string& text, RegistryRoot root, const std::string& keyPath,
                        const std::string& valueName, const std::string& winePrefix) {
    text.clear();
    if (winePrefix.empty()) return false;
    std::string_view path = keyPath;
    while (path.starts_with('\\'))
        path.remove_prefix(1);
    while (path.ends_with('\\'))
        path.remove_suffix(1);
    if (path.empty()) return false;

    std::vector<KeyLookup> lookups;
    lookups.emplace_back(std::string(path));
    if (root == RegistryRoot::LocalMachine) {
        if (auto other = Wow64Counterpart(lookups.front().path)) lookups.emplace_back(std::move(*other));
    }
    const auto bytes = ReadRegistryFile(fs::path(winePrefix) /
                                        (root == RegistryRoot::LocalMachine ? "system.reg" : "user.reg"));
    if (!bytes || !ScanRegistry(*bytes, lookups, valueName)) return false;

    // The key as given wins; the other place counts only when that key is missing.
    const auto found =
        std::find_if(lookups.begin(), lookups.end(), [](const KeyLookup& lookup) { return lookup.keyFound; });
    if (found == lookups.end() || !found->valueFound || !found->text) return false;
    // The whole value has to fit, even what follows a NUL in it.
    if (found->text->size() >= kValueBufferSize) return false;
    text = found->text->substr(0, found->text->find('\0'));
    return true;
}

std::string WindowsPathToFilePath(const std::string& windowsPath, const std::string& winePrefix) {
    const bool isDrivePath = windowsPath.size() >= 2 && IsAsciiLetter(windowsPath[0]) &&
                             windowsPath[1] == ':' &&
                             (windowsPath.size() == 2 || windowsPath[2] == '\\' || windowsPath[2] == '/');
    if (!isDrivePath || winePrefix.empty()) return windowsPath;

    const fs::path device =
        fs::path(winePrefix) / "dosdevices" / (AsciiLowercase(windowsPath.substr(0, 1)) + ":");
    std::error_code error;
    if (!fs::exists(fs::symlink_status(device, error))) return windowsPath;
    std::string drive = device.string();
    const fs::path resolved = fs::canonical(device, error);
    if (!error) drive = resolved.string();

    std::string rest = ReplaceAll(windowsPath.substr(2), '\\', '/');
    // A drive of the root folder ("z:" -> "/") takes no second separator.
    if (drive.ends_with('/') && rest.starts_with('/')) rest.erase(0, 1);
    return drive + rest;
}

} // namespace corvane
