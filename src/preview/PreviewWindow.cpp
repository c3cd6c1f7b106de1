/*
 * Shows one LOD of a model in an OpenGL view inside a dialog and can play animations on it. The
 * dialog loads the descriptor and parts when it is built, but the surfaces wait until the view has
 * its GL context, has attached a renderer to the model and has signalled that it is ready. From
 * then on a timer poses the current animation, if there is one, and asks for a repaint. Key events
 * only fill a table that the renderer polls, while mouse and wheel events call the model at once.
 * The first frame reported as not drawn stops the timer, and with it the animation.
 */
#include "PreviewWindow.h"

#include "GlCanvas.h"

#include "desktop/Desktop.h"

#include "model/Text.h"
#include "model/Xmodel.h"
#include "xanim/AnimatedLod.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSurfaceFormat>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvane {

// Also read out as the accessible description of the view, the window and the help button, where
// the leading newline is trimmed. It is converted with fromLatin1, so it must keep to Latin-1
// characters.
const char* const kPreviewHelp =
    "\nScroll wheel rotate Z Axis only\n\nLeft Mouse = Tilt/Roll\nRight Mouse = Zoom\nCtrl + Left Mouse = "
    "Rotate\n"
    "Ctrl + Right Mouse = Pan\nShift + Mouse = Single axis Tilt/Roll\n\nKPad 1 = Toggle rolling\nKPad 2 = "
    "Change "
    "render mode\nKPad 3 = Toggle skeleton\nKPad 4 = Toggle materials display\nKPad 5 = Toggle UV "
    "display\nKPad 6 = "
    "Toggle floor\nKPad 7 = Toggle origin marker\nKPad 9 = Toggle bone names\n\nUp/Down Arrows = Zoom in/out "
    "slow\nLeft/Right Arrows = Zoom in/out fast\n\nZ Axis is BLUE\n X Axis is RED\n Y Axis is GREEN\n\na-key "
    "to "
    "toggle tank turret animation on/off";

namespace {

// The key of the preview's table that a key event stands for, if any.
std::optional<PreviewKey> KeyOf(const QKeyEvent* event) {
    // Keypad digits and those of the main row share their key codes, so only this modifier tells
    // them apart.
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_A:
        return PreviewKey::A;
    case Qt::Key_Up:
        return PreviewKey::Up;
    case Qt::Key_Down:
        return PreviewKey::Down;
    case Qt::Key_Left:
        return PreviewKey::Left;
    case Qt::Key_Right:
        return PreviewKey::Right;
    case Qt::Key_Shift:
        return PreviewKey::Shift;
    case Qt::Key_Control:
        return PreviewKey::Control;
    default:
        break;
    }
    // Letters, arrows and modifiers were matched above wherever they sit on the keyboard. The
    // digits below count on the keypad alone, so a 1 from the main row is left to Qt.
    if (!keypad) return std::nullopt;
    switch (event->key()) {
    case Qt::Key_1:
        return PreviewKey::Pad1;
    case Qt::Key_2:
        return PreviewKey::Pad2;
    case Qt::Key_3:
        return PreviewKey::Pad3;
    case Qt::Key_4:
        return PreviewKey::Pad4;
    case Qt::Key_5:
        return PreviewKey::Pad5;
    case Qt::Key_6:
        return PreviewKey::Pad6;
    case Qt::Key_7:
        return PreviewKey::Pad7;
    case Qt::Key_9:
        return PreviewKey::Pad9;
    default:
        return std::nullopt;
    }
}

} // namespace

PreviewView::PreviewView(CXmodel& model, QWidget* parent) : QOpenGLWidget(parent), model_(model) {
    setObjectName("previewView");
    setAccessibleName(tr("Preview"));
    setAccessibleDescription(QString::fromLatin1(kPreviewHelp).trimmed());
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button held too, so that lastMouse_ stays current. Otherwise the
    // first step of a drag would be measured from where the last drag ended, and the model would
    // jump.
    setMouseTracking(true);
    // The format has to be set before the widget creates its context. The compatibility profile
    // keeps the fixed-function calls, such as the matrix stack, available.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(16);
    setFormat(format);
}

PreviewView::~PreviewView() {
    // The textures belong to the context: free them while it is current.
    if (context()) {
        makeCurrent();
        // The model lets go of the renderer before it is destroyed, and the renderer goes before
        // the canvas, to which it holds a plain pointer.
        model_.AttachRenderer(nullptr);
        renderer_.reset();
        canvas_.reset();
        doneCurrent();
    }
}

// Qt calls this with the context current, before the first resize or paint. The canvas comes first
// because the renderer takes its pointer. The signal comes last because the dialog's Load runs
// inside it and needs the renderer attached.
void PreviewView::initializeGL() {
    canvas_ = std::make_unique<GlCanvas>(*context());
    renderer_ = std::make_unique<PreviewRenderer>(canvas_.get(), &keys_);
    model_.AttachRenderer(renderer_.get());
    // Widget sizes are in logical units while the viewport is in pixels: a width of 570 at a ratio
    // of 1.5 gives 855.
    const qreal ratio = devicePixelRatio();
    model_.AttachPreview({int(width() * ratio), int(height() * ratio)});
    emit ready();
}

void PreviewView::resizeGL(int width, int height) {
    const qreal ratio = devicePixelRatio();
    if (renderer_) renderer_->SetWindowSize(int(width * ratio), int(height * ratio));
}

void PreviewView::paintGL() {
    if (!renderer_) return;
    const bool drawn = model_.RenderPreview();
    // The labels are painted over the finished GL frame. The painter is ended before the signal,
    // so that no slot runs while it is still open on the widget.
    QPainter painter(this);
    canvas_->PaintLabels(painter, height());
    painter.end();
    emit frameDrawn(drawn);
}

bool PreviewView::RecordKey(QKeyEvent* event, bool down) {
    const std::optional<PreviewKey> key = KeyOf(event);
    if (!key) return false;
    keys_.Set(*key, down);
    return true;
}

void PreviewView::keyPressEvent(QKeyEvent* event) {
    if (!RecordKey(event, true)) QOpenGLWidget::keyPressEvent(event);
}

void PreviewView::keyReleaseEvent(QKeyEvent* event) {
    // A held key can send repeated releases. Recording those would make it look let go between
    // repeats.
    if (event->isAutoRepeat() || !RecordKey(event, false)) QOpenGLWidget::keyReleaseEvent(event);
}

// Keys released elsewhere are seen as released.
void PreviewView::focusOutEvent(QFocusEvent* event) {
    keys_ = {};
    QOpenGLWidget::focusOutEvent(event);
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
    model_.SetPreviewToggle(false);
    setFocus();
    QOpenGLWidget::mousePressEvent(event);
}

// Turns the distance since the last move into model calls. The right button is tested first, so it
// wins when both are held, and Ctrl wins over Shift. Nothing is repainted here: the next timer
// tick shows the change.
void PreviewView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    const float dx = float(position.x() - lastMouse_.x()), dy = float(position.y() - lastMouse_.y());
    const Qt::MouseButtons buttons = event->buttons();
    const bool control = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (buttons & Qt::RightButton) {
        if (control) {
            setCursor(Qt::SizeAllCursor);
            model_.PanX(dx * 0.5f);
            // Widget y grows downwards, so the sign is turned to make the model follow the mouse.
            model_.PanY(-dy * 0.5f);
        } else {
            setCursor(Qt::SizeVerCursor);
            model_.Zoom(dy);
        }
    } else if (buttons & Qt::LeftButton) {
        setCursor(Qt::ClosedHandCursor);
        if (control) {
            model_.RotateZ(dx * 0.5f);
        } else if (shift) {
            // Only the larger movement counts: dx 6 and dy -10 turn X by -5 and leave Y alone. A
            // tie goes to Y.
            if (std::abs(dy) > std::abs(dx))
                model_.RotateX(dy * 0.5f);
            else
                model_.RotateY(dx * 0.5f);
        } else {
            model_.RotateX(dy * 0.5f);
            model_.RotateY(dx * 0.5f);
        }
    }
    lastMouse_ = position;
}

void PreviewView::wheelEvent(QWheelEvent* event) {
    // Only the direction of the wheel counts, not how far it turned.
    model_.RotateZ(event->angleDelta().y() < 0 ? -10.f : 10.f);
    update();
}

CPreviewDlg2::CPreviewDlg2(CXmodel& model, int lodIndex, const QString& itemText, bool maximized,
                           QWidget* parent)
    : QDialog(parent), model_(model), lodIndex_(lodIndex), openMaximized_(maximized) {
    setObjectName("previewWindow");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Preview: ") + itemText);
    setAccessibleDescription(QString::fromLatin1(kPreviewHelp).trimmed());
    resize(570, 564);

    view_ = new PreviewView(model_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The button is kept out of the layout so that it floats over the view's corner, which is why
    // it must be raised. It takes no focus, so the keys stay with the view after a click.
    help_ = new QPushButton("?", this);
    help_->setObjectName("previewHelp");
    help_->setAccessibleName(tr("Help"));
    help_->setAccessibleDescription(QString::fromLatin1(kPreviewHelp).trimmed());
    help_->setFocusPolicy(Qt::NoFocus);
    help_->setGeometry(0, 0, 20, 23);
    help_->raise();
    connect(help_, &QPushButton::clicked, this, [this] {
        QMessageBox box(QMessageBox::NoIcon, windowTitle(), QString::fromLatin1(kPreviewHelp),
                        QMessageBox::Ok, this);
        box.setObjectName("previewHelpBox");
        box.exec();
    });

    timer_ = new QTimer(this);
    timer_->setInterval(33);
    connect(timer_, &QTimer::timeout, this, &CPreviewDlg2::AdvanceAnimation);
    // update only schedules a paint, so the paint that follows sees the pose set on the same tick.
    connect(timer_, &QTimer::timeout, view_, qOverload<>(&QWidget::update));
    connect(view_, &PreviewView::frameDrawn, this, [this](bool ok) {
        if (ok || !animating_) return;
        timer_->stop();
        animating_ = false;
    });
    // A direct connection: Load runs within the view's initializeGL, while the context is current.
    connect(view_, &PreviewView::ready, this, &CPreviewDlg2::Load);
    // The keys reach the view wherever the focus is.
    installEventFilter(this);

    (void)model_.LoadDescriptor();
    model_.LoadParts();
}

CPreviewDlg2::~CPreviewDlg2() = default;

void CPreviewDlg2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    view_->setFocus();
}

void CPreviewDlg2::Load() {
    timer_->start();
    if (Status loaded = model_.LoadSurfaces(lodIndex_, true); !loaded) {
        // Nothing to show: the user is told why, and the window closes.
        const QString why = NormalizedPaths(QString::fromLatin1(loaded.error().c_str()));
        // Deferred to the event loop, because a modal box opened here would run its own loop in
        // the middle of GL initialisation. The text is captured by value, as the status is gone by
        // then.
        QTimer::singleShot(0, this, [this, why] {
            QMessageBox box(QMessageBox::Warning, windowTitle(),
                            tr("MODEL NOT SUPPORTED!\nThis LOD cannot be shown: %1").arg(why),
                            QMessageBox::Ok, this);
            box.setObjectName("previewFailure");
            box.exec();
            done(-1);
        });
        return;
    }
    loaded_ = true;
    if (openMaximized_) showMaximized();
}

bool CPreviewDlg2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys that the focused child does not accept travel up to the dialog and are caught here.
        // Those the preview does not poll, such as Escape, go on to the dialog's usual handling.
        if (!key->isAutoRepeat() && view_->RecordKey(key, event->type() == QEvent::KeyPress)) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CPreviewDlg2::OfferAnimations(const std::string& folder) {
    const QStringList files =
        QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    // A folder that does not exist also gives an empty list. Once the bar exists, a further call
    // changes nothing and the first folder stays.
    if (files.isEmpty() || animationBar_) return;
    animationFolder_ = folder;
    animationBar_ = new QWidget(this);
    animationBar_->setObjectName("animationBar");
    animationBar_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(animationBar_);
    row->setContentsMargins(6, 3, 6, 3);
    auto* label = new QLabel(tr("&Animation:"), animationBar_);
    animations_ = new QComboBox(animationBar_);
    animations_->setObjectName("animations");
    animations_->setAccessibleName(tr("Animations"));
    animations_->setToolTip(tr("Plays a compiled animation of the xanim folder on the model"));
    animations_->addItem(tr("(rest pose)"));
    animations_->addItems(files);
    animations_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    animations_->setMinimumContentsLength(16);
    label->setBuddy(animations_);
    animationFrame_ = new QLabel(animationBar_);
    animationFrame_->setObjectName("animationFrame");
    animationFrame_->setAccessibleName(tr("Animation frame"));
    row->addWidget(label);
    row->addWidget(animations_, 1);
    row->addWidget(animationFrame_);
    layout()->addWidget(animationBar_);
    // activated fires only on the user's choice, so the setCurrentIndex calls in PlayAnimation do
    // not start it again. Entry 0, the rest pose, is passed as an empty name.
    connect(animations_, &QComboBox::activated, this, [this](int index) {
        (void)PlayAnimation(index > 0 ? animations_->itemText(index) : QString());
        // Otherwise the list would keep the focus and take the arrow keys meant for zooming.
        view_->setFocus();
    });
}

// Needs the view's renderer, so it may be called only after the view is ready. Whatever was
// playing is dropped first, so a file that fails to load leaves the model at rest.
bool CPreviewDlg2::PlayAnimation(const QString& name) {
    animation_.reset();
    // The renderer must not keep a span into the animation just freed, so this comes before
    // anything can draw. It also makes meshes() below give the rest pose, from which the new
    // animation is built.
    view_->renderer().SetPose({}, nullptr);
    missingPartsText_.clear();
    // Lets the first frame of the new animation be announced at once, without waiting out the
    // period.
    frameAnnounced_.invalidate();
    if (animationFrame_) {
        animationFrame_->clear();
        animationFrame_->setToolTip(QString());
        animationFrame_->setAccessibleDescription(QString());
    }
    // findText gives -1 for a name not in the list, which the max turns into entry 0, the rest
    // pose.
    if (animations_) animations_->setCurrentIndex(std::max(0, animations_->findText(name)));
    if (name.isEmpty()) return true;
    Result<XAnim> anim = ReadXAnim(animationFolder_ + "/" + name.toStdString());
    if (!anim) {
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        tr("The animation cannot be played: %1")
                            .arg(NormalizedPaths(QString::fromStdString(anim.error()))),
                        QMessageBox::Ok, this);
        box.setObjectName("animationFailure");
        box.exec();
        if (animations_) animations_->setCurrentIndex(0);
        return false;
    }
    animation_ = std::make_unique<AnimatedLod>(std::move(*anim), view_->renderer().meshes(), model_.skeleton);
    const std::vector<std::string>& missing = animation_->missingParts();
    if (animationFrame_ && !missing.empty()) {
        std::vector<std::string> names;
        for (const std::string& part : missing)
            names.push_back(OneLine(part));
        missingPartsText_ = tr("Parts the model lacks: %1").arg(QString::fromStdString(NamesAtMost(names)));
        animationFrame_->setToolTip(missingPartsText_);
    }
    animationClock_.start();
    AdvanceAnimation();
    return true;
}

void CPreviewDlg2::AdvanceAnimation() {
    if (!animation_) return;
    // The frame follows the time elapsed, in seconds, not the number of ticks: 1500 ms is passed
    // as 1.5. Late ticks therefore skip frames and do not slow the animation.
    const double frame = animation_->FrameAt(animationClock_.elapsed() / 1000.0);
    animation_->PoseAt(frame);
    // The renderer is given the animation's own meshes and skeleton, so animation_ must outlive
    // their use there.
    view_->renderer().SetPose(animation_->meshes(), &animation_->skeleton());
    if (!animationFrame_) return;
    // Frames are fractional and count from 0, but are shown from 1: 4.7 reads as frame 5.
    QString text = tr("frame %1 of %2").arg(int(frame) + 1).arg(animation_->anim().keyCount());
    if (const size_t missing = animation_->missingParts().size())
        text += tr(", %n part(s) not in the model", nullptr, int(missing));
    animationFrame_->setText(text);
    // What the label shows reaches assistive technology as its description: twice a second at
    // most, so that a screen reader can follow (the label itself changes at the timer's pace).
    constexpr qint64 kAnnouncePeriodMs = 500;
    if (frameAnnounced_.isValid() && frameAnnounced_.elapsed() < kAnnouncePeriodMs) return;
    frameAnnounced_.start();
    animationFrame_->setAccessibleDescription(missingPartsText_.isEmpty() ? text
                                                                          : text + ". " + missingPartsText_);
}

void CPreviewDlg2::done(int result) {
    // Read before the base class hides the window, so the caller can open the next preview the
    // same way.
    closedMaximized_ = isMaximized();
    timer_->stop();
    QDialog::done(result);
}

} // namespace corvane
