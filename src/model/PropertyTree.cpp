#include "PropertyTree.h"

#include "FileIo.h"
#include "ModelFactory.h"
#include "NumberFormat.h"
#include "XmodelCoD4.h"

namespace corvane {

namespace {

int FileImage(const std::string& path) { return AssetExists(path) ? TreeItem::Present : TreeItem::Missing; }

void AddImageItem(TreeItem& parent, const std::string& text, const std::string& imageName,
                  const std::string& imagesFolder) {
    TreeItem& item = parent.Add(text, FileImage(imagesFolder + imageName));
    // The images "Convert to DDS" applies to stand out.
    item.bold = imageName.find(".iwi") != std::string::npos && item.image == TreeItem::Present;
}

void AddMaterials(TreeItem& materialsItem, const XmodelLod& lod, const std::string& workingFolder, bool showMaps) {
    const std::string imagesFolder = workingFolder + "/images/";
    for (const CMaterial& material : lod.materials) {
        if (FindItem(materialsItem, material.name)) continue;
        TreeItem& item = materialsItem.Add(material.name, FileImage(workingFolder + "/materials/" + material.name));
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

bool CDecodeCoD::BuildFromModel(CXmodel& model, TreeItem& root, const std::string& workingFolder, bool hasPhysics) {
    // root.children: [0] "Tags", [1] "Surfaces"; "Physics" goes between them.
    if (hasPhysics && (!model.physicsPreset.empty() || !model.physicsConstraints.empty())) {
        TreeItem physics;
        physics.text = "Physics";
        if (!model.physicsPreset.empty()) physics.Add("Preset = " + model.physicsPreset, TreeItem::Info);
        if (!model.physicsConstraints.empty()) physics.Add("Constraints = " + model.physicsConstraints, TreeItem::Info);
        if (model.version == 62 && !model.boSpecific.empty())
            physics.Add("CoD BO Specific = " + model.boSpecific, TreeItem::Info);
        root.children.insert(root.children.begin() + 1, std::move(physics));
    }
    TreeItem& tags = root.children.front();
    TreeItem& surfaces = root.children.back();

    std::string skeletonName = model.lods.empty() ? std::string() : model.lods[0].meshFileName;
    TreeItem& skeletonItem = tags.Add(skeletonName, FileImage(workingFolder + "/xmodelparts/" + skeletonName));
    model.LoadParts();
    for (const XmodelBone& bone : model.skeleton.bones) skeletonItem.Add(bone.name);

    bool allMeshFiles = true;
    for (int i = 0; i < model.lodCount; ++i) {
        const XmodelLod& lod = model.lods[i];
        if (!lod.present) continue;
        TreeItem& lodItem = surfaces.Add(lod.meshFileName, FileImage(workingFolder + "/xmodelsurfs/" + lod.meshFileName));
        lodItem.bold = true;
        lodItem.data = i;
        allMeshFiles = allMeshFiles && lodItem.image == TreeItem::Present;
        if (i == model.collisionLod) lodItem.Add("Collision LOD", TreeItem::CollisionInfo);
        lodItem.Add(Format("LOD Distance = %.2f", lod.distance), TreeItem::Info);
        AddMaterials(lodItem.Add("Materials"), lod, workingFolder, showMaps);
    }
    return allMeshFiles;
}

bool CDecodeCoD4::BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                            bool isCoD5, const ModelSettings& settings, std::string* failure) {
    CXmodelCoD4 model(isCoD5, settings);
    model.Open(modelFolder, fileName);
    if (!model.LoadDescriptor()) {
        if (failure) *failure = model.failure();
        return false;
    }
    return BuildFromModel(model, root, modelFolder + "/..", true);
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

TreeItem BuildPropertyTree(const std::string& modelFolder, const std::string& fileName, const TreeOptions& options,
                           std::string* failure) {
    TreeItem root;
    root.text = fileName;
    root.Add("Tags");
    root.Add("Surfaces");
    const std::string path = modelFolder + "/" + fileName;
    int versionByte = ReadVersionByte(path);
    switch (versionByte) {
    case 25:
        CDecodeCoD4(options.showMaps).BuildTree(root, modelFolder, fileName, options.isCoD5, options.settings, failure);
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
