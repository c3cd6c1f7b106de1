/*
 * Builds property trees from model files in a scratch folder and compares them with the expected
 * outline or with single items. Fixtures write the model, its surfaces and materials, Build calls
 * BuildPropertyTree, and Outline flattens the result to text, so pictures, bold marks and order
 * are checked together. Which files exist matters as much as what they hold, since the pictures
 * depend on it. The tests therefore write or delete files before each build.
 */
#include "TestSupport.h"

#include "CliTree.h"
#include "model/PropertyTree.h"

#include <gtest/gtest.h>

using namespace corvane;
using fixture::Model;
using test::ScratchFolder;

namespace {

// The tree as indented lines: picture, bold mark, data, text, as the programs show it.
std::string Outline(const TreeItem& item, int depth = 0) {
    // A line such as "    2*#1 lamp_lod1" reads as depth 2, picture 2, bold, data 1 and the text.
    // Data of 0 is left out, so only items that carry a number show one.
    std::string line = std::string(2 * depth, ' ') + std::to_string(ItemImage(item, true)) +
                       (ItemBold(item) ? "*" : "") + (item.data ? "#" + std::to_string(item.data) : "") +
                       " " + item.text + "\n";
    for (const TreeItem& child : item.children)
        line += Outline(child, depth + 1);
    return line;
}

TreeItem Build(const ScratchFolder& dir, const std::string& name, bool showMaps = true) {
    TreeOptions options;
    options.showMaps = showMaps;
    Result<TreeItem> tree = BuildPropertyTree(dir / "xmodel", name, options);
    EXPECT_TRUE(tree) << tree.error();
    // A failed build is recorded by the check above, and the bare tree lets the test go on to its
    // own comparison instead of reading a missing value.
    return tree ? *tree : BareTree(name);
}

} // namespace

TEST(PropertyTree, ShowsTheModelsFilesAndWhetherTheyExist) {
    ScratchFolder dir;
    Model model = test::SmallModel("lamp");
    model.physicsPreset = "metal";
    model.collisionLod = 1;
    model.skeleton.bones.push_back({"tag_light"});
    // mtl_shade is named twice but appears once in the tree, and mtl_gone gets no file, so it
    // shows picture 2 and no maps below it.
    model.lods[0].materials = {"mtl_shade", "mtl_gone", "mtl_shade"};
    model.lods.push_back({250.5f, "lamp_lod1", {"mtl_shade"}, {fixture::RigidTriangle()}});
    fixture::WriteModel(dir.path(), model);
    // The surface file goes only after WriteModel has made it. The second LOD then keeps its
    // distance, materials and collision entry but changes from picture 1 to picture 2.
    std::remove((dir / "xmodelsurfs/lamp_lod1").c_str());
    fixture::WriteFile(
        dir / "materials/mtl_shade",
        fixture::MaterialFile({"mtl_shade", {{"colorMap", "shade_col"}, {"normalMap", "shade_nml"}}, ""}));
    test::WriteText(dir / "images/shade_col.iwi", "");
    test::WriteText(dir / "images/shade_nml.dds", "");

    EXPECT_EQ(Outline(Build(dir, "lamp")), R"(3 lamp
  3 Tags
    1 lamp_lod0
      0 tag_origin
      0 tag_light
  0 Physics
    4 Preset = metal
  3 Surfaces
    1* lamp_lod0
      4 LOD Distance = 100.00
      3 Materials
        1 mtl_shade
          1* colorMap: shade_col.iwi
          1 normalMap: shade_nml.dds
        2 mtl_gone
    2*#1 lamp_lod1
      5 Collision LOD
      4 LOD Distance = 250.50
      3 Materials
        1 mtl_shade
          1* colorMap: shade_col.iwi
          1 normalMap: shade_nml.dds
)");
    // Without the maps option: the colour map alone.
    std::string colourOnly = Outline(Build(dir, "lamp", false));
    // With the maps switched off the image stands without its "colorMap: " label, and the normal
    // map is gone.
    EXPECT_NE(colourOnly.find("        1 mtl_shade\n          1* shade_col.iwi\n        2 mtl_gone\n"),
              std::string::npos);
}

TEST(PropertyTree, ShowsPhysicsOnlyWhenNamed) {
    ScratchFolder dir;
    Model plain = test::SmallModel("plain");
    fixture::WriteModel(dir.path(), plain);
    // A model without physics names gets no Physics item at all, not an empty one.
    EXPECT_EQ(FindItem(Build(dir, "plain"), "Physics"), nullptr);

    Model cod5 = test::SmallModel("cod5");
    cod5.cod5 = true;
    cod5.physicsConstraints = "hinge";
    fixture::WriteModel(dir.path(), cod5);
    TreeOptions options;
    // The layout is stated here, so the reader need not work it out. The build further down leaves
    // the options at their defaults and must reach the same constraint.
    options.isCoD5 = true;
    Result<TreeItem> tree = BuildPropertyTree(dir / "xmodel", "cod5", options);
    ASSERT_TRUE(tree) << tree.error();
    const TreeItem* physics = FindItem(*tree, "Physics");
    ASSERT_NE(physics, nullptr);
    ASSERT_EQ(physics->children.size(), 1u);
    EXPECT_EQ(physics->children[0].text, "Constraints = hinge");
    // Found without being told, and said: CoD4's trees say nothing of a layout.
    Result<TreeItem> found = BuildPropertyTree(dir / "xmodel", "cod5", {});
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->children[0].text, "Layout = CoD5");
    EXPECT_EQ(FindItem(*found, "Constraints = hinge")->kind, TreeItem::Kind::Info);
    EXPECT_EQ(FindItem(Build(dir, "plain"), "Layout = CoD5"), nullptr);
}

TEST(PropertyTree, LeavesTheBareTreeForFilesItCannotRead) {
    ScratchFolder dir;
    // The length is given because the text contains a zero byte, at which a plain C string would
    // end. The two bytes are version 21, which has no reader.
    test::WriteText(dir / "xmodel/v21", std::string("\x15\x00", 2));
    // One byte is only half of the version word, so this file ends before its version can be read.
    test::WriteText(dir / "xmodel/short", std::string("\x19", 1));
    for (const char* name : {"v21", "short", "absent"}) {
        Result<TreeItem> tree = BuildPropertyTree(dir / "xmodel", name, {});
        ASSERT_FALSE(tree) << name;
        EXPECT_FALSE(tree.error().empty()) << name;
    }
    const TreeItem bare = BareTree("v21");
    ASSERT_EQ(bare.children.size(), 2u);
    EXPECT_TRUE(bare.children[0].children.empty());
}

TEST(PropertyTree, ShowsEveryGenerationInItsOwnWay) {
    ScratchFolder dir;
    fixture::Model uo = test::SmallModel("uo");
    uo.version = 14;
    // Version 14 must leave this name out of the tree; the outline below has no Physics item.
    uo.physicsPreset = "never shown";
    uo.lods[0].materials = {"skin.tga", "skin.tga", "Skin.tga"};
    fixture::WriteModel(dir.path(), uo);
    test::WriteText(dir / "skins/skin.tga", "");
    EXPECT_EQ(Outline(Build(dir, "uo")), R"(3 uo
  3 Tags
    1 uo_lod0
      0 tag_origin
  3 Surfaces
    1* uo_lod0
      4 LOD Distance = 100.00
      3 Materials
        1 skin.tga
        1 Skin.tga
)"); // listed once per exact name; the file is found whatever its letter case

    fixture::Model cod2 = test::SmallModel("cod2");
    cod2.version = 20;
    fixture::WriteModel(dir.path(), cod2);
    // No image is written for a_col, so the map line carries picture 2 although the material
    // itself is found and has picture 1.
    fixture::Material material{"mtl_a", {{"colorMap", "a_col"}}, "", 20};
    fixture::WriteFile(dir / "materials/mtl_a", fixture::MaterialFile(material));
    EXPECT_NE(Outline(Build(dir, "cod2")).find("        1 mtl_a\n          2 colorMap: a_col.iwi\n"),
              std::string::npos);

    fixture::Model bo = test::SmallModel("bo");
    bo.version = 62;
    bo.boSpecific = "third";
    fixture::WriteModel(dir.path(), bo);
    EXPECT_EQ(FindItem(Build(dir, "bo"), "Physics"), nullptr); // the third name alone shows nothing
    // The same model is written over its old file, and the new tree must show both names: the
    // preset brings the Physics item, and the third name then joins it.
    bo.physicsPreset = "first";
    fixture::WriteModel(dir.path(), bo);
    EXPECT_NE(
        Outline(Build(dir, "bo")).find("  0 Physics\n    4 Preset = first\n    4 CoD BO Specific = third\n"),
        std::string::npos);
}
