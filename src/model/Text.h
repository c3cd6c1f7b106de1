#pragma once
// Replacing pieces of text: the one helper family every reader and writer uses.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Every occurrence of the character from replaced by to.
inline std::string ReplaceAll(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// Every occurrence of from replaced by to, left to right; what to brings in is not searched
// again. An empty from changes nothing.
inline std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The text with ASCII letters lower-cased (names compare as the games' file system does).
inline std::string AsciiLowercase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// A name from a file inside a text format's double quotes: neither a quote nor a line end of
// the name can end the string.
inline std::string InQuotes(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"') c = '_';
    return text;
}

// A name from a file as it may stand on a line of a text format: control characters (a line
// end among them) become '_', so that the name cannot end its line.
inline std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    return text;
}

// A name as a message may quote it, on one line and harmless to a terminal: line ends and tabs
// as \n, \r and \t, every other control character as \xNN.
inline std::string Printable(std::string_view name) {
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(name.size());
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 15];
        }
    }
    return shown;
}

// A count with its thousands apart: 65525 as "65,525".
inline std::string CountText(uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// The names for a message, joined by ", ": the first few of them and how many more, so that a
// file listing thousands of names cannot make a message of megabytes.
inline constexpr size_t kNamedAtMost = 10;
inline std::string NamesAtMost(const std::vector<std::string>& names, size_t most = kNamedAtMost) {
    std::string joined;
    for (size_t i = 0; i < names.size() && i < most; ++i) {
        if (i) joined += ", ";
        joined += names[i];
    }
    if (names.size() > most) {
        joined += " and ";
        joined += CountText(names.size() - most);
        joined += " more";
    }
    return joined;
}

// A name from a file (Latin-1 bytes) as a JSON string: quoted, escaped, in UTF-8.
inline void AppendJsonString(std::string& out, std::string_view latin1) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : latin1) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c >= 0x80) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

} // namespace corvane
