#pragma once
// The preview's side of a model: the model's preview slots and the hand-off of a loaded LOD
// forward to this interface, so that loading and exporting never depend on OpenGL.

#include <span>
#include <string>
#include <vector>

namespace corvane {

struct XmodelMesh;
struct XmodelLod;
struct XmodelSkeleton;
enum class PreviewKind;

// Where the preview draws: the size of the view in pixels. The renderer draws into whatever
// drawing context is current when it is asked to render.
struct PreviewSurface {
    int width = 0;
    int height = 0;
};

class IPreviewRenderer {
  public:
    virtual ~IPreviewRenderer() = default;
    virtual void SetZAxisVertical(bool vertical) = 0;
    virtual void Attach(const PreviewSurface& surface) = 0;
    virtual void SetToggle(bool on) = 0;
    virtual void RotateX(float delta) = 0;
    virtual void RotateY(float delta) = 0;
    virtual void RotateZ(float delta) = 0;
    virtual void PanX(float delta) = 0;
    virtual void PanY(float delta) = 0;
    virtual void Zoom(float delta) = 0;
    // Draws the meshes the way their generation is drawn.
    virtual bool Render(PreviewKind kind) = 0;
    // The textures of the model in modelFolder: in its images folder, or in skins (version 14).
    virtual void SetImageFolder(const std::string& modelFolder, bool useSkins) = 0;
    virtual void SetMeshes(std::span<const XmodelMesh> meshes, const std::vector<XmodelLod>& lods) = 0;
    virtual void SetSkeleton(const XmodelSkeleton& skeleton) = 0;
};

} // namespace corvane
