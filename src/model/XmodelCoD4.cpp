#include "XmodelCoD4.h"

#include "ByteReader.h"
#include "MeshRecords.h"
#include "Text.h"

namespace corvane {

// The version 25 file layout.
namespace cod4 {

// Descriptor: version, a flags byte, the bounds, the physics preset name (and for CoD5 the
// constraints name), then the LOD table.
// Mesh block: three unused bytes, vertex and triangle counts, the bone-group list ended by a
// zero count, then the vertices and the triangles.
constexpr size_t kMeshUnusedBytes = 3;
constexpr size_t kSmallestMeshBlock = kMeshUnusedBytes + 2 + 2 + 2;
// Vertices: normal, colour and uv, 24 unused bytes, then for a rigid mesh the position (60
// bytes); for a weighted one the extra weight count, the bone, an unused byte, the position
// and 4 bytes per extra weight (63 bytes and the weights).
constexpr size_t kUnusedVertexBytes = 24;
constexpr size_t kRigidVertexSize = 60;
constexpr size_t kWeightedVertexSize = 63;
constexpr int kMaxExtraWeights = 3;

// Nothing in a descriptor says whether CoD5 wrote it (one name more after the physics preset);
// the LOD table that follows makes sense in one layout only. Distances past this are bytes of a
// name read as a number.
constexpr float kLargestLodDistance = 1e7f;
constexpr size_t kHitBoxSize = 24;

} // namespace cod4

namespace {

bool IsPrintableName(const std::string& name) {
    for (unsigned char c : name)
        if (c < 0x20 || c >= 0x7f) return false;
    return true;
}

// Whether the descriptor's bytes from r's position on read as its LOD table: four entries of a
// distance and a printable name, the used ones first; a collision LOD of -1 or one of them,
// collision pieces and one material list per used LOD within the file, and after them only
// whole hit boxes.
bool LodTableMakesSense(ByteReader r) {
    int used = 0;
    bool unusedSeen = false;
    for (int entry = 0; entry < 4; ++entry) {
        const float distance = r.f32();
        if (!(distance >= 0 && distance <= cod4::kLargestLodDistance)) return false;
        const std::string name = r.name62();
        if (!IsPrintableName(name)) return false;
        if (name.empty()) {
            unusedSeen = true;
        } else {
            if (unusedSeen) return false;
            ++used;
        }
    }
    if (used == 0) return false;
    const int32_t collisionLod = r.i32();
    const uint32_t pieces = r.u32();
    if (collisionLod < -1 || collisionLod >= used) return false;
    if (collisionLod != -1 && SkipCollisionPieces(r, pieces)) return false;
    for (int lod = 0; lod < used; ++lod) {
        const uint16_t count = r.u16();
        if (!r.fits(count, 1)) return false;
        for (uint16_t m = 0; m < count; ++m) {
            const std::string material = r.name62();
            if (material.empty() || !IsPrintableName(material)) return false;
        }
    }
    return !r.overrun() && r.remaining() % cod4::kHitBoxSize == 0;
}

void ReadVertexStart(ByteReader& r, XmodelVertex& v) {
    ReadNormalColourUv(r, v);
    r.skip(cod4::kUnusedVertexBytes);
}

} // namespace

CXmodelCoD4::CXmodelCoD4(uint8_t cod5, const ModelSettings& settings)
    : CXmodel(kVersionCoD4, settings), isCoD5(cod5) {}

CXmodelCoD4::~CXmodelCoD4() = default;

Status CXmodelCoD4::DecodeDescriptorHeader(ByteReader& r) {
    r.u16(); // version
    r.u8();  // flags, not used
    for (float& b : bounds)
        b = r.f32();
    physicsPreset = r.name62();
    readAsCoD5 = isCoD5 || IsCoD5Layout(r);
    if (readAsCoD5) physicsConstraints = r.name62();
    return {};
}

bool CXmodelCoD4::IsCoD5Layout(const ByteReader& afterPreset) {
    if (LodTableMakesSense(afterPreset)) return false;
    ByteReader cod5 = afterPreset;
    cod5.name62(); // the physics constraints name
    return LodTableMakesSense(cod5);
}

std::unique_ptr<CXmodelSurface> CXmodelCoD4::NewSurface() const {
    return std::make_unique<CXmodelCoD4Surface>(settings_);
}

CXmodelCoD4Surface::CXmodelCoD4Surface(const ModelSettings& settings)
    : CXmodelSurface(kVersionCoD4, settings) {}

CXmodelCoD4Surface::~CXmodelCoD4Surface() = default;

Status CXmodelCoD4Surface::Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton) {
    ByteReader r(file);
    if (Status header = ReadMeshFileHeader(r, cod4::kSmallestMeshBlock); !header) return header;
    for (int k = 0; k < meshCount; ++k)
        if (Status mesh = DecodeMesh(r, k, skeleton); !mesh) return mesh;
    return {};
}

Status CXmodelCoD4Surface::DecodeMesh(ByteReader& r, int k, const XmodelSkeleton& skeleton) {
    XmodelMesh& mesh = meshes[k];
    r.skip(cod4::kMeshUnusedBytes);
    mesh.vertexCount = r.u16();
    const uint16_t triangleCount = r.u16();
    const BoneGroups groups = ReadBoneGroups(r);

    // A mesh whose first group holds every vertex belongs to one bone.
    Status vertices = groups.firstCount == mesh.vertexCount
                          ? ReadRigidVertices(r, k, groups.lastBone, skeleton)
                          : ReadWeightedVertices(r, k);
    if (!vertices) return vertices;
    if (!ReadTriangles(r, mesh, triangleCount)) return MeshDamaged(k, "has fewer triangles than it declares");
    if (!IndicesWithinVertices(mesh)) return MeshDamaged(k, "has a triangle corner beyond its vertices");
    mesh.decoded = 1;
    return {};
}

Status CXmodelCoD4Surface::ReadRigidVertices(ByteReader& r, int k, uint16_t bone,
                                             const XmodelSkeleton& skeleton) {
    XmodelMesh& mesh = meshes[k];
    if (bone >= skeleton.boneCount)
        return MeshDamaged(k, "belongs to bone " + std::to_string(bone) + ", which the skeleton lacks");
    if (!r.fits(mesh.vertexCount, cod4::kRigidVertexSize))
        return MeshDamaged(k, "has more vertices than the file holds");
    mesh.rigidBone = bone;
    for (int c = 0; c < 3; ++c)
        mesh.rigidBonePosition[c] = skeleton.bones[bone].position[c];
    mesh.vertices.resize(mesh.vertexCount);
    static_assert(cod4::kRigidVertexSize == kRigidVertexRecordSize);
    const uint8_t* record = r.take(mesh.vertices.size() * cod4::kRigidVertexSize); // fits, as checked
    for (XmodelVertex& v : mesh.vertices) {
        DecodeRigidVertexRecord(record, v);
        record += cod4::kRigidVertexSize;
        if (settings_.placeRigidMeshes) AddPosition(v, mesh.rigidBonePosition);
    }
    return {};
}

Status CXmodelCoD4Surface::ReadWeightedVertices(ByteReader& r, int k) {
    XmodelMesh& mesh = meshes[k];
    mesh.rigidBone = -1;
    r.u16(); // not used
    if (!r.fits(mesh.vertexCount, cod4::kWeightedVertexSize))
        return MeshDamaged(k, "has more vertices than the file holds");
    mesh.vertices.resize(mesh.vertexCount);
    for (XmodelVertex& v : mesh.vertices) {
        ReadVertexStart(r, v);
        uint8_t extraWeights = r.u8();
        v.bone = r.u8();
        r.skip(1);
        for (float& p : v.position)
            p = r.f32();
        if (extraWeights > cod4::kMaxExtraWeights) {
            mesh.tooManyWeights = 1;
            return Fail("The mesh file " + Printable(path) + " has a vertex with more than 3 extra weights.");
        }
        ReadExtraWeights(r, v, extraWeights);
    }
    return {};
}

} // namespace corvane
