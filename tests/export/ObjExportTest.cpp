// OBJ and MTL files, byte for byte.

#include "ExportFixtures.h"

#include "model/XmodelCoD4.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvane;
using namespace corvane::test;
using fixture::Mesh;
using fixture::Model;

// Builds small models in a scratch folder, exports them and compares the OBJ and MTL text in the
// obj folder with literal expectations. Most tests alter a SmallModel and pass it to Export, while
// the version 14 material test fills a HandMadeModel and calls WriteMtl directly. Expected text
// goes through Crlf, so the literals can use plain newlines. The two files depend on each other:
// the OBJ names its MTL file, and its usemtl names must match the newmtl names there.
TEST(ObjExport, WritesTheWorkedExampleByteForByte) {
    ScratchFolder dir;
    Model model = test::SmallModel("worked");
    // The hyphen must become an underscore in both files, since a usemtl name that differs from
    // its newmtl name would leave the faces without their material.
    model.lods[0].materials = {"mtl_metal-dark"};
    ASSERT_TRUE(Export(dir, model));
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
    // The test puts no material file in the scratch folder, so the block holds only the fixed
    // values and no map lines.
    EXPECT_EQ(ReadText(dir / "obj/worked_lod0.mtl"), Crlf(R"(newmtl mtl_metal_dark
illum 4
Kd 0.00 0.00 0.00
Ka 0.00 0.00 0.00
Tf 1.00 1.00 1.00
Ni 1.00

)"));
}

TEST(ObjExport, NumbersFacesAcrossMeshesAndSkipsDegenerateTriangles) {
    ScratchFolder dir;
    Model model = test::SmallModel("two");
    Mesh ten, twenty;
    ten.vertices.resize(10);
    ten.groups = {{10, 0}};
    // {4, 4, 7} repeats its first index and {5, 6, 5} in the other mesh repeats its first as the
    // third, so both forms of degenerate triangle are covered. Each mesh keeps one good triangle,
    // and the face count must be 1, not 2.
    ten.triangles = {{4, 4, 7}, {0, 1, 2}};
    twenty.vertices.resize(20);
    twenty.groups = {{20, 0}};
    twenty.triangles = {{0, 1, 2}, {5, 6, 5}};
    model.lods[0].meshes = {ten, twenty};
    model.lods[0].materials = {"mtl_a"}; // the second mesh has no material
    (void)Export(dir, model);
    std::string obj = ReadText(dir / "obj/two_lod0.obj");
    EXPECT_NE(obj.find(Crlf("g Group0\nusemtl mtl_a\nf 1/1/1 3/3/3 2/2/2\n# 1 faces\n")), std::string::npos);
    // OBJ indices start at 1 and run on across meshes: corner 0 of the second mesh becomes 0 + 10
    // + 1 = 11. The last two corners swap places, so {0, 1, 2} comes out as 11, 13, 12. With no
    // material, the usemtl line is left out.
    EXPECT_NE(obj.find(Crlf("g Group1\nf 11/11/11 13/13/13 12/12/12\n# 1 faces\n")), std::string::npos);
}

TEST(ObjExport, ScalesPositionsOnly) {
    ScratchFolder dir;
    Model model = test::SmallModel("scaled");
    model.lods[0].meshes[0].vertices[1].position = {1, -3.5f, 0.1f};
    model.lods[0].meshes[0].vertices[1].normal = {1, 0, 0};
    ExportSettings writer;
    writer.scale = true;
    (void)Export(dir, model, 0, writer);
    std::string obj = ReadText(dir / "obj/scaled_lod0.obj");
    EXPECT_NE(obj.find(Crlf("mtllib scaled_lod0.mtl\n\n\n# Model is scaled up by 2.54\n\nv 0.000000")),
              std::string::npos);
    // 0.1f times 2.5399999618530273 is 0.25400000..., printed as 0.254000.
    EXPECT_NE(obj.find(Crlf("v 2.540000 -8.890000 0.254000\n")), std::string::npos);
    EXPECT_NE(obj.find(Crlf("vt 1.000000 1.000000\n")), std::string::npos);
    // A scaled normal would read 2.540000 here and no longer have unit length.
    EXPECT_NE(obj.find(Crlf("vn 1.000000 0.000000 0.000000\n")), std::string::npos);
}

TEST(ObjExport, AppendsHitBoxesOfBonesThatHaveThem) {
    ScratchFolder dir;
    Model model = test::SmallModel("boxes");
    // The second bone has no hit box set but sits at x = 1, so it still gets a box, with all eight
    // corners at 1 * 2.54. The space in its name becomes an underscore in the group line.
    model.skeleton.bones = {{"tag_origin"}, {"tag weapon", 0, {1, 0, 0}}, {"tag_empty", 0, {0, 0, 0}}};
    model.skeleton.bones[2].parent = 0; // zero box at the origin: no box
    ExportSettings writer;
    writer.exportHitboxes = true;
    writer.scale = true;
    (void)Export(dir, model, 0, writer);
    std::string obj = ReadText(dir / "obj/boxes_lod0.obj");
    // Negative OBJ indices count back from the latest vertex, so -8 is the first corner of this
    // box and -1 the last, whatever number of mesh vertices came before. Twelve triangles cover
    // the six sides. The heading is followed directly by this box, which proves that tag_origin
    // got none.
    const std::string box = "\n\n#Hitboxes:\n\n"
                            "v 2.540000 0.000000 0.000000\nv 2.540000 0.000000 0.000000\n"
                            "v 2.540000 0.000000 0.000000\nv 2.540000 0.000000 0.000000\n"
                            "v 2.540000 0.000000 0.000000\nv 2.540000 0.000000 0.000000\n"
                            "v 2.540000 0.000000 0.000000\nv 2.540000 0.000000 0.000000\n"
                            "s off\ng tag_weapon\n"
                            "f -8 -7 -6\nf -6 -5 -8\nf -7 -3 -2\nf -2 -6 -7\nf -3 -2 -1\nf -1 -4 -3\n"
                            "f -1 -5 -8\nf -8 -4 -1\nf -6 -2 -1\nf -1 -5 -6\nf -8 -7 -3\nf -3 -4 -8\n";
    // Stops the test if the file is too short. Otherwise the unsigned subtraction below would wrap
    // round and substr would throw.
    ASSERT_GE(obj.size(), Crlf(box).size());
    EXPECT_EQ(obj.substr(obj.size() - Crlf(box).size()), Crlf(box));
}

TEST(ObjExport, OrdersTheCornersOfABox) {
    ScratchFolder dir;
    Model model = test::SmallModel("corners");
    // Minimum corner first, then maximum. Each axis has its own magnitude, so a swapped axis or
    // sign shows up in the text.
    model.skeleton.bones[0].hitBox = {-1, -2, -3, 1, 2, 3};
    ExportSettings writer;
    writer.exportHitboxes = true;
    (void)Export(dir, model, 0, writer);
    std::string obj = ReadText(dir / "obj/corners_lod0.obj");
    // The four corners at y = -2 come first, then the four at y = 2 in the same x and z order. The
    // face list relies on this order: -8, -7, -6 are three corners of the y = -2 side.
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
    // One material per mesh, with the first two alike, so a writer that emitted one block per mesh
    // would repeat mtl_wall.
    model.lods[0].materials = {"mtl_wall", "mtl_wall", "mtl_raw"};
    model.lods[0].meshes = {fixture::RigidTriangle(), fixture::RigidTriangle(), fixture::RigidTriangle()};
    // The name inside the material file differs from the file's own name, and newmtl must use the
    // inner one, cleaned to mtl_wall_1.
    fixture::WriteFile(dir / "materials/mtl_wall", fixture::MaterialFile({"mtl_wall-1",
                                                                          {{"colorMap", "wall_col"},
                                                                           {"normalMap", "wall_nml"},
                                                                           {"specularMap", "wall_spec"}},
                                                                          ""}));
    // No raw_col.dds is created below, so mtl_raw must come out without a map_Kd line.
    fixture::WriteFile(dir / "materials/mtl_raw",
                       fixture::MaterialFile({"mtl_raw", {{"colorMap", "raw_col"}}, ""}));
    for (const char* image : {"wall_col.dds", "wall_nml.dds", "wall_spec.dds"})
        test::WriteText(dir / "images/" + image, "");
    (void)Export(dir, model);
    // The map lines have a fixed order of colour, specular, normal, although the material lists
    // the normal map second. Paths are relative to the obj folder, hence the leading "..".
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
    lod.meshFileName = "uo";
    // The names cover a leading digit, which gets an underscore in front, characters replaced by
    // underscores, and a name without an extension.
    for (const char* name : {"9mm-clip.tga", "a@b.jpg", "ab"})
        lod.materials.emplace_back(14, "", name, ModelSettings{});
    lod.materialCount = 3;
    ModelExporter exporter({});
    ASSERT_TRUE(exporter.WriteMtl(model, 0));
    const std::string block = "illum 4\nKd 0.00 0.00 0.00\nKa 0.00 0.00 0.00\nTf 1.00 1.00 1.00\n";
    // Only newmtl gets the cleaned name without its extension; map_Kd keeps the texture name as
    // stored. No skins folder exists here, so unlike the converted images above, the map line does
    // not depend on the file being there.
    EXPECT_EQ(ReadText(dir / "obj/uo.mtl"),
              Crlf("newmtl _9mm_clip\n" + block + "map_Kd ../skins/9mm-clip.tga\nNi 1.00\n\n" +
                   "newmtl a_b\n" + block + "map_Kd ../skins/a@b.jpg\nNi 1.00\n\n" + "newmtl ab\n" + block +
                   "map_Kd ../skins/ab\nNi 1.00\n\n"));
}

TEST(ObjExport, WritesEveryGenerationsMeshesAlike) {
    // One triangle on bone 1, which sits at (0, 0, 2): versions 14 and 20 store positions
    // relative to it, versions 25 and 62 as model positions.
    struct Case {
        int version;
        // Added to the bone's z of 2 for versions 14 and 20, so 0 + 2 and a stored 2 must both
        // print as 2.000000.
        float storedZ;
        const char* createdBy;
        // Version 14 ends after its faces, with no count line.
        const char* faces;
    } cases[] = {
        {25, 2, "5.5.0.2", "f 1/1/1 3/3/3 2/2/2\n# 1 faces\n\n"},
        {62, 2, "5.5.0.2", "f 1/1/1 3/3/3 2/2/2\n# 1 faces\n\n"},
        {20, 0, "5.5.0.2", "f 1/1/1 3/3/3 2/2/2\n# 1 faces\n\n"},
        {14, 0, "5.0.0.5", "f 1/1/1 3/3/3 2/2/2\n"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, because they all write gen_lod0.obj and a leftover file
        // could hide a failed export.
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
        // Version 14 has a blank line between the group and its material, and its texture name
        // loses the extension.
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
