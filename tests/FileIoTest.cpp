/*
 * Looks up and reads files in a scratch folder to pin down how asset names resolve regardless of
 * letter case, while FileExists stays exact and directories never count as files.
 */
#include "TestSupport.h"

#include "model/FileIo.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    // Both "exact" and "EXACT" match here, and "E" (0x45) sorts before "e" (0x65).
    EXPECT_EQ(ResolveAssetPath(dir / "surfs/Exact"), dir / "surfs/EXACT"); // first in byte order
    // A name without a match comes back unchanged, so the caller can report the path it asked for.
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
