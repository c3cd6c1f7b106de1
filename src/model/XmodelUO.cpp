#include "XmodelUO.h"

#include "ByteReader.h"
#include "MeshRecords.h"
#include "Skeleton.h"

namespace corvane {

// The version 14 file layout.
namespace uo {

// Descriptor: version, the bounds (stored, but not kept for version 14), then the LOD table.
constexpr size_t kUnusedBoundsSize = 24;
// Mesh header: an unused byte, the vertex count, an unused uint16, the face list count and
// the bone index (0xFFFF: a weighted mesh). Weighted meshes then give the count of their
// 18-byte trailer records, which follow the vertices.
constexpr uint16_t kWeighted = 0xffff;
constexpr size_t kMeshHeaderSize = 1 + 2 + 2 + 2 + 2;
constexpr size_t kTrailerRecordSize = 18;
// Vertices: normal, uv, position (32 bytes); weighted ones have a weight word and the bone
// between uv and position (36 bytes), and 4 more bytes when the weight word is not 0.
constexpr size_t kRigidVertexSize = 32;
constexpr size_t kWeightedVertexSize = 36;
constexpr size_t kWeightTrailerSize = 4;

} // namespace uo

namespace {

void ReadNormalUv(ByteReader& r, XmodelVertex& v) {
    for (float& n : v.normal)
        n = r.f32();
    for (float& t : v.uv)
        t = r.f32();
}

// Positions and normals are in their bone's own frame: the game turns them by the bone's
// rotation chained down the skeleton and moves them to where the chain places the bone. Bone 0
// and bones outside the skeleton move nothing.
void MoveToBone(XmodelVertex& v, unsigned bone, const XmodelSkeleton& skeleton) {
    if (bone == 0 || bone >= skeleton.bones.size()) return;
    const XmodelBone& b = skeleton.bones[bone];
    const double position[3] = {v.position[0], v.position[1], v.position[2]};
    const double normal[3] = {v.normal[0], v.normal[1], v.normal[2]};
    double turned[3];
    RotateByQuaternion(b.trueRotation, position, turned);
    for (int c = 0; c < 3; ++c)
        v.position[c] = static_cast<float>(turned[c] + b.truePosition[c]);
    RotateByQuaternion(b.trueRotation, normal, turned);
    for (int c = 0; c < 3; ++c)
        v.normal[c] = static_cast<float>(turned[c]);
}

} // namespace

CXmodelUO::CXmodelUO(const ModelSettings& settings) : CXmodel(kVersionUO, settings) {}

CXmodelUO::~CXmodelUO() = default;

Status CXmodelUO::DecodeDescriptorHeader(ByteReader& r) {
    r.u16(); // version
    r.skip(uo::kUnusedBoundsSize);
    return {};
}

std::unique_ptr<CXmodelSurface> CXmodelUO::NewSurface() const {
    return std::make_unique<CXmodelUOSurface>(settings_);
}

CXmodelUOSurface::CXmodelUOSurface(const ModelSettings& settings) : CXmodelSurface(kVersionUO, settings) {}

CXmodelUOSurface::~CXmodelUOSurface() = default;

Status CXmodelUOSurface::Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton) {
    ByteReader r(file);
    Status decoded = ReadMeshFileHeader(r, uo::kMeshHeaderSize);
    for (int k = 0; decoded && k < meshCount; ++k)
        decoded = DecodeMesh(r, k, skeleton);
    if (!decoded) FreeMeshes();
    return decoded;
}

Status CXmodelUOSurface::DecodeMesh(ByteReader& r, int k, const XmodelSkeleton& skeleton) {
    XmodelMesh& mesh = meshes[k];
    r.u8();
    mesh.vertexCount = r.u16();
    r.u16();
    mesh.faceListCount = r.u16();
    const uint16_t bone = r.u16();
    const bool weighted = bone == uo::kWeighted;
    const uint32_t trailerRecords = weighted ? r.u32() : 0;

    // Face lists are triangle strips: a count byte, then that many indices.
    if (!r.fits(mesh.faceListCount, 1)) return MeshDamaged(k, "has more face lists than the file holds");
    mesh.faceLists.resize(mesh.faceListCount);
    for (XmodelFaceList& list : mesh.faceLists) {
        list.triangleCount = r.u8();
        list.indices.resize(list.triangleCount);
        r.bytes(list.indices.data(), list.indices.size() * sizeof(uint16_t));
    }

    if (!r.fits(mesh.vertexCount, weighted ? uo::kWeightedVertexSize : uo::kRigidVertexSize))
        return MeshDamaged(k, "has more vertices than the file holds");
    mesh.vertices.resize(mesh.vertexCount);
    for (XmodelVertex& v : mesh.vertices) {
        ReadNormalUv(r, v);
        uint16_t vertexBone = bone;
        uint16_t weightWord = 0;
        if (weighted) {
            weightWord = r.u16();
            vertexBone = r.u16();
        }
        for (float& p : v.position)
            p = r.f32();
        if (weightWord != 0) r.skip(uo::kWeightTrailerSize);
        MoveToBone(v, vertexBone, skeleton);
    }
    if (weighted) r.skip(uint64_t(trailerRecords) * uo::kTrailerRecordSize);
    if (!IndicesWithinVertices(mesh)) return MeshDamaged(k, "has a strip corner beyond its vertices");
    mesh.decoded = 1;
    return {};
}

} // namespace corvane
