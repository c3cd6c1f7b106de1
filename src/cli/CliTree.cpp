/*
 * Turns a tree of items into indented text or into JSON. Each form has a recursive helper that
 * appends an item and then its children to one shared string, so parents come before children and
 * siblings keep their order. The recursion goes as deep as the tree.
 */
#include "CliTree.h"

#include "model/Text.h"

#include <cstdio>

namespace corvane {

namespace {

const char* Mark(int image) {
    switch (image) {
    case kImagePresent:
        return "[+] ";
    case kImageMissing:
        return "[-] ";
    case kImageInfo:
        return "[i] ";
    case kImageCollision:
        return "[c] ";
    default:
        return "";
    }
}

void AppendText(std::string& out, const TreeItem& item, int depth) {
    // Two spaces a level: a grandchild of the root, at depth 2, starts after four.
    out.append(2 * depth, ' ');
    // The text form always asks for the open image; the JSON form takes the caller's choice.
    out += Mark(ItemImage(item, true));
    out += item.text;
    if (ItemBold(item)) out += " *";
    out += '\n';
    for (const TreeItem& child : item.children)
        AppendText(out, child, depth + 1);
}

void AppendJson(std::string& out, const TreeItem& item, bool open) {
    out += "{\"text\": ";
    AppendJsonString(out, item.text);
    out += ", \"image\": " + std::to_string(ItemImage(item, open));
    out += ItemBold(item) ? ", \"bold\": true" : ", \"bold\": false";
    out += ", \"data\": " + std::to_string(item.data);
    out += ", \"children\": [";
    for (size_t i = 0; i < item.children.size(); ++i) {
        if (i) out += ", ";
        AppendJson(out, item.children[i], open);
    }
    out += "]}";
}

} // namespace

std::string TreeAsText(const TreeItem& root) {
    std::string out;
    AppendText(out, root, 0);
    return out;
}

std::string TreeAsJson(const TreeItem& root, bool open) {
    std::string out;
    AppendJson(out, root, open);
    out += '\n';
    return out;
}

} // namespace corvane
