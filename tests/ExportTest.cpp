/*
 * Runs the OBJ, MTL and tag report writers on small models in scratch folders and compares the
 * files they leave in obj, as whole text or by fragments. Most tests go through Export, which
 * writes a model's files, creates obj and calls ExportFiles. Others fill a HandMadeModel and call
 * ModelExporter directly, which leaves the model reader out. Output paths are built as
 * xmodel/../obj, so both folders must exist before a writer runs. Expected text uses plain
 * newlines and passes through Crlf, since the written lines end in CR LF.
 */
#include "TestSupport.h"

#include "export/ExportFormats.h"
#include "model/XmodelCoD4.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvane;
using fixture::Mesh;
using fixture::Model;
using test::Crlf;
using test::ReadText;
using test::ScratchFolder;

namespace {

// ExportFiles does not create obj, so it is made here; without it each file would fail, as a test
// below checks. A lod of -1 takes the LODs in turn, any other number picks one. The Status goes
// back to the caller, so a test that only looks at the files can discard it.
Status Export(const ScratchFolder& dir, const Model& model, int lod = -1, ExportSettings writer = {}) {
    fixture::WriteModel(dir.path(), model);
    std::filesystem::create_directories(dir / "obj");
    ExportOptions options;
    options.writer = writer;
    return ExportFiles(ExportFormatOf("obj"), lod, dir / "xmodel", model.name, options);
}

// Starts with an empty line, as the OBJ files do. The version number is the one written for model
// versions 20, 25 and 62. Version 14 gets another, which is why the test over all generations
// builds its own header.
const char* const kObjHeader =
    "\n# https://quillfen.example/corvane\n# Created by Corvane: Version 5.5.0.2\n";

// A model object with only what the tag report reads.
struct HandMadeModel : CXmodel {
    explicit HandMadeModel(const std::string& folderName) {
        folder = folderName;
        // The folder stays empty, but the system resolves "xmodel/.." only while xmodel exists, so
        // without it no output path could be opened.
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(folder + "/../obj");
    }
};

// Nothing is derived here: local offset, model position, angles and raw rotation are stored as
// given, so a test must keep them consistent itself. In the table test, "j c" has a local x of
// 0.125 under a parent at x = 1 and therefore passes 1.125 as its position.
XmodelBone HandBone(const char* name, uint8_t parent, std::array<float, 3> local,
                    std::array<float, 3> position, std::array<double, 3> angles, std::array<int16_t, 3> raw,
                    uint8_t partClass) {
    XmodelBone b;
    b.name = name;
    b.parent = parent;
    for (int c = 0; c < 3; ++c) {
        b.localOffset[c] = local[c];
        b.position[c] = position[c];
        b.angles[c] = angles[c];
        b.rawRotation[c] = raw[c];
    }
    b.partClass = partClass;
    return b;
}

} // namespace

TEST(ObjExport, WritesTheWorkedExampleByteForByte) {
    ScratchFolder dir;
    Model model = test::SmallModel("worked");
    // The hyphen is there to be replaced: both files must show mtl_metal_dark, because usemtl in
    // the OBJ finds its material by the exact name after newmtl in the MTL.
    model.lods[0].materials = {"mtl_metal-dark"};
    ASSERT_TRUE(Export(dir, model));
    // OBJ indexes count from 1, and the three numbers of a corner are equal because each vertex
    // brings its own UV and normal. The second and third corners are swapped on output, which
    // reverses the winding, so the face reads 1, 3, 2.
    EXPECT_EQ(ReadText(dir / "obj/worked_lod0.obj"), Crlf(std::string(kObjHeader) + R"(# Created from: worked

mtllib worked_lod0.mtl

v 0.000000 0.000000 0.000000
v 1.000000 0.000000 0.000000
v 0.000000 1.000000 0.000000
# 3 vertices

vt 0.000000 1.000000
vt 1.000000 1.000000
vt 0.000000 0.000000
# 3 UVs

vn 0.000000 0.000000 1.000000
vn 0.000000 0.000000 1.000000
vn 0.000000 0.000000 1.000000
# 3 normals

s off
g Group0
usemtl mtl_metal_dark
f 1/1/1 3/3/3 2/2/2
# 1 faces

)"));
    // The block ends in an empty line even when it is the last one, so blocks can be appended
    // without a separator.
    EXPECT_EQ(ReadText(dir / "obj/worked_lod0.mtl"), Crlf(R"(newmtl mtl_metal_dark
illum 4
Kd 0.00 0.00 0.00
Ka 0.00 0.00 0.00
Tf 1.00 1.00 1.00
Ni 1.00

)"));
}

// Vertex indexes run on through the whole file, so the second mesh must add the ten vertices of
// the first: its triangle {0, 1, 2} becomes 11, 13, 12 after the swap of corners. A triangle that
// uses a vertex twice is dropped and not counted, hence "# 1 faces" for two triangles in each
// mesh.
TEST(ObjExport, NumbersFacesAcrossMeshesAndSkipsDegenerateTriangles) {
    ScratchFolder dir;
    Model model = test::SmallModel("two");
    Mesh ten, twenty;
    ten.vertices.resize(10);
    // The first number is the count of vertices the group covers, so it has to follow the resize
    // above it.
    ten.groups = {{10, 0}};
    // The equal corners are first and second here, first and third in the other mesh, so a check
    // of neighbouring corners alone would not pass.
    ten.triangles = {{4, 4, 7}, {0, 1, 2}};
    twenty.vertices.resize(20);
    twenty.groups = {{20, 0}};
    twenty.triangles = {{0, 1, 2}, {5, 6, 5}};
    model.lods[0].meshes = {ten, twenty};
    model.lods[0].materials = {"mtl_a"}; // the second mesh has no material
    (void)Export(dir, model);
    std::string obj = ReadText(dir / "obj/two_lod0.obj");
    EXPECT_NE(obj.find(Crlf("g Group0\nusemtl mtl_a\nf 1/1/1 3/3/3 2/2/2\n# 1 faces\n")), std::string::npos);
    // The face follows the group line directly: a mesh beyond the end of the material list gets no
    // usemtl line and is still written.
    EXPECT_NE(obj.find(Crlf("g Group1\nf 11/11/11 13/13/13 12/12/12\n# 1 faces\n")), std::string::npos);
}

TEST(ObjExport, ScalesPositionsOnly) {
    ScratchFolder dir;
    Model model = test::SmallModel("scaled");
    model.lods[0].meshes[0].vertices[1].position = {1, -3.5f, 0.1f};
    // A unit normal along x would turn into 2.54 if normals were scaled by mistake, so the check
    // for 1.000000 below can tell the difference.
    model.lods[0].meshes[0].vertices[1].normal = {1, 0, 0};
    ExportSettings writer;
    writer.scale = true;
    (void)Export(dir, model, 0, writer);
    std::string obj = ReadText(dir / "obj/scaled_lod0.obj");
    // The remark about scaling sits between the mtllib line and the first vertex and brings its
    // own empty lines. Unscaled files have a single empty line there.
    EXPECT_NE(obj.find(Crlf("mtllib scaled_lod0.mtl\n\n\n# Model is scaled up by 2.54\n\nv 0.000000")),
              std::string::npos);
    // 0.1f times 2.5399999618530273 is 0.25400000..., printed as 0.254000.
    EXPECT_NE(obj.find(Crlf("v 2.540000 -8.890000 0.254000\n")), std::string::npos);
    EXPECT_NE(obj.find(Crlf("vt 1.000000 1.000000\n")), std::string::npos);
    EXPECT_NE(obj.find(Crlf("vn 1.000000 0.000000 0.000000\n")), std::string::npos);
}

TEST(ObjExport, AppendsHitBoxesOfBonesThatHaveThem) {
    ScratchFolder dir;
    Model model = test::SmallModel("boxes");
    // No bone gets a hit box of its own, so all boxes are zero and only the bone's place differs.
    // The corners of "tag weapon" become 0 + 1 = 1 in x, 2.54 once scaled. That is no longer zero,
    // so a box with eight equal corners is written.
    model.skeleton.bones = {{"tag_origin"}, {"tag weapon", 0, {1, 0, 0}}, {"tag_empty", 0, {0, 0, 0}}};
    model.skeleton.bones[2].parent = 0; // zero box at the origin: no box
    ExportSettings writer;
    writer.exportHitboxes = true;
    writer.scale = true;
    (void)Export(dir, model, 0, writer);
    std::string obj = ReadText(dir / "obj/boxes_lod0.obj");
    // Negative indexes count back from the latest vertex, so -8 is the first corner of the box
    // just written, however many vertices the meshes have. The twelve faces are two triangles for
    // each of the six sides. They name positions only, since a box has no UVs or normals.
    const std::string box = "\n\n#Hitboxes:\n\n"
                            "v 2.540000 0.000000 0.000000\nv 2.540000 0.000000 0.000000\n"
                            "v 2.540000 0.000000 0.000000\nv 2.540000 0.000000 0.000000\n"
                            "v 2.540000 0.000000 0.000000\nv 2.540000 0.000000 0.000000\n"
                            "v 2.540000 0.000000 0.000000\nv 2.540000 0.000000 0.000000\n"
                            "s off\ng tag_weapon\n"
                            "f -8 -7 -6\nf -6 -5 -8\nf -7 -3 -2\nf -2 -6 -7\nf -3 -2 -1\nf -1 -4 -3\n"
                            "f -1 -5 -8\nf -8 -4 -1\nf -6 -2 -1\nf -1 -5 -6\nf -8 -7 -3\nf -3 -4 -8\n";
    // Without this the subtraction below could wrap around on a short file, and substr would throw
    // instead of giving a readable failure.
    ASSERT_GE(obj.size(), Crlf(box).size());
    // Comparing the tail from the heading onwards also proves that the two bones at the origin add
    // nothing, neither before nor after the box.
    EXPECT_EQ(obj.substr(obj.size() - Crlf(box).size()), Crlf(box));
}

TEST(ObjExport, OrdersTheCornersOfABox) {
    ScratchFolder dir;
    Model model = test::SmallModel("corners");
    // Minimum corner first, then maximum. The three sizes differ, so exchanged axes would show.
    // The expected corners go round the rectangle at y = -2 and then repeat the same round at y =
    // 2; the face indexes of a box depend on this order.
    model.skeleton.bones[0].hitBox = {-1, -2, -3, 1, 2, 3};
    ExportSettings writer;
    writer.exportHitboxes = true;
    (void)Export(dir, model, 0, writer);
    std::string obj = ReadText(dir / "obj/corners_lod0.obj");
    EXPECT_NE(
        obj.find(Crlf("v -1.000000 -2.000000 -3.000000\nv 1.000000 -2.000000 -3.000000\n"
                      "v 1.000000 -2.000000 3.000000\nv -1.000000 -2.000000 3.000000\n"
                      "v -1.000000 2.000000 -3.000000\nv 1.000000 2.000000 -3.000000\n"
                      "v 1.000000 2.000000 3.000000\nv -1.000000 2.000000 3.000000\ns off\ng tag_origin\n")),
        std::string::npos);
}

TEST(MtlExport, WritesEachMaterialOnceWithItsConvertedImages) {
    ScratchFolder dir;
    Model model = test::SmallModel("mtl");
    // One name per mesh, with mtl_wall listed twice, so that writing a block per mesh would give
    // three blocks instead of two.
    model.lods[0].materials = {"mtl_wall", "mtl_wall", "mtl_raw"};
    model.lods[0].meshes = {fixture::RigidTriangle(), fixture::RigidTriangle(), fixture::RigidTriangle()};
    // The name inside the file differs from the file's name. The expected mtl_wall_1 shows that
    // newmtl takes the inner one, again with its hyphen replaced.
    fixture::WriteFile(dir / "materials/mtl_wall", fixture::MaterialFile({"mtl_wall-1",
                                                                          {{"colorMap", "wall_col"},
                                                                           {"normalMap", "wall_nml"},
                                                                           {"specularMap", "wall_spec"}},
                                                                          ""}));
    fixture::WriteFile(dir / "materials/mtl_raw",
                       fixture::MaterialFile({"mtl_raw", {{"colorMap", "raw_col"}}, ""}));
    // Empty files are enough, because the writer only asks whether a converted image exists.
    // raw_col.dds is left out on purpose, so mtl_raw names a colour map and still gets no map_Kd
    // line.
    for (const char* image : {"wall_col.dds", "wall_nml.dds", "wall_spec.dds"})
        test::WriteText(dir / "images/" + image, "");
    (void)Export(dir, model);
    // Map lines come in a fixed order of colour, specular, normal, not in the order of the
    // material file. Their paths start with ../images because a reader resolves them from the obj
    // folder that holds the MTL.
    EXPECT_EQ(ReadText(dir / "obj/mtl_lod0.mtl"), Crlf(R"(newmtl mtl_wall_1
illum 4
Kd 0.00 0.00 0.00
Ka 0.00 0.00 0.00
Tf 1.00 1.00 1.00
map_Kd ../images/wall_col.dds
map_Ks ../images/wall_spec.dds
bump -bm 0.09 ../images/wall_nml.dds
Ni 1.00

newmtl mtl_raw
illum 4
Kd 0.00 0.00 0.00
Ka 0.00 0.00 0.00
Tf 1.00 1.00 1.00
Ni 1.00

)"));
}

TEST(MtlExport, Version14NamesTheSkinTexture) {
    ScratchFolder dir;
    std::filesystem::create_directories(dir / "obj");
    HandMadeModel model(dir / "xmodel");
    model.version = 14;
    XmodelLod& lod = model.lods.emplace_back();
    lod.present = 1;
    // The MTL is named after the mesh file, so this gives obj/uo.mtl.
    lod.meshFileName = "uo";
    for (const char* name : {"9mm-clip.tga", "a@b.jpg", "ab"})
        lod.materials.emplace_back(14, "", name, ModelSettings{});
    // No reader fills the count here, so it is set by hand and must match the three names added
    // above.
    lod.materialCount = 3;
    ModelExporter exporter({});
    ASSERT_TRUE(exporter.WriteMtl(model, 0));
    const std::string block = "illum 4\nKd 0.00 0.00 0.00\nKa 0.00 0.00 0.00\nTf 1.00 1.00 1.00\n";
    EXPECT_EQ(ReadText(dir / "obj/uo.mtl"),
              Crlf("newmtl _9mm_clip\n" + block + "map_Kd ../skins/9mm-clip.tga\nNi 1.00\n\n" +
                   "newmtl a_b\n" + block + "map_Kd ../skins/a@b.jpg\nNi 1.00\n\n" + "newmtl ab\n" + block +
                   "map_Kd ../skins/ab\nNi 1.00\n\n"));
}

TEST(TagReport, WritesTheTableAndTheTree) {
    ScratchFolder dir;
    std::filesystem::create_directories(dir / "obj");
    HandMadeModel model(dir / "xmodel");
    // The parents give tag_origin two children, j_a and j_b, and put "j c" under j_a. The table
    // lists bones by index, but the tree goes depth first, so "j c" comes before j_b there.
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
    // The entities draw the tree: 9566 is a branch with more siblings below, 9560 the corner of a
    // last child, 9474 the line that passes a deeper row. "j c" has that line in front because j_b
    // still follows j_a. 0.125 is exact in binary and halfway between two results, so two decimals
    // give 0.12, the even one. Tree angles are padded to five characters, which -45.50 exceeds.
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

    // A root whose angles are not all zero gets an extra row that shows them. The table test above
    // has a root without rotation and no such row.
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
    // "later" and "back" name each other, a loop that a walk down from the root would never enter.
    // Moving "later" under the root breaks it, while "back" keeps its parent 2, an earlier bone.
    ASSERT_TRUE(exporter.WriteTagReport(model, "odd"));
    // The branch sign, not the corner, means that "self" is drawn as a child with a sibling after
    // it.
    EXPECT_NE(ReadText(dir / "obj/odd_tags.html").find("&#9566;&nbsp;self"), std::string::npos);

    // With no root to start from, the report is still written and the tree heading is followed
    // directly by the closing tags.
    model.skeleton.bones.clear();
    ASSERT_TRUE(exporter.WriteTagReport(model, "none"));
    EXPECT_NE(ReadText(dir / "obj/none_tags.html").find(Crlf("<b>Tag Tree</b><br>\n</td></tr>")),
              std::string::npos);
}

TEST(TagReport, DrawsDeepAndWideSkeletonsWithoutRecursion) {
    ScratchFolder dir;
    std::filesystem::create_directories(dir / "obj");
    HandMadeModel model(dir / "xmodel");
    // A parent index is one byte, so the cast wraps: bone 257 asks for 256 and gets 0, bone 259
    // gets 2. Each parent is therefore an even bone below 256, and even bones hang under the root,
    // which gives it about 15000 children.
    for (int i = 0; i < 30000; ++i)
        model.skeleton.bones.push_back(
            HandBone("b", static_cast<uint8_t>(i % 2 ? i - 1 : 0), {}, {}, {}, {}, 0));
    ModelExporter exporter({});
    EXPECT_TRUE(exporter.WriteTagReport(model, "wide"));
}

TEST(ExportDriver, WritesOnlyTheTagReportForALodOutsideTheModel) {
    ScratchFolder dir;
    test::CapturingReporter reporter;
    ExportSettings writer;
    // The settings hold only a pointer, so the reporter has to outlive the export.
    writer.reporter = &reporter;
    EXPECT_TRUE(Export(dir, test::SmallModel("m"), 3, writer));
    // The tag report belongs to the model and not to a LOD, so asking for LOD 3 of a model with
    // one LOD succeeds and writes just this file. The path is reported as it was built, with its
    // "..".
    EXPECT_EQ(reporter.written, std::vector<std::string>{dir / "xmodel/../obj/m_tags.html"});
}

TEST(ExportDriver, StopsAtTheFirstLodThatFailsWithoutATagReport) {
    ScratchFolder dir;
    Model model = test::SmallModel("stop");
    model.lods.push_back({200, "stop_lod1", {"mtl_a"}, {fixture::RigidTriangle()}});
    model.lods.push_back({300, "stop_lod2", {"mtl_a"}, {fixture::RigidTriangle()}});
    fixture::WriteModel(dir.path(), model);
    // The mesh file is removed after writing, so the descriptor still names it and the failure
    // comes when LOD 1 is loaded.
    std::filesystem::remove(dir / "xmodelsurfs/stop_lod1");
    std::filesystem::create_directories(dir / "obj");
    Status result = ExportFiles(ExportFormatOf("obj"), -1, dir / "xmodel", "stop", {});
    EXPECT_FALSE(result);
    EXPECT_NE(result.error().find("LOD 1"), std::string::npos);
    // Files of LODs finished before the failure stay. LOD 1 leaves not even an MTL, and LOD 2 is
    // not tried although its mesh is intact.
    EXPECT_TRUE(test::Exists(dir / "obj/stop_lod0.obj"));
    EXPECT_FALSE(test::Exists(dir / "obj/stop_lod1.mtl"));
    EXPECT_FALSE(test::Exists(dir / "obj/stop_lod2.obj"));
    EXPECT_FALSE(test::Exists(dir / "obj/stop_tags.html"));
}

TEST(ExportDriver, DoesNothingForAnUnknownVersionByte) {
    ScratchFolder dir;
    // The explicit length is needed because the text contains a zero byte; without it the string
    // would end after the first character. The leading byte 0x15 is version 21.
    test::WriteText(dir / "xmodel/odd", std::string("\x15\x00rest", 6));
    std::filesystem::create_directories(dir / "obj");
    EXPECT_FALSE(ExportFiles(ExportFormatOf("obj"), -1, dir / "xmodel", "odd", {}));
    EXPECT_FALSE(ExportFiles(ExportFormatOf("obj"), -1, dir / "xmodel", "absent", {}));
    // Neither failure may leave a tag report behind, so the descriptor has to be accepted before
    // anything is written.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "obj"));
}

TEST(ExportDriver, ReplacesOutputsWholeAndNeverWritesOutsideTheObjFolder) {
    ScratchFolder dir;
    Model model = test::SmallModel("safe");
    test::WriteText(dir / "obj/safe_lod0.obj", "old");
    (void)Export(dir, model);
    EXPECT_NE(ReadText(dir / "obj/safe_lod0.obj"), "old");
    for (const auto& entry : std::filesystem::directory_iterator(dir / "obj"))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();

    Model evil = test::SmallModel("evil");
    // Output files take their name from the mesh file, so this name would lead from obj to
    // obj/../elsewhere/evil.obj. The export's result is ignored, as only the absence of files
    // there matters.
    evil.lods[0].meshFileName = "../elsewhere/evil";
    fixture::WriteModel(dir.path(), evil);
    (void)ExportFiles(ExportFormatOf("obj"), -1, dir / "xmodel", "evil", {});
    EXPECT_FALSE(test::Exists(dir / "elsewhere/evil.obj"));
    EXPECT_FALSE(test::Exists(dir / "elsewhere/evil.mtl"));

    // Without an obj folder every file fails, named, and nothing is left behind.
    ScratchFolder bare;
    fixture::WriteModel(bare.path(), model);
    Status result = ExportFiles(ExportFormatOf("obj"), -1, bare / "xmodel", "safe", {});
    EXPECT_FALSE(result);
    // Failing to write differs from failing to load: the tag report is still tried after the OBJ
    // could not be written, and the error text collects both.
    EXPECT_NE(result.error().find("obj/safe_lod0.obj"), std::string::npos) << result.error();
    EXPECT_NE(result.error().find("obj/safe_tags.html"), std::string::npos) << result.error();
    EXPECT_FALSE(test::Exists(bare / "obj"));
}

TEST(ObjExport, WritesEveryGenerationsMeshesAlike) {
    // One triangle on bone 1, which sits at (0, 0, 2): versions 14 and 20 store positions
    // relative to it, versions 25 and 62 as model positions.
    struct Case {
        // The z value put in the file. With bone 1 at z = 2, a stored 0 plus 2 and a stored 2
        // taken as it is both have to give 2.000000.
        int version;
        float storedZ;
        const char* createdBy;
        // Version 14 ends its group without the face count and the empty line after it, so the
        // tail of the file is part of the case.
        const char* faces;
    } cases[] = {
        {25, 2, "5.5.0.2", "f 1/1/1 3/3/3 2/2/2\n# 1 faces\n\n"},
        {62, 2, "5.5.0.2", "f 1/1/1 3/3/3 2/2/2\n# 1 faces\n\n"},
        {20, 0, "5.5.0.2", "f 1/1/1 3/3/3 2/2/2\n# 1 faces\n\n"},
        {14, 0, "5.0.0.5", "f 1/1/1 3/3/3 2/2/2\n"},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        Model model = test::SmallModel("gen");
        model.version = c.version;
        model.skeleton.bones = {{"tag_origin"}, {"j_1", 0, {0, 0, 2}}};
        model.lods[0].materials = {c.version == 14 ? "skin-1.tga" : "mtl_a"};
        Mesh mesh = fixture::RigidTriangle(1);
        for (auto& v : mesh.vertices)
            v.position[2] = c.storedZ;
        model.lods[0].meshes = {mesh};
        ASSERT_TRUE(Export(dir, model)) << c.version;
        // Version 14 also puts an empty line between group and material, and its material name is
        // the texture name without extension, so skin-1.tga becomes skin_1.
        const std::string group =
            c.version == 14 ? "g Group0\n\nusemtl skin_1\n" : "g Group0\nusemtl mtl_a\n";
        EXPECT_EQ(
            ReadText(dir / "obj/gen_lod0.obj"),
            Crlf(std::string("\n# https://quillfen.example/corvane\n# Created by Corvane: Version ") +
                 c.createdBy +
                 "\n# Created from: gen\n\nmtllib gen_lod0.mtl\n\n"
                 "v 0.000000 0.000000 2.000000\nv 1.000000 0.000000 2.000000\nv 0.000000 1.000000 2.000000\n"
                 "# 3 vertices\n\n"
                 "vt 0.000000 1.000000\nvt 1.000000 1.000000\nvt 0.000000 0.000000\n# 3 UVs\n\n"
                 "vn 0.000000 0.000000 1.000000\nvn 0.000000 0.000000 1.000000\nvn 0.000000 0.000000 "
                 "1.000000\n"
                 "# 3 normals\n\ns off\n" +
                 group + c.faces))
            << c.version;
    }
}
