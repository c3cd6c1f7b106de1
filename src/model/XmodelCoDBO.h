#pragma once
// Version 62 models (CoD BO): descriptor with three names, skeleton hit boxes, and mesh files
// whose decoder tells the user exactly where a file went wrong.

#include "ItemList.h"
#include "Xmodel.h"

#include <span>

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

  private:
    Status DecodeMesh(ByteReader& file, int k, const XmodelSkeleton& skeleton, const ItemList& items);
    Status ReadRigidVertices(ByteReader& file, XmodelMesh& mesh, uint16_t bone,
                             const XmodelSkeleton& skeleton);
    Status ReadWeightedVertices(ByteReader& file, XmodelMesh& mesh);
    // Shows text as a message and fails with it.
    Error Failed(const std::string& text) const;
};

} // namespace corvane
