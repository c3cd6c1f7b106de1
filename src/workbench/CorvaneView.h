#pragma once
// The workbench's form: the working folder and its xmodel files on the right, the selected
// model's property tree and the command buttons on the left. It holds the view state, reads
// and writes the settings at start and exit, and runs the commands.

#include "ItemRules.h"
#include "settings/Settings.h"

#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvane {

class Desktop;
class Reporter;
struct ExportOptions;
struct RetrievalSettings;
struct TreeItem;

// Every command of the form, its buttons, menus and double clicks.
enum class Command {
    ExportObj,
    ExportObjTo,
    ExportMa,
    ExportX,
    ExportGlb,
    ViewTags,
    PreviewSurface,
    RetrieveFile,
    RetrieveAllFiles,
    ConvertToDds,
    ViewImage,
    CopyTreeFileName,
    CopyListFileName,
    OpenTreeFolder,
    OpenListFolder,
    RemoveFromList,
    ViewFirstSurface,
    Settings,
    About,
};

// Where the view finds things outside itself: the settings, the desktop, the registry of
// other products, the viewer program.
struct ViewEnvironment {
    SettingsStore* settings = nullptr;
    Desktop* desktop = nullptr;
    std::string winePrefix;    // where other products' registry keys are read
    std::string programFolder; // the folder of the running program
};

class CCorvaneView : public QWidget {
    Q_OBJECT

  public:
    // View creation: reads what the view needs before its window shows.
    explicit CCorvaneView(const ViewEnvironment& environment, QWidget* parent = nullptr);
    ~CCorvaneView() override;

    // Form start: reads the rest of the settings, loads the recent folders and adopts the
    // working folder; places the frame from the stored position.
    void OnInitialUpdate();
    // Exit: writes the settings kept until the end.
    void WriteExitSettings();

    void RunCommand(Command command);

    // Working folder and file list.
    void SelectWorkingFolder();
    bool EnsureWorkingFolders();
    void ChooseWorkingFolder();
    void RefreshFileList();
    void LoadModelForSelection();
    void RefreshTree();
    void AddRecentFile(const std::string& name);
    bool SearchFirst(const QString& text, int start);
    bool SearchNext(bool downwards);

    // State the tests and the commands read.
    const std::string& workingFolder() const { return workingFolder_; }
    int modelVersion() const { return modelVersion_; }
    bool isCoD5() const { return isCoD5_; }
    bool viewerFound() const { return viewerFound_; }
    bool winRarFound() const { return winRarFound_; }
    int numMru() const { return numMru_; }
    // The game folder of a "Paths" setting ("CoD4"), as last read; empty when not set.
    std::string gamePath(const std::string& key) const;
    // The facts of a tree item for the rules.
    static ItemFacts FactsOf(const QTreeWidgetItem* item);

  signals:
    // The tree was rebuilt for the selected file.
    void treeRebuilt();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildForm();
    void ConfigureAccessibility();
    void ReadPaths();
    void LoadRecentFolders();
    void FillTree(const TreeItem& root);
    void ExpandTree(QTreeWidgetItem* item);
    void UpdateCommands();
    void ApplyExportAllRule();
    void DisableCommands();
    void OnTreeContextMenu(const QPoint& position, bool fromKeyboard);
    void OnListContextMenu(const QPoint& position, bool fromKeyboard);
    void OnTreeDoubleClick(QTreeWidgetItem* item);
    void OnRecentFilePicked(int index);
    void OnCheckboxesChanged();
    void OpenSearch();

    // Commands.
    void ExportObj();
    void ExportObjTo();
    void ExportMa();
    void ExportX();
    void ExportGlb();
    void ViewTags();
    void PreviewSurface();
    void RetrieveFile();
    void RetrieveAllFiles();
    void ConvertToDds();
    void ViewImage();
    void CopyTreeFileName();
    void OpenTreeFolder();
    void RunSettings();
    void ShowAbout();

    QTreeWidgetItem* SelectedTreeItem() const;
    QListWidgetItem* SelectedFile() const;
    QTreeWidgetItem* TreeRoot() const;
    std::string ModelFolder() const; // the working folder's xmodel folder
    std::vector<std::string> FileListEntries() const;
    bool PlaceRigidMeshes() const;
    // The options of a command from the form and the settings.
    ExportOptions CurrentExportOptions(Reporter& reporter) const;
    RetrievalSettings CurrentRetrievalSettings(Reporter& reporter) const;

    ViewEnvironment environment_;
    SettingsStore& settings_;
    Desktop& desktop_;

    // View state.
    std::string workingFolder_;
    std::string exportToFolder_;
    int keepCopy_ = 0;
    int numMru_ = 5;
    int lastListSelection_ = -1;
    int modelVersion_ = 0;
    bool isCoD5_ = false;
    std::string viewerCommand_;
    bool viewerFound_ = false;
    std::string winRarPath_;
    bool winRarFound_ = false;
    std::map<std::string, std::string> gamePaths_; // by their settings' names (the generations' game keys)
    bool zAxisVertical_ = false;
    bool showMaps_ = true;            // "Show material maps in tree" as last taken from the form
    bool convertTildesSwitch_ = true; // image names with '~' turned into '_'
    ListSearch search_;

    // Controls.
    QComboBox* workingFolders_ = nullptr; // recent working folders
    QPushButton* chooseFolder_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* aboutButton_ = nullptr;
    QPushButton* refreshTree_ = nullptr;
    QLabel* treeLabel_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QPushButton* previewSurface_ = nullptr;
    QCheckBox* exportAll_ = nullptr;
    QCheckBox* showMaterialMaps_ = nullptr;
    QCheckBox* showDestructible_ = nullptr;
    QCheckBox* convertTildes_ = nullptr;
    QPushButton* exportObj_ = nullptr;
    QPushButton* exportObjTo_ = nullptr;
    QPushButton* exportMa_ = nullptr;
    QPushButton* exportX_ = nullptr;
    QPushButton* viewTags_ = nullptr;
    QPushButton* retrieveFile_ = nullptr;
    QPushButton* convertToDds_ = nullptr;
    QPushButton* viewImage_ = nullptr;
    QPushButton* refreshFileList_ = nullptr;
    QLabel* fileListLabel_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QListWidget* fileList_ = nullptr;
    QLabel* recentLabel_ = nullptr;
    QComboBox* recentFiles_ = nullptr;
    QCheckBox* deleteRetrieved_ = nullptr;
    QCheckBox* zAxis_ = nullptr;
};

} // namespace corvane
