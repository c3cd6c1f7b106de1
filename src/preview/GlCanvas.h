#pragma once
// The preview window's canvas: the frames drawn by GlDraw in the window's context, and the
// labels drawn with Qt over the picture.

#include "GlDraw.h"

#include <QColor>
#include <QMatrix4x4>
#include <QString>

#include <vector>

class QOpenGLContext;
class QPainter;

namespace corvane {

class GlCanvas : public GlDraw {
  public:
    explicit GlCanvas(QOpenGLContext& context);

    std::vector<float> GlyphAdvances() override;
    bool Draw(const std::vector<DrawCommand>& frame, std::span<const XmodelMesh> meshes) override;

    // The labels of the last frame, drawn over it.
    void PaintLabels(QPainter& painter, int height) const;

  protected:
    void OnLabel(const std::string& text, const float colour[3], const float projection[16],
                 const float modelView[16]) override;

  private:
    struct Label {
        QString text;
        QColor colour;
        QMatrix4x4 transform; // glyph units to clip space
    };
    std::vector<Label> labels_;
};

} // namespace corvane
