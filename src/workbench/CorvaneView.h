#pragma once
// The workbench's form: the working folder and its xmodel files on the right, the selected
// model's property tree and the command buttons on the left. It shows the session's state
// (WorkbenchSession), reads and writes the form's settings at start and exit, and runs the
// commands of its action table.

#include "ItemRules.h"
#include "WorkbenchSession.h"
#include "settings/Settings.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QHelpEvent;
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
struct TreeItem;

// Where the view finds things outside itself: the session's (settings, registry, program
// folder) and the desktop.
struct ViewEnvironment : SessionEnvironment {
    Desktop* desktop = nullptr;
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
    const WorkbenchSession& session() const { return *session_; }
    const std::string& workingFolder() const { return session_->workingFolder(); }
    int modelVersion() const { return session_->modelVersion(); }
    bool isCoD5() const { return session_->isCoD5(); }
    bool viewerFound() const { return session_->viewerFound(); }
    int numMru() const { return session_->numMru(); }
    std::string gamePath(const std::string& key) const { return session_->gamePath(key); }
    // The facts of a tree item for the rules.
    static ItemFacts FactsOf(const QTreeWidgetItem* item);

  signals:
    // The tree was rebuilt for the selected file.
    void treeRebuilt();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct ActionRow;
    static const ActionRow kActions[];
    static const ActionRow& RowOf(Command command);
    // A command's text on its button (and in progress windows).
    static QString CommandText(Command command);

    void BuildForm();
    void ConfigureAccessibility();
    void LoadRecentFolders();
    void FillTree(const TreeItem& root);
    void ExpandTree(QTreeWidgetItem* item);
    // The one update of the commands' enabled states, from the rules for the selected item.
    void UpdateActions();
    void ApplyExportAllRule();
    void DisableCommands();
    void OnTreeContextMenu(const QPoint& position, bool fromKeyboard);
    void OnListContextMenu(const QPoint& position, bool fromKeyboard);
    void OnTreeDoubleClick(QTreeWidgetItem* item);
    void OnRecentFilePicked(int index);
    void OnCheckboxesChanged();
    void OpenSearch();
    // The tooltip of the file list's entry under the pointer: the model's catalog picture.
    void ShowPictureTip(QHelpEvent* event);
    void ShowMenu(QWidget* owner, const char* objectName, std::span<const Command> commands,
                  const std::function<bool(Command)>& enabled, const QPoint& at);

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
    void CopyListFileName();
    void OpenTreeFolder();
    void OpenListFolder();
    void RemoveFromList();
    void ViewFirstSurface();
    void RunSettings();
    void ShowAbout();

    QTreeWidgetItem* SelectedTreeItem() const;
    QListWidgetItem* SelectedFile() const;
    QTreeWidgetItem* TreeRoot() const;
    std::vector<std::string> FileListEntries() const;
    bool PlaceRigidMeshes() const;
    QString RetrievalPlaces(const RetrievalSettings& settings) const;
    bool GameFolderSet(const RetrievalSettings& settings);
    // Converts an IWI file beside it; a failure is shown.
    bool ConvertBeside(const std::string& iwiPath);
    // The LOD of the selected item, or every LOD (-1) with "Export all surfaces".
    int SelectedLods() const;

    ViewEnvironment environment_;
    Desktop& desktop_;
    WorkbenchSession* session_;

    // View state.
    int lastListSelection_ = -1;
    ListSearch search_;

    // Controls.
    QComboBox* workingFolders_ = nullptr; // recent working folders
    QPushButton* chooseFolder_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* aboutButton_ = nullptr;
    QPushButton* refreshTree_ = nullptr;
    QLabel* treeLabel_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QCheckBox* exportAll_ = nullptr;
    QCheckBox* showMaterialMaps_ = nullptr;
    QCheckBox* showDestructible_ = nullptr;
    QCheckBox* convertTildes_ = nullptr;
    // The command buttons, by command.
    std::map<Command, QPushButton*> buttons_;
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
