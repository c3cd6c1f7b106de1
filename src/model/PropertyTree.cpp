/*
 * Builds the tree of texts shown for a model: its bones, LODs, materials and images, with a mark
 * on items whose file is missing. For an xmodel, the version byte selects a generation, whose
 * builder loads the model and fills a bare tree of two headings; an XMODEL_EXPORT text file is
 * parsed and gets a tree of its own. Items are stored by value in their parent's list, so a
 * pointer or reference to one holds only until that list grows, and the order of the steps below
 * respects this. File lookups only set a flag: a missing material or mesh file still gets its
 * item.
 */
#include "PropertyTree.h"

#include "FileIo.h"
#include "Generation.h"
#include "Material.h"
#include "ModelFactory.h"
#include "NumberFormat.h"
#include "XmodelCoD2.h"
#include "XmodelCoD4.h"
#include "XmodelCoDBO.h"
#include "XmodelExport.h"
#include "XmodelUO.h"

#include <algorithm>
#include <unordered_set>

namespace corvane {

namespace {

using Kind = TreeItem::Kind;

// An item for the file name in folder.
void AddFileItem(TreeItem& parent, const std::string& text, Kind kind, const std::string& folder,
                 const std::string& name, TreeItem** added = nullptr) {
    // A name that would lead out of its folder stands for no file: it shows as missing.
    TreeItem& item = parent.Add(text, kind, IsPlainFileName(name) && AssetExists(folder + name));
    // Kept apart from the text, which may carry a map name in front of the file name.
    item.fileName = name;
    if (added) *added = &item;
}

void AddMaterials(TreeItem& materialsItem, const XmodelLod& lod, const std::string& workingFolder,
                  bool showMaps) {
    // The images folder is a sibling of the materials folder, both under workingFolder.
    const std::string imagesFolder = workingFolder + "/images/";
    // A material is listed once, and not at all when its name is the text of an item already
    // under materialsItem (or materialsItem's own).
    std::unordered_set<std::string> shown{materialsItem.text};
    for (const CMaterial& material : lod.materials) {
        if (shown.count(material.name)) continue;
        TreeItem* item = nullptr;
        // The pointer handed back in item lasts until the next material is added to materialsItem,
        // which may move the list; it is fetched anew on each round.
        AddFileItem(materialsItem, material.name, Kind::Material, workingFolder + "/materials/",
                    material.name, &item);
        shown.insert(material.name);
        // A material without its file stays listed, marked as missing, but gets no images.
        if (!item->present) continue;
        if (!showMaps) {
            std::string colour = material.GetColorMap();
            if (!colour.empty()) AddFileItem(*item, colour, Kind::Image, imagesFolder, colour);
        } else {
            for (const auto& [mapName, imageName] : material.maps)
                if (!imageName.empty())
                    AddFileItem(*item, mapName + ": " + imageName, Kind::Image, imagesFolder, imageName);
        }
        // The texts of the images count as shown too. Without showMaps, an image "brick" keeps a
        // later material "brick" off the list; with showMaps the image's text has the map name in
        // front, so that material is still listed.
        for (const TreeItem& image : item->children)
            shown.insert(image.text);
    }
}

// Version 14: each material name once, in first-seen order, marked by its file in skins.
void AddSkins(TreeItem& materialsItem, const XmodelLod& lod, const std::string& workingFolder) {
    std::unordered_set<std::string> seen;
    for (const CMaterial& material : lod.materials) {
        // insert reports false in second for a name already in the set, which skips the repeat.
        if (!seen.insert(material.name).second) continue;
        AddFileItem(materialsItem, material.name, Kind::Skin, workingFolder + "/skins/", material.name);
    }
}

} // namespace

// The returned reference is valid until the next Add to the same parent, since children may then
// move to new storage. Adding to the child itself does not disturb it.
TreeItem& TreeItem::Add(std::string childText, Kind childKind, bool childPresent) {
    TreeItem& child = children.emplace_back();
    child.text = std::move(childText);
    child.kind = childKind;
    child.present = childPresent;
    return child;
}

// Decides what FileItems collects. A kind not named here, headings and info lines among them,
// counts as no file.
bool TreeItem::IsFile() const {
    switch (kind) {
    case Kind::SkeletonFile:
    case Kind::MeshFile:
    case Kind::Material:
    case Kind::Skin:
    case Kind::Image:
        return true;
    default:
        return false;
    }
}

// Depth first, an item before its children, so the first match in display order wins; null when no
// text matches. The pointer leads into the tree and lasts as long as the tree is left unchanged.
const TreeItem* FindItem(const TreeItem& start, const std::string& text) {
    if (start.text == text) return &start;
    for (const TreeItem& child : start.children)
        if (const TreeItem* found = FindItem(child, text)) return found;
    return nullptr;
}

// Expects root to hold exactly the two headings of BareTree, in that order. Fails only when the
// descriptor cannot be loaded; otherwise the value tells whether the mesh files of all present
// LODs exist, and is true when no LOD is present.
Result<bool> CDecodeCoD::Build(CXmodel& model, TreeItem& root, const std::string& modelFolder,
                               const std::string& fileName) {
    (void)model.Open(modelFolder, fileName); // a file that cannot be read fails as a descriptor
    if (Status descriptor = model.LoadDescriptor(); !descriptor) return Fail(descriptor.error());
    // The model folder's parent, where the sibling folders lie: "mod/xmodel" gives
    // "mod/xmodel/../xmodelsurfs/" for the mesh files.
    const std::string workingFolder = modelFolder + "/..";
    // With no generation found for the descriptor's version, the three flags below are false: no
    // physics, and materials looked up as materials.
    const Generation* generation = FindGeneration(model.version);
    const bool hasPhysics = generation && generation->hasPhysics;
    const bool hasBoSpecific = generation && generation->hasBoSpecific;
    const bool materialsAreSkins = generation && generation->materialsAreSkins;

    // root.children: [0] "Tags", [1] "Surfaces"; "Physics" goes between them.
    if (hasPhysics && (!model.physicsPreset.empty() || !model.physicsConstraints.empty())) {
        // Assembled apart and moved in when complete. The BO text appears only inside this item,
        // so it alone does not bring the item about.
        TreeItem physics;
        physics.text = "Physics";
        physics.kind = Kind::Physics;
        if (!model.physicsPreset.empty()) physics.Add("Preset = " + model.physicsPreset, Kind::Info);
        if (!model.physicsConstraints.empty())
            physics.Add("Constraints = " + model.physicsConstraints, Kind::Info);
        if (hasBoSpecific && !model.boSpecific.empty())
            physics.Add("CoD BO Specific = " + model.boSpecific, Kind::Info);
        root.children.insert(root.children.begin() + 1, std::move(physics));
    }
    // Taken only after the insertion above, which shifts "Surfaces" and may move the whole list;
    // front and back hold with or without "Physics".
    TreeItem& tags = root.children.front();
    TreeItem& surfaces = root.children.back();

    // The skeleton file goes by the mesh file name of the first LOD, looked up in xmodelparts
    // instead of xmodelsurfs.
    std::string skeletonName = model.lods.empty() ? std::string() : model.lods[0].meshFileName;
    TreeItem* skeletonItem = nullptr;
    AddFileItem(tags, skeletonName, Kind::SkeletonFile, workingFolder + "/xmodelparts/", skeletonName,
                &skeletonItem);
    // Has to run before the loop, which reads the bones it loads. Its outcome is not checked: the
    // tree is built on with whatever bones the model holds.
    model.LoadParts();
    for (const XmodelBone& bone : model.skeleton.bones)
        skeletonItem->Add(bone.name, Kind::Tag);

    bool allMeshFiles = true;
    for (int i = 0; i < model.lodCount; ++i) {
        const XmodelLod& lod = model.lods[i];
        if (!lod.present) continue;
        TreeItem* lodItem = nullptr;
        AddFileItem(surfaces, lod.meshFileName, Kind::MeshFile, workingFolder + "/xmodelsurfs/",
                    lod.meshFileName, &lodItem);
        // The LOD's slot in the model, not its place under "Surfaces": with slot 1 absent, slot 2
        // is the second item but carries 2.
        lodItem->data = i;
        allMeshFiles = allMeshFiles && lodItem->present;
        if (i == model.collisionLod) lodItem->Add("Collision LOD", Kind::CollisionInfo);
        lodItem->Add(Format("LOD Distance = %.2f", lod.distance), Kind::Info);
        TreeItem& materials = lodItem->Add("Materials", Kind::Heading);
        if (materialsAreSkins)
            AddSkins(materials, lod, workingFolder);
        else
            AddMaterials(materials, lod, workingFolder, showMaps);
    }
    return allMeshFiles;
}

Result<bool> CDecodeCoD2::BuildTree(TreeItem& root, const std::string& modelFolder,
                                    const std::string& fileName, const ModelSettings& settings) {
    CXmodelCoD2 model(settings);
    return Build(model, root, modelFolder, fileName);
}

Result<bool> CDecodeCoD4::BuildTree(TreeItem& root, const std::string& modelFolder,
                                    const std::string& fileName, bool isCoD5, const ModelSettings& settings) {
    CXmodelCoD4 model(isCoD5, settings);
    Result<bool> built = Build(model, root, modelFolder, fileName);
    // !built tests for a failure, not for a false value, so a tree with missing mesh files still
    // gets its layout line.
    if (!built || !model.readAsCoD5) return built;
    // A descriptor read in CoD5's layout (one name more) says so; CoD4's trees stay as they were.
    TreeItem layout;
    layout.text = "Layout = CoD5";
    layout.kind = TreeItem::Kind::Info;
    // Goes in front only once Build is done, because Build takes the first child for "Tags".
    root.children.insert(root.children.begin(), std::move(layout));
    return built;
}

Result<bool> CDecodeCoDBO::BuildTree(TreeItem& root, const std::string& modelFolder,
                                     const std::string& fileName, const ModelSettings& settings) {
    CXmodelCoDBO model(settings);
    return Build(model, root, modelFolder, fileName);
}

Result<bool> CDecodeUO::BuildTree(TreeItem& root, const std::string& modelFolder, const std::string& fileName,
                                  const ModelSettings& settings) {
    CXmodelUO model(settings);
    return Build(model, root, modelFolder, fileName);
}

Result<TreeItem> BuildXmodelExportTree(const std::string& folder, const std::string& fileName) {
    const std::string path = folder + "/" + fileName;
    auto bytes = ReadFileBytes(ResolveAssetPath(path), kMaxMeshFileSize);
    if (!bytes) return Fail(bytes.error());
    // The view points into bytes, which stays alive until the function returns.
    auto file =
        ReadXmodelExport(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!file) return Fail(path + ": " + file.error());

    TreeItem root;
    root.text = fileName;
    root.kind = Kind::Model;
    root.Add("Version = " + std::to_string(file->version), Kind::Info);
    // The bones must all be placed before the next root.Add, which may move root's children and
    // leave this reference dangling. The same holds for "Objects" and "Materials" below.
    TreeItem& tags = root.Add("Tags", Kind::Heading);
    // Bones under their parents; a parent that is not an earlier bone hangs the bone at the top.
    std::vector<TreeItem*> items(file->bones.size(), nullptr);
    std::vector<std::vector<size_t>> children(file->bones.size());
    std::vector<size_t> tops;
    for (size_t b = 0; b < file->bones.size(); ++b) {
        const int parent = file->bones[b].parent;
        // Bone 5 with parent 2 goes into children[2]; with parent 5, 9 or -1 it becomes a top.
        // Accepting only earlier parents rules out loops, so the walk below reaches each bone once
        // and ends.
        if (parent >= 0 && static_cast<size_t>(parent) < b)
            children[parent].push_back(b);
        else
            tops.push_back(b);
    }
    // Depth first without recursion: a hostile file may chain its bones deep. Below a depth no
    // skeleton reaches, bones hang side by side under the deepest one shown, so that the tree
    // (and every line printed of it, indented by its depth) stays of the file's own size.
    constexpr size_t kDeepestShown = 100;
    struct Pending {
        TreeItem* parent;
        size_t bone, depth;
    };
    std::vector<Pending> pending;
    // Pushed in reverse, so that the stack hands the bones out in file order.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        pending.push_back({&tags, *it, 1});
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        // The stack finishes a bone's whole subtree before its next sibling is added, so no
        // pending entry still points at an item when the list holding it grows.
        TreeItem& item = next.parent->Add(file->bones[next.bone].name, Kind::Tag);
        item.children.reserve(children[next.bone].size());
        // Below the deepest level shown, the children go beside the bone, into a list that no
        // pending bone points into, so that it may grow as it likes.
        const bool shownDeeper = next.depth < kDeepestShown;
        // In a chain of 150 bones, the first 99 nest in one another; the 100th has depth 100, so
        // its child goes to the 99th as well, and bones 100 to 150 end up side by side there.
        TreeItem* under = shownDeeper ? &item : next.parent;
        for (auto it = children[next.bone].rbegin(); it != children[next.bone].rend(); ++it)
            pending.push_back({under, *it, shownDeeper ? next.depth + 1 : next.depth});
    }
    root.Add("Vertices = " + std::to_string(file->vertices.size()), Kind::Info);
    root.Add("Triangles = " + std::to_string(file->faces.size()), Kind::Info);
    TreeItem& objects = root.Add("Objects", Kind::Heading);
    for (const std::string& object : file->objects)
        objects.Add(object, Kind::Info);
    TreeItem& materials = root.Add("Materials", Kind::Heading);
    for (const auto& material : file->materials)
        materials.Add(material.name + ": " + material.image, Kind::Info);
    return root;
}

// Lists the file items in display order, parents before children; pushing children in reverse
// makes the first one come off the stack first. The pointers lead into root's tree, so they are
// void once items are added or removed.
std::vector<TreeItem*> FileItems(TreeItem& root) {
    std::vector<TreeItem*> items, pending{&root};
    while (!pending.empty()) {
        TreeItem* item = pending.back();
        pending.pop_back();
        if (item->IsFile()) items.push_back(item);
        for (auto child = item->children.rbegin(); child != item->children.rend(); ++child)
            pending.push_back(&*child);
    }
    return items;
}

// Build relies on these two headings and their order.
TreeItem BareTree(const std::string& fileName) {
    TreeItem root;
    root.text = fileName;
    root.kind = Kind::Model;
    root.Add("Tags", Kind::Heading);
    root.Add("Surfaces", Kind::Heading);
    return root;
}

Result<TreeItem> BuildPropertyTree(const std::string& modelFolder, const std::string& fileName,
                                   const TreeOptions& options) {
    AssetLookupScope lookups;
    TreeItem root = BareTree(fileName);
    const std::string path = modelFolder + "/" + fileName;
    // A negative value means the byte could not be read, which the error below tells apart from a
    // version that no generation covers.
    const int versionByte = ReadVersionByte(path);
    const Generation* generation = FindGeneration(versionByte);
    if (!generation)
        return Fail(versionByte < 0 ? "Cannot read " + path + "."
                                    : path + " is an xmodel of version " + std::to_string(versionByte) +
                                          ", which is not supported.");
    // Only a failure stops here; the value, which tells of missing mesh files, is dropped, as the
    // items carry their own marks.
    Result<bool> built = generation->buildTree(root, modelFolder, fileName, options);
    if (!built) return Fail(built.error());
    return root;
}

} // namespace corvane
