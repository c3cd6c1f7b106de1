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

// CODBO_VERTEX, 64 bytes: normal, colour, uv, 28 unused bytes, position.
constexpr size_t kRigidVertexSize = 64;
constexpr size_t kRigidPositionOffset = 52;
// CODBO_VERTEX_EX, 67 bytes and 4 per extra weight: normal, colour, uv, 25 unused bytes, the
// vertex's bone at 49, two unused bytes, the extra weight count at 52, two unused bytes and
// the position at 55.
constexpr size_t kWeightedVertexSize = 67;
constexpr size_t kWeightedBoneOffset = 49;
constexpr size_t kWeightCountOffset = 52;
constexpr size_t kWeightedPositionOffset = 55;
constexpr size_t kWeightEntrySize = 4;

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
    // Every mesh needs its counts and an empty bone list at least.
    if (!r.fits(count, codbo::kSmallestMeshBlock)) return Failed(kCannotDecode);
    meshCount = count;
    meshes.resize(count);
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
    Status vertices =
        rigid ? ReadRigidVertices(r, mesh, groups.lastBone, skeleton) : ReadWeightedVertices(r, mesh);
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

Status CXmodelCoDBOSurface::ReadWeightedVertices(ByteReader& r, XmodelMesh& mesh) {
    mesh.rigidBone = -1;
    size_t lastGood = r.pos(); // a short first vertex counts from before the unused uint16
    r.u16();                   // not used
    for (int i = 0; i < mesh.vertexCount; ++i) {
        if (r.remaining() < codbo::kWeightedVertexSize) return Failed(LastGoodRead(lastGood));
        uint8_t record[codbo::kWeightedVertexSize];
        r.bytes(record, sizeof record);
        XmodelVertex& v = mesh.vertices.emplace_back();
        ReadRecord(record, codbo::kWeightedPositionOffset, v);
        v.bone = record[codbo::kWeightedBoneOffset];
        lastGood = r.pos();
        // Extra weights that run past the end leave nothing more to read: decoding stops at
        // the next vertex, or at the triangles after the last one.
        size_t extra = size_t(record[codbo::kWeightCountOffset]) * codbo::kWeightEntrySize;
        if (extra > r.remaining())
            return Failed(i + 1 < mesh.vertexCount ? LastGoodRead(lastGood) : std::string(kCannotDecode));
        ReadExtraWeights(r, v, record[codbo::kWeightCountOffset]);
    }
    return {};
}

} // namespace corvane
