/*
 * Splits each face list into separate corner triples in list order; a repeated corner drops a
 * triangle only in strips, not in triangle lists.
 */
#include "MeshTriangles.h"

namespace corvane {

std::vector<std::array<uint16_t, 3>> TrianglesOf(const XmodelMesh& mesh, bool strips) {
    std::vector<std::array<uint16_t, 3>> triangles;
    for (const XmodelFaceList& list : mesh.faceLists) {
        const std::vector<uint16_t>& s = list.indices;
        if (!strips) {
            for (size_t t = 0; t + 2 < s.size(); t += 3)
                triangles.push_back({s[t], s[t + 1], s[t + 2]});
            continue;
        }
        for (size_t j = 2; j < s.size(); ++j) {
            // The strip 5, 6, 7, 8 gives (5, 6, 7) and (7, 6, 8).
            const uint16_t i0 = s[j - 2], i1 = s[j - 1], i2 = s[j];
            if (i0 == i1 || i0 == i2 || i1 == i2) continue;
            if (j % 2 == 0)
                triangles.push_back({i0, i1, i2});
            else
                triangles.push_back({i1, i0, i2});
        }
    }
    return triangles;
}

} // namespace corvane
