#pragma once
// Pieces of the mesh files that several generations share.

#include "ByteReader.h"
#include "Xmodel.h"

#include <cstdint>
#include <cstring>

namespace corvane {

// Normal, colour and texture coordinates: the first 24 bytes of the vertex records of
// versions 20, 25 and 62.
inline void ReadNormalColourUv(ByteReader& r, XmodelVertex& v) {
    for (float& n : v.normal)
        n = r.f32();
    v.colour = r.u32();
    for (float& t : v.uv)
        t = r.f32();
}

// A rigid vertex record of versions 25 and 62, 60 bytes: normal, colour, texture coordinates,
// 24 unused bytes, position; read from bytes already found to be in the file.
inline constexpr size_t kRigidVertexRecordSize = 60;
inline void DecodeRigidVertexRecord(const uint8_t* record, XmodelVertex& v) {
    std::memcpy(v.normal, record, sizeof v.normal); // little-endian host, as ByteReader
    std::memcpy(&v.colour, record + 12, sizeof v.colour);
    std::memcpy(v.uv, record + 16, sizeof v.uv);
    std::memcpy(v.position, record + 48, sizeof v.position);
}

// The bone-group list of versions 25 and 62: a count; while it is not 0, a bone index and the
// next count.
struct BoneGroups {
    uint16_t firstCount = 0;
    uint16_t lastBone = 0;    // 0 when the list is empty
    uint32_t largestBone = 0; // to check every index against the skeleton
    bool any = false;
};

inline BoneGroups ReadBoneGroups(ByteReader& r) {
    BoneGroups groups;
    groups.firstCount = r.u16();
    for (uint16_t count = groups.firstCount; count != 0;) {
        groups.lastBone = r.u16();
        groups.any = true;
        if (groups.lastBone > groups.largestBone) groups.largestBone = groups.lastBone;
        count = r.u16();
    }
    return groups;
}

// The triangle list of versions 20, 25 and 62: one face list of 3 indices per triangle.
// False when the file holds fewer.
inline bool ReadTriangles(ByteReader& r, XmodelMesh& mesh, uint16_t triangleCount) {
    constexpr size_t kTriangleSize = 6;
    if (!r.fits(triangleCount, kTriangleSize)) return false;
    mesh.faceListCount = 1;
    mesh.faceLists.resize(1);
    XmodelFaceList& faces = mesh.faceLists[0];
    faces.triangleCount = triangleCount;
    faces.indices.resize(size_t(triangleCount) * 3);
    r.bytes(faces.indices.data(), faces.indices.size() * sizeof(uint16_t));
    return true;
}

// The largest of the indices (0 for none): eight at a time where the compiler offers vectors,
// since every index of every mesh read passes here.
inline uint16_t LargestIndex(const std::vector<uint16_t>& indices) {
    size_t i = 0;
    uint16_t largest = 0;
#if defined(__GNUC__)
    typedef uint16_t Eight __attribute__((vector_size(16)));
    Eight most = {};
    for (; i + 8 <= indices.size(); i += 8) {
        Eight next;
        std::memcpy(&next, indices.data() + i, sizeof next);
        most = most > next ? most : next;
    }
    for (int k = 0; k < 8; ++k)
        largest = most[k] > largest ? most[k] : largest;
#endif
    for (; i < indices.size(); ++i)
        largest = indices[i] > largest ? indices[i] : largest;
    return largest;
}

// Whether every index of the mesh's face lists names one of its vertices.
inline bool IndicesWithinVertices(const XmodelMesh& mesh) {
    for (const XmodelFaceList& list : mesh.faceLists)
        if (!list.indices.empty() && LargestIndex(list.indices) >= mesh.vertices.size()) return false;
    return true;
}

// A weighted vertex's extra weights (versions 25 and 62): per entry a uint16 bone and a
// uint16 weight in 65536ths. The first three are kept; a version 62 file may list more.
inline void ReadExtraWeights(ByteReader& r, XmodelVertex& v, unsigned count) {
    constexpr unsigned kKept = sizeof v.extraBones / sizeof v.extraBones[0];
    v.extraWeightCount = static_cast<uint8_t>(count < kKept ? count : kKept);
    for (unsigned w = 0; w < count; ++w) {
        const uint16_t bone = r.u16();
        const float weight = r.u16() / 65536.0f;
        if (w >= kKept) continue;
        v.extraBones[w] = bone;
        v.extraWeights[w] = weight;
    }
}

inline void AddPosition(XmodelVertex& v, const float offset[3]) {
    for (int c = 0; c < 3; ++c)
        v.position[c] += offset[c];
}

} // namespace corvane
