/*
 * Turns comma-separated text into a map from mesh file name to mesh indices, and answers lookups
 * in it. Loading reads the whole file and hands its bytes to the parser, which cuts them into
 * lines and enters these in order. A malformed index is not reported but read as a number.
 */
#include "ItemList.h"

#include "FileIo.h"

#include <algorithm>
#include <climits>

namespace corvane {

namespace {

// A decimal integer from the field's start: leading blanks and a sign allowed, stopping at
// the first other character; no digits read as 0, values beyond int clamp.
int FieldToInt(std::string_view field) {
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
    long long value = 0;
    // Capping at 2147483648, one past INT_MAX, keeps long digit runs from overflowing, yet lets
    // -2147483648 come out exact once the sign is applied.
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (field[i] - '0'), 1LL + INT_MAX);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void EnterLine(ItemList& list, std::string_view line) {
    if (line.empty()) return;
    std::string name;
    std::vector<int> indices;
    bool first = true;
    while (!line.empty()) {
        size_t comma = line.find(',');
        std::string_view field = line.substr(0, comma);
        // A comma at the end leaves nothing more to read, so "a,3," gives only 3, while the empty
        // field in "a,,3" gives 0 and then 3.
        line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
        if (first)
            name = field;
        else
            indices.push_back(FieldToInt(field));
        first = false;
    }
    // A name listed again replaces the earlier line's indices; the two are not merged.
    list[name] = std::move(indices);
}

} // namespace

ItemList ParseItemList(std::string_view text) {
    ItemList list;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        EnterLine(list, line);
    }
    return list;
}

ItemList LoadItemList(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) return {};
    return ParseItemList(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

bool IsItem(const ItemList& list, const std::string& meshFilePath, int meshIndex) {
    auto it = list.find(FileNamePart(meshFilePath));
    return it != list.end() && std::find(it->second.begin(), it->second.end(), meshIndex) != it->second.end();
}

} // namespace corvane
