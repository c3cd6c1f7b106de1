/*
 * Decides what the workbench offers for a selected tree item, and keeps the rules for folder
 * entries, recent names and searching the file list. The item predicates work only on the facts
 * passed in: texts of the item and its ancestors, and its picture. The button states, the context
 * menu and the double-click action are all built from these predicates, so changing one predicate
 * changes all its users. Only the list search keeps state between calls: a successful First must
 * come before Next can find anything.
 */
#include "ItemRules.h"

#include "model/Generation.h"
#include "model/Text.h"

namespace corvane {

namespace {

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

const std::string kModelFolderSuffix = "/xmodel";

} // namespace

bool IsSurfaceItem(const ItemFacts& item) {
    return item.hasParent && item.parentText == "Surfaces" && item.image == kImagePresent;
}

bool IsMissingItem(const ItemFacts& item) {
    return item.image == kImageMissing;
}

// The root has no parent and counts as a file whatever its picture.
bool IsFileItem(const ItemFacts& item) {
    return !item.hasParent || item.image == kImagePresent || item.image == kImageMissing;
}

// Picture 3 counts as well: a branch never carries an ".iwi" name, so only files do.
bool IsConvertibleItem(const ItemFacts& item) {
    return Contains(item.text, ".iwi") && (item.image == kImagePresent || item.image == kImageBranchOpen);
}

bool IsViewableItem(const ItemFacts& item, bool viewerFound) {
    return Contains(item.text, ".dds") && viewerFound;
}

// Takes what follows the last blank, so "Color wall.iwi" gives "wall.iwi"; a text without a blank
// comes back whole.
std::string ItemFileName(const std::string& text) {
    const size_t blank = text.rfind(' ');
    return blank == std::string::npos ? text : text.substr(blank + 1);
}

// The level under "Materials" matters: a direct child is a material, a grandchild an image. Other
// items give an empty string.
std::string ItemSubfolder(const ItemFacts& item) {
    if (item.parentText == "Surfaces") return "xmodelsurfs";
    if (item.parentText == "Tags") return "xmodelparts";
    if (item.parentText == "Materials") return "materials";
    if (item.grandparentText == "Materials") return "images";
    return "";
}

CommandStates CommandsForSelection(const ItemFacts& item, int modelFileVersion, bool viewerFound) {
    CommandStates states;
    if (IsSurfaceItem(item)) {
        states.preview = states.exportObj = states.exportObjTo = true;
        const Generation* era = GenerationUpTo(modelFileVersion);
        // The generation lookup can yield a null pointer, which leaves this export disabled.
        states.exportMa = era && era->exportsMaya;
        states.exportX = GenerationOrNone(modelFileVersion).exportsX;
        states.showDestructible = Contains(AsciiLowercase(item.text), "destructible_mp");
    }
    states.convert = IsConvertibleItem(item);
    states.retrieve = IsMissingItem(item);
    states.viewImage = IsViewableItem(item, viewerFound) && !IsMissingItem(item);
    return states;
}

TreeMenuStates TreeMenuFor(const ItemFacts& item, bool viewerFound) {
    TreeMenuStates states;
    states.preview = IsSurfaceItem(item);
    states.copyName = IsFileItem(item);
    states.convert = IsFileItem(item) && IsConvertibleItem(item);
    states.retrieve = IsFileItem(item) && IsMissingItem(item);
    states.viewImage = IsViewableItem(item, viewerFound);
    return states;
}

std::optional<Command> DoubleClickFor(const ItemFacts& item, bool viewerFound) {
    if (IsViewableItem(item, viewerFound)) return Command::ViewImage;
    if (IsMissingItem(item)) return Command::RetrieveFile;
    if (IsConvertibleItem(item)) return Command::ConvertToDds;
    return std::nullopt;
}

std::string WorkingFolderOfEntry(const std::string& entry) {
    // The length test must come first: for a shorter entry the subtraction would wrap and compare
    // would throw. "D:/mod/xmodel" becomes "D:/mod".
    if (entry.size() >= kModelFolderSuffix.size() &&
        entry.compare(entry.size() - kModelFolderSuffix.size(), std::string::npos, kModelFolderSuffix) == 0)
        return entry.substr(0, entry.size() - kModelFolderSuffix.size());
    return entry;
}

std::string EntryOfWorkingFolder(const std::string& folder) {
    return folder + kModelFolderSuffix;
}

bool IsCoD5Folder(const std::string& cod5GamePath, const std::string& workingFolder) {
    // An empty path is ruled out first, because find would match it in every folder.
    return !cod5GamePath.empty() && workingFolder.find(cod5GamePath) != std::string::npos;
}

// Moves a name to the front, ignoring case when looking for its earlier entry; the new spelling
// replaces the old.
void AddRecentName(std::vector<std::string>& recent, const std::string& name, int numMru) {
    const std::string lowered = AsciiLowercase(name);
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (AsciiLowercase(*it) == lowered) {
            recent.erase(it);
            // Erasing invalidates the iterator, so the loop must end here.
            break;
        }
    }
    recent.insert(recent.begin(), name);
    // A negative limit leaves the list uncut; zero empties it, new name included.
    if (numMru >= 0 && recent.size() > static_cast<size_t>(numMru)) recent.resize(numMru);
}

int ListSearch::First(const std::vector<std::string>& entries, const std::string& text, int start) {
    text_ = text;
    for (int i = std::max(start, 0); i < static_cast<int>(entries.size()); ++i) {
        if (Contains(entries[i], text_.c_str())) return position_ = i;
    }
    // Without a stored text, Next returns -1 until another First succeeds.
    text_.clear();
    return position_ = -1;
}

int ListSearch::Next(const std::vector<std::string>& entries, bool downwards) {
    if (text_.empty()) return -1;
    const int count = static_cast<int>(entries.size());
    if (downwards) {
        for (int i = position_ + 1; i < count; ++i) {
            if (Contains(entries[i], text_.c_str())) return position_ = i;
        }
        // The next downward search starts again at the top. With the only match at 2 of 3 entries,
        // one call returns -1 and the following one 2.
        position_ = -1;
    } else {
        // The clamp keeps the index valid if the list has shrunk since the last match.
        for (int i = std::min(position_ - 1, count - 1); i >= 0; --i) {
            if (Contains(entries[i], text_.c_str())) return position_ = i;
        }
        position_ = count;
    }
    return -1;
}

} // namespace corvane
