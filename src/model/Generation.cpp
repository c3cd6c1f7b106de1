/*
 * Keeps one constant table with a row of traits for each model version, so that code elsewhere can
 * ask a row what a version does instead of testing version numbers. Besides plain values, a row
 * holds two function pointers, one that makes the model object and one that fills a property tree;
 * the small adapters at the top give differing constructors and decoders the one signature those
 * pointers need. The lookups below walk the table and hand out pointers or references into it,
 * which stay valid for the whole run and are not the caller's to free. A separate row stands in
 * for an unknown version and is not part of the table, so no walk meets it.
 */
#include "Generation.h"

#include "PropertyTree.h"
#include "XmodelCoD2.h"
#include "XmodelCoD4.h"
#include "XmodelCoDBO.h"
#include "XmodelUO.h"

namespace corvane {

namespace {

// The unnamed flag is ignored; it is there so that each instance fits the same pointer type as
// CreateCoD4.
template <class Model> std::unique_ptr<CXmodel> Create(bool, const ModelSettings& settings) {
    return std::make_unique<Model>(settings);
}

// One row serves both CoD4 and CoD5, so the flag must reach the model's constructor to tell them
// apart.
std::unique_ptr<CXmodel> CreateCoD4(bool isCoD5, const ModelSettings& settings) {
    return std::make_unique<CXmodelCoD4>(isCoD5, settings);
}

// Of the options only the settings are used here: showMaps and isCoD5 have no effect on this
// version's tree.
Result<bool> BuildTreeUO(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                         const TreeOptions& options) {
    return CDecodeUO().BuildTree(root, modelFolder, fileName, options.settings);
}

// The decoder is a temporary that lives just for this call; the tree is built into the caller's
// root.
Result<bool> BuildTreeCoD2(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                           const TreeOptions& options) {
    return CDecodeCoD2(options.showMaps).BuildTree(root, modelFolder, fileName, options.settings);
}

// The one adapter that passes isCoD5 on, since its row covers two games.
Result<bool> BuildTreeCoD4(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                           const TreeOptions& options) {
    return CDecodeCoD4(options.showMaps)
        .BuildTree(root, modelFolder, fileName, options.isCoD5, options.settings);
}

Result<bool> BuildTreeCoDBO(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                            const TreeOptions& options) {
    return CDecodeCoDBO(options.showMaps).BuildTree(root, modelFolder, fileName, options.settings);
}

// clang-format off
const Generation kGenerations[] = {
    {
        .version = kVersionUO, .name = "UO", .games = "CoD and CoD:UO",
        .lodSlots = 3, .triangleStrips = true, .hitBoxesInSkeleton = true, .materialsAreSkins = true,
        .hasPhysics = false, .hasBoSpecific = false,
        .materialUnusedBytes = 40, .materialStateBitsOffset = 0,
        .archivePrefix = "pak", .archiveSuffix = ".pk3", .hasRawFolder = false,
        .gameKey = "CoD", .cod5GameKey = nullptr,
        .exportsMaya = false, .exportsX = false, .mayaBindKeepsRotation = false,
        .objLodPolicy = ObjLodPolicy::LoadsItself,
        .attaches = false,
        .previewKind = PreviewKind::UO,
        .create = Create<CXmodelUO>, .buildTree = BuildTreeUO,
    },
    {
        .version = kVersionCoD2, .name = "CoD2", .games = "CoD2",
        .lodSlots = 4, .triangleStrips = false, .hitBoxesInSkeleton = false, .materialsAreSkins = false,
        .hasPhysics = false, .hasBoSpecific = false,
        .materialUnusedBytes = 44, .materialStateBitsOffset = 0x2c,
        .archivePrefix = "iw_", .archiveSuffix = ".iwd", .hasRawFolder = false,
        .gameKey = "CoD2", .cod5GameKey = nullptr,
        .exportsMaya = true, .exportsX = false, .mayaBindKeepsRotation = true,
        .objLodPolicy = ObjLodPolicy::MtlFirst,
        .attaches = false,
        .previewKind = PreviewKind::CoD2,
        .create = Create<CXmodelCoD2>, .buildTree = BuildTreeCoD2,
    },
    {
        .version = kVersionCoD4, .name = "CoD4", .games = "CoD4 and CoD5",
        .lodSlots = 4, .triangleStrips = false, .hitBoxesInSkeleton = false, .materialsAreSkins = false,
        .hasPhysics = true, .hasBoSpecific = false,
        .materialUnusedBytes = 40, .materialStateBitsOffset = 0x28,
        .archivePrefix = "iw_", .archiveSuffix = ".iwd", .hasRawFolder = true,
        .gameKey = "CoD4", .cod5GameKey = "CoD5",
        .exportsMaya = true, .exportsX = true, .mayaBindKeepsRotation = false,
        .objLodPolicy = ObjLodPolicy::StopAtFailed,
        .attaches = true,
        .previewKind = PreviewKind::CoD4,
        .create = CreateCoD4, .buildTree = BuildTreeCoD4,
    },
    {
        .version = kVersionCoDBO, .name = "CoDBO", .games = "CoD BO",
        .lodSlots = 4, .triangleStrips = false, .hitBoxesInSkeleton = false, .materialsAreSkins = false,
        .hasPhysics = true, .hasBoSpecific = true,
        .materialUnusedBytes = 40, .materialStateBitsOffset = 0x28,
        .archivePrefix = "iw_", .archiveSuffix = ".iwd", .hasRawFolder = true,
        .gameKey = "CoDBO", .cod5GameKey = nullptr,
        .exportsMaya = true, .exportsX = true, .mayaBindKeepsRotation = false,
        .objLodPolicy = ObjLodPolicy::StopAtFailed,
        .attaches = true,
        .previewKind = PreviewKind::CoDBO,
        .create = Create<CXmodelCoDBO>, .buildTree = BuildTreeCoDBO,
    },
};
// clang-format on

const Generation kNoGeneration = {
    .version = ModelVersion(0),
    .name = "",
    .games = "",
    .lodSlots = 4,
    .triangleStrips = false,
    .hitBoxesInSkeleton = false,
    .materialsAreSkins = false,
    .hasPhysics = false,
    .hasBoSpecific = false,
    .materialUnusedBytes = 40,
    .materialStateBitsOffset = 0,
    .archivePrefix = "iw_",
    .archiveSuffix = ".iwd",
    .hasRawFolder = false,
    .gameKey = nullptr,
    .cod5GameKey = nullptr,
    .exportsMaya = false,
    .exportsX = false,
    .mayaBindKeepsRotation = false,
    .objLodPolicy = ObjLodPolicy::StopAtFailed,
    .attaches = false,
    .previewKind = PreviewKind::None,
    .create = nullptr,
    .buildTree = nullptr,
};

} // namespace

std::span<const Generation> Generations() {
    return kGenerations;
}

// Matches the version exactly and answers null when no row has it, so the result must be tested
// before use.
const Generation* FindGeneration(int versionByte) {
    for (const Generation& generation : kGenerations)
        if (generation.version == versionByte) return &generation;
    return nullptr;
}

const Generation& GenerationOrNone(int versionByte) {
    const Generation* generation = FindGeneration(versionByte);
    return generation ? *generation : kNoGeneration;
}

const Generation* GenerationUpTo(int versionByte) {
    const Generation* found = nullptr;
    // The last row that passes wins, so this gives the nearest version at or below the one asked
    // for only while the rows stand in ascending order of version. A version below all rows leaves
    // null.
    for (const Generation& generation : kGenerations)
        if (generation.version <= versionByte) found = &generation;
    return found;
}

// Gives CoD, CoD2, CoD4, CoD5, CoDBO, in that order. Every table row must have a gameKey, as a
// null one cannot be made into a string; cod5GameKey may be null and is then skipped.
std::vector<std::string> GameFolderKeys() {
    std::vector<std::string> keys;
    for (const Generation& generation : kGenerations) {
        keys.push_back(generation.gameKey);
        if (generation.cod5GameKey) keys.push_back(generation.cod5GameKey);
    }
    return keys;
}

// Lists the version numbers of the rows that has accepts, for use in a sentence. A test of
// exportsX picks the CoD4 and CoDBO rows and gives their two numbers joined by " and "; a test
// that no row passes gives an empty text. Being a plain function pointer, has can be a lambda only
// if it captures nothing.
std::string VersionsWhere(bool (*has)(const Generation&)) {
    std::string listed;
    for (const Generation& generation : kGenerations) {
        if (!has(generation)) continue;
        if (!listed.empty()) listed += " and ";
        listed += std::to_string(generation.version);
    }
    return listed;
}

// True for exact table versions only: a number between two rows is refused here, though
// GenerationUpTo answers it with a lower row.
bool IsModelVersion(int version) {
    return FindGeneration(version) != nullptr;
}

} // namespace corvane
