#pragma once
// The skeleton as a tree of nodes, drawn into the tag report with box-drawing characters.

#include "model/Xmodel.h"

#include <memory>
#include <string>

namespace corvane {

class TextFile;

class CBone {
  public:
    CBone(const XmodelBone& bone);
    virtual ~CBone();

    std::string name;
    double position[3];
    double angles[3];
    int parent;
    std::unique_ptr<CBone> firstChild;
    std::unique_ptr<CBone> nextSibling;
};

class CBoneTree {
  public:
    // Children appear in ascending bone order. A bone whose parent is not an earlier bone
    // (itself, a later bone) hangs under the root, so the tree can never loop.
    explicit CBoneTree(const XmodelSkeleton& skeleton);
    virtual ~CBoneTree();

    const CBone* root() const { return root_.get(); }

    // Writes one line per node, root first, each child before its later siblings.
    void Draw(TextFile& out) const;

  private:
    std::unique_ptr<CBone> root_;
};

// name with the characters that HTML gives a meaning replaced by entities.
std::string EscapeHtml(const std::string& text);

} // namespace corvane
