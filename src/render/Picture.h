#pragma once
// A picture of a model, made without a display: one LOD lit and shaded on a grey backdrop,
// framed to its bounds, textured with its colour maps where their images are there, its name
// under it. The drawing is the preview's (GlDraw, the renderer's commands), in an offscreen
// OpenGL context.

#include "Offscreen.h"

#include "export/ExportFormats.h"
#include "export/GltfTextures.h"
#include "preview/PreviewRenderer.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

enum class PictureView { ThreeQuarter, Front, Side, Top };

// "three-quarter", "front", "side", "top".
std::optional<PictureView> ParsePictureView(std::string_view text);

struct PictureOptions {
    int width = 500;
    int height = 500;
    PictureView view = PictureView::ThreeQuarter;
    int lod = 0;
};

// The backdrop's grey and the untextured model's, as 0..1.
inline constexpr float kBackdropGrey = 0.45f;
inline constexpr float kModelGrey = 0.78f;

// The rows at the bottom of a picture of that height kept for the name.
int NameRows(int height);

// How a mesh is drawn: its texture (0: none, a neutral grey), and whether its material leaves
// out the back faces as the game does (else both sides are drawn).
struct PictureMesh {
    uint32_t texture = 0;
    bool cullsBackFaces = false;
};

// The frame's commands: the backdrop, the light, the camera framing the meshes' vertices
// (Z up, seen from the view's side) in the area above the name, and each mesh's triangles as
// looks[m] says (strips: every index after the second closes a triangle). Face lists naming a
// vertex the mesh lacks are left out.
std::vector<DrawCommand> PictureFrame(std::span<const XmodelMesh> meshes, std::span<const PictureMesh> looks,
                                      bool strips, const PictureOptions& options);

// The descriptor fileName in xmodelFolder read, with the picture's LOD loaded. Fails when the
// model or its LOD cannot be read.
Result<std::unique_ptr<CXmodel>> LoadPictureModel(const std::string& xmodelFolder,
                                                  const std::string& fileName, int lod,
                                                  const ExportOptions& options);

// Draws the model's loaded LOD with its name under it; the RGBA pixels, top row first. Fails
// when no context can be made.
Result<RgbaImage> DrawPicture(OffscreenSession& session, const CXmodel& model, const std::string& name,
                              const PictureOptions& options);

// Writes the picture of the model (its LOD loaded) as <outFolder>/<name>.png (atomically,
// reported as written through the settings).
// Whether the picture at path was made with these options (its PNG file keeps them): a
// picture made at another size, from another side or of another LOD is made again.
bool PictureMadeWith(const std::string& path, const PictureOptions& options);

Status WritePicture(OffscreenSession& session, const CXmodel& model, const std::string& name,
                    const std::string& outFolder, const PictureOptions& options,
                    const ExportSettings& settings);

// The same for the descriptor fileName in xmodelFolder, read only when its picture is to be
// written (not when a later descriptor of the run writes it over).
Status WritePicture(OffscreenSession& session, const std::string& xmodelFolder, const std::string& fileName,
                    const std::string& outFolder, const PictureOptions& options, const ExportOptions& model);

} // namespace corvane
