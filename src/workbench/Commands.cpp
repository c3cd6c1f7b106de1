// The workbench's commands: exports, the tag report, conversion, viewing, retrieval, the
// clipboard and the file manager, the settings and the about box.

#include "CorvaneView.h"
#include "settings/SettingsTable.h"

#include "desktop/Desktop.h"
#include "desktop/QtText.h"
#include "SetupDlg.h"

#include "export/ExportFormats.h"
#include "export/GltfTextures.h"
#include "model/FileIo.h"
#include "model/ModelFactory.h"
#include "model/Generation.h"
#include "preview/PreviewWindow.h"
#include "retrieval/Retrieval.h"
#include "tintora.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace corvane {

namespace {

const QString kCaption = QStringLiteral("Corvane");

// One command's time on screen: the wait cursor, a progress window when the work takes a
// while, the core's messages as message boxes, and its failure at the end.
class CommandScope : public Reporter {
  public:
    CommandScope(QWidget* owner, Desktop& desktop, const QString& title)
        : owner_(owner), desktop_(desktop), title_(title) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        clock_.start();
    }
    ~CommandScope() override {
        delete progress_;
        QApplication::restoreOverrideCursor();
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    void Message(const std::string& text) override {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        desktop_.Message(owner_, QString::fromLatin1(text.c_str()), kCaption);
        QApplication::restoreOverrideCursor();
    }
    void Diagnostic(const std::string& text) override {
        if (std::getenv("CORVANE_DEBUG")) std::cerr << text << '\n';
    }
    // Each file written is a step: after half a second the progress window shows the last one.
    void FileWritten(const std::string& path) override {
        ++written_;
        if (!progress_ && clock_.elapsed() < 500) return;
        if (!progress_) {
            progress_ = new QProgressDialog(owner_);
            progress_->setObjectName("progress");
            progress_->setWindowTitle(title_);
            progress_->setCancelButton(nullptr);
            progress_->setRange(0, 0);
            progress_->setMinimumDuration(0);
            progress_->setWindowModality(Qt::WindowModal);
            progress_->show();
        }
        progress_->setLabelText(QObject::tr("%1 files written\n%2")
                                    .arg(written_)
                                    .arg(FromPath(std::filesystem::path(path).filename().string())));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // The command's failure, one message box for all of it.
    void Report(const Status& status) {
        if (!status && !status.error().empty()) Message(status.error());
    }

  private:
    QWidget* owner_;
    Desktop& desktop_;
    QString title_;
    QElapsedTimer clock_;
    QProgressDialog* progress_ = nullptr;
    int written_ = 0;
};

// Moves a file, replacing the target; across file systems by copying.
bool MoveFile(const std::string& source, const std::string& target) {
    if (std::rename(source.c_str(), target.c_str()) == 0) return true;
    std::error_code error;
    if (!std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error))
        return false;
    return std::filesystem::remove(source, error);
}

bool CopyFile(const std::string& source, const std::string& target) {
    std::error_code error;
    return std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing,
                                      error);
}

} // namespace

void CCorvaneView::RunCommand(Command command) {
    switch (command) {
    case Command::ExportObj:
        return ExportObj();
    case Command::ExportObjTo:
        return ExportObjTo();
    case Command::ExportMa:
        return ExportMa();
    case Command::ExportX:
        return ExportX();
    case Command::ExportGlb:
        return ExportGlb();
    case Command::ViewTags:
        return ViewTags();
    case Command::PreviewSurface:
        return PreviewSurface();
    case Command::RetrieveFile:
        return RetrieveFile();
    case Command::RetrieveAllFiles:
        return RetrieveAllFiles();
    case Command::ConvertToDds:
        return ConvertToDds();
    case Command::ViewImage:
        return ViewImage();
    case Command::CopyTreeFileName:
        return CopyTreeFileName();
    case Command::CopyListFileName:
        if (const QListWidgetItem* item = SelectedFile()) desktop_.SetClipboardText(item->text());
        return;
    case Command::OpenTreeFolder:
        return OpenTreeFolder();
    case Command::OpenListFolder:
        if (const QListWidgetItem* item = SelectedFile())
            desktop_.ShowInFileManager(FromPath(ModelFolder() + "/" + ToPath(item->text())));
        return;
    case Command::RemoveFromList:
        if (QListWidgetItem* item = SelectedFile()) {
            delete item;
            tree_->clear();
            lastListSelection_ = -1;
            fileList_->clearSelection();
        }
        return;
    case Command::ViewFirstSurface: // offered, but does nothing
        return;
    case Command::Settings:
        return RunSettings();
    case Command::About:
        return ShowAbout();
    }
}

ExportOptions CCorvaneView::CurrentExportOptions(Reporter& reporter) const {
    ExportOptions options;
    options.model.convertTildes = convertTildesSwitch_;
    options.model.placeRigidMeshes = PlaceRigidMeshes();
    options.model.reporter = &reporter;
    options.writer.scale = settings_.Get(setting::kScale) != 0;
    options.writer.exportHitboxes = settings_.Get(setting::kExportHitboxes) != 0;
    options.writer.labelJoints = settings_.Get(setting::kLabelJoints) != 0;
    options.writer.reporter = &reporter;
    options.isCoD5 = isCoD5_;
    return options;
}

void CCorvaneView::ExportObj() {
    CommandScope scope(this, desktop_, tr("Export .OBJ"));
    const QTreeWidgetItem* root = TreeRoot();
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!root || !selected) return;
    const int lod = exportAll_->isChecked() ? -1 : FactsOf(selected).data;
    const std::string name = ToPath(root->text(0));
    scope.Report(ExportFiles(ExportFormatOf("obj"), lod, ModelFolder(), name, CurrentExportOptions(scope)));
    AddRecentFile(name);
    desktop_.Beep();
}

void CCorvaneView::ExportObjTo() {
    const QTreeWidgetItem* selected = SelectedTreeItem();
    const QTreeWidgetItem* root = TreeRoot();
    if (!selected || !root) return;
    const std::string meshName = ToLatin1(selected->text(0));
    const std::string tagsName = ToPath(root->text(0)) + "_tags.html";
    QString chosen = FromPath(exportToFolder_);
    if (!desktop_.ChooseFolder(this, chosen, tr("Choose the destination folder"))) return;
    std::string destination = ToPath(chosen);
    while (destination.size() > 1 && destination.back() == '/')
        destination.pop_back();
    exportToFolder_ = destination;

    // The selected item is kept apart: the export refreshes nothing, but the tree is rebuilt
    // at the end.
    std::vector<std::string> images;
    for (int i = 0; i < selected->childCount(); ++i) {
        const QTreeWidgetItem* materials = selected->child(i);
        if (materials->text(0) != "Materials") continue;
        for (int m = 0; m < materials->childCount(); ++m) {
            const QTreeWidgetItem* material = materials->child(m);
            for (int c = 0; c < material->childCount(); ++c) {
                const std::string text = ToLatin1(material->child(c)->text(0));
                const size_t blank = text.find(' ');
                images.push_back(blank == std::string::npos ? text : text.substr(blank + 1));
            }
        }
        break;
    }

    ExportObj();

    const std::string source = workingFolder_ + "/obj/";
    const std::string target = destination + "/";
    auto transfer = [this](const std::string& from, const std::string& to) {
        return keepCopy_ ? CopyFile(from, to) : MoveFile(from, to);
    };
    for (const std::string& name : {meshName + ".obj", meshName + ".mtl", tagsName})
        transfer(source + name, target + name);
    for (const std::string& image : images)
        transfer(workingFolder_ + "/images/" + image, target + image);
    RefreshTree();
}

void CCorvaneView::ExportMa() {
    CommandScope scope(this, desktop_, tr("Export .MA"));
    const QTreeWidgetItem* root = TreeRoot();
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!root || !selected) return;
    const std::string name = ToPath(root->text(0));
    const int version = ReadFirstByte(ModelFolder() + "/" + name);
    if (version < 0) {
        scope.Message(ModelFolder() + "/" + name + " was not found.");
        return;
    }
    const ExportFormat& format = ExportFormatOf("ma");
    ExportOptions options = CurrentExportOptions(scope);
    if (!format.refuse(version, name, options)) return; // the user has been told
    const int lod = exportAll_->isChecked() ? -1 : FactsOf(selected).data;
    options.askBindSkin = [this] {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const bool yes = desktop_.AskYesNo(this, tr("Do you want the skin bound to the skeleton?"), kCaption);
        QApplication::restoreOverrideCursor();
        return yes;
    };
    scope.Report(ExportFiles(format, lod, ModelFolder(), name, options));
    AddRecentFile(name);
    desktop_.Beep();
}

void CCorvaneView::ExportX() {
    CommandScope scope(this, desktop_, tr("Export .X"));
    const QTreeWidgetItem* root = TreeRoot();
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!root || !selected) return;
    const std::string name = ToPath(root->text(0));
    const Status written =
        ExportFiles(ExportFormatOf("x"), FactsOf(selected).data, ModelFolder(), name, CurrentExportOptions(scope));
    scope.Report(written);
    if (!written) return;
    AddRecentFile(name);
    desktop_.Beep();
}

// glTF for Blender and the other tools of today: the selected LOD, or every LOD with "Export all
// surfaces".
void CCorvaneView::ExportGlb() {
    CommandScope scope(this, desktop_, tr("Export .GLB"));
    const QTreeWidgetItem* root = TreeRoot();
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!root || !selected) return;
    const int lod = exportAll_->isChecked() ? -1 : FactsOf(selected).data;
    const std::string name = ToPath(root->text(0));
    ExportOptions options = CurrentExportOptions(scope);
    TextureCache textures; // each image decoded once for all the LODs
    options.writer.textures = &textures;
    scope.Report(ExportFiles(ExportFormatOf("gltf"), lod, ModelFolder(), name, options));
    AddRecentFile(name);
    desktop_.Beep();
}

void CCorvaneView::ViewTags() {
    const QTreeWidgetItem* root = TreeRoot();
    if (!root) return;
    const std::string name = ToPath(root->text(0));
    {
        CommandScope scope(this, desktop_, tr("View tags"));
        scope.Report(ExportFiles(ExportFormatOf("tags"), 0, ModelFolder(), name, CurrentExportOptions(scope)));
    }
    desktop_.OpenDocument(FromPath(workingFolder_ + "/obj/" + name + "_tags.html"));
}

void CCorvaneView::PreviewSurface() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QTreeWidgetItem* root = TreeRoot();
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!root || !selected) {
        QApplication::restoreOverrideCursor();
        return;
    }
    const std::string name = ToPath(root->text(0));
    ModelSettings modelSettings;
    modelSettings.convertTildes = convertTildesSwitch_;
    modelSettings.placeRigidMeshes = PlaceRigidMeshes();
    std::unique_ptr<CXmodel> model = CreateModel(modelVersion_, isCoD5_, modelSettings);
    if (model) {
        model->SetZAxisVertical(zAxisVertical_);
        (void)model->Open(ModelFolder(), name);
        CPreviewDlg2 preview(*model, FactsOf(selected).data, selected->text(0),
                             settings_.Get(setting::kMaxPreview) != 0, this);
        QApplication::restoreOverrideCursor();
        preview.exec();
        settings_.Set(setting::kMaxPreview, preview.closedMaximized() ? 1 : 0);
    } else {
        QApplication::restoreOverrideCursor();
    }
    AddRecentFile(name);
}

void CCorvaneView::ConvertToDds() {
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!selected) return;
    bool converted = false;
    {
        CommandScope scope(this, desktop_, tr("Convert to DDS"));
        const std::string path = workingFolder_ + "/images/" + ItemFileName(ToLatin1(selected->text(0)));
        converted = Iwi2Dds(path.c_str(), convertTildesSwitch_ ? 1 : 0) != 0;
    }
    if (!converted) {
        desktop_.Beep();
        return;
    }
    ForgetAssetListings();
    RefreshTree();
}

void CCorvaneView::ViewImage() {
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!selected) return;
    const std::string name = ItemFileName(ToLatin1(selected->text(0)));
    const std::string path =
        workingFolder_ + "/" + GenerationOrNone(modelVersion_).TextureFolder() + "/" + name;
    const QString program = FromPath(viewerCommand_);
    if (name.find('"') != std::string::npos || !desktop_.RunAndWait(program, {FromPath(path)}))
        desktop_.Message(nullptr, program + " \"" + FromPath(path) + "\"",
                         tr("Failed to start Vexilla.exe."));
}

void CCorvaneView::CopyTreeFileName() {
    if (const QTreeWidgetItem* selected = SelectedTreeItem())
        desktop_.SetClipboardText(QString::fromLatin1(ItemFileName(ToLatin1(selected->text(0))).c_str()));
}

void CCorvaneView::OpenTreeFolder() {
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!selected) return;
    const ItemFacts facts = FactsOf(selected);
    const std::string subfolder = ItemSubfolder(facts);
    const std::string path =
        workingFolder_ + "/" + (subfolder.empty() ? "" : subfolder + "/") + ItemFileName(facts.text);
    desktop_.ShowInFileManager(FromPath(path));
}

std::string CCorvaneView::gamePath(const std::string& key) const {
    const auto found = gamePaths_.find(key);
    return found == gamePaths_.end() ? std::string() : found->second;
}

RetrievalSettings CCorvaneView::CurrentRetrievalSettings(Reporter& reporter) const {
    RetrievalSettings settings;
    settings.modelVersion = modelVersion_;
    settings.workingFolder = workingFolder_;
    settings.convertTildes = convertTildesSwitch_;
    settings.archiverProgram = settings_.Get(setting::kWinRar);
    settings.reporter = &reporter;
    if (const Generation* generation = FindGeneration(modelVersion_)) {
        const char* game = isCoD5_ && generation->cod5GameKey ? generation->cod5GameKey : generation->gameKey;
        settings.gameFolder = gamePath(game);
        // CoD5 has no raw folder of its own: the files come from CoD4's.
        if (generation->hasRawFolder) settings.rawGameFolder = gamePath(generation->gameKey);
    }
    return settings;
}

void CCorvaneView::RetrieveFile() {
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!selected) return;
    const ItemFacts facts = FactsOf(selected);
    const std::string name = ItemFileName(facts.text);
    const std::string subfolder = ItemSubfolder(facts);
    if (subfolder.empty()) {
        desktop_.Beep();
        desktop_.Message(this, tr("Cannot retrieve file."), kCaption);
        return;
    }
    {
        CommandScope scope(this, desktop_, tr("Retrieve file"));
        Retriever retriever(CurrentRetrievalSettings(scope));
        if (!retriever.FindInGameRaw(name, subfolder)) {
            if (!retriever.ExtractFromArchives(name, subfolder, false)) {
                desktop_.Beep();
                return;
            }
            if (name.find(".iwi") != std::string::npos) {
                const std::string path = ResolveAssetPath(workingFolder_ + "/images/" + name);
                if (!FileExists(path)) return;
                if (Iwi2Dds(path.c_str(), convertTildesSwitch_ ? 1 : 0)) std::remove(path.c_str());
            }
        }
    }
    ForgetAssetListings();
    RefreshTree();
}

void CCorvaneView::RetrieveAllFiles() {
    // Two passes, a second apart: the second finds what the files of the first name.
    for (int pass = 0; pass < 2; ++pass) {
        const QListWidgetItem* file = SelectedFile();
        if (!file || !TreeRoot()) break;
        {
            CommandScope scope(this, desktop_, tr("Retrieve all files"));
            TreeOptions options;
            options.showMaps = showMaps_;
            options.isCoD5 = isCoD5_;
            options.settings.convertTildes = convertTildesSwitch_;
            Result<TreeItem> tree = BuildPropertyTree(ModelFolder(), ToPath(file->text()), options);
            if (tree) {
                Retriever retriever(CurrentRetrievalSettings(scope));
                for (const TreeItem* item : FileItems(*tree))
                    retriever.RetrieveItem(*tree, *item);
            }
        }
        ForgetAssetListings();
        RefreshTree();
        if (pass == 0) {
            setEnabled(false);
            QEventLoop wait;
            QTimer::singleShot(1000, &wait, &QEventLoop::quit);
            wait.exec(QEventLoop::ExcludeUserInputEvents);
            setEnabled(true);
        }
    }
}

void CCorvaneView::RunSettings() {
    CSetupDlg dialog(settings_, desktop_, environment_.winePrefix, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string winRar = settings_.Get(setting::kWinRar);
    if (!winRar.empty()) winRarPath_ = winRar;
    for (const std::string& key : GameFolderKeys())
        if (std::string path = settings_.ReadGamePath(key); !path.empty()) gamePaths_[key] = path;
    keepCopy_ = dialog.keepCopy();
    numMru_ = dialog.numMru();
}

void CCorvaneView::ShowAbout() {
    QMessageBox box(this);
    box.setObjectName("aboutBox");
    box.setWindowTitle(tr("About Corvane"));
    box.setTextFormat(Qt::RichText);
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    box.setText(
        tr("<b>Corvane</b> version %1<br><br>"
           "Reads the xmodel files of the Call of Duty games (versions 14, 20, 25 and 62), shows their "
           "structure and exports them as OBJ, Maya ASCII, DirectX .X and XMODEL_EXPORT; converts "
           "IWI textures to DDS.<br><br>Quillfen<br>"
           "<a href=\"https://github.com/quillfen/corvane\">https://github.com/quillfen/corvane</a><br><br>"
           "Missing files are extracted from the games' archives by Corvane itself; no archiver is "
           "needed.")
            .arg(QApplication::applicationVersion()));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace corvane
