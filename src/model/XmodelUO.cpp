#include "XmodelUO.h"

#include "ByteReader.h"
#include "MeshRecords.h"
#include "PreviewRenderer.h"

namespace corvane {

namespace {

constexpr int kVersion = 14;
constexpr int kLodSlots = 3;
constexpr size_t kUnusedBounds = 24; // stored, but not kept for version 14

// Mesh header: an unused byte, the vertex count, an unused uint16, the face list count and
// the bone index (0xFFFF: a weighted mesh). Weighted meshes then give the count of their
// 18-byte trailer records.
constexpr uint16_t kWeighted = 0xffff;
constexpr size_t kMeshHeaderSize = 1 + 2 + 2 + 2 + 2;
constexpr size_t kTrailerRecordSize = 18;
// Vertices: normal, uv, position (32 bytes); weighted ones have a weight word and the bone
// between uv and position (36 bytes), and 4 more bytes when the weight word is not 0.
constexpr size_t kRigidVertexSize = 32;
constexpr size_t kWeightedVertexSize = 36;
constexpr size_t kWeightTrailerSize = 4;

void ReadNormalUv(ByteReader& r, XmodelVertex& v) {
    for (float& n : v.normal)
        n = r.f32();
    for (float& t : v.uv)
        t = r.f32();
}

} // namespace

CXmodelUO::CXmodelUO(const ModelSettings& settings) : CXmodel(settings) {
    previewKind_ = 1;
}

CXmodelUO::~CXmodelUO() = default;

bool CXmodelUO::LoadDescriptor() {
    auto file = DescriptorBytes(kVersion);
    return file && DecodeDescriptor(*file);
}

bool CXmodelUO::DecodeDescriptor(std::span<const uint8_t> file) {
    ByteReader r(file);
    r.u16(); // version
    r.skip(kUnusedBounds);
    return ReadLodTable(r, kLodSlots);
}

bool CXmodelUO::LoadSurfaces(int lod, bool forPreview) {
    surfaceObject.reset();
    loadedMeshes = {};
    loadedMeshCount = 0;
    if (lod < 0 || lod > 2 || lod >= lodCount) {
        SetFailure("The model has no LOD " + std::to_string(lod) + ".");
        return false;
    }
    auto surface = std::make_unique<CXmodelUOSurface>(settings_);
    if (!surface->Open(SurfsFolder(*this), lods[lod].meshFileName)) {
        SetFailure("The mesh file " + surface->path + " is missing.");
        return false;
    }
    surfaceObject = std::move(surface);
    // The decoder's answer is not needed: a mesh file it cannot read leaves no meshes.
    static_cast<CXmodelUOSurface&>(*surfaceObject).DecodeSurfaces(skeleton);
    auto decoded = surfaceObject->GetMeshes(loadedMeshCount);
    loadedMeshes = decoded;
    if (loadedMeshCount == 0) {
        SetFailure(surfaceObject->failure().empty()
                       ? "The mesh file " + surfaceObject->path + " holds no mesh."
                       : surfaceObject->failure());
        return false;
    }
    decoded[0].lod = lod;
    if (forPreview && renderer()) {
        renderer()->SetImageFolder(folder);
        renderer()->SetMeshes(loadedMeshes, lods);
        renderer()->SetSkeleton(skeleton);
    }
    return true;
}

CXmodelUOSurface::~CXmodelUOSurface() = default;

bool CXmodelUOSurface::DecodeSurfaces(const XmodelSkeleton& skeleton) {
    if (!isOpen || version != kVersion) return false;
    auto file = ReadOwnFile();
    return file && Decode(*file, skeleton);
}

bool CXmodelUOSurface::Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton) {
    // A damaged file leaves no meshes, so the LOD does not load.
    auto damaged = [this](int mesh, const std::string& what) {
        FreeMeshes();
        return MeshDamaged(mesh, what);
    };
    ByteReader r(file);
    r.u16(); // version
    uint16_t count = r.u16();
    FreeMeshes();
    if (!r.fits(count, kMeshHeaderSize)) return damaged(0, "and those after it run past the end");
    meshCount = count;
    meshes.resize(count);
    const size_t boneCount = skeleton.bones.size();
    // Positions are relative to their bone; bone 0 and bones outside the skeleton move nothing.
    auto moveToBone = [&](XmodelVertex& v, unsigned bone) {
        if (bone != 0 && bone < boneCount) AddPosition(v, skeleton.bones[bone].position);
    };

    for (int k = 0; k < count; ++k) {
        XmodelMesh& mesh = meshes[k];
        r.u8();
        uint16_t vertexCount = r.u16();
        r.u16();
        uint16_t faceListCount = r.u16();
        uint16_t bone = r.u16();
        mesh.vertexCount = vertexCount;
        mesh.faceListCount = faceListCount;
        const bool weighted = bone == kWeighted;
        uint32_t trailerRecords = weighted ? r.u32() : 0;

        // Every face list has at least its count byte.
        if (!r.fits(faceListCount, 1)) return damaged(k, "has more face lists than the file holds");
        mesh.faceLists.resize(faceListCount);
        for (XmodelFaceList& list : mesh.faceLists) {
            // A triangle strip: the count is the number of indices.
            list.triangleCount = r.u8();
            list.indices.resize(list.triangleCount);
            r.bytes(list.indices.data(), list.indices.size() * sizeof(uint16_t));
        }

        if (!r.fits(vertexCount, weighted ? kWeightedVertexSize : kRigidVertexSize))
            return damaged(k, "has more vertices than the file holds");
        mesh.vertices.resize(vertexCount);
        for (XmodelVertex& v : mesh.vertices) {
            ReadNormalUv(r, v);
            if (weighted) {
                uint16_t weightWord = r.u16();
                uint16_t vertexBone = r.u16();
                for (float& p : v.position)
                    p = r.f32();
                if (weightWord != 0) r.skip(kWeightTrailerSize);
                moveToBone(v, vertexBone);
            } else {
                for (float& p : v.position)
                    p = r.f32();
                moveToBone(v, bone);
            }
        }
        if (weighted) r.skip(uint64_t(trailerRecords) * kTrailerRecordSize);
        mesh.decoded = 1;
    }
    return true;
}

} // namespace corvane
