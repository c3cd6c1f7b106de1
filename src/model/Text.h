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

} // namespace corvane
