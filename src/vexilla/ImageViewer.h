#pragma once
// The window that shows one DDS texture: its largest level as a textured rectangle, zoomed
// with Page Up and Page Down, dragged with the left button, centred again with Home.

#include "DdsImage.h"

#include <QDialog>
#include <QOpenGLWidget>

#include <functional>

namespace vexilla {

// What the windows tell the user: beeps and messages (tests listen instead).
struct Notifier {
    std::function<void(int kind)> beep;                    // 0x30: a warning
    std::function<void(QWidget*, const QString&)> message; // an OK box
};
Notifier& Notify();

class ImageView : public QOpenGLWidget {
    Q_OBJECT

  public:
    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;
    // Replaces the texture by the image's (in the view's context).
    void SetImage(const DdsImage& image);

    float dragOffset[2] = {0, 0}; // from the centred place, in pixels, y upward
    float aspect = 1.0f;
    float displaySize[2] = {0, 0};
    float imageSize[2] = {0, 0};
    QPoint lastPointer{0, 0};

  protected:
    void initializeGL() override;
    void paintGL() override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void Upload();

    DdsImage pending_;
    bool hasPending_ = false;
    unsigned texture_ = 0;
    bool blend_ = false;
    void (*compressedTexImage2D_)(unsigned, int, unsigned, int, int, int, int, const void*) = nullptr;
};

class ImageViewer : public QDialog {
    Q_OBJECT

  public:
    explicit ImageViewer(QWidget* parent = nullptr);

    // Loads the file and shows it; false for an empty path.
    bool LoadImage(const QString& path);
    ImageView* view() const { return view_; }
    const QString& imagePath() const { return imagePath_; }

  signals:
    // The window was closed: its owner lets it go.
    void closed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool LoadFile();
    // Grows the window to the image's size, centred on the screen, when it is smaller.
    void FitToImage();

    ImageView* view_;
    QString imagePath_;
};

// The help that F1 shows.
extern const char* const kImageViewerHelp;

} // namespace vexilla
