#pragma once
// The structure of a model as the workbench's tree shows it, built as plain data: skeleton
// file and tags, physics names, and per LOD the mesh file, distance, materials and the images
// they use, every file marked present or missing. No mesh file is read.

#include "Reporter.h"

#include <string>
#include <vector>

namespace corvane {

class CXmodel;

struct TreeItem {
    // The picture of an item, which is also the kind mark the commands test.
    enum Image { Branch = 0, Present = 1, Missing = 2, BranchExpanded = 3, Info = 4, CollisionInfo = 5 };

    std::string text;
    int image = Branch;
    bool bold = false;
    int data = 0; // the LOD index on mesh-file items
    std::vector<TreeItem> children;

    TreeItem& Add(std::string childText, int childImage = Branch);
};

struct TreeOptions {
    bool showMaps = true; // "Show material maps in tree"
    bool isCoD5 = false;
    ModelSettings settings;
};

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
    // folder's xmodel folder. False when the descriptor yields no LOD list or a listed mesh
    // file is missing.
    bool Build(CXmodel& model, TreeItem& root, const std::string& modelFolder, const std::string& fileName,
               std::string* failure);

    bool showMaps;
};

class CDecodeCoD2 : public CDecodeCoD { // version 20
  public:
    using CDecodeCoD::CDecodeCoD;
    bool BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                   const ModelSettings& settings, std::string* failure = nullptr);
};

class CDecodeCoD4 : public CDecodeCoD { // version 25
  public:
    using CDecodeCoD::CDecodeCoD;
    bool BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName, bool isCoD5,
                   const ModelSettings& settings, std::string* failure = nullptr);
};

class CDecodeCoDBO : public CDecodeCoD { // version 62
  public:
    using CDecodeCoD::CDecodeCoD;
    bool BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                   const ModelSettings& settings, std::string* failure = nullptr);
};

class CDecodeUO : public CDecodeCoD { // version 14: the materials are the skins' names
  public:
    CDecodeUO() : CDecodeCoD(false) {}
    bool BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                   const ModelSettings& settings, std::string* failure = nullptr);
};

// Expands the tree as the workbench does after building it: every branch except the
// skeleton file item and "Physics"; expanded branches show BranchExpanded.
void ExpandTree(TreeItem& item);

// The tree of the descriptor fileName in modelFolder (the working folder's xmodel folder),
// expanded. A version no builder handles leaves the bare root, "Tags" and "Surfaces", and so
// does a descriptor that cannot be read; failure then tells why.
TreeItem BuildPropertyTree(const std::string& modelFolder, const std::string& fileName,
                           const TreeOptions& options, std::string* failure = nullptr);

} // namespace corvane
