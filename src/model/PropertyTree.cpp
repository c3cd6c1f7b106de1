#include "PropertyTree.h"

#include "FileIo.h"
#include "Material.h"
#include "ModelFactory.h"
#include "NumberFormat.h"
#include "XmodelCoD2.h"
#include "XmodelCoD4.h"
#include "XmodelCoDBO.h"
#include "XmodelUO.h"

#include <algorithm>

namespace corvane {

namespace {

int FileImage(const std::string& path) {
    return AssetExists(path) ? TreeItem::Present : TreeItem::Missing;
}

void AddImageItem(TreeItem& parent, const std::string& text, const std::string& imageName,
                  const std::string& imagesFolder) {
    TreeItem& item = parent.Add(text, FileImage(imagesFolder + imageName));
    // The images "Convert to DDS" applies to stand out.
    item.bold = imageName.find(".iwi") != std::string::npos && item.image == TreeItem::Present;
}

void AddMaterials(TreeItem& materialsItem, const XmodelLod& lod, const std::string& workingFolder,
                  bool showMaps) {
    const std::string imagesFolder = workingFolder + "/images/";
    for (const CMaterial& material : lod.materials) {
        if (FindItem(materialsItem, material.name)) continue;
        TreeItem& item =
            materialsItem.Add(material.name, FileImage(workingFolder + "/materials/" + material.name));
        if (item.image != TreeItem::Present) continue;
        if (!showMaps) {
            std::string colour = material.GetColorMap();
            if (!colour.empty()) AddImageItem(item, colour, colour, imagesFolder);
            continue;
        }
        for (const auto& [mapName, imageName] : material.maps)
            if (!imageName.empty()) AddImageItem(item, mapName + ": " + imageName, imageName, imagesFolder);
    }
}

// Version 14: each material name once, in first-seen order, marked by its file in skins.
void AddSkins(TreeItem& materialsItem, const XmodelLod& lod, const std::string& workingFolder) {
    std::vector<std::string> seen;
    for (const CMaterial& material : lod.materials) {
        if (std::find(seen.begin(), seen.end(), material.name) != seen.end()) continue;
        seen.push_back(material.name);
        materialsItem.Add(material.name, FileImage(workingFolder + "/skins/" + material.name));
    }
}

} // namespace

TreeItem& TreeItem::Add(std::string childText, int childImage) {
    TreeItem& child = children.emplace_back();
    child.text = std::move(childText);
    child.image = childImage;
    return child;
}

const TreeItem* FindItem(const TreeItem& start, const std::string& text) {
    if (start.text == text) return &start;
    for (const TreeItem& child : start.children)
        if (const TreeItem* found = FindItem(child, text)) return found;
    return nullptr;
}

bool CDecodeCoD::Build(CXmodel& model, TreeItem& root, const std::string& modelFolder,
                       const std::string& fileName, std::string* failure) {
    model.Open(modelFolder, fileName);
    if (!model.LoadDescriptor()) {
        if (failure) *failure = model.failure();
        return false;
    }
    const std::string workingFolder = modelFolder + "/..";
    const int version = model.version;

    // root.children: [0] "Tags", [1] "Surfaces"; "Physics" goes between them.
    if ((version == 25 || version == 62) &&
        (!model.physicsPreset.empty() || !model.physicsConstraints.empty())) {
        TreeItem physics;
        physics.text = "Physics";
        if (!model.physicsPreset.empty()) physics.Add("Preset = " + model.physicsPreset, TreeItem::Info);
        if (!model.physicsConstraints.empty())
            physics.Add("Constraints = " + model.physicsConstraints, TreeItem::Info);
        if (version == 62 && !model.boSpecific.empty())
            physics.Add("CoD BO Specific = " + model.boSpecific, TreeItem::Info);
        root.children.insert(root.children.begin() + 1, std::move(physics));
    }
    TreeItem& tags = root.children.front();
    TreeItem& surfaces = root.children.back();

    std::string skeletonName = model.lods.empty() ? std::string() : model.lods[0].meshFileName;
    TreeItem& skeletonItem =
        tags.Add(skeletonName, FileImage(workingFolder + "/xmodelparts/" + skeletonName));
    model.LoadParts();
    for (const XmodelBone& bone : model.skeleton.bones)
        skeletonItem.Add(bone.name);

    bool allMeshFiles = true;
    for (int i = 0; i < model.lodCount; ++i) {
        const XmodelLod& lod = model.lods[i];
        if (!lod.present) continue;
        TreeItem& lodItem =
            surfaces.Add(lod.meshFileName, FileImage(workingFolder + "/xmodelsurfs/" + lod.meshFileName));
        lodItem.bold = true;
        lodItem.data = i;
        allMeshFiles = allMeshFiles && lodItem.image == TreeItem::Present;
        if (i == model.collisionLod) lodItem.Add("Collision LOD", TreeItem::CollisionInfo);
        lodItem.Add(Format("LOD Distance = %.2f", lod.distance), TreeItem::Info);
        TreeItem& materials = lodItem.Add("Materials");
        if (version == 14)
            AddSkins(materials, lod, workingFolder);
        else
            AddMaterials(materials, lod, workingFolder, showMaps);
    }
    return allMeshFiles;
}

bool CDecodeCoD2::BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                            const ModelSettings& settings, std::string* failure) {
    CXmodelCoD2 model(settings);
    return Build(model, root, modelFolder, fileName, failure);
}

bool CDecodeCoD4::BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                            bool isCoD5, const ModelSettings& settings, std::string* failure) {
    CXmodelCoD4 model(isCoD5, settings);
    return Build(model, root, modelFolder, fileName, failure);
}

bool CDecodeCoDBO::BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                             const ModelSettings& settings, std::string* failure) {
    CXmodelCoDBO model(settings);
    return Build(model, root, modelFolder, fileName, failure);
}

bool CDecodeUO::BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                          const ModelSettings& settings, std::string* failure) {
    CXmodelUO model(settings);
    return Build(model, root, modelFolder, fileName, failure);
}

void ExpandTree(TreeItem& item) {
    if (item.children.empty()) return; // nothing to expand, so no notification either
    if (item.image == TreeItem::Branch) item.image = TreeItem::BranchExpanded;
    for (TreeItem& child : item.children) {
        // The skeleton file keeps its tags folded, and so does "Physics".
        bool keepFolded = item.text == "Tags" || child.text == "Physics";
        if (!keepFolded) ExpandTree(child);
    }
}

TreeItem BuildPropertyTree(const std::string& modelFolder, const std::string& fileName,
                           const TreeOptions& options, std::string* failure) {
    TreeItem root;
    root.text = fileName;
    root.Add("Tags");
    root.Add("Surfaces");
    const std::string path = modelFolder + "/" + fileName;
    int versionByte = ReadVersionByte(path);
    switch (versionByte) {
    case 14:
        CDecodeUO().BuildTree(root, modelFolder, fileName, options.settings, failure);
        break;
    case 20:
        CDecodeCoD2(options.showMaps).BuildTree(root, modelFolder, fileName, options.settings, failure);
        break;
    case 25:
        CDecodeCoD4(options.showMaps)
            .BuildTree(root, modelFolder, fileName, options.isCoD5, options.settings, failure);
        break;
    case 62:
        CDecodeCoDBO(options.showMaps).BuildTree(root, modelFolder, fileName, options.settings, failure);
        break;
    default:
        if (failure)
            *failure = versionByte < 0 ? "Cannot read " + path + "."
                                       : path + " is an xmodel of version " + std::to_string(versionByte) +
                                             ", which is not supported.";
        return root; // nothing expanded
    }
    ExpandTree(root);
    return root;
}

} // namespace corvane
