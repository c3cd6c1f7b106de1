/*
 * Picks a tree item's picture number and bold flag from its kind, file state and children,
 * changing nothing.
 */
#include "TreePictures.h"

namespace corvane {

int ItemImage(const TreeItem& item, bool open) {
    using Kind = TreeItem::Kind;
    // Items that stand for files are settled here, before the switch on the kind.
    if (item.IsFile()) return item.present ? kImagePresent : kImageMissing;
    switch (item.kind) {
    case Kind::Info:
        return kImageInfo;
    case Kind::CollisionInfo:
        return kImageCollision;
    case Kind::Model:
    case Kind::Heading:
        return open && !item.children.empty() ? kImageBranchOpen : kImageBranch;
    default: // "Physics" stays folded; tags hold nothing
        return kImageBranch;
    }
}

bool ItemBold(const TreeItem& item) {
    if (item.kind == TreeItem::Kind::MeshFile) return true;
    // The match is case-sensitive and may fall anywhere in the name.
    return item.kind == TreeItem::Kind::Image && item.present &&
           item.fileName.find(".iwi") != std::string::npos;
}

} // namespace corvane
