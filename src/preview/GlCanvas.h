#pragma once
// Runs the renderer's frames with fixed-function OpenGL in the current context, and draws
// the labels with Qt over the picture.

#include "PreviewRenderer.h"

#include <QColor>
#include <QMatrix4x4>
#include <QString>

#include <cstdint>
#include <vector>

class QOpenGLContext;
class QPainter;
struct GLUquadric;

namespace corvane {

class GlCanvas : public PreviewCanvas {
  public:
    explicit GlCanvas(QOpenGLContext& context);
    ~GlCanvas() override;

    uint32_t UploadTexture(const TextureImage& image) override;
    std::vector<float> GlyphAdvances() override;
    bool Draw(const std::vector<DrawCommand>& frame, std::span<const XmodelMesh> meshes) override;

    // The labels of the last frame, drawn over it.
    void PaintLabels(QPainter& painter, int height) const;

  private:
    struct Label {
        QString text;
        QColor colour;
        QMatrix4x4 transform; // glyph units to clip space
    };
    void ApplyViewport();

    QOpenGLContext& context_;
    void (*compressedTexImage2D_)(unsigned, int, unsigned, int, int, int, int, const void*) = nullptr;
    GLUquadric* quadric_ = nullptr;
    int viewport_[2] = {0, 0};
    std::vector<float> advances_;
    std::vector<Label> labels_;
    std::vector<unsigned> textures_;
    std::vector<uint16_t> stripCorners_; // a strip's triangles as corners, kept for the next frame
};

} // namespace corvane
