// The tag report: the table and the tree of the skeleton.

#include "ExportFixtures.h"

#include "model/XmodelCoD4.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvane;
using namespace corvane::test;
using fixture::Mesh;
using fixture::Model;

// Fills skeletons by hand, has ModelExporter write each as an HTML report and checks the text or
// just the result. The report shows the same bones twice: a table in index order, then a tree that
// follows the parent indices. WriteTagReport is called directly, so each test creates the obj
// folder first. The name passed to it becomes the page title and the start of the file name.
TEST(TagReport, WritesTheTableAndTheTree) {
    ScratchFolder dir;
    std::filesystem::create_directories(dir / "obj");
    HandMadeModel model(dir / "xmodel");
    // Degrees and raw angles are given separately and need not agree: j_b has zero degrees beside
    // a raw -32768, so the report must print both as stored. Bone 3 is a child of bone 1, which
    // makes tree order (0, 1, 3, 2) differ from table order.
    model.skeleton.bones = {
        HandBone("tag_origin", 0, {}, {}, {}, {}, 0),
        HandBone("j_a", 0, {1, 2, 3}, {1, 2, 3}, {90, 0, 0}, {23170, 0, 0}, 1),
        HandBone("j_b", 0, {0, 0, 1.5f}, {0, 0, 1.5f}, {}, {0, 0, -32768}, 0),
        HandBone("j c", 1, {0.125f, 0, 0}, {1.125f, 2, 3}, {0, -45.5, 0}, {0, -12345, 0}, 2),
    };
    model.skeleton.boneCount = 4;
    ModelExporter exporter({});
    ASSERT_TRUE(exporter.WriteTagReport(model, "tree"));
    const std::string gap(20, ' ');
    const std::string font = "<font color=#990066  size='2'>";
    // The root row has only index, name and position here, while the others have seven cells.
    // 0.125 and 1.125 lie exactly halfway between two decimals and are expected to round to the
    // even digit, 0.12 and 1.12. In the tree, 9566 marks a bone with a later sibling, 9560 a last
    // one, and 9474 carries the line down past the children of j_a. Tree angles are padded to five
    // characters; table angles are not.
    const std::string expected =
        "<html>\n<!-- saved from url=(0014)about:internet -->\n<head>\n<title>tree</title>\n</head>\n<body>\n"
        "<font face='Times New Roman'>\n<div align='left'>\n"
        "<table border='0' cellpadding='4' cellspacing='4' style='border-collapse: collapse' "
        "bordercolor='#111111'>\n<tr>\n<td>\n"
        "<table border='1' cellpadding='4' cellspacing='0' style='border-collapse: collapse' "
        "bordercolor='#111111'>\n"
        "<tr><td align='center'><b>Tag</b></td>\n<td align='center'><b>Name</b></td>\n"
        "<td align='center'><b>Position</b></td>\n<td align='center'><b>Inherited Position</b></td>\n"
        "<td align='center'><b>Angles (Degrees)</b></td>\n<td align='center'><b>Parent</b></td>\n"
        "<td align='center'><b>Extra</b></td>\n</tr>\n<tr>\n<td height='1' colspan='7'></td>\n</tr>\n\n"
        "<td align='center'> 0</td><td align='center'>tag_origin</td><td align='center'>(0.00, 0.00, "
        "0.00)</td>"
        "\n</tr>\n"
        "<tr>\n<td align='center'> 1</td>" +
        gap + "<td align='center'>j_a</td>" + gap + "<td align='center'>(1.00, 2.00, 3.00)</td>" + gap +
        "<td align='center'>(1.00, 2.00, 3.00)</td>" + gap +
        "<td align='center'>(90.00, 0.00, 0.00)<br>(23170, 0, 0)</td>" + gap + "<td align='center'>0</td>" +
        gap +
        "<td align='center'>1</td>\n</tr>\n"
        "<tr>\n<td align='center'> 2</td>" +
        gap + "<td align='center'>j_b</td>" + gap + "<td align='center'>(0.00, 0.00, 1.50)</td>" + gap +
        "<td align='center'>(0.00, 0.00, 1.50)</td>" + gap +
        "<td align='center'>(0.00, 0.00, 0.00)<br>(0, 0, -32768)</td>" + gap + "<td align='center'>0</td>" +
        gap +
        "<td align='center'>0</td>\n</tr>\n"
        "<tr>\n<td align='center'> 3</td>" +
        gap + "<td align='center'>j c</td>" + gap + "<td align='center'>(0.12, 0.00, 0.00)</td>" + gap +
        "<td align='center'>(1.12, 2.00, 3.00)</td>" + gap +
        "<td align='center'>(0.00, -45.50, 0.00)<br>(0, -12345, 0)</td>" + gap + "<td align='center'>1</td>" +
        gap +
        "<td align='center'>2</td>\n</tr>\n"
        "</table>\n</td>\n<td align='left' valign='top'>\n<b>Tag Tree</b><br>\n"
        "&#9560;&nbsp;tag_origin&nbsp;&nbsp;&nbsp;" +
        font +
        "( 0.00,  0.00,  0.00)</font><br>\n"
        "&nbsp;&nbsp;&nbsp;&nbsp;&#9566;&nbsp;j_a&nbsp;&nbsp;&nbsp;" +
        font +
        "(90.00,  0.00,  0.00)</font><br>\n"
        "&nbsp;&nbsp;&nbsp;&nbsp;&#9474;&nbsp;&nbsp;&nbsp;&nbsp;&#9560;&nbsp;j c&nbsp;&nbsp;&nbsp;" +
        font +
        "( 0.00, -45.50,  0.00)</font><br>\n"
        "&nbsp;&nbsp;&nbsp;&nbsp;&#9560;&nbsp;j_b&nbsp;&nbsp;&nbsp;" +
        font +
        "( 0.00,  0.00,  0.00)</font><br>\n"
        "</td></tr></table>\n</font>\n</body>\n</html>\n";
    EXPECT_EQ(ReadText(dir / "obj/tree_tags.html"), Crlf(expected));
}

TEST(TagReport, ShowsRootAnglesAndCopesWithOddSkeletons) {
    ScratchFolder dir;
    std::filesystem::create_directories(dir / "obj");
    HandMadeModel model(dir / "xmodel");
    ModelExporter exporter({});

    // A root with nonzero angles gets an extra row for them, which the all-zero root of the
    // previous test lacks.
    model.skeleton.bones = {HandBone("<root>", 0, {}, {}, {1, 0, 0}, {}, 0)};
    ASSERT_TRUE(exporter.WriteTagReport(model, "one"));
    std::string one = ReadText(dir / "obj/one_tags.html");
    EXPECT_NE(
        one.find(Crlf("(0.00, 0.00, 0.00)</td><tr>\n<td align='center'>(1.00, 0.00, 0.00)</td>\n</tr>\n")),
        std::string::npos);
    EXPECT_NE(one.find("&#9560;&nbsp;&lt;root&gt;&nbsp;"), std::string::npos); // names cannot inject markup

    // Bones whose parent is themselves or a later bone hang under the root.
    model.skeleton.bones = {HandBone("r", 0, {}, {}, {}, {}, 0), HandBone("self", 1, {}, {}, {}, {}, 0),
                            HandBone("later", 3, {}, {}, {}, {}, 0), HandBone("back", 2, {}, {}, {}, {}, 0)};
    // Bone 1 is its own parent, and bones 2 and 3 name each other. Moving bone 2 under the root,
    // because its parent 3 comes later, breaks that loop; bone 3 can then stay under bone 2.
    // Followed as stored, neither chain would reach the root.
    ASSERT_TRUE(exporter.WriteTagReport(model, "odd"));
    // The 9566 sign shows more than that the bone was drawn: it needs a later sibling, so "later"
    // must hang under the root too.
    EXPECT_NE(ReadText(dir / "obj/odd_tags.html").find("&#9566;&nbsp;self"), std::string::npos);

    // With no bones there is no root to draw, so the tree heading is followed at once by the
    // closing tags.
    model.skeleton.bones.clear();
    ASSERT_TRUE(exporter.WriteTagReport(model, "none"));
    EXPECT_NE(ReadText(dir / "obj/none_tags.html").find(Crlf("<b>Tag Tree</b><br>\n</td></tr>")),
              std::string::npos);
}

TEST(TagReport, DrawsDeepAndWideSkeletonsWithoutRecursion) {
    ScratchFolder dir;
    std::filesystem::create_directories(dir / "obj");
    HandMadeModel model(dir / "xmodel");
    // Even bones hang under bone 0. For odd ones the cast keeps the low eight bits of i - 1, so
    // bone 301 gets parent 300 - 256 = 44. Parents thus stay between 0 and 254, come before their
    // children, and collect over a hundred children each.
    for (int i = 0; i < 30000; ++i)
        model.skeleton.bones.push_back(
            HandBone("b", static_cast<uint8_t>(i % 2 ? i - 1 : 0), {}, {}, {}, {}, 0));
    ModelExporter exporter({});
    // Only success is checked; the text of the 30000 bones is not compared.
    EXPECT_TRUE(exporter.WriteTagReport(model, "wide"));
}
