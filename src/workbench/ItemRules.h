#pragma once
// The workbench's rules as plain functions: what a tree item is, which command applies to it,
// which file a command works on, the recent lists and the file-list search. The window code
// asks these and only shows the answers.

#include "model/TreePictures.h"
#include "settings/Settings.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Every command of the workbench: its buttons, menus, double clicks and keys (the view's action
// table says which).
enum class Command {
    ExportObj,
    ExportObjTo,
    ExportMa,
    ExportX,
    ExportGlb,
    ViewTags,
    PreviewSurface,
    RetrieveFile,
    RetrieveAllFiles,
    ConvertToDds,
    ViewImage,
    CopyTreeFileName,
    CopyListFileName,
    OpenTreeFolder,
    OpenListFolder,
    RemoveFromList,
    ViewFirstSurface,
    Settings,
    About,
};

// What the rules know of a tree item: the texts on its way to the root and its picture.
struct ItemFacts {
    std::string text;
    int image = kImageBranch;
    int data = 0; // the LOD index on mesh-file items
    bool hasParent = false;
    std::string parentText;
    std::string grandparentText;
};

bool IsSurfaceItem(const ItemFacts& item);     // a present mesh file under "Surfaces"
bool IsMissingItem(const ItemFacts& item);     // a file that is not there
bool IsFileItem(const ItemFacts& item);        // the root, or a file present or missing
bool IsConvertibleItem(const ItemFacts& item); // a present ".iwi" image
bool IsViewableItem(const ItemFacts& item, bool viewerFound);

// The file an item names: its text after the last blank ("colorMap: x.dds" gives "x.dds").
std::string ItemFileName(const std::string& text);
// The working-folder subfolder of an item's file: "xmodelsurfs", "xmodelparts", "materials" or
// "images"; empty when none.
std::string ItemSubfolder(const ItemFacts& item);

// The command buttons' states for the selected item. modelFileVersion is the first byte of
// the model's descriptor.
struct CommandStates {
    bool preview = false;
    bool exportObj = false;
    bool exportObjTo = false;
    bool exportMa = false;
    bool exportX = false;
    bool convert = false;
    bool retrieve = false;
    bool showDestructible = false; // "Show destructible parts in preview"
    bool viewImage = false;
};
CommandStates CommandsForSelection(const ItemFacts& item, int modelFileVersion, bool viewerFound);

// The tree's context menu entries for an item other than the root.
struct TreeMenuStates {
    bool preview = false;
    bool convert = false;
    bool retrieve = false;
    bool viewImage = false;
    bool copyName = false;
    bool openFolder = true;
};
TreeMenuStates TreeMenuFor(const ItemFacts& item, bool viewerFound);

// What a double click (or Enter) on an item runs; none for most items.
std::optional<Command> DoubleClickFor(const ItemFacts& item, bool viewerFound);

// The working folder of a recent-folders entry: the entry without its trailing "/xmodel".
std::string WorkingFolderOfEntry(const std::string& entry);
// The recent-folders entry of a working folder.
std::string EntryOfWorkingFolder(const std::string& folder);
// Whether the working folder lies below the CoD5 game folder (which ends with a separator);
// letter case counts.
bool IsCoD5Folder(const std::string& cod5GamePath, const std::string& workingFolder);

// The recent files after name was handled: at the top, once (ignoring case), at most numMru.
void AddRecentName(std::vector<std::string>& recent, const std::string& name, int numMru);

// The file list's search: a text found in entries, then the next match either way.
class ListSearch {
  public:
    // The first entry from start on that contains text (letter case counts); -1 when none, which
    // forgets the text.
    int First(const std::vector<std::string>& entries, const std::string& text, int start);
    // The next match after (downwards) or before the last one; -1 when none, and the next search
    // the same way starts again at the first or the last entry.
    int Next(const std::vector<std::string>& entries, bool downwards);
    const std::string& text() const { return text_; }

  private:
    std::string text_;
    int position_ = -1;
};

} // namespace corvane
