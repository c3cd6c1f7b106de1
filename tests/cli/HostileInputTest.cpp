// Working folders as a hostile mod pack could ship them, run through every command under a
// memory and a time limit: nothing may crash, hang, exhaust memory, read or write outside the
// working folder's own folders, or put a line of its making into the output.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
using fixture::Model;
using test::ScratchFolder;
namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The feature test sits
// in its own nested #if because a compiler without __has_feature could not even parse the call if
// it stood in the same condition.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Writes the descriptor and the skeleton, and the mesh files of the LODs whose names are plain,
// so that no file is written where a hostile name points.
void WriteDescriptor(const ScratchFolder& dir, const Model& model) {
    fixture::WriteFile(dir / ("xmodel/" + model.name), fixture::DescriptorFile(model));
    // The skeleton goes to a fixed name, so this helper suits models called "h", as Hostile()
    // makes them.
    fixture::WriteFile(dir / "xmodelparts/h_lod0", fixture::SkeletonFile(model.skeleton));
    // A name with a slash gets no mesh file here; a case that wants a file at such a place writes
    // it itself. A name holding a line end has no slash, so its file is created, line end
    // included.
    for (const auto& lod : model.lods)
        if (lod.meshFileName.find('/') == std::string::npos)
            fixture::WriteFile(dir / ("xmodelsurfs/" + lod.meshFileName), fixture::MeshFile(lod.meshes));
}

// The harmless starting point that most cases of the first test spoil in one respect: a small
// model named "h" whose skeleton is replaced by two bones, so that a case can rename bones[1].
Model Hostile() {
    Model model = test::SmallModel("h");
    model.skeleton.bones = {{"tag_origin"}, {"j_1", 0, {0, 0, 1}}};
    return model;
}

void MakeFifo(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // mkfifo fails when the path exists, so whatever an earlier step wrote there goes first.
    // Opening a FIFO for reading blocks while nobody writes to it, which is how a command that
    // opens it would run into the time limit.
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// Every regular file outside obj, with its size: what no command may change.
std::map<std::string, uintmax_t> Inputs(const std::string& folder) {
    std::map<std::string, uintmax_t> files;
    // The iterator lists links to folders but does not descend into them, so the walk stays inside
    // the folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string relative = std::filesystem::relative(entry.path(), folder).string();
        // rfind with position 0 matches only at the start of the path, which leaves out obj and
        // what lies below it, where the commands may write.
        if (relative.rfind("obj", 0) == 0) continue;
        // Folders and FIFOs are recorded too, with size 0, so that one that appears or vanishes
        // makes two snapshots differ.
        files[relative] = entry.is_regular_file() ? entry.file_size() : 0;
    }
    return files;
}

// One hostile folder: a label for failure messages and a function that fills an empty scratch
// folder. Only "obj" has a fixed status, since the other commands may either succeed or refuse.
struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> write;
    int objStatus; // what "obj" must end with
};

} // namespace

// Each case gets a fresh folder, and all six commands run in it one after the other, so later ones
// also meet the obj folder that earlier ones left. The written files are searched once, after the
// last command.
TEST(HostileInput, NoFolderCanCrashHangReadOutsideOrInject) {
    const std::vector<Case> cases = {
        {"a LOD name climbing to /dev/zero",
         [](const ScratchFolder& dir) {
             Model m = Hostile();
             // Going up from the root stays at the root, so more steps than the folder is deep
             // still arrive at /dev/zero. Reading that to its end would never finish, so the run
             // would hit the time or the memory limit.
             m.lods[0].meshFileName = "../../../../../../../../../../dev/zero";
             WriteDescriptor(dir, m);
         },
         1},
        {"a LOD name naming a file outside the working folder's folders",
         [](const ScratchFolder& dir) {
             Model m = Hostile();
             // Mesh files live in xmodelsurfs, so one step up lands in the working folder itself,
             // beside the folders that may be read.
             m.lods[0].meshFileName = "../secret";
             WriteDescriptor(dir, m);
             // The target is a well-formed mesh file. Status 1 must therefore come from refusing
             // the name, not from failing to parse what it points to.
             fixture::WriteFile(dir / "secret", fixture::MeshFile({fixture::RigidTriangle()}));
         },
         1},
        {"a mesh file that is a FIFO",
         [](const ScratchFolder& dir) {
             // The order matters: this call writes a regular mesh file, which MakeFifo then
             // replaces. The other way round, the test itself would block while opening the FIFO
             // for writing.
             WriteDescriptor(dir, Hostile());
             MakeFifo(dir / "xmodelsurfs/h_lod0");
         },
         1},
        {"a sparse mesh file of a terabyte",
         [](const ScratchFolder& dir) {
             WriteDescriptor(dir, Hostile());
             // truncate lengthens the file without writing data, so it reports 2^40 bytes, 1,024
             // times the memory limit of 1 GB, yet takes hardly any disk space. The cast comes
             // before the shift because 1 << 40 would overflow an int.
             ASSERT_EQ(truncate((dir / "xmodelsurfs/h_lod0").c_str(), off_t(1) << 40), 0);
         },
         1},
        {"material names climbing to /dev/zero and naming a FIFO",
         [](const ScratchFolder& dir) {
             Model m = Hostile();
             // Unlike a bad mesh file, an unusable material must not fail the export: "obj" has to
             // end with 0 here, having neither hung on the FIFO nor read /dev/zero to its end.
             m.lods[0].materials = {"../../../../../../../../../../dev/zero", "mtl_fifo"};
             WriteDescriptor(dir, m);
             MakeFifo(dir / "materials/mtl_fifo");
         },
         0},
        {"one large material named 64 times",
         [](const ScratchFolder& dir) {
             Model m = Hostile();
             // All 64 entries name the same file, so a loader that kept one copy a name would hold
             // 64 x 852 KB, about 53 MB, for a single file on disk.
             m.lods[0].materials.assign(64, "mtl_big");
             WriteDescriptor(dir, m);
             std::vector<uint8_t> material =
                 fixture::MaterialFile({"mtl_big", {{"colorMap", "big_col"}}, ""});
             // The valid material is padded with zero bytes to 872,448 bytes; its content at the
             // front stays as it was.
             material.resize(852 * 1024);
             fixture::WriteFile(dir / "materials/mtl_big", material);
         },
         0},
        {"a LOD name holding a line end",
         [](const ScratchFolder& dir) {
             Model m = Hostile();
             // WriteDescriptor does create this mesh file, as the name has no slash, so the
             // expected status 1 cannot be put down to a missing file.
             m.lods[0].meshFileName = "h\nxmodel_evil";
             m.lods[0].materials = {"mtl\nmap_Kd evil.dds"};
             WriteDescriptor(dir, m);
         },
         1},
        {"a material name holding a line end",
         [](const ScratchFolder& dir) {
             Model m = Hostile();
             // Only the material is hostile here, so "obj" succeeds and does write files. That
             // gives the later search for "\nmap_Kd evil" something to look through; a name copied
             // raw would add a texture statement to the material library.
             m.lods[0].materials = {"mtl\nmap_Kd evil.dds"};
             WriteDescriptor(dir, m);
         },
         0},
        {"a triangle corner beyond its mesh's vertices",
         [](const ScratchFolder& dir) {
             Model m = Hostile();
             // 60000 still fits the 16-bit index of the file format, so the number can be stored
             // and only a comparison with the vertex count can reject it. Corners 0 and 1 are
             // valid, so checking the first corner alone would not be enough.
             m.lods[0].meshes[0].triangles = {{0, 1, 60000}};
             WriteDescriptor(dir, m);
         },
         1},
        {"bone names that would run MEL commands",
         [](const ScratchFolder& dir) {
             Model m = Hostile();
             m.skeleton.bones[1].name = "j`evil`;$x[0]/*";
             m.lods[0].meshes = {fixture::RigidTriangle(1)};
             WriteDescriptor(dir, m);
         },
         0},
    };
    // The first word is the command's name, which the checks below compare to pick their rules;
    // the model's path is appended for each run.
    const std::vector<std::vector<std::string>> commands = {
        {"info"}, {"obj", "--all", "--hitboxes"}, {"ma", "--all", "--bind-skin", "--label-joints"}, {"x"},
        {"tags"}, {"xmodel-export", "--all"}};
    test::CliLimits limits;
    limits.seconds = 60;
    // AddressSanitizer reserves far more address space than any limit that would mean something.
    if (!kAddressSanitizer) limits.memoryBytes = 1ul << 30;

    for (const Case& c : cases) {
        ScratchFolder dir;
        c.write(dir);
        // Taken after the case has written its files and before the first command, then compared
        // after each run, so that a failure names the command that changed something.
        const auto inputs = Inputs(dir.path());
        for (const auto& command : commands) {
            // A copy, because the command list is shared by all cases and must not collect the
            // path again and again.
            std::vector<std::string> args = command;
            args.push_back("xmodel/h");
            test::CliRun run = test::RunCliLimited(args, dir.path(), limits);
            const std::string where = std::string(c.what) + ", " + command[0];
            EXPECT_FALSE(run.timedOut) << where;
            // Both success and a refusal are acceptable here; any other status fails, and the
            // program's own error text is printed with it.
            EXPECT_TRUE(run.status == 0 || run.status == 1) << where << ": status " << run.status << "\n"
                                                            << run.err;
            if (command[0] == "obj") {
                EXPECT_EQ(run.status, c.objStatus) << where << "\n" << run.err;
            }
            // A refusal must be explained on standard error, whichever command gave it.
            if (run.status == 1) {
                EXPECT_FALSE(run.err.empty()) << where;
            }
            if (command[0] !=
                "info") { // one path a line, each in obj (the MEL script's as the scene's path makes it)
                // A name copied raw would split its path in two: "obj/h" would pass, but the rest,
                // "xmodel_evil.obj", begins with neither prefix and fails.
                std::istringstream lines(run.out);
                for (std::string line; std::getline(lines, line);)
                    EXPECT_TRUE(line.rfind("xmodel/../obj/", 0) == 0 || line.rfind("obj/", 0) == 0)
                        << where << ": " << line;
            }
            EXPECT_EQ(Inputs(dir.path()), inputs) << where;
        }
        // Nothing written holds a line the names made, nor a MEL substitution.
        if (!std::filesystem::exists(dir / "obj")) continue;
        // A case in which every command refused has no obj folder and was skipped above. This
        // listing does not descend, so it covers the files directly in obj.
        for (const auto& entry : std::filesystem::directory_iterator(dir / "obj")) {
            const std::string text = test::ReadText(entry.path());
            const std::string extension = entry.path().extension().string();
            // The leading line end is what counts: the name's text may appear inside a line, but
            // must not begin one of its own.
            EXPECT_EQ(text.find("\nmap_Kd evil"), std::string::npos) << c.what << ": " << entry.path();
            // Only the Maya scene and its script are read as MEL, so a backtick is forbidden in
            // these two and tolerated elsewhere.
            if (extension == ".ma" || extension == ".mel") {
                EXPECT_EQ(text.find('`'), std::string::npos) << c.what << ": " << entry.path();
            }
            EXPECT_EQ(entry.path().filename().string().find('\n'), std::string::npos) << c.what;
        }
    }
}

// Files of a few megabytes, or none at all, that declare enormous sizes and counts: nothing is
// allocated from what a file declares before its own length confirms it, so that every command
// stays within a few hundred megabytes of address space.
TEST(HostileInput, DeclaredSizesAllocateNothing) {
    test::CliLimits limits;
    limits.seconds = 60;
    // 384 MB is chosen against the cases below: two images of 8192 x 8192 at four bytes a pixel
    // take 256 MB each, so unpacking both cannot fit.
    if (!kAddressSanitizer) limits.memoryBytes = 384ul << 20;
    // Here each case brings its own command line and exact status, since some inputs must still be
    // converted and others refused.
    struct Case {
        const char* what;
        std::function<void(const ScratchFolder&)> write;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"two 128-byte DDS files claiming 8192 x 8192",
         [](const ScratchFolder& dir) {
             Model model = test::SmallModel("h");
             model.lods[0].materials = {"mtl_a", "mtl_b"};
             model.lods[0].meshes = {fixture::RigidTriangle(), fixture::RigidTriangle()};
             fixture::WriteModel(dir.path(), model);
             for (const char* name : {"a", "b"}) {
                 fixture::WriteFile(
                     dir / ("materials/mtl_" + std::string(name)),
                     fixture::MaterialFile({std::string("mtl_") + name, {{"colorMap", name}}, ""}));
                 // The whole file is the 4-byte magic and the 124-byte header; not one byte of
                 // pixel data follows.
                 std::vector<uint8_t> dds(128, 0);
                 std::memcpy(dds.data(), "DDS ", 4);
                 // Pairs of byte offset and value in the DDS header: its size, height, width, the
                 // pixel format's size and flags, and the code "DXT1", whose letters lie in the
                 // file in reading order because the number is stored low byte first.
                 const uint32_t fields[][2] = {{4, 124}, {12, 8192}, {16, 8192},
                                               {76, 32}, {80, 4},    {84, 0x31545844}};
                 for (const auto& [at, value] : fields)
                     std::memcpy(&dds[at], &value, 4);
                 fixture::WriteFile(dir / ("images/" + std::string(name) + ".dds"), dds);
             }
         },
         {"gltf", "xmodel/h"},
         0},
        {"a material of 65,535 maps named 64 times by one descriptor",
         [](const ScratchFolder& dir) {
             Model model = test::SmallModel("h");
             // Loading the material afresh for each name would build 64 x 65,535, about 4.2
             // million, map entries from one file.
             model.lods[0].materials.assign(64, "mtl_many");
             fixture::WriteModel(dir.path(), model);
             fixture::Material many{"mtl_many", {}, "fallback"};
             for (int m = 0; m < 65535; ++m)
                 many.textures.emplace_back("map_" + std::to_string(m),
                                            "an_image_with_a_rather_long_name_" + std::to_string(m));
             fixture::WriteFile(dir / "materials/mtl_many", fixture::MaterialFile(many));
         },
         {"obj", "xmodel/h"},
         0},
        {"an XMODEL_EXPORT file whose 14,000 bones chain one below the other",
         [](const ScratchFolder& dir) {
             std::string text = "MODEL\nVERSION 6\nNUMBONES 14000\n";
             // Bone b names b - 1 as its parent, so bone 0 gets -1 and is the root, and the last
             // bone lies 13,999 levels below it. The file is valid and must load, so code that
             // recurses or copies once a level is put to the test.
             for (int b = 0; b < 14000; ++b)
                 text += "BONE " + std::to_string(b) + " " + std::to_string(b - 1) + " \"b" +
                         std::to_string(b) + "\"\n";
             for (int b = 0; b < 14000; ++b)
                 text +=
                     "BONE " + std::to_string(b) + "\nOFFSET 0 0 0\nSCALE 1 1 1\nX 1 0 0\nY 0 1 0\nZ 0 0 1\n";
             text += "NUMVERTS 0\nNUMFACES 0\nNUMOBJECTS 0\nNUMMATERIALS 0\n";
             test::WriteText(dir / "h.XMODEL_EXPORT", text);
         },
         {"info", "h.XMODEL_EXPORT"},
         0},
        {"an XMODEL_EXPORT file of 3 MB declaring three million faces",
         [](const ScratchFolder& dir) {
             std::string text = "MODEL\nVERSION 6\nNUMBONES 0\nNUMVERTS 0\nNUMFACES 3000000\n";
             // 3,145,728 line ends make the file longer in bytes than the three million faces it
             // declares. A check that asks for just one byte a face would let the count through.
             text.append(3u << 20, '\n');
             test::WriteText(dir / "h.XMODEL_EXPORT", text);
         },
         {"info", "h.XMODEL_EXPORT"},
         1},
        {"an XMODEL_EXPORT file of 3 MB declaring three million bones",
         [](const ScratchFolder& dir) {
             std::string text = "MODEL\nVERSION 6\nNUMBONES 3000000\n";
             // The same trap for bones, whose count is declared before any other.
             text.append(3u << 20, '\n');
             test::WriteText(dir / "h.XMODEL_EXPORT", text);
         },
         {"info", "h.XMODEL_EXPORT"},
         1},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        c.write(dir);
        test::CliRun run = test::RunCliLimited(c.args, dir.path(), limits);
        EXPECT_LT(run.out.size(), size_t(16) << 20) << c.what; // what is printed stays of the input's size
        EXPECT_FALSE(run.timedOut) << c.what;
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
        // An allocation that failed and was reported could also end with status 1, so the message
        // is searched to tell it from a proper refusal.
        EXPECT_EQ(run.err.find("out of memory"), std::string::npos) << c.what << "\n" << run.err;
    }
}

namespace {

// A compiled animation (version 17) of the parts given, every track empty unless translation
// holds a whole track's bytes, with its notes.
std::string Animation(uint16_t frames, const std::vector<std::string>& parts,
                      const std::string& translation = "",
                      const std::vector<std::pair<std::string, uint16_t>>& notes = {}) {
    // The string serves as a byte buffer: zero bytes are part of it, so it must be passed on with
    // its length and not as a C string.
    std::string b;
    // Writes the low byte first: 17 becomes the bytes 17 and 0.
    const auto u16 = [&b](uint16_t v) { b.append({char(v & 0xff), char(v >> 8)}); };
    u16(17);
    u16(frames);
    u16(static_cast<uint16_t>(parts.size()));
    b += '\0'; // flags
    b += '\2'; // relative
    u16(30);   // frames a second
    // Two runs of one bit a part, rounded up to whole bytes and all clear: 1 part takes 2 bytes in
    // total, 110 parts take 28.
    b.append(2 * ((parts.size() + 7) / 8), '\0');
    for (const std::string& part : parts)
        b += part + '\0';
    // The tracks follow after all the names, in the same order. A translation passed in is
    // repeated for each part, so it must be a complete track with its own key count.
    for (size_t p = 0; p < parts.size(); ++p) {
        u16(0); // no rotation keys
        if (translation.empty())
            u16(0);
        else
            b += translation;
    }
    // The count is a single byte, so at most 255 notes can be given.
    b += char(notes.size());
    for (const auto& [name, frame] : notes) {
        b += name + '\0';
        u16(frame);
    }
    return b;
}

// A translation track of 14 bytes: the key count 1, low byte first, then x, 0 and 0 as floats.
// With one part named j_arm_lower, x lands at byte 28: 10 bytes of header, 2 of bits, 12 of name,
// 2 of rotation count and 2 of this count. The expected messages name that byte.
std::string OneTranslation(float x) {
    std::string b = {1, 0};
    for (float v : {x, 0.f, 0.f})
        b.append(reinterpret_cast<const char*>(&v), 4);
    return b;
}

} // namespace

// Animations, names and LODs as a hostile pack could give them: each gets its own clear answer,
// on lines of bounded length, and no written file holds what the input could not mean.
TEST(HostileInput, AnimationsNamesAndLodsGiveTheirOwnAnswer) {
    // A null write leaves the sample folder as it is, and an empty err matches any output, since
    // an empty string is found everywhere.
    struct Case {
        const char* what;
        std::function<void(const ScratchFolder&)> write;
        std::vector<std::string> args;
        int status;
        std::string err; // a piece of standard error
        std::function<void(const ScratchFolder&)> check = nullptr;
    };
    // The returned function keeps its own copies of the name and the bytes, because the arguments
    // are gone by the time a case runs.
    const auto writeAnimation = [](const std::string& name, std::string bytes) {
        return [name, bytes](const ScratchFolder& dir) { test::WriteText(dir / ("xanim/" + name), bytes); };
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<std::string> many;
    // 65,535 is the most a 16-bit part count can hold. The expected message lists ten names and
    // counts the other 65,525.
    for (int i = 0; i < 65535; ++i)
        many.push_back("p" + std::to_string(i));
    const std::vector<Case> cases = {
        {"an animation of no frames",
         writeAnimation("empty", Animation(0, {"j_arm_lower"})),
         {"gltf", "--anim", "xanim/empty", "xmodel/sample_lamp"},
         0,
         "leaves out the animation empty: it has no frames."},
        {"a translation of NaN",
         writeAnimation("nan", Animation(10, {"j_arm_lower"}, OneTranslation(nan))),
         {"gltf", "--anim", "xanim/nan", "xmodel/sample_lamp"},
         1,
         "it is damaged at byte 28: a translation holds a number that is not finite."},
        {"a translation of infinity",
         writeAnimation("inf", Animation(10, {"j_arm_lower"}, OneTranslation(inf))),
         {"anim", "--model", "xmodel/sample_lamp", "xanim/inf"},
         1,
         "it is damaged at byte 28: a translation holds a number that is not finite."},
        {"a note past the last frame",
         writeAnimation("late", Animation(10, {"j_arm_lower"}, "", {{"end", 65535}})),
         {"anim", "--model", "xmodel/sample_lamp", "xanim/late"},
         0,
         "The animation late places a note past its last frame; moved to frame 9: end (frame 65535).",
         [](const ScratchFolder& dir) {
             // Ten frames are numbered 0 to 9, so the note given for frame 65535 must appear at 9
             // and its old number nowhere in the file.
             const std::string text = test::ReadText(dir / "obj/late.XANIM_EXPORT");
             EXPECT_NE(text.find("FRAME 9 \"end\""), std::string::npos);
             EXPECT_EQ(text.find("65535"), std::string::npos);
         }},
        {"65,535 parts the model lacks",
         writeAnimation("many", Animation(1, many)),
         {"anim", "--model", "xmodel/sample_lamp", "xanim/many"},
         0,
         "they are left out: p0, p1, p2, p3, p4, p5, p6, p7, p8, p9 and 65,525 more."},
        {"a descriptor named with a line end",
         [](const ScratchFolder& dir) {
             // A copy of the valid sample, so the name is the only thing wrong with it. The
             // message must show the line end as a backslash and an n.
             fs::copy_file(dir / "xmodel/sample_lamp", dir / "xmodel/evil\nFORGED");
         },
         {"gltf", "xmodel/evil\nFORGED"},
         1,
         "Not written: the name \"evil\\nFORGED_lod0.glb\" holds a control character."},
        {"a descriptor named with an escape sequence",
         [](const ScratchFolder& dir) {
             fs::copy_file(dir / "xmodel/sample_lamp", dir / "xmodel/red\x1b[31m");
         },
         {"render", "xmodel/red\x1b[31m"},
         1,
         "the name \"red\\x1b[31m.png\" holds a control character."},
        {"a descriptor named with quotes and bytes that are not UTF-8",
         [](const ScratchFolder& dir) {
             // The bytes 0xff and 0xfe do not occur in valid UTF-8, but they are no control
             // characters, so the export must succeed and keep them in the file's name.
             fs::copy_file(dir / "xmodel/sample_lamp", dir / "xmodel/q\"\xff\xfe");
         },
         {"gltf", "xmodel/q\"\xff\xfe"},
         0,
         "",
         [](const ScratchFolder& dir) { EXPECT_TRUE(fs::exists(dir / "obj/q\"\xff\xfe_lod0.glb")); }},
        {"a LOD the model lacks",
         nullptr,
         {"gltf", "--lod", "1000000", "xmodel/sample_lamp"},
         1,
         "LOD 1000000 failed to load: The model has no LOD 1000000."},
        {"a character's LOD it lacks",
         [](const ScratchFolder& dir) {
             test::WriteText(dir / "character/c_lamp.gsc",
                             "main()\n{\n\tself setModel(\"sample_lamp\");\n}\n");
         },
         {"gltf", "--character", "character/c_lamp.gsc", "--lod", "1000000"},
         1,
         "LOD 1000000 failed to load: The model has no LOD 1000000."},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        // The sample comes first, since several cases copy its descriptor, and the copy would fail
        // without it.
        test::WriteSample(dir.path());
        fs::create_directories(dir / "xanim");
        fs::create_directories(dir / "character");
        if (c.write) c.write(dir);
        const test::CliRun run = test::RunCli(c.args, dir.path());
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.what << ": " << run.err;
        // One line a message, none of them long, none with a raw control character.
        std::istringstream lines(run.err);
        // Without the cut to ten names, the list of 65,535 missing parts would go far beyond 400
        // characters. A raw line end in a name would show up as a line starting with FORGED.
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LT(line.size(), 400u) << c.what;
            EXPECT_EQ(line.find('\x1b'), std::string::npos) << c.what;
            EXPECT_NE(line, "FORGED_lod0.glb\" would lead outside the obj folder.") << c.what;
        }
        if (c.check) c.check(dir);
        // No animation text written holds a number that is not one.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            if (entry.path().extension() != ".XANIM_EXPORT") continue;
            EXPECT_EQ(test::ReadText(entry.path().string()).find("nan"), std::string::npos) << c.what;
        }
    }
}

// What a pack can make the programs hold: the same head attached thousands of times, an
// animation keying a large skeleton at every frame for ten minutes. Each stays within 256 MB.
TEST(HostileInput, RepeatsAndLongAnimationsStayWithinTheirMemory) {
    test::CliLimits limits;
    limits.seconds = 60;
    if (!kAddressSanitizer) limits.memoryBytes = 256ul << 20; // a sanitized program's is not its own
    ScratchFolder dir;
    // A body of 111 bones and a head of 6,000 vertices.
    Model body = test::SmallModel("body");
    body.skeleton.bones = {{"tag_origin"}};
    // Each bone hangs below the one before it, so j_50 sits 50 levels deep. The parent index
    // reaches 109 at most and fits its 8 bits.
    for (int b = 1; b < 111; ++b)
        body.skeleton.bones.push_back({"j_" + std::to_string(b), uint8_t(b - 1), {1, 0, 0}});
    fixture::WriteModel(dir.path(), body);
    Model head = test::SmallModel("head");
    fixture::Mesh many = fixture::RigidTriangle();
    // Each round adds three vertices and the triangle that joins them: the first gets corners 3, 4
    // and 5, the last ends at 6,002, well within 16 bits.
    for (int t = 0; t < 2000; ++t) {
        const uint16_t first = static_cast<uint16_t>(many.vertices.size());
        // The braces copy the three vertices before the insertion starts, so it does no harm when
        // the vector moves its storage.
        many.vertices.insert(many.vertices.end(), {many.vertices[0], many.vertices[1], many.vertices[2]});
        many.triangles.push_back({first, uint16_t(first + 1), uint16_t(first + 2)});
    }
    // Set after the loop, so that the one group covers all 6,003 vertices and not just the first
    // triangle's.
    many.groups = {{static_cast<uint16_t>(many.vertices.size()), 0}};
    head.lods[0].meshes = {many};
    fixture::WriteModel(dir.path(), head);
    std::string character = "main()\n{\n\tself setModel(\"body\");\n";
    // Joined once a line, the head would bring about 12 million vertices.
    for (int i = 0; i < 2000; ++i)
        character += "\tself attach(\"head\", \"j_50\", true);\n";
    test::WriteText(dir / "character/c_many_heads.gsc", character + "}\n");

    // 18,000 frames of the 110 bones: two million part frames, every key stored.
    std::string anim;
    // Built by hand in the layout of Animation(), which has no way to give a part rotation keys or
    // a key at each frame.
    const auto u16 = [&anim](uint16_t v) { anim.append({char(v & 0xff), char(v >> 8)}); };
    const uint16_t frames = 18000;
    u16(17), u16(frames), u16(110);
    anim += '\0', anim += '\2', u16(30);
    // 110 parts need 14 bytes of bits, twice, as in Animation().
    anim.append(2 * 14, '\0');
    for (int b = 1; b < 111; ++b)
        anim += "j_" + std::to_string(b) + '\0';
    // A part takes 216,029 bytes, mostly two runs of 18,000 keys of three 16-bit numbers, so the
    // file comes to about 24 MB. That is small beside the limit; what a program builds from it is
    // what counts.
    for (int b = 1; b < 111; ++b) {
        u16(frames);
        for (int f = 0; f < frames; ++f)
            u16(100), u16(0), u16(0);
        u16(frames);
        anim += '\0';
        anim.append(12, '\0');
        const float one = 1;
        for (int a = 0; a < 3; ++a)
            anim.append(reinterpret_cast<const char*>(&one), 4);
        for (int f = 0; f < frames; ++f)
            u16(1), u16(2), u16(3);
    }
    anim += '\0';
    test::WriteText(dir / "xanim/long", anim);

    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"a head attached 2,000 times",
         {"gltf", "--character", "character/c_many_heads.gsc"},
         "is attached to j_50 2,000 times; it is joined once."},
        {"two million part frames",
         {"gltf", "--anim", "xanim/long", "xmodel/body"},
         "leaves out the animation long: its 18000 frames"},
    };
    // Both inputs must end with status 0: the repeated head is joined once and the animation is
    // left out, each with a message, while the model is still exported.
    for (const auto& c : cases) {
        const test::CliRun run = test::RunCliLimited(c.args, dir.path(), limits);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.what << "\n" << run.err;
    }
}
