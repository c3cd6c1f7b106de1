/*
 * Checks that a text list of mesh numbers per model name is parsed into an ItemList, and that
 * IsItem looks a path up in it by the last part of the path, letter case included.
 */
#include "TestSupport.h"

#include "model/ItemList.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(ItemList, MarksTheListedMeshesOfAFileInAnyFolder) {
    // Both line ends, a space before a number and a blank line must leave the names and numbers
    // intact.
    ItemList list = ParseItemList("door_lod0,0,2\r\nwheel, 3\nempty_only\n\nbad,x1\n");
    struct Case {
        const char* path;
        int mesh;
        bool item;
    } cases[] = {
        {"/any/xmodelsurfs/door_lod0", 0, true},
        {"door_lod0", 2, true},
        {"a/door_lod0", 1, false},
        {"a/DOOR_lod0", 0, false},
        {"x/wheel", 3, true},
        {"x/wheel", 0, false},
        {"empty_only", 0, false},
        {"bad", 0, true}, // no digits reads as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsItem(list, c.path, c.mesh), c.item) << c.path << " " << c.mesh;
}

TEST(ItemList, ALaterLineForTheSameNameReplacesTheEarlierOne) {
    ItemList list = ParseItemList("door,1,2\ndoor,5");
    EXPECT_FALSE(IsItem(list, "door", 1));
    EXPECT_TRUE(IsItem(list, "door", 5));
}

TEST(ItemList, AMissingFileIsAnEmptyList) {
    test::ScratchFolder dir;
    EXPECT_TRUE(LoadItemList(dir / "itemdb.txt").empty());
    // The same path is loaded again once the file exists, so the earlier empty answer must not be
    // kept.
    test::WriteText(dir / "itemdb.txt", "gun,4");
    EXPECT_TRUE(IsItem(LoadItemList(dir / "itemdb.txt"), "gun", 4));
}
