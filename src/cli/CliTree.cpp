#include "CliTree.h"

#include <cstdio>

namespace corvane {

namespace {

const char* Mark(int image) {
    switch (image) {
    case TreeItem::Present:
        return "[+] ";
    case TreeItem::Missing:
        return "[-] ";
    case TreeItem::Info:
        return "[i] ";
    case TreeItem::CollisionInfo:
        return "[c] ";
    default:
        return "";
    }
}

void AppendText(std::string& out, const TreeItem& item, int depth) {
    out.append(2 * depth, ' ');
    out += Mark(item.image);
    out += item.text;
    if (item.bold) out += " *";
    out += '\n';
    for (const TreeItem& child : item.children)
        AppendText(out, child, depth + 1);
}

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c >= 0x80) { // Latin-1 to UTF-8
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void AppendJson(std::string& out, const TreeItem& item) {
    out += "{\"text\": ";
    AppendJsonString(out, item.text);
    out += ", \"image\": " + std::to_string(item.image);
    out += item.bold ? ", \"bold\": true" : ", \"bold\": false";
    out += ", \"data\": " + std::to_string(item.data);
    out += ", \"children\": [";
    for (size_t i = 0; i < item.children.size(); ++i) {
        if (i) out += ", ";
        AppendJson(out, item.children[i]);
    }
    out += "]}";
}

} // namespace

std::string TreeAsText(const TreeItem& root) {
    std::string out;
    AppendText(out, root, 0);
    return out;
}

std::string TreeAsJson(const TreeItem& root) {
    std::string out;
    AppendJson(out, root);
    out += '\n';
    return out;
}

} // namespace corvane
