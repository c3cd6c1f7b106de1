// The export loop over the format table: which LODs are written, where it stops, and what it
// refuses to write.

#include "ExportFixtures.h"

#include "model/XmodelCoD4.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvane;
using namespace corvane::test;
using fixture::Mesh;
using fixture::Model;

// The small model has one LOD, so index 3 lies outside it. The export still succeeds, and the
// reporter's list shows that the tag report was the one file written.
TEST(ExportFormats, WritesOnlyTheTagReportForALodOutsideTheModel) {
    ScratchFolder dir;
    test::CapturingReporter reporter;
    ExportSettings writer;
    writer.reporter = &reporter;
    EXPECT_TRUE(Export(dir, test::SmallModel("m"), 3, writer));
    // Paths are compared as text, so the unresolved "xmodel/.." is part of what is expected.
    EXPECT_EQ(reporter.written, std::vector<std::string>{dir / "xmodel/../obj/m_tags.html"});
}

TEST(ExportFormats, StopsAtTheFirstLodThatFailsWithoutATagReport) {
    ScratchFolder dir;
    Model model = test::SmallModel("stop");
    model.lods.push_back({200, "stop_lod1", {"mtl_a"}, {fixture::RigidTriangle()}});
    model.lods.push_back({300, "stop_lod2", {"mtl_a"}, {fixture::RigidTriangle()}});
    fixture::WriteModel(dir.path(), model);
    // LOD 1 loses its mesh file after the model is written, while LOD 2 stays readable. That LOD 2
    // is missing from the output therefore shows a stop, not a skipped LOD.
    std::filesystem::remove(dir / "xmodelsurfs/stop_lod1");
    std::filesystem::create_directories(dir / "obj");
    Status result = ExportFiles(ExportFormatOf("obj"), -1, dir / "xmodel", "stop", {});
    EXPECT_FALSE(result);
    EXPECT_NE(result.error().find("LOD 1"), std::string::npos);
    EXPECT_TRUE(test::Exists(dir / "obj/stop_lod0.obj"));
    EXPECT_FALSE(test::Exists(dir / "obj/stop_lod1.mtl"));
    EXPECT_FALSE(test::Exists(dir / "obj/stop_lod2.obj"));
    EXPECT_FALSE(test::Exists(dir / "obj/stop_tags.html"));
}

TEST(ExportFormats, DoesNothingForAnUnknownVersionByte) {
    ScratchFolder dir;
    // The length is given because the text holds a zero byte: taken as a C string it would end
    // after one character instead of six.
    test::WriteText(dir / "xmodel/odd", std::string("\x15\x00rest", 6));
    std::filesystem::create_directories(dir / "obj");
    EXPECT_FALSE(ExportFiles(ExportFormatOf("obj"), -1, dir / "xmodel", "odd", {}));
    EXPECT_FALSE(ExportFiles(ExportFormatOf("obj"), -1, dir / "xmodel", "absent", {}));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "obj"));
}

TEST(ExportFormats, ReplacesOutputsWholeAndNeverWritesOutsideTheObjFolder) {
    ScratchFolder dir;
    Model model = test::SmallModel("safe");
    test::WriteText(dir / "obj/safe_lod0.obj", "old");
    (void)Export(dir, model);
    EXPECT_NE(ReadText(dir / "obj/safe_lod0.obj"), "old");
    // A temporary file still here would mean that an output was not moved to its final name.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "obj"))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();

    Model evil = test::SmallModel("evil");
    // Joined to the obj folder, this mesh file name would lead to the folder elsewhere beside it.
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
    // The error names both the first mesh output and the tag report, so a file that cannot be
    // written does not end the export as an unreadable LOD does.
    EXPECT_NE(result.error().find("obj/safe_lod0.obj"), std::string::npos) << result.error();
    EXPECT_NE(result.error().find("obj/safe_tags.html"), std::string::npos) << result.error();
    EXPECT_FALSE(test::Exists(bare / "obj"));
}
