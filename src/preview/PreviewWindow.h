#pragma once
// The preview window: a modal dialog whose OpenGL view draws one LOD of a model under the
// renderer, driven by a 33 ms timer, the mouse and the keys.

#include "PreviewRenderer.h"

#include <QDialog>
#include <QOpenGLWidget>

#include <QElapsedTimer>

#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace corvane {

class AnimatedLod;
class CXmodel;
class GlCanvas;

// The help shown by the window's "?" button.
extern const char* const kPreviewHelp;

// The OpenGL view: runs the renderer's frames, and turns keys and mouse into its calls.
class PreviewView : public QOpenGLWidget {
    Q_OBJECT

  public:
    PreviewView(CXmodel& model, QWidget* parent = nullptr);
    ~PreviewView() override;

    PreviewRenderer& renderer() { return *renderer_; }
    KeyTable& keys() { return keys_; }
    // Records a key press or release; false for keys the preview does not poll.
    bool RecordKey(QKeyEvent* event, bool down);

  signals:
    // The GL context exists: the model can load for preview.
    void ready();
    // A frame was drawn; false when the renderer stopped (nothing to draw, not supported).
    void frameDrawn(bool ok);

  protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    CXmodel& model_;
    KeyTable keys_;
    std::unique_ptr<GlCanvas> canvas_;
    std::unique_ptr<PreviewRenderer> renderer_;
    QPoint lastMouse_{0, 0};
};

class CPreviewDlg2 : public QDialog {
    Q_OBJECT

  public:
    // model: opened, not yet loaded; lodIndex and itemText: of the selected tree item;
    // maximized: how the last preview was left.
    CPreviewDlg2(CXmodel& model, int lodIndex, const QString& itemText, bool maximized,
                 QWidget* parent = nullptr);
    ~CPreviewDlg2() override;

    PreviewView* view() const { return view_; }

    // Offers the compiled animations of folder (the working folder's xanim) under the view:
    // the one chosen plays on the model, over and over, driven by the window's timer. Nothing
    // shows when the folder holds no file.
    void OfferAnimations(const std::string& folder);
    // Plays the offered folder's file of that name on the model; an empty name returns to the
    // rest pose. False, the user told why, when the file cannot be read.
    bool PlayAnimation(const QString& name);
    // The animation playing; null at rest.
    const AnimatedLod* animation() const { return animation_.get(); }
    bool animating() const { return animating_; }
    bool loaded() const { return loaded_; }
    // Whether the window was maximized when it closed.
    bool closedMaximized() const { return closedMaximized_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Load();
    // A timer tick: the animation playing posed at the time since it started.
    void AdvanceAnimation();

    CXmodel& model_;
    int lodIndex_;
    bool openMaximized_;
    bool closedMaximized_ = false;
    PreviewView* view_;
    QPushButton* help_;
    QTimer* timer_;
    bool animating_ = true;
    bool loaded_ = false;
    std::string animationFolder_;
    QWidget* animationBar_ = nullptr;
    QComboBox* animations_ = nullptr;
    QLabel* animationFrame_ = nullptr;
    std::unique_ptr<AnimatedLod> animation_;
    QElapsedTimer animationClock_;
    QString missingPartsText_;     // "Parts the model lacks: ..." of the animation playing
    QElapsedTimer frameAnnounced_; // when assistive technology was last told the frame
};

} // namespace corvane
