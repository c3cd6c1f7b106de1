#pragma once
// The 3D preview of one loaded LOD: camera, toggles and their keys, texture and UV panels,
// floor, origin marker, skeleton, labels. Each frame is built as a short list of drawing
// commands over the model's own meshes; the preview window runs them with OpenGL. So the
// renderer's behaviour is tested without a window, and it knows nothing of widgets.

#include "TextureFile.h"

#include "model/MeshRecords.h"
#include "model/PreviewInterface.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

// The keys the preview polls at the start of each frame.
enum class PreviewKey {
    A,
    Pad1,
    Pad2,
    Pad3,
    Pad4,
    Pad5,
    Pad6,
    Pad7,
    Pad9,
    Up,
    Down,
    Left,
    Right,
    Shift,
    Control,
    Count,
};

// Which keys are held now, as the window last saw them.
struct KeyTable {
    std::array<bool, static_cast<size_t>(PreviewKey::Count)> down{};
    bool operator[](PreviewKey key) const { return down[static_cast<size_t>(key)]; }
    void Set(PreviewKey key, bool isDown) { down[static_cast<size_t>(key)] = isDown; }
};

struct DrawCommand {
    enum class Type {
        Viewport, // a: width, height, and the lower left corner's x, y (0, 0 unless given)
        Clear,
        Backdrop,      // as Clear, to the colour a: r, g, b
        Perspective,   // a: field of view (degrees, vertical), near, far; 45, 1, 4000 unless given
        Light,         // a: the direction towards the light in the eye's space, diffuse, ambient
        CullBackFaces, // a: 1 leaves out the faces turned away (the games' fronts wind clockwise), 0 draws
                       // both
        Identity,      // the model-view matrix
        Translate,     // a: x, y, z
        Rotate,        // a: degrees, axis x, y, z
        PushMatrix,
        PopMatrix,
        Colour,    // a: r, g, b
        LineWidth, // a: width
        Quad,      // a: four corners (x, y, z); texture: bound when not 0, with UVs (0,0) (0,-1) (1,-1) (1,0)
        Line,      // a: from, to
        UvLoops,   // mesh, list: each triangle's UV points as a closed loop at a: x, y, z
        UvStripLines, // the same for strips, as line pairs
        WireLoops,    // mesh, list: each triangle as a closed line loop
        WireStrip,    // mesh, list: each strip step's three points as a line list
        Triangles,    // mesh, list: textured with texture (0: none)
        StripTriangles,
        Sphere, // a: radius; at the current origin
        Label,  // text, from the current origin; moves the origin on by its width
        Present,
    };
    explicit DrawCommand(Type type) : type(type) {}
    Type type;
    std::array<float, 12> a{};
    int mesh = -1;
    int list = -1;
    uint32_t texture = 0;
    std::string text;
};

// What the drawing side offers the renderer: textures and the label font's advances.
class PreviewCanvas {
  public:
    virtual ~PreviewCanvas() = default;
    // A texture name for the image, its levels uploaded (0 when the canvas cannot make one).
    virtual uint32_t UploadTexture(const TextureImage& image) = 0;
    // The label font's advance of each character, one unit high; empty when no font.
    virtual std::vector<float> GlyphAdvances() = 0;
    // Runs the frame's commands over the meshes, whose face lists the renderer has checked.
    // False when a command names a mesh or face list there is not: the frame is not shown.
    virtual bool Draw(const std::vector<DrawCommand>& frame, std::span<const XmodelMesh> meshes) = 0;
};

// The state every preview of the process shares: the toggle keys' release latches, the
// item swing and the blink counters carry over from one preview to the next.
struct SharedPreviewState {
    std::array<bool, 9> latches{};
    float swingAngle = 0;
    float swingStep = -0.5f;
    std::chrono::steady_clock::time_point swingHoldUntil{};
    int listBlink = 0;
    int stripBlink = 0;
};
SharedPreviewState& PreviewShared();

class PreviewRenderer : public IPreviewRenderer {
  public:
    // canvas: where frames go; none in tests, which read frame().
    explicit PreviewRenderer(PreviewCanvas* canvas = nullptr, const KeyTable* keys = nullptr);

    // The model's preview slots.
    void SetZAxisVertical(bool vertical) override;
    void Attach(const PreviewSurface& surface) override;
    void SetToggle(bool on) override { rolling = on; }
    void RotateX(float delta) override { rotation[0] += delta; }
    void RotateY(float delta) override { rotation[1] += delta; }
    void RotateZ(float delta) override { rotation[2] += delta; }
    void PanX(float delta) override { translation[0] += delta; }
    void PanY(float delta) override { translation[1] += delta; }
    void Zoom(float delta) override { translation[2] += delta; }
    bool Render(PreviewKind kind) override;
    void SetImageFolder(const std::string& modelFolder, bool useSkins) override;
    void SetMeshes(std::span<const XmodelMesh> meshes, const std::vector<XmodelLod>& lods) override;
    void SetSkeleton(const XmodelSkeleton& skeleton) override { skeleton_ = &skeleton; }

    // An animation's pose, drawn in place of the rest pose: meshes like those set last (their
    // count, order and face lists) with their vertices moved, and the skeleton posed (shown only
    // where the model gave the renderer its skeleton). Empty meshes: the rest pose again.
    void SetPose(std::span<const XmodelMesh> meshes, const XmodelSkeleton* skeleton);
    // The meshes drawn now: the rest pose's or an animation's.
    std::span<const XmodelMesh> meshes() const { return meshes_; }

    // The window's size now; the next frame sets the viewport when it changed.
    void SetWindowSize(int width, int height);
    // A clock for the item swing's pauses (tests).
    void SetClock(std::function<std::chrono::steady_clock::time_point()> clock) { clock_ = std::move(clock); }

    const std::vector<DrawCommand>& frame() const { return frame_; }

    // Per mesh: what the renderer itself keeps.
    struct MeshState {
        bool propellerMark = false;
        bool hasTexture = false;
        uint32_t textureId = 0;
        int firstBadList = -1; // the first face list naming a vertex outside the mesh
    };
    const std::vector<MeshState>& meshStates() const { return meshStates_; }

    std::string imageFolder;
    int viewWidth = 0, viewHeight = 0;
    float rotation[3] = {0, 0, 0};
    float translation[3] = {0, 0, -400};
    bool autoWireframe = true;
    bool rolling = false;
    int renderMode = 0; // 0 textured, 1 wireframe, 2 textured with wireframe
    bool showSkeleton = true;
    bool showMaterials = false;
    bool showUv = false;
    bool showFloor = false;
    bool showOrigin = true;
    bool showBoneNames = false;
    bool animateItems = true;
    bool unsupported = false;

  private:
    void PollKeyboard();
    void CheckViewport();
    void BeginFrame();
    void Panels(bool strip);
    void OriginMarker();
    void ListMeshes();
    void StripMeshes();
    void Skeleton();
    float SwingAngle();
    void CentredLabel(const std::string& text, float y, float z);
    bool Finish(bool answer);
    void Add(DrawCommand::Type type, std::initializer_list<float> values = {});

    PreviewCanvas* canvas_;
    const KeyTable* keys_;
    std::vector<DrawCommand> frame_;
    std::span<const XmodelMesh> meshes_;
    std::span<const XmodelMesh> restMeshes_;
    const std::vector<XmodelLod>* lods_ = nullptr;
    const XmodelSkeleton* skeleton_ = nullptr;
    const XmodelSkeleton* posedSkeleton_ = nullptr;
    std::vector<MeshState> meshStates_;
    std::vector<float> glyphAdvance_;
    int windowWidth_ = 0, windowHeight_ = 0;
    std::function<std::chrono::steady_clock::time_point()> clock_;
};

// The caption under every preview.
inline constexpr const char* kPreviewCaption = "github.com/quillfen/corvane";

} // namespace corvane
