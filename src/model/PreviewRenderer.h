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

class IPreviewRenderer {
  public:
    virtual ~IPreviewRenderer() = default;
    virtual void SetZAxisVertical(bool vertical) = 0;
    virtual void Attach(void* deviceContext, void* window) = 0;
    virtual void SetToggle(bool on) = 0;
    virtual void RotateX(float delta) = 0;
    virtual void RotateY(float delta) = 0;
    virtual void RotateZ(float delta) = 0;
    virtual void PanX(float delta) = 0;
    virtual void PanY(float delta) = 0;
    virtual void Zoom(float delta) = 0;
    // Draws with the generation kind: 1 version 14, 2 version 20, 3 version 25, 4 version 62.
    virtual bool Render(int generationKind) = 0;
    virtual void SetImageFolder(const std::string& modelFolder) = 0;
    virtual void SetMeshes(std::span<const XmodelMesh> meshes, const std::vector<XmodelLod>& lods) = 0;
    virtual void SetSkeleton(const XmodelSkeleton& skeleton) = 0;
};

} // namespace corvane
