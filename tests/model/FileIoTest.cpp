#include "TestSupport.h"

#include "export/TextFile.h"
#include "model/FileIo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace corvane;
using corvane::test::ScratchFolder;

TEST(FileIo, FindsAssetsWhoseNamesDifferOnlyInLetterCase) {
    ScratchFolder dir;
    test::WriteText(dir / "surfs/Tree_LOD0", "x");
    test::WriteText(dir / "surfs/exact", "x");
    test::WriteText(dir / "surfs/EXACT", "y");
    std::filesystem::create_directories(dir / "surfs/folder");

    EXPECT_EQ(ResolveAssetPath(dir / "surfs/tree_lod0"), dir / "surfs/Tree_LOD0");
    EXPECT_EQ(ResolveAssetPath(dir / "surfs/exact"), dir / "surfs/exact"); // the exact name wins
    EXPECT_EQ(ResolveAssetPath(dir / "surfs/Exact"), dir / "surfs/EXACT"); // first in byte order
    EXPECT_EQ(ResolveAssetPath(dir / "surfs/missing"), dir / "surfs/missing");
    EXPECT_TRUE(AssetExists(dir / "surfs/TREE_lod0"));
    EXPECT_FALSE(FileExists(dir / "surfs/TREE_lod0"));
    // A directory is no file, whatever its letter case.
    EXPECT_FALSE(AssetExists(dir / "surfs/folder"));
    EXPECT_FALSE(AssetExists(dir / "surfs/FOLDER"));
    EXPECT_FALSE(ReadFileBytes(dir / "surfs/folder"));
}

TEST(FileIo, ReadsWholeFiles) {
    ScratchFolder dir;
    std::string text(200000, 'q');
    test::WriteText(dir / "f", text);
    auto bytes = ReadFileBytes(dir / "f");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), text);
    EXPECT_FALSE(ReadFileBytes(dir / "none"));
}

TEST(TextFile, NothingShowsInItsFolderUntilItIsComplete) {
    // A run killed while writing leaves no file behind: until Commit the file has no name.
    // Where a file stood, it stays whole until it is replaced; where none stood, the new one
    // appears complete.
    for (const bool oldFile : {true, false}) {
        ScratchFolder dir;
        if (oldFile) test::WriteText(dir / "out.obj", "old");
        const std::vector<std::string> before =
            oldFile ? std::vector<std::string>{"out.obj"} : std::vector<std::string>{};
        {
            TextFile out;
            ASSERT_TRUE(out.Open(dir / "out.obj"));
            out.Write(std::string(3 << 20, 'x')); // more than its buffer holds, so some is written
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                names.push_back(entry.path().filename().string());
            EXPECT_EQ(names, before) << oldFile;
            if (oldFile) {
                EXPECT_EQ(test::ReadText(dir / "out.obj"), "old");
            }
            ASSERT_TRUE(out.Commit());
        }
        EXPECT_EQ(std::filesystem::file_size(dir / "out.obj"), size_t(3) << 20) << oldFile;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << oldFile;
    }
}

TEST(ReadFileBytes, RefusesWhatIsNoRegularFileOrTooLarge) {
    ScratchFolder dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_FALSE(ReadFileBytes(dir / "fifo")); // would wait for a writer
    EXPECT_FALSE(ReadFileBytes("/dev/zero"));  // would never end
    test::WriteText(dir / "big", std::string(2000, 'x'));
    auto big = ReadFileBytes(dir / "big", 1000);
    ASSERT_FALSE(big);
    EXPECT_NE(big.error().find("too large"), std::string::npos) << big.error();
    EXPECT_TRUE(ReadFileBytes(dir / "big", 2000));
    for (const char* name : {"../x", "a/b", "a\\b", ".", "..", "", "C:x"})
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    for (const char* name : {"weapon_g36m203 _lod21", "~x", "a..b", "1:2"})
        EXPECT_TRUE(IsPlainFileName(name)) << name;
}

TEST(FileIo, KeptListingsGiveWhatFreshOnesGive) {
    // Within a lookup scope a folder is read once; the answers stay those of a fresh read.
    ScratchFolder dir;
    test::WriteText(dir / "f/Mesh_LOD0", "x");
    test::WriteText(dir / "f/exact", "x");
    test::WriteText(dir / "f/EXACT", "x");
    test::WriteText(dir / "f/Twin", "x");
    test::WriteText(dir / "f/tWIN", "x");
    std::filesystem::create_directories(dir / "f/sub");
    std::filesystem::create_symlink(dir / "f/exact", dir / "f/link");
    struct Case {
        const char* asked;
        const char* found; // null: the path as asked, no file there
        bool exists;
    } cases[] = {
        {"mesh_lod0", "Mesh_LOD0", true}, // letter case folded
        {"exact", "exact", true},         // the exact name first
        {"Exact", "EXACT", true},         // else the first in byte order
        {"twin", "Twin", true},           // two names differing in case: the same wins every time
        {"TWIN", "Twin", true},           {"LINK", "link", true}, // a link to a regular file counts as one
        {"Sub", nullptr, false},          {"missing", nullptr, false},
    };
    for (int pass = 0; pass < 2; ++pass) {
        std::optional<AssetLookupScope> scope;
        if (pass == 1) scope.emplace();
        for (int twice = 0; twice < 2; ++twice)
            for (const Case& c : cases) {
                const std::string asked = dir / (std::string("f/") + c.asked);
                EXPECT_EQ(ResolveAssetPath(asked), c.found ? dir / (std::string("f/") + c.found) : asked)
                    << c.asked << " pass " << pass;
                EXPECT_EQ(AssetExists(asked), c.exists) << c.asked << " pass " << pass;
            }
    }

    // A file that appears is seen after the listings are forgotten (or the scope ends).
    AssetLookupScope scope;
    EXPECT_FALSE(AssetExists(dir / "f/later"));
    test::WriteText(dir / "f/LATER", "x");
    EXPECT_FALSE(AssetExists(dir / "f/later"));
    ForgetAssetListings();
    EXPECT_EQ(ResolveAssetPath(dir / "f/later"), dir / "f/LATER");
}

TEST(FileIo, RecentFilesAreReadOncePerThreadWithinAScope) {
    ScratchFolder dir;
    auto read = [&](const std::string& name) {
        auto bytes = ReadRecentFile(dir / name, 1 << 20);
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? std::string(bytes.value()->begin(), bytes.value()->end()) : std::string();
    };
    // Outside a scope every read sees the file as it is.
    test::WriteText(dir / "mesh", "one");
    EXPECT_EQ(read("mesh"), "one");
    test::WriteText(dir / "mesh", "two");
    EXPECT_EQ(read("mesh"), "two");
    {
        AssetLookupScope scope;
        EXPECT_EQ(read("mesh"), "two");
        test::WriteText(dir / "mesh", "three");
        EXPECT_EQ(read("mesh"), "two"); // kept for this thread
        std::string other;
        std::thread([&] { other = read("mesh"); }).join();
        EXPECT_EQ(other, "three");    // another thread reads for itself
        for (int i = 0; i < 8; ++i) { // the last eight files are kept, the older ones read again
            test::WriteText(dir / ("other" + std::to_string(i)), "x");
            read("other" + std::to_string(i));
        }
        EXPECT_EQ(read("mesh"), "three");
        test::WriteText(dir / "mesh", "four");
        ForgetAssetListings();
        EXPECT_EQ(read("mesh"), "four");
        test::WriteText(dir / "mesh", "five");
    }
    EXPECT_EQ(read("mesh"), "five"); // a scope's end forgets them
    {
        AssetLookupScope scope; // and a new scope starts afresh
        EXPECT_EQ(read("mesh"), "five");
    }
    auto missing = ReadRecentFile(dir / "none", 100);
    EXPECT_FALSE(missing);
}
