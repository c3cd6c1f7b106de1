#pragma once
// Replacing pieces of text: the one helper family every reader and writer uses.

#include <algorithm>
#include <string>
#include <string_view>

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
