// The HTML tag report: the skeleton's tags in a table and as a tree.

#include "BoneTree.h"
#include "ModelExporter.h"
#include "TextFile.h"

#include "model/Xmodel.h"

#include <vector>

namespace corvane {

namespace {

// Writes a skeleton as one HTML page, with a table of its bones on the left and a drawing of their
// hierarchy on the right. WriteTagReport prints the table straight from the flat bone array, then
// builds a CBoneTree from the same array and has it draw itself into the same TextFile. The markup
// constants depend on their order: kTreeStart closes the inner table and the cell that kTableStart
// opened, and kPageEnd closes the outer table. Bone and model names go through EscapeHtml before
// they reach the page.
const char* const kPageStart =
    "<html>\n<!-- saved from url=(0014)about:internet -->\n<head>\n<title>%s</title>\n"
    "</head>\n<body>\n<font face='Times New Roman'>\n";

const char* const kTableStart[] = {
    "<div align='left'>\n",
    "<table border='0' cellpadding='4' cellspacing='4' style='border-collapse: collapse' "
    "bordercolor='#111111'>\n<tr>\n<td>\n",
    "<table border='1' cellpadding='4' cellspacing='0' style='border-collapse: collapse' "
    "bordercolor='#111111'>\n",
    "<tr>",
    "<td align='center'><b>Tag</b></td>\n",
    "<td align='center'><b>Name</b></td>\n",
    "<td align='center'><b>Position</b></td>\n",
    "<td align='center'><b>Inherited Position</b></td>\n",
    "<td align='center'><b>Angles (Degrees)</b></td>\n",
    "<td align='center'><b>Parent</b></td>\n",
    "<td align='center'><b>Extra</b></td>\n",
    "</tr>\n",
    "<tr>\n",
    "<td height='1' colspan='7'></td>\n",
    "</tr>\n\n",
};

const char* const kRootRow =
    "<td align='center'>%2d</td><td align='center'>%s</td><td align='center'>(%.2f, %.2f, %.2f)</td>";
const char* const kRootAngles = "<tr>\n<td align='center'>(%.2f, %.2f, %.2f)</td>";

// Cells of the other rows are separated by twenty blanks.
const char* const kBoneRow = "<tr>\n<td align='center'>%2d</td>                    "
                             "<td align='center'>%s</td>                    "
                             "<td align='center'>(%.2f, %.2f, %.2f)</td>                    "
                             "<td align='center'>(%.2f, %.2f, %.2f)</td>                    "
                             "<td align='center'>(%.2f, %.2f, %.2f)<br>(%d, %d, %d)</td>                    "
                             "<td align='center'>%d</td>                    "
                             "<td align='center'>%d</td>\n</tr>\n";

const char* const kTreeStart = "</table>\n</td>\n<td align='left' valign='top'>\n<b>Tag Tree</b><br>\n";
const char* const kPageEnd = "</td></tr></table>\n</font>\n</body>\n</html>\n";

// Takes the same arguments in the same order as kLastNode (indent, name, three angles), so Draw
// can pick either with one call. This glyph has a stem running on down to the next sibling.
const char* const kNodeWithSiblings =
    "%s&#9566;&nbsp;%s&nbsp;&nbsp;&nbsp;<font color=#990066  size='2'>(%5.2f, %5.2f, %5.2f)</font><br>\n";
const char* const kLastNode =
    "%s&#9560;&nbsp;%s&nbsp;&nbsp;&nbsp;<font color=#990066  size='2'>(%5.2f, %5.2f, %5.2f)</font><br>\n";
// Carries the line of a node with siblings down past its subtree; kBlankIndent fills the same
// place under a last node, where no line continues.
const char* const kBarIndent = "&#9474;&nbsp;&nbsp;&nbsp;&nbsp;";
const char* const kBlankIndent = "&nbsp;&nbsp;&nbsp;&nbsp;";

// Real skeletons are a few dozen levels deep; beyond this the indentation stops growing, so
// that a hostile chain of bones cannot blow the page up quadratically.
constexpr size_t kMaxDrawnDepth = 128;

} // namespace

// Replaces characters in a single pass, so the '&' of an entity just added is never escaped again:
// a<b&c becomes a&lt;b&amp;c. Both quote characters are covered too, and other bytes pass
// unchanged.
std::string EscapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The parent index is kept as the skeleton gives it, even where CBoneTree hangs the node under
// bone 0 instead. The links to child and sibling start empty.
CBone::CBone(const XmodelBone& bone)
    : name(bone.name), position{bone.position[0], bone.position[1], bone.position[2]}, angles{bone.angles[0],
                                                                                              bone.angles[1],
                                                                                              bone.angles[2]},
      parent(bone.parent) {}

CBone::~CBone() {
    // Long sibling lists and deep chains are taken apart without recursion.
    std::vector<std::unique_ptr<CBone>> pending;
    if (firstChild) pending.push_back(std::move(firstChild));
    if (nextSibling) pending.push_back(std::move(nextSibling));
    while (!pending.empty()) {
        // The node dies at the end of this pass, after its links have moved to pending, so its own
        // destructor finds nothing to take apart. Leaving a link in place would bring back nested
        // destruction.
        std::unique_ptr<CBone> node = std::move(pending.back());
        pending.pop_back();
        if (node->firstChild) pending.push_back(std::move(node->firstChild));
        if (node->nextSibling) pending.push_back(std::move(node->nextSibling));
    }
}

// Links the flat array into first-child and next-sibling chains that own their nodes; nodes and
// lastChild only borrow pointers while building. With parents 0, 0, 1 for bones 1, 2, 3, bone 1
// becomes the child of 0, bone 2 the sibling of 1 and bone 3 the child of 1. An empty skeleton
// leaves root_ null, which Draw accepts.
CBoneTree::CBoneTree(const XmodelSkeleton& skeleton) {
    if (skeleton.bones.empty()) return;
    std::vector<CBone*> nodes(skeleton.bones.size(), nullptr);
    std::vector<CBone*> lastChild(skeleton.bones.size(), nullptr);
    root_ = std::make_unique<CBone>(skeleton.bones[0]);
    nodes[0] = root_.get();
    for (size_t j = 1; j < skeleton.bones.size(); ++j) {
        // A parent has to come earlier in the array, as only those nodes exist yet. Any other
        // index falls back to the root: bone 3 naming parent 7, or itself, goes under bone 0. This
        // also rules out cycles.
        size_t parent = skeleton.bones[j].parent < j ? skeleton.bones[j].parent : 0;
        auto node = std::make_unique<CBone>(skeleton.bones[j]);
        nodes[j] = node.get();
        if (lastChild[parent])
            lastChild[parent]->nextSibling = std::move(node);
        else
            nodes[parent]->firstChild = std::move(node);
        // Remembering the tail appends each child without walking the list and keeps siblings in
        // array order. The raw pointer from nodes is used because node has been moved from by now.
        lastChild[parent] = nodes[j];
    }
}

CBoneTree::~CBoneTree() = default;

// Walks the tree depth first with its own stack, so a deep chain costs heap memory rather than
// call depth. For a root A with children B and C, and D under B, the lines come out as A, B, D, C.
void CBoneTree::Draw(TextFile& out) const {
    struct Pending {
        const CBone* node;
        std::string prefix;
        size_t depth;
    };
    if (!root_) return;
    std::vector<Pending> stack{{root_.get(), std::string(), 0}};
    while (!stack.empty()) {
        Pending item = std::move(stack.back());
        stack.pop_back();
        const CBone& node = *item.node;
        const bool hasSiblings = node.nextSibling != nullptr;
        // The prefix is printed unescaped because it is built from the indent constants alone,
        // whose entities must reach the browser intact.
        out.Print(hasSiblings ? kNodeWithSiblings : kLastNode, item.prefix, EscapeHtml(node.name),
                  node.angles[0], node.angles[1], node.angles[2]);
        // The sibling is drawn after the whole subtree of the child.
        if (hasSiblings) stack.push_back({node.nextSibling.get(), item.prefix, item.depth});
        // Pushed after the sibling, hence popped before it.
        if (node.firstChild) {
            // A child's indent is its parent's plus one unit, a bar if the parent has a later
            // sibling and a blank otherwise. From depth 128 on the prefix is handed down
            // unchanged, while depth itself keeps counting.
            std::string childPrefix = item.prefix;
            if (item.depth < kMaxDrawnDepth) childPrefix += hasSiblings ? kBarIndent : kBlankIndent;
            stack.push_back({node.firstChild.get(), std::move(childPrefix), item.depth + 1});
        }
    }
}

Status ModelExporter::WriteTagReport(const CXmodel& model, const std::string& name) {
    TextFile out;
    if (Status opened = OpenOutput(out, model, name, "_tags.html"); !opened) return opened;
    // Nothing printed to a superseded file would reach the disk, so the formatting is skipped.
    if (out.superseded()) return Finish(out);
    out.Print(kPageStart, EscapeHtml(name));
    for (const char* line : kTableStart)
        out.Write(line);

    const XmodelSkeleton& skeleton = SkeletonOf(model);
    const std::vector<XmodelBone>& bones = skeleton.bones;
    if (!bones.empty()) {
        const XmodelBone& root = bones[0];
        out.Print(kRootRow, 0, EscapeHtml(root.name), root.position[0], root.position[1], root.position[2]);
        // Angles of the root are printed only when at least one of them is not zero.
        if (root.angles[0] != 0 || root.angles[1] != 0 || root.angles[2] != 0)
            out.Print(kRootAngles, root.angles[0], root.angles[1], root.angles[2]);
        out.Write("\n</tr>\n");
    }
    // Starts at 1 because bone 0 has its own row above; with no bones the loop does not run. The
    // number printed first is the array index, which is also what the Parent column refers to.
    for (size_t j = 1; j < bones.size(); ++j) {
        const XmodelBone& b = bones[j];
        // The Position column gets localOffset and Inherited Position gets position. The arguments
        // must follow the sixteen conversions of kBoneRow in order, with the raw rotation shown
        // below the angles.
        out.Print(kBoneRow, static_cast<long long>(j), EscapeHtml(b.name), b.localOffset[0], b.localOffset[1],
                  b.localOffset[2], b.position[0], b.position[1], b.position[2], b.angles[0], b.angles[1],
                  b.angles[2], b.rawRotation[0], b.rawRotation[1], b.rawRotation[2], b.parent, b.partClass);
    }
    out.Write(kTreeStart);
    // The tree lives only for this call. The table prints parent as stored, whereas the tree uses
    // the corrected one, so the two can differ for a bone whose parent does not come before it.
    CBoneTree(skeleton).Draw(out);
    out.Write(kPageEnd);
    return Finish(out);
}

} // namespace corvane
