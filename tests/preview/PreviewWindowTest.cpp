// The preview window on a display (Xvfb, Mesa's software OpenGL): what it shows, read back
// from its frames' pixels.

#include "TestSupport.h"
#include "TextureFiles.h"

#include "model/ModelFactory.h"
#include "preview/PreviewWindow.h"

#include <QApplication>
#include <QImage>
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
    QString told;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&told] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && box->objectName() == "previewFailure") {
            told = box->text();
            box->accept();
        }
    });
    watch.start(20);
    Preview preview(scratch_.path(), "sample_lamp", 1);
    QTest::qWait(100);
    EXPECT_TRUE(told.startsWith("MODEL NOT SUPPORTED!\nThis LOD cannot be shown: ")) << told.toStdString();
    EXPECT_TRUE(told.contains("sample_lamp_lod1")) << told.toStdString();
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

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
