#include "XmodelCoDBO.h"

#include "ByteReader.h"
#include "ItemList.h"
#include "MeshRecords.h"

#include <algorithm>
#include <cstdio>

namespace corvane {

namespace {

constexpr int kVersion = 62;
constexpr int kLodSlots = 4;
constexpr size_t kUnusedAfterFlags = 3;
constexpr size_t kUnusedAfterNames = 4;

// Mesh block: three unused bytes, vertex and triangle counts, the bone-group list, the
// vertices and the triangles. The file ends exactly after the last mesh.
constexpr size_t kHeaderSize = 4;
constexpr size_t kSmallestMeshBlock = 3 + 2 + 2 + 2;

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

CXmodelCoDBO::CXmodelCoDBO(const ModelSettings& settings) : CXmodel(settings) {
    previewKind_ = 4;
}

CXmodelCoDBO::~CXmodelCoDBO() = default;

bool CXmodelCoDBO::LoadDescriptor() {
    auto file = DescriptorBytes(kVersion);
    return file && DecodeDescriptor(*file);
}

bool CXmodelCoDBO::DecodeDescriptor(std::span<const uint8_t> file) {
    ByteReader r(file);
    r.u16(); // version
    r.u8();  // flags, not used
    r.skip(kUnusedAfterFlags);
    for (float& b : bounds)
        b = r.f32();
    physicsPreset = r.name62();
    physicsConstraints = r.name62();
    boSpecific = r.name62();
    r.skip(kUnusedAfterNames);
    return ReadLodTable(r, kLodSlots);
}

void CXmodelCoDBO::LoadParts() {
    CXmodel::LoadParts();
    ReadHitBoxes();
}

bool CXmodelCoDBO::LoadSurfaces(int lod, bool forPreview) {
    return LoadSurfacesOf<CXmodelCoDBOSurface>(lod, forPreview);
}

CXmodelCoDBOSurface::~CXmodelCoDBOSurface() = default;

bool CXmodelCoDBOSurface::DecodeSurfaces(const XmodelSkeleton& skeleton) {
    auto file = isOpen ? ReadOwnFile() : std::nullopt;
    if (!file) {
        SetFailure(kCannotOpen);
        settings_.report().Message(kCannotOpen);
        return false;
    }
    return Decode(*file, skeleton);
}

bool CXmodelCoDBOSurface::Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton) {
    auto fail = [this](const std::string& text) {
        SetFailure(text);
        settings_.report().Message(text);
        return false;
    };
    ByteReader r(file);
    if (r.remaining() < 2) return fail(kCannotDecode);
    if (r.u16() != kVersion) return fail(kNotCoDBO);
    uint16_t count = r.u16();
    FreeMeshes();
    // Every mesh needs its counts and an empty bone list at least.
    if (!r.fits(count, kSmallestMeshBlock)) return fail(kCannotDecode);
    meshCount = count;
    meshes.resize(count);
    const ItemList items = LoadItemList(settings_.itemListPath);
    const size_t boneCount = skeleton.bones.size();
    size_t decodedEnd = kHeaderSize;
    // A skip of extra weights beyond the end leaves the stream failed: every later read fails.
    bool failed = false;

    for (int k = 0; k < count; ++k) {
        XmodelMesh& mesh = meshes[k];
        mesh.itemMark = IsItem(items, path, k);
        r.skip(3);
        uint16_t vertexCount = r.u16();
        uint16_t triangleCount = r.u16();
        mesh.vertexCount = vertexCount;
        mesh.triangleCount = triangleCount;

        const BoneGroups groups = ReadBoneGroups(r);
        if (groups.any && groups.largestBone >= boneCount) return fail(kCannotDecode);
        if (r.overrun()) return fail(kCannotDecode);
        const bool rigid = groups.firstCount == vertexCount;
        // Vertices are kept only as far as the file holds them, however many the mesh claims.
        mesh.vertices.reserve(std::min<size_t>(vertexCount, r.remaining() / kRigidVertexSize + 1));

        size_t lastGood = r.pos();
        if (rigid) {
            // A rigid mesh with no bone list names no bone: it is taken as bone 0's.
            mesh.rigidBone = groups.lastBone;
            if (groups.lastBone < boneCount)
                for (int c = 0; c < 3; ++c)
                    mesh.rigidBonePosition[c] = skeleton.bones[groups.lastBone].position[c];
            for (int i = 0; i < vertexCount; ++i) {
                if (failed || r.remaining() < kRigidVertexSize) return fail(LastGoodRead(lastGood));
                uint8_t record[kRigidVertexSize];
                r.bytes(record, sizeof record);
                XmodelVertex& v = mesh.vertices.emplace_back();
                ReadRecord(record, kRigidPositionOffset, v);
                if (settings_.placeRigidMeshes) AddPosition(v, mesh.rigidBonePosition);
                lastGood = r.pos();
            }
        } else {
            mesh.rigidBone = -1;
            r.u16(); // not used
            for (int i = 0; i < vertexCount; ++i) {
                if (failed || r.remaining() < kWeightedVertexSize) return fail(LastGoodRead(lastGood));
                uint8_t record[kWeightedVertexSize];
                r.bytes(record, sizeof record);
                XmodelVertex& v = mesh.vertices.emplace_back();
                ReadRecord(record, kWeightedPositionOffset, v);
                v.bone = record[kWeightedBoneOffset];
                lastGood = r.pos();
                size_t extra = size_t(record[kWeightCountOffset]) * kWeightEntrySize;
                if (extra > r.remaining()) failed = true;
                r.skip(extra);
            }
        }

        if (failed || !ReadTriangles(r, mesh, triangleCount)) return fail(kCannotDecode);
        mesh.decoded = 1;
        decodedEnd = r.pos();
    }
    if (decodedEnd != file.size()) return fail(NotAllDecoded(decodedEnd, file.size()));
    return true;
}

} // namespace corvane
