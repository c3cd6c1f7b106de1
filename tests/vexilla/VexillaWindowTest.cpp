// The viewer's windows on a display (Xvfb): the main dialog driven through its widgets, the
// image window read back by its pixels.

#include "IwiWriter.h"
#include "TestSupport.h"

#include "ImageViewer.h"
#include "VexillaDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace vexilla;
using corvane::test::Exists;
using corvane::test::ScratchFolder;
using tintora::test::IwiWriter;

namespace {

// GoogleTest makes a fresh fixture for each test, so the scratch folder, the settings and the
// lists of beeps and messages start anew. SetUp points the viewer's beep and message hooks at
// those lists, where the tests then read what a user would have heard or seen.
class VexillaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Notify().beep = [this](int kind) { beeps.push_back(kind); };
        Notify().message = [this](QWidget*, const QString& text) { messages.push_back(text); };
    }
    // A DXT texture of one 4 x 4 block per level: every texel of colour 0, RGB565 colour.
    std::string Dxt1Iwi(const std::string& name, uint16_t colour, uint16_t width = 4, uint16_t height = 4) {
        // Colour 0 is stored low byte first, so 0xf800 becomes 00 F8. The index bits stay zero,
        // and index 0 picks colour 0 for each texel.
        std::vector<uint8_t> block = {uint8_t(colour), uint8_t(colour >> 8), 0, 0, 0, 0, 0, 0};
        std::vector<uint8_t> level;
        // Sides round up to whole blocks: 64 x 32 gives 16 x 8 = 128 blocks, or 1024 bytes.
        for (int i = 0; i < ((width + 3) / 4) * ((height + 3) / 4); ++i)
            level.insert(level.end(), block.begin(), block.end());
        const std::string path = scratch_ / name;
        IwiWriter(6, 11, width, height).Pixels({level}).OffsetsInUse({0, 0, 0, 0}).Save(path);
        return path;
    }
    QTreeWidget* Files(CVexillaDlg& dialog) { return dialog.findChild<QTreeWidget*>("fileList"); }

    ScratchFolder scratch_;
    corvane::MemorySettings settings_;
    std::vector<int> beeps;
    std::vector<QString> messages;
};

TEST_F(VexillaTest, DroppedFilesAreListedNewestFirstAndConvertedOnRequest) {
    const QString a = QString::fromStdString(Dxt1Iwi("a.iwi", 0xf800));
    const QString b = QString::fromStdString(Dxt1Iwi("b.iwi", 0x07e0));
    const QString c = QString::fromStdString(Dxt1Iwi("Wall~1.IWI", 0x001f));
    CVexillaDlg dialog(settings_);
    // Both boxes are set before the drop because DropFiles itself converts: the test looks for the
    // .dds files afterwards without a further step.
    dialog.findChild<QCheckBox*>("convertDropped")->setChecked(true);
    dialog.findChild<QCheckBox*>("convertTildes")->setChecked(true);
    dialog.DropFiles({a, b, c, QString::fromStdString(scratch_ / "x.dds")});
    EXPECT_EQ(beeps, (std::vector<int>{1})); // the DDS file
    QTreeWidget* files = Files(dialog);
    ASSERT_EQ(files->topLevelItemCount(), 3);
    // Each file goes in above the one before, so a, b, c reads c, b, a from the top. The upper
    // case ending is accepted here, though ParseCommandLine is strict about case.
    EXPECT_EQ(files->topLevelItem(0)->text(4), "Wall~1.IWI");
    EXPECT_EQ(files->topLevelItem(2)->text(4), "a.iwi");
    EXPECT_EQ(files->topLevelItem(0)->text(1), "DXT1");
    EXPECT_EQ(dialog.dropFolder(), QString::fromStdString(scratch_.path() + "/"));
    EXPECT_EQ(dialog.findChild<QLabel*>("workingFolder")->text(),
              QString::fromStdString("Working Folder: " + scratch_.path() + "/"));
    EXPECT_EQ(dialog.findChild<QLabel*>("detail4")->text(), "4 x 4"); // the first row's details
    EXPECT_EQ(dialog.findChild<QTreeWidget*>("levelList")->topLevelItemCount(), 4);
    EXPECT_TRUE(Exists(scratch_ / "a.dds"));
    // a.iwi swaps its ending for .dds, but the upper case ending is kept and .dds added after it;
    // the tilde becomes an underscore.
    EXPECT_TRUE(Exists(scratch_ / "Wall_1.IWI.dds")); // the library's name for it
}

TEST_F(VexillaTest, SortingBySizeAndVersion) {
    const QString small = QString::fromStdString(Dxt1Iwi("small.iwi", 1, 4, 4));
    const QString large = QString::fromStdString(Dxt1Iwi("large.iwi", 1, 64, 64));
    IwiWriter(5, 11, 4, 4).Levels({8}).Save(scratch_ / "v5.iwi");
    IwiWriter(13, 11, 4, 4).Levels({8}).Save(scratch_ / "v13.iwi");
    CVexillaDlg dialog(settings_);
    dialog.DropFiles({large, small, QString::fromStdString(scratch_ / "v13.iwi"),
                      QString::fromStdString(scratch_ / "v5.iwi")});
    QTreeWidget* files = Files(dialog);
    auto column = [files](int c) {
        QStringList texts;
        for (int i = 0; i < files->topLevelItemCount(); ++i)
            texts << files->topLevelItem(i)->text(c);
        return texts;
    };
    // The first call on a column sorts upwards and a second call on the same one turns it round;
    // another column then starts upwards again. large.iwi holds 16 x 16 blocks of 8 bytes, 2048 in
    // all, against 8 bytes of pixels in the others.
    dialog.SortByColumn(3);
    EXPECT_EQ(column(4).first(), "v5.iwi");
    EXPECT_EQ(column(4).last(), "large.iwi");
    dialog.SortByColumn(3);
    EXPECT_EQ(column(4).first(), "large.iwi");
    dialog.SortByColumn(0);
    EXPECT_EQ(column(0), (QStringList{"05", "06", "06", "13"}));
}

TEST_F(VexillaTest, SettingsPlacementAndKeys) {
    // This left edge lies far off the screen and comes back as 0, while the top edge of 40 is
    // kept, so one bad value does not reset the other.
    settings_.WriteProfileInt("Settings", "PosX", 100000);
    settings_.WriteProfileInt("Settings", "PosY", 40);
    settings_.WriteProfileInt("Settings", "ConvertAll", 1);
    {
        // The inner block destroys the dialog before the saved settings are read below.
        CVexillaDlg dialog(settings_);
        EXPECT_EQ(dialog.x(), 0);
        EXPECT_EQ(dialog.y(), 40);
        EXPECT_TRUE(dialog.findChild<QCheckBox*>("keepOnTop")->isChecked());
        EXPECT_TRUE(dialog.findChild<QCheckBox*>("convertDropped")->isChecked());
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("convertTildes")->isChecked());
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // A plain QDialog closes on Escape, and Return can press its default button; neither may
        // end this dialog.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        dialog.findChild<QCheckBox*>("keepOnTop")->setChecked(false);
        dialog.resize(600, 500);
        dialog.close();
    }
    // The fallback values differ from the expected ones, 1 against 0 and 0 against 500, so a
    // setting that was never saved fails the check.
    EXPECT_EQ(settings_.GetProfileInt("Settings", "KeepTop", 1), 0);
    EXPECT_EQ(settings_.GetProfileInt("Settings", "Height", 0), 500);
}

TEST_F(VexillaTest, DoubleClickShowsTheTextureInOneReusedWindow) {
    const QString red = QString::fromStdString(Dxt1Iwi("red.iwi", 0xf800, 64, 32));
    const QString blue = QString::fromStdString(Dxt1Iwi("blue.iwi", 0x001f, 32, 32));
    CVexillaDlg dialog(settings_);
    dialog.show();
    dialog.DropFiles({red, blue});
    QTreeWidget* files = Files(dialog);
    dialog.OpenRow(files->topLevelItem(1)); // red.iwi
    ImageViewer* viewer = dialog.imageWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer));
    EXPECT_EQ(viewer->windowTitle(), "Preview - red.dds");
    EXPECT_FLOAT_EQ(viewer->view()->aspect, 2.0f);
    QTest::qWait(50);
    QImage frame = viewer->view()->grabFramebuffer();
    // 0xf800 has the five red bits set and nothing else, so the centre is pure red; the limits
    // leave room for rounding.
    const QRgb centre = frame.pixel(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(qRed(centre), 240);
    EXPECT_LT(qGreen(centre) + qBlue(centre), 20);
    EXPECT_EQ(frame.pixel(2, 2), qRgb(255, 255, 255)); // the white around it

    dialog.OpenRow(files->topLevelItem(0)); // blue.iwi, in the same window
    EXPECT_EQ(dialog.imageWindow(), viewer);
    EXPECT_EQ(viewer->windowTitle(), "Preview - blue.dds");
    // Page Up three times grows it by 20 a press; Page Down too far warns.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(viewer, Qt::Key_PageUp);
    // blue.iwi is 32 wide, so three presses give 32 + 60 = 92. Four steps down reach 12; the fifth
    // would give -8, so it is refused with a beep and the size stays.
    EXPECT_FLOAT_EQ(viewer->view()->displaySize[0], 92);
    for (int i = 0; i < 5; ++i) // the fifth would leave less than a pixel
        QTest::keyClick(viewer, Qt::Key_PageDown);
    EXPECT_FLOAT_EQ(viewer->view()->displaySize[0], 12);
    EXPECT_EQ(beeps, (std::vector<int>{0x30}));
    viewer->view()->dragOffset[0] = 30;
    QTest::keyClick(viewer, Qt::Key_Home);
    EXPECT_EQ(viewer->view()->dragOffset[0], 0);
    EXPECT_FLOAT_EQ(viewer->view()->displaySize[0], 12); // the zoom stays

    // Closed, it is let go; the next double click makes a new one.
    viewer->close();
    QTest::qWait(50);
    EXPECT_EQ(dialog.imageWindow(), nullptr);
}

TEST_F(VexillaTest, ImageWindowRefusesDamagedFiles) {
    ImageViewer viewer;
    // 64 x 64 in DXT1 needs 16 x 16 x 8 = 2048 bytes, but ten follow the header. The flags at 80
    // stay zero, so the four letters alone must be enough to name the format.
    std::vector<uint8_t> cut(128 + 10, 0);
    std::memcpy(cut.data(), "DDS ", 4);
    cut[12] = cut[16] = 64;
    std::memcpy(cut.data() + 84, "DXT1", 4);
    corvane::fixture::WriteFile(scratch_ / "cut.dds", cut);
    // True does not mean that a picture was loaded: the damage is told by message and beep, while
    // the empty path below returns false.
    EXPECT_TRUE(viewer.LoadImage(QString::fromStdString(scratch_ / "cut.dds")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains("holds 10 bytes")) << messages[0].toStdString();
    EXPECT_EQ(beeps, (std::vector<int>{1}));
    EXPECT_FALSE(viewer.LoadImage(""));
}

// "Keep on top" changes the window's stacking and nothing else: the dialog goes on running.
TEST_F(VexillaTest, KeepOnTopKeepsTheDialogRunning) {
    CVexillaDlg dialog(settings_);
    bool shownAfterToggles = false;
    // exec() blocks, so the clicks are queued to run inside its event loop.
    QTimer::singleShot(0, [&] {
        QCheckBox* box = dialog.findChild<QCheckBox*>("keepOnTop");
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::mouseClick(box, Qt::LeftButton);
        shownAfterToggles = dialog.isVisible();
        // Ends the dialog with Accepted after a pause. Had a toggle ended it by hiding the window,
        // exec() would have returned Rejected.
        QTimer::singleShot(50, &dialog, &QDialog::accept);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted); // not ended by the toggles
    EXPECT_TRUE(shownAfterToggles);
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("keepOnTop")->isChecked()); // it started checked
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
}

// The details are read by assistive technology with their values; a small texture leaves the
// image window at its size, centred on the screen.
TEST_F(VexillaTest, DetailsReadWithTheirValuesAndTheImageWindowOnlyGrows) {
    const QString texture = QString::fromStdString(Dxt1Iwi("small.iwi", 0xf800, 64, 64));
    CVexillaDlg dialog(settings_);
    dialog.DropFiles({texture});
    QLabel* dims = dialog.findChild<QLabel*>("detail4");
    // The name repeats the label's current text, so the two have to be changed together.
    EXPECT_EQ(dims->accessibleName(), "Dims: " + dims->text());

    dialog.OpenRow(Files(dialog)->topLevelItem(0));
    ImageViewer* viewer = dialog.imageWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer));
    // The texture is smaller than the window both ways, and the window must not shrink to fit it.
    EXPECT_EQ(viewer->size(), QSize(476, 297));
}

} // namespace

int main(int argc, char** argv) {
    // Widgets need a QApplication, so it is made before the tests run and outlives them. It also
    // takes Qt's own options out of argv before GoogleTest reads the rest.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
