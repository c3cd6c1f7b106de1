/*
 * Shows one DDS image in a window of its own, with zooming by keys and dragging by mouse.
 * ImageViewer reads the file, hands the image to its ImageView and grows the window to fit;
 * ImageView owns the texture and draws it. An image can arrive before the view has an OpenGL
 * context, in which case it waits in pending_ until initializeGL uploads it. Keys and mouse only
 * change displaySize and dragOffset, kept in Qt's logical pixels, and paintGL turns them into a
 * viewport. Beeps and message boxes go through Notify.
 */
#include "ImageViewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QScreen>
#include <QSurfaceFormat>
#include <QVBoxLayout>

#include <GL/gl.h>

namespace vexilla {

const char* const kImageViewerHelp =
    "Press the Page Up/Page Down keys to zoom in/out.\nPress the Home key to reset "
    "image.\n\nDrag the image with the Left Mouse.";

namespace {

constexpr GLenum kDxt1 = 0x83F1, kDxt3 = 0x83F2, kDxt5 = 0x83F3;

} // namespace

// Returns the one shared Notifier, made on the first call. The reference is not const, so a change
// made through it holds for all later callers. The default beep ignores its number, and the
// default message blocks until the box is closed.
Notifier& Notify() {
    static Notifier notifier{[](int) { QApplication::beep(); },
                             [](QWidget* owner, const QString& text) {
                                 QMessageBox box(QMessageBox::NoIcon, "Vexilla", text, QMessageBox::Ok,
                                                 owner);
                                 box.exec();
                             }};
    return notifier;
}

ImageView::ImageView(QWidget* parent) : QOpenGLWidget(parent) {
    setObjectName("imageView");
    setAccessibleName(tr("Image"));
    setMouseTracking(true);
    // The format must be set before the widget creates its context. paintGL uses glBegin and the
    // matrix stacks, which a core profile does not have.
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(32);
    setFormat(format);
}

ImageView::~ImageView() {
    // The texture can only be deleted with its own context current; a view that was never shown
    // has neither.
    if (texture_ && context()) {
        makeCurrent();
        glDeleteTextures(1, &texture_);
        doneCurrent();
    }
}

// Keeps a copy of the image and returns the zoom to one image pixel per logical pixel. dragOffset
// is left alone; LoadImage resets it.
void ImageView::SetImage(const DdsImage& image) {
    pending_ = image;
    hasPending_ = true;
    imageSize[0] = displaySize[0] = float(image.width);
    imageSize[1] = displaySize[1] = float(image.height);
    aspect = image.height ? float(image.width) / float(image.height) : 1.0f;
    // There is no context until the view is first shown; hasPending_ then leaves the upload to
    // initializeGL.
    if (context()) {
        makeCurrent();
        Upload();
        doneCurrent();
    }
    update();
}

void ImageView::initializeGL() {
    compressedTexImage2D_ = reinterpret_cast<decltype(compressedTexImage2D_)>(
        context()->getProcAddress("glCompressedTexImage2DARB"));
    if (hasPending_) Upload();
}

// Needs the context to be current: SetImage makes it so, and Qt does before initializeGL. Replaces
// the previous texture.
void ImageView::Upload() {
    hasPending_ = false;
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The rows are packed without padding. With the default alignment of 4, a Bgr row of 5 pixels,
    // 15 bytes, would be read as 16, slanting the image and running past the buffer.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const DdsImage& image = pending_;
    blend_ = image.blend;
    const void* pixels = image.pixels.data();
    switch (image.kind) {
    case DdsImage::Kind::Dxt1:
    case DdsImage::Kind::Dxt3:
    case DdsImage::Kind::Dxt5:
        if (compressedTexImage2D_) {
            const GLenum format = image.kind == DdsImage::Kind::Dxt1   ? kDxt1
                                  : image.kind == DdsImage::Kind::Dxt3 ? kDxt3
                                                                       : kDxt5;
            compressedTexImage2D_(GL_TEXTURE_2D, 0, format, image.width, image.height, 0,
                                  static_cast<int>(image.pixels.size()), pixels);
        }
        break;
    case DdsImage::Kind::Bgra:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.uploadWidth, image.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     pixels);
        break;
    case DdsImage::Kind::Bgr:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.uploadWidth, image.height, 0, GL_BGR, GL_UNSIGNED_BYTE,
                     pixels);
        break;
    case DdsImage::Kind::Alpha:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, image.uploadWidth, image.height, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, pixels);
        break;
    case DdsImage::Kind::Empty:
        break;
    }
    // The default minifying filter expects smaller levels, and only level 0 is uploaded, so
    // without a plain filter the texture would be incomplete and not drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // OpenGL has its own copy by now. clear alone would keep the memory reserved, hence
    // shrink_to_fit.
    pending_.pixels.clear();
    pending_.pixels.shrink_to_fit();
}

void ImageView::paintGL() {
    // Qt measures in logical pixels, glViewport in device pixels. At a ratio of 2, a view 400 wide
    // and an image 100 wide give cw = 800 and w = 200, so x starts at 300.
    const qreal ratio = devicePixelRatio();
    const float cw = float(width() * ratio), ch = float(height() * ratio);
    glViewport(0, 0, int(cw), int(ch));
    glClearColor(1, 1, 1, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!texture_) return;
    const float w = displaySize[0] * float(ratio), h = displaySize[1] * float(ratio);
    float x = dragOffset[0] * float(ratio), y = dragOffset[1] * float(ratio);
    x += (cw - w) / 2; // centred, whether smaller or larger than the window
    y += (ch - h) / 2;
    // The viewport does all scaling and placing: with identity matrices, the quad from -1 to 1
    // fills it exactly.
    glViewport(int(x), int(y), int(w), int(h));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    if (blend_) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    glColor4f(1, 1, 1, 1);
    // The first row uploaded is the image's top row, so texture coordinate 0 goes with y = 1; the
    // other way round the image would stand on its head.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, -1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, -1);
    glEnd();
    glFlush();
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    // (0, 0) stands for no known position, so the first move after a load counts as no movement.
    if (lastPointer == QPoint(0, 0)) lastPointer = position;
    if (event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier) {
        dragOffset[0] += float(position.x() - lastPointer.x());
        // Qt's y grows downwards and the viewport's upwards, hence the minus sign.
        dragOffset[1] -= float(position.y() - lastPointer.y());
        update();
    }
    // Updated on moves without a button too, which mouse tracking delivers, so a drag starts
    // without a jump.
    lastPointer = position;
}

ImageViewer::ImageViewer(QWidget* parent) : QDialog(parent), view_(new ImageView(this)) {
    setObjectName("imageViewer");
    setWindowTitle(tr("Image Viewer"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setAccessibleDescription(QString::fromLatin1(kImageViewerHelp));
    resize(476, 297);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

// Returns false only for an empty path. After a failed load it beeps, still shows the window and
// returns true; the view keeps its earlier image, if it had one.
bool ImageViewer::LoadImage(const QString& path) {
    if (path.isEmpty()) return false;
    view_->dragOffset[0] = view_->dragOffset[1] = 0;
    view_->lastPointer = QPoint(0, 0);
    imagePath_ = path;
    if (!LoadFile()) Notify().beep(1);
    showNormal();
    view_->update();
    return true;
}

bool ImageViewer::LoadFile() {
    setWindowTitle(tr("Preview - ") + QFileInfo(imagePath_).fileName());
    const DdsLoad load = ReadDdsImage(QFile::encodeName(imagePath_).toStdString());
    if (!load.ok) {
        // An unknown format has no text, so the beep in LoadImage is its only notice.
        if (!load.error.empty()) Notify().message(this, QString::fromLocal8Bit(load.error.c_str()));
        return false;
    }
    view_->SetImage(load.image);
    FitToImage();
    return true;
}

void ImageViewer::FitToImage() {
    // The window only grows to show a larger image (the view fills it; before the window is
    // first shown, the view has no size of its own yet).
    const QSize image(int(view_->imageSize[0]), int(view_->imageSize[1]));
    // Each side grows on its own: a 476 x 297 window given a 512 x 256 image becomes 512 x 297.
    const QSize grown = size().expandedTo(image);
    if (grown == size()) return;
    resize(grown);
    if (const QScreen* screen = this->screen()) {
        const QRect desktop = screen->availableGeometry();
        move(desktop.x() + (desktop.width() - width()) / 2, desktop.y() + (desktop.height() - height()) / 2);
    }
}

void ImageViewer::keyPressEvent(QKeyEvent* event) {
    ImageView& v = *view_;
    switch (event->key()) {
    case Qt::Key_PageUp:
        v.displaySize[0] += 20;
        // Dividing by aspect keeps the proportions: 200 x 100 has aspect 2 and grows to 220 x 110.
        v.displaySize[1] += 20 / v.aspect;
        v.update();
        return;
    case Qt::Key_PageDown:
        // Refuses a step that would leave either side below 1: at 20 x 10 the width would reach 0,
        // so it beeps and the size stays.
        if (v.displaySize[0] - 20 < 1 || v.displaySize[1] - 20 / v.aspect < 1) {
            Notify().beep(0x30);
            return;
        }
        v.displaySize[0] -= 20;
        v.displaySize[1] -= 20 / v.aspect;
        v.update();
        return;
    case Qt::Key_Home:
        v.dragOffset[0] = v.dragOffset[1] = 0;
        // Has an effect only when the window has been made smaller than the image.
        FitToImage();
        v.update();
        return;
    case Qt::Key_F1:
        Notify().message(this, QString::fromLatin1(kImageViewerHelp));
        return;
    default:
        // QDialog must still get the other keys, such as Escape, which dismisses the dialog.
        QDialog::keyPressEvent(event);
    }
}

void ImageViewer::closeEvent(QCloseEvent* event) {
    // Emitted before QDialog handles the event, so directly connected slots run before the window
    // closes.
    emit closed();
    QDialog::closeEvent(event);
}

} // namespace vexilla
