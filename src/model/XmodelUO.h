#pragma once
// Version 14 models (CoD and CoD:UO): three LODs, triangle-strip meshes with bone-relative
// positions, and textures in the skins folder named directly by the materials.

#include "Xmodel.h"

#include <span>

namespace corvane {

class CXmodelUO : public CXmodel {
  public:
    explicit CXmodelUO(const ModelSettings& settings = {});
    ~CXmodelUO() override;

  protected:
    Status DecodeDescriptorHeader(ByteReader& file) override;
    std::unique_ptr<CXmodelSurface> NewSurface() const override;
};

class CXmodelUOSurface : public CXmodelSurface {
  public:
    explicit CXmodelUOSurface(const ModelSettings& settings = {});
    ~CXmodelUOSurface() override;

    // Short reads yield zeros; a damaged file leaves no meshes, so the LOD does not load.
    Status Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton) override;

  private:
    Status DecodeMesh(ByteReader& file, int k, const XmodelSkeleton& skeleton);
};

} // namespace corvane
