#pragma once
// Version 62 models (CoD BO): descriptor with three names, skeleton hit boxes, and mesh files
// whose decoder tells the user exactly where a file went wrong.

#include "ItemList.h"
#include "Xmodel.h"

#include <span>
#include <vector>

namespace corvane {

class CXmodelCoDBO : public CXmodel {
  public:
    explicit CXmodelCoDBO(const ModelSettings& settings = {});
    ~CXmodelCoDBO() override;

  protected:
    Status DecodeDescriptorHeader(ByteReader& file) override;
    std::unique_ptr<CXmodelSurface> NewSurface() const override;
};

class CXmodelCoDBOSurface : public CXmodelSurface {
  public:
    explicit CXmodelCoDBOSurface(const ModelSettings& settings = {});
    ~CXmodelCoDBOSurface() override;

    // Every failure is also shown to the user as a message.
    Status DecodeSurfaces(const XmodelSkeleton& skeleton) override;
    Status Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton) override;

    // What the game keeps for a vertex of a mesh drawn with a tension (wrinkle) material: the
    // triangles that use the vertex and their area at rest, against which it measures how far
    // the skin is stretched or squashed in a pose. Everything here follows from the mesh's
    // positions and triangles; it is kept as the file has it.
    struct TensionVertex {
        static constexpr int kMostTriangles = 10;
        uint8_t triangleCount = 0;               // at most kMostTriangles
        uint16_t triangles[kMostTriangles] = {}; // into the mesh's triangles, the first triangleCount
        float restArea = 0; // the summed cross-product lengths (twice the area) of those triangles
    };
    // One list per mesh, parallel to its vertices; empty for meshes without tension records.
    std::vector<std::vector<TensionVertex>> tension;

  private:
    Status DecodeMesh(ByteReader& file, int k, const XmodelSkeleton& skeleton, const ItemList& items);
    Status ReadRigidVertices(ByteReader& file, XmodelMesh& mesh, uint16_t bone,
                             const XmodelSkeleton& skeleton);
    Status ReadWeightedVertices(ByteReader& file, XmodelMesh& mesh, std::vector<TensionVertex>& tension);
    // Shows text as a message and fails with it.
    Error Failed(const std::string& text) const;
};

} // namespace corvane
