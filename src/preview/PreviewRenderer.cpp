/*
 * Builds each preview frame as a list of DrawCommands and hands it to a PreviewCanvas, without
 * calling a graphics library itself. SetImageFolder comes before SetMeshes, which loads textures
 * from that folder and fills one MeshState per mesh; SetPose may then swap in moved meshes. Render
 * polls the keys, queues scenery, texture panels, meshes, skeleton and caption in that order, and
 * Finish has the canvas draw them. Key latches, the swing and the blink counters live in one
 * process-wide state, while view settings belong to the renderer. The meshes and LODs are referred
 * to, not copied, so the caller must keep them alive.
 */
#include "PreviewRenderer.h"

#include "model/Material.h"
#include "model/Text.h"
#include "model/Xmodel.h"

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

using Type = DrawCommand::Type;

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The toggle keys in latch order, and what each does on release.
constexpr PreviewKey kToggleKeys[9] = {PreviewKey::A,    PreviewKey::Pad1, PreviewKey::Pad2,
                                       PreviewKey::Pad3, PreviewKey::Pad4, PreviewKey::Pad5,
                                       PreviewKey::Pad6, PreviewKey::Pad7, PreviewKey::Pad9};

// Panels start at the upper left and leave a gap of 3 units. When every mesh has a texture, the
// first row stands at x = -500, -297, -94, 109 and 312, and the next one 203 lower, at y = 17.
constexpr float kPanelStart[2] = {-500, 220};
constexpr float kPanelSize = 200, kPanelStep = 203;
constexpr int kPanelsPerRow = 5;

} // namespace

// One object for every renderer in the process, created on first use. Nothing here locks it, so
// renderers have to run on one thread.
SharedPreviewState& PreviewShared() {
    static SharedPreviewState state;
    return state;
}

// Either pointer may be null. Without keys PollKeyboard does nothing; without a canvas frames are
// still built but not drawn. The clock is a replaceable function, which SwingAngle asks for the
// time.
PreviewRenderer::PreviewRenderer(PreviewCanvas* canvas, const KeyTable* keys)
    : canvas_(canvas), keys_(keys), clock_([] { return std::chrono::steady_clock::now(); }) {}

// The turn is relative: each call with true takes another 90 degrees off, and false does not turn
// the model back.
void PreviewRenderer::SetZAxisVertical(bool vertical) {
    if (vertical) rotation[0] -= 90;
}

// Fetches the canvas's glyph widths, without which labels are left out of frames, and passes on
// the new size. The frame drawn here holds at most a Viewport command, and nothing is drawn when
// the size is unchanged.
void PreviewRenderer::Attach(const PreviewSurface& surface) {
    if (canvas_) glyphAdvance_ = canvas_->GlyphAdvances();
    SetWindowSize(surface.width, surface.height);
    frame_.clear();
    CheckViewport();
    if (canvas_ && !frame_.empty()) (void)canvas_->Draw(frame_, meshes_);
}

// Only stores the size; CheckViewport turns it into a command when the next frame is built.
void PreviewRenderer::SetWindowSize(int width, int height) {
    windowWidth_ = width;
    windowHeight_ = height;
}

void PreviewRenderer::SetImageFolder(const std::string& modelFolder, bool useSkins) {
    imageFolder = modelFolder + (useSkins ? "/../skins" : "/../images");
}

// Shows moved meshes in place of the resting ones. The count has to match, because meshStates_ is
// indexed by mesh: with 4 resting meshes, a pose of 3 brings back the resting ones. An empty span
// is thus the way to end a pose.
void PreviewRenderer::SetPose(std::span<const XmodelMesh> meshes, const XmodelSkeleton* skeleton) {
    const bool posed = !meshes.empty() && meshes.size() == restMeshes_.size();
    meshes_ = posed ? meshes : restMeshes_;
    // The bone counts must agree as well, since Skeleton checks the size of the resting skeleton
    // and then walks the posed one.
    posedSkeleton_ = posed && skeleton && skeleton_ && skeleton->bones.size() == skeleton_->bones.size()
                         ? skeleton
                         : nullptr;
}

// Resets all per-mesh state and the pose, then looks for bad indices and loads a texture for each
// mesh. A mesh without a material, or whose image cannot be read, stays in the model and just has
// no texture.
void PreviewRenderer::SetMeshes(std::span<const XmodelMesh> meshes, const std::vector<XmodelLod>& lods) {
    meshes_ = restMeshes_ = meshes;
    posedSkeleton_ = nullptr;
    lods_ = &lods;
    meshStates_.assign(meshes.size(), {});
    // Every mesh of a LOD uses that LOD's materials, in mesh order.
    const int lod = meshes.empty() ? 0 : meshes[0].lod;
    const std::vector<CMaterial>* materials =
        lod >= 0 && lod < static_cast<int>(lods.size()) ? &lods[lod].materials : nullptr;
    uint32_t nextName = 1;
    for (size_t i = 0; i < meshes.size(); ++i) {
        MeshState& state = meshStates_[i];
        // Found once: the meshes do not change while they are shown.
        const std::vector<XmodelFaceList>& lists = meshes[i].faceLists;
        // Records the first face list that refers to a vertex the mesh does not have. Panels,
        // ListMeshes and StripMeshes stop before that list, which matters because GlDraw does not
        // compare indices with the vertex count. The search runs ahead of the material test, so
        // meshes without a material are covered too.
        for (size_t l = 0; l < lists.size() && state.firstBadList < 0; ++l)
            for (uint16_t index : lists[l].indices)
                if (index >= meshes[i].vertices.size()) state.firstBadList = static_cast<int>(l);
        // Materials pair with meshes by position, so meshes beyond the end of the material list
        // get none.
        const CMaterial* material = materials && i < materials->size() ? &(*materials)[i] : nullptr;
        if (!material) continue;
        if (Contains(material->name, "propeller")) state.propellerMark = true;
        std::string image = material->GetColorMap();
        if (image.empty()) image = material->name;
        const std::string path = imageFolder + "/" + image;
        std::optional<TextureImage> texture;
        if (Contains(image, ".dds")) {
            for (const char* part : {"propeller", "_prop.dds", "blade", "_wing_", "130_p_"})
                if (Contains(image, part)) state.propellerMark = true;
            texture = ReadDdsTexture(path);
        } else {
            texture = ReadTgaTexture(path);
        }
        if (!texture) continue;
        // With no canvas the names are simply counted up from 1, so hasTexture is still set and
        // frames come out with the same structure.
        state.textureId = canvas_ ? canvas_->UploadTexture(*texture) : nextName++;
        state.hasTexture = state.textureId != 0;
    }
}

// Queues a command that needs only numbers. There must be no more values than command.a has room
// for, as the copy does not check; a Quad uses 12.
void PreviewRenderer::Add(Type type, std::initializer_list<float> values) {
    DrawCommand command(type);
    std::copy(values.begin(), values.end(), command.a.begin());
    frame_.push_back(std::move(command));
}

// Toggles act on release: a pressed key sets its latch, and the first poll that finds it up again
// clears the latch and acts. A key held for 50 frames therefore toggles once. Arrows and rolling
// act at every poll, so their speed follows the frame rate.
void PreviewRenderer::PollKeyboard() {
    if (!keys_) return;
    const KeyTable& keys = *keys_;
    SharedPreviewState& shared = PreviewShared();
    for (int i = 0; i < 9; ++i) {
        if (keys[kToggleKeys[i]]) {
            shared.latches[i] = true;
            continue;
        }
        if (!shared.latches[i]) continue;
        shared.latches[i] = false;
        switch (kToggleKeys[i]) {
        case PreviewKey::A:
            animateItems = !animateItems;
            break;
        case PreviewKey::Pad1:
            rolling = !rolling;
            break;
        case PreviewKey::Pad2:
            // Steps through 0, triangles only; 1, wireframe only; and 2, both. Choosing by hand
            // also ends autoWireframe, or ListMeshes would switch an untextured model straight
            // back from 0 to 2.
            renderMode = renderMode >= 2 ? 0 : renderMode + 1;
            autoWireframe = false;
            break;
        case PreviewKey::Pad3:
            showSkeleton = !showSkeleton;
            break;
        case PreviewKey::Pad4:
            showMaterials = !showMaterials;
            break;
        case PreviewKey::Pad5:
            showUv = !showUv;
            break;
        case PreviewKey::Pad6:
            showFloor = !showFloor;
            break;
        case PreviewKey::Pad7:
            showOrigin = !showOrigin;
            break;
        default:
            showBoneNames = !showBoneNames;
            break;
        }
    }
    if (rolling)
        for (float& angle : rotation)
            angle += 1.5f;

    const bool up = keys[PreviewKey::Up], down = keys[PreviewKey::Down];
    const bool left = keys[PreviewKey::Left], right = keys[PreviewKey::Right];
    const bool shift = keys[PreviewKey::Shift], control = keys[PreviewKey::Control];
    const bool anyArrow = up || down || left || right;
    if (shift && control) {
        if (left) rotation[2] -= 2;
        if (right) rotation[2] += 2;
    } else if (shift) {
        if (up) translation[1] += 3;
        if (down) translation[1] -= 3;
        if (left) translation[0] += 3;
        if (right) translation[0] -= 3;
    } else if (control) {
        if (up) rotation[0] += 2;
        if (down) rotation[0] -= 2;
        if (left) rotation[1] -= 2;
        if (right) rotation[1] += 2;
    } else {
        if (up) translation[2] += 1;
        if (down) translation[2] -= 1;
        if (left) translation[2] -= 20;
        if (right) translation[2] += 20;
    }
    // Turning or moving the model by hand stops the rolling; plain arrows, which change the
    // distance, let it go on.
    if (anyArrow && (shift || control)) rolling = false;
}

// Queues a Viewport command only when the size has changed. A zero size is remembered but queues
// nothing, so the next real size counts as a change and is sent.
void PreviewRenderer::CheckViewport() {
    if (windowWidth_ == viewWidth && windowHeight_ == viewHeight) return;
    viewWidth = windowWidth_;
    viewHeight = windowHeight_;
    if (viewWidth == 0 || viewHeight == 0) return;
    Add(Type::Viewport, {float(viewWidth), float(viewHeight)});
}

// Keys are polled first so that this frame already shows their effect. Viewport goes ahead of
// Clear because GlDraw applies the kept viewport while clearing. Only the translation is set here;
// Render adds the rotation after the parts that must not turn.
void PreviewRenderer::BeginFrame() {
    frame_.clear();
    PollKeyboard();
    CheckViewport();
    Add(Type::Clear);
    Add(Type::Identity);
    Add(Type::Translate, {translation[0], translation[1], translation[2]});
}

// Places text relative to the eye: Identity drops the model's translation and rotation, so later
// commands start from the label's position. The widths are summed as GlDraw sums them, and a text
// 12 units wide starts at x = -6.
void PreviewRenderer::CentredLabel(const std::string& text, float y, float z) {
    if (glyphAdvance_.empty()) return;
    float width = 0;
    // Going through unsigned char keeps bytes above 127 from turning into negative indices where
    // char is signed.
    for (unsigned char c : text)
        width += c < glyphAdvance_.size() ? glyphAdvance_[c] : 0;
    Add(Type::Identity);
    Add(Type::Translate, {-width / 2, y, z});
    DrawCommand label(Type::Label);
    label.text = text;
    frame_.push_back(std::move(label));
}

// Ends the frame and draws it. A canvas that refuses the frame overrides the answer with false and
// leaves unsupported set, which later frames act on. Without a canvas the answer comes back as
// given.
bool PreviewRenderer::Finish(bool answer) {
    Add(Type::Present);
    if (canvas_ && !canvas_->Draw(frame_, meshes_)) {
        unsupported = true;
        return false;
    }
    return answer;
}

// Lays out one panel for each textured mesh, with its texture coordinates as lines, its texture,
// or both. It runs before Render's rotations, so the panels move with the view but do not turn
// with the model.
void PreviewRenderer::Panels(bool strip) {
    float x = kPanelStart[0], y = kPanelStart[1];
    int counter = 0;
    for (size_t m = 0; m < meshes_.size(); ++m) {
        ++counter;
        const MeshState& state = meshStates_[m];
        if (!state.hasTexture) continue;
        if (meshes_[m].tooManyWeights) unsupported = true;
        if (showUv) {
            const int lists =
                state.firstBadList >= 0 ? state.firstBadList : static_cast<int>(meshes_[m].faceLists.size());
            for (int list = 0; list < lists; ++list) {
                DrawCommand uv(strip ? Type::UvStripLines : Type::UvLoops);
                // Lists' lines share the panel's depth and are queued first; under GL_LESS the
                // quad then fails the depth test on those pixels and the lines stay visible.
                // Strips' lines lie one unit nearer than the panel.
                uv.a = {x, y, strip ? -499.f : -500.f};
                uv.mesh = static_cast<int>(m);
                uv.list = list;
                frame_.push_back(std::move(uv));
            }
        }
        if (showMaterials) {
            DrawCommand quad(Type::Quad);
            // Lower left, upper left, upper right, lower right: the order GlDraw's texture
            // coordinates for a Quad expect. Another order would turn or mirror the picture.
            quad.a = {
                x, y,   -500, x, y + kPanelSize, -500, x + kPanelSize, y + kPanelSize, -500, x + kPanelSize,
                y, -500};
            quad.texture = state.textureId;
            frame_.push_back(std::move(quad));
        }
        x += kPanelStep;
        if (counter == kPanelsPerRow) {
            x = kPanelStart[0];
            y -= kPanelStep;
            counter = 0;
        }
    }
}

void PreviewRenderer::OriginMarker() {
    if (!showOrigin) return;
    auto label = [this](const char* text) {
        if (glyphAdvance_.empty()) return;
        DrawCommand command(Type::Label);
        command.text = text;
        frame_.push_back(std::move(command));
    };
    Add(Type::LineWidth, {2});
    Add(Type::Colour, {1, 0, 0});
    Add(Type::Line, {-100, 0, 0, 100, 0, 0});
    label("X");
    Add(Type::Colour, {0, 1, 0});
    label("Y");
    Add(Type::Line, {0, -100, 0, 0, 100, 0});
    Add(Type::Colour, {0, 0, 1});
    label("Z");
    Add(Type::Line, {0, 0, -100, 0, 0, 100});
    // Line width stays in force until changed, so it goes back to 1 for the lines that follow.
    Add(Type::LineWidth, {1});
}

// Moves the swing on by one step per call, not per unit of time, so several swinging lists in one
// frame advance it several times.
float PreviewRenderer::SwingAngle() {
    SharedPreviewState& shared = PreviewShared();
    const auto now = clock_();
    // At each end the item rests half a second before it turns back.
    if (now < shared.swingHoldUntil) return shared.swingAngle;
    // The step's sign is tested along with the angle. At 90 with step 1 the step becomes -1 and
    // the hold begins; after it, 90 with step -1 passes this test and the angle goes to 89. By the
    // angle alone it would turn round at 90 for ever.
    if ((shared.swingAngle <= -90 && shared.swingStep < 0) ||
        (shared.swingAngle >= 90 && shared.swingStep > 0)) {
        shared.swingStep = shared.swingStep < 0 ? 1.f : -1.f;
        shared.swingHoldUntil = now + std::chrono::milliseconds(500);
        return shared.swingAngle;
    }
    shared.swingAngle += shared.swingStep;
    return shared.swingAngle;
}

// Draws each bone as a line from its parent's position along localOffset, with a small sphere at
// the parent's end. Bone 0 has no line of its own, so a skeleton of fewer than two bones draws
// nothing.
void PreviewRenderer::Skeleton() {
    if (!showSkeleton || !skeleton_ || skeleton_->bones.size() < 2) return;
    const std::vector<XmodelBone>& bones = (posedSkeleton_ ? posedSkeleton_ : skeleton_)->bones;
    Add(Type::LineWidth, {2});
    for (size_t i = 1; i < bones.size(); ++i) {
        const XmodelBone& bone = bones[i];
        // A parent number outside the list falls back to bone 0: among 20 bones, parent 255 means
        // bone 0.
        const XmodelBone& parent = bones[bone.parent < bones.size() ? bone.parent : 0];
        // The push and pop confine this bone's translation, and the shift a label makes, to this
        // bone.
        Add(Type::PushMatrix);
        Add(Type::Translate, {parent.position[0], parent.position[1], parent.position[2]});
        Add(Type::Colour, {0, 1, 0});
        Add(Type::Line, {0, 0, 0, bone.localOffset[0], bone.localOffset[1], bone.localOffset[2]});
        Add(Type::Colour, {1, 0, 0});
        Add(Type::Sphere, {0.3f});
        if (showBoneNames && !glyphAdvance_.empty()) {
            Add(Type::Colour, {0, 0, 1});
            DrawCommand name(Type::Label);
            name.text = bone.name;
            for (char& c : name.text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            frame_.push_back(std::move(name));
        }
        Add(Type::PopMatrix);
    }
    Add(Type::LineWidth, {1});
}

// Queues the triangle-list meshes according to renderMode. A bad list ends the whole pass and not
// just its mesh, but what was queued before it is still drawn.
void PreviewRenderer::ListMeshes() {
    SharedPreviewState& shared = PreviewShared();
    for (size_t m = 0; m < meshes_.size(); ++m) {
        const XmodelMesh& mesh = meshes_[m];
        const MeshState& state = meshStates_[m];
        // A marked mesh is queued when the counter is a multiple of 3. Only marked meshes move the
        // counter, so a single one shows in one frame out of three and flickers as if spinning.
        if (state.propellerMark && shared.listBlink++ % 3 != 0) continue;
        for (int list = 0; list < static_cast<int>(mesh.faceLists.size()); ++list) {
            if (list == state.firstBadList) {
                unsupported = true;
                return;
            }
            // The first mesh without a texture switches the model to triangles with wireframe. The
            // change lasts beyond this frame; meshes queued earlier in this pass get their wires
            // from the next one.
            if (autoWireframe && !state.hasTexture && renderMode == 0) renderMode = 2;
            const uint32_t texture = renderMode != 1 && state.hasTexture ? state.textureId : 0;
            if (renderMode != 0) {
                Add(Type::Colour, {0, 0, 0});
                DrawCommand wire(Type::WireLoops);
                wire.mesh = static_cast<int>(m);
                wire.list = list;
                frame_.push_back(std::move(wire));
            }
            if (renderMode != 1) {
                Add(Type::Colour, {1, 1, 1});
                const bool swing = mesh.itemMark && animateItems;
                // The rotation is about the model's z axis and is popped after this list, so other
                // meshes stay still.
                if (swing) {
                    Add(Type::PushMatrix);
                    Add(Type::Rotate, {SwingAngle(), 0, 0, 1});
                }
                DrawCommand triangles(Type::Triangles);
                triangles.mesh = static_cast<int>(m);
                triangles.list = list;
                triangles.texture = texture;
                frame_.push_back(std::move(triangles));
                if (swing) Add(Type::PopMatrix);
            }
        }
    }
}

void PreviewRenderer::StripMeshes() {
    SharedPreviewState& shared = PreviewShared();
    for (size_t m = 0; m < meshes_.size(); ++m) {
        const XmodelMesh& mesh = meshes_[m];
        const MeshState& state = meshStates_[m];
        if (state.propellerMark) {
            // A marked mesh is left out twice and drawn the third time, when the counter starts
            // again at 0. The count is separate from the one ListMeshes uses.
            if (shared.stripBlink < 2) {
                ++shared.stripBlink;
                continue;
            }
            shared.stripBlink = 0;
        }
        for (int list = 0; list < static_cast<int>(mesh.faceLists.size()); ++list) {
            if (list == state.firstBadList) {
                unsupported = true;
                return;
            }
            if (renderMode != 0) {
                Add(Type::Colour, {0, 0, 0});
                DrawCommand wire(Type::WireStrip);
                wire.mesh = static_cast<int>(m);
                wire.list = list;
                frame_.push_back(std::move(wire));
            }
            if (renderMode != 1) {
                Add(Type::Colour, {0.9f, 0.9f, 0.9f});
                DrawCommand triangles(Type::StripTriangles);
                triangles.mesh = static_cast<int>(m);
                triangles.list = list;
                triangles.texture = state.textureId;
                frame_.push_back(std::move(triangles));
            }
        }
    }
}

// Returns true when the model was shown in full, and false for an unknown kind, an unsupported
// model or a frame the canvas refused. An unknown kind returns before the keys are polled, so it
// changes nothing.
bool PreviewRenderer::Render(PreviewKind kind) {
    const bool strip = kind == PreviewKind::UO;
    const bool list = kind == PreviewKind::CoD2 || kind == PreviewKind::CoD4 || kind == PreviewKind::CoDBO;
    if (!strip && !list) return false;
    BeginFrame();

    auto grid = [this](float alongZFrom, float colour) {
        Add(Type::Colour, {colour, colour, colour});
        // From 3000 down to -2880 in steps of 140 makes 43 passes, each with one line across and
        // one in depth. The same number serves as z for the first and as x for the second. At y =
        // -300 the lines lie one unit above the floor quad, which would otherwise compete with
        // them for depth.
        for (int k = 3000; k >= -2880; k -= 140) {
            const float z = float(k);
            Add(Type::Line, {-3000, -300, z, 3000, -300, z});
            Add(Type::Line, {z, -300, alongZFrom, z, -300, -3000});
        }
    };
    if (list) {
        Add(Type::Colour, {0.9f, 0.9f, 1.0f});
        Add(Type::Quad,
            {-21000, -21000, -3000, -21000, 21000, -3000, 21000, 21000, -3000, 21000, -21000, -3000});
        if (showFloor) {
            Add(Type::Colour, {0.2f, 0.2f, 0.2f});
            Add(Type::Quad, {-3000, -301, -3000, -3000, -301, 10000, 3000, -301, 10000, 3000, -301, -3000});
            grid(10000, 0.9f);
        }
    } else {
        if (showFloor) grid(3000, 1.0f);
        Add(Type::Colour, {0.9f, 0.9f, 0.9f});
        Add(Type::Quad, {-11000, 11000, -1500, -11000, -300, -1500, 11000, -300, -1500, 11000, 11000, -1500});
    }
    Add(Type::Colour, {1, 1, 1});

    auto notSupported = [this] {
        Add(Type::Colour, {0.6f, 0, 0});
        CentredLabel("MODEL NOT SUPPORTED!", 0, -25);
        return Finish(false);
    };
    // Lists are checked before Panels and strips after it. Panels can itself set the flag for a
    // mesh with too many weights, so a strip model shows the notice in that same frame and a list
    // model from the next one. Render never clears the flag.
    if (list && unsupported) return notSupported();
    Panels(strip);
    // OpenGL applies the last rotation queued to the vertices first, so the model turns about z,
    // then y, then x.
    Add(Type::Rotate, {rotation[0], 1, 0, 0});
    Add(Type::Rotate, {rotation[1], 0, 1, 0});
    Add(Type::Rotate, {rotation[2], 0, 0, 1});
    OriginMarker();
    if (strip && unsupported) return notSupported();

    if (list)
        ListMeshes();
    else
        StripMeshes();
    // The mesh pass met a bad list, or Panels set the flag for a list model. The partial frame is
    // still presented, without skeleton or caption.
    if (unsupported) return Finish(false);
    Skeleton();
    // Skeleton leaves its last colour in force, and GlDraw passes the current colour to OnLabel,
    // so white is set again for the caption.
    Add(Type::Colour, {1, 1, 1});
    CentredLabel(kPreviewCaption, -20.5f, -50);
    return Finish(true);
}

} // namespace corvane
