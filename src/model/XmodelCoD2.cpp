#include "XmodelCoD2.h"

#include "ByteReader.h"
#include "MeshRecords.h"
#include "Text.h"

#include <cstdio>

namespace corvane {

// The version 20 file layout.
namespace cod2 {

// Descriptor: version and a flags byte, passed over, the bounds, then the LOD table.
constexpr size_t kDescriptorHeaderSize = 3;
// Mesh block: a header byte, vertex and triangle counts, the owning bone (0xFFFF: weighted),
// for weighted meshes an unused uint16, then the vertices and the triangles.
constexpr uint16_t kWeighted = 0xffff;
constexpr size_t kSmallestMeshBlock = 1 + 2 + 2 + 2;
// Vertices: normal, colour and uv, 24 unused bytes, then for a rigid mesh the position (60
// bytes); for a weighted one the extra weight count, the bone, an unused byte, the position
// (63 bytes), then 16 bytes per extra weight and a final byte.
constexpr size_t kUnusedVertexBytes = 24;
constexpr size_t kRigidVertexSize = 60;
constexpr size_t kWeightedVertexSize = 63;
constexpr size_t kWeightEntrySize = 16; // the byte at offset 1 names a bone
constexpr int kMaxExtraWeights = 3;

} // namespace cod2

namespace {

std::string BoneName(const XmodelSkeleton& skeleton, unsigned bone) {
    return bone < skeleton.bones.size() ? skeleton.bones[bone].name : std::string();
}

// Reads a weighted vertex's extra weights and its final byte, and tells the diagnostic
// channel which bones the vertex is weighted to.
std::string ReadExtraWeights(ByteReader& r, int vertex, const XmodelVertex& v, int count,
                             const XmodelSkeleton& skeleton) {
    std::string text = "Vertex " + std::to_string(vertex) +
                       " is assigned to bone: " + BoneName(skeleton, static_cast<uint16_t>(v.bone)) + "\n";
    for (int w = 0; w < count; ++w) {
        uint8_t entry[cod2::kWeightEntrySize];
        r.bytes(entry, sizeof entry);
        text += "\t and is weighted to bone: " + BoneName(skeleton, entry[1]) + "\n";
    }
    uint8_t finalByte = r.u8();
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", finalByte);
    return text + "\t and the final byte == " + std::to_string(finalByte) + " = 0x" + hex + "\n";
}

// Positions are relative to their bone; bone 0 and bones outside the skeleton move nothing.
void MoveToBone(XmodelVertex& v, unsigned bone, const XmodelSkeleton& skeleton) {
    if (bone != 0 && bone < skeleton.bones.size()) AddPosition(v, skeleton.bones[bone].position);
}

void ReadVertexStart(ByteReader& r, XmodelVertex& v) {
    ReadNormalColourUv(r, v);
    r.skip(cod2::kUnusedVertexBytes);
}

} // namespace

CXmodelCoD2::CXmodelCoD2(const ModelSettings& settings) : CXmodel(kVersionCoD2, settings) {}

CXmodelCoD2::~CXmodelCoD2() = default;

Status CXmodelCoD2::DecodeDescriptorHeader(ByteReader& r) {
    r.skip(cod2::kDescriptorHeaderSize);
    for (float& b : bounds)
        b = r.f32();
    return {};
}

std::unique_ptr<CXmodelSurface> CXmodelCoD2::NewSurface() const {
    return std::make_unique<CXmodelCoD2Surface>(settings_);
}

CXmodelCoD2Surface::CXmodelCoD2Surface(const ModelSettings& settings)
    : CXmodelSurface(kVersionCoD2, settings) {}

CXmodelCoD2Surface::~CXmodelCoD2Surface() = default;

Status CXmodelCoD2Surface::Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton) {
    ByteReader r(file);
    if (Status header = ReadMeshFileHeader(r, cod2::kSmallestMeshBlock); !header) return header;
    const ItemList items = LoadItemList(settings_.itemListPath);
    for (int k = 0; k < meshCount; ++k)
        if (Status mesh = DecodeMesh(r, k, skeleton, items); !mesh) return mesh;
    return {};
}

Status CXmodelCoD2Surface::DecodeMesh(ByteReader& r, int k, const XmodelSkeleton& skeleton,
                                      const ItemList& items) {
    XmodelMesh& mesh = meshes[k];
    mesh.rigidBone = -1;
    mesh.itemMark = IsItem(items, path, k);
    r.u8();
    mesh.vertexCount = r.u16();
    const uint16_t triangleCount = r.u16();
    const uint16_t owner = r.u16();

    Status vertices = owner == cod2::kWeighted ? ReadWeightedVertices(r, k, skeleton)
                                               : ReadRigidVertices(r, k, owner, skeleton);
    if (!vertices) return vertices;
    if (!ReadTriangles(r, mesh, triangleCount)) return MeshDamaged(k, "has fewer triangles than it declares");
    if (!IndicesWithinVertices(mesh)) return MeshDamaged(k, "has a triangle corner beyond its vertices");
    mesh.decoded = 1;
    return {};
}

Status CXmodelCoD2Surface::ReadRigidVertices(ByteReader& r, int k, uint16_t owner,
                                             const XmodelSkeleton& skeleton) {
    XmodelMesh& mesh = meshes[k];
    if (owner < skeleton.bones.size()) {
        mesh.rigidBone = owner;
        for (int c = 0; c < 3; ++c)
            mesh.rigidBonePosition[c] = skeleton.bones[owner].position[c];
    }
    if (!r.fits(mesh.vertexCount, cod2::kRigidVertexSize))
        return MeshDamaged(k, "has fewer vertices than it declares");
    mesh.vertices.resize(mesh.vertexCount);
    for (XmodelVertex& v : mesh.vertices) {
        ReadVertexStart(r, v);
        for (float& p : v.position)
            p = r.f32();
        MoveToBone(v, owner, skeleton);
    }
    return {};
}

Status CXmodelCoD2Surface::ReadWeightedVertices(ByteReader& r, int k, const XmodelSkeleton& skeleton) {
    XmodelMesh& mesh = meshes[k];
    r.u16(); // not used
    if (!r.fits(mesh.vertexCount, cod2::kWeightedVertexSize))
        return MeshDamaged(k, "has more vertices than the file holds");
    mesh.vertices.resize(mesh.vertexCount);
    for (int i = 0; i < mesh.vertexCount; ++i) {
        XmodelVertex& v = mesh.vertices[i];
        ReadVertexStart(r, v);
        uint8_t extraWeights = r.u8();
        v.bone = r.u8();
        r.skip(1);
        for (float& p : v.position)
            p = r.f32();
        if (extraWeights > cod2::kMaxExtraWeights) {
            mesh.tooManyWeights = 1;
            return Fail("The mesh file " + Printable(path) + " has a vertex with more than 3 extra weights.");
        }
        if (extraWeights) settings_.report().Diagnostic(ReadExtraWeights(r, i, v, extraWeights, skeleton));
        MoveToBone(v, static_cast<unsigned>(v.bone), skeleton);
    }
    return {};
}

} // namespace corvane
