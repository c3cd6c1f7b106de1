#pragma once
// The model generations as one table: everything that differs between versions 14, 20, 25
// and 62 outside the readers' own layouts stands in a generation's row. Callers look the row
// up by the descriptor's version byte and never switch on the version themselves.
//
// A new generation is a reader file (the CXmodel and CXmodelSurface classes of its layout),
// a row in Generation.cpp, a tree builder in PropertyTree, and its fixture writer, test and
// fuzz target.

#include "ModelVersion.h"
#include "Result.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class CXmodel;
struct ModelSettings;
struct TreeItem;
struct TreeOptions;
enum class PreviewKind;

// How the OBJ export goes on when one of the generation's LODs does not load.
enum class ObjLodPolicy {
    LoadsItself,  // the writer loads the LOD (triangle strips); a LOD that fails is skipped
    MtlFirst,     // the MTL file is written before the LOD loads; a LOD that fails is skipped
    StopAtFailed, // the export stops at the first LOD that fails, without a tag report
};

struct Generation {
    ModelVersion version;
    const char* name;  // the generation in class names: CXmodelUO, CDecodeUO
    const char* games; // "CoD and CoD:UO"

    // Descriptor and meshes.
    int lodSlots;            // LOD entries in the descriptor
    bool triangleStrips;     // meshes hold strips (every index after the second a triangle)
    bool hitBoxesInSkeleton; // a hit box after every bone name of the skeleton file, none in the descriptor
    bool materialsAreSkins;  // materials are texture names in "skins", with no material file
    bool hasPhysics;         // the descriptor names a physics preset and constraints
    bool hasBoSpecific;      // ... and a third, game-specific name
    int materialUnusedBytes; // material files: the block after the two name offsets that is passed over
    int materialStateBitsOffset; // ... where the state bits (alpha mode, culling) lie in the file; 0: none

    // The game's own files, for retrieval.
    const char* archivePrefix; // archives in main: "<prefix>*<suffix>", in name order
    const char* archiveSuffix;
    bool hasRawFolder;       // the game ships a raw folder that files are copied from
    const char* gameKey;     // the game folder setting
    const char* cod5GameKey; // the game folder for CoD5 files (version 25), else null

    // Exports and preview.
    bool exportsMaya;
    bool exportsX;
    bool mayaBindKeepsRotation; // joints carry their rotation while a rigid mesh is bound to them
    ObjLodPolicy objLodPolicy;
    bool attaches; // models join as the game attaches them (--attach, characters)
    PreviewKind previewKind;

    // A fresh model of the generation's class.
    std::unique_ptr<CXmodel> (*create)(bool isCoD5, const ModelSettings& settings);
    // The generation's tree builder; tells whether every listed mesh file is there.
    Result<bool> (*buildTree)(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                              const TreeOptions& options);

    // "pak*.pk3": the archives' names as a pattern.
    std::string ArchiveMask() const { return std::string(archivePrefix) + "*" + archiveSuffix; }
    // The subfolder of the working folder that holds the textures materials name.
    const char* TextureFolder() const { return materialsAreSkins ? "skins" : "images"; }
};

// Every generation, oldest first.
std::span<const Generation> Generations();

// The generation of a version byte; null for any other value.
const Generation* FindGeneration(int versionByte);

// The row of a version byte; for any other value a row with no features and no classes.
const Generation& GenerationOrNone(int versionByte);

// The generation a version byte falls in: the newest at or below it; null below the oldest.
// A version byte that no reader takes is judged by it where a command only looks at the era.
const Generation* GenerationUpTo(int versionByte);

// The names of the game folder settings the generations use, in table order.
std::vector<std::string> GameFolderKeys();

// "25 and 62": the versions of the generations for which has(generation) holds.
std::string VersionsWhere(bool (*has)(const Generation&));

} // namespace corvane
