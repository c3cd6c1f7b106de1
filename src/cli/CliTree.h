#pragma once
// The property tree printed by "corvane-cli info": indented text or JSON, each item with its
// picture and emphasis.

#include "model/TreePictures.h"

#include <string>

namespace corvane {

// One line per item, two blanks per level, the picture as a mark ("[+]", "[-]", "[i]",
// "[c]"), bold items ending with " *".
std::string TreeAsText(const TreeItem& root);

// The tree as nested objects {"text", "image", "bold", "data", "children"} on one line.
// Names are 8-bit strings, taken as Latin-1.
std::string TreeAsJson(const TreeItem& root, bool open = true);

} // namespace corvane
