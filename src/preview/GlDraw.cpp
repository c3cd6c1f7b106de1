/*
 * Carries out a recorded frame: Draw walks the commands in order and turns them into OpenGL and
 * GLU calls on the current context. Commands build on state that earlier ones left, such as
 * matrices, colour and enabled features, so their order matters, and Clear or Backdrop puts much
 * of that state back to a known start. UploadTexture runs ahead of Draw and returns the names that
 * quads and triangles later carry. The viewport and perspective outlive a frame, because
 * ApplyViewport loads them again at each clear. The context that owns the textures must be current
 * for uploading, drawing and destruction.
 */
#include "GlDraw.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

namespace corvane {

namespace {

constexpr GLenum kDxt1 = 0x83F1, kDxt3 = 0x83F2, kDxt5 = 0x83F3; // the S3TC formats

} // namespace

// The looked-up pointer may be null, which UploadTexture tests before it takes a compressed image.
// The quadric may be null too, and then Sphere commands draw nothing.
GlDraw::GlDraw(void* (*getProcAddress)(const char* name)) {
    compressedTexImage2D_ =
        reinterpret_cast<decltype(compressedTexImage2D_)>(getProcAddress("glCompressedTexImage2DARB"));
    quadric_ = gluNewQuadric();
    if (quadric_) gluQuadricNormals(quadric_, GLU_SMOOTH);
}

// Deletes every name UploadTexture handed out, so those names must not be drawn with afterwards.
// OpenGL deletes them in whichever context is current at this moment.
GlDraw::~GlDraw() {
    if (!textures_.empty()) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    if (quadric_) gluDeleteQuadric(quadric_);
}

// Returns the texture's OpenGL name, or 0 on failure. OpenGL never generates 0 as a name, so
// PreviewRenderer::SetMeshes can read it as "no texture".
uint32_t GlDraw::UploadTexture(const TextureImage& image) {
    // Compressed levels need the ARB entry point; without it such textures stay away.
    if (IsCompressed(image.format) && !compressedTexImage2D_) return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name) return 0;
    // Recorded before the upload starts, so that the destructor frees the name whatever happens
    // with the levels.
    textures_.push_back(name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Rows follow each other without padding. A Bgr24 level 3 pixels wide has rows of 9 bytes;
    // under OpenGL's default alignment of 4 each row would be read as 12, and the picture would
    // shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t level = 0; level < image.levels.size(); ++level) {
        const TextureLevel& l = image.levels[level];
        const uint8_t* pixels = image.data.data() + l.offset;
        switch (image.format) {
        case TextureFormat::Dxt1:
        case TextureFormat::Dxt3:
        case TextureFormat::Dxt5: {
            const GLenum format = image.format == TextureFormat::Dxt1   ? kDxt1
                                  : image.format == TextureFormat::Dxt3 ? kDxt3
                                                                        : kDxt5;
            // Compressed data has no row length that OpenGL could work out from a pixel type, so
            // the level's byte count goes along with it. The uncompressed formats below need only
            // width, height and type.
            compressedTexImage2D_(GL_TEXTURE_2D, static_cast<int>(level), format, l.width, l.height, 0,
                                  static_cast<int>(l.size), pixels);
            break;
        }
        case TextureFormat::Bgr24:
            glTexImage2D(GL_TEXTURE_2D, static_cast<int>(level), GL_RGB, l.width, l.height, 0, GL_BGR,
                         GL_UNSIGNED_BYTE, pixels);
            break;
        case TextureFormat::Bgra32:
            glTexImage2D(GL_TEXTURE_2D, static_cast<int>(level), GL_RGBA, l.width, l.height, 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, pixels);
            break;
        }
    }
    // Only the levels the file holds were given: sample the first.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                    image.levels.empty() ? 0 : static_cast<int>(image.levels.size()) - 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// Loads the projection from the kept values and leaves the modelview matrix selected and set to
// identity. A Viewport or Perspective command therefore wipes transforms made before it and
// belongs ahead of them. The aspect ratio is width over height, so 800 by 400 gives 2.
void GlDraw::ApplyViewport() {
    // A height of zero would make the aspect ratio a division by zero. The matrices then stay as
    // they were, while the new values remain stored for the next call.
    if (viewport_[0] == 0 || viewport_[1] == 0) return;
    glViewport(origin_[0], origin_[1], viewport_[0], viewport_[1]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(perspective_[0], double(viewport_[0]) / viewport_[1], perspective_[1], perspective_[2]);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Returns false at the first command that names a mesh or face list outside the ranges given. The
// rest of the frame, Present included, is then not carried out, and PreviewRenderer::Finish marks
// the model unsupported.
bool GlDraw::Draw(const std::vector<DrawCommand>& frame, std::span<const XmodelMesh> meshes) {
    using Type = DrawCommand::Type;
    // A copy of the last Colour command's value, kept because OnLabel takes the colour as an
    // argument. It starts white in each call.
    float colour[3] = {1, 1, 1};
    // Finds a command's mesh, or null unless both its mesh and its list index are in range. With 2
    // meshes, mesh 2 gives null, as does -1.
    auto mesh = [&](const DrawCommand& c) -> const XmodelMesh* {
        if (c.mesh < 0 || c.mesh >= static_cast<int>(meshes.size())) return nullptr;
        const XmodelMesh& m = meshes[c.mesh];
        return c.list >= 0 && c.list < static_cast<int>(m.faceLists.size()) ? &m : nullptr;
    };
    for (const DrawCommand& c : frame) {
        const auto& a = c.a;
        switch (c.type) {
        case Type::Viewport:
            viewport_[0] = static_cast<int>(a[0]);
            viewport_[1] = static_cast<int>(a[1]);
            origin_[0] = static_cast<int>(a[2]);
            origin_[1] = static_cast<int>(a[3]);
            ApplyViewport();
            break;
        case Type::Perspective:
            perspective_[0] = a[0];
            perspective_[1] = a[1];
            perspective_[2] = a[2];
            ApplyViewport();
            break;
        case Type::Clear:
        case Type::Backdrop:
            // The whole fixed-function state, every frame: Qt's own painting may change it.
            ApplyViewport();
            if (c.type == Type::Backdrop)
                glClearColor(a[0], a[1], a[2], 1);
            else
                glClearColor(0.2f, 0.2f, 0.2f, 0);
            // Scaled or uneven normals are brought back to unit length before lighting. Lighting,
            // colour material and culling are switched off below, so Light and CullBackFaces have
            // to come after the clear in each frame that wants them.
            glEnable(GL_NORMALIZE);
            glShadeModel(GL_SMOOTH);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glEnable(GL_TEXTURE_2D);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDisable(GL_CULL_FACE);
            glDisable(GL_LIGHTING);
            glDisable(GL_COLOR_MATERIAL);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glBindTexture(GL_TEXTURE_2D, 0);
            glMatrixMode(GL_MODELVIEW);
            break;
        case Type::Light: {
            // A light from a direction of the eye's space.
            const GLfloat direction[4] = {a[0], a[1], a[2], 0};
            const GLfloat diffuse[4] = {a[3], a[3], a[3], 1}, ambient[4] = {a[4], a[4], a[4], 1};
            const GLfloat none[4] = {0, 0, 0, 1};
            // OpenGL multiplies a light's position by the modelview matrix of the moment. Identity
            // keeps the direction in eye space, so the light does not turn with the model, and the
            // push and pop give the transform back to later commands. The fourth component, 0,
            // makes it a direction and not a point.
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            glLightfv(GL_LIGHT0, GL_POSITION, direction);
            glPopMatrix();
            glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
            glLightfv(GL_LIGHT0, GL_SPECULAR, none);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            glEnable(GL_LIGHT0);
            glEnable(GL_LIGHTING);
            // The faces to track are chosen before tracking is enabled; otherwise the current
            // colour would at once be written into the default material parameters. From here on
            // Colour commands set the ambient and diffuse material.
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
            break;
        }
        case Type::CullBackFaces:
            glFrontFace(GL_CW);
            glCullFace(GL_BACK);
            if (a[0] != 0)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
            break;
        case Type::Identity:
            glLoadIdentity();
            break;
        case Type::Translate:
            glTranslatef(a[0], a[1], a[2]);
            break;
        case Type::Rotate:
            glRotatef(a[0], a[1], a[2], a[3]);
            break;
        case Type::PushMatrix:
            glPushMatrix();
            break;
        case Type::PopMatrix:
            glPopMatrix();
            break;
        case Type::Colour:
            glColor3f(a[0], a[1], a[2]);
            std::copy(a.begin(), a.begin() + 3, colour);
            break;
        case Type::LineWidth:
            glLineWidth(a[0]);
            break;
        case Type::Quad: {
            // The v coordinate runs from 0 to -1, which works through OpenGL's default repeat
            // wrapping: -0.25 samples like 0.75. The second corner, at v = -1, gets the first
            // uploaded row, so a quad whose second corner lies above its first shows that row at
            // the top.
            static const float kUv[4][2] = {{0, 0}, {0, -1}, {1, -1}, {1, 0}};
            glBindTexture(GL_TEXTURE_2D, c.texture);
            glBegin(GL_QUADS);
            for (int corner = 0; corner < 4; ++corner) {
                if (c.texture) glTexCoord2f(kUv[corner][0], kUv[corner][1]);
                glVertex3f(a[corner * 3], a[corner * 3 + 1], a[corner * 3 + 2]);
            }
            glEnd();
            break;
        }
        case Type::Line:
            // Texture 0 has no image, so the line takes the plain current colour and not texels of
            // whatever was drawn last.
            glBindTexture(GL_TEXTURE_2D, 0);
            glBegin(GL_LINES);
            glVertex3f(a[0], a[1], a[2]);
            glVertex3f(a[3], a[4], a[5]);
            glEnd();
            break;
        case Type::UvLoops:
        case Type::UvStripLines:
        case Type::WireLoops:
        case Type::WireStrip:
        case Type::Triangles:
        case Type::StripTriangles: {
            const XmodelMesh* m = mesh(c);
            if (!m) return false;
            const std::vector<uint16_t>& indices = m->faceLists[c.list].indices;
            const auto& v = m->vertices;
            // Maps a texture coordinate onto a panel 200 units wide and high whose lower left
            // corner is a[0], a[1]. The v axis is flipped to match Quad: uv (0.25, 0.25) lands 50
            // to the right and 150 up.
            auto uvPoint = [&](uint16_t i) {
                glVertex3f(a[0] + 200 * v[i].uv[0], a[1] + 200 * (1 - v[i].uv[1]), a[2]);
            };
            const bool strip =
                c.type == Type::UvStripLines || c.type == Type::WireStrip || c.type == Type::StripTriangles;
            const size_t count = indices.size();
            const bool textured = c.type == Type::Triangles || c.type == Type::StripTriangles;
            glBindTexture(GL_TEXTURE_2D, textured ? c.texture : 0);
            if (c.type == Type::WireLoops) {
                // The triangles' outlines from the mesh's own arrays in one call, as the
                // triangles are drawn, each edge once (neighbours share theirs).
                const std::vector<uint16_t>& edges = EdgesOf(indices);
                if (!edges.empty() && !v.empty()) {
                    // Opaque untextured lines: no blending or texturing to pay for on each of them.
                    const GLboolean blending = glIsEnabled(GL_BLEND), texturing = glIsEnabled(GL_TEXTURE_2D);
                    glDisable(GL_BLEND);
                    glDisable(GL_TEXTURE_2D);
                    glEnableClientState(GL_VERTEX_ARRAY);
                    // The pointer is to the first vertex's position and the stride is a whole
                    // XmodelVertex, so OpenGL steps over the other fields. It reads client memory
                    // during glDrawElements, so the mesh and the edge list need to stay put only
                    // until that call returns.
                    glVertexPointer(3, GL_FLOAT, sizeof(XmodelVertex), v[0].position);
                    glDrawElements(GL_LINES, static_cast<GLsizei>(edges.size()), GL_UNSIGNED_SHORT,
                                   edges.data());
                    glDisableClientState(GL_VERTEX_ARRAY);
                    if (blending) glEnable(GL_BLEND);
                    if (texturing) glEnable(GL_TEXTURE_2D);
                }
            } else if (c.type == Type::UvLoops) {
                // Takes whole triangles only: with 7 indices t reaches 3, and the seventh index is
                // left out.
                for (size_t t = 0; t + 2 < count; t += 3) {
                    glBegin(GL_LINE_LOOP);
                    for (size_t k = 0; k < 3; ++k)
                        uvPoint(indices[t + k]);
                    glEnd();
                }
            } else if (strip && !textured) {
                glBegin(GL_LINES);
                for (size_t i = 2; i < count; ++i) {
                    const uint16_t p[3] = {indices[i - 2], indices[i - 1], indices[i]};
                    if (c.type == Type::UvStripLines) {
                        // All three sides of each triangle, as separate lines. A side shared with
                        // the next triangle of the strip is drawn twice.
                        for (auto [from, to] : {std::pair{0, 1}, {1, 2}, {0, 2}}) {
                            uvPoint(p[from]);
                            uvPoint(p[to]);
                        }
                    } else {
                        for (uint16_t point : p)
                            glVertex3fv(v[point].position);
                    }
                }
                glEnd();
            } else {
                // The mesh's own vertices as arrays, drawn by their indices in one call: the same
                // triangles in the same order as vertex by vertex, at a fraction of the calls.
                const GLushort* drawn = indices.data();
                // Integer division drops an incomplete last triangle, so 7 indices give 6 corners.
                GLsizei corners = static_cast<GLsizei>(count / 3 * 3);
                if (strip) { // every index after the second closes a triangle with the two before
                    // Clearing keeps the vector's capacity, so later strips seldom allocate. A
                    // strip 5, 6, 7, 8 becomes 5, 6, 7, 6, 7, 8.
                    stripCorners_.clear();
                    for (size_t i = 2; i < count; ++i)
                        stripCorners_.insert(stripCorners_.end(),
                                             {indices[i - 2], indices[i - 1], indices[i]});
                    drawn = stripCorners_.data();
                    corners = static_cast<GLsizei>(stripCorners_.size());
                }
                // The array pointers are taken from v[0], which does not exist in an empty mesh.
                if (corners > 0 && !v.empty()) {
                    glEnableClientState(GL_VERTEX_ARRAY);
                    glEnableClientState(GL_NORMAL_ARRAY);
                    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                    glVertexPointer(3, GL_FLOAT, sizeof(XmodelVertex), v[0].position);
                    glNormalPointer(GL_FLOAT, sizeof(XmodelVertex), v[0].normal);
                    glTexCoordPointer(2, GL_FLOAT, sizeof(XmodelVertex), v[0].uv);
                    glDrawElements(GL_TRIANGLES, corners, GL_UNSIGNED_SHORT, drawn);
                    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                    glDisableClientState(GL_NORMAL_ARRAY);
                    glDisableClientState(GL_VERTEX_ARRAY);
                }
            }
            break;
        }
        case Type::Sphere:
            glBindTexture(GL_TEXTURE_2D, 0);
            if (quadric_) gluSphere(quadric_, a[0], 10, 10);
            break;
        case Type::Label: {
            // The label is drawn later, from where the origin is now; the origin moves on by
            // the label's width, as an outline font's lists move it.
            GLfloat modelView[16], projection[16];
            // Both matrices are read before the translation below, so OnLabel gets the place where
            // the text starts. Characters beyond the advance table add no width.
            glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
            glGetFloatv(GL_PROJECTION_MATRIX, projection);
            OnLabel(c.text, colour, projection, modelView);
            float width = 0;
            for (unsigned char ch : c.text)
                width += ch < advances_.size() ? advances_[ch] : 0;
            glTranslatef(width, 0, 0);
            break;
        }
        case Type::Present:
            glFlush();
            break;
        }
    }
    return true;
}

// Returns the list's distinct edges as index pairs for GL_LINES. Hashing every index costs one
// pass per call, far less than the sort it saves when nothing changed. The reference points into
// edges_ and holds until a later call rebuilds or clears that entry, so use it at once.
const std::vector<uint16_t>& GlDraw::EdgesOf(const std::vector<uint16_t>& indices) {
    // The list's address says which list it is; its length and contents say whether it changed.
    uint64_t hash = 1469598103934665603ull;
    for (uint16_t i : indices)
        hash = (hash ^ i) * 1099511628211ull;
    Edges& kept = edges_[indices.data()];
    if (kept.count == indices.size() && kept.hash == hash && !kept.pairs.empty()) return kept.pairs;
    constexpr size_t kListsKept = 4096; // a model's lists; a long session's turn over
    // Clearing destroys the entry that kept refers to, so the work starts again with a new lookup.
    // The map then holds one entry, which means the second call cannot come back here.
    if (edges_.size() > kListsKept) {
        edges_.clear();
        return EdgesOf(indices);
    }
    std::vector<uint32_t> keys;
    keys.reserve(indices.size());
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            // The modulo closes the triangle: corners 0-1, 1-2, 2-0. The smaller index goes into
            // the upper 16 bits, so both directions of an edge give one key: 7-3 and 3-7 both
            // become 3 * 65536 + 7 = 196615.
            const uint32_t a = indices[t + k], b = indices[t + (k + 1) % 3];
            keys.push_back(a < b ? (a << 16) | b : (b << 16) | a);
        }
    // std::unique removes only neighbouring equals, hence the sort. Triangles 0, 1, 2 and 2, 1, 3
    // give six keys, of which 1-2 occurs twice, so five edges remain.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    kept.count = indices.size();
    kept.hash = hash;
    kept.pairs.clear();
    kept.pairs.reserve(keys.size() * 2);
    for (uint32_t key : keys)
        kept.pairs.insert(kept.pairs.end(), {uint16_t(key >> 16), uint16_t(key & 0xffff)});
    return kept.pairs;
}

} // namespace corvane
