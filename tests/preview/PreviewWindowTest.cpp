// The preview window on a display (Xvfb, Mesa's software OpenGL): what it shows, read back
// from its frames' pixels.

#include "TestSupport.h"
#include "TextureFiles.h"

#include "model/ModelFactory.h"
#include "preview/PreviewWindow.h"
#include "xanim/AnimatedLod.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvane;
using namespace corvane::test;

namespace {

bool Near(QRgb pixel, int r, int g, int b, int tolerance = 12) {
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

int CountNear(const QImage& image, int r, int g, int b, int tolerance = 12) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += Near(image.pixel(x, y), r, g, b, tolerance);
    return count;
}

// One preview, opened as the workbench opens it, and its frames.
class Preview {
  public:
    Preview(const std::string& workingFolder, const std::string& name, int lod, bool maximized = false,
            bool zAxisVertical = false) {
        const std::string folder = workingFolder + "/xmodel";
        model_ = CreateModel(ReadVersionByte(folder + "/" + name), false, {});
        EXPECT_TRUE(model_ && model_->Open(folder, name)) << name;
        if (!model_) return;
        model_->SetZAxisVertical(
            zAxisVertical); // before the window makes its renderer, as the workbench does
        window_ = std::make_unique<CPreviewDlg2>(*model_, lod, QString::fromStdString(name), maximized);
        window_->show();
        // A window whose LOD does not load closes before it is ever seen.
        (void)QTest::qWaitForWindowExposed(window_.get(), 2000);
        QTest::qWait(150);
    }
    ~Preview() {
        if (window_) window_->close();
    }
    CPreviewDlg2& window() { return *window_; }
    PreviewRenderer& renderer() { return window_->view()->renderer(); }
    QImage Frame() {
        QTest::qWait(120); // a few timer ticks
        return window_->view()->grabFramebuffer();
    }

  private:
    std::unique_ptr<CXmodel> model_;
    std::unique_ptr<CPreviewDlg2> window_;
};

// Accepts the message box of that object name when it shows, keeping its text.
struct BoxWatch {
    explicit BoxWatch(const char* name) {
        QObject::connect(&timer, &QTimer::timeout, [this, name] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                box && box->objectName() == name) {
                told = box->text();
                box->accept();
            }
        });
        timer.start(20);
    }
    QString told;
    QTimer timer;
};

class PreviewWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PreviewShared() = {};
        WriteSample(scratch_.path());
        // The lamp's colour maps as DXT1 textures of one colour each.
        fixture::WriteFile(scratch_ / "images/lamp_base_col.dds", SolidDxt1(16, 16, 5, 255, 0, 0));
        fixture::WriteFile(scratch_ / "images/_lamp_arm_col.dds", SolidDxt1(16, 16, 5, 0, 255, 0));
    }
    ScratchFolder scratch_;
};

TEST_F(PreviewWindowTest, BackdropAxesAndTitle) {
    Preview preview(scratch_.path(), "sample_lamp", 0);
    ASSERT_TRUE(preview.window().loaded());
    EXPECT_EQ(preview.window().windowTitle(), "Preview: sample_lamp");
    EXPECT_TRUE(preview.window().accessibleDescription().contains("KPad 2 = Change render mode"));
    const QImage frame = preview.Frame();
    const int w = frame.width(), h = frame.height();
    EXPECT_TRUE(Near(frame.pixel(5, h - 5), 230, 230, 255, 3)) << std::hex << frame.pixel(5, h - 5);
    // X to the right in red, Y up in green; Z comes out of the screen.
    EXPECT_GT(CountNear(frame.copy(w * 3 / 4, 0, w / 4, h), 255, 0, 0, 30), 20);
    EXPECT_GT(CountNear(frame.copy(0, 0, w, h / 4), 0, 255, 0, 30), 20);
    // Turned so that Z stands up, the blue line shows above the centre.
    preview.renderer().rotation[0] = -90;
    const QImage turned = preview.Frame();
    EXPECT_GT(CountNear(turned.copy(0, 0, w, h / 4), 0, 0, 255, 30), 20);
    EXPECT_TRUE(preview.window().animating());
}

TEST_F(PreviewWindowTest, TexturedPanelsShowTheirColours) {
    Preview preview(scratch_.path(), "sample_lamp", 0);
    ASSERT_TRUE(preview.window().loaded());
    PreviewRenderer& renderer = preview.renderer();
    ASSERT_TRUE(renderer.meshStates()[0].hasTexture);
    renderer.showOrigin = false;
    renderer.showMaterials = true;
    renderer.translation[2] = -1200; // far enough to see the panels
    const QImage frame = preview.Frame();
    EXPECT_GT(CountNear(frame, 255, 0, 0), 400);
    EXPECT_GT(CountNear(frame, 0, 255, 0), 400);
}

TEST_F(PreviewWindowTest, NotSupportedStopsTheTimer) {
    Preview preview(scratch_.path(), "sample_lamp", 0);
    ASSERT_TRUE(preview.window().loaded());
    preview.renderer().unsupported = true;
    const QImage frame = preview.Frame();
    EXPECT_FALSE(preview.window().animating());
    // The message in dark red across the middle.
    EXPECT_GT(CountNear(frame.copy(0, frame.height() / 3, frame.width(), frame.height() / 3), 153, 0, 0, 20),
              50);
    EXPECT_EQ(CountNear(frame, 255, 255, 255, 3), 0); // no model, no caption
}

TEST_F(PreviewWindowTest, SaysWhyAndClosesWhenTheLodDoesNotLoad) {
    std::filesystem::remove(scratch_ / "xmodelsurfs/sample_lamp_lod1");
    BoxWatch watch("previewFailure");
    const QString& told = watch.told;
    Preview preview(scratch_.path(), "sample_lamp", 1);
    QTest::qWait(100);
    EXPECT_TRUE(told.startsWith("MODEL NOT SUPPORTED!\nThis LOD cannot be shown: ")) << told.toStdString();
    EXPECT_TRUE(told.contains("sample_lamp_lod1")) << told.toStdString();
    EXPECT_FALSE(told.contains("/../")) << told.toStdString(); // a clean path
    EXPECT_TRUE(told.contains("/xmodelsurfs/sample_lamp_lod1")) << told.toStdString();
    EXPECT_FALSE(preview.window().loaded());
    EXPECT_FALSE(preview.window().isVisible());
    EXPECT_EQ(preview.window().result(), -1);
}

// "make Z Axis Vertical", given before the window shows, turns the view by 90 degrees.
TEST_F(PreviewWindowTest, ZAxisVerticalTurnsTheView) {
    float usual = 0;
    {
        Preview preview(scratch_.path(), "sample_lamp", 0);
        ASSERT_TRUE(preview.window().loaded());
        usual = preview.renderer().rotation[0];
    }
    Preview preview(scratch_.path(), "sample_lamp", 0, false, true);
    ASSERT_TRUE(preview.window().loaded());
    EXPECT_FLOAT_EQ(preview.renderer().rotation[0], usual - 90);
}

TEST_F(PreviewWindowTest, RememberedMaximized) {
    Preview preview(scratch_.path(), "sample_lamp", 0, true);
    QTest::qWait(100);
    EXPECT_TRUE(preview.window().isMaximized());
    preview.window().accept();
    EXPECT_TRUE(preview.window().closedMaximized());
}

TEST_F(PreviewWindowTest, VersionFourteenAndRealModels) {
    {
        Preview preview(scratch_.path(), "sample_lamp_uo", 0);
        ASSERT_TRUE(preview.window().loaded());
        const QImage frame = preview.Frame();
        // The strip variant's backdrop.
        EXPECT_TRUE(Near(frame.pixel(5, 5), 230, 230, 230, 3)) << std::hex << frame.pixel(5, 5);
        EXPECT_TRUE(preview.window().animating());
    }
    ScratchFolder real;
    LinkWorkingFolder(real);
    for (const char* name : {"vehicle_80s_hatch1_red_destructible_mp", "body_mp_usmc_rifleman"}) {
        Preview preview(real.path(), name, 0);
        ASSERT_TRUE(preview.window().loaded()) << name;
        const QImage frame = preview.Frame();
        // Untextured (the release has no images): drawn white with black edges in the middle.
        const QImage middle =
            frame.copy(frame.width() / 3, frame.height() / 3, frame.width() / 3, frame.height() / 3);
        EXPECT_GT(CountNear(middle, 0, 0, 0, 40), 50) << name;
        EXPECT_EQ(preview.renderer().renderMode, 2) << name;
        EXPECT_TRUE(preview.window().animating()) << name;
    }
}

// The working folder's compiled animations play on the model: its meshes follow the skeleton.
TEST_F(PreviewWindowTest, PlaysAnAnimationOfTheXanimFolder) {
    const std::string roll = RealData("cod4-anim/xanim/run_death_roll");
    if (!std::filesystem::exists(roll)) GTEST_SKIP() << "no real data at " << roll;
    ScratchFolder real;
    LinkWorkingFolder(real);
    std::filesystem::create_directories(real / "xanim");
    std::filesystem::create_symlink(roll, real / "xanim/run_death_roll");
    fixture::WriteFile(real / "xanim/broken", std::vector<uint8_t>{17, 0, 1});
    Preview preview(real.path(), "body_mp_usmc_rifleman", 0);
    ASSERT_TRUE(preview.window().loaded());

    // No folder, or an empty one: nothing offered.
    preview.window().OfferAnimations(real / "no_such_folder");
    EXPECT_EQ(preview.window().findChild<QComboBox*>("animations"), nullptr);
    preview.window().OfferAnimations(real / "xanim");
    auto* list = preview.window().findChild<QComboBox*>("animations");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->accessibleName(), "Animations");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(1), "broken");
    EXPECT_EQ(list->itemText(2), "run_death_roll");

    const std::span<const XmodelMesh> rest = preview.renderer().meshes();
    const QImage standing = preview.Frame();
    ASSERT_TRUE(preview.window().PlayAnimation("run_death_roll"));
    ASSERT_NE(preview.window().animation(), nullptr);
    QTest::qWait(1500); // halfway through the roll
    EXPECT_NE(preview.renderer().meshes().data(), rest.data());
    const QImage rolling = preview.Frame();
    EXPECT_NE(rolling, standing);
    EXPECT_TRUE(preview.window().animating());
    const auto* frame = preview.window().findChild<QLabel*>("animationFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->text().startsWith("frame ")) << frame->text().toStdString();
    const int keys = preview.window().animation()->anim().keyCount();
    EXPECT_TRUE(frame->text().contains(QString(" of %1").arg(keys))) << frame->text().toStdString();
    // What the label shows reaches assistive technology, at most twice a second.
    EXPECT_EQ(frame->accessibleName(), "Animation frame");
    const QString described = frame->accessibleDescription();
    EXPECT_TRUE(described.startsWith("frame ")) << described.toStdString();
    int changes = 0, labelChanges = 0;
    QString last = described, lastText = frame->text();
    QElapsedTimer watched;
    watched.start();
    for (int tick = 0; tick < 20; ++tick) {
        QTest::qWait(50);
        if (frame->accessibleDescription() != last) ++changes, last = frame->accessibleDescription();
        if (frame->text() != lastText) ++labelChanges, lastText = frame->text();
    }
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, watched.elapsed() / 500 + 1) << labelChanges << " label changes";

    // A file that is no animation: the user is told, and the model stands at rest.
    BoxWatch watch("animationFailure");
    const QString& told = watch.told;
    EXPECT_FALSE(preview.window().PlayAnimation("broken"));
    EXPECT_TRUE(told.contains("broken")) << told.toStdString();
    EXPECT_EQ(preview.window().animation(), nullptr);
    EXPECT_EQ(preview.renderer().meshes().data(), rest.data());
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
