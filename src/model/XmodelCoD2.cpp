#include "XmodelCoD2.h"

#include "ByteReader.h"
#include "ItemList.h"
#include "MeshRecords.h"

#include <cstdio>

namespace corvane {

namespace {

constexpr int kVersion = 20;
constexpr int kLodSlots = 4;
constexpr size_t kDescriptorHeader = 3; // version and flags, passed over
// Mesh block: a header byte, vertex and triangle counts, the owning bone (0xFFFF: weighted),
// for weighted meshes an unused uint16, then the vertices and the triangles.
constexpr uint16_t kWeighted = 0xffff;
constexpr size_t kSmallestMeshBlock = 1 + 2 + 2 + 2;
constexpr size_t kRigidVertexSize = 60;
constexpr size_t kWeightedVertexSize = 63;
constexpr size_t kUnusedVertexBytes = 24;
constexpr size_t kWeightEntrySize = 16; // the byte at offset 1 names a bone
constexpr int kMaxExtraWeights = 3;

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
        uint8_t entry[kWeightEntrySize];
        r.bytes(entry, sizeof entry);
        text += "\t and is weighted to bone: " + BoneName(skeleton, entry[1]) + "\n";
    }
    uint8_t finalByte = r.u8();
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", finalByte);
    return text + "\t and the final byte == " + std::to_string(finalByte) + " = 0x" + hex + "\n";
}

} // namespace

CXmodelCoD2::CXmodelCoD2(const ModelSettings& settings) : CXmodel(settings) {
    previewKind_ = 2;
}

CXmodelCoD2::~CXmodelCoD2() = default;

bool CXmodelCoD2::LoadDescriptor() {
    auto file = DescriptorBytes(kVersion);
    return file && DecodeDescriptor(*file);
}

bool CXmodelCoD2::DecodeDescriptor(std::span<const uint8_t> file) {
    ByteReader r(file);
    r.skip(kDescriptorHeader);
    for (float& b : bounds)
        b = r.f32();
    return ReadLodTable(r, kLodSlots);
}

void CXmodelCoD2::LoadParts() {
    CXmodel::LoadParts();
    ReadHitBoxes();
}

bool CXmodelCoD2::LoadSurfaces(int lod, bool forPreview) {
    return LoadSurfacesOf<CXmodelCoD2Surface>(lod, forPreview);
}

CXmodelCoD2Surface::~CXmodelCoD2Surface() = default;

bool CXmodelCoD2Surface::DecodeSurfaces(const XmodelSkeleton& skeleton) {
    if (!isOpen || version != kVersion) return false;
    auto file = ReadOwnFile();
    return file && Decode(*file, skeleton);
}

bool CXmodelCoD2Surface::Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton) {
    ByteReader r(file);
    if (!ReadMeshFileHeader(r, kVersion, kSmallestMeshBlock)) return false;
    const int count = meshCount;
    const ItemList items = LoadItemList(settings_.itemListPath);
    const size_t boneCount = skeleton.bones.size();
    // Positions are relative to their bone; bone 0 and bones outside the skeleton move nothing.
    auto moveToBone = [&](XmodelVertex& v, unsigned bone) {
        if (bone != 0 && bone < boneCount) AddPosition(v, skeleton.bones[bone].position);
    };

    for (int k = 0; k < count; ++k) {
        XmodelMesh& mesh = meshes[k];
        mesh.rigidBone = -1;
        mesh.itemMark = IsItem(items, path, k);
        r.u8();
        uint16_t vertexCount = r.u16();
        uint16_t triangleCount = r.u16();
        uint16_t owner = r.u16();
        mesh.vertexCount = vertexCount;

        if (owner == kWeighted) {
            r.u16(); // not used
            if (!r.fits(vertexCount, kWeightedVertexSize))
                return MeshDamaged(k, "has more vertices than the file holds");
            mesh.vertices.resize(vertexCount);
            for (int i = 0; i < vertexCount; ++i) {
                XmodelVertex& v = mesh.vertices[i];
                ReadNormalColourUv(r, v);
                r.skip(kUnusedVertexBytes);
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
                if (extraWeights)
                    settings_.report().Diagnostic(ReadExtraWeights(r, i, v, extraWeights, skeleton));
                moveToBone(v, static_cast<unsigned>(v.bone));
            }
        } else {
            if (owner < boneCount) {
                mesh.rigidBone = owner;
                for (int c = 0; c < 3; ++c)
                    mesh.rigidBonePosition[c] = skeleton.bones[owner].position[c];
            }
            if (!r.fits(vertexCount, kRigidVertexSize))
                return MeshDamaged(k, "has fewer vertices than it declares");
            mesh.vertices.resize(vertexCount);
            for (XmodelVertex& v : mesh.vertices) {
                ReadNormalColourUv(r, v);
                r.skip(kUnusedVertexBytes);
                for (float& p : v.position)
                    p = r.f32();
                moveToBone(v, owner);
            }
        }

        if (!ReadTriangles(r, mesh, triangleCount))
            return MeshDamaged(k, "has fewer triangles than it declares");
        mesh.decoded = 1;
    }
    return true;
}

} // namespace corvane
