#include "XmodelCoDBO.h"

#include "ByteReader.h"
#include "MeshRecords.h"

#include <algorithm>
#include <cstdio>

namespace corvane {

// The version 62 file layout.
namespace codbo {

// Descriptor: version, a flags byte, three unused bytes, the bounds, the physics preset,
// constraints and BO-specific names, four unused bytes, then the LOD table.
constexpr size_t kUnusedAfterFlags = 3;
constexpr size_t kUnusedAfterNames = 4;

// Mesh file: version and mesh count, then the mesh blocks; the file ends exactly after the
// last one. Mesh block: three unused bytes, vertex and triangle counts, the bone-group list,
// the vertices and the triangles.
constexpr size_t kMeshFileHeaderSize = 4;
constexpr size_t kMeshUnusedBytes = 3;
constexpr size_t kSmallestMeshBlock = kMeshUnusedBytes + 2 + 2 + 2;

// Every vertex record starts alike: normal, colour, uv, a tangent and a binormal (not used),
// then a format word whose second byte says what follows it. The game's files hold 0x0c
// there, and 0x0a in the weighted vertices of meshes drawn with a tension material, which
// carry 48 more bytes before the weights.
constexpr size_t kFormatByteOffset = 49;
constexpr uint8_t kTensionFormat = 0x0a;
constexpr size_t kSharedPrefixSize = 52;

// CODBO_VERTEX, 64 bytes: the shared prefix, then the position.
constexpr size_t kRigidVertexSize = 64;
constexpr size_t kRigidPositionOffset = 52;
// CODBO_VERTEX_EX, 67 bytes and 4 per extra weight: the shared prefix, the extra weight count,
// the vertex's bone (uint16) and the position.
constexpr size_t kWeightedVertexSize = 67;
constexpr size_t kWeightCountOffset = 52;
constexpr size_t kWeightedBoneOffset = 53;
constexpr size_t kWeightedPositionOffset = 55;
constexpr size_t kWeightEntrySize = 4;
// With tension, 48 bytes sit between the prefix and the weight count: the indices of up to ten
// triangles that use the vertex, their count and their summed cross-product length at rest,
// twelve float32 in all.
constexpr size_t kTensionSize = 48;
constexpr size_t kTensionVertexSize = kWeightedVertexSize + kTensionSize;
constexpr size_t kTensionCountOffset = kSharedPrefixSize + 40;
constexpr size_t kTensionRestAreaOffset = kSharedPrefixSize + 44;

} // namespace codbo

namespace {

const char* const kCannotOpen = "Unable to open the file for reading.";
const char* const kCannotDecode = "Unable to decode this xmodel.";
const char* const kNotCoDBO = "This file is not a CoD BO xmodel.";

std::string LastGoodRead(size_t position) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%zx", position);
    return std::string(kCannotDecode) + "\n\n Last good read at 0x" + hex;
}

std::string NotAllDecoded(size_t decodedEnd, size_t fileSize) {
    return "Not all of the file contents were decoded.\n\nOnly read " + std::to_string(decodedEnd) +
           " bytes out of " + std::to_string(fileSize);
}

// A vertex record as the field offsets above describe it.
void ReadRecord(const uint8_t* record, size_t positionOffset, XmodelVertex& v) {
    ByteReader r({record, positionOffset + 12});
    ReadNormalColourUv(r, v);
    r.seek(positionOffset);
    for (float& p : v.position)
        p = r.f32();
}

// The whole of a float32 that should hold a small whole number; 0 for anything else (NaN
// among it), most when above it.
uint16_t Whole(float value, uint16_t most) {
    if (!(value >= 0)) return 0;
    return value >= most ? most : static_cast<uint16_t>(value);
}

CXmodelCoDBOSurface::TensionVertex ReadTension(const uint8_t* record) {
    using Tension = CXmodelCoDBOSurface::TensionVertex;
    ByteReader r({record, codbo::kTensionVertexSize});
    Tension t;
    r.seek(codbo::kSharedPrefixSize);
    for (uint16_t& triangle : t.triangles)
        triangle = Whole(r.f32(), 0xffff);
    r.seek(codbo::kTensionCountOffset);
    t.triangleCount = static_cast<uint8_t>(Whole(r.f32(), Tension::kMostTriangles));
    r.seek(codbo::kTensionRestAreaOffset);
    t.restArea = r.f32();
    return t;
}

} // namespace

CXmodelCoDBO::CXmodelCoDBO(const ModelSettings& settings) : CXmodel(kVersionCoDBO, settings) {}

CXmodelCoDBO::~CXmodelCoDBO() = default;

Status CXmodelCoDBO::DecodeDescriptorHeader(ByteReader& r) {
    r.u16(); // version
    r.u8();  // flags, not used
    r.skip(codbo::kUnusedAfterFlags);
    for (float& b : bounds)
        b = r.f32();
    physicsPreset = r.name62();
    physicsConstraints = r.name62();
    boSpecific = r.name62();
    r.skip(codbo::kUnusedAfterNames);
    return {};
}

std::unique_ptr<CXmodelSurface> CXmodelCoDBO::NewSurface() const {
    return std::make_unique<CXmodelCoDBOSurface>(settings_);
}

CXmodelCoDBOSurface::CXmodelCoDBOSurface(const ModelSettings& settings)
    : CXmodelSurface(kVersionCoDBO, settings) {}

CXmodelCoDBOSurface::~CXmodelCoDBOSurface() = default;

Error CXmodelCoDBOSurface::Failed(const std::string& text) const {
    settings_.report().Message(text);
    return Fail(text);
}

Status CXmodelCoDBOSurface::DecodeSurfaces(const XmodelSkeleton& skeleton) {
    auto file = ReadOwnFile();
    if (!file) return Failed(kCannotOpen);
    return Decode(*file, skeleton);
}

Status CXmodelCoDBOSurface::Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton) {
    ByteReader r(file);
    if (r.remaining() < 2) return Failed(kCannotDecode);
    if (r.u16() != kVersionCoDBO) return Failed(kNotCoDBO);
    uint16_t count = r.u16();
    FreeMeshes();
    tension.clear();
    // Every mesh needs its counts and an empty bone list at least.
    if (!r.fits(count, codbo::kSmallestMeshBlock)) return Failed(kCannotDecode);
    meshCount = count;
    meshes.resize(count);
    tension.resize(count);
    const ItemList items = LoadItemList(settings_.itemListPath);
    size_t decodedEnd = codbo::kMeshFileHeaderSize;
    for (int k = 0; k < count; ++k) {
        if (Status mesh = DecodeMesh(r, k, skeleton, items); !mesh) return mesh;
        decodedEnd = r.pos();
    }
    if (decodedEnd != file.size()) return Failed(NotAllDecoded(decodedEnd, file.size()));
    return {};
}

Status CXmodelCoDBOSurface::DecodeMesh(ByteReader& r, int k, const XmodelSkeleton& skeleton,
                                       const ItemList& items) {
    XmodelMesh& mesh = meshes[k];
    mesh.itemMark = IsItem(items, path, k);
    r.skip(codbo::kMeshUnusedBytes);
    mesh.vertexCount = r.u16();
    const uint16_t triangleCount = r.u16();
    mesh.triangleCount = triangleCount;

    const BoneGroups groups = ReadBoneGroups(r);
    if (groups.any && groups.largestBone >= skeleton.bones.size()) return Failed(kCannotDecode);
    if (r.overrun()) return Failed(kCannotDecode);
    // Vertices are kept only as far as the file holds them, however many the mesh claims.
    mesh.vertices.reserve(std::min<size_t>(mesh.vertexCount, r.remaining() / codbo::kRigidVertexSize + 1));

    const bool rigid = groups.firstCount == mesh.vertexCount;
    Status vertices = rigid ? ReadRigidVertices(r, mesh, groups.lastBone, skeleton)
                            : ReadWeightedVertices(r, mesh, tension[k]);
    if (!vertices) return vertices;
    if (!ReadTriangles(r, mesh, triangleCount) || !IndicesWithinVertices(mesh)) return Failed(kCannotDecode);
    mesh.decoded = 1;
    return {};
}

Status CXmodelCoDBOSurface::ReadRigidVertices(ByteReader& r, XmodelMesh& mesh, uint16_t bone,
                                              const XmodelSkeleton& skeleton) {
    // A rigid mesh with no bone list names no bone: it is taken as bone 0's.
    mesh.rigidBone = bone;
    if (bone < skeleton.bones.size())
        for (int c = 0; c < 3; ++c)
            mesh.rigidBonePosition[c] = skeleton.bones[bone].position[c];
    size_t lastGood = r.pos();
    for (int i = 0; i < mesh.vertexCount; ++i) {
        if (r.remaining() < codbo::kRigidVertexSize) return Failed(LastGoodRead(lastGood));
        uint8_t record[codbo::kRigidVertexSize];
        r.bytes(record, sizeof record);
        XmodelVertex& v = mesh.vertices.emplace_back();
        ReadRecord(record, codbo::kRigidPositionOffset, v);
        if (settings_.placeRigidMeshes) AddPosition(v, mesh.rigidBonePosition);
        lastGood = r.pos();
    }
    return {};
}

Status CXmodelCoDBOSurface::ReadWeightedVertices(ByteReader& r, XmodelMesh& mesh,
                                                 std::vector<TensionVertex>& tension) {
    mesh.rigidBone = -1;
    size_t lastGood = r.pos(); // a short first vertex counts from before the uint16
    r.u16();                   // the mesh's total of extra weights, not needed
    for (int i = 0; i < mesh.vertexCount; ++i) {
        if (r.remaining() < codbo::kWeightedVertexSize) return Failed(LastGoodRead(lastGood));
        // Each record says its own size in its format byte.
        uint8_t record[codbo::kTensionVertexSize];
        r.bytes(record, codbo::kSharedPrefixSize);
        const bool withTension = record[codbo::kFormatByteOffset] == codbo::kTensionFormat;
        const size_t size = withTension ? codbo::kTensionVertexSize : codbo::kWeightedVertexSize;
        if (r.remaining() < size - codbo::kSharedPrefixSize) return Failed(LastGoodRead(lastGood));
        r.bytes(record + codbo::kSharedPrefixSize, size - codbo::kSharedPrefixSize);
        const size_t shift = withTension ? codbo::kTensionSize : 0;
        XmodelVertex& v = mesh.vertices.emplace_back();
        ReadRecord(record, codbo::kWeightedPositionOffset + shift, v);
        const uint8_t weightCount = record[codbo::kWeightCountOffset + shift];
        // Bones past the skeleton are left for the writers to pass over, as extra weights' are;
        // one too large for the vertex's signed field names none.
        const uint8_t* const boneBytes = record + codbo::kWeightedBoneOffset + shift;
        const unsigned bone = boneBytes[0] | boneBytes[1] << 8;
        v.bone = bone <= 0x7fff ? static_cast<int16_t>(bone) : int16_t(-1);
        if (withTension) {
            tension.resize(i); // plain vertices before it, if any, have none
            tension.push_back(ReadTension(record));
        } else if (!tension.empty()) {
            tension.emplace_back();
        }
        lastGood = r.pos();
        // Extra weights that run past the end leave nothing more to read: decoding stops at
        // the next vertex, or at the triangles after the last one.
        size_t extra = size_t(weightCount) * codbo::kWeightEntrySize;
        if (extra > r.remaining())
            return Failed(i + 1 < mesh.vertexCount ? LastGoodRead(lastGood) : std::string(kCannotDecode));
        ReadExtraWeights(r, v, weightCount);
    }
    return {};
}

} // namespace corvane
