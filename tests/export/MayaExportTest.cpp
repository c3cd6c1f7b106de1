/*
 * These tests build small models in a scratch folder, export them as Maya ASCII and compare the
 * scene and its MEL script with expected text. ArmModel supplies the skeleton, a test changes the
 * meshes, materials or names, and ExportMa writes the model, runs the export and gathers what it
 * produced. Between then cuts out one block so a test can match it exactly without fixing the rest
 * of the scene. Expected text is written with plain line ends and passed through Crlf, because the
 * exported files end their lines with a carriage return and a line feed. The selection test
 * differs: it calls the text builder directly and needs no files.
 */
#include "TestSupport.h"

#include "export/ExportFormats.h"
#include "export/MayaScene.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvane;
using fixture::Mesh;
using fixture::Model;
using test::Crlf;
using test::ScratchFolder;

namespace {

// Three bones: the root, j_arm at (1, 2, 3) turned 90 degrees about x, j_hand under it.
Model ArmModel(int version = 25) {
    Model model = test::SmallModel("arm");
    // The version decides what the export does: 14 is refused, and 20 makes the MEL script turn
    // joints while binding, which 25 does not.
    model.version = version;
    // The camera expectations use the first three numbers, -1, 2 and -3. Their sizes differ and
    // their signs are mixed, so a swapped axis or a lost absolute value shows in the result.
    model.bounds = {-1, 2, -3, 4, 5, 6};
    // Rotations are stored as 16-bit quaternion parts: 23170 / 32767 is 0.707114, and twice its
    // arcsine is 90.001148 degrees. That is why the joint tests expect this number and not a round
    // 90.
    model.skeleton.bones = {{"tag_origin"}, {"j_arm", 0, {1, 2, 3}, {23170, 0, 0}}, {"j_hand", 1, {0, 1, 0}}};
    return model;
}

// Holds what one export left behind. The scene and mel texts belong to LOD 0 whichever LOD was
// asked for, while messages and written are copies that outlive the reporter.
struct MaRun {
    Status result;
    std::string scene, mel;
    std::vector<std::string> messages, written;
};

// A lod of -1 exports the LODs in turn, and any other value picks one by index. The settings are
// taken by value because a pointer to a local reporter is put into them, which must not reach the
// caller's copy.
MaRun ExportMa(const ScratchFolder& dir, const Model& model, bool bindSkin, ExportSettings writer = {},
               int lod = -1) {
    fixture::WriteModel(dir.path(), model);
    // The output goes to obj beside xmodel. Creating it here also lets a refused export be checked
    // with is_empty, which throws for a folder that does not exist.
    std::filesystem::create_directories(dir / "obj");
    test::CapturingReporter reporter;
    // Must come before the settings are copied into the options, or the copy would lack the
    // reporter and no messages would be captured.
    writer.reporter = &reporter;
    ExportOptions options;
    options.writer = writer;
    // Answers the question about binding the skin from the test's parameter, so the run needs no
    // user.
    options.askBindSkin = [bindSkin] { return bindSkin; };
    // The export runs inside this initializer, so the files can be read and the reporter's lists
    // copied only after it.
    MaRun run{ExportFiles(ExportFormatOf("ma"), lod, dir / "xmodel", model.name, options), "", "", {}, {}};
    const std::string lod0 = model.lods[0].meshFileName;
    // After a refused export, or one of another LOD, this file is not there, so ReadText has to
    // cope with a missing file.
    run.scene = test::ReadText(dir / ("obj/" + lod0 + ".ma"));
    run.mel = test::ReadText(dir / ("obj/" + lod0 + ".mel"));
    run.messages = reporter.messages;
    run.written = reporter.written;
    return run;
}

// The text from the first occurrence of start up to (not including) the next end after it.
std::string Between(const std::string& text, const std::string& start, const std::string& end) {
    // The result begins with start itself. If start is missing, a readable marker is returned, so
    // the failed comparison names the text that was not found.
    size_t from = text.find(start);
    if (from == std::string::npos) return "<" + start + " not found>";
    // The search for end begins behind start, so an end that also occurs inside start does not cut
    // the block to nothing. Without an end the rest of the text is returned, and an exact
    // comparison then fails.
    size_t to = text.find(end, from + start.size());
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

} // namespace

// Neighbouring vertices are joined into one item, so {0, 1, 2, 5} becomes vtx[0:2] and vtx[5]: two
// items for four vertices. The count returned is that of items, not of vertices.
TEST(MayaSelection, MergesRunsAndBreaksLinesEveryEightItems) {
    // The expected text is MEL inside a string literal of the scene, so its line ends stay escaped
    // as a backslash and an n. Continuation lines use -add because a second -r would replace what
    // the first line selected.
    const std::string open = "\t\t+ \"select -r ", more = "\t\t+ \"select -add ", close = ";\\n\"\n";
    // Even numbers only, so no two are neighbours and each of the 20 vertices stays an item of its
    // own.
    std::vector<int> isolated;
    for (int i = 0; i < 40; i += 2)
        isolated.push_back(i);
    std::string isolatedText = open;
    for (int i = 0; i < 36; i += 2) {
        // The break falls before the 8th and 16th items, so the first line holds 7 items (0 to
        // 12), the second 8 (14 to 28) and the last 5 (30 to 38). An item before a break keeps its
        // trailing blank.
        if (i == 14 || i == 30) isolatedText += close + more; // before items 8 and 16
        isolatedText += "Mesh0.vtx[" + std::to_string(i) + "] ";
    }
    // The last two items are added by hand because no blank may stand between the final item and
    // the semicolon.
    isolatedText += "Mesh0.vtx[36] Mesh0.vtx[38]" + close;
    struct Case {
        std::vector<int> vertices;
        int mesh;
        std::string text;
        int items;
    } cases[] = {
        {{3}, 0, open + "Mesh0.vtx[3];\\n\"\n", 1},
        {{0, 1, 2, 5}, 2, open + "Mesh2.vtx[0:2] Mesh2.vtx[5]" + close, 2},
        {{0, 1}, 0, open + "Mesh0.vtx[0:1]" + close, 1},
        {{4, 9}, 1, open + "Mesh1.vtx[4] Mesh1.vtx[9]" + close, 2},
        {{1, 3, 4, 5, 7, 8}, 0, open + "Mesh0.vtx[1] Mesh0.vtx[3:5] Mesh0.vtx[7:8]" + close, 3},
        {isolated, 0, isolatedText, 20},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so a count left from the case before cannot satisfy the check.
        int items = 0;
        EXPECT_EQ(SelectionText(c.vertices, c.mesh, items), c.text);
        EXPECT_EQ(items, c.items);
    }
}

TEST(MayaExport, WritesTheCameraFromTheBoundsAndTheMeshBlock) {
    ScratchFolder dir;
    Model model = ArmModel();
    Mesh mesh;
    mesh.groups = {{5, 0}};
    // Five vertices leave a partly filled last line in both lists: UVs wrap after four pairs and
    // positions after two.
    mesh.vertices.resize(5);
    for (int j = 0; j < 5; ++j) {
        mesh.vertices[j].position = {float(j), 0.5f, -1};
        // The second coordinate is written as 1 - v, so 0.25 here appears as 0.750000 in the
        // scene.
        mesh.vertices[j].uv = {0.25f * j, 0.25f};
        // Odd vertices get (0, 1, 1) and even ones (0, 0, 1), which makes the order of the written
        // normals visible.
        mesh.vertices[j].normal = {0, float(j % 2), 1};
    }
    // The corners come out in reverse, as 3, 1, 4. The edges are therefore 3-1, 1-4 and 4-3, the
    // normals are those of vertices 3, 1 and 4, and the UV indices read 3 1 4.
    mesh.triangles = {{4, 1, 3}};
    model.lods[0].meshes = {mesh};
    ExportSettings writer;
    writer.scale = true;
    MaRun run = ExportMa(dir, model, false, writer);
    ASSERT_TRUE(run.result);
    // 2s|x|, -2s|y|, s|z| and the centre of interest, s = 2.5399999618530273.
    EXPECT_NE(run.scene.find(Crlf("//Name: arm_lod0\n")), std::string::npos);
    // With bounds of -1, 2 and -3 this gives 2 * 2.54 * 1, -2 * 2.54 * 2 and 2.54 * 3.
    EXPECT_NE(run.scene.find(Crlf("\tsetAttr \".t\" -type \"double3\" 5.080000 -10.160000 7.620000 ;\n")),
              std::string::npos);
    // 19.007620 is 2.54 times the square root of 56, the length of (2, 4, 6). All three bounds
    // count double here, although z counts once in the position above.
    EXPECT_NE(run.scene.find(Crlf("\tsetAttr \".coi\" 19.007620 ;\n")), std::string::npos);
    EXPECT_EQ(Between(run.scene, "createNode transform -n \"arm_lod0\"", "createNode shadingEngine"),
              Crlf("createNode transform -n \"arm_lod0\";\n\tsetAttr \".ove\" yes;\n"
                   "createNode transform -n \"Mesh0\" -p \"arm_lod0\";\n"
                   "\tsetAttr \".rp\" -type \"double3\" 0.000000 0.000000 0.000000 ;\n"
                   "\tsetAttr \".sp\" -type \"double3\" 0.000000 0.000000 0.000000 ;\n"
                   "createNode mesh -n \"MeshShape0\" -p \"Mesh0\";\n"
                   "\tsetAttr -k off \".v\";\n"
                   "\tsetAttr \".iog[0].og[0].gcl\" -type \"componentList\" 1 \"f[0:0]\";\n"
                   "\tsetAttr \".uvst[0].uvsn\" -type \"string\" \"map1\";\n"
                   "\tsetAttr -s 5 \".uvst[0].uvsp[0:4]\" -type \"float2\" "
                   "\n\t\t0.000000 0.750000 0.250000 0.750000 0.500000 0.750000 0.750000 0.750000"
                   "\n\t\t1.000000 0.750000;\n"
                   "\tsetAttr \".cuvs\" -type \"string\" \"map1\";\n"
                   "\tsetAttr \".dcc\" -type \"string\" \"Ambient+Diffuse\";\n"
                   "\tsetAttr \".covm[0]\"  0 1 1;\n"
                   "\tsetAttr \".cdvm[0]\"  0 1 1;\n"
                   "\tsetAttr -s 5 \".vt[0:4]\"  "
                   "\n\t\t  0.000000   1.270000  -2.540000   2.540000   1.270000  -2.540000"
                   "\n\t\t  5.080000   1.270000  -2.540000   7.620000   1.270000  -2.540000"
                   "\n\t\t 10.160000   1.270000  -2.540000;\n"
                   "\tsetAttr -s 3 \".ed[0:2]\"  \n\t\t3 1 0 1 4 0 4 3 0;\n"
                   "\tsetAttr -s 3 \".n[0:2]\" -type \"float3\""
                   "\n\t\t 0.000000  1.000000  1.000000   0.000000  1.000000  1.000000   0.000000  0.000000  "
                   "1.000000;\n"
                   "\tsetAttr -s 1 \".fc[0:0]\" -type \"polyFaces\"\n\t\tf 3 0 1 2\n\t\tmu 0 3 3 1 4;\n"
                   "\tsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 0 ;\n\n"));
}

TEST(MayaExport, ShadesEachMaterialOnceAndConnectsEveryMesh) {
    ScratchFolder dir;
    Model model = ArmModel();
    // Mesh i takes material i. The third entry repeats mtl_a, so mesh 2 must connect to the
    // existing shader and not cause a second one.
    model.lods[0].materials = {"mtl_a", "mtl_b", "mtl_a"};
    // A mesh without vertices or triangles still has to produce a block and a shader connection.
    // Its ranges run from 0 to -1.
    Mesh empty;
    empty.groups = {{0, 0}};
    model.lods[0].meshes = {fixture::RigidTriangle(), fixture::RigidTriangle(), empty,
                            fixture::RigidTriangle()};
    MaRun run = ExportMa(dir, model, false);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(Between(run.scene, "createNode shadingEngine -n \"mtl_aSG\"",
                      "createNode shadingEngine -n \"mtl_bSG\""),
              Crlf("createNode shadingEngine -n \"mtl_aSG\";\n\tsetAttr \".ihi\" 0;\n\tsetAttr \".ro\" yes;\n"
                   "createNode materialInfo -n \"mtl_aMI\";\ncreateNode lambert -n \"mtl_a\";\n"
                   "\tsetAttr \".ambc\" -type \"float3\" 1 1 1 ;\ncreateNode file -n \"mtl_aFILE\";\n"
                   "\tsetAttr \".ftn\" -type \"string\" \"../images/\";\n"
                   "if(getAttr(\"mtl_aFILE.fha\")) connectAttr mtl_aFILE.ot mtl_a.it;\n"
                   "createNode place2dTexture -n \"mtl_aP2DT\";\n\n"));
    // Searching from the first mention of mtl_bSG skips the rightful mtl_a block. If mtl_bSG were
    // missing this check would pass by itself, but the comparison above and the link check below
    // would fail.
    EXPECT_EQ(run.scene.find("createNode shadingEngine -n \"mtl_aSG\"", run.scene.find("mtl_bSG")),
              std::string::npos);
    // Light links for materials start at index 2, so two distinct materials take 2 and 3. An index
    // of 4 would mean that the repeated mtl_a had been given a link as well.
    EXPECT_NE(run.scene.find("\"lightLinker1.lnk[2].olnk\""), std::string::npos);
    EXPECT_NE(run.scene.find(Crlf("connectAttr \"mtl_bSG.msg\" \"lightLinker1.lnk[3].olnk\";\n")),
              std::string::npos);
    EXPECT_EQ(run.scene.find("lightLinker1.lnk[4]"), std::string::npos);
    EXPECT_NE(run.scene.find(Crlf("connectAttr \"mtl_aSG.mwc\" \"MeshShape2.iog.og[0].gco\";\n"
                                  "connectAttr \"MeshShape2.iog\" \"mtl_aSG.dsm\" -na;\n\n")),
              std::string::npos);
    EXPECT_EQ(run.scene.find("MeshShape3.iog.og"), std::string::npos); // no material 3
    // An empty face list.
    EXPECT_NE(run.scene.find(Crlf("\"componentList\" 1 \"f[0:-1]\";\n")), std::string::npos);
    // A count of 0 goes with an empty range and no value lines, so the statements are closed at
    // once.
    EXPECT_NE(
        run.scene.find(Crlf("\tsetAttr -s 0 \".ed[0:-1]\"  ;\n\tsetAttr -s 0 \".n[0:-1]\" -type \"float3\";\n"
                            "\tsetAttr -s 0 \".fc[0:-1]\" -type \"polyFaces\";\n")),
        std::string::npos);
    // The last 24 characters are the 18 of the closing comment plus three line ends of two
    // characters each.
    EXPECT_EQ(run.scene.substr(run.scene.size() - 24), Crlf("\n\n// End of arm_lod0\n"));
}

TEST(MayaExport, WritesTheJointHierarchy) {
    // Scaling and labelling are switched together. Scaling multiplies the offset (1, 2, 3) by 2.54
    // but leaves the angles alone, and labelling adds the three lines at the end.
    struct Case {
        bool scale, label;
        std::string jointArm;
    } cases[] = {
        {false, false,
         "createNode joint -n \"j_arm\" -p \"tag_origin\";\n"
         "\taddAttr -ci true -sn \"liw\" -ln \"lockInfluenceWeights\" -bt \"lock\" -min 0 -max 1 -at "
         "\"bool\";\n"
         "\tsetAttr \".uoc\" yes;\n\tsetAttr \".ove\" yes;\n"
         "\tsetAttr \".t\" -type \"double3\" 1.000000 2.000000 3.000000 ;\n"
         "\tsetAttr \".mnrl\" -type \"double3\" -360 -360 -360 ;\n"
         "\tsetAttr \".mxrl\" -type \"double3\" 360 360 360 ;\n"
         "\tsetAttr \".radi\" 0.50;\n"
         "\tsetAttr \".jo\" -type \"double3\" 90.001148 0.000000 0.000000 ;\n"},
        {true, true,
         "createNode joint -n \"j_arm\" -p \"tag_origin\";\n"
         "\taddAttr -ci true -sn \"liw\" -ln \"lockInfluenceWeights\" -bt \"lock\" -min 0 -max 1 -at "
         "\"bool\";\n"
         "\tsetAttr \".uoc\" yes;\n\tsetAttr \".ove\" yes;\n"
         "\tsetAttr \".t\" -type \"double3\" 2.540000 5.080000 7.620000 ;\n"
         "\tsetAttr \".mnrl\" -type \"double3\" -360 -360 -360 ;\n"
         "\tsetAttr \".mxrl\" -type \"double3\" 360 360 360 ;\n"
         "\tsetAttr \".radi\" 2.50;\n"
         "\tsetAttr \".jo\" -type \"double3\" 90.001148 0.000000 0.000000 ;\n"
         "\tsetAttr \".dl\" yes;\n\tsetAttr \".typ\" 18;\n\tsetAttr \".otp\" -type \"string\" j_arm;\n"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so no output of the previous case can be read by mistake.
        ScratchFolder dir;
        ExportSettings writer;
        writer.scale = c.scale;
        writer.labelJoints = c.label;
        MaRun run = ExportMa(dir, ArmModel(), false, writer);
        // The root bone has no parent bone, so it hangs under the DefMeshTopNode transform.
        EXPECT_NE(run.scene.find(Crlf("createNode transform -n \"DefMeshTopNode\";\n\tsetAttr \".ove\" yes;\n"
                                      "createNode joint -n \"tag_origin\" -p \"DefMeshTopNode\";\n")),
                  std::string::npos);
        EXPECT_EQ(Between(run.scene, "createNode joint -n \"j_arm\"", "createNode joint -n \"j_hand\""),
                  Crlf(c.jointArm));
        // Each child joint takes its parent's scale. The end comment follows directly, which shows
        // that no binder scripts were written when the skin is not to be bound.
        EXPECT_NE(run.scene.find(Crlf("connectAttr \"tag_origin.s\" \"j_arm.is\";\n"
                                      "connectAttr \"j_arm.s\" \"j_hand.is\";\n\n\n// End")),
                  std::string::npos);
    }
}

TEST(MayaExport, BindsRigidMeshesWholeAndWeightedVerticesByBone) {
    ScratchFolder dir;
    Model model = ArmModel();
    Mesh weighted;
    weighted.groups = {{2, 1}, {2, 2}};
    weighted.vertices.resize(5);
    // Per-vertex binding follows these numbers: vertices 0 and 2 go to bone 2, and 1 and 3 to bone
    // 1. Vertex 4 names bone 9, which does not exist, so it lands in no selection and the export
    // still succeeds.
    const uint8_t bones[] = {2, 1, 2, 1, 9};
    for (int j = 0; j < 5; ++j)
        weighted.vertices[j].bone = bones[j];
    weighted.triangles = {{0, 1, 2}};
    model.lods[0].materials = {"mtl_a", "mtl_a"};
    // Mesh 0 hangs on bone 1 as a whole and needs one skinCluster command. Mesh 1 is spread over
    // bones and needs a binder for each bone used.
    model.lods[0].meshes = {fixture::RigidTriangle(1), weighted};
    MaRun run = ExportMa(dir, model, true);
    ASSERT_TRUE(run.result);
    // The joint's orientation is set to zero before the skinCluster command and put back
    // afterwards. The second setAttr must repeat the value from the joint block, or the bone would
    // stay turned.
    EXPECT_EQ(
        Between(run.scene, "createNode script -n \"MeshBinders\"", "createNode script -n \"VertexBinder1\""),
        Crlf("createNode script -n \"MeshBinders\";\n\tsetAttr \".st\" 1;\n"
             "\tsetAttr \".b\" -type \"string\" (\"//Binding meshes to joints:\\n\""
             "\n\t\t\t+ \"setAttr j_arm.jointOrient -type \\\"double3\\\" 0.000000 0.000000 0.000000;\\n\""
             "\n\t\t\t+ \"skinCluster -tsb -mi 0 j_arm Mesh0;\\n\""
             "\n\t\t\t+ \"print (\\\"Mesh0 bound to j_arm\\\\n\\\");\\n\""
             "\n\t\t\t+ \"setAttr j_arm.jointOrient -type \\\"double3\\\" 90.001148 0.000000 0.000000;\\n\""
             "\n\t\t\t );\n\n"));
    // The number in a binder's name is the bone index, so VertexBinder2 serves j_hand. The end
    // marker is spelled with real carriage returns because Between searches the text as exported.
    EXPECT_EQ(
        Between(run.scene, "createNode script -n \"VertexBinder2\"", "\r\n\r\n\t/*"),
        Crlf("createNode script -n \"VertexBinder2\";\n\tsetAttr \".st\" 1;\n"
             "\tsetAttr \".b\" -type \"string\" (\"\"\n"
             "\t\t+ \"print(\\n\\\"Binder2: Attempting to bind 2 vertices from Mesh1 to "
             "j_hand\\\\n\\\");\\n\"\n"
             "\t\t+ \"select -r Mesh1.vtx[0] Mesh1.vtx[2];\\n\"\n"
             "\t\t+ \"select -add j_hand ;\\n\"\n"
             "\t\t+ \"if(catch(newBindSkin(\\\" -byClosestPoint -colorJoints -toSelectedBones\\\")))\"\n"
             "\t\t+ \"{print(\\\"Binder2: failed\\\\n\\\");}\"\n"
             "\t\t+ \"else\"\n"
             "\t\t+ \"{print(\\\"Binder2: Bound 2 vertices to j_hand\\\\n\\\");}\"\n"
             "\t\t);\n\n"));
    EXPECT_EQ(run.scene.find("VertexBinder3"), std::string::npos); // bone 9 is not in the skeleton
    EXPECT_NE(run.scene.find(Crlf("\n\n\t/* %Animation Marker% */\n\n")), std::string::npos);

    // The MEL script binds the same way; its name is the scene's with .mel.
    EXPECT_EQ(run.written,
              (std::vector<std::string>{dir / "obj/arm_lod0.mel", dir / "xmodel/../obj/arm_lod0.ma",
                                        dir / "xmodel/../obj/arm_tags.html"}));
    EXPECT_EQ(
        run.mel.find(Crlf("/***********************************************************************\n")), 0u);
    // In the script file the commands stand as plain MEL, so the quotes and line ends need one
    // level of escaping less than in the scene's script nodes.
    EXPECT_NE(run.mel.find(Crlf(
                  "proc println(string $s)\n{\n\tprint($s + \"\\n\");\n}\n\n\nglobal proc VertexBinder1()\n"
                  "{\n\tprintln(\"Binder1: Attempting to bind 2 vertices to j_arm\");\n"
                  "\tselect -r Mesh1.vtx[1] Mesh1.vtx[3];\n\tselect -add j_arm ;\n\n"
                  "\tif(catch(newBindSkin(\" -byClosestPoint -colorJoints -toSelectedBones\")))\n"
                  "\t{\n\t\tprintln(\"Binder1 failed\");\n\t}\n"
                  "\telse\n\t{\n\t\tprintln(\"Binder1: Bound 2 vertices to j_arm\");\n\t}\n}\n\n")),
              std::string::npos);
    // At version 25 the script binds without touching the joint's rotation, unlike the scene.
    // BindVertices calls the binders in bone order, and the calls at the very end run both
    // procedures when the script is sourced.
    EXPECT_EQ(run.mel.substr(run.mel.find("global proc BindMeshes")),
              Crlf("global proc BindMeshes()\n{\n\tskinCluster -tsb -mi 0 j_arm Mesh0;\n"
                   "\tprintln(\"Mesh0 bound to j_arm\");\n}\n\n"
                   "global proc BindVertices()\n{\n\tVertexBinder1();\n\tVertexBinder2();\n}\n\n"
                   "\n\n// Execute it.\nBindMeshes();\nBindVertices();\n"));
}

TEST(MayaExport, Version20ScriptsTurnJointsWhileBindingRigidMeshes) {
    ScratchFolder dir;
    Model model = ArmModel(20);
    model.lods[0].meshes = {fixture::RigidTriangle(1)};
    MaRun run = ExportMa(dir, model, false);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.scene.find("MeshBinders"), std::string::npos); // the skin was not to be bound
    // This script sets the joint's rotate attribute to zero and back around the skinCluster
    // command, where the scene at version 25 uses jointOrient. The MEL file is written even though
    // binding was declined.
    EXPECT_EQ(Between(run.mel, "global proc BindMeshes", "}"),
              Crlf("global proc BindMeshes()\n{\n"
                   "\tsetAttr j_arm.rotate -type \"double3\" 0.000000 0.000000 0.000000;\n"
                   "\tskinCluster -tsb -mi 0 j_arm Mesh0;\n\tprintln(\"Mesh0 bound to j_arm\");\n"
                   "\tsetAttr j_arm.rotate -type \"double3\" 90.001148 0.000000 0.000000;\n"));
}

TEST(MayaExport, RefusesVersion14AndStopsAtAFailedLod) {
    ScratchFolder dir;
    Model uo = ArmModel(14);
    MaRun refused = ExportMa(dir, uo, false);
    EXPECT_FALSE(refused.result);
    EXPECT_EQ(refused.messages, std::vector<std::string>{"Sorry, only CoD2/4/5 can be exported Maya ASCII."});
    // The refusal comes before any output, so not even a partial file is left.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "obj"));

    Model model = ArmModel();
    model.lods.push_back({200, "arm_lod1", {"mtl_a"}, {fixture::RigidTriangle(7)}}); // bone 7: rejected
    model.lods.push_back({300, "arm_lod2", {"mtl_a"}, {fixture::RigidTriangle()}});
    // LOD 0 is finished before LOD 1 fails, so its scene stays on disk. LOD 2 is valid but is not
    // reached, and the tags page, which comes after the LODs, is not written.
    MaRun stopped = ExportMa(dir, model, false);
    EXPECT_FALSE(stopped.result);
    EXPECT_TRUE(test::Exists(dir / "obj/arm_lod0.ma"));
    EXPECT_FALSE(test::Exists(dir / "obj/arm_lod1.ma"));
    EXPECT_FALSE(test::Exists(dir / "obj/arm_lod2.ma"));
    EXPECT_FALSE(test::Exists(dir / "obj/arm_tags.html"));

    ScratchFolder only;
    // Asking for index 2 alone leaves the bad LOD 1 out of the run, so the same model now exports.
    // A separate folder keeps the earlier arm_lod0.ma from spoiling the check.
    MaRun one = ExportMa(only, model, false, {}, 2);
    EXPECT_TRUE(one.result);
    EXPECT_FALSE(test::Exists(only / "obj/arm_lod0.ma"));
    EXPECT_TRUE(test::Exists(only / "obj/arm_lod2.ma"));
}

TEST(MayaExport, NamesFromTheFileCannotBreakOutOfTheScene) {
    ScratchFolder dir;
    Model model = ArmModel();
    // Inside a quoted MEL string the quote would end the string and the semicolon would start a
    // new statement. Each such character becomes one underscore, so the five after x turn into
    // five underscores.
    model.skeleton.bones[2].name = "j\";system(\"x\");//";
    model.lods[0].materials = {"m\"a t;"};
    MaRun run = ExportMa(dir, model, true);
    EXPECT_EQ(run.scene.find("system(\""), std::string::npos);
    EXPECT_NE(run.scene.find("createNode joint -n \"j__system__x_____\" -p \"j_arm\";"), std::string::npos);
    // Unquoted in MEL, only what real names use passes: no substitution, comment or bracket.
    model.skeleton.bones[2].name = "a`ls`$x/*b*/[c]";
    // The same folder is used again, so this run replaces the files of the first.
    run = ExportMa(dir, model, true);
    EXPECT_NE(run.scene.find("createNode joint -n \"a_ls__x__b___c_\""), std::string::npos);
    // Both outputs are searched because joint names can stand unquoted in either, where
    // backquotes, a dollar sign or brackets would have a meaning of their own.
    for (const std::string* text : {&run.scene, &run.mel}) {
        EXPECT_EQ(text->find('`'), std::string::npos);
        EXPECT_EQ(text->find("$x"), std::string::npos);
        EXPECT_EQ(text->find("[c]"), std::string::npos);
    }
    EXPECT_NE(run.scene.find("createNode lambert -n \"m_a_t_\";"), std::string::npos);
}

TEST(MayaExport, MeshNamesWithBlanksStayWholeInsideQuotes) {
    // Real LOD names hold blanks ("weapon_g36m203 _lod21"): the scene's name stands only in
    // quoted strings and comments, so it is kept as it is; a quote or a line end in it is not.
    ScratchFolder dir;
    // The blank must survive in the file name too, since ExportMa reads the scene back under this
    // unchanged name.
    Model model = ArmModel();
    model.lods[0].meshFileName = "weapon_g36m203 _lod21";
    model.lods[0].materials = {"mtl blank"};
    MaRun run = ExportMa(dir, model, true);
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_NE(run.scene.find("//Name: weapon_g36m203 _lod21\r\n"), std::string::npos);
    EXPECT_NE(run.scene.find("\r\ncreateNode transform -n \"weapon_g36m203 _lod21\";\r\n"),
              std::string::npos);
    EXPECT_NE(run.scene.find("createNode transform -n \"Mesh0\" -p \"weapon_g36m203 _lod21\";"),
              std::string::npos);
    EXPECT_NE(run.scene.find("// End of weapon_g36m203 _lod21\r\n"), std::string::npos);
    // Material names also stand outside quotes, so they keep one blank-free form.
    EXPECT_NE(run.scene.find("connectAttr mtl_blankFILE.ot mtl_blank.it;"), std::string::npos);

    // Only the text inside the scene changes: the file on disk keeps the quote in its name, as
    // ExportMa still finds it under the raw LOD name.
    model.lods[0].meshFileName = "quo\"ted";
    run = ExportMa(dir, model, true);
    EXPECT_NE(run.scene.find("//Name: quo_ted\r\n"), std::string::npos);
    EXPECT_NE(run.scene.find("createNode transform -n \"quo_ted\";"), std::string::npos);
}
