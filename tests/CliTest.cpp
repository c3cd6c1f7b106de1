/*
 * Runs the command line tool through RunCli and compares its exit status, standard output and
 * error text. Apart from the bad command lines, each test writes small models into a scratch
 * folder of its own and runs the tool on them. The statuses expected are 0 for success, 1 when a
 * descriptor fails and 2 for a command line that cannot be used.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace corvane;
using test::RunCli;
using test::ScratchFolder;

// The lines cover no command, unknown commands, a missing path, an option without its value, a LOD
// that is no number or is negative, and an unknown option. Standard output must stay empty, since
// a caller reads the written files' names from it.
TEST(Cli, RefusesBadCommandLinesWithStatus2) {
    const std::vector<std::vector<std::string>> lines = {
        {},
        {"frobnicate", "x"},
        {"obj"},
        {"obj", "--lod"},
        {"obj", "--lod", "one", "x"},
        {"obj", "--lod", "-1", "x"},
        {"obj", "--frob", "x"},
        {"ma"},
        {"x", "--lod"},
    };
    for (const auto& args : lines) {
        test::CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(run.err.find("usage: corvane-cli"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
}

TEST(Cli, InfoPrintsTheTreeAsTextOrJson) {
    ScratchFolder dir;
    fixture::WriteModel(dir.path(), test::SmallModel("m"));
    test::CliRun text = RunCli({"info", dir / "xmodel/m"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "m\n"
                        "  Tags\n"
                        "    [+] m_lod0\n"
                        "      tag_origin\n"
                        "  Surfaces\n"
                        "    [+] m_lod0 *\n"
                        "      [i] LOD Distance = 100.00\n"
                        "      Materials\n"
                        "        [-] mtl_a\n");
    test::CliRun json = RunCli({"info", "--json", dir / "xmodel/m"});
    EXPECT_EQ(json.status, 0);
    // rfind with position 0 can match only at the very start, so this checks how the output begins
    // and leaves the rest open.
    EXPECT_EQ(json.out.rfind("{\"text\": \"m\", \"image\": 3, \"bold\": false, \"data\": 0, \"children\": "
                             "[{\"text\": \"Tags\"",
                             0),
              0u);
    EXPECT_EQ(json.out.back(), '\n');
    // m_lod0 stands in the tree twice, under Tags and under Surfaces; this looks for an entry with
    // bold set.
    EXPECT_NE(
        json.out.find("{\"text\": \"m_lod0\", \"image\": 1, \"bold\": true, \"data\": 0, \"children\": ["),
        std::string::npos);
}

TEST(Cli, ExportsPrintEveryFileWrittenAndCreateTheObjFolder) {
    ScratchFolder dir;
    fixture::Model model = test::SmallModel("m");
    // A second LOD, so that --lod 1 has something to pick: LODs count from 0, and no m_lod0 file
    // may be listed below.
    model.lods.push_back({200, "m_lod1", {"mtl_a"}, {fixture::RigidTriangle()}});
    fixture::WriteModel(dir.path(), model);
    // The printed paths are built on the descriptor as it was given: relative here, and starting
    // with the scratch folder for the tags run below.
    test::CliRun one = RunCli({"obj", "--lod", "1", "xmodel/m"}, dir.path());
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "xmodel/../obj/m_lod1.mtl\nxmodel/../obj/m_lod1.obj\nxmodel/../obj/m_tags.html\n");
    test::CliRun tags = RunCli({"tags", dir / "xmodel/m"});
    EXPECT_EQ(tags.out, dir / "xmodel/../obj/m_tags.html\n");
}

TEST(Cli, ReportsFailuresPerDescriptorAndTheHighestStatus) {
    ScratchFolder dir;
    fixture::WriteModel(dir.path(), test::SmallModel("good"));
    fixture::Model broken = test::SmallModel("broken");
    fixture::WriteModel(dir.path(), broken);
    // The descriptor stays and only its surface file goes, so the model is found but its LOD 0
    // cannot load.
    std::remove((dir / "xmodelsurfs/broken_lod0").c_str());
    // The bytes are 21 as a little-endian 16-bit number. The length is given because the string
    // would otherwise end at the NUL.
    test::WriteText(dir / "xmodel/v21", std::string("\x15\x00", 2));

    // One good descriptor and three that fail in different ways. All three messages must appear,
    // so a failure may not end the run, and the good model's files are still listed.
    test::CliRun run =
        RunCli({"obj", "--all", "xmodel/good", "xmodel/broken", "xmodel/v21", "xmodel/absent"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "xmodel/../obj/good_lod0.mtl\nxmodel/../obj/good_lod0.obj\nxmodel/../obj/good_tags.html\n");
    EXPECT_NE(run.err.find("LOD 0 failed to load"), std::string::npos);
    EXPECT_NE(run.err.find("version 21"), std::string::npos);
    EXPECT_NE(run.err.find("Cannot read xmodel/absent"), std::string::npos);
    EXPECT_EQ(RunCli({"info", "xmodel/v21"}, dir.path()).status, 1);
    // The good model alone gives 0, so the 1 above came from the others.
    EXPECT_EQ(RunCli({"obj", "xmodel/good"}, dir.path()).status, 0);
}

TEST(Cli, ExportsManyDescriptorsInParallelWithTheirLinesTogether) {
    ScratchFolder dir;
    std::vector<std::string> args = {"obj"};
    std::string expected;
    // The expected lines follow the order of the arguments, with m2 before m10, and each model's
    // three lines stay together. The exact comparison of all 72 lines fails if parallel exports
    // mix their output or print in the order they finish.
    for (int i = 0; i < 24; ++i) {
        std::string name = "m" + std::to_string(i);
        fixture::WriteModel(dir.path(), test::SmallModel(name));
        args.push_back("xmodel/" + name);
        for (const char* file : {"_lod0.mtl", "_lod0.obj", "_tags.html"})
            expected += "xmodel/../obj/" + name + file + "\n";
    }
    test::CliRun run = RunCli(args, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
}
