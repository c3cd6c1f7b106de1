// The workbench driven through its real widgets (Qt's offscreen platform), on working folders
// written by the sample tool or linked to the real CoD4 data. The desktop answers through a
// script, and the settings live in memory.

#include "TestSupport.h"

#include "desktop/Desktop.h"
#include "model/PropertyTree.h"
#include "model/TreePictures.h"
#include "workbench/MainFrame.h"
#include "workbench/SetupDlg.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

using namespace corvane;
using namespace corvane::test;
namespace fs = std::filesystem;

namespace {

// Stands in for the user and the desktop: questions are answered from queues filled by the test,
// and each call of interest is logged. No real dialog opens, so a test cannot block waiting for
// input.
class ScriptedDesktop : public Desktop {
  public:
    std::deque<QString> folders; // the chooser's answers; an empty one cancels
    std::deque<bool> answers;    // Yes or No
    QString searchText;
    std::vector<QString> questions, messages, opened, shown;
    std::vector<QStringList> runs;
    QString clipboard;
    int beeps = 0;

    bool ChooseFolder(QWidget*, QString& path, const QString&) override {
        // An exhausted queue acts like a cancelled chooser, and path is written only for a real
        // answer. A test that forgets to script a folder thus sees no change.
        if (folders.empty()) return false;
        const QString answer = folders.front();
        folders.pop_front();
        if (answer.isEmpty()) return false;
        path = answer;
        return true;
    }
    QString ChooseProgram(QWidget*, const QString&) override { return {}; }
    bool AskYesNo(QWidget*, const QString& text, const QString&) override {
        questions.push_back(text);
        // Without a scripted answer the reply is No, which the test with the missing working
        // folder relies on.
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Message(QWidget*, const QString& text, const QString&) override { messages.push_back(text); }
    QString AskText(QWidget*, const QString&, const QPoint&) override { return searchText; }
    void Beep() override { ++beeps; }
    void SetClipboardText(const QString& text) override { clipboard = text; }
    bool OpenDocument(const QString& path) override {
        opened.push_back(path);
        return true;
    }
    bool ShowInFileManager(const QString& path) override {
        shown.push_back(path);
        return true;
    }
    bool RunAndWait(const QString& program, const QStringList& arguments) override {
        // The program becomes the first element and its arguments follow, so a test can compare a
        // whole command line at once. Nothing is started.
        runs.push_back(QStringList{program} + arguments);
        return true;
    }
};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// One run of the workbench: a window over the given settings, closed at the end.
class Workbench {
  public:
    // Settings and desktop are held by pointer and must outlive this object. Building a second
    // Workbench over the same settings plays the next start of the program.
    Workbench(MemorySettings& settings, ScriptedDesktop& desktop,
              const std::string& programFolder = "/nonexistent") {
        environment_.settings = &settings;
        environment_.desktop = &desktop;
        // A prefix that does not exist, and by default a program folder that does not either, keep
        // a Wine installation or an image viewer on the test machine from changing the results.
        environment_.winePrefix = "/nonexistent-wine-prefix";
        environment_.programFolder = programFolder;
        frame_ = std::make_unique<CMainFrame>(environment_);
        frame_->show();
    }
    // Closes the window as a user would, before it is destroyed. Tests that check what is stored
    // at exit put the Workbench in its own block and look at the settings after it.
    ~Workbench() { frame_->close(); }

    template <class T> T* Find(const char* name) const {
        // Widgets are found by their Qt object name, so renaming one in the window breaks the
        // tests here. A missing one is reported by name, and null is returned.
        T* found = frame_->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }
    QCheckBox* Box(const char* name) const { return Find<QCheckBox>(name); }
    QTreeWidget* tree() const { return Find<QTreeWidget>("propertyTree"); }
    QListWidget* files() const { return Find<QListWidget>("fileList"); }
    QComboBox* recentFiles() const { return Find<QComboBox>("recentFiles"); }
    QComboBox* folders() const { return Find<QComboBox>("workingFolders"); }
    CCorvaneView* view() const { return frame_->view(); }
    CMainFrame* frame() const { return frame_.get(); }

    void SelectFile(const std::string& name) const {
        // An exact match is needed because "sample_lamp" is also the beginning of the other sample
        // names.
        const auto found = files()->findItems(Q(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        // Changing the current entry triggers the window's own selection handling, which loads the
        // model's tree.
        files()->setCurrentItem(found.front());
    }
    // The first tree item with this text, depth first; under "Surfaces" when it is a mesh file.
    QTreeWidgetItem* Item(const std::string& text) const {
        // The same text can occur in several branches, since a LOD name may stand for a mesh or a
        // skeleton file. The mesh is preferred because the export buttons depend on it; otherwise
        // the first match is taken. Rebuilding the tree replaces its items, so look an item up
        // again instead of keeping the pointer.
        const auto found = tree()->findItems(Q(text), Qt::MatchExactly | Qt::MatchRecursive);
        for (QTreeWidgetItem* item : found)
            if (item->parent() && item->parent()->text(0) == "Surfaces") return item;
        return found.isEmpty() ? nullptr : found.front();
    }
    void SelectItem(const std::string& text) const {
        QTreeWidgetItem* item = Item(text);
        ASSERT_NE(item, nullptr) << text;
        tree()->setCurrentItem(item);
    }

  private:
    ViewEnvironment environment_;
    // Declared after environment_, so the frame is destroyed before the environment it was built
    // from.
    std::unique_ptr<CMainFrame> frame_;
};

// Both entries are needed: the working folder is selected at the start only when its xmodel entry
// is among the recent folders. Call this before the Workbench is built.
void UseFolder(MemorySettings& settings, const std::string& folder) {
    settings.WriteProfileString(kSectionSettings, "WorkingFolder", folder);
    settings.WriteProfileString(kSectionRecentFolders, "0", folder + "/xmodel");
}

// The widget tree shows the built tree: texts, pictures after opening, bold, data, and which
// branches are open.
void ExpectSameTree(const QTreeWidgetItem* shown, const TreeItem& built, const std::string& where = "") {
    // The path from the root goes into each failure message, since texts such as LOD names can
    // repeat in the tree.
    const std::string here = where + "/" + built.text;
    // The core keeps texts as bytes and the widget as Unicode, so the shown text is turned back
    // into Latin-1 for the comparison.
    ASSERT_EQ(shown->text(0).toLatin1().toStdString(), built.text) << here;
    const ItemFacts facts = CCorvaneView::FactsOf(shown);
    EXPECT_EQ(facts.image, ItemImage(built, true)) << here;
    EXPECT_EQ(facts.data, built.data) << here;
    EXPECT_EQ(shown->font(0).bold(), ItemBold(built)) << here;
    // Physics and skeleton file branches start folded and the others open. Expansion is checked
    // only for items with children, as it shows nothing on a leaf.
    const bool folded = built.kind == TreeItem::Kind::Physics || built.kind == TreeItem::Kind::SkeletonFile;
    if (!built.children.empty()) {
        EXPECT_EQ(shown->isExpanded(), !folded) << here;
    }
    // The count must be asserted before the loop: child() returns null for an index out of range,
    // and the recursion would then dereference it.
    ASSERT_EQ(shown->childCount(), static_cast<int>(built.children.size())) << here;
    for (size_t i = 0; i < built.children.size(); ++i)
        ExpectSameTree(shown->child(static_cast<int>(i)), built.children[i], here);
}

// GoogleTest makes a new fixture for each test, so folders, settings and logs start fresh. The
// members outlive a Workbench created in the test body, as its pointers require.
class WorkbenchTest : public ::testing::Test {
  protected:
    ScratchFolder scratch_;
    MemorySettings settings_;
    ScriptedDesktop desktop_;
};

TEST_F(WorkbenchTest, FirstStartWithEmptySettings) {
    {
        // The inner block closes the window, so the checks after it see what was stored at exit.
        Workbench bench(settings_, desktop_);
        EXPECT_EQ(bench.frame()->windowTitle(), "Corvane (Call of Duty Series) ");
        EXPECT_TRUE(bench.Box("showMaterialMaps")->isChecked());
        EXPECT_TRUE(bench.Box("convertTildes")->isChecked());
        EXPECT_FALSE(bench.Box("exportAll")->isChecked());
        EXPECT_FALSE(bench.Box("zAxisVertical")->isChecked());
        EXPECT_FALSE(bench.Box("showDestructible")->isEnabled());
        EXPECT_FALSE(bench.Box("deleteRetrievedIwi")->isVisible());
        EXPECT_EQ(bench.view()->numMru(), 5);
        EXPECT_EQ(bench.files()->count(), 0);
        EXPECT_EQ(bench.folders()->count(), 0);
        for (const char* name : {"previewSurface", "exportObj", "exportObjTo", "exportMa", "exportX",
                                 "viewTags", "retrieveFile", "convertToDds", "viewImage", "refreshTree"})
            EXPECT_FALSE(bench.Button(name)->isEnabled()) << name;
        // Glyph buttons are known to assistive technology by their tooltips.
        EXPECT_EQ(bench.Button("refreshFileList")->accessibleName(), "Refresh file list");
        EXPECT_EQ(bench.Button("search")->accessibleName(), "Search file list...Ctrl+F");
        EXPECT_TRUE(desktop_.questions.empty());
    }
    EXPECT_EQ(settings_.GetProfileString(kSectionSettings, "ShowMaterialMaps"), "1");
    EXPECT_EQ(settings_.GetProfileString(kSectionSettings, "ConvertTildes"), "1");
    EXPECT_EQ(settings_.GetProfileString(kSectionSettings, "ExportAll"), "0");
    // The fallback of 0 shows a missing entry, so a positive width proves that the placement was
    // written.
    EXPECT_GT(settings_.GetProfileInt(kSectionSettings, "W", 0), 0);
}

TEST_F(WorkbenchTest, ChoosingAFolderCreatesItsSubfoldersAndIsRememberedWithTheRecentFiles) {
    WriteSample(scratch_.path());
    // The answer must be queued before the click, because the chooser is called while the click is
    // handled.
    desktop_.folders.push_back(Q(scratch_.path()));
    {
        Workbench bench(settings_, desktop_);
        QTest::mouseClick(bench.Button("chooseFolder"), Qt::LeftButton);
        EXPECT_EQ(bench.view()->workingFolder(), scratch_.path());
        // Stored at once, while the window is still open, and not only at exit.
        EXPECT_EQ(settings_.GetProfileString(kSectionSettings, "WorkingFolder"), scratch_.path());
        EXPECT_TRUE(fs::is_directory(scratch_ / "obj"));
        ASSERT_EQ(bench.files()->count(), 5);
        EXPECT_EQ(bench.files()->item(0)->text(), "sample_lamp");
        bench.SelectFile("sample_lamp");
        bench.SelectItem("sample_lamp_lod0");
        QTest::mouseClick(bench.Button("exportObj"), Qt::LeftButton);
        // The exported model has entered the recent list, and the single beep below marks the
        // finished export.
        ASSERT_EQ(bench.recentFiles()->count(), 1);
        EXPECT_EQ(bench.recentFiles()->itemText(0), "sample_lamp");
        EXPECT_EQ(desktop_.beeps, 1);
    }
    // The recent list stores the xmodel entry, while WorkingFolder above holds the folder without
    // it.
    EXPECT_EQ(settings_.GetProfileString(kSectionRecentFolders, "0"), scratch_.path() + "/xmodel");
    EXPECT_EQ(settings_.GetProfileString(kSectionRecentFiles, "0"), "sample_lamp");

    // The next start comes back to the folder and its recent files.
    Workbench again(settings_, desktop_);
    EXPECT_EQ(again.folders()->currentText(), Q(scratch_.path() + "/xmodel"));
    EXPECT_EQ(again.files()->count(), 5);
    ASSERT_EQ(again.recentFiles()->count(), 1);
    // Picking a recent file selects it in the list and shows its tree.
    again.recentFiles()->setCurrentIndex(0);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so the signal is
    // emitted by hand.
    emit again.recentFiles()->activated(0);
    EXPECT_EQ(again.files()->currentItem()->text(), "sample_lamp");
    EXPECT_NE(again.Item("sample_lamp_lod1"), nullptr);
}

TEST_F(WorkbenchTest, MissingWorkingFolderAsksFirst) {
    UseFolder(settings_, scratch_ / "gone");
    Workbench bench(settings_, desktop_);
    // The question comes up while the window is being built. The script holds no answer, so it is
    // No: nothing is created, yet the folder remains the working folder.
    ASSERT_EQ(desktop_.questions.size(), 1u);
    EXPECT_EQ(desktop_.questions[0], "Not all of the required folders exist.\nCreate them now?");
    EXPECT_EQ(bench.files()->count(), 0);
    EXPECT_FALSE(fs::exists(scratch_ / "gone"));
    EXPECT_EQ(bench.view()->workingFolder(), scratch_ / "gone");
}

TEST_F(WorkbenchTest, StoredFolderNotAmongTheRecentOnesSelectsNothing) {
    WriteSample(scratch_.path());
    // Only WorkingFolder is written, without the recent entry that UseFolder would add. The list
    // stays empty although the folder has models, and the stored setting survives.
    settings_.WriteProfileString(kSectionSettings, "WorkingFolder", scratch_.path());
    Workbench bench(settings_, desktop_);
    EXPECT_EQ(bench.files()->count(), 0);
    EXPECT_EQ(settings_.GetProfileString(kSectionSettings, "WorkingFolder"), scratch_.path());
    EXPECT_TRUE(desktop_.questions.empty());
}

TEST_F(WorkbenchTest, TreeOfEachVersionShowsWhatTheCoreBuilt) {
    WriteSample(scratch_.path());
    fs::remove(scratch_ / "images/lamp_base_col.dds"); // one missing image
    UseFolder(settings_, scratch_.path());
    Workbench bench(settings_, desktop_);
    for (bool showMaps : {true, false}) {
        // Clicks only when the state differs. The box starts checked, so the first pass leaves it
        // alone and the second switches the maps off.
        if (bench.Box("showMaterialMaps")->isChecked() != showMaps)
            QTest::mouseClick(bench.Box("showMaterialMaps"), Qt::LeftButton);
        for (const char* name : {"sample_lamp", "sample_lamp_cod2", "sample_lamp_bo", "sample_lamp_uo"}) {
            SCOPED_TRACE(std::string(name) + (showMaps ? " with maps" : ""));
            bench.SelectFile(name);
            TreeOptions options;
            options.showMaps = showMaps;
            // Builds the expected tree directly with the core function, with the same map option
            // as the box, so a difference comes from how the window shows the tree.
            Result<TreeItem> built = BuildPropertyTree(scratch_ / "xmodel", name, options);
            ASSERT_TRUE(built) << built.error();
            ASSERT_EQ(bench.tree()->topLevelItemCount(), 1);
            ExpectSameTree(bench.tree()->topLevelItem(0), *built);
            EXPECT_TRUE(bench.Button("viewTags")->isEnabled());
            EXPECT_TRUE(bench.Button("refreshTree")->isEnabled());
        }
    }
}

TEST_F(WorkbenchTest, RealModelTreeAndTheButtonsOfItsItems) {
    LinkWorkingFolder(scratch_);
    UseFolder(settings_, scratch_.path());
    Workbench bench(settings_, desktop_);
    bench.SelectFile("vehicle_80s_hatch1_red_destructible_mp");
    Result<TreeItem> built =
        BuildPropertyTree(scratch_ / "xmodel", "vehicle_80s_hatch1_red_destructible_mp", {});
    ASSERT_TRUE(built);
    ExpectSameTree(bench.tree()->topLevelItem(0), *built);

    // The name contains "destructible", which is what enables the check box below, beside the
    // exports that a present mesh allows.
    bench.SelectItem("vehicle_80s_hatch_destructible_mp_LOD01");
    for (const char* name : {"previewSurface", "exportObj", "exportObjTo", "exportMa", "exportX"})
        EXPECT_TRUE(bench.Button(name)->isEnabled()) << name;
    EXPECT_TRUE(bench.Box("showDestructible")->isEnabled());
    // The release has no images: every image is missing and can be retrieved.
    QTreeWidgetItem* image = nullptr;
    // Walks the whole tree and keeps the last match: an item two levels below "Materials" is an
    // image of a material.
    for (QTreeWidgetItemIterator it(bench.tree()); *it; ++it)
        if (CCorvaneView::FactsOf(*it).grandparentText == "Materials") image = *it;
    ASSERT_NE(image, nullptr);
    bench.tree()->setCurrentItem(image);
    EXPECT_TRUE(bench.Button("retrieveFile")->isEnabled());
    for (const char* name :
         {"previewSurface", "exportObj", "exportObjTo", "exportMa", "exportX", "convertToDds"})
        EXPECT_FALSE(bench.Button(name)->isEnabled()) << name;
    EXPECT_FALSE(bench.Box("showDestructible")->isEnabled());

    // "Export all surfaces" offers the OBJ export for any item after a tree build.
    QTest::mouseClick(bench.Box("exportAll"), Qt::LeftButton);
    // The image is still selected and by itself offers no export, so the button is enabled by the
    // check box alone.
    EXPECT_TRUE(bench.Button("exportObj")->isEnabled());
}

TEST_F(WorkbenchTest, ExportsWriteTheirFiles) {
    WriteSample(scratch_.path());
    UseFolder(settings_, scratch_.path());
    // One Yes, used up by the question about the skin that the Maya export asks.
    desktop_.answers = {true};
    Workbench bench(settings_, desktop_);
    bench.SelectFile("sample_lamp");
    bench.SelectItem("sample_lamp_lod1");

    QTest::mouseClick(bench.Button("exportObj"), Qt::LeftButton);
    EXPECT_TRUE(Exists(scratch_ / "obj/sample_lamp_lod1.obj"));
    EXPECT_TRUE(Exists(scratch_ / "obj/sample_lamp_lod1.mtl"));
    EXPECT_TRUE(Exists(scratch_ / "obj/sample_lamp_tags.html"));
    // Only the selected LOD is written; the other one appears further down, once "Export all" is
    // checked.
    EXPECT_FALSE(Exists(scratch_ / "obj/sample_lamp_lod0.obj"));

    QTest::mouseClick(bench.Button("exportMa"), Qt::LeftButton);
    ASSERT_EQ(desktop_.questions.size(), 1u);
    EXPECT_EQ(desktop_.questions[0], "Do you want the skin bound to the skeleton?");
    EXPECT_TRUE(Exists(scratch_ / "obj/sample_lamp_lod1.ma"));
    EXPECT_TRUE(Exists(scratch_ / "obj/sample_lamp_lod1.mel"));

    QTest::mouseClick(bench.Button("exportX"), Qt::LeftButton);
    EXPECT_TRUE(Exists(scratch_ / "obj/sample_lamp_lod1.x"));

    // This export is started through its command directly, without a button.
    bench.view()->RunCommand(Command::ExportGlb);
    EXPECT_TRUE(Exists(scratch_ / "obj/sample_lamp_lod1.glb"));

    QTest::mouseClick(bench.Box("exportAll"), Qt::LeftButton);
    QTest::mouseClick(bench.Button("exportObj"), Qt::LeftButton);
    EXPECT_TRUE(Exists(scratch_ / "obj/sample_lamp_lod0.obj"));

    QTest::mouseClick(bench.Button("viewTags"), Qt::LeftButton);
    ASSERT_EQ(desktop_.opened.size(), 1u);
    EXPECT_EQ(desktop_.opened[0], Q(scratch_ / "obj/sample_lamp_tags.html"));
    // One beep for each export: OBJ, MA, X, GLB and the OBJ export of all surfaces make 5. Viewing
    // the tags adds none.
    EXPECT_EQ(desktop_.beeps, 5);
    // The message text is evaluated only when the check fails, which is when the list has a first
    // element.
    EXPECT_TRUE(desktop_.messages.empty()) << desktop_.messages[0].toStdString();

    // Maya scenes need version 20 or later.
    bench.SelectFile("sample_lamp_uo");
    bench.SelectItem("sample_lamp_uo_lod0");
    EXPECT_FALSE(bench.Button("exportMa")->isEnabled());
    // Runs the command past its disabled button: the command tests the version itself and explains
    // the refusal.
    bench.view()->RunCommand(Command::ExportMa);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0], "Sorry, only CoD2/4/5 can be exported Maya ASCII.");
}

TEST_F(WorkbenchTest, ExportFailureIsShown) {
    WriteSample(scratch_.path());
    UseFolder(settings_, scratch_.path());
    Workbench bench(settings_, desktop_);
    // The folder is replaced after the window is built, so the check of required folders at the
    // start still passes. A plain file named obj then makes it impossible to create anything below
    // it.
    fs::remove_all(scratch_ / "obj");
    WriteText(scratch_ / "obj", "a file where the folder should be");
    bench.SelectFile("sample_lamp");
    bench.SelectItem("sample_lamp_lod0");
    QTest::mouseClick(bench.Button("exportObj"), Qt::LeftButton);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    // Only the file name is required in the message, since the rest of the text depends on the
    // system's error.
    EXPECT_NE(desktop_.messages[0].indexOf("sample_lamp_lod0.obj"), -1) << desktop_.messages[0].toStdString();
}

TEST_F(WorkbenchTest, ExportToAnotherFolderMovesOrCopies) {
    for (bool keepCopy : {false, true}) {
        SCOPED_TRACE(keepCopy ? "keep a copy" : "move");
        // Each pass gets its own folders, so files from the move cannot satisfy the checks of the
        // copy. They are declared before the Workbench and so outlive it.
        ScratchFolder work, destination;
        WriteSample(work.path());
        UseFolder(settings_, work.path());
        settings_.WriteProfileInt(kSectionSettings, "KeepCopy", keepCopy);
        // The answer ends with a slash, while the setting checked at the end of the pass must hold
        // the folder without it.
        desktop_.folders = {Q(destination.path() + "/")};
        Workbench bench(settings_, desktop_);
        bench.SelectFile("sample_lamp");
        bench.SelectItem("sample_lamp_lod0");
        QTest::mouseClick(bench.Button("exportObjTo"), Qt::LeftButton);
        // The textures travel with the model: besides the OBJ, MTL and tag page, the material's
        // images must arrive.
        for (const char* name : {"sample_lamp_lod0.obj", "sample_lamp_lod0.mtl", "sample_lamp_tags.html",
                                 "lamp_base_col.dds", "lamp_base_nml.dds"}) {
            EXPECT_TRUE(Exists(destination / name)) << name;
        }
        // keepCopy is itself the expected result: after a move the source file is gone, after a
        // copy it is still there.
        EXPECT_EQ(Exists(work / "obj/sample_lamp_lod0.obj"), keepCopy);
        EXPECT_EQ(Exists(work / "images/lamp_base_col.dds"), keepCopy);
        // Writes the exit settings by hand because the window is still open at this point.
        bench.view()->WriteExitSettings();
        EXPECT_EQ(settings_.GetProfileString(kSectionSettings, "ExportToFolder"), destination.path());
    }
}

TEST_F(WorkbenchTest, SearchWithF3AndF2) {
    WriteSample(scratch_.path());
    UseFolder(settings_, scratch_.path());
    Workbench bench(settings_, desktop_);
    // The second underscore rules out plain "sample_lamp". The matches in list order are the bo,
    // cod2, cod5 and uo models, which F3 then visits one after another.
    desktop_.searchText = "_lamp_";
    QTest::mouseClick(bench.Button("search"), Qt::LeftButton);
    EXPECT_EQ(bench.files()->currentItem()->text(), "sample_lamp_bo");
    EXPECT_NE(bench.Item("sample_lamp_bo_lod0"), nullptr);
    QTest::keyClick(bench.files(), Qt::Key_F3);
    EXPECT_EQ(bench.files()->currentItem()->text(), "sample_lamp_cod2");
    EXPECT_NE(bench.Item("sample_lamp_cod2_lod0"), nullptr); // releasing the key loads it
    // The key works with the focus in the tree as well, and it still moves the selection in the
    // file list.
    QTest::keyClick(bench.tree(), Qt::Key_F3);
    EXPECT_EQ(bench.files()->currentItem()->text(), "sample_lamp_cod5");
    EXPECT_NE(bench.Item("Layout = CoD5"), nullptr); // found without the CoD5 game folder
    QTest::keyClick(bench.tree(), Qt::Key_F3);
    EXPECT_EQ(bench.files()->currentItem()->text(), "sample_lamp_uo");
    // F2 searches backwards from the current match, so it returns from uo to cod5.
    QTest::keyClick(bench.tree(), Qt::Key_F2);
    EXPECT_EQ(bench.files()->currentItem()->text(), "sample_lamp_cod5");

    desktop_.searchText = "no such model";
    QTest::mouseClick(bench.Button("search"), Qt::LeftButton);
    // The failed search gives the only beep; the successful ones above gave none.
    EXPECT_EQ(desktop_.beeps, 1);
}

// Resting on a file list entry shows the model's picture when the catalog made one.
TEST_F(WorkbenchTest, FileListShowsTheCatalogPicture) {
    WriteSample(scratch_.path());
    UseFolder(settings_, scratch_.path());
    std::filesystem::create_directories(scratch_ / "obj/catalog");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(Q(scratch_ / "obj/catalog/sample_lamp_cod2.png")));
    Workbench bench(settings_, desktop_);
    auto tipOver = [&](const char* name) {
        // Hides the tooltip of the previous call and waits until it is gone; a leftover one would
        // be taken for the answer of this call.
        QToolTip::hideText();
        (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
        const auto found = bench.files()->findItems(name, Qt::MatchExactly);
        // A distinct text, so a missing entry cannot pass for an entry without a tooltip, which
        // gives an empty string.
        if (found.size() != 1) return QString("no entry");
        const QPoint at = bench.files()->visualItemRect(found.front()).center();
        // Item views receive tooltip events on their viewport, so the local position is in its
        // coordinates. The global one tells Qt where to place the tip.
        QHelpEvent event(QEvent::ToolTip, at, bench.files()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(bench.files()->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QString shown = tipOver("sample_lamp_cod2");
    EXPECT_TRUE(shown.contains("<img src=")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("obj/catalog/sample_lamp_cod2.png")) << shown.toStdString();
    EXPECT_EQ(tipOver("sample_lamp"), ""); // no picture: no tooltip
    // A picture that cannot be read is no picture: the name alone, no broken image.
    test::WriteText(scratch_ / "obj/catalog/sample_lamp_bo.png", "\x89PNG\r\n\x1a\n cut short");
    EXPECT_EQ(tipOver("sample_lamp_bo"), "sample_lamp_bo");
}

TEST_F(WorkbenchTest, ClipboardAndFileManager) {
    WriteSample(scratch_.path());
    UseFolder(settings_, scratch_.path());
    Workbench bench(settings_, desktop_);
    bench.SelectFile("sample_lamp");
    // The item text carries the "colorMap:" label, which must not end up in the copied name.
    bench.SelectItem("colorMap: lamp_base_col.dds");
    bench.view()->RunCommand(Command::CopyTreeFileName);
    EXPECT_EQ(desktop_.clipboard, "lamp_base_col.dds");
    bench.view()->RunCommand(Command::OpenTreeFolder);
    bench.view()->RunCommand(Command::OpenListFolder);
    ASSERT_EQ(desktop_.shown.size(), 2u);
    // The file manager gets the path of the file, not only its folder. The subfolder follows from
    // the item: images for the texture, xmodel for the list entry.
    EXPECT_EQ(desktop_.shown[0], Q(scratch_ / "images/lamp_base_col.dds"));
    EXPECT_EQ(desktop_.shown[1], Q(scratch_ / "xmodel/sample_lamp"));
    bench.view()->RunCommand(Command::CopyListFileName);
    EXPECT_EQ(desktop_.clipboard, "sample_lamp");

    // "Remove from this list" takes the entry off the list, not off the disk.
    bench.view()->RunCommand(Command::RemoveFromList);
    // One of the five sample entries is gone, and the tree that showed it is emptied with it.
    EXPECT_EQ(bench.files()->count(), 4);
    EXPECT_EQ(bench.tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(Exists(scratch_ / "xmodel/sample_lamp"));
}

TEST_F(WorkbenchTest, ViewImageStartsTheViewerBesideTheProgram) {
    WriteSample(scratch_.path());
    UseFolder(settings_, scratch_.path());
    ScratchFolder programs;
    // An empty file is enough: the viewer is only looked for, and the scripted desktop records the
    // run instead of starting it.
    WriteText(programs / "vexilla", "");
    Workbench bench(settings_, desktop_, programs.path());
    EXPECT_TRUE(bench.view()->viewerFound());
    bench.SelectFile("sample_lamp");
    bench.SelectItem("colorMap: lamp_base_col.dds");
    ASSERT_TRUE(bench.Button("viewImage")->isEnabled());
    QTest::mouseClick(bench.Button("viewImage"), Qt::LeftButton);
    ASSERT_EQ(desktop_.runs.size(), 1u);
    EXPECT_EQ(desktop_.runs[0],
              (QStringList{Q(programs / "vexilla"), Q(scratch_ / "images/lamp_base_col.dds")}));
}

TEST_F(WorkbenchTest, SettingsDialogValidatesAndStores) {
    {
        CSetupDlg dialog(settings_, desktop_, "/nonexistent-wine-prefix");
        // 51 is the first value above the permitted range of 0 to 50.
        dialog.findChild<QLineEdit*>("numMru")->setText("51");
        dialog.accept();
        ASSERT_EQ(desktop_.messages.size(), 1u);
        EXPECT_EQ(desktop_.messages[0], "Enter an integer between 0 and 50.");
        // A QDialog starts with the result Rejected, so this shows that the refused accept did not
        // finish the dialog. Nothing may have been stored either, not even the valid fields.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(settings_.values.empty());
    }
    {
        settings_.WriteProfileString(kSectionPaths, "CoD4", "/games/cod4");
        CSetupDlg dialog(settings_, desktop_, "/nonexistent-wine-prefix");
        // Stored without a trailing slash, shown with one, and stored with it again after accept.
        EXPECT_EQ(dialog.findChild<QLineEdit*>("cod4")->text(), "/games/cod4/");
        // A folder picked for one game replaces what was typed but not taken over elsewhere.
        dialog.findChild<QLineEdit*>("cod2")->setText("typed");
        desktop_.folders = {"/games/cod5"};
        QTest::mouseClick(dialog.findChild<QPushButton*>("cod5Browse"), Qt::LeftButton);
        EXPECT_EQ(dialog.findChild<QLineEdit*>("cod5")->text(), "/games/cod5/");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("cod2")->text(), "");
        // The Up key raises the number by one: nothing is stored yet, so the field starts at the
        // default of 5 and becomes 6.
        QTest::keyClick(dialog.findChild<QLineEdit*>("numMru"), Qt::Key_Up);
        EXPECT_EQ(dialog.findChild<QLineEdit*>("numMru")->text(), "6");
        dialog.findChild<QCheckBox*>("scale")->setChecked(true);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(settings_.GetProfileString(kSectionPaths, "CoD5"), "/games/cod5/");
    EXPECT_EQ(settings_.GetProfileString(kSectionPaths, "CoD4"), "/games/cod4/");
    EXPECT_EQ(settings_.GetProfileString(kSectionPaths, "CoDUO"), "");
    EXPECT_EQ(settings_.GetProfileInt(kSectionSettings, "NumMRU", 0), 6);
    EXPECT_EQ(settings_.GetProfileInt(kSectionSettings, "Scale", 0), 1);
}

// A stored count of recent files outside 0 to 50 is held to that range wherever it is read.
TEST_F(WorkbenchTest, RecentFileCountOutOfRangeIsHeldToItsRange) {
    for (const auto& [stored, held] : {std::pair{"99", 50}, std::pair{"-3", 0}}) {
        settings_.WriteProfileString(kSectionSettings, "NumMRU", stored);
        // Built anew in each pass, so the stored count is read again from the settings.
        Workbench bench(settings_, desktop_);
        EXPECT_EQ(bench.view()->numMru(), held) << stored;
        // The dialog reads the setting itself, separately from the view, so both readers must hold
        // it to the range.
        CSetupDlg dialog(settings_, desktop_, "/nonexistent-wine-prefix");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("numMru")->text(), QString::number(held)) << stored;
    }
}

TEST_F(WorkbenchTest, SettingsDialogProposesTheGamesInstalledUnderWine) {
    ScratchFolder prefix;
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(prefix / "drive_c/Games/CoD4");
    fs::create_symlink("../drive_c", prefix / "dosdevices/c:");
    // The key exists only below Wow6432Node, so the proposal depends on the redirected lookup as
    // well as on the c: link that turns C:\Games\CoD4 into a real folder.
    WriteText(prefix / "system.reg", "WINE REGISTRY Version 2\n\n"
                                     "[Software\\\\Wow6432Node\\\\Activision\\\\Call of Duty 4] 1\n"
                                     "\"InstallPath\"=\"C:\\\\Games\\\\CoD4\"\n");
    CSetupDlg dialog(settings_, desktop_, prefix.path());
    EXPECT_EQ(dialog.findChild<QLineEdit*>("cod4")->text(),
              Q(fs::canonical(prefix / "drive_c").string() + "/Games/CoD4"));
    // The registry file has no entry for this game, so nothing is proposed.
    EXPECT_EQ(dialog.findChild<QLineEdit*>("cod2")->text(), "");
}

TEST_F(WorkbenchTest, FramePlacementIsRestoredOnlyFromSensibleValues) {
    settings_.WriteProfileInt(kSectionSettings, "X", 40);
    settings_.WriteProfileInt(kSectionSettings, "Y", 30);
    settings_.WriteProfileInt(kSectionSettings, "W", 1000);
    settings_.WriteProfileInt(kSectionSettings, "H", 700);
    {
        Workbench bench(settings_, desktop_);
        EXPECT_EQ(bench.frame()->size(), QSize(1000, 700));
        bench.frame()->showMaximized();
        // Lets the event loop handle the change to maximized before the window is closed.
        QTest::qWait(50);
    }
    // Maximized at exit: the earlier placement stays.
    EXPECT_EQ(settings_.GetProfileInt(kSectionSettings, "W", 0), 1000);
    // One bad value is enough: width and height are still stored as 1000 and 700, yet the window
    // must not take them when X is -1200.
    settings_.WriteProfileInt(kSectionSettings, "X", -1200);
    Workbench bench(settings_, desktop_);
    EXPECT_NE(bench.frame()->size(), QSize(1000, 700));
}

// A model whose skeleton is in the game's raw folder and whose mesh, material and image are
// in its archives.
TEST_F(WorkbenchTest, RetrievalFromTheGame) {
    const std::string work = scratch_ / "work", game = scratch_ / "game";
    fixture::Model model = SmallModel("m");
    model.lods[0].materials = {"mtl_a"};
    fixture::WriteModel(work, model);
    fs::create_directories(work + "/images");
    fs::create_directories(work + "/obj");
    // Mesh and skeleton are taken out of the working folder so that they must come from the game,
    // the skeleton from raw and the rest from the archive.
    fs::remove(work + "/xmodelsurfs/m_lod0");
    fs::remove(work + "/xmodelparts/m_lod0");
    fixture::WriteFile(game + "/raw/xmodelparts/m_lod0", fixture::SkeletonFile(model.skeleton));
    WriteArchive(game + "/main/iw_00.iwd",
                 {{"xmodelsurfs/m_lod0", fixture::MeshFile(model.lods[0].meshes)},
                  {"materials/mtl_a", fixture::MaterialFile({"mtl_a", {{"colorMap", "a_col"}}, ""})},
                  {"images/a_col.iwi", SmallIwi(1)}});
    UseFolder(settings_, work);
    settings_.WriteProfileString(kSectionPaths, "CoD4", game);
    Workbench bench(settings_, desktop_);
    bench.SelectFile("m");

    // One file: the mesh, from the archive.
    bench.SelectItem("m_lod0");
    // Retrieval is offered only for a missing file, so this also confirms the starting state.
    ASSERT_TRUE(bench.Button("retrieveFile")->isEnabled());
    QTest::mouseClick(bench.Button("retrieveFile"), Qt::LeftButton);
    EXPECT_TRUE(Exists(work + "/xmodelsurfs/m_lod0"));
    // The item is looked up again because the tree may have been rebuilt by the retrieval; its
    // picture must have changed to present.
    EXPECT_EQ(CCorvaneView::FactsOf(bench.Item("m_lod0")).image, kImagePresent);

    // An item that names no file.
    bench.SelectItem("Surfaces");
    bench.view()->RunCommand(Command::RetrieveFile);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0], "Cannot retrieve file.");

    // Everything else, in two passes: the second finds the image the retrieved material names.
    bench.tree()->setCurrentItem(bench.tree()->topLevelItem(0));
    bench.view()->RunCommand(Command::RetrieveAllFiles);
    EXPECT_TRUE(Exists(work + "/xmodelparts/m_lod0"));
    EXPECT_TRUE(Exists(work + "/materials/mtl_a"));
    EXPECT_TRUE(Exists(work + "/images/a_col.iwi")); // kept after its conversion
    EXPECT_TRUE(Exists(work + "/images/a_col.dds"));
    // The view has to accept input again when the run is over.
    EXPECT_TRUE(bench.view()->isEnabled());
    EXPECT_NE(bench.Item("colorMap: a_col.dds"), nullptr);
    for (QTreeWidgetItemIterator it(bench.tree()); *it; ++it)
        EXPECT_NE(CCorvaneView::FactsOf(*it).image, kImageMissing) << (*it)->text(0).toStdString();

    // A single IWI image is converted and then deleted.
    fs::remove(work + "/images/a_col.iwi");
    // Both forms must go: with the DDS file left in place, the image would not count as missing.
    fs::remove(work + "/images/a_col.dds");
    // The files were deleted behind the window's back, so the tree still names the .dds. The
    // refresh brings back the .iwi item that is selected next.
    bench.view()->RefreshTree();
    bench.SelectItem("colorMap: a_col.iwi");
    bench.view()->RunCommand(Command::RetrieveFile);
    EXPECT_TRUE(Exists(work + "/images/a_col.dds"));
    // Unlike the run over the whole model, which keeps the IWI file, retrieving a single image
    // leaves only the DDS.
    EXPECT_FALSE(Exists(work + "/images/a_col.iwi"));
    EXPECT_NE(bench.Item("colorMap: a_col.dds"), nullptr);
}

TEST_F(WorkbenchTest, ConvertToDdsThroughTheLibrary) {
    WriteSample(scratch_.path());
    UseFolder(settings_, scratch_.path());
    // With the DDS file gone and an IWI file in its place, the tree names the image with .iwi, the
    // item that conversion is offered for.
    fs::remove(scratch_ / "images/lamp_base_col.dds");
    const std::vector<uint8_t> iwi = SmallIwi(7);
    fixture::WriteFile(scratch_ / "images/lamp_base_col.iwi", iwi);
    // Three bytes that form no IWI image, so that this conversion must fail.
    fixture::WriteFile(scratch_ / "images/lamp_arm_nml.iwi", {'n', 'o', 't'});
    fs::remove(scratch_ / "images/lamp_arm_nml.dds");
    Workbench bench(settings_, desktop_);
    bench.SelectFile("sample_lamp");
    bench.SelectItem("colorMap: lamp_base_col.iwi");
    ASSERT_TRUE(bench.Button("convertToDds")->isEnabled());
    QTest::mouseClick(bench.Button("convertToDds"), Qt::LeftButton);
    EXPECT_TRUE(Exists(scratch_ / "images/lamp_base_col.dds"));
    EXPECT_NE(bench.Item("colorMap: lamp_base_col.dds"), nullptr); // the tree was rebuilt

    // The library's failure reaches the user in its own message box, then a beep.
    bench.SelectItem("normalMap: lamp_arm_nml.iwi");
    QTest::mouseClick(bench.Button("convertToDds"), Qt::LeftButton);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    // Counted over both conversions: the successful one gave neither a message nor a beep.
    EXPECT_EQ(desktop_.beeps, 1);
    EXPECT_FALSE(Exists(scratch_ / "images/lamp_arm_nml.dds"));
}

} // namespace

// The tests need their own main because widgets require a QApplication that lives as long as they
// run. Tests defined below it run too, since the TEST macros register them before main starts.
int main(int argc, char** argv) {
    // Must come before the QApplication, whose constructor picks the platform. A value already in
    // the environment wins, so the tests can also be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Retrieval says what it lacks: the setting of a game folder not set, and the files the game
// does not hold with the places looked in, in one message each time.
TEST_F(WorkbenchTest, RetrievalSaysWhatIsMissing) {
    const std::string work = scratch_ / "work", game = scratch_ / "game";
    fixture::Model model = SmallModel("m");
    model.lods[0].materials = {"mtl_a"};
    fixture::WriteModel(work, model);
    fs::create_directories(work + "/obj");
    fs::remove(work + "/xmodelsurfs/m_lod0");
    UseFolder(settings_, work);
    {
        // No game folder is stored yet, so the message must point to the setting instead of naming
        // places that were searched.
        Workbench bench(settings_, desktop_);
        bench.SelectFile("m");
        bench.SelectItem("m_lod0");
        bench.view()->RunCommand(Command::RetrieveFile);
        ASSERT_EQ(desktop_.messages.size(), 1u);
        EXPECT_NE(desktop_.messages[0].indexOf("No game folder is set"), -1)
            << desktop_.messages[0].toStdString();
        EXPECT_NE(desktop_.messages[0].indexOf("CoD4 folder in Settings"), -1)
            << desktop_.messages[0].toStdString();
    }
    desktop_.messages.clear();
    // Both places exist but are empty, so the search runs and fails on the file, not on a missing
    // folder.
    fs::create_directories(game + "/main");
    fs::create_directories(game + "/raw");
    settings_.WriteProfileString(kSectionPaths, "CoD4", game);
    Workbench bench(settings_, desktop_);
    bench.SelectFile("m");
    bench.SelectItem("m_lod0");
    bench.view()->RunCommand(Command::RetrieveFile);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0], "xmodelsurfs/m_lod0 was not found in the raw folder " + Q(game) +
                                        "/raw or the archives " + Q(game) + "/main/iw_*.iwd.");

    // The whole model: one message, every file once, and the focus where it was.
    desktop_.messages.clear();
    // Focus counts only in the active window, so the frame is made active before the focus goes to
    // the file list.
    QApplication::setActiveWindow(bench.frame());
    bench.files()->setFocus();
    // Setting the current item from code leaves the focus in the file list, which the last check
    // depends on.
    bench.tree()->setCurrentItem(bench.tree()->topLevelItem(0));
    bench.view()->RunCommand(Command::RetrieveAllFiles);
    ASSERT_EQ(desktop_.messages.size(), 1u);
    // The skeleton is still in the working folder and is not listed. Mesh and material appear once
    // each, although retrieval of a whole model runs in more than one pass.
    EXPECT_EQ(desktop_.messages[0], "These files were not found in the raw folder " + Q(game) +
                                        "/raw or the archives " + Q(game) +
                                        "/main/iw_*.iwd:\n  xmodelsurfs/m_lod0\n  materials/mtl_a");
    EXPECT_EQ(QApplication::focusWidget(), bench.files());
}

TEST_F(WorkbenchTest, EmptyDescriptorIsNotCalledMissing) {
    WriteSample(scratch_.path());
    test::WriteText(scratch_ / "xmodel/empty", "");
    UseFolder(settings_, scratch_.path());
    Workbench bench(settings_, desktop_);
    // Selecting the entry is enough to raise the message, as the tree is built at that moment.
    bench.SelectFile("empty");
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0], Q(scratch_ / "xmodel/empty") + " is empty or damaged.");
}

// Enter presses the focused button; Shift+F10 opens a context menu; a check box changed by
// assistive technology (no click) acts as a click does.
TEST_F(WorkbenchTest, KeyboardConventionsAndAssistiveTechnology) {
    WriteSample(scratch_.path());
    UseFolder(settings_, scratch_.path());
    Workbench bench(settings_, desktop_);
    bench.SelectFile("sample_lamp");
    ASSERT_TRUE(bench.Button("viewTags")->isEnabled());
    QTest::keyClick(bench.Button("viewTags"), Qt::Key_Return);
    ASSERT_EQ(desktop_.opened.size(), 1u);
    EXPECT_TRUE(desktop_.opened[0].endsWith("/obj/sample_lamp_tags.html"));
    QTest::keyClick(bench.Button("viewTags"), Qt::Key_Enter, Qt::KeypadModifier); // the keypad's
    EXPECT_EQ(desktop_.opened.size(), 2u);

    QString menu;
    // Armed before the key press, because an open context menu runs its own event loop and would
    // hold up the test. The timer fires inside that loop, notes the menu's name and closes it. If
    // no menu opens, the name stays empty and the check fails.
    QTimer::singleShot(0, [&menu] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menu = popup->objectName();
            popup->close();
        }
    });
    bench.SelectItem("Surfaces");
    QTest::keyClick(bench.tree(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(menu, "context_tree");

    // Shows that image items are in the tree before the maps are switched off, so their absence
    // afterwards means something.
    ASSERT_NE(bench.Item("colorMap: lamp_base_col.dds"), nullptr);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(bench.Box("showMaterialMaps"));
    ASSERT_TRUE(box && box->actionInterface());
    // Toggles the box through the accessibility interface, as a screen reader would, without any
    // mouse event.
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(bench.Box("showMaterialMaps")->isChecked());
    EXPECT_EQ(bench.Item("normalMap: lamp_base_nml.dds"), nullptr);
    bench.view()->WriteExitSettings();
    // The fallback is 1, so a result of 0 can only come from a stored value.
    EXPECT_EQ(settings_.GetProfileInt(kSectionSettings, "ShowMaterialMaps", 1), 0);
}

TEST(Desktop, MessageBoxAndSearchBox) {
    // The real Desktop, not the scripted one, so modal dialogs do open here and have to be closed
    // by a timer.
    Desktop desktop;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Queued before the modal call, whose event loop runs it: it notes the icon and closes the
    // box, which lets Message return.
    QTimer::singleShot(0, [&icon] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            icon = box->icon();
            box->accept();
        }
    });
    desktop.Message(nullptr, "/work/xmodel/../obj/a_rather_long_name_that_must_not_break.obj: No space",
                    "Corvane");
    EXPECT_EQ(icon, QMessageBox::Warning);

    // The search box: its right edge on the button's left edge, one pixel below its top.
    QRect placed;
    QTimer::singleShot(0, [&placed] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            placed = dialog->frameGeometry();
            // Rejecting the dialog is a cancel, for which AskText must return an empty text.
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    EXPECT_EQ(desktop.AskText(nullptr, "Enter search text", QPoint(700, 300)), "");
    // QRect's right() is the last column inside the rectangle, left + width - 1, hence the added
    // one. The given point (700, 300) therefore means a right edge at 700 and a top at 301.
    EXPECT_EQ(placed.right() + 1, 700);
    EXPECT_EQ(placed.top(), 301);

    // Each ".." removes the folder before it, for each path inside a longer sentence: in
    // /w/x/y/../../obj/m first y goes, then x. One with nothing before it stays, so /w/../../up
    // loses only w and becomes /../up, and a leading "../obj/m" is untouched.
    const struct {
        const char* text;
        const char* shown;
    } paths[] = {{"/w/xmodel/../obj/m.obj: x", "/w/obj/m.obj: x"},
                 {"a /w/x/y/../../obj/m and /v/xmodel/../obj", "a /w/obj/m and /v/obj"},
                 {"../obj/m stays", "../obj/m stays"},
                 {"/w/../../up", "/../up"}};
    for (const auto& p : paths)
        EXPECT_EQ(NormalizedPaths(p.text), p.shown) << p.text;
}
