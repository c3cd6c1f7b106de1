#include "Picture.h"

#include "export/TextFile.h"
#include "model/FileIo.h"
#include "model/Generation.h"
#include "model/NumberFormat.h"
#include "model/Text.h"
#include "model/Xmodel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>

namespace corvane {

namespace {

constexpr float kFieldOfView = 30; // degrees, vertical
constexpr float kMargin = 0.9f;    // of the area the model may fill

struct ViewAngles {
    float yaw;   // about the model's Z, before anything else
    float pitch; // the eye raised above the horizon
};

// The games' models face +X, their left is +Y. The eye looks down -Z with Y up.
ViewAngles AnglesOf(PictureView view) {
    switch (view) {
    case PictureView::Front:
        return {-90, 0};
    case PictureView::Side: // the left side
        return {180, 0};
    case PictureView::Top:
        return {-90, 90};
    case PictureView::ThreeQuarter:
        break;
    }
    return {-135, 25}; // from the front-left and above
}

// The rotation the commands make (pitch about X, -90 about X to stand Z up, yaw about Z)
// applied to p, as rows.
struct Rotation {
    double m[3][3];
    explicit Rotation(const ViewAngles& angles) {
        const double yaw = angles.yaw * M_PI / 180, pitch = angles.pitch * M_PI / 180;
        const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
        // Rz(yaw): x' = cy x - sy y, y' = sy x + cy y, z' = z. Rx(-90): (x, z, -y).
        // Rx(pitch): y'' = cp y - sp z, z'' = sp y + cp z.
        const double rz[3][3] = {{cy, -sy, 0}, {sy, cy, 0}, {0, 0, 1}};
        const double up[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
        const double rx[3][3] = {{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}};
        double a[3][3];
        Multiply(up, rz, a);
        Multiply(rx, a, m);
    }
    static void Multiply(const double l[3][3], const double r[3][3], double out[3][3]) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out[i][j] = l[i][0] * r[0][j] + l[i][1] * r[1][j] + l[i][2] * r[2][j];
    }
    void Apply(const float p[3], double out[3]) const {
        for (int i = 0; i < 3; ++i)
            out[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2];
    }
};

bool ListFits(const XmodelMesh& mesh, const XmodelFaceList& list) {
    return std::all_of(list.indices.begin(), list.indices.end(),
                       [&](uint16_t i) { return i < mesh.vertices.size(); });
}

// How much of the meshes' faces the eye sees from direction toEye (in the model's space): the
// area of the faces turned to it, counting both sides of a mesh drawn two-sided. Culled faces are
// the ones wound clockwise as seen (the front the games' triangles keep).
double VisibleArea(std::span<const XmodelMesh> meshes, std::span<const PictureMesh> looks,
                   const double toEye[3]) {
    double area = 0;
    for (size_t m = 0; m < meshes.size(); ++m) {
        const XmodelMesh& mesh = meshes[m];
        const bool culled = m < looks.size() && looks[m].cullsBackFaces;
        for (const XmodelFaceList& list : mesh.faceLists) {
            if (!ListFits(mesh, list)) continue;
            for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
                const float* a = mesh.vertices[list.indices[i]].position;
                const float* b = mesh.vertices[list.indices[i + 1]].position;
                const float* c = mesh.vertices[list.indices[i + 2]].position;
                const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                     u[0] * v[1] - u[1] * v[0]};
                const double facing = -(n[0] * toEye[0] + n[1] * toEye[1] + n[2] * toEye[2]);
                if (!std::isfinite(facing)) continue;
                area += culled ? std::max(0.0, facing) : std::abs(facing);
            }
        }
    }
    return area;
}

// The view asked for, or the same view from the other side when the faces there are turned
// away from the eye (a banner or a poster drawn one-sided, seen from behind): every model with
// a face shows in its picture. Triangle strips are never culled.
ViewAngles FacingView(std::span<const XmodelMesh> meshes, std::span<const PictureMesh> looks, bool strips,
                      ViewAngles asked) {
    if (strips) return asked;
    const ViewAngles other{asked.yaw + 180, asked.pitch};
    // The eye sits on the turned view's +Z: in the model's space, the rotation's last row.
    const Rotation turnAsked(asked), turnOther(other);
    const double* toAsked = turnAsked.m[2];
    const double* toOther = turnOther.m[2];
    return VisibleArea(meshes, looks, toAsked) < 0.5 * VisibleArea(meshes, looks, toOther) ? other : asked;
}

DrawCommand Command(DrawCommand::Type type, std::initializer_list<float> values) {
    DrawCommand command(type);
    std::copy(values.begin(), values.end(), command.a.begin());
    return command;
}

} // namespace

std::optional<PictureView> ParsePictureView(std::string_view text) {
    if (text == "three-quarter") return PictureView::ThreeQuarter;
    if (text == "front") return PictureView::Front;
    if (text == "side") return PictureView::Side;
    if (text == "top") return PictureView::Top;
    return std::nullopt;
}

int NameRows(int height) {
    return std::clamp(height / 12, 12, 60);
}

std::vector<DrawCommand> PictureFrame(std::span<const XmodelMesh> meshes, std::span<const PictureMesh> looks,
                                      bool strips, const PictureOptions& options) {
    using Type = DrawCommand::Type;
    const int nameRows = NameRows(options.height);
    const int areaHeight = std::max(1, options.height - nameRows);
    const ViewAngles angles = FacingView(meshes, looks, strips, AnglesOf(options.view));
    const Rotation rotation(angles);

    // The vertices as the eye sees them turned, their bounds, then the distance at which they
    // all fit the area.
    std::vector<std::array<double, 3>> turned;
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    // Only the vertices that faces draw: a stray vertex far away must not shrink the model.
    std::vector<bool> drawn;
    for (const XmodelMesh& mesh : meshes) {
        drawn.assign(mesh.vertices.size(), false);
        for (const XmodelFaceList& list : mesh.faceLists)
            if (ListFits(mesh, list))
                for (uint16_t i : list.indices)
                    drawn[i] = true;
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            if (!drawn[i]) continue;
            const XmodelVertex& v = mesh.vertices[i];
            std::array<double, 3> p;
            rotation.Apply(v.position, p.data());
            if (!std::isfinite(p[0] + p[1] + p[2])) continue;
            for (int a = 0; a < 3; ++a) {
                low[a] = turned.empty() ? p[a] : std::min(low[a], p[a]);
                high[a] = turned.empty() ? p[a] : std::max(high[a], p[a]);
            }
            turned.push_back(p);
        }
    }
    const double centre[3] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
    const double tanY = std::tan(kFieldOfView * M_PI / 360) * kMargin;
    const double tanX = tanY * options.width / areaHeight;
    double distance = 1;
    for (const auto& p : turned) {
        const double x = std::abs(p[0] - centre[0]), y = std::abs(p[1] - centre[1]), z = p[2] - centre[2];
        distance = std::max({distance, z + x / tanX, z + y / tanY});
    }
    const double depth = high[2] - low[2];
    const float nearPlane = static_cast<float>(std::max(distance * 0.01, distance - depth / 2 - 1) * 0.9);
    const float farPlane = static_cast<float>((distance + depth / 2 + 1) * 1.1);

    // The model's centre in its own space: the eye's centre turned back.
    double modelCentre[3];
    for (int i = 0; i < 3; ++i)
        modelCentre[i] =
            rotation.m[0][i] * centre[0] + rotation.m[1][i] * centre[1] + rotation.m[2][i] * centre[2];

    std::vector<DrawCommand> frame;
    frame.push_back(Command(Type::Viewport, {float(options.width), float(areaHeight), 0, float(nameRows)}));
    frame.push_back(Command(Type::Perspective, {kFieldOfView, nearPlane, farPlane}));
    frame.push_back(Command(Type::Backdrop, {kBackdropGrey, kBackdropGrey, kBackdropGrey}));
    // A key light from above, left and in front of the eye, and some light from everywhere.
    frame.push_back(Command(Type::Light, {-0.45f, 0.65f, 0.6f, 0.75f, 0.35f}));
    frame.push_back(Command(Type::Identity, {}));
    frame.push_back(Command(Type::Translate, {0, 0, float(-distance)}));
    frame.push_back(Command(Type::Rotate, {angles.pitch, 1, 0, 0}));
    frame.push_back(Command(Type::Rotate, {-90, 1, 0, 0}));
    frame.push_back(Command(Type::Rotate, {angles.yaw, 0, 0, 1}));
    frame.push_back(
        Command(Type::Translate, {float(-modelCentre[0]), float(-modelCentre[1]), float(-modelCentre[2])}));
    for (size_t m = 0; m < meshes.size(); ++m) {
        const PictureMesh look = m < looks.size() ? looks[m] : PictureMesh();
        const uint32_t texture = look.texture;
        const float grey = texture ? 1.f : kModelGrey;
        frame.push_back(Command(Type::CullBackFaces, {look.cullsBackFaces ? 1.f : 0.f}));
        frame.push_back(Command(Type::Colour, {grey, grey, grey}));
        for (size_t l = 0; l < meshes[m].faceLists.size(); ++l) {
            if (!ListFits(meshes[m], meshes[m].faceLists[l])) continue;
            DrawCommand draw(strips ? Type::StripTriangles : Type::Triangles);
            draw.mesh = static_cast<int>(m);
            draw.list = static_cast<int>(l);
            draw.texture = texture;
            frame.push_back(std::move(draw));
        }
    }
    frame.push_back(Command(Type::Present, {}));
    return frame;
}

Result<std::unique_ptr<CXmodel>> LoadPictureModel(const std::string& xmodelFolder,
                                                  const std::string& fileName, int lod,
                                                  const ExportOptions& options) {
    auto loaded = LoadJoinedSkeleton(xmodelFolder, fileName, options);
    if (!loaded) return Fail(loaded.error());
    if (Status surfaces = (*loaded)->LoadSurfaces(lod, false); !surfaces) return Fail(surfaces.error());
    return loaded;
}

namespace {

// Opens <outFolder>/<name>.png for the picture.
Status OpenPicture(TextFile& out, const std::string& name, const std::string& outFolder,
                   const ExportSettings& settings) {
    if (!IsSafeOutputName(name)) return OutputNameRefused(name + ".png", Printable(outFolder));
    return out.Open(outFolder + "/" + name + ".png", settings.writtenLater);
}

// PNG files: the signature, then the header chunk (length, type, 13 bytes, CRC); a text chunk
// after it says what made the picture.
constexpr size_t kPngSignatureSize = 8;
constexpr size_t kPngHeaderChunkSize = 4 + 4 + 13 + 4;
constexpr const char* kStampKeyword = "corvane-picture";

uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0xffffffffu) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
    return crc;
}

// The options that made a picture, as its PNG file keeps them.
std::string Stamp(const PictureOptions& options) {
    static const char* const kViews[] = {"three-quarter", "front", "side", "top"};
    return Format("size=%dx%d view=%s lod=%d", static_cast<long long>(options.width),
                  static_cast<long long>(options.height), kViews[static_cast<int>(options.view)],
                  static_cast<long long>(options.lod));
}

// The picture drawn as PNG into the opened file, which is put in place, with the options that
// made it in a text chunk after the PNG's header.
Status WritePng(TextFile& out, const Result<RgbaImage>& picture, const std::string& name,
                const ExportSettings& settings, const PictureOptions& options) {
    if (!picture) return Fail(picture.error());
    std::vector<uint8_t> png = EncodePng(*picture);
    if (png.size() < kPngSignatureSize + kPngHeaderChunkSize)
        return Fail("The picture of " + name + " cannot be encoded as PNG.");
    std::string text = std::string("tEXt") + kStampKeyword + '\0' + Stamp(options);
    std::vector<uint8_t> chunk(4);
    const uint32_t length = static_cast<uint32_t>(text.size() - 4);
    for (int i = 0; i < 4; ++i)
        chunk[i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    chunk.insert(chunk.end(), text.begin(), text.end());
    const uint32_t crc = ~Crc32(chunk.data() + 4, chunk.size() - 4);
    for (int i = 0; i < 4; ++i)
        chunk.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
    png.insert(png.begin() + kPngSignatureSize + kPngHeaderChunkSize, chunk.begin(), chunk.end());
    out.WriteRaw(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    return FinishOutput(out, settings);
}

} // namespace

Status WritePicture(OffscreenSession& session, const CXmodel& model, const std::string& name,
                    const std::string& outFolder, const PictureOptions& options,
                    const ExportSettings& settings) {
    TextFile out;
    if (Status opened = OpenPicture(out, name, outFolder, settings); !opened) return opened;
    if (out.superseded()) return FinishOutput(out, settings);
    return WritePng(out, DrawPicture(session, model, name, options), name, settings, options);
}

Status WritePicture(OffscreenSession& session, const std::string& xmodelFolder, const std::string& fileName,
                    const std::string& outFolder, const PictureOptions& options, const ExportOptions& model) {
    const ExportSettings& settings = model.writer;
    TextFile out;
    if (Status opened = OpenPicture(out, fileName, outFolder, settings); !opened) return opened;
    if (out.superseded()) return FinishOutput(out, settings);
    auto loaded = LoadPictureModel(xmodelFolder, fileName, options.lod, model);
    if (!loaded) return Fail(loaded.error());
    return WritePng(out, DrawPicture(session, **loaded, fileName, options), fileName, settings, options);
}

bool PictureMadeWith(const std::string& path, const PictureOptions& options) {
    const std::string stamp = std::string("tEXt") + kStampKeyword + '\0' + Stamp(options);
    const size_t at = kPngSignatureSize + kPngHeaderChunkSize;
    std::string head(at + 4 + stamp.size(), '\0');
    std::ifstream in(path, std::ios::binary);
    if (!in.read(head.data(), static_cast<std::streamsize>(head.size()))) return false;
    const uint32_t length = static_cast<uint32_t>(stamp.size() - 4);
    for (int i = 0; i < 4; ++i)
        if (static_cast<uint8_t>(head[at + i]) != static_cast<uint8_t>(length >> (24 - 8 * i))) return false;
    return head.compare(at + 4, stamp.size(), stamp) == 0;
}

} // namespace corvane
