/*
 * Draws a frame through GlDraw and its text afterwards with QPainter. Draw empties the label list,
 * OnLabel stores each text with its colour and combined matrix, and PaintLabels projects them onto
 * the widget. Draw has to come first; PaintLabels leaves the list as it is, so it can be repeated.
 */
#include "GlCanvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QOpenGLContext>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

constexpr double kFontSize = 256;

QFont LabelFont() {
    QFont font("Arial");
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    // Pixels, not points, so that dividing by kFontSize gives the same units whatever the screen's
    // resolution.
    font.setPixelSize(static_cast<int>(kFontSize));
    return font;
}

// The window's context is current while the canvas is made.
void* ProcAddress(const char* name) {
    return reinterpret_cast<void*>(QOpenGLContext::currentContext()->getProcAddress(name));
}

} // namespace

GlCanvas::GlCanvas(QOpenGLContext&) : GlDraw(ProcAddress) {}

std::vector<float> GlCanvas::GlyphAdvances() {
    if (advances_.empty()) {
        const QFontMetricsF metrics(LabelFont());
        advances_.resize(256);
        for (int c = 0; c < 255; ++c)
            advances_[c] = static_cast<float>(metrics.horizontalAdvance(QChar(c)) / kFontSize);
    }
    return advances_;
}

bool GlCanvas::Draw(const std::vector<DrawCommand>& frame, std::span<const XmodelMesh> meshes) {
    labels_.clear();
    return GlDraw::Draw(frame, meshes);
}

void GlCanvas::OnLabel(const std::string& text, const float colour[3], const float projection[16],
                       const float modelView[16]) {
    // QMatrix4x4 reads its array row by row while OpenGL's are column by column, hence the
    // transposes.
    labels_.push_back({QString::fromLatin1(text.c_str()), QColor::fromRgbF(colour[0], colour[1], colour[2]),
                       QMatrix4x4(projection).transposed() * QMatrix4x4(modelView).transposed()});
}

void GlCanvas::PaintLabels(QPainter& painter, int height) const {
    if (labels_.empty() || viewport_[0] == 0 || viewport_[1] == 0) return;
    const double scale = double(height) / viewport_[1]; // viewport pixels to widget pixels
    auto toScreen = [&](const QMatrix4x4& transform, float x, float y, QPointF& out) {
        const QVector4D clip = transform * QVector4D(x, y, 0, 1);
        // At or behind the eye the division would blow up or mirror the point, so the label is
        // dropped.
        if (clip.w() <= 0.0001f) return false;
        const float nx = clip.x() / clip.w(), ny = clip.y() / clip.w();
        // y turns over because clip space points up and the painter down. With a 1600 by 1200
        // viewport and height 600, scale is 0.5 and the centre lands at (400, 300).
        out = QPointF((nx + 1) / 2 * viewport_[0] * scale, (1 - ny) / 2 * viewport_[1] * scale);
        return true;
    };
    const QFont font = LabelFont();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Label& label : labels_) {
        QPointF origin, unitX, unitY;
        if (!toScreen(label.transform, 0, 0, origin) || !toScreen(label.transform, 1, 0, unitX) ||
            !toScreen(label.transform, 0, 1, unitY))
            continue;
        // Glyphs one unit high, laid in the label's plane as the projection sees it there.
        const QPointF ex = (unitX - origin) / kFontSize, ey = (unitY - origin) / kFontSize;
        // Font outlines have y pointing down, so ey is negated to stand the text upright. The map
        // is affine: perspective slants a label but does not narrow it along its length.
        const QTransform glyphs(ex.x(), ex.y(), -ey.x(), -ey.y(), origin.x(), origin.y());
        QPainterPath path;
        path.addText(0, 0, font, label.text);
        painter.fillPath(glyphs.map(path), label.colour);
    }
}

} // namespace corvane
