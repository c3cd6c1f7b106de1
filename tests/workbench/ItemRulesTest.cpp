/*
 * Checks the rules that turn a tree item's text, picture and ancestor texts into what the
 * workbench offers for it: button states, menu entries, a double-click command, a file name and a
 * subfolder. The item facts are constants built without any widget, and the tests pass them to the
 * rule functions together with a model version and a flag for the image viewer. The remaining
 * tests cover folder path rules, the recent-file list and a list search. That search keeps its
 * text and position between calls, so the order of the calls in its test matters.
 */
#include "workbench/ItemRules.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// An empty parent text means no parent, so leaving out both defaults gives a root item. hasParent
// is derived here and cannot disagree with parentText.
ItemFacts Item(const std::string& text, int image, const std::string& parent = "",
               const std::string& grandparent = "") {
    ItemFacts facts;
    facts.text = text;
    facts.image = image;
    facts.hasParent = !parent.empty();
    facts.parentText = parent;
    facts.grandparentText = grandparent;
    return facts;
}

// A mesh is known by its parent "Surfaces" and a material by its parent "Materials", while an
// image has "Materials" one level higher, above the material's name. Changing these texts changes
// what kind of item the rules see.
const ItemFacts kMesh = Item("car_lod0", kImagePresent, "Surfaces", "car");
const ItemFacts kMissingMesh = Item("car_lod1", kImageMissing, "Surfaces", "car");
const ItemFacts kDestructible = Item("Vehicle_Destructible_MP_lod0", kImagePresent, "Surfaces", "car");
const ItemFacts kTag = Item("tag_origin", kImageBranch, "car_lod0", "Tags");
const ItemFacts kRoot = Item("car", kImageBranchOpen);
const ItemFacts kIwi = Item("colorMap: car_col.iwi", kImagePresent, "mtl_car", "Materials");
const ItemFacts kMissingIwi = Item("car_col.iwi", kImageMissing, "mtl_car", "Materials");
const ItemFacts kDds = Item("colorMap: car_col.dds", kImagePresent, "mtl_car", "Materials");
const ItemFacts kMaterial = Item("mtl_car", kImagePresent, "Materials", "car_lod0");
const ItemFacts kInfo = Item("LOD Distance = 0.00", kImageInfo, "car_lod0", "Surfaces");

TEST(CommandRules, ButtonsFollowTheSelectedItem) {
    struct Case {
        const char* what;
        ItemFacts item;
        int version;
        bool viewer;
        CommandStates expected; // preview, obj, obj to, ma, x, convert, retrieve, destructible, view
    };
    // The flags are positional, in the order given beside the expected field, and {} leaves them
    // at their defaults. Versions 25 and 62 allow each export; 20 loses only .X, and 14 loses .MA
    // as well.
    const Case cases[] = {
        {"mesh v25", kMesh, 25, true, {true, true, true, true, true, false, false, false, false}},
        {"mesh v62", kMesh, 62, true, {true, true, true, true, true, false, false, false, false}},
        {"mesh v20: no .X", kMesh, 20, true, {true, true, true, true, false, false, false, false, false}},
        {"mesh v14: no .MA", kMesh, 14, true, {true, true, true, false, false, false, false, false, false}},
        {"missing mesh",
         kMissingMesh,
         25,
         true,
         {false, false, false, false, false, false, true, false, false}},
        {"destructible, any case",
         kDestructible,
         25,
         true,
         {true, true, true, true, true, false, false, true, false}},
        {"tag", kTag, 25, true, {}},
        {"root", kRoot, 25, true, {}},
        {"present iwi", kIwi, 25, true, {false, false, false, false, false, true, false, false, false}},
        {"missing iwi",
         kMissingIwi,
         25,
         true,
         {false, false, false, false, false, false, true, false, false}},
        {"dds with viewer", kDds, 25, true, {false, false, false, false, false, false, false, false, true}},
        {"dds without viewer", kDds, 25, false, {}},
    };
    for (const Case& c : cases) {
        const CommandStates got = CommandsForSelection(c.item, c.version, c.viewer);
        const CommandStates& want = c.expected;
        // Fields are compared one by one so that a failure names both the button and the case.
        EXPECT_EQ(got.preview, want.preview) << c.what;
        EXPECT_EQ(got.exportObj, want.exportObj) << c.what;
        EXPECT_EQ(got.exportObjTo, want.exportObjTo) << c.what;
        EXPECT_EQ(got.exportMa, want.exportMa) << c.what;
        EXPECT_EQ(got.exportX, want.exportX) << c.what;
        EXPECT_EQ(got.convert, want.convert) << c.what;
        EXPECT_EQ(got.retrieve, want.retrieve) << c.what;
        EXPECT_EQ(got.showDestructible, want.showDestructible) << c.what;
        EXPECT_EQ(got.viewImage, want.viewImage) << c.what;
    }
}

TEST(CommandRules, TreeMenuAndDoubleClick) {
    // For an IWI image, presence decides between the two entries: a missing one can be retrieved,
    // a present one can be converted.
    EXPECT_TRUE(TreeMenuFor(kMissingIwi, true).retrieve);
    EXPECT_FALSE(TreeMenuFor(kIwi, true).retrieve);
    EXPECT_TRUE(TreeMenuFor(kIwi, true).convert);
    EXPECT_FALSE(TreeMenuFor(kInfo, true).convert);
    EXPECT_FALSE(TreeMenuFor(kInfo, true).copyName);
    EXPECT_TRUE(TreeMenuFor(kMaterial, true).copyName);
    EXPECT_TRUE(TreeMenuFor(kMesh, true).preview);
    EXPECT_TRUE(TreeMenuFor(kInfo, true).openFolder);
    // A viewable image is viewed even when it is missing; the menu does not test presence.
    EXPECT_TRUE(TreeMenuFor(Item("x.dds", kImageMissing, "mtl", "Materials"), true).viewImage);

    EXPECT_EQ(DoubleClickFor(kDds, true), Command::ViewImage);
    EXPECT_EQ(DoubleClickFor(kDds, false), std::nullopt); // no viewer
    EXPECT_EQ(DoubleClickFor(kMissingIwi, true), Command::RetrieveFile);
    EXPECT_EQ(DoubleClickFor(kIwi, true), Command::ConvertToDds);
    EXPECT_EQ(DoubleClickFor(kMesh, true), std::nullopt);
}

TEST(CommandRules, FilesOfItems) {
    // The name starts after the last space here, which drops the "colorMap:" label but also the
    // "car" of "car col.iwi". A text without a space comes back whole.
    EXPECT_EQ(ItemFileName("colorMap: car col.iwi"), "col.iwi");
    EXPECT_EQ(ItemFileName("mtl_car"), "mtl_car");
    EXPECT_EQ(ItemSubfolder(kMesh), "xmodelsurfs");
    // The same text "car_lod0" leads to a different folder under "Tags" than under "Surfaces", so
    // the parent decides, not the name.
    EXPECT_EQ(ItemSubfolder(Item("car_lod0", kImagePresent, "Tags", "car")), "xmodelparts");
    EXPECT_EQ(ItemSubfolder(kMaterial), "materials");
    EXPECT_EQ(ItemSubfolder(kIwi), "images");
    EXPECT_EQ(ItemSubfolder(kTag), "");
    EXPECT_EQ(ItemSubfolder(kRoot), "");
}

TEST(WorkingFolderRules, EntriesGameFoldersAndCoD5) {
    // Only the trailing "/xmodel" goes.
    EXPECT_EQ(WorkingFolderOfEntry("/games/xmodels/raw/xmodel"), "/games/xmodels/raw");
    EXPECT_EQ(WorkingFolderOfEntry("/games/raw"), "/games/raw");
    EXPECT_EQ(EntryOfWorkingFolder("/games/raw"), "/games/raw/xmodel");
    EXPECT_EQ(GameFolderPath("/games/cod4"), "/games/cod4/");
    EXPECT_EQ(GameFolderPath("/games/cod4/"), "/games/cod4/");
    // An empty folder stays empty; adding the slash would turn an unset folder into the file
    // system root.
    EXPECT_EQ(GameFolderPath(""), "");
    EXPECT_TRUE(IsCoD5Folder("/games/cod5/", "/games/cod5/raw"));
    EXPECT_FALSE(IsCoD5Folder("/games/cod5/", "/games/cod5")); // the game folder itself
    EXPECT_FALSE(IsCoD5Folder("/games/CoD5/", "/games/cod5/raw"));
    // Each path begins with the empty string, so an unset game folder needs its own refusal in a
    // prefix test.
    EXPECT_FALSE(IsCoD5Folder("", "/games/cod5/raw"));
}

TEST(RecentFiles, NewestFirstOnceAndNoMoreThanAsked) {
    std::vector<std::string> recent = {"a", "B", "c"};
    // "b" replaces "B": names are compared without regard to case, and the new spelling moves to
    // the front.
    AddRecentName(recent, "b", 5);
    EXPECT_EQ(recent, (std::vector<std::string>{"b", "a", "c"}));
    // Adding "d" makes four names, and the limit of 3 drops the oldest, "c".
    AddRecentName(recent, "d", 3);
    EXPECT_EQ(recent, (std::vector<std::string>{"d", "b", "a"}));
    AddRecentName(recent, "e", 0);
    EXPECT_TRUE(recent.empty());
}

TEST(ListSearch, FindsForwardAndBackAndStartsAgain) {
    std::vector<std::string> entries(12, "other");
    entries[3] = entries[4] = entries[9] = "tank_body";
    ListSearch search;
    // First takes the text and a starting index; the Next calls below carry on from the last
    // match, with true for forward and false for back.
    EXPECT_EQ(search.First(entries, "tank", 0), 3);
    EXPECT_EQ(search.Next(entries, true), 4);
    EXPECT_EQ(search.Next(entries, true), 9);
    // Running off the end reports -1 once instead of wrapping silently. The following call then
    // starts again from the top and finds 3.
    EXPECT_EQ(search.Next(entries, true), -1);
    EXPECT_EQ(search.Next(entries, true), 3);
    EXPECT_EQ(search.Next(entries, true), 4);
    EXPECT_EQ(search.Next(entries, false), 3);
    EXPECT_EQ(search.Next(entries, false), -1);
    EXPECT_EQ(search.Next(entries, false), 9); // from the end again
    // Letter case counts; a search without match forgets its text.
    EXPECT_EQ(search.First(entries, "TANK", 0), -1);
    EXPECT_EQ(search.Next(entries, true), -1);
}

} // namespace
