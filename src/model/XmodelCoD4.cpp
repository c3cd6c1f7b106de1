#include "XmodelCoD4.h"

#include "ByteReader.h"
#include "MeshRecords.h"

namespace corvane {

namespace {

constexpr int kVersion = 25;
constexpr int kLodSlots = 4;
// Mesh block: three unused header bytes, vertex and triangle counts, a bone-group list
// ended by a zero count, then the vertices and the triangles.
constexpr size_t kMeshHeaderSize = 3;
constexpr size_t kSmallestMeshBlock = kMeshHeaderSize + 2 + 2 + 2;
constexpr size_t kRigidVertexSize = 60;
constexpr size_t kWeightedVertexSize = 63;
constexpr size_t kUnusedVertexFloats = 24;
constexpr size_t kWeightEntrySize = 4;
constexpr int kMaxExtraWeights = 3;

void ReadVertexStart(ByteReader& r, XmodelVertex& v) {
    ReadNormalColourUv(r, v);
    r.skip(kUnusedVertexFloats);
}

} // namespace

CXmodelCoD4::CXmodelCoD4(uint8_t cod5, const ModelSettings& settings) : CXmodel(settings), isCoD5(cod5) {
    previewKind_ = 3;
}

CXmodelCoD4::~CXmodelCoD4() = default;

bool CXmodelCoD4::LoadDescriptor() {
    auto file = DescriptorBytes(kVersion);
    return file && DecodeDescriptor(*file);
}

bool CXmodelCoD4::DecodeDescriptor(std::span<const uint8_t> file) {
    ByteReader r(file);
    r.u16(); // version
    r.u8();  // flags, not used
    for (float& b : bounds)
        b = r.f32();
    physicsPreset = r.name62();
    if (isCoD5) physicsConstraints = r.name62();
    return ReadLodTable(r, kLodSlots);
}

void CXmodelCoD4::LoadParts() {
    CXmodel::LoadParts();
    ReadHitBoxes();
}

bool CXmodelCoD4::LoadSurfaces(int lod, bool forPreview) {
    return LoadSurfacesOf<CXmodelCoD4Surface>(lod, forPreview);
}

CXmodelCoD4Surface::~CXmodelCoD4Surface() = default;

bool CXmodelCoD4Surface::DecodeSurfaces(const XmodelSkeleton& skeleton) {
    auto file = ReadOwnFile();
    return file && Decode(*file, skeleton);
}

bool CXmodelCoD4Surface::Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton) {
    ByteReader r(file);
    if (!ReadMeshFileHeader(r, kVersion, kSmallestMeshBlock)) return false;
    const int count = meshCount;

    for (int k = 0; k < count; ++k) {
        XmodelMesh& mesh = meshes[k];
        r.skip(kMeshHeaderSize);
        uint16_t vertexCount = r.u16();
        uint16_t triangleCount = r.u16();
        mesh.vertexCount = vertexCount;

        const BoneGroups groups = ReadBoneGroups(r);
        const uint16_t lastBone = groups.lastBone;
        if (groups.firstCount == vertexCount) {
            if (lastBone >= skeleton.boneCount)
                return MeshDamaged(k, "belongs to bone " + std::to_string(lastBone) +
                                          ", which the skeleton lacks");
            if (!r.fits(vertexCount, kRigidVertexSize))
                return MeshDamaged(k, "has more vertices than the file holds");
            mesh.rigidBone = lastBone;
            const float* bonePosition = skeleton.bones[lastBone].position;
            for (int c = 0; c < 3; ++c)
                mesh.rigidBonePosition[c] = bonePosition[c];
            mesh.vertices.resize(vertexCount);
            for (XmodelVertex& v : mesh.vertices) {
                ReadVertexStart(r, v);
                for (float& p : v.position)
                    p = r.f32();
                if (settings_.placeRigidMeshes) AddPosition(v, mesh.rigidBonePosition);
            }
        } else {
            mesh.rigidBone = -1;
            r.u16(); // not used
            if (!r.fits(vertexCount, kWeightedVertexSize))
                return MeshDamaged(k, "has more vertices than the file holds");
            mesh.vertices.resize(vertexCount);
            for (XmodelVertex& v : mesh.vertices) {
                ReadVertexStart(r, v);
                uint8_t extraWeights = r.u8();
                v.bone = r.u8();
                r.skip(1);
                for (float& p : v.position)
                    p = r.f32();
                if (extraWeights > kMaxExtraWeights) {
                    mesh.tooManyWeights = 1;
                    SetFailure("The mesh file " + path + " has a vertex with more than 3 extra weights.");
                    return false;
                }
                r.skip(extraWeights * kWeightEntrySize);
            }
        }

        if (!ReadTriangles(r, mesh, triangleCount))
            return MeshDamaged(k, "has fewer triangles than it declares");
        mesh.decoded = 1;
    }
    return true;
}

} // namespace corvane
