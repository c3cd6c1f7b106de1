/*
 * Paints the property tree's small pictures in code, so no image files are needed. TreeImage draws
 * all of them through Draw on its first call and afterwards hands out the kept icons by index.
 */
#include "TreeImages.h"

#include "model/TreePictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace corvane {

namespace {

constexpr int kSize = 16;

// Sets its own pen, so callers need only choose the antialiasing.
void DottedLine(QPainter& painter, QPointF from, QPointF to) {
    QPen pen(QColor(128, 128, 128), 1, Qt::DotLine);
    painter.setPen(pen);
    painter.drawLine(from, to);
}

// An "i" built from a dot, a stem, a short bar at its top left and a foot; the two callers differ
// in colour alone.
void Letter(QPainter& painter, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(6.5, 1.5, 3, 3));
    painter.drawRect(QRectF(6.5, 6, 3, 7.5));
    painter.drawRect(QRectF(5, 6, 2, 1.5));
    painter.drawRect(QRectF(5, 12.5, 6, 1.5));
}

QPixmap Draw(int index) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case kImagePresent: {
        QPainterPath tick;
        tick.moveTo(2.5, 8.5);
        tick.lineTo(6.5, 12.5);
        tick.lineTo(13.5, 3.5);
        painter.setPen(QPen(QColor(0, 160, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
        break;
    }
    case kImageMissing:
        painter.setPen(QPen(QColor(220, 0, 0), 2.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case kImageBranchOpen:
        // Smoothing would spread a one-pixel line at whole coordinates over two rows of pixels and
        // blur the dots.
        painter.setRenderHint(QPainter::Antialiasing, false);
        DottedLine(painter, QPointF(1, 7), QPointF(14, 7));
        DottedLine(painter, QPointF(8, 7), QPointF(8, 15));
        break;
    case kImageInfo:
        Letter(painter, QColor(0, 0, 255));
        break;
    case kImageCollision:
        Letter(painter, QColor(255, 0, 255));
        break;
    default: // a folded branch, and items without a picture of their own
        painter.setRenderHint(QPainter::Antialiasing, false);
        DottedLine(painter, QPointF(1, 7), QPointF(14, 7));
        break;
    }
    return pixmap;
}

} // namespace

QIcon TreeImage(int index) {
    // Built on first use and not at program start, because a QPixmap needs the application object
    // to exist.
    static const std::array<QIcon, 6> images = [] {
        std::array<QIcon, 6> all;
        for (int i = 0; i < 6; ++i)
            all[i] = QIcon(Draw(i));
        return all;
    }();
    // An index outside 0 to 5, such as -1 or 6, gets the folded branch instead of reading past the
    // array.
    return images[index >= 0 && index < 6 ? index : kImageBranch];
}

} // namespace corvane
