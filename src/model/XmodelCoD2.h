#pragma once
// Version 20 models (CoD2): descriptor, skeleton hit boxes and mesh files. Mesh positions are
// stored relative to their bone.

#include "ItemList.h"
#include "Xmodel.h"

#include <span>

namespace corvane {

class CXmodelCoD2 : public CXmodel {
  public:
    explicit CXmodelCoD2(const ModelSettings& settings = {});
    ~CXmodelCoD2() override;

  protected:
    Status DecodeDescriptorHeader(ByteReader& file) override;
    std::unique_ptr<CXmodelSurface> NewSurface() const override;
};

class CXmodelCoD2Surface : public CXmodelSurface {
  public:
    explicit CXmodelCoD2Surface(const ModelSettings& settings = {});
    ~CXmodelCoD2Surface() override;

    Status Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton) override;

  private:
    Status DecodeMesh(ByteReader& file, int k, const XmodelSkeleton& skeleton, const ItemList& items);
    Status ReadRigidVertices(ByteReader& file, int k, uint16_t bone, const XmodelSkeleton& skeleton);
    Status ReadWeightedVertices(ByteReader& file, int k, const XmodelSkeleton& skeleton);
};

} // namespace corvane
