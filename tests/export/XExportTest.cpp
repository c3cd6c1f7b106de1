/*
 * Writes small fixture models into a scratch folder, exports them as DirectX .x text and compares
 * the result character for character. The helpers at the top run the export and cut off what
 * precedes the first mesh. One test pins down the full text of two meshes, the other which model
 * versions and LODs are accepted.
 */
#include "TestSupport.h"

#include "export/ExportFormats.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvane;
using fixture::Mesh;
using fixture::Model;
using test::Crlf;
using test::ScratchFolder;

namespace {

Status ExportX(const ScratchFolder& dir, const Model& model, int lod = 0, bool scale = false) {
    fixture::WriteModel(dir.path(), model);
    // Made before the export because is_empty in the version test throws on a missing folder, and
    // a refused export may write nothing.
    std::filesystem::create_directories(dir / "obj");
    ExportOptions options;
    options.writer.scale = scale;
    return ExportFiles(ExportFormatOf("x"), lod, dir / "xmodel", model.name, options);
}

// The file after its templates.
std::string Meshes(const std::string& text) {
    // With no mesh in the text, find gives npos and substr throws, so the test fails.
    return text.substr(text.find("Mesh\r\n{"));
}

} // namespace

TEST(XExport, WritesEachMeshWithNormalsCoordinatesAndItsMaterial) {
    ScratchFolder dir;
    Model model = test::SmallModel("dx");
    model.lods[0].materials = {"mtl_a", "mtl_b"};
    Mesh first = fixture::RigidTriangle();
    // Three different values reveal the swapped axes: (1, 2, 3) is expected as 3, 2, 1, and the
    // normal below is reversed likewise.
    first.vertices[1].position = {1, 2, 3};
    first.vertices[1].normal = {0.5f, 0.25f, 0.125f};
    first.vertices[2].uv = {0.5f, 0.75f};
    Mesh empty;
    empty.groups = {{1, 0}};
    empty.vertices.resize(1);
    model.lods[0].meshes = {first, empty};
    // Only mtl_a gets a file here; the mesh using mtl_b is expected to name the bare "../images/".
    fixture::WriteFile(dir / "materials/mtl_a",
                       fixture::MaterialFile({"mtl_a", {{"colorMap", "a_col"}}, ""}));
    ASSERT_TRUE(ExportX(dir, model, 0, true));
    const std::string text = test::ReadText(dir / "obj/dx_lod0.x");
    // The signature's 16 characters and two CRLFs make 20, so the comparison stops just before the
    // first template.
    EXPECT_EQ(text.substr(0, 20), Crlf("xof 0303txt 0032\n\ntemplate Vector \n").substr(0, 20));
    const std::string material =
        "\t\tMaterial\n\t\t{\n\t\t\t1.000000;1.000000;1.000000;1.000000;;\n\t\t\t40.00000;\n"
        "\t\t\t1.000000;1.000000;1.000000;;\n\t\t\t0.000000;0.000000;0.000000;;\n\n"
        "\t\t\tTextureFilename\n\t\t\t{\n";
    // The mesh without triangles keeps every section: its counts are 0, yet its material list
    // still ends with index 0.
    EXPECT_EQ(
        Meshes(text),
        Crlf("Mesh\n{\n\t3;\n\n"
             "\t0.00000;0.00000;0.00000;,\n\t3.00000;2.00000;1.00000;,\n\t0.00000;1.00000;0.00000;;\n\n"
             "\t1;\n\n\t3;1,2,0;;\n\n"
             "\tMeshNormals\n\t{\n\t\t3;\n\n"
             "\t\t1.00000;0.00000;0.00000;,\n\t\t0.12500;0.25000;0.50000;,\n\t\t1.00000;0.00000;0.00000;;\n\n"
             "\t\t1;\n\n\t\t3;1,2,0;;\n\t}\n\n"
             "\tMeshTextureCoords\n\t{\n\t\t3;\n\n"
             "\t\t0.00000;0.00000;,\n\t\t1.00000;0.00000;,\n\t\t0.50000;0.75000;;\n\t}\n\n"
             "\tMeshMaterialList\n\t{\n\t\t1;\n\n\t\t1;\n\n\t\t0;\n\n" +
             material + "\t\t\t\t\"../images/a_col.iwi\";\n\t\t\t}\n\t\t}\n\t}\n}\n\n" +
             "Mesh\n{\n\t1;\n\n\t0.00000;0.00000;0.00000;;\n\n\t0;\n\n\n"
             "\tMeshNormals\n\t{\n\t\t1;\n\n\t\t1.00000;0.00000;0.00000;;\n\n\t\t0;\n\n\t}\n\n"
             "\tMeshTextureCoords\n\t{\n\t\t1;\n\n\t\t0.00000;0.00000;;\n\t}\n\n"
             "\tMeshMaterialList\n\t{\n\t\t1;\n\n\t\t0;\n\n\t\t0;\n\n" +
             material + "\t\t\t\t\"../images/\";\n\t\t\t}\n\t\t}\n\t}\n}\n\n"));
}

TEST(XExport, TakesVersions25And62Only) {
    for (int version : {14, 20}) {
        ScratchFolder dir;
        Model model = test::SmallModel("old");
        model.version = version;
        EXPECT_FALSE(ExportX(dir, model)) << version;
        EXPECT_TRUE(std::filesystem::is_empty(dir / "obj"));
    }
    ScratchFolder dir;
    Model bo = test::SmallModel("bo");
    bo.version = 62;
    EXPECT_TRUE(ExportX(dir, bo));
    EXPECT_TRUE(test::Exists(dir / "obj/bo_lod0.x"));
    // The same model passed at LOD 0, so the LOD number alone causes this refusal.
    EXPECT_FALSE(ExportX(dir, bo, 1));
}
