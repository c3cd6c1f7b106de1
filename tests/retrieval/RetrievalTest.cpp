// Retrieval of missing files from a game's raw folder and archives, end to end through
// corvane-cli, with archives the test builds.

#include "TestSupport.h"

#include "retrieval/Retrieval.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

using namespace corvane;
using test::CapturingReporter;
using test::RunCli;
using test::ScratchFolder;
using test::SmallIwi;
using test::WriteArchive;

namespace fs = std::filesystem;

namespace {

// The braces choose the vector's iterator constructor, since string iterators do not convert to
// bytes. The result holds the text's characters alone, with no terminating zero.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

} // namespace

TEST(Retrieval, FetchesWhatIsMissingFromTheRawFolderAndTheArchives) {
    ScratchFolder dir;
    const std::string work = dir / "work", game = dir / "game";
    fixture::Model model = test::SmallModel("m");
    model.lods[0].materials = {"mtl_a"};
    fixture::WriteModel(work, model);
    // The mesh bytes are built from the same model that was written to the working folder, so what
    // the archive delivers fits the descriptor. The file on disk is then removed to make it
    // missing.
    const std::vector<uint8_t> mesh = fixture::MeshFile(model.lods[0].meshes);
    fs::remove(work + "/xmodelsurfs/m_lod0");
    // The skeleton is in the game's raw folder; the rest in its archives. The material names
    // an image that the first pass cannot know of.
    fixture::WriteFile(game + "/raw/xmodelparts/m_lod0", fixture::SkeletonFile(model.skeleton));
    // Removed from the working folder only; the copy written to the raw folder just above is the
    // one left to find.
    fs::remove(work + "/xmodelparts/m_lod0");
    const std::vector<uint8_t> material = fixture::MaterialFile({"mtl_a", {{"colorMap", "a_col"}}, ""});
    WriteArchive(game + "/main/iw_00.iwd", {{"xmodelsurfs/M_LOD0", mesh}, // the games ignore letter case
                                            {"materials/mtl_a", material},
                                            {"images/a_col.iwi", SmallIwi(1)},
                                            {"../m_lod0_climbs", Bytes("evil")},
                                            {"/m_lod0_absolute", Bytes("evil")}});
    // Both archives hold the image under one name but with different content, so the bytes found
    // at the end tell which of them won.
    WriteArchive(game + "/main/iw_01.iwd", {{"images/a_col.iwi", SmallIwi(2)}}); // a later archive wins
    WriteArchive(game + "/main/iw_02.iwd", {{"images/other.iwi", SmallIwi(3)}});
    // A ZIP archive has its directory at its end, so a cut to 30 bytes loses it and no entry can
    // be listed. The run must go on with the other archives.
    fs::resize_file(game + "/main/iw_02.iwd", 30); // a truncated archive is skipped
    test::WriteText(game + "/main/localized_english.iwd", "not searched");

    test::CliRun run = RunCli({"retrieve", "--game-folder", game, "xmodel/m"}, work);
    EXPECT_EQ(run.status, 0) << run.err;
    // The order follows what is known when: the material has to arrive before its image can be
    // asked for. The image is printed twice because both archives bring it, the second over the
    // first, and the DDS file comes once, after the last copy.
    EXPECT_EQ(run.out, "xmodel/../xmodelparts/m_lod0\n"
                       "xmodel/../xmodelsurfs/m_lod0\n"
                       "xmodel/../materials/mtl_a\n"
                       "xmodel/../images/a_col.iwi\n"
                       "xmodel/../images/a_col.iwi\n"
                       "xmodel/../images/a_col.dds\n");
    EXPECT_NE(run.err.find("iw_02.iwd cannot be read"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\"../m_lod0_climbs\" would lead outside"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\"/m_lod0_absolute\" would lead outside"), std::string::npos) << run.err;
    // The working folder is dir/work, so an entry climbing one level would land directly in dir,
    // and the absolute one at the root of the file system. Both places are looked at, because the
    // messages alone do not prove that nothing was written.
    EXPECT_FALSE(fs::exists(dir / "m_lod0_climbs"));
    EXPECT_FALSE(fs::exists("/m_lod0_absolute"));
    const std::vector<uint8_t> later = SmallIwi(2);
    // ReadText gives a string, so the expected bytes are turned into one for the comparison.
    EXPECT_EQ(test::ReadText(work + "/images/a_col.iwi"), std::string(later.begin(), later.end()));
    EXPECT_TRUE(fs::exists(work + "/images/a_col.dds"));

    // Nothing is missing now: nothing is written, and the status stays 0.
    test::CliRun again = RunCli({"retrieve", "--game-folder", game, "xmodel/m"}, work);
    // The same command on the folder just completed. Empty output shows that files already there
    // are not fetched or converted a second time.
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "");
}

// The archive here is readable but holds nothing the model asks for. The exit status tells the two
// failures apart: 1 when files are still missing after the search, each named in the errors, and 2
// when the command was given no game folder to search.
TEST(Retrieval, WhatTheGameLacksStaysMissing) {
    ScratchFolder dir;
    fixture::Model model = test::SmallModel("m");
    fixture::WriteModel(dir / "work", model);
    fs::remove(dir / "work/xmodelsurfs/m_lod0");
    WriteArchive(dir / "game/main/iw_00.iwd", {{"images/unrelated.iwi", SmallIwi(1)}});
    test::CliRun run = RunCli({"retrieve", "--game-folder", dir / "game", "xmodel/m"}, dir / "work");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing: xmodelsurfs/m_lod0"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("missing: materials/mtl_a"), std::string::npos) << run.err;
    EXPECT_EQ(RunCli({"retrieve", "xmodel/m"}, dir / "work").status, 2); // no game folder
}

TEST(Retrieval, TheRealArchiveAndVersion14Archives) {
    ScratchFolder dir;
    // A material naming the real archive's texture: it is extracted, and its conversion is
    // refused (a format the converter does not know), so the IWI file stays and is reported.
    const std::string realArchive = test::RealData("archives/z_modwarfare.iwd");
    // Only this first half depends on the real archive. Without it the block is passed over and
    // the version 14 half below still runs, which a skip of the whole test would prevent.
    if (fs::exists(realArchive)) {
        fixture::Model model = test::SmallModel("logo");
        fixture::WriteModel(dir / "work", model);
        // The test supplies the material itself, so the image it names is what the run has to
        // fetch.
        fixture::WriteFile(dir / "work/materials/mtl_a",
                           fixture::MaterialFile({"mtl_a", {{"colorMap", "logo_cod2"}}, ""}));
        fs::create_directories(dir / "game/main");
        fs::copy_file(realArchive, dir / "game/main/iw_00.iwd");
        test::CliRun run = RunCli({"retrieve", "--game-folder", dir / "game", "xmodel/logo"}, dir / "work");
        // The status is 0 although the conversion fails: the missing texture was brought, and a
        // refused conversion does not make it missing again. Only the IWI file is printed, since
        // no DDS file came of it.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "xmodel/../images/logo_cod2.iwi\n");
        EXPECT_NE(run.err.find("Unknown file format"), std::string::npos) << run.err;
        EXPECT_EQ(fs::file_size(dir / "work/images/logo_cod2.iwi"), 153139u);
    }

    // Version 14 looks in main/pak*.pk3; a name with blanks is one name.
    fixture::Model uo = test::SmallModel("uo");
    // The version decides which archives are searched. Both are put in the same main folder, with
    // the same entry name and different content, so the text read back shows which one was opened:
    // "tga" from pak0.pk3, "not this one" from iw_00.iwd.
    uo.version = 14;
    // The name the model asks for has a blank and no folder, while the entry lies in skins/.
    // Splitting the name at the blank would ask for "old" and "skin.tga" instead.
    uo.lods[0].materials = {"old skin.tga"};
    fixture::WriteModel(dir / "work14", uo);
    WriteArchive(dir / "game14/main/pak0.pk3", {{"skins/old skin.tga", Bytes("tga")}});
    WriteArchive(dir / "game14/main/iw_00.iwd", {{"skins/old skin.tga", Bytes("not this one")}});
    test::CliRun run = RunCli({"retrieve", "--game-folder", dir / "game14", "xmodel/uo"}, dir / "work14");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::ReadText(dir / "work14/skins/old skin.tga"), "tga");
}

TEST(Retrieval, AnOutsideArchiverGetsWinRarsArgumentsAsAList) {
    ScratchFolder dir;
    const std::string script = dir / "archiver.sh";
    test::WriteText(script, "#!/bin/sh\n"
                            "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
                            "for last; do :; done\n" // the working folder comes last
                            "mkdir -p \"${last}images\" && printf x > \"${last}images/a b.iwi\"\n");
    // A text file just written cannot be started as a program until it has the execute permission.
    fs::permissions(script, fs::perms::owner_all);
    CapturingReporter reporter;
    RetrievalSettings settings;
    // Version 25 leads to the pattern main/iw_*.iwd seen in the expected arguments below.
    settings.modelVersion = 25;
    settings.gameFolder = dir / "game";
    settings.workingFolder = dir / "work";
    settings.archiverProgram = script;
    settings.reporter = &reporter;
    Retriever retriever(settings);
    EXPECT_TRUE(retriever.ExtractFromArchives("a b.iwi", "images", true));
    // The "-y" is there because this call asks for overwriting. The blank in "a b.iwi*" stays
    // within one line, and the archive pattern arrives unexpanded, left for the archiver to
    // resolve.
    EXPECT_EQ(test::ReadText(dir / "arguments"),
              "x\n-INUL\n-y\n-IBCK\n" + dir / "game/main/iw_*.iwd\n" + "a b.iwi*\n" + dir / "work/\n");
    // The script makes "a b.iwi" whatever it is asked for, so it runs to its end and yet "other"
    // is not there. The answer therefore rests on the file wanted, not on the program having run.
    // Without overwriting, "-y" is gone from the arguments.
    EXPECT_FALSE(retriever.ExtractFromArchives("other", "images", false)); // ran, but brought nothing
    EXPECT_EQ(test::ReadText(dir / "arguments"),
              "x\n-INUL\n-IBCK\n" + dir / "game/main/iw_*.iwd\n" + "other*\n" + dir / "work/\n");

    // Two ways of not starting, each with its own message: here the program's path does not exist,
    // and below the file exists but was never given the execute permission. A new Retriever is
    // built each time, from the settings as they then stand.
    settings.archiverProgram = dir / "absent";
    EXPECT_FALSE(Retriever(settings).ExtractFromArchives("a b.iwi", "images", true));
    test::WriteText(dir / "not-a-program", "");
    settings.archiverProgram = dir / "not-a-program";
    EXPECT_FALSE(Retriever(settings).ExtractFromArchives("a b.iwi", "images", true));
    // One reporter serves every call in this test, so the exact list also shows that the two runs
    // that did start reported nothing.
    EXPECT_EQ(reporter.messages,
              (std::vector<std::string>{"Can't find the WinRar installation.", "Failed to start WinRAR."}));
}

namespace {

// The files of a folder and their bytes, by path below it.
std::map<std::string, std::string> Files(const std::string& folder) {
    // A map sorts by path, so two folders compare equal whatever order the file system lists them
    // in.
    std::map<std::string, std::string> files;
    // Only plain files are read. That matters for the row with a pipe, where opening it for
    // reading would wait for a writer that never comes. Empty folders leave no trace here; Listing
    // adds them.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = test::ReadText(entry.path().string());
    return files;
}

// Model "m" in work, its material mtl_a there and naming the image a_col, which is missing.
void WriteModelLackingItsImage(const std::string& work) {
    // Everything else the model needs is written, so the run's outcome hangs on the image alone:
    // status 0 if it arrives, 1 if it does not.
    fixture::Model model = test::SmallModel("m");
    model.lods[0].materials = {"mtl_a"};
    fixture::WriteModel(work, model);
    fixture::WriteFile(work + "/materials/mtl_a",
                       fixture::MaterialFile({"mtl_a", {{"colorMap", "a_col"}}, ""}));
}

// An archive whose only entry declares fewer bytes than its stream holds.
void WriteUnderstatedArchive(const std::string& path, const std::string& entry, size_t bytes,
                             uint32_t declared) {
    // Starts from a well-formed archive and changes only the declared sizes in place. No byte is
    // added or removed, so the offsets stored in the archive still hold.
    WriteArchive(path, {{entry, std::vector<uint8_t>(bytes, 'x')}});
    std::string zip = test::ReadText(path);
    // Overwrites four bytes at a fixed distance from each occurrence of a record's signature. ZIP
    // states the unpacked size in the local header and again in the central directory, so both are
    // changed and agree with each other, leaving the stream itself as the only contradiction.
    auto patch = [&zip, declared](const char* signature, size_t sizeAt) {
        for (size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 4))
            std::memcpy(&zip[at + sizeAt], &declared, 4);
    };
    patch("PK\x03\x04", 22); // local header: uncompressed size
    patch("PK\x01\x02", 24); // central directory
    test::WriteText(path, zip);
}

} // namespace

// Hostile archives: each row the archive, what is said, and that nothing is written outside the
// working folder or beyond what the entry declares.
TEST(Retrieval, HostileArchives) {
    struct Case {
        const char* what;
        // Puts the row's archive, or what passes for one, into the game folder, whose main folder
        // exists by then.
        std::function<void(const std::string& game)> make;
        const char* said;
        // Further arguments for the command; rows that leave them out run with the defaults.
        std::vector<std::string> options = {};
    } cases[] = {
        {"an entry name with a line feed",
         [](const std::string& game) {
             // Printed as it stands, this name would put "missing: fake" on a line of its own,
             // looking like one of the program's reports. The loop below searches the errors for
             // just that line.
             WriteArchive(game + "/main/iw_00.iwd", {{"images/a_col.iwi\nmissing: fake", SmallIwi(1)}});
         },
         "has a control character in its name"},
        {"an entry name with a carriage return",
         [](const std::string& game) {
             WriteArchive(game + "/main/iw_00.iwd", {{"images/a_col.iwi\rmissing: fake", SmallIwi(1)}});
         },
         "has a control character in its name"},
        {"an entry name with a tab",
         [](const std::string& game) {
             WriteArchive(game + "/main/iw_00.iwd", {{"images/a_col.iwi\tb", SmallIwi(1)}});
         },
         "has a control character in its name"},
        {"an entry name with a delete character",
         [](const std::string& game) {
             // The delete character, 127, lies above the printable ASCII range, so a check for
             // codes below 32 alone would let it through.
             WriteArchive(game + "/main/iw_00.iwd", {{"images/a_col.iwi\x7f", SmallIwi(1)}});
         },
         "has a control character in its name"},
        {"a pipe named as an archive",
         [](const std::string& game) {
             fs::create_directories(game + "/main");
             // Opening a pipe without a writer blocks, so the file's kind has to be found out
             // before it is opened. A failed ASSERT here leaves only this lambda, not the test.
             ASSERT_EQ(mkfifo((game + "/main/iw_00.iwd").c_str(), 0644), 0);
         },
         "is not an archive (not a plain file) and is skipped"},
        {"an entry holding more than it declares",
         [](const std::string& game) {
             // The stream unpacks to 200000 bytes where 1000 are declared. The unchanged folder
             // checked below means that not even the first 1000 may stay.
             WriteUnderstatedArchive(game + "/main/iw_00.iwd", "images/a_col.iwi", 200000, 1000);
         },
         "holds more than it declares (1000 bytes)"},
        {"a folder named as an archive",
         [](const std::string& game) { fs::create_directories(game + "/main/iw_00.iwd"); },
         "is not an archive (not a plain file) and is skipped"},
        {"two entries sharing their bytes",
         [](const std::string& game) {
             const std::string path = game + "/main/iw_00.iwd";
             // Both names begin with a_col.iwi, and so both are candidates when that texture is
             // fetched.
             WriteArchive(path, {{"images/a_col.iwi", SmallIwi(1)}, {"images/a_col.iwi.b", SmallIwi(2)}});
             std::string zip = test::ReadText(path);
             // The inner search finds the first central directory record, and starting four bytes
             // on gives the second. Byte 42 of such a record holds the offset of its local header;
             // the first entry starts the archive, so zero points there.
             const size_t second = zip.find("PK\x01\x02", zip.find("PK\x01\x02") + 4);
             std::memset(&zip[second + 42], 0, 4); // its local header is the first entry's
             test::WriteText(path, zip);
         },
         "shares its bytes with another entry of the archive"},
        {"an entry larger than the retrieval may write",
         [](const std::string& game) {
             // 3 << 20 is 3145728 bytes, three times the 1 MB allowed, so the texture is too large
             // by itself.
             WriteArchive(game + "/main/iw_00.iwd",
                          {{"images/a_col.iwi", std::vector<uint8_t>(3u << 20, 1)}});
         },
         "would take this retrieval past 1 MB",
         {"--retrieve-limit", "1"}},
        {"a texture that fits the limit alone, not with its DDS file",
         [](const std::string& game) {
             // 600 << 10 is 614400 bytes, which fits under 1 MB. A DDS file of about the same size
             // would bring the sum to some 1228800, which does not. Since nothing may be written,
             // the refusal has to come before the texture is stored, not when its conversion
             // starts.
             WriteArchive(game + "/main/iw_00.iwd",
                          {{"images/a_col.iwi", std::vector<uint8_t>(600u << 10, 1)}});
         },
         "would take this retrieval past 1 MB",
         {"--retrieve-limit", "1"}},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        const std::string work = dir / "work", game = dir / "game";
        WriteModelLackingItsImage(work);
        fs::create_directories(game + "/main");
        c.make(game);
        // Taken after the archive is made and over the whole scratch folder, not just the working
        // folder, so a file left beside it or in the game folder would also show as a difference.
        const auto before = Files(dir.path());
        std::vector<std::string> args = {"retrieve", "--game-folder", game, "xmodel/m"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        test::CliRun run = RunCli(args, work);
        // The image stays missing in every row, hence 1 and not 0.
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
        // The leading line feed matters: the words may appear inside a quoted name, but not at the
        // start of a line.
        EXPECT_EQ(run.err.find("\nmissing: fake"), std::string::npos) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_EQ(Files(dir.path()), before) << c.what; // nothing written, no temporary file left
    }
}

// The games ignore letter case: an archive's "IMAGES/A_Col.IWI" is the model's images/a_col.iwi,
// written into the working folder's images folder, or into one made under that name.
TEST(Retrieval, ArchiveNamesOfAnotherLetterCase) {
    for (const bool imagesFolderExists : {true, false}) {
        ScratchFolder dir;
        const std::string work = dir / "work", game = dir / "game";
        WriteModelLackingItsImage(work);
        // Writing an unrelated file is what makes the images folder exist beforehand. In the other
        // round nothing has made it, and the retrieval must choose the name itself.
        if (imagesFolderExists) test::WriteText(work + "/images/other.iwi", "other");
        WriteArchive(game + "/main/iw_00.iwd", {{"IMAGES/A_Col.IWI", SmallIwi(1)}});
        test::CliRun run = RunCli({"retrieve", "--game-folder", game, "xmodel/m"}, work);
        const std::string with = imagesFolderExists ? "images folder" : "no images folder";
        EXPECT_EQ(run.status, 0) << with << ": " << run.err; // nothing missing
        EXPECT_EQ(run.err, "") << with;
        // The paths printed have the model's spelling, not the archive's, for the texture and for
        // the DDS file made from it.
        EXPECT_EQ(run.out, "xmodel/../images/a_col.iwi\n"
                           "xmodel/../images/a_col.dds\n")
            << with;
        const std::vector<uint8_t> iwi = SmallIwi(1);
        EXPECT_EQ(test::ReadText(work + "/images/a_col.iwi"), std::string(iwi.begin(), iwi.end())) << with;
        EXPECT_TRUE(test::Exists(work + "/images/a_col.dds")) << with;
        // This needs a file system that tells letter case apart; on one that does not, the images
        // folder would answer to this name too.
        EXPECT_FALSE(fs::exists(work + "/IMAGES")) << with;
    }
}

namespace {

// A folder's files with their bytes and its folders ("name/"), by path below it.
std::map<std::string, std::string> Listing(const std::string& folder) {
    // Folders get a trailing slash in their key, so an empty folder counts in a comparison, and a
    // file IMAGES cannot be mistaken for a folder IMAGES/.
    std::map<std::string, std::string> listing = Files(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_directory()) listing[fs::relative(entry.path(), folder).string() + "/"] = "";
    return listing;
}

} // namespace

// Where the entries that images/a_col.iwi brings land: each row the working folder before
// ("name/" a folder, else a file holding "old"), the archive's entries (each holding "new"),
// and the working folder after.
TEST(Retrieval, EntriesTakeTheWorkingFoldersLetterCase) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> entries;
        bool overwrite;
        // The complete listing, folders included: a stray folder in the entry's spelling fails the
        // row just as a misplaced file does.
        std::map<std::string, std::string> after;
        // Whether the texture is then where the model looks, directly in images. It does not say
        // whether something was written: in the first row the file lands in images/hi/ and the
        // answer is still false, while in the row without overwriting nothing is written and it is
        // true.
        bool found;
    } cases[] = {
        {"every folder level there under another case",
         {"images/hi/"},
         {"IMAGES/Hi/a_col.iwi"},
         true,
         {{"images/", ""}, {"images/hi/", ""}, {"images/hi/a_col.iwi", "new"}},
         false},
        {"the folder the model looks in before another spelt as the entry",
         {"IMAGES/", "images/"},
         {"IMAGES/A_COL.iwi"},
         true,
         {{"IMAGES/", ""}, {"images/", ""}, {"images/a_col.iwi", "new"}},
         true},
        {"a file is not taken for a folder of its name",
         {"IMAGES"},
         {"Images/A_COL.iwi"},
         true,
         {{"IMAGES", "old"}, {"images/", ""}, {"images/a_col.iwi", "new"}},
         true},
        {"a file there under another case is kept without overwriting",
         {"images/A_Col.IWI"},
         {"Images/a_col.iwi"},
         false,
         {{"images/", ""}, {"images/A_Col.IWI", "old"}},
         true},
        {"other entries keep their spelling where nothing matches",
         {"other/"},
         {"IMAGES/A_Col.IWI.Bak", "OTHER/New/A_Col.iwi"},
         true,
         {{"images/", ""},
          {"images/A_Col.IWI.Bak", "new"},
          {"other/", ""},
          {"other/New/", ""},
          {"other/New/A_Col.iwi", "new"}},
         false},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        const std::string work = dir / "work";
        fs::create_directories(work);
        for (const std::string& path : c.before) {
            // A trailing slash marks a folder, which is how a row can set up an empty one or put a
            // plain file in a folder's place.
            if (path.back() == '/')
                fs::create_directories(work + "/" + path);
            else
                test::WriteText(work + "/" + path, "old");
        }
        std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
        for (const std::string& entry : c.entries)
            entries.push_back({entry, Bytes("new")});
        WriteArchive(dir / "game/main/iw_00.iwd", entries);
        CapturingReporter reporter;
        RetrievalSettings settings;
        settings.modelVersion = 25;
        settings.gameFolder = dir / "game";
        settings.workingFolder = work;
        settings.reporter = &reporter;
        // Called directly instead of through corvane-cli, because the overwrite choice and the
        // returned answer are what the rows vary.
        EXPECT_EQ(Retriever(settings).ExtractFromArchives("a_col.iwi", "images", c.overwrite), c.found)
            << c.what;
        EXPECT_EQ(Listing(work), c.after) << c.what;
        // A difference in letter case is settled silently; it is not worth a message even where a
        // file is kept.
        EXPECT_EQ(reporter.messages, std::vector<std::string>{}) << c.what;
    }
}

// The texture the model finds is replaced under its own name, ".IWI" included, and converted
// as one named ".iwi" is.
TEST(Retrieval, ATextureSpeltInCapitalsIsReplacedAndConverted) {
    ScratchFolder dir;
    const std::string work = dir / "work";
    // The old file differs from the archive's entry in letter case as well as in content, so a
    // second file beside it would betray a replacement that missed.
    test::WriteText(work + "/images/A_Col.IWI", "old");
    WriteArchive(dir / "game/main/iw_00.iwd", {{"images/a_col.iwi", SmallIwi(1)}});
    CapturingReporter reporter;
    RetrievalSettings settings;
    settings.modelVersion = 25;
    settings.gameFolder = dir / "game";
    settings.workingFolder = work;
    settings.reporter = &reporter;
    // A tree built before the texture came: it still shows it missing.
    TreeItem root;
    root.kind = TreeItem::Kind::Model;
    root.Add("a_col.iwi", TreeItem::Kind::Image).fileName = "a_col.iwi";
    // Retrieves for one item of the tree and updates that item in place, which is why "present" is
    // read from the same child afterwards.
    Retriever(settings).RetrieveItem(root, root.children[0]);
    EXPECT_TRUE(root.children[0].present);
    EXPECT_EQ(reporter.messages, std::vector<std::string>{});
    // The DDS file takes its stem from the texture on disk, A_Col, and not from the entry or the
    // tree, which both say a_col.
    EXPECT_EQ(reporter.written,
              (std::vector<std::string>{work + "/images/A_Col.IWI", work + "/images/A_Col.dds"}));
    const std::vector<uint8_t> iwi = SmallIwi(1);
    // Exactly two files may be there. The DDS file is compared with its own bytes, so this checks
    // its name and presence but not its content.
    EXPECT_EQ(Files(work), (std::map<std::string, std::string>{
                               {"images/A_Col.IWI", std::string(iwi.begin(), iwi.end())},
                               {"images/A_Col.dds", test::ReadText(work + "/images/A_Col.dds")}}));
}

// A working folder below a folder whose name holds ".iwi": the DDS goes beside its texture.
TEST(Retrieval, ConvertedTexturesStayInTheWorkingFolder) {
    ScratchFolder dir;
    // Cutting the full path at the first ".iwi" would leave "mods", outside the working folder.
    // The two checks at the end look for traces of that, on disk and in the output.
    const std::string work = dir / "mods.iwi/work", game = dir / "game";
    WriteModelLackingItsImage(work);
    WriteArchive(game + "/main/iw_00.iwd", {{"images/a_col.iwi", SmallIwi(1)}});
    test::CliRun run = RunCli({"retrieve", "--game-folder", game, "xmodel/m"}, work);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(test::Exists(work + "/images/a_col.dds"));
    EXPECT_FALSE(fs::exists(dir / "mods"));
    EXPECT_EQ(run.out.find(dir / "mods/"), std::string::npos) << run.out;
}

// Many models sharing materials and images, retrieved at once: the files are those of
// retrieving them one at a time, each shared file fetched once, nothing reported missing.
TEST(Retrieval, ManyModelsAtOnceAsOneAtATime) {
    ScratchFolder dir;
    const std::string game = dir / "game";
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    for (int m = 0; m < 6; ++m) {
        const std::string material = "mtl_" + std::to_string(m);
        const std::string image = "img_" + std::to_string(m);
        entries.push_back(
            {"materials/" + material, fixture::MaterialFile({material, {{"colorMap", image}}, ""})});
        // Each image has its own content, so one stored under another's name would show when the
        // folders are compared.
        entries.push_back({"images/" + image + ".iwi", SmallIwi(uint8_t(m))});
    }
    WriteArchive(game + "/main/iw_00.iwd", entries);
    std::vector<std::string> descriptors;
    // Fills both folders with the same 40 models. With i % 6, models 0, 6, 12 and so on share
    // mtl_0, so 40 models need only six materials and six images.
    auto makeFolder = [&](const std::string& work) {
        for (int i = 0; i < 40; ++i) {
            fixture::Model model = test::SmallModel("m" + std::to_string(i));
            model.lods[0].materials = {"mtl_" + std::to_string(i % 6)};
            fixture::WriteModel(work, model);
            // The lambda runs twice, and the list is filled on one run only; otherwise each
            // descriptor would be passed twice.
            if (work == dir / "together") descriptors.push_back("xmodel/m" + std::to_string(i));
        }
    };
    makeFolder(dir / "alone");
    makeFolder(dir / "together");
    // The first six runs bring a material and its image each; from the seventh on, everything is
    // already there.
    for (int i = 0; i < 40; ++i) {
        test::CliRun one =
            RunCli({"retrieve", "--game-folder", game, "xmodel/m" + std::to_string(i)}, dir / "alone");
        ASSERT_EQ(one.status, 0) << one.err;
    }
    std::vector<std::string> args = {"retrieve", "--game-folder", game};
    args.insert(args.end(), descriptors.begin(), descriptors.end());
    test::CliRun all = RunCli(args, dir / "together");
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "");
    // Compares names and bytes, so a shared file that several models wanted at once must come out
    // whole and the same as when fetched for one.
    EXPECT_EQ(Files(dir / "together"), Files(dir / "alone"));
    std::istringstream lines(all.out);
    std::set<std::string> printed;
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(printed.insert(line).second) << "printed twice: " << line;
    EXPECT_EQ(printed.size(), 6u * 3u); // each material, image and its DDS once
}

// A retrieval killed at any moment leaves no temporary file: what it writes has no name until
// it is whole.
TEST(Retrieval, KilledMidwayLeavesNoTemporaryFile) {
    ScratchFolder dir;
    const std::string game = dir / "game";
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    // A fixed start makes the bytes the same on every run of the test. The unsigned multiplication
    // wraps round by definition, and the top byte is used because the low bits of such a generator
    // repeat quickly.
    uint32_t noise = 12345;
    for (int e = 0; e < 6; ++e) {
        // 4 << 20 is 4194304 bytes, so the six textures come to 24 MB and the kills have time to
        // fall during the writing.
        std::vector<uint8_t> bytes(4u << 20);
        for (uint8_t& byte : bytes) // little that compresses, so that writing takes a while
            byte = static_cast<uint8_t>((noise = noise * 1103515245u + 12345u) >> 24);
        entries.push_back({"images/img_" + std::to_string(e) + ".iwi", std::move(bytes)});
    }
    WriteArchive(game + "/main/iw_00.iwd", entries);
    for (int run = 0; run < 12; ++run) {
        const std::string work = dir / ("work" + std::to_string(run));
        fixture::Model model = test::SmallModel("m");
        model.lods[0].materials = {"mtl_a"};
        fixture::WriteModel(work, model);
        std::vector<std::pair<std::string, std::string>> maps;
        // One material names all six images, so a single model makes the run write every large
        // file.
        for (int e = 0; e < 6; ++e)
            maps.emplace_back("map" + std::to_string(e), "img_" + std::to_string(e));
        fixture::WriteFile(work + "/materials/mtl_a", fixture::MaterialFile({"mtl_a", maps, ""}));
        test::CliLimits limits;
        // The kills come from 5 to 170 ms after the start, 15 ms apart, each in a fresh working
        // folder, to hit different stages of the work. No particular stage is relied on: a run
        // that ends before its kill has to pass the same check.
        limits.killAfterMilliseconds = 5 + run * 15;
        (void)test::RunCliLimited({"retrieve", "--game-folder", game, "xmodel/m"}, work, limits);
        // How many textures arrived is left open, as it depends on the machine's speed. Only names
        // holding ".tmp" count as a failure.
        for (const auto& entry : fs::recursive_directory_iterator(work))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                << "killed after " << limits.killAfterMilliseconds << " ms: " << entry.path();
    }
}
