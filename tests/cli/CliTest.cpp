/*
 * Runs the command line program in scratch folders and checks its exit status, its two output
 * streams and the files it leaves. Status 0 means success, 1 that some descriptor failed, 2 that
 * the command line was refused. Tests of runs with many descriptors first run them one at a time,
 * keep the output and a Snapshot of obj as the reference, then demand the same from the combined
 * run. Two tests make writing fail or stop half way, by mounting small file systems and by killing
 * the process.
 */
#include "TestSupport.h"

#include "export/ExportFormats.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

using namespace corvane;
using test::RunCli;
using test::ScratchFolder;

TEST(Cli, RefusesBadCommandLinesWithStatus2) {
    // Covers no command, an unknown one, an option without its value, values that are not a LOD
    // number, an unknown option and a command without a descriptor. -1 is refused here, although
    // ExportFiles takes it for all LODs.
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
        // An empty argument list has no first element, so the message must not index it.
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(run.err.find("usage: corvane-cli"), std::string::npos);
        // The usage text goes to the error stream when it answers a mistake, so a script that
        // reads the output gets nothing. With --help it goes to the output instead.
        EXPECT_EQ(run.out, "");
    }
}

TEST(Cli, UsageListsEveryExportFormat) {
    test::CliRun run = RunCli({"--help"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The line start and the spaces on both sides make the command match as a whole word; a bare
    // "x" would be found inside "xmodel-export".
    for (const ExportFormat& format : ExportFormats())
        EXPECT_NE(run.out.find(std::string("\n  ") + format.command + "  "), std::string::npos)
            << format.command;
}

TEST(Cli, LoadsNoLibraryFromTheFolderItRunsIn) {
    // Model folders come from anywhere: a file there named as a library must not be loaded.
    ScratchFolder dir;
    for (const char* library : {"libc.so.6", "libstdc++.so.6", "libm.so.6", "libgcc_s.so.1", "libzip.so.4",
                                "libsquish.so.0", "libpng16.so.16", "libz.so.1"})
        test::WriteText(dir / library, "");
    // The run starts inside the folder with the empty library files. If the loader looked there,
    // it would pick up a file that is no library and the program would not start, so a zero status
    // is the proof.
    test::CliRun run = RunCli({"--help"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("usage: corvane-cli"), std::string::npos) << run.err;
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
    // rfind with position 0 can only match at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(json.out.rfind("{\"text\": \"m\", \"image\": 3, \"bold\": false, \"data\": 0, \"children\": "
                             "[{\"text\": \"Tags\"",
                             0),
              0u);
    EXPECT_EQ(json.out.back(), '\n');
    EXPECT_NE(
        json.out.find("{\"text\": \"m_lod0\", \"image\": 1, \"bold\": true, \"data\": 0, \"children\": ["),
        std::string::npos);
}

TEST(Cli, ExportsPrintEveryFileWrittenAndCreateTheObjFolder) {
    ScratchFolder dir;
    fixture::Model model = test::SmallModel("m");
    model.lods.push_back({200, "m_lod1", {"mtl_a"}, {fixture::RigidTriangle()}});
    fixture::WriteModel(dir.path(), model);
    test::CliRun one = RunCli({"obj", "--lod", "1", "xmodel/m"}, dir.path());
    EXPECT_EQ(one.status, 0) << one.err;
    // The descriptor was given relative to the working directory, so the printed paths are
    // relative too. The tag report is written even when one LOD is picked, and LOD 0 is left out.
    // obj did not exist before this run: the program creates it, unlike ExportFiles.
    EXPECT_EQ(one.out, "xmodel/../obj/m_lod1.mtl\nxmodel/../obj/m_lod1.obj\nxmodel/../obj/m_tags.html\n");
    test::CliRun tags = RunCli({"tags", dir / "xmodel/m"});
    EXPECT_EQ(tags.out, dir / "xmodel/../obj/m_tags.html\n");
}

TEST(Cli, ReportsFailuresPerDescriptorAndTheHighestStatus) {
    ScratchFolder dir;
    fixture::WriteModel(dir.path(), test::SmallModel("good"));
    fixture::Model broken = test::SmallModel("broken");
    fixture::WriteModel(dir.path(), broken);
    // The descriptor stays readable and only its mesh is gone, so this failure comes later than
    // those of the next two descriptors.
    std::remove((dir / "xmodelsurfs/broken_lod0").c_str());
    test::WriteText(dir / "xmodel/v21", std::string("\x15\x00", 2));

    // Each kind of failure stands after a good descriptor, which must still be exported in full.
    // The run ends with 1, the highest status of the four.
    test::CliRun run =
        RunCli({"obj", "--all", "xmodel/good", "xmodel/broken", "xmodel/v21", "xmodel/absent"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "xmodel/../obj/good_lod0.mtl\nxmodel/../obj/good_lod0.obj\nxmodel/../obj/good_tags.html\n");
    EXPECT_NE(run.err.find("LOD 0 failed to load"), std::string::npos);
    EXPECT_NE(run.err.find("version 21"), std::string::npos);
    EXPECT_NE(run.err.find("Cannot read xmodel/absent"), std::string::npos);
    EXPECT_EQ(RunCli({"info", "xmodel/v21"}, dir.path()).status, 1);
    EXPECT_EQ(RunCli({"obj", "xmodel/good"}, dir.path()).status, 0);
}

// The descriptors may finish in any order, but the output must list their files grouped and in the
// order of the arguments, so the expected text is built in the loop that adds them.
TEST(Cli, ExportsManyDescriptorsInParallelWithTheirLinesTogether) {
    ScratchFolder dir;
    std::vector<std::string> args = {"obj"};
    std::string expected;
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

namespace {

// Every file below folder, by its path relative to it, with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    // A map compares by content and in a fixed order, so two snapshots can be checked with ==.
    // Directories are not recorded. The iterator throws if the folder does not exist or is a plain
    // file, so callers must make sure of it first.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = test::ReadText(entry.path());
    return files;
}

// A small file system mounted over a folder for the length of a test, where the machine lets
// the tests mount one.
class SmallFileSystem {
  public:
    // The order matters: the folder must exist to be mounted on, and filling needs a writable file
    // system, so read-only comes last. After a failed mount mounted_ stays false, which callers
    // must check before relying on the object.
    SmallFileSystem(const std::string& at, bool readOnly, bool full) : at_(at) {
        std::filesystem::create_directories(at);
        if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") != 0) return;
        mounted_ = true;
        if (full) { // fill it up
            int fd = open((at + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
            std::vector<char> block(4096, 'x');
            // Writes until not one more byte is accepted. 64 KiB hold at most 16 of these blocks,
            // so the loop is short.
            while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
            }
            if (fd >= 0) close(fd);
        }
        if (readOnly && mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            // If the change to read-only fails, the writable mount is taken away again, so that no
            // test believes it has a read-only folder.
            umount2(at.c_str(), MNT_DETACH);
            mounted_ = false;
        }
    }
    ~SmallFileSystem() {
        // Detaching works even while something still uses the mount. It must happen before the
        // scratch folder below it is deleted, so the object has to be declared after that folder.
        if (mounted_) umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

  private:
    std::string at_;
    bool mounted_ = false;
};

} // namespace

TEST(Cli, DescriptorsSharingMeshFilesGiveWhatOneAtATimeGives) {
    // Sixteen descriptors in pairs that share their mesh file, so that their OBJ, MTL and Maya
    // files share names: the second of each pair, in the order given, must win whole. The mesh
    // is large enough for the two exports of a pair to overlap when they run side by side.
    ScratchFolder dir;
    fixture::Mesh large;
    large.groups = {{20000, 0}};
    large.vertices.resize(20000);
    // Each triangle takes three new vertices: v ends at 19995, which gives 6666 triangles and
    // leaves the last two vertices unused. The sum v + 2 is computed as int, and the counter stays
    // within 16 bits.
    for (uint16_t v = 0; v + 2 < 20000; v += 3)
        large.triangles.push_back({v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)});
    std::vector<std::string> descriptors;
    for (int i = 0; i < 16; ++i) {
        fixture::Model model = test::SmallModel("d" + std::to_string(i));
        // Integer division makes the pairs: d0 and d1 both get shared0, d2 and d3 get shared1.
        model.lods[0].meshFileName = "shared" + std::to_string(i / 2);
        model.lods[0].meshes = {large};
        // The material is what differs within a pair, so the bytes of the shared files tell which
        // model wrote them last.
        model.lods[0].materials = {"mtl_" + std::to_string(i)};
        fixture::WriteModel(dir.path(), model);
        descriptors.push_back("xmodel/d" + std::to_string(i));
    }
    for (const char* command : {"obj", "ma"}) {
        // Old files would hide an export that writes nothing, so each round starts without obj.
        std::filesystem::remove_all(dir / "obj");
        std::string oneAtATimeOut;
        for (const std::string& descriptor : descriptors) {
            test::CliRun one = RunCli({command, descriptor}, dir.path());
            ASSERT_EQ(one.status, 0) << one.err;
            oneAtATimeOut += one.out;
        }
        const auto oneAtATime = Snapshot(dir / "obj");
        // An overlap depends on timing, so one good run proves little; the comparison is repeated.
        for (int run = 0; run < 5; ++run) {
            std::filesystem::remove_all(dir / "obj");
            std::vector<std::string> args = {command};
            args.insert(args.end(), descriptors.begin(), descriptors.end());
            test::CliRun all = RunCli(args, dir.path());
            ASSERT_EQ(all.status, 0) << all.err;
            // Both descriptors of a pair report the shared files, also the one whose files do not
            // survive.
            EXPECT_EQ(all.out, oneAtATimeOut);
            const auto together = Snapshot(dir / "obj");
            // The loop below only looks up names from the reference, so extra files have to be
            // caught by the count.
            ASSERT_EQ(together.size(), oneAtATime.size()) << command;
            for (const auto& [name, bytes] : oneAtATime) // file by file: a diff of the whole would be huge
                EXPECT_TRUE(together.count(name) && together.at(name) == bytes)
                    << command << " run " << run << ": " << name;
        }
    }
}

TEST(Cli, AModelSharingAMeshFileFailsAsItDoesAlone) {
    // A model's LOD files that a later model of the run writes again are only reported; the LOD
    // is still loaded unless the same mesh file was just loaded onto the same skeleton. Three
    // models of skeletons of their own share their second LOD's mesh, rigid on a bone that one
    // of them lacks and that another has in another place: given in any order, each gives what
    // it gives alone, and the one that lacks the bone fails as it does alone.
    ScratchFolder dir;
    fixture::Model whole = test::SmallModel("whole");
    whole.skeleton.bones = {{"tag_origin"}, {"j_a", 0, {1, 0, 0}}, {"j_b", 1, {0, 2, 0}}};
    fixture::Model moved = whole;
    moved.name = "moved";
    // Same bone number, another offset: y is 3 instead of 2. Reusing the placed mesh of one model
    // for the other would put the triangle in the wrong place.
    moved.skeleton.bones[2].offset = {0, 3, 0};
    fixture::Model lacking = test::SmallModel("lacking");
    // The shared file is written three times with equal content. Its triangle is bound to bone 2,
    // which "whole" and "moved" have and "lacking" does not.
    for (fixture::Model* model : {&whole, &moved, &lacking}) {
        model->lods = {{100, model->name + "_lod0", {"mtl_a"}, {fixture::RigidTriangle(0)}},
                       {200, "shared", {"mtl_a"}, {fixture::RigidTriangle(2)}}};
        fixture::WriteModel(dir.path(), *model);
    }
    // The second order ends with a descriptor that was already given, so the same skeleton and
    // mesh come back after a model that failed in between.
    for (const std::vector<std::string>& order :
         {std::vector<std::string>{"xmodel/lacking", "xmodel/moved", "xmodel/whole"},
          std::vector<std::string>{"xmodel/moved", "xmodel/whole", "xmodel/lacking", "xmodel/whole"}}) {
        std::string out, err;
        int status = 0;
        std::filesystem::remove_all(dir / "obj");
        for (const std::string& descriptor : order) {
            test::CliRun one = RunCli({"obj", "--all", "--place-rigid", descriptor}, dir.path());
            EXPECT_EQ(one.status, descriptor == "xmodel/lacking" ? 1 : 0) << descriptor << "\n" << one.err;
            out += one.out;
            err += one.err;
            // A combined run returns the highest status of its descriptors. As "lacking" is in
            // both orders, that is 1.
            status = std::max(status, one.status);
        }
        const auto oneAtATime = Snapshot(dir / "obj");
        std::filesystem::remove_all(dir / "obj");
        std::vector<std::string> args = {"obj", "--all", "--place-rigid"};
        args.insert(args.end(), order.begin(), order.end());
        test::CliRun together = RunCli(args, dir.path());
        EXPECT_EQ(together.status, status);
        EXPECT_EQ(together.out, out);
        EXPECT_EQ(together.err, err);
        EXPECT_EQ(Snapshot(dir / "obj"), oneAtATime);
    }
}

// Mounting takes root. Without it, the test runs again in a user namespace of its own, where
// it has root's rights over its own mounts; where the kernel allows none, *skip says why, and
// the test skips (a skip the test run reports, and fails on unless skips are allowed).
bool RanInUserNamespace(const char* test, std::string* skip) {
    // Returning false tells the caller to run its body here. The variable is set for the inner
    // process, so that it can never start another one.
    if (geteuid() == 0 || std::getenv("CORVANE_IN_USER_NAMESPACE")) return false;
    // Tries an empty command first, so that a kernel which forbids namespaces leads to a skip,
    // while a failure after this point counts as a failure of the test.
    if (std::system("unshare --user --map-root-user --mount true >/dev/null 2>&1") != 0) {
        *skip = "not root, and no user namespace can be made here (unshare --user): the file "
                "systems this test needs cannot be mounted";
        return true;
    }
    // Resolves to the running test program, which the command then starts again with a filter for
    // this one test.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "CORVANE_IN_USER_NAMESPACE=1 unshare --user --map-root-user --mount '" +
                                self + "' --gtest_filter='" + test + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << output;
    }
    // The exit status is not enough: GoogleTest also returns 0 when the filter matches nothing or
    // the test skips itself. One passed test and no skipped one must therefore show in the output.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
    return true;
}

TEST(Cli, FilesThatCannotBeWrittenAreNamedAndNothingPartialIsLeft) {
    std::string skip;
    // The text is used as a filter and has to follow the suite and test name if either changes.
    // True with an empty skip means that the inner process has already done the work.
    if (RanInUserNamespace("Cli.FilesThatCannotBeWrittenAreNamedAndNothingPartialIsLeft", &skip)) {
        if (!skip.empty()) GTEST_SKIP() << skip;
        return;
    }
    struct Case {
        const char* what;
        bool objIsAFile, readOnly, full;
        // The system's own text for the error, which must reach the user after the file's path.
        const char* reason;
    } cases[] = {
        {"obj is a plain file", true, false, false, "Not a directory"},
        {"obj is read-only", false, true, false, "Read-only file system"},
        {"the disk is full", false, false, true, "No space left on device"},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"obj", "m_lod0.obj"}, {"ma", "m_lod0.ma"}, {"x", "m_lod0.x"}, {"tags", "m_tags.html"}};
    for (const Case& c : cases) {
        for (const auto& command : commands) {
            ScratchFolder dir;
            fixture::WriteModel(dir.path(), test::SmallModel("m"));
            // Declared after dir, so it is destroyed first and unmounts before dir is deleted.
            // emplace builds it in place; a temporary copy would unmount the folder in its
            // destructor.
            std::optional<SmallFileSystem> fileSystem;
            if (c.objIsAFile) {
                test::WriteText(dir / "obj", "not a folder");
            } else {
                fileSystem.emplace(dir / "obj", c.readOnly, c.full);
                if (!fileSystem->mounted()) {
                    GTEST_SKIP() << "cannot mount a small file system here, so \"" << c.what
                                 << "\" is not tried";
                }
            }
            // Taken after mounting, so it holds the filler of a full disk. A plain file cannot be
            // walked as a folder, hence the empty map; that case compares the file's text instead.
            const auto before = c.objIsAFile ? std::map<std::string, std::string>{} : Snapshot(dir / "obj");

            test::CliRun run = RunCli({command[0], "xmodel/m"}, dir.path());
            EXPECT_EQ(run.status, 1) << c.what << ", " << command[0];
            EXPECT_NE(run.err.find("xmodel/../obj/" + command[1] + ": " + c.reason), std::string::npos)
                << c.what << ", " << command[0] << ": " << run.err;
            EXPECT_EQ(run.out, "") << c.what << ", " << command[0];
            if (c.objIsAFile)
                EXPECT_EQ(test::ReadText(dir / "obj"), "not a folder");
            else
                EXPECT_EQ(Snapshot(dir / "obj"), before) << c.what << ", " << command[0];
        }
    }
}

// An export killed at any moment while it replaces files from an earlier run leaves each file
// whole (the old one or the new one; none if killed between taking the old one's name away and
// giving it to the new one) and no temporary file beside them.
TEST(Cli, ExportKilledWhileReplacingLeavesWholeFilesAndNoTemporaryOne) {
    ScratchFolder dir;
    fixture::Model model = test::SmallModel("m");
    fixture::Mesh& mesh = model.lods[0].meshes[0];
    // A large mesh makes the export take long enough for the kill to land while files are being
    // written. 60000 still fits the 16-bit count of the group below.
    mesh.vertices.resize(60000);
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
        mesh.vertices[v].position = {v * 0.37f, v * 1.13f, v * 0.011f};
    mesh.groups = {{static_cast<uint16_t>(mesh.vertices.size()), 0}};
    // The small model's own triangles and strips go first, so that the mesh consists only of those
    // added below.
    mesh.triangles.clear();
    mesh.strips.clear();
    for (uint16_t v = 0; v + 2 < 60000; v += 3)
        mesh.triangles.push_back({v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)});
    fixture::WriteModel(dir.path(), model);
    const std::vector<std::string> commands = {"obj", "ma", "xmodel-export", "gltf"};
    // These runs leave the complete earlier files that the killed runs replace. Later runs work in
    // the same obj folder, which is never emptied.
    for (const std::string& command : commands)
        ASSERT_EQ(RunCli({command, "xmodel/m"}, dir.path()).status, 0) << command;
    const auto whole = Snapshot(dir / "obj");
    for (int run = 0; run < 16; ++run) {
        test::CliLimits limits;
        // Kill times go from 2 to 77 ms in steps of 5, and the four commands take turns, so each
        // is killed at four moments: obj at 2, 22, 42 and 62 ms. A run that finishes earlier is
        // fine as well, so its result is ignored.
        limits.killAfterMilliseconds = 2 + run * 5;
        (void)test::RunCliLimited({commands[run % commands.size()], "xmodel/m"}, dir.path(), limits);
        const auto after = Snapshot(dir / "obj");
        // Fewer files are allowed, because a kill can fall between removing an old name and giving
        // it to the new file. More would mean that something was left over.
        EXPECT_LE(after.size(), whole.size()) << "killed after " << limits.killAfterMilliseconds << " ms";
        for (const auto& [name, bytes] : after) {
            EXPECT_EQ(name.find(".tmp"), std::string::npos)
                << "killed after " << limits.killAfterMilliseconds << " ms";
            auto it = whole.find(name);
            if (it != whole.end()) {
                // Old and new file come from the same model and have the same length, so a shorter
                // one was cut off.
                EXPECT_EQ(bytes.size(), it->second.size()) << name << " is not whole";
            }
        }
    }
}

TEST(Cli, InfoShowsXmodelExportFiles) {
    const std::string low = test::RealData("model_export/weapon_m16_mp_low.XMODEL_EXPORT");
    // The sample data is optional. Without it the whole test is skipped, including the malformed
    // file at its end.
    if (!std::filesystem::exists(low)) GTEST_SKIP() << "no real data at " << low;
    test::CliRun run = RunCli({"info", low});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "weapon_m16_mp_low.XMODEL_EXPORT\n"
                       "  [i] Version = 6\n"
                       "  Tags\n"
                       "    tag_weapon\n"
                       "      tag_brass\n"
                       "      tag_clip\n"
                       "      tag_flash\n"
                       "  [i] Vertices = 28\n"
                       "  [i] Triangles = 48\n"
                       "  Objects\n"
                       "    [i] polySurfaceShape79843\n"
                       "    [i] polySurfaceShape79897\n"
                       "  Materials\n"
                       "    [i] mtl_weapon_m4_m16: weapon_m4_col.tga\n");
    ScratchFolder dir;
    // The bone count is not a number, so the header looks right but parsing must fail, with status
    // 1 and a message instead of a partial tree.
    test::WriteText(dir / "bad.XMODEL_EXPORT", "MODEL\nVERSION 6\nNUMBONES x\n");
    test::CliRun bad = RunCli({"info", dir / "bad.XMODEL_EXPORT"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Not an XMODEL_EXPORT file"), std::string::npos) << bad.err;
}
