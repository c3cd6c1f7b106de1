// The workbench's commands: exports, the tag report, conversion, viewing, retrieval, the
// clipboard and the file manager, the settings and the about box.

#include "CorvaneView.h"
#include "settings/SettingsTable.h"

#include "SetupDlg.h"
#include "desktop/Desktop.h"
#include "desktop/QtText.h"

#include "export/ExportFormats.h"
#include "export/ExportTo.h"
#include "export/GltfTextures.h"
#include "model/FileIo.h"
#include "model/Generation.h"
#include "model/Xmodel.h"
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
#include <QPointer>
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

// The window title of the message boxes and questions in this file, apart from those given the
// conversion library's name or a title of their own.
const QString kCaption = QStringLiteral("Corvane");

// One command's time on screen: the wait cursor, a progress window when the work takes a
// while, the core's messages as message boxes, and its failure at the end.
class CommandScope : public Reporter {
  public:
    // Construct it as a local at the start of a command: the clock and the wait cursor start here,
    // and leaving the block by whatever return ends both. The owner and the desktop are borrowed
    // and have to outlive the scope.
    CommandScope(QWidget* owner, Desktop& desktop, const QString& title)
        : owner_(owner), desktop_(desktop), title_(title) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        clock_.start();
    }
    ~CommandScope() override {
        // Deleted here even though it has a parent, since the owner widget lives on after the
        // command and would otherwise keep the window. Deleting the null pointer of a quick
        // command does nothing.
        delete progress_;
        QApplication::restoreOverrideCursor();
    }
    // A copy would delete the same progress window and take down the same cursor a second time.
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    void Message(const std::string& text) override {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        // Core texts are read as Latin-1, one character for each byte, and then take the path
        // through the QString overload, which normalizes the paths and adds the caption.
        Message(QString::fromLatin1(text.c_str()));
    }
    void Message(const QString& text) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        desktop_.Message(owner_, NormalizedPaths(text), kCaption);
        QApplication::restoreOverrideCursor();
    }
    void Diagnostic(const std::string& text) override {
        // Diagnostics go to the error stream when the variable is set, whatever its value;
        // otherwise they are dropped.
        if (std::getenv("CORVANE_DEBUG")) std::cerr << text << '\n';
    }
    // Each file written is a step: after half a second the progress window shows the last one.
    void FileWritten(const std::string& path) override {
        ++written_;
        // The count above goes on during the wait. With files written at 200, 450 and 700 ms, the
        // first two show nothing and the third opens the window, which then reads "3 files
        // written".
        if (!progress_ && clock_.elapsed() < 500) return;
        if (!progress_) {
            progress_ = new QProgressDialog(owner_);
            progress_->setObjectName("progress");
            progress_->setWindowTitle(title_);
            // There is no way to stop a command half way, so the window offers no cancel button.
            progress_->setCancelButton(nullptr);
            // An empty range makes the bar a busy indicator, as the number of files to come is not
            // known.
            progress_->setRange(0, 0);
            // The half second has been waited out above, so the dialog's own delay is switched
            // off.
            progress_->setMinimumDuration(0);
            progress_->setWindowModality(Qt::WindowModal);
            progress_->show();
        }
        // The name goes in last, so a percent sign and digit inside a file name are not taken for
        // a marker.
        progress_->setLabelText(QObject::tr("%1 files written\n%2")
                                    .arg(written_)
                                    .arg(FromPath(std::filesystem::path(path).filename().string())));
        // The work runs on the interface thread, so the window is painted only if events are
        // processed here. User input stays out, or a click could start a second command inside
        // this one.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // The command's failure, one message box for all of it.
    void Report(const Status& status) {
        // A failure that carries no text ends quietly.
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

} // namespace

// Gives the LOD argument of Export: -1 stands for all of them when "Export all surfaces" is
// checked, otherwise it is the index stored in the selected item. FactsOf accepts a null item, but
// the callers return before this when nothing is selected.
int CCorvaneView::SelectedLods() const {
    const QTreeWidgetItem* selected = SelectedTreeItem();
    return exportAll_->isChecked() ? -1 : FactsOf(selected).data;
}

void CCorvaneView::ExportObj() {
    // The scope is also the Reporter handed to the session, so it has to exist before the options
    // are made and stay until Export returns.
    CommandScope scope(this, desktop_, CommandText(Command::ExportObj));
    if (!TreeRoot() || !SelectedTreeItem()) return;
    scope.Report(session_->Export(ExportFormatOf("obj"), SelectedLods(),
                                  session_->ExportOptionsFor(scope, PlaceRigidMeshes())));
    AddRecentFile(session_->modelName());
    desktop_.Beep();
}

void CCorvaneView::ExportObjTo() {
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!selected || !TreeRoot()) return;
    // The index is taken while the item exists: RefreshTree at the end clears the tree and deletes
    // its items.
    const int lod = FactsOf(selected).data;
    // Goes in as the folder used last time and comes back as the one chosen. Cancelling returns
    // before anything is stored or exported.
    QString chosen = FromPath(session_->exportToFolder());
    if (!desktop_.ChooseFolder(this, chosen, tr("Choose the destination folder"))) return;
    std::string destination = ToPath(chosen);
    // Trailing slashes are cut, but a lone one is kept as the root: "/out//" becomes "/out", while
    // "/" stays "/".
    while (destination.size() > 1 && destination.back() == '/')
        destination.pop_back();
    session_->SetExportToFolder(destination);

    // The images as the tree names them now: the export refreshes nothing, but the tree is
    // rebuilt at the end.
    const std::vector<std::string> images = session_->ImagesOfLod(lod);
    // Both names are collected before the export and handed to the move afterwards, which has to
    // find the files under the names they were written with.
    const std::string meshName = session_->MeshFileOfLod(lod);
    // This runs the whole plain export, with its own scope, messages and beep. The files land in
    // the working folder first and are then moved from there.
    ExportObj();
    MoveExportedObj(session_->workingFolder(), meshName, session_->modelName(), images, destination,
                    session_->keepCopy() != 0);
    RefreshTree();
}

void CCorvaneView::ExportMa() {
    CommandScope scope(this, desktop_, CommandText(Command::ExportMa));
    if (!TreeRoot() || !SelectedTreeItem()) return;
    const std::string name = session_->modelName();
    // The version is the first byte of the model file; a negative result means that no byte could
    // be read. It is checked before the options are built because the format's own check below
    // needs a version.
    const int version = ReadFirstByte(session_->modelFolder() + "/" + name);
    if (version < 0) {
        const std::string path = session_->modelFolder() + "/" + name;
        scope.Message(path + (FileExists(path) ? " is empty or damaged." : " was not found."));
        return;
    }
    const ExportFormat& format = ExportFormatOf("ma");
    ExportOptions options = session_->ExportOptionsFor(scope, PlaceRigidMeshes());
    // A false result stops the command before anything is written, and the format has reported why
    // by then through the reporter in the options.
    if (!format.refuse(version, name, options)) return; // the user has been told
    // The question is put from inside the export, while the wait cursor is up, so an arrow is laid
    // over it for the answer and taken off again. The callback uses this view and must not be kept
    // beyond the export.
    options.askBindSkin = [this] {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const bool yes = desktop_.AskYesNo(this, tr("Do you want the skin bound to the skeleton?"), kCaption);
        QApplication::restoreOverrideCursor();
        return yes;
    };
    scope.Report(session_->Export(format, SelectedLods(), options));
    AddRecentFile(name);
    desktop_.Beep();
}

void CCorvaneView::ExportX() {
    CommandScope scope(this, desktop_, CommandText(Command::ExportX));
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!TreeRoot() || !selected) return;
    // Takes the selected item's LOD directly, so "Export all surfaces" has no effect on this
    // format.
    const Status written = session_->Export(ExportFormatOf("x"), FactsOf(selected).data,
                                            session_->ExportOptionsFor(scope, PlaceRigidMeshes()));
    scope.Report(written);
    // Unlike the OBJ, Maya and glTF commands, a failed export here neither beeps nor enters the
    // model in the recent files.
    if (!written) return;
    AddRecentFile(session_->modelName());
    desktop_.Beep();
}

// glTF for Blender and the other tools of today: the selected LOD, or every LOD with "Export all
// surfaces".
void CCorvaneView::ExportGlb() {
    CommandScope scope(this, desktop_, CommandText(Command::ExportGlb));
    if (!TreeRoot() || !SelectedTreeItem()) return;
    ExportOptions options = session_->ExportOptionsFor(scope, PlaceRigidMeshes());
    TextureCache textures; // each image decoded once for all the LODs
    // The options hold a plain pointer to the local cache, so they must not be used after this
    // method returns.
    options.writer.textures = &textures;
    scope.Report(session_->Export(ExportFormatOf("gltf"), SelectedLods(), options));
    AddRecentFile(session_->modelName());
    desktop_.Beep();
}

void CCorvaneView::ViewTags() {
    // A loaded tree is enough; no item has to be selected, as the report is asked for with a fixed
    // LOD of 0.
    if (!TreeRoot()) return;
    {
        // The inner block ends the scope, and with it the wait cursor and any progress window,
        // before the report is opened in another program.
        CommandScope scope(this, desktop_, CommandText(Command::ViewTags));
        scope.Report(session_->Export(ExportFormatOf("tags"), 0,
                                      session_->ExportOptionsFor(scope, PlaceRigidMeshes())));
    }
    desktop_.OpenDocument(
        FromPath(session_->workingFolder() + "/obj/" + session_->modelName() + "_tags.html"));
}

void CCorvaneView::PreviewSurface() {
    // The cursor is handled by hand instead of by a CommandScope, because it has to end before the
    // dialog opens and not with the method. Each path out of here must therefore restore it once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!TreeRoot() || !selected) {
        QApplication::restoreOverrideCursor();
        return;
    }
    const std::string name = session_->modelName();
    if (std::unique_ptr<CXmodel> model = session_->OpenSelectedModel(PlaceRigidMeshes())) {
        // The dialog is given the model by reference. It is declared after the model, so it is
        // destroyed first.
        SettingsStore& settings = session_->settings();
        CPreviewDlg2 preview(*model, FactsOf(selected).data, selected->text(0),
                             settings.Get(setting::kMaxPreview) != 0, this);
        preview.OfferAnimations(session_->workingFolder() + "/xanim");
        // exec blocks until the dialog is closed, which would leave the wait cursor over the
        // preview the whole time.
        QApplication::restoreOverrideCursor();
        preview.exec();
        settings.Set(setting::kMaxPreview, preview.closedMaximized() ? 1 : 0);
    } else {
        QApplication::restoreOverrideCursor();
    }
    AddRecentFile(name);
}

// The conversion's own failure text in a message box of its own, as the conversion library
// shows it.
bool CCorvaneView::ConvertBeside(const std::string& iwiPath) {
    // The DDS is written next to the IWI file. The session's tilde setting is passed along so that
    // the names follow the same rule as the check box.
    const Status converted = ConvertIwiBeside(iwiPath, session_->convertTildes());
    if (!converted) desktop_.Message(nullptr, QString::fromLocal8Bit(converted.error().c_str()), "tintora");
    return converted.ok();
}

void CCorvaneView::ConvertToDds() {
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!selected) return;
    bool converted = false;
    {
        CommandScope scope(this, desktop_, CommandText(Command::ConvertToDds));
        const std::string path =
            session_->workingFolder() + "/images/" + ItemFileName(ToLatin1(selected->text(0)));
        // Only the outcome leaves the block, so the cursor is back to normal before the beep or
        // the rebuild of the tree.
        converted = ConvertBeside(path);
    }
    if (!converted) {
        desktop_.Beep();
        return;
    }
    // Comes before RefreshTree, because the rebuild takes place inside that call and listings
    // dropped later would come too late for it. Both retrieval commands keep the same order.
    ForgetAssetListings();
    RefreshTree();
}

void CCorvaneView::ViewImage() {
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!selected) return;
    const std::string name = ItemFileName(ToLatin1(selected->text(0)));
    // The texture folder depends on the model's generation, so it is asked for here and not fixed
    // to "images".
    const std::string path = session_->workingFolder() + "/" +
                             GenerationOrNone(session_->modelVersion()).TextureFolder() + "/" + name;
    const QString program = FromPath(session_->viewerCommand());
    // A name with a quotation mark is not passed to the viewer at all: the first test is true and
    // the message follows at once. The message shows the program and path as a command line.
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
    // An item without a subfolder is looked for directly in the working folder; the slash is added
    // only with a subfolder, so the path gets no double one.
    const std::string path = session_->workingFolder() + "/" + (subfolder.empty() ? "" : subfolder + "/") +
                             ItemFileName(facts.text);
    desktop_.ShowInFileManager(FromPath(path));
}

void CCorvaneView::CopyListFileName() {
    if (const QListWidgetItem* item = SelectedFile()) desktop_.SetClipboardText(item->text());
}

void CCorvaneView::OpenListFolder() {
    if (const QListWidgetItem* item = SelectedFile())
        desktop_.ShowInFileManager(FromPath(session_->modelFolder() + "/" + ToPath(item->text())));
}

void CCorvaneView::RemoveFromList() {
    if (QListWidgetItem* item = SelectedFile()) {
        // Deleting the item takes it out of the list widget; the file on disk stays. If the list
        // then selects a neighbour and loads its model, the steps below clear that again, which is
        // why they come after the delete.
        delete item;
        tree_->clear();
        lastListSelection_ = -1;
        fileList_->clearSelection();
    }
}

void CCorvaneView::ViewFirstSurface() {} // offered, but does nothing

// Where retrieval looks: the game's raw folder, then its archives.
QString CCorvaneView::RetrievalPlaces(const RetrievalSettings& settings) const {
    const Generation& generation = GenerationOrNone(session_->modelVersion());
    // Stays empty for a generation without a raw folder, and the text then names the archives
    // alone.
    QString places;
    if (generation.hasRawFolder)
        places =
            tr("the raw folder %1 or ")
                .arg(FromPath(
                    (settings.rawGameFolder.empty() ? settings.gameFolder : settings.rawGameFolder) + "raw"));
    // "raw" and "main/" are appended without a separator, so the folder settings have to end in
    // one. With "/game/" as the game folder and no separate raw folder, the places are "/game/raw"
    // and the archives in "/game/main/".
    return NormalizedPaths(
        places +
        tr("the archives %1").arg(FromPath(settings.gameFolder + "main/" + generation.ArchiveMask())));
}

// Retrieval needs the game of the model's generation; when its folder is not set, the user is
// told which setting to fill.
bool CCorvaneView::GameFolderSet(const RetrievalSettings& settings) {
    if (!settings.gameFolder.empty()) return true;
    const Generation& generation = GenerationOrNone(session_->modelVersion());
    // The CoD5 key is preferred when the model is one of that game and its generation has such a
    // key; otherwise the generation's own key is named. With neither, the message falls back to
    // the word "game".
    const char* key =
        session_->isCoD5() && generation.cod5GameKey ? generation.cod5GameKey : generation.gameKey;
    desktop_.Beep();
    desktop_.Message(this,
                     tr("No game folder is set for this model, so its files cannot be retrieved.\n"
                        "Enter the %1 folder in Settings (External Paths).")
                         .arg(QString::fromLatin1(key ? key : "game")),
                     kCaption);
    return false;
}

void CCorvaneView::RetrieveFile() {
    const QTreeWidgetItem* selected = SelectedTreeItem();
    if (!selected) return;
    const ItemFacts facts = FactsOf(selected);
    const std::string name = ItemFileName(facts.text);
    const std::string subfolder = ItemSubfolder(facts);
    // The item's place in the tree gives the subfolder to search. Without one there is nothing to
    // look for, so this is settled before the settings are read.
    if (subfolder.empty()) {
        desktop_.Beep();
        desktop_.Message(this, tr("Cannot retrieve file."), kCaption);
        return;
    }
    {
        CommandScope scope(this, desktop_, CommandText(Command::RetrieveFile));
        const RetrievalSettings settings = session_->RetrievalSettingsFor(scope);
        if (!GameFolderSet(settings)) return;
        Retriever retriever(settings);
        std::string extractedIwi;
        if (!retriever.RetrieveFile(name, subfolder, extractedIwi)) {
            desktop_.Beep();
            // All three texts go in by one arg call, so a percent sign in a file name cannot be
            // mistaken for the next marker.
            scope.Message(tr("%1/%2 was not found in %3.")
                              .arg(FromPath(subfolder), FromPath(name), RetrievalPlaces(settings)));
            return;
        }
        // A texture from an archive is shown converted; its IWI file goes.
        if (!extractedIwi.empty() && ConvertBeside(extractedIwi)) std::remove(extractedIwi.c_str());
    }
    ForgetAssetListings();
    RefreshTree();
}

void CCorvaneView::RetrieveAllFiles() {
    if (!SelectedFile() || !TreeRoot()) return;
    // The control that had the focus has it again when the form takes input again.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // The widget may have been deleted meanwhile, which empties the QPointer, or disabled by the
    // refreshed tree; in both cases the focus stays where it is.
    auto giveFocusBack = [&focused] {
        if (focused && focused->isEnabled()) focused->setFocus();
    };
    {
        CommandScope scope(this, desktop_, CommandText(Command::RetrieveAllFiles));
        const RetrievalSettings settings = session_->RetrievalSettingsFor(scope);
        if (!GameFolderSet(settings)) return;
        // Two passes, a second apart: the second finds what the files of the first name.
        Result<TreeItem> tree = session_->RetrieveAllFiles(scope, [this, &giveFocusBack] {
            // Runs between the two passes. The form is disabled for the wait and a local event
            // loop keeps it painted, with user input held back. The lambda refers to locals of
            // this method, so it has to be called before RetrieveAllFiles returns.
            RefreshTree();
            setEnabled(false);
            QEventLoop wait;
            QTimer::singleShot(1000, &wait, &QEventLoop::quit);
            wait.exec(QEventLoop::ExcludeUserInputEvents);
            setEnabled(true);
            giveFocusBack();
        });
        // What the game lacks, in one message.
        QStringList missing;
        // A failed retrieval gives no tree, so the list stays empty and no message about missing
        // files appears.
        if (tree)
            for (const std::string& file : MissingFiles(*tree))
                missing << FromPath(file);
        // Several items may name the same file, for instance a texture shared by two materials; it
        // is listed once.
        missing.removeDuplicates();
        if (!missing.isEmpty()) {
            desktop_.Beep();
            scope.Message(tr("These files were not found in %1:\n  %2")
                              .arg(RetrievalPlaces(settings), missing.join("\n  ")));
        }
    }
    ForgetAssetListings();
    RefreshTree();
    giveFocusBack();
}

void CCorvaneView::RunSettings() {
    CSetupDlg dialog(session_->settings(), desktop_, environment_.winePrefix, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The session works from its own copies of these settings, so they are read again once the
    // dialog has been accepted. Cancelling leaves them as they were.
    session_->ReadDialogSettings();
}

void CCorvaneView::ShowAbout() {
    QMessageBox box(this);
    box.setObjectName("aboutBox");
    box.setWindowTitle(tr("About Corvane"));
    box.setTextFormat(Qt::RichText);
    // Makes the link in the rich text usable with the mouse and the keyboard.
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
