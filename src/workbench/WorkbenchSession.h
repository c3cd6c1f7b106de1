#pragma once
// The workbench's session: what the form works on (the working folder, whether it is a CoD5
// one, the selected model and its tree, the switches and the settings the commands read) and
// the commands' core work (building the tree, exporting, retrieving). The view shows its state
// and forwards the user's actions; it never calls the core itself.

#include "settings/Settings.h"

#include "export/ExportFormats.h"
#include "model/PropertyTree.h"
#include "retrieval/Retrieval.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

// Where the session finds things outside itself.
struct SessionEnvironment {
    SettingsStore* settings = nullptr;
    std::string winePrefix;    // where other products' registry keys are read
    std::string programFolder; // the folder of the running program
};

class WorkbenchSession : public QObject {
    Q_OBJECT

  public:
    explicit WorkbenchSession(const SessionEnvironment& environment, QObject* parent = nullptr);

    // View creation: the switches, the viewer, the game folders and the recent-file count.
    void ReadStartSettings();
    // After the settings dialog: the game folders set there (an emptied one is kept until the
    // next start) and the dialog's values.
    void ReadDialogSettings();

    // The working folder.
    const std::string& workingFolder() const { return workingFolder_; }
    // The catalog's picture of a model of the model folder, where corvane-cli catalog writes
    // them unless told; empty when there is none.
    std::string CatalogPicture(const std::string& name) const;
    std::string modelFolder() const { return workingFolder_ + "/xmodel"; }
    // Takes folder as the working folder and, with store, keeps it in the settings.
    void SetWorkingFolder(const std::string& folder, bool store = true);
    bool isCoD5() const { return isCoD5_; }

    // The selected model: its descriptor's name in the model folder, version byte and tree.
    enum class Selection { Loaded, NotFound };
    // Reads the descriptor's version and builds its tree (the bare tree when it cannot be
    // built); NotFound, changing nothing, when the file cannot be read.
    Selection SelectModel(const std::string& name);
    // Builds the selected model's tree again (after files changed).
    void RebuildTree();
    const std::string& modelName() const { return modelName_; }
    int modelVersion() const { return modelVersion_; }
    const TreeItem& tree() const { return tree_; }
    // The mesh file of a LOD as the tree names it under "Surfaces"; empty when it names none.
    std::string MeshFileOfLod(int lod) const;
    // The images the materials of the LOD's mesh-file item use, as the tree names them.
    std::vector<std::string> ImagesOfLod(int lod) const;
    // The selected model of the generation's class with its descriptor read (what it could
    // read of it: the preview shows what there is), for the preview; null for a file of no
    // model version.
    std::unique_ptr<CXmodel> OpenSelectedModel(bool placeRigid) const;

    // Switches of the form.
    bool showMaps() const { return showMaps_; }
    bool convertTildes() const { return convertTildes_; }
    bool zAxisVertical() const { return zAxisVertical_; }
    void SetShowMaps(bool on) { showMaps_ = on; }
    void SetConvertTildes(bool on) { convertTildes_ = on; }
    void SetZAxisVertical(bool on) { zAxisVertical_ = on; }

    // What the commands read.
    int numMru() const { return numMru_; }
    int keepCopy() const { return keepCopy_; }
    void SetKeepCopy(int keep) { keepCopy_ = keep; }
    const std::string& exportToFolder() const { return exportToFolder_; }
    void SetExportToFolder(const std::string& folder) { exportToFolder_ = folder; }
    bool viewerFound() const { return viewerFound_; }
    const std::string& viewerCommand() const { return viewerCommand_; }
    // The game folder of a "Paths" setting ("CoD4"), as last read; empty when not set.
    std::string gamePath(const std::string& key) const;
    SettingsStore& settings() const { return settings_; }
    const SessionEnvironment& environment() const { return environment_; }

    // The options of a command: the switches, the settings read at the time, reporter for its
    // messages; placeRigid from the form.
    ExportOptions ExportOptionsFor(Reporter& reporter, bool placeRigid) const;
    RetrievalSettings RetrievalSettingsFor(Reporter& reporter) const;
    TreeOptions CurrentTreeOptions() const;

    // The selected model's files of one LOD (-1: all, for formats that take it) in a format.
    Status Export(const ExportFormat& format, int lod, const ExportOptions& options) const;
    // "Retrieve all files" on the selected model, betweenPasses after the first pass; the tree
    // after the second pass.
    Result<TreeItem> RetrieveAllFiles(Reporter& reporter, const std::function<void()>& betweenPasses);

  signals:
    // The selected model's tree was built (again).
    void treeRebuilt();

  private:
    SessionEnvironment environment_;
    SettingsStore& settings_;
    std::string workingFolder_;
    bool isCoD5_ = false;
    std::string modelName_;
    int modelVersion_ = 0;
    TreeItem tree_;
    bool showMaps_ = true;
    bool convertTildes_ = true; // image names with '~' turned into '_'
    bool zAxisVertical_ = false;
    int numMru_ = 5;
    int keepCopy_ = 0;
    std::string exportToFolder_;
    std::string viewerCommand_;
    bool viewerFound_ = false;
    std::map<std::string, std::string> gamePaths_; // by their settings' names
};

} // namespace corvane
