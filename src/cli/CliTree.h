#pragma once
// The property tree printed by "corvane-cli info": indented text or JSON, each item with its
// picture and emphasis.

#include "model/PropertyTree.h"

#include <string>

namespace corvane {

// The pictures of tree items, by their index in the tree's image list (JSON's "image").
enum TreeImage {
    kImageBranch = 0,
    kImagePresent = 1,
    kImageMissing = 2,
    kImageBranchOpen = 3,
    kImageInfo = 4,
    kImageCollision = 5,
};

// The picture of an item. Open: whether the tree was opened out after it was built, which
// shows every branch open but the skeleton file's tags and "Physics".
int ItemImage(const TreeItem& item, bool open);

// Bold items: every mesh file, and the present IWI images that "Convert to DDS" applies to.
bool ItemBold(const TreeItem& item);

// One line per item, two blanks per level, the picture as a mark ("[+]", "[-]", "[i]",
// "[c]"), bold items ending with " *".
std::string TreeAsText(const TreeItem& root);

// The tree as nested objects {"text", "image", "bold", "data", "children"} on one line.
// Names are 8-bit strings, taken as Latin-1.
std::string TreeAsJson(const TreeItem& root, bool open = true);

} // namespace corvane
