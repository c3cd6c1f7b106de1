/*
 * Turns one LOD of a loaded model, with its skeleton and animations, into the JSON text and the
 * binary bytes of a glTF document. Meshes, materials, bones and animations each append finished
 * JSON fragments to a shared Parts, and their raw data to its buffer; they refer to one another by
 * position in those lists, so the order of appending is part of the result. Primitives come first,
 * because the numbering of the skeleton's nodes depends on whether there are any. Animations
 * follow the skeleton whose nodes they target, and the fragments are joined last, when the
 * buffer's final size is known.
 */
#include "GltfDocument.h"

#include "ExportOutput.h"
#include "GltfTextures.h"
#include "MeshTriangles.h"

#include "model/FileIo.h"
#include "model/Generation.h"
#include "model/Material.h"
#include "model/Text.h"
#include "model/Xmodel.h"
#include "xanim/AnimPose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <span>

namespace corvane {

namespace {

// Applied to positions and translations alone; rotations, normals and UVs carry no length. A bone
// 100 units out ends up at 2.54.
constexpr double kMetresPerInch = 0.0254;

// glTF's component types and targets.
constexpr int kFloat = 5126, kUnsignedShort = 5123;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<std::array<double, 3>, 3>; // rows

// Game axes to glTF axes: (x, y, z) becomes (y, z, x), a rotation (no mirror).
Vec3 ToGltf(const double v[3]) {
    return {v[1], v[2], v[0]};
}
Vec3 ToGltf(const float v[3]) {
    return {v[1], v[2], v[0]};
}

Mat3 FromQuaternion(const double q[4]) { // x, y, z, w
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    // Dividing by the squared length lets a quaternion that is not of unit length still give a
    // pure rotation. (0, 0, 2, 2) has n * n = 8 and s = 0.25, so the first row is (0, -1, 0), a
    // quarter turn about z. A zero quaternion takes s = 0 and gives the identity.
    const double s = n > 0 ? 2 / (n * n) : 0;
    return {{{1 - s * (y * y + z * z), s * (x * y - z * w), s * (x * z + y * w)},
             {s * (x * y + z * w), 1 - s * (x * x + z * z), s * (y * z - x * w)},
             {s * (x * z - y * w), s * (y * z + x * w), 1 - s * (x * x + y * y)}}};
}

// Each branch computes one component from the diagonal and divides the others by s, which is four
// times that component. Choosing by the trace, then by the largest diagonal element, keeps s well
// away from zero. A half turn about x has the diagonal (1, -1, -1) and trace -1, so the second
// branch takes s = 4 and returns (1, 0, 0, 0).
std::array<double, 4> ToQuaternion(const Mat3& m) {
    std::array<double, 4> q{};
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2;
        q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25 * s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2;
        q = {0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2;
        q = {(m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s, (m[1][0] - m[0][1]) / s};
    }
    // glTF asks for unit quaternions, and products of matrices drift a little from pure rotations,
    // so the result is normalised again.
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& c : q)
        c = n > 0 ? c / n : 0;
    // The loop above has set the four components to zero in this case; w = 1 makes it the identity
    // rotation.
    if (n == 0) q[3] = 1;
    return q;
}

Mat3 Multiply(const Mat3& a, const Mat3& b) {
    Mat3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
    return m;
}

// For a rotation matrix the transpose is also the inverse, which is how AddSkeleton uses it. That
// does not hold for a matrix with scale in it.
Mat3 Transposed(const Mat3& a) {
    Mat3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = a[c][r];
    return m;
}

Vec3 Apply(const Mat3& m, const Vec3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// A game-space rotation as glTF sees it: C R C^T, with C the change of axes.
Mat3 RotationToGltf(const Mat3& r) {
    // The same change of axes as ToGltf, written as a matrix: C (x, y, z) = (y, z, x). The two
    // must stay in step, or bones would turn about other axes than their positions move along. A
    // turn about the game's z becomes a turn about glTF's y.
    const Mat3 c = {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
    return Multiply(Multiply(c, r), Transposed(c));
}

// JSON text: names are Latin-1 bytes, escaped and turned into UTF-8.
std::string JsonString(const std::string& text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

std::string Number(double value) {
    // JSON has no way to write NaN or infinity, so such a value becomes 0 and the document still
    // parses.
    if (!std::isfinite(value)) value = 0;
    char text[32];
    // Nine significant digits are enough to read a float back exactly, which the accessors' min
    // and max rely on to agree with the stored data.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

template <size_t N> std::string Array(const std::array<double, N>& values) {
    std::string out = "[";
    for (size_t i = 0; i < N; ++i)
        out += (i ? "," : "") + Number(values[i]);
    return out + "]";
}

// Per vertex a unit tangent along the texture's u, perpendicular to the normal, and the
// handedness of the texture's v (x, y, z, w), from the triangles' texture gradients.
std::vector<float> Tangents(std::span<const float> p, std::span<const float> n, std::span<const float> uv,
                            const std::vector<uint16_t>& indices) {
    const size_t count = p.size() / 3;
    std::vector<double> tan(count * 3, 0), bit(count * 3, 0);
    // Steps through whole triangles, leaving out a trailing group of fewer than three indices. The
    // indices are used unchecked here, so the caller must have dropped the ones beyond the vertex
    // count.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const size_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        double e1[3], e2[3];
        for (int k = 0; k < 3; ++k) {
            e1[k] = p[b * 3 + k] - p[a * 3 + k];
            e2[k] = p[c * 3 + k] - p[a * 3 + k];
        }
        const double du1 = uv[b * 2] - uv[a * 2], dv1 = uv[b * 2 + 1] - uv[a * 2 + 1];
        const double du2 = uv[c * 2] - uv[a * 2], dv2 = uv[c * 2 + 1] - uv[a * 2 + 1];
        // Twice the signed area of the triangle in texture space. Near zero the UVs lie on a line
        // or a point and give no direction for u or v, so the triangle adds nothing to its
        // corners.
        const double r = du1 * dv2 - du2 * dv1;
        if (std::abs(r) < 1e-20) continue;
        for (size_t v : {a, b, c})
            for (int k = 0; k < 3; ++k) {
                // Solves for the change of position per unit of u, and below per unit of v. With
                // e1 = (1, 0, 0), e2 = (0, 1, 0) and UV steps (1, 0) and (0, 1), r is 1, the
                // tangent is (1, 0, 0) and the bitangent (0, 1, 0). A corner shared by several
                // triangles sums their gradients.
                tan[v * 3 + k] += (e1[k] * dv2 - e2[k] * dv1) / r;
                bit[v * 3 + k] += (e2[k] * du1 - e1[k] * du2) / r;
            }
    }
    std::vector<float> out;
    out.reserve(count * 4);
    for (size_t v = 0; v < count; ++v) {
        const double nx = n[v * 3], ny = n[v * 3 + 1], nz = n[v * 3 + 2];
        double tx = tan[v * 3], ty = tan[v * 3 + 1], tz = tan[v * 3 + 2];
        // Removes the part of the summed tangent that lies along the normal, so that the two are
        // perpendicular. This counts on the normals having unit length.
        const double along = tx * nx + ty * ny + tz * nz;
        tx -= nx * along;
        ty -= ny * along;
        tz -= nz * along;
        double length = std::sqrt(tx * tx + ty * ty + tz * tz);
        // Written as a negated comparison so that a NaN length also takes the fallback.
        if (!(length > 1e-12)) { // no gradient here: any direction across the normal
            // The axis crossed with the normal must not be nearly parallel to it, or the result
            // would be close to zero. With nx just under 0.9 the length is still about 0.44; from
            // 0.9 upwards the y axis serves instead.
            if (std::abs(nx) < 0.9) {
                tx = 0, ty = nz, tz = -ny; // (1, 0, 0) x n
            } else {
                tx = -nz, ty = 0, tz = nx; // (0, 1, 0) x n
            }
            length = std::sqrt(tx * tx + ty * ty + tz * tz);
        }
        tx /= length, ty /= length, tz /= length;
        const double cx = ny * tz - nz * ty, cy = nz * tx - nx * tz, cz = nx * ty - ny * tx;
        // A glTF reader rebuilds the bitangent as cross(normal, tangent) times w. The sign is -1
        // where the texture is mirrored, that is where the summed bitangent points against the
        // cross product, and 1 where there is no bitangent to compare with.
        const double w = cx * bit[v * 3] + cy * bit[v * 3 + 1] + cz * bit[v * 3 + 2] < 0 ? -1 : 1;
        out.insert(out.end(), {float(tx), float(ty), float(tz), float(w)});
    }
    return out;
}

// The binary chunk and the views and accessors into it.
class BinaryBuffer {
  public:
    // A view of size bytes copied in at the aligned end.
    int View(const void* data, size_t size, int target = 0) {
        const size_t offset = Place(size);
        // An empty vector may hand over a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (size) std::memcpy(bytes_.data() + offset, data, size);
        return ViewAt(offset, size, target);
    }
    // The caller must keep elementSize in agreement with componentType and type, such as 12 for a
    // VEC3 of floats, because nothing here compares them. Text in extra goes in after the type and
    // so has to begin with a comma.
    int Accessor(const void* data, size_t count, int componentType, const char* type, size_t elementSize,
                 int target, const std::string& extra = "") {
        return AccessorOn(View(data, count * elementSize, target), count, componentType, type, extra);
    }
    // An accessor of count elements that the caller wrote itself at offset, from Place.
    int PlacedAccessor(size_t offset, size_t count, int componentType, const char* type, size_t elementSize,
                       int target, const std::string& extra = "") {
        return AccessorOn(ViewAt(offset, count * elementSize, target), count, componentType, type, extra);
    }
    // Room for size bytes at the aligned end, where View would put them; their offset.
    size_t Place(size_t size) {
        // Padding before each block keeps its offset a multiple of four, as float accessors need.
        // The result is an offset and not a pointer, since a later resize may move the bytes.
        Align();
        const size_t offset = bytes_.size();
        bytes_.resize(offset + size);
        return offset;
    }
    // Rounds the size up to the next multiple of four with zero bytes: 5 becomes 8, while 8 stays
    // 8.
    void Align() { bytes_.resize((bytes_.size() + 3) & ~size_t(3), 0); }

    // The position of an entry in views_ or accessors_ is the index that the JSON refers to, so
    // entries may be appended but not reordered or removed.
    std::vector<uint8_t> bytes_;
    std::vector<std::string> views_;
    std::vector<std::string> accessors_;

  private:
    int ViewAt(size_t offset, size_t size, int target) {
        std::string view = "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
                           ",\"byteLength\":" + std::to_string(size);
        // A target of 0 means none is written. That suits images, inverse bind matrices and
        // animation keys, which are neither vertex nor index data.
        if (target) view += ",\"target\":" + std::to_string(target);
        views_.push_back(view + "}");
        return static_cast<int>(views_.size()) - 1;
    }
    int AccessorOn(int view, size_t count, int componentType, const char* type, const std::string& extra) {
        // No byteOffset is written, so an accessor starts where its view starts, and each accessor
        // here gets a view of its own.
        accessors_.push_back("{\"bufferView\":" + std::to_string(view) + ",\"componentType\":" +
                             std::to_string(componentType) + ",\"count\":" + std::to_string(count) +
                             ",\"type\":\"" + type + "\"" + extra + "}");
        return static_cast<int>(accessors_.size()) - 1;
    }
};

std::string Join(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out + "]";
}

// The parts of the document as they are built, each a list of JSON objects.
struct Parts {
    BinaryBuffer buffer;
    // Until DocumentJson runs, nodes holds bones and perhaps their common root, without the mesh's
    // node. Entries of sceneNodes are node numbers already written out as text.
    std::vector<std::string> nodes, materials, textures, images, primitives, sceneNodes;
    // Runs parallel to materials: both must grow together.
    std::vector<bool> materialHasNormalMap; // per glTF material
    // Stays empty for a model without a skin, which is how DocumentJson knows to leave the skins
    // out.
    std::string skin;
    int firstJoint = 0; // the node of the skeleton's first bone
    std::vector<std::string> animations;
    // One line for each image that could not be embedded, with the material that asked for it and
    // the reason; handed back to the caller.
    std::vector<std::string> untextured;
};

// The LOD's materials as glTF materials, made as the meshes ask for them, with their
// textures embedded once each.
class MaterialTable {
  public:
    // The table keeps references to the LOD record, the cache and the parts, so all three must
    // outlive it.
    MaterialTable(const CXmodel& model, int lod, TextureCache& cache, Parts& parts)
        : lodRecord_(model.lods[lod]), cache_(cache), parts_(parts) {
        const Generation& generation = GenerationOrNone(model.version);
        materialsAreSkins_ = generation.materialsAreSkins;
        imageFolder_ = model.folder + "/../" + generation.TextureFolder() + "/";
    }

    // The images of the first meshCount meshes' materials, each once, decoded before the
    // document is built: decoding is the export's cost.
    void Decode(size_t meshCount, int threads) {
        std::vector<std::pair<std::string, TextureRole>> wanted;
        // Bounded by both counts, since there may be more meshes than listed materials or the
        // other way round.
        for (size_t m = 0; m < meshCount && m < lodRecord_.materials.size(); ++m) {
            const CMaterial& mat = lodRecord_.materials[m];
            for (const auto& [image, role] : MapsOf(mat)) {
                const std::string path = ResolveAssetPath(imageFolder_ + image);
                // The same conditions as in Texture, so that what is decoded ahead is what will be
                // asked for later. They should change together.
                if (!image.empty() && IsPlainFileName(image) && FileExists(path))
                    wanted.emplace_back(path, role);
            }
        }
        cache_.DecodeAll(std::move(wanted), threads);
    }

    // The glTF material of a mesh; -1 when the LOD lists none for it.
    int MaterialOf(size_t meshIndex) {
        if (meshIndex >= lodRecord_.materials.size()) return -1;
        const CMaterial& m = lodRecord_.materials[meshIndex];
        // Materials are shared by name: a second mesh with the same material gets the index made
        // for the first, and nothing new is appended.
        if (auto found = materialIndex_.find(m.name); found != materialIndex_.end()) return found->second;
        const auto maps = MapsOf(m);
        // The order of MapsOf is fixed: entry 0 is the colour map and entry 1 the normal map.
        // Either index may be -1, and then that texture is left out of the JSON.
        const int colour = Texture(maps[0].first, maps[0].second, m.name);
        const int normal = Texture(maps[1].first, maps[1].second, m.name);
        // Culled back faces are glTF's default, so only a two-sided material says so.
        std::string json = "{\"name\":" + JsonString(m.name);
        if (!m.cullsBackFaces) json += ",\"doubleSided\":true";
        if (m.alphaMode == CMaterial::AlphaMode::Mask)
            json += ",\"alphaMode\":\"MASK\",\"alphaCutoff\":" + Number(m.alphaCutoff);
        else if (m.alphaMode == CMaterial::AlphaMode::Blend)
            json += ",\"alphaMode\":\"BLEND\"";
        json += ",\"pbrMetallicRoughness\":{";
        if (colour >= 0) json += "\"baseColorTexture\":{\"index\":" + std::to_string(colour) + "},";
        // glTF assumes a fully metallic surface when the factor is absent, so 0 is spelled out.
        // These two entries close the object, which is why the colour texture before them can end
        // in a comma.
        json += "\"metallicFactor\":0,\"roughnessFactor\":1}";
        if (normal >= 0) json += ",\"normalTexture\":{\"index\":" + std::to_string(normal) + "}";
        parts_.materials.push_back(json + "}");
        // Records whether a normal map was really embedded, not whether the material names one, so
        // tangents are built just for meshes that can use them.
        parts_.materialHasNormalMap.push_back(normal >= 0);
        return materialIndex_[m.name] = static_cast<int>(parts_.materials.size()) - 1;
    }

  private:
    // The colour map and the normal map of a material; skins are their textures' names and
    // have no normal map.
    std::array<std::pair<std::string, TextureRole>, 2> MapsOf(const CMaterial& m) const {
        if (materialsAreSkins_)
            return {{{m.name, TextureRole::Colour}, {std::string(), TextureRole::Normal}}};
        return {{{m.GetColorMap(), TextureRole::Colour}, {m.GetMap(CMaterial::Normal), TextureRole::Normal}}};
    }

    // A texture of the material's image for its role; -1 when there is none to embed.
    int Texture(const std::string& image, TextureRole role, const std::string& material) {
        if (image.empty()) return -1;
        // The role is part of the key because the cache is asked for an image by path and role:
        // one image used both as colour and as normal map becomes two textures.
        const auto key = std::make_pair(image, role);
        if (auto found = textureIndex_.find(key); found != textureIndex_.end()) return found->second;
        int index = -1;
        const std::string path = ResolveAssetPath(imageFolder_ + image);
        std::shared_ptr<const PngTexture> png;
        if (IsPlainFileName(image) && FileExists(path)) png = cache_.Get(path, role);
        if (png && !png->png.empty()) {
            // The PNG is stored as it is, in a view without an accessor; the image entry names the
            // view directly.
            const int view = parts_.buffer.View(png->png.data(), png->png.size());
            parts_.images.push_back("{\"bufferView\":" + std::to_string(view) +
                                    ",\"mimeType\":\"image/png\",\"name\":" + JsonString(image) + "}");
            // Images and textures are appended in pairs, so texture k has image k as its source.
            parts_.textures.push_back(
                "{\"sampler\":0,\"source\":" + std::to_string(parts_.images.size() - 1) + "}");
            index = static_cast<int>(parts_.textures.size()) - 1;
        } else {
            parts_.untextured.push_back(material + ": " + image +
                                        (png ? " (" + png->problem + ")" : " (missing)"));
        }
        // A failure is remembered as -1 too. A missing image is therefore reported once, under the
        // first material that asked for it, and later materials quietly go without.
        textureIndex_[key] = index;
        return index;
    }

    const XmodelLod& lodRecord_;
    TextureCache& cache_;
    Parts& parts_;
    bool materialsAreSkins_ = false;
    std::string imageFolder_;
    std::map<std::string, int> materialIndex_;
    std::map<std::pair<std::string, TextureRole>, int> textureIndex_;
};

// Each mesh with triangles as a primitive: positions in metres, normals, UVs, tangents for
// normal-mapped materials, and for a skinned model up to four joints and weights a vertex.
void AddPrimitives(const CXmodel& model, MaterialTable& materialTable, Parts& parts) {
    const std::span<const XmodelMesh> meshes = model.loadedMeshes;
    const size_t boneCount = model.skeleton.bones.size();
    // The same test as in BuildGltfDocument, and they must agree: joints and weights make sense
    // only with the skin that AddSkeleton writes. A model with a single bone is exported as a
    // plain mesh.
    const bool skinned = boneCount >= 2;
    const bool strips = GenerationOrNone(model.version).triangleStrips;
    BinaryBuffer& buffer = parts.buffer;
    // A bone number outside the skeleton falls back to bone 0, since a joint index beyond the
    // skin's list would make the file invalid.
    auto knownBone = [&](long bone) -> uint16_t {
        return bone >= 0 && static_cast<size_t>(bone) < boneCount ? static_cast<uint16_t>(bone) : 0;
    };

    // The buffer takes every mesh's arrays: room for them at once, not grown copy by copy.
    size_t room = 0;
    for (const XmodelMesh& mesh : meshes)
        room += mesh.vertices.size() * (12 + 12 + 8 + 16 + 12 + (skinned ? 24 : 0)) + 64; // indices: about 12
    buffer.bytes_.reserve(room);

    for (size_t m = 0; m < meshes.size(); ++m) {
        const XmodelMesh& mesh = meshes[m];
        std::vector<std::array<uint16_t, 3>> triangles = TrianglesOf(mesh, strips);
        const size_t vertexCount = mesh.vertices.size();
        // Tangents reads the vertex arrays by these indices without checking them, and glTF
        // forbids indices beyond the vertex count.
        std::erase_if(triangles, [&](const std::array<uint16_t, 3>& t) {
            return t[0] >= vertexCount || t[1] >= vertexCount || t[2] >= vertexCount;
        });
        // Leaving here also means that no material is made for such a mesh. Beyond this point
        // there is at least one vertex, so the bounds below end up finite.
        if (triangles.empty()) continue;
        // The material first: its textures, the first time they are used, precede the arrays.
        const int materialOfMesh = materialTable.MaterialOf(m);
        const bool normalMapped = materialOfMesh >= 0 && parts.materialHasNormalMap[materialOfMesh];

        // The vertex arrays are written in place at the buffer's end, one after another as
        // their views hold them: UVs, normals, positions, [tangents,] [joints, weights]. Each
        // array's size is a multiple of four, so none needs padding before the next.
        const size_t n = vertexCount;
        // With n = 3, a normal map and a skin, 216 bytes are placed: UVs at +0, normals at +24,
        // positions at +60, tangents at +96, joints at +144 and weights at +168.
        const size_t uvsAt = buffer.Place(n * (8 + 12 + 12 + (normalMapped ? 16 : 0) + (skinned ? 24 : 0)));
        const size_t normalsAt = uvsAt + 8 * n, positionsAt = normalsAt + 12 * n;
        // Without a normal map the tangents take no room and the joints start at the same offset.
        const size_t tangentsAt = positionsAt + 12 * n, jointsAt = tangentsAt + (normalMapped ? 16 * n : 0);
        const size_t weightsAt = jointsAt + 8 * n;
        // Taken after Place, which may move the storage. It stays valid as long as nothing is
        // appended to the buffer, so the vertex loop must not add views with data or textures.
        uint8_t* const bytes = buffer.bytes_.data();
        auto put = [](uint8_t* at, float value) { std::memcpy(at, &value, sizeof value); };
        Vec3 low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
        for (size_t i = 0; i < n; ++i) {
            const XmodelVertex& v = mesh.vertices[i];
            const Vec3 p = ToGltf(v.position);
            for (int c = 0; c < 3; ++c) {
                // The bounds are taken from the value after rounding to float, because glTF wants
                // min and max to match the stored positions exactly.
                const float metres = static_cast<float>(p[c] * kMetresPerInch);
                put(bytes + positionsAt + 12 * i + 4 * c, metres);
                low[c] = std::min(low[c], double(metres));
                high[c] = std::max(high[c], double(metres));
            }
            Vec3 normal = ToGltf(v.normal);
            const double length =
                std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            // glTF requires unit normals. One that is zero or NaN fails this test and is replaced
            // by straight up.
            if (length > 1e-12)
                for (double& c : normal)
                    c /= length;
            else
                normal = {0, 1, 0};
            for (int c = 0; c < 3; ++c)
                put(bytes + normalsAt + 12 * i + 4 * c, float(normal[c]));
            put(bytes + uvsAt + 8 * i, std::isfinite(v.uv[0]) ? v.uv[0] : 0.f);
            put(bytes + uvsAt + 8 * i + 4, std::isfinite(v.uv[1]) ? v.uv[1] : 0.f);
            if (!skinned) continue;
            // Up to four distinct bones, their weights summing to one.
            std::array<std::pair<uint16_t, float>, 4> influence{};
            int used = 0;
            // Weights that are zero, negative or NaN are dropped, and a bone named twice has its
            // weights added, as glTF does not allow a joint to repeat with weight in one vertex.
            auto add = [&](uint16_t bone, float weight) {
                if (!(weight > 0)) return;
                for (int k = 0; k < used; ++k)
                    if (influence[k].first == bone) {
                        influence[k].second += weight;
                        return;
                    }
                if (used < 4) influence[used++] = {bone, weight};
            };
            if (mesh.rigidBone >= 0) {
                add(knownBone(mesh.rigidBone), 1);
            } else {
                // The vertex's own bone gets what the extra weights leave: 0.3 and 0.2 leave 0.5.
                // Extras of 0.75 and 0.5 leave -0.25, which add drops, and the division by the sum
                // 1.25 then gives 0.6 and 0.4.
                float own = 1;
                for (int w = 0; w < v.extraWeightCount && w < 3; ++w)
                    own -= v.extraWeights[w];
                add(knownBone(v.bone), own);
                for (int w = 0; w < v.extraWeightCount && w < 3; ++w)
                    add(knownBone(v.extraBones[w]), v.extraWeights[w]);
            }
            float sum = 0;
            for (int k = 0; k < used; ++k)
                sum += influence[k].second;
            // With no usable weight left, the vertex follows its main bone entirely, which also
            // avoids dividing by zero below.
            if (used == 0 || !(sum > 0)) {
                influence[0] = {knownBone(mesh.rigidBone >= 0 ? mesh.rigidBone : v.bone), 1.f};
                used = 1;
                sum = 1;
            }
            for (int k = 0; k < 4; ++k) {
                // Unused slots are written as joint 0 with weight 0, the form glTF expects for
                // them.
                const uint16_t joint = k < used ? influence[k].first : 0;
                std::memcpy(bytes + jointsAt + 8 * i + 2 * k, &joint, sizeof joint);
                put(bytes + weightsAt + 16 * i + 4 * k, k < used ? influence[k].second / sum : 0.f);
            }
        }
        // The games' front faces wind clockwise (their normals say so); glTF's counter-clockwise.
        std::vector<uint16_t> indices;
        indices.reserve(3 * triangles.size());
        for (const auto& t : triangles)
            indices.insert(indices.end(), {t[0], t[2], t[1]});

        if (normalMapped) {
            // Copies the values out of the byte buffer, which holds them as raw bytes and not as
            // float objects.
            auto floatsAt = [&](size_t offset, size_t count) {
                std::vector<float> values(count);
                std::memcpy(values.data(), buffer.bytes_.data() + offset, count * sizeof(float));
                return values;
            };
            // Has to run after the vertex loop, as it reads the finished arrays back. The reversed
            // winding does no harm: swapping two corners changes the sign of r and of both
            // numerators, so the gradients stay the same.
            const std::vector<float> tangents = Tangents(
                floatsAt(positionsAt, 3 * n), floatsAt(normalsAt, 3 * n), floatsAt(uvsAt, 2 * n), indices);
            std::memcpy(buffer.bytes_.data() + tangentsAt, tangents.data(), tangents.size() * sizeof(float));
        }

        const std::string bounds = ",\"min\":" + Array(low) + ",\"max\":" + Array(high);
        // These calls only describe bytes that are already in place, so they leave the buffer's
        // size alone.
        const int uvAccessor = buffer.PlacedAccessor(uvsAt, n, kFloat, "VEC2", 8, kArrayBuffer);
        const int normalAccessor = buffer.PlacedAccessor(normalsAt, n, kFloat, "VEC3", 12, kArrayBuffer);
        const int positionAccessor =
            buffer.PlacedAccessor(positionsAt, n, kFloat, "VEC3", 12, kArrayBuffer, bounds);
        std::string attributes = "\"POSITION\":" + std::to_string(positionAccessor) +
                                 ",\"NORMAL\":" + std::to_string(normalAccessor) +
                                 ",\"TEXCOORD_0\":" + std::to_string(uvAccessor);
        if (normalMapped)
            attributes += ",\"TANGENT\":" + std::to_string(buffer.PlacedAccessor(tangentsAt, n, kFloat,
                                                                                 "VEC4", 16, kArrayBuffer));
        if (skinned) {
            attributes += ",\"JOINTS_0\":" + std::to_string(buffer.PlacedAccessor(jointsAt, n, kUnsignedShort,
                                                                                  "VEC4", 8, kArrayBuffer));
            attributes += ",\"WEIGHTS_0\":" + std::to_string(buffer.PlacedAccessor(weightsAt, n, kFloat,
                                                                                   "VEC4", 16, kArrayBuffer));
        }
        // Appends the indices behind the vertex arrays and may move the storage, so the pointer
        // taken above must not be used from here on.
        const int indexAccessor =
            buffer.Accessor(indices.data(), indices.size(), kUnsignedShort, "SCALAR", 2, kElementArrayBuffer);
        std::string primitive = "{\"attributes\":{" + attributes +
                                "},\"indices\":" + std::to_string(indexAccessor) + ",\"mode\":4";
        // Without this entry a reader uses glTF's default material.
        if (materialOfMesh >= 0) primitive += ",\"material\":" + std::to_string(materialOfMesh);
        parts.primitives.push_back(primitive + "}");
    }
}

// The skeleton: a node per bone, its transform relative to its parent's, from the bones'
// model-space pose; and the skin's inverse bind matrices, which undo that pose. A skeleton of
// several roots hangs them from one node named after the model, unturned at the origin, since
// a skin's joints must share one root.
void AddSkeleton(const XmodelSkeleton& skeleton, const std::string& modelName, Parts& parts) {
    const size_t boneCount = skeleton.bones.size();
    BinaryBuffer& buffer = parts.buffer;
    std::vector<std::string>& nodes = parts.nodes;
    std::vector<Mat3> rotation(boneCount);
    std::vector<Vec3> position(boneCount);
    std::vector<std::vector<int>> children(boneCount);
    for (size_t i = 0; i < boneCount; ++i) {
        const XmodelBone& bone = skeleton.bones[i];
        rotation[i] = RotationToGltf(FromQuaternion(bone.trueRotation));
        const Vec3 p = ToGltf(bone.truePosition);
        position[i] = {p[0] * kMetresPerInch, p[1] * kMetresPerInch, p[2] * kMetresPerInch};
    }
    // Column-major 4 x 4: the inverse rotation, then minus it applied to the position.
    std::vector<float> matrices;
    for (size_t i = 0; i < boneCount; ++i) {
        // A bone's pose is a rotation R and a position p, so its inverse is R transposed with the
        // translation -(R transposed) p. An unturned bone at (1, 2, 3) gets (-1, -2, -3, 1) as its
        // last column.
        const Mat3 inverse = Transposed(rotation[i]);
        const Vec3 back = Apply(inverse, position[i]);
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r)
                matrices.push_back(static_cast<float>(inverse[r][c]));
            matrices.push_back(0);
        }
        matrices.insert(matrices.end(), {float(-back[0]), float(-back[1]), float(-back[2]), 1});
    }
    // DocumentJson later puts the mesh's node at the front when there are primitives, which moves
    // the bones up by one. The numbers written here already allow for that, so AddPrimitives must
    // have run before.
    const int firstJoint = parts.primitives.empty() ? 0 : 1;
    parts.firstJoint = firstJoint;
    std::vector<std::string> roots;
    for (size_t i = 0; i < boneCount; ++i) {
        // A parent that does not come earlier in the list makes the bone a root, which keeps the
        // hierarchy free of cycles. AddAnimation uses the same test, and the two must agree on
        // which bones are roots.
        const bool root = i < skeleton.rootCount || skeleton.bones[i].parent >= i;
        const size_t parent = root ? i : skeleton.bones[i].parent;
        Mat3 localRotation = rotation[i];
        Vec3 localPosition = position[i];
        if (!root) {
            const Mat3 parentInverse = Transposed(rotation[parent]);
            // Chosen so that the parent's pose times the local one gives back the bone's own pose.
            // If the parent sits at the origin with a quarter turn about z and the child is at (0,
            // 2, 0), the local position is (2, 0, 0).
            localRotation = Multiply(parentInverse, rotation[i]);
            const Vec3 d = {position[i][0] - position[parent][0], position[i][1] - position[parent][1],
                            position[i][2] - position[parent][2]};
            localPosition = Apply(parentInverse, d);
            // Holds node numbers, not bone indices, so they can be written out as they are.
            children[parent].push_back(firstJoint + static_cast<int>(i));
        } else {
            roots.push_back(std::to_string(firstJoint + i));
        }
        // The object is left open: a bone's children come later in the list, so their numbers are
        // added in the next loop, which also closes it.
        nodes.push_back("{\"name\":" + JsonString(skeleton.bones[i].name) + ",\"translation\":" +
                        Array(localPosition) + ",\"rotation\":" + Array(ToQuaternion(localRotation)));
    }
    for (size_t i = 0; i < boneCount; ++i) {
        // glTF does not allow an empty children list, so a bone without children has no such
        // entry.
        if (!children[i].empty()) {
            std::vector<std::string> list;
            for (int child : children[i])
                list.push_back(std::to_string(child));
            nodes[i] += ",\"children\":" + Join(list);
        }
        nodes[i] += "}";
    }
    const int bind = buffer.Accessor(matrices.data(), boneCount, kFloat, "MAT4", 64, 0);
    std::vector<std::string> jointList;
    // Joints are listed in bone order, the order of the matrices too. The bone indices stored as
    // JOINTS_0 therefore need no translation into node numbers.
    for (size_t i = 0; i < boneCount; ++i)
        jointList.push_back(std::to_string(firstJoint + i));
    parts.skin = "{\"joints\":" + Join(jointList) + ",\"inverseBindMatrices\":" + std::to_string(bind);
    if (roots.size() > 1) {
        // The common node is appended right after the bones, hence this number: with firstJoint 1
        // and 20 bones it is 21.
        const std::string common = std::to_string(firstJoint + boneCount);
        nodes.push_back("{\"name\":" + JsonString(modelName) + ",\"children\":" + Join(roots) + "}");
        parts.sceneNodes.push_back(common);
        parts.skin += ",\"skeleton\":" + common;
    } else {
        parts.sceneNodes.insert(parts.sceneNodes.end(), roots.begin(), roots.end());
    }
    parts.skin += "}";
}

// The animation played on the skeleton's nodes: per frame each bone's pose in its parent's frame,
// in glTF's axes and metres, for the bones the animation moves (and the roots, which a delta
// animation carries along).
void AddAnimation(const XmodelSkeleton& skeleton, const SkeletonSources& sources, const NamedAnimation& named,
                  Parts& parts) {
    const XAnim& anim = *named.anim;
    AnimOnSkeleton played(anim, skeleton, sources);
    const int frames = anim.keyCount();
    // Also guards times.back() further down, which needs at least one key.
    if (frames <= 0) return; // nothing to key; the writer says so
    // Falls back to 30 when the animation gives no usable rate; it divides both the key times and
    // the note times.
    const double rate = anim.frameRate > 0 ? anim.frameRate : 30;
    std::vector<float> times(frames);
    for (int f = 0; f < frames; ++f)
        times[f] = static_cast<float>(f / rate);
    const size_t boneCount = skeleton.bones.size();
    std::vector<std::vector<float>> translations(boneCount), rotations(boneCount);
    std::vector<BonePose> bones;
    for (int f = 0; f < frames; ++f) {
        played.Pose(f, bones);
        const std::vector<BonePose> locals = played.Local(bones);
        for (size_t i = 0; i < boneCount; ++i) {
            // Must match the root test in AddSkeleton.
            const bool root = i < skeleton.rootCount || skeleton.bones[i].parent >= i;
            // A bone has to be kept or skipped alike in each frame, because the accessors below
            // take the number of frames as their count.
            if (played.partOfBone()[i] < 0 && !(root && anim.delta())) continue;
            const Vec3 p = ToGltf(locals[i].position.data());
            translations[i].insert(
                translations[i].end(),
                {float(p[0] * kMetresPerInch), float(p[1] * kMetresPerInch), float(p[2] * kMetresPerInch)});
            // The same conversion as for the skeleton's nodes, since these keys replace the nodes'
            // own translation and rotation during playback.
            auto q = ToQuaternion(RotationToGltf(FromQuaternion(locals[i].rotation.data())));
            // Each key on the side of the one before, so that blending takes the shorter way.
            const size_t n = rotations[i].size();
            // q and -q are the same rotation, but blending between them goes the long way round.
            // After (0, 0, 0, 1), a key of about (0, 0, 0.1, -0.995) has a negative dot product
            // and is stored as (0, 0, -0.1, 0.995).
            if (n >= 4 && q[0] * rotations[i][n - 4] + q[1] * rotations[i][n - 3] +
                                  q[2] * rotations[i][n - 2] + q[3] * rotations[i][n - 1] <
                              0)
                for (double& c : q)
                    c = -c;
            rotations[i].insert(rotations[i].end(), {float(q[0]), float(q[1]), float(q[2]), float(q[3])});
        }
    }
    BinaryBuffer& buffer = parts.buffer;
    // All channels share this one list of times. glTF requires min and max on it, and the first
    // key is at 0.
    const int input = buffer.Accessor(times.data(), times.size(), kFloat, "SCALAR", 4, 0,
                                      ",\"min\":[0],\"max\":[" + Number(times.back()) + "]");
    std::vector<std::string> channels, samplers;
    for (size_t i = 0; i < boneCount; ++i) {
        // No keys were gathered, so the bone gets no channel and keeps the transform of its node.
        if (translations[i].empty()) continue;
        const std::string node = std::to_string(parts.firstJoint + static_cast<int>(i));
        const int t = buffer.Accessor(translations[i].data(), frames, kFloat, "VEC3", 12, 0);
        const int r = buffer.Accessor(rotations[i].data(), frames, kFloat, "VEC4", 16, 0);
        for (const auto& [accessor, path] : {std::pair{t, "translation"}, std::pair{r, "rotation"}}) {
            // The channel is appended before its sampler, so the current number of samplers is the
            // index that sampler is about to get.
            channels.push_back("{\"sampler\":" + std::to_string(samplers.size()) +
                               ",\"target\":{\"node\":" + node + ",\"path\":\"" + path + "\"}}");
            samplers.push_back("{\"input\":" + std::to_string(input) +
                               ",\"output\":" + std::to_string(accessor) + ",\"interpolation\":\"LINEAR\"}");
        }
    }
    // glTF has no animation events of its own, so the notes go into extras, where readers that
    // don't know them pass over them. At a rate of 30, a note at frame 45 has time 1.5.
    std::vector<std::string> notes;
    for (const XAnimNote& note : anim.notes)
        notes.push_back("{\"name\":" + JsonString(note.name) + ",\"frame\":" + std::to_string(note.frame) +
                        ",\"time\":" + Number(note.frame / rate) + "}");
    parts.animations.push_back("{\"name\":" + JsonString(named.name) + ",\"channels\":" + Join(channels) +
                               ",\"samplers\":" + Join(samplers) + ",\"extras\":{\"frameRate\":" +
                               Number(rate) + ",\"notes\":" + Join(notes) + "}}");
}

// The JSON of the parts, padded to a multiple of four bytes.
std::string DocumentJson(const CXmodel& model, const XmodelLod& lodRecord, bool skinned, Parts& parts) {
    BinaryBuffer& buffer = parts.buffer;
    std::vector<std::string>& nodes = parts.nodes;
    std::vector<std::string>& sceneNodes = parts.sceneNodes;
    const std::vector<std::string>& primitives = parts.primitives;
    std::string meshNode;
    if (!primitives.empty()) {
        meshNode = "{\"name\":" + JsonString(lodRecord.meshFileName) + ",\"mesh\":0";
        if (skinned) meshNode += ",\"skin\":0";
        meshNode += "}";
        // Shifts the nodes already listed up by one, as AddSkeleton foresaw with firstJoint. Doing
        // this twice, or without primitives, would put the joints, children and animation targets
        // out of step.
        nodes.insert(nodes.begin(), meshNode);
        sceneNodes.insert(sceneNodes.begin(), "0");
    }

    std::string json =
        "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Corvane\"},\"scene\":0,\"scenes\":[{\"name\":" +
        JsonString(model.fileName) + ",\"nodes\":" + Join(sceneNodes) + "}]";
    // Here and below a list is left out when it is empty, since glTF does not accept empty arrays
    // at the top level.
    if (!nodes.empty()) json += ",\"nodes\":" + Join(nodes);
    if (!primitives.empty())
        json += ",\"meshes\":[{\"name\":" + JsonString(lodRecord.meshFileName) +
                ",\"primitives\":" + Join(primitives) + "}]";
    if (!parts.skin.empty()) json += ",\"skins\":[" + parts.skin + "]";
    if (!parts.animations.empty()) json += ",\"animations\":" + Join(parts.animations);
    if (!parts.materials.empty()) json += ",\"materials\":" + Join(parts.materials);
    // The textures all name sampler 0, the single one written here.
    if (!parts.textures.empty())
        json += ",\"textures\":" + Join(parts.textures) + ",\"images\":" + Join(parts.images) +
                ",\"samplers\":[{\"magFilter\":9729,\"minFilter\":9987,\"wrapS\":10497,\"wrapT\":10497}]";
    // Pads the end before the length is written, so that byteLength equals the bytes handed over
    // and the binary chunk is a multiple of four. Nothing may be appended to the buffer after
    // this.
    buffer.Align();
    if (!buffer.bytes_.empty()) {
        // The buffer has no uri, which in a .glb means that its data is the binary chunk.
        json += ",\"buffers\":[{\"byteLength\":" + std::to_string(buffer.bytes_.size()) + "}]";
        json += ",\"bufferViews\":" + Join(buffer.views_) + ",\"accessors\":" + Join(buffer.accessors_);
    }
    json += "}";
    // Spaces are harmless after the closing brace: 101 bytes grow to 104.
    json.resize((json.size() + 3) & ~size_t(3), ' ');

    return json;
}

} // namespace

GltfDocument BuildGltfDocument(const CXmodel& model, int lod, TextureCache& cache, int threads,
                               std::span<const NamedAnimation> animations, const SkeletonSources* sources) {
    // The lod is used as an index unchecked, so the caller must pass one that the model has. The
    // geometry comes from loadedMeshes, which has to belong to that LOD.
    const XmodelLod& lodRecord = model.lods[lod];
    const bool skinned = model.skeleton.bones.size() >= 2;
    Parts parts;
    MaterialTable materialTable(model, lod, cache, parts);
    // Runs ahead of AddPrimitives, which fetches the same images one at a time through the cache.
    materialTable.Decode(model.loadedMeshes.size(), threads);
    AddPrimitives(model, materialTable, parts);
    if (skinned) AddSkeleton(model.skeleton, model.fileName, parts);
    // Without a skin there are no joint nodes to target, so the animations are passed over.
    if (skinned)
        for (const NamedAnimation& animation : animations)
            AddAnimation(model.skeleton, sources ? *sources : SkeletonSources{}, animation, parts);
    GltfDocument document;
    // Comes before the bytes are moved out, because it pads the buffer and writes its size, views
    // and accessors into the JSON.
    document.json = DocumentJson(model, lodRecord, skinned, parts);
    document.bin = std::move(parts.buffer.bytes_);
    document.untextured = std::move(parts.untextured);
    return document;
}

} // namespace corvane
