#pragma once
// How every program shows a tree item: its picture and whether it is bold. The pictures are
// numbered as in the workbench tree's image list; the command-line program prints the same
// numbers.

#include "PropertyTree.h"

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

} // namespace corvane
