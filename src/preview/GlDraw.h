#pragma once
// Runs the renderer's frames with fixed-function OpenGL in the current context, whichever made
// it current: the preview's window or an offscreen context with no display. Labels are left to
// a canvas that can draw text (OnLabel).

#include "PreviewRenderer.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct GLUquadric;

namespace corvane {

class GlDraw : public PreviewCanvas {
  public:
    // getProcAddress: the context's lookup of extension entry points (the compressed textures').
    explicit GlDraw(void* (*getProcAddress)(const char* name));
    ~GlDraw() override;
    GlDraw(const GlDraw&) = delete;
    GlDraw& operator=(const GlDraw&) = delete;

    uint32_t UploadTexture(const TextureImage& image) override;
    std::vector<float> GlyphAdvances() override { return advances_; }
    bool Draw(const std::vector<DrawCommand>& frame, std::span<const XmodelMesh> meshes) override;

  protected:
    // A label at the current origin, one unit high, in the colour given; the matrices are
    // OpenGL's (column-major) at the label.
    virtual void OnLabel(const std::string& /*text*/, const float /*colour*/[3],
                         const float /*projection*/[16], const float /*modelView*/[16]) {}

    int viewport_[2] = {0, 0};
    std::vector<float> advances_; // the label font's, one unit high; empty: labels take no room

  private:
    void ApplyViewport();
    // The edges of a triangle list, each once, as pairs of corners: kept while the list stays
    // the same, since every frame of the wireframe draws them again.
    const std::vector<uint16_t>& EdgesOf(const std::vector<uint16_t>& indices);

    struct Edges {
        size_t count = 0;
        uint64_t hash = 0;
        std::vector<uint16_t> pairs;
    };
    std::unordered_map<const uint16_t*, Edges> edges_;

    void (*compressedTexImage2D_)(unsigned, int, unsigned, int, int, int, int, const void*) = nullptr;
    GLUquadric* quadric_ = nullptr;
    int origin_[2] = {0, 0};
    float perspective_[3] = {45, 1, 4000}; // field of view (degrees), near, far
    std::vector<unsigned> textures_;
    std::vector<uint16_t> stripCorners_; // a strip's triangles as corners, kept for the next frame
};

} // namespace corvane
