#pragma once
// The triangles of a loaded mesh, whatever its generation stores.

#include "model/MeshRecords.h"

#include <array>
#include <cstdint>
#include <vector>

namespace corvane {

// A mesh's triangles: its triangle list, or for version 14 its strips, where every index after
// the second closes a triangle with the two before it, the winding turning over from one to the
// next, and triangles with a repeated corner are left out.
std::vector<std::array<uint16_t, 3>> TrianglesOf(const XmodelMesh& mesh, bool strips);

} // namespace corvane
