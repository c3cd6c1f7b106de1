#pragma once
// The structure of a model as a tree of plain data: skeleton
// file and tags, physics names, and per LOD the mesh file, distance, materials and the images
// they use, every file marked present or missing. No mesh file is read.

#include "Reporter.h"
#include "Result.h"

#include <string>
#include <vector>

namespace corvane {

class CXmodel;

struct TreeItem {
    // What an item stands for. The programs that show the tree choose pictures, emphasis and
    // which branches start open from it; commands choose whether they apply.
    enum class Kind {
        Model,         // the root: the descriptor
        Heading,       // "Tags", "Surfaces", "Materials"
        Physics,       // the physics names' heading
        SkeletonFile,  // the skeleton file (xmodelparts), holding the tags
        Tag,           // a bone
        MeshFile,      // a LOD's mesh file (xmodelsurfs); data is the LOD index
        Material,      // a material file (materials)
        Skin,          // a version 14 material: a texture in skins
        Image,         // a texture a material uses (images)
        Info,          // an information line
        CollisionInfo, // "Collision LOD"
    };

    std::string text;
    Kind kind = Kind::Heading;
    std::string fileName; // items that stand for a file: its name in its folder
    bool present = false; // items that stand for a file: whether the file is there
    int data = 0;         // the LOD index on mesh-file items
    std::vector<TreeItem> children;

    TreeItem& Add(std::string childText, Kind childKind, bool childPresent = false);
    // Whether the item stands for a file, present or missing.
    bool IsFile() const;
};

struct TreeOptions {
    bool showMaps = true; // "Show material maps in tree"
    bool isCoD5 = false;
    ModelSettings settings;
};

// The items of the tree that stand for files, each before its children (the order "Retrieve
// all files" walks them in).
std::vector<TreeItem*> FileItems(TreeItem& root);

// The item whose text equals text exactly: start itself, else the first match depth first.
const TreeItem* FindItem(const TreeItem& start, const std::string& text);

// The shared part of the generation builders.
class CDecodeCoD {
  public:
    explicit CDecodeCoD(bool showMaps) : showMaps(showMaps) {}
    virtual ~CDecodeCoD() = default;

  protected:
    // Opens the model and reads its descriptor, then fills the tree; LoadParts runs after the
    // skeleton file item is made. root holds "Tags" and "Surfaces"; modelFolder is the working
    // folder's xmodel folder. Fails when the descriptor yields no LOD list; otherwise tells
    // whether every listed mesh file is there.
    Result<bool> Build(CXmodel& model, TreeItem& root, const std::string& modelFolder,
                       const std::string& fileName);

    bool showMaps;
};

class CDecodeCoD2 : public CDecodeCoD { // version 20
  public:
    using CDecodeCoD::CDecodeCoD;
    Result<bool> BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                           const ModelSettings& settings);
};

class CDecodeCoD4 : public CDecodeCoD { // version 25
  public:
    using CDecodeCoD::CDecodeCoD;
    Result<bool> BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                           bool isCoD5, const ModelSettings& settings);
};

class CDecodeCoDBO : public CDecodeCoD { // version 62
  public:
    using CDecodeCoD::CDecodeCoD;
    Result<bool> BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                           const ModelSettings& settings);
};

class CDecodeUO : public CDecodeCoD { // version 14: the materials are the skins' names
  public:
    CDecodeUO() : CDecodeCoD(false) {}
    Result<bool> BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                           const ModelSettings& settings);
};

// The root, "Tags" and "Surfaces" of the descriptor fileName, with nothing in them: what is
// shown of a descriptor that cannot be read.
TreeItem BareTree(const std::string& fileName);

// The tree of an XMODEL_EXPORT file (fileName in folder): its bones as a hierarchy, the counts
// of its vertices and triangles, its objects and its materials with their images.
Result<TreeItem> BuildXmodelExportTree(const std::string& folder, const std::string& fileName);

// The tree of the descriptor fileName in modelFolder (the working folder's xmodel folder).
// Fails, telling why, when the descriptor cannot be read or is of no model version.
Result<TreeItem> BuildPropertyTree(const std::string& modelFolder, const std::string& fileName,
                                   const TreeOptions& options);

} // namespace corvane
