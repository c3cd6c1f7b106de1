// The generation table: every row makes its own model class, and the rows answer for the
// version bytes that no reader takes as the commands expect.

#include "model/Generation.h"
#include "model/ModelFactory.h"
#include "model/Xmodel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvane;

TEST(Generation, EachRowMakesItsOwnModelClass) {
    std::vector<int> versions;
    for (const Generation& generation : Generations()) {
        versions.push_back(generation.version);
        // The row comes back by address, so FindGeneration has to point into the table itself; a
        // copy of the row would fail here.
        EXPECT_EQ(FindGeneration(generation.version), &generation);
        for (bool isCoD5 : {false, true}) {
            std::unique_ptr<CXmodel> model = CreateModel(generation.version, isCoD5, {});
            ASSERT_TRUE(model) << generation.version;
            EXPECT_EQ(model->generation(), &generation);
            EXPECT_EQ(model->previewKind(), generation.previewKind);
        }
    }
    // The versions are pinned in table order, so adding, dropping or moving a row means changing
    // this list as well.
    EXPECT_EQ(versions, (std::vector<int>{14, 20, 25, 62}));
    EXPECT_FALSE(CreateModel(21, false, {}));
    EXPECT_EQ(FindGeneration(-1), nullptr);
    // Even 99, which has no row, gives something that can be read: its create is null, and a
    // caller can test that.
    EXPECT_EQ(GenerationOrNone(99).create, nullptr);
}

TEST(Generation, UnknownBytesFallInTheEraBelowThem) {
    const struct {
        int versionByte;
        int era; // 0: none
    } cases[] = {{-1, 0},  {0, 0},   {13, 0},  {14, 14}, {19, 14},
                 {20, 20}, {24, 20}, {30, 25}, {62, 62}, {255, 62}};
    // A byte between two rows takes the lower one: 24 gives 20 and 30 gives 25. Below 14 there is
    // no era, while 255 still gives 62.
    for (const auto& c : cases) {
        const Generation* era = GenerationUpTo(c.versionByte);
        EXPECT_EQ(era ? int(era->version) : 0, c.era) << c.versionByte;
    }
}

TEST(Generation, RowsAnswerWhatTheCommandsAsk) {
    EXPECT_EQ(VersionsWhere([](const Generation& g) { return g.exportsX; }), "25 and 62");
    EXPECT_EQ(VersionsWhere([](const Generation& g) { return g.exportsMaya; }), "20 and 25 and 62");
    EXPECT_EQ(GameFolderKeys(), (std::vector<std::string>{"CoD", "CoD2", "CoD4", "CoD5", "CoDBO"}));
    EXPECT_EQ(FindGeneration(14)->ArchiveMask(), "pak*.pk3");
    EXPECT_EQ(FindGeneration(62)->ArchiveMask(), "iw_*.iwd");
    EXPECT_STREQ(FindGeneration(14)->TextureFolder(), "skins");
    EXPECT_STREQ(FindGeneration(20)->TextureFolder(), "images");
}
