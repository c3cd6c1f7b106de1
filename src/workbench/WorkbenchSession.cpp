/*
 * Keeps the state behind the workbench's commands and turns it into the inputs of the tree,
 * preview, export and retrieval code. SetWorkingFolder fixes the folder and the CoD5 flag,
 * SelectModel then reads a model's version and tree from that folder, and the commands work on the
 * stored name, version and flags. The CoD5 test uses the game folders, so these must be read
 * before the working folder is set. Export and retrieval options are built per call, so they pick
 * up switches and settings as they stand at that moment.
 */
#include "WorkbenchSession.h"

#include "ItemRules.h"
#include "WineRegistry.h"

#include "model/FileIo.h"
#include "model/Generation.h"
#include "model/ModelFactory.h"
#include "model/Xmodel.h"
#include "render/Catalog.h"
#include "settings/SettingsTable.h"

namespace corvane {

// environment.settings must not be null, as it is dereferenced here, and the store must outlive
// the session, which keeps a reference to it.
WorkbenchSession::WorkbenchSession(const SessionEnvironment& environment, QObject* parent)
    : QObject(parent), environment_(environment), settings_(*environment.settings) {}

void WorkbenchSession::ReadStartSettings() {
    showMaps_ = settings_.Get(setting::kShowMaterialMaps) == 1;
    convertTildes_ = settings_.Get(setting::kConvertTildes) == 1;

    // The user's key wins over the machine's, because || stops at the first hit. A failed read
    // leaves the text empty, so viewerCommand_ is empty when both keys are missing.
    viewerFound_ =
        ReadRegistryString(viewerCommand_, RegistryRoot::CurrentUser, "Software\\Quillfen\\Vexilla\\Settings",
                           "InstallPath", environment_.winePrefix) ||
        ReadRegistryString(viewerCommand_, RegistryRoot::LocalMachine,
                           "Software\\Quillfen\\Vexilla\\Settings", "InstallPath", environment_.winePrefix);
    if (!viewerFound_) {
        // The viewer installed with the workbench.
        const std::string beside = environment_.programFolder + "/vexilla";
        if (FileExists(beside)) {
            viewerCommand_ = beside;
            viewerFound_ = true;
        }
    } else {
        // Registry text is a Windows path and needs converting: "C:\\v\\x.exe" becomes the
        // prefix's drive c: followed by /v/x.exe. The fallback beside the program is a file path
        // already, so it skips this.
        viewerCommand_ = WindowsPathToFilePath(viewerCommand_, environment_.winePrefix);
    }
    // Stores empty paths too, unlike ReadDialogSettings, so a game folder cleared in the settings
    // takes effect here.
    for (const std::string& key : GameFolderKeys())
        gamePaths_[key] = settings_.ReadGamePath(key);
    numMru_ = settings_.Get(setting::kNumMru);
}

void WorkbenchSession::ReadDialogSettings() {
    for (const std::string& key : GameFolderKeys())
        if (std::string path = settings_.ReadGamePath(key); !path.empty()) gamePaths_[key] = path;
    keepCopy_ = settings_.Get(setting::kKeepCopy);
    numMru_ = settings_.Get(setting::kNumMru);
}

void WorkbenchSession::SetWorkingFolder(const std::string& folder, bool store) {
    workingFolder_ = folder;
    if (store) settings_.Set(setting::kWorkingFolder, workingFolder_);
    // Must follow the assignment of workingFolder_, which the test reads. It also depends on the
    // CoD5 game folder as last loaded into gamePaths_.
    isCoD5_ = IsCoD5Folder(gamePath("CoD5"), workingFolder_);
}

std::string WorkbenchSession::gamePath(const std::string& key) const {
    // find, not operator[], since the method is const and an unknown key must not be added to the
    // map.
    const auto found = gamePaths_.find(key);
    return found == gamePaths_.end() ? std::string() : found->second;
}

TreeOptions WorkbenchSession::CurrentTreeOptions() const {
    TreeOptions options;
    options.showMaps = showMaps_;
    options.isCoD5 = isCoD5_;
    options.settings.convertTildes = convertTildes_;
    return options;
}

WorkbenchSession::Selection WorkbenchSession::SelectModel(const std::string& name) {
    const int version = ReadFirstByte(modelFolder() + "/" + name);
    // A negative value means the byte could not be read. Returning before any assignment keeps the
    // previous name, version and tree together.
    if (version < 0) return Selection::NotFound;
    modelName_ = name;
    modelVersion_ = version;
    Result<TreeItem> built = BuildPropertyTree(modelFolder(), name, CurrentTreeOptions());
    // A failed build still counts as Loaded: the name and version are kept and the bare tree
    // stands in for the full one.
    tree_ = built ? std::move(*built) : BareTree(name);
    // Emitted last, so that a directly connected slot sees the new name, version and tree
    // together.
    emit treeRebuilt();
    return Selection::Loaded;
}

void WorkbenchSession::RebuildTree() {
    // If the descriptor can no longer be read, SelectModel returns early: the old tree stays and
    // treeRebuilt is not emitted.
    if (!modelName_.empty()) (void)SelectModel(modelName_);
}

namespace {

// The LOD's mesh-file item under "Surfaces", the tree's last branch; null when there is none.
const TreeItem* MeshItemOfLod(const TreeItem& tree, int lod) {
    // back() on an empty vector is undefined, and the tree has no children until a model has been
    // selected.
    if (tree.children.empty()) return nullptr;
    for (const TreeItem& mesh : tree.children.back().children)
        if (mesh.kind == TreeItem::Kind::MeshFile && mesh.data == lod) return &mesh;
    return nullptr;
}

} // namespace

std::string WorkbenchSession::CatalogPicture(const std::string& name) const {
    // Without a working folder modelFolder() would be "/xmodel", a path at the file system's root,
    // so nothing is looked up.
    if (workingFolder_.empty() || !IsPlainFileName(name)) return {};
    const std::string path = CatalogFolderOf(modelFolder()) + "/" + name + ".png";
    return FileExists(path) ? path : std::string();
}

std::string WorkbenchSession::MeshFileOfLod(int lod) const {
    const TreeItem* mesh = MeshItemOfLod(tree_, lod);
    return mesh ? mesh->text : std::string();
}

std::vector<std::string> WorkbenchSession::ImagesOfLod(int lod) const {
    // Per material of the LOD's mesh-file item the texts of its images, each the file name
    // after the map's name ("colorMap: x.dds").
    std::vector<std::string> images;
    if (const TreeItem* mesh = MeshItemOfLod(tree_, lod)) {
        for (const TreeItem& heading : mesh->children) {
            if (heading.text != "Materials") continue;
            for (const TreeItem& material : heading.children)
                for (const TreeItem& image : material.children) {
                    // In "colorMap: x.dds" the first blank is at 9, so the text from 10 on,
                    // "x.dds", is taken. Later blanks stay part of the file name, and a text
                    // without a blank is taken whole.
                    const size_t blank = image.text.find(' ');
                    images.push_back(blank == std::string::npos ? image.text : image.text.substr(blank + 1));
                }
            break;
        }
    }
    return images;
}

std::unique_ptr<CXmodel> WorkbenchSession::OpenSelectedModel(bool placeRigid) const {
    ModelSettings settings;
    settings.convertTildes = convertTildes_;
    settings.placeRigidMeshes = placeRigid;
    std::unique_ptr<CXmodel> model = CreateModel(modelVersion_, isCoD5_, settings);
    if (!model) return model;
    model->SetZAxisVertical(zAxisVertical_);
    (void)model->Open(modelFolder(), modelName_);
    return model;
}

// The result holds reporter's address twice, for the model and for the writer, so reporter must
// outlive the options.
ExportOptions WorkbenchSession::ExportOptionsFor(Reporter& reporter, bool placeRigid) const {
    ExportOptions options;
    options.model.convertTildes = convertTildes_;
    options.model.placeRigidMeshes = placeRigid;
    options.model.reporter = &reporter;
    options.writer.scale = settings_.Get(setting::kScale) != 0;
    options.writer.exportHitboxes = settings_.Get(setting::kExportHitboxes) != 0;
    options.writer.labelJoints = settings_.Get(setting::kLabelJoints) != 0;
    options.writer.reporter = &reporter;
    options.isCoD5 = isCoD5_;
    return options;
}

RetrievalSettings WorkbenchSession::RetrievalSettingsFor(Reporter& reporter) const {
    RetrievalSettings settings;
    settings.modelVersion = modelVersion_;
    settings.workingFolder = workingFolder_;
    settings.convertTildes = convertTildes_;
    settings.archiverProgram = settings_.Get(setting::kWinRar);
    settings.reporter = &reporter;
    if (const Generation* generation = FindGeneration(modelVersion_)) {
        // The CoD5 key is taken only in a CoD5 folder and when the generation has one; otherwise
        // the generation's own key applies. With an unknown version this block is skipped and
        // neither game folder is set.
        const char* game = isCoD5_ && generation->cod5GameKey ? generation->cod5GameKey : generation->gameKey;
        settings.gameFolder = gamePath(game);
        // CoD5 has no raw folder of its own: the files come from CoD4's.
        if (generation->hasRawFolder) settings.rawGameFolder = gamePath(generation->gameKey);
    }
    return settings;
}

Status WorkbenchSession::Export(const ExportFormat& format, int lod, const ExportOptions& options) const {
    return ExportFiles(format, lod, modelFolder(), modelName_, options);
}

Result<TreeItem> WorkbenchSession::RetrieveAllFiles(Reporter& reporter,
                                                    const std::function<void()>& betweenPasses) {
    // The corvane:: prefix is needed: inside the class the plain name finds this member and hides
    // the free function. The tree is handed back to the caller and not stored in tree_ here.
    return corvane::RetrieveAllFiles(modelFolder(), modelName_, CurrentTreeOptions(),
                                     RetrievalSettingsFor(reporter), betweenPasses);
}

} // namespace corvane
