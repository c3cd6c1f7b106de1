#pragma once
// Version 25 models (CoD4 and CoD5): descriptor, skeleton hit boxes and mesh files.

#include "Xmodel.h"

#include <span>

namespace corvane {

class CXmodelCoD4 : public CXmodel {
  public:
    // CoD5 descriptors carry a physics constraints name that nothing in the file announces:
    // the descriptor is read as CoD5's when isCoD5 is set, or when its LOD table makes sense
    // only after that name.
    explicit CXmodelCoD4(uint8_t isCoD5, const ModelSettings& settings = {});
    ~CXmodelCoD4() override;

    // Whether the descriptor's bytes after the physics preset read as CoD5's layout and not
    // as CoD4's.
    static bool IsCoD5Layout(const ByteReader& afterPreset);

    uint8_t isCoD5;          // read every descriptor as CoD5's
    bool readAsCoD5 = false; // the layout the last descriptor was read in

  protected:
    Status DecodeDescriptorHeader(ByteReader& file) override;
    std::unique_ptr<CXmodelSurface> NewSurface() const override;
};

class CXmodelCoD4Surface : public CXmodelSurface {
  public:
    explicit CXmodelCoD4Surface(const ModelSettings& settings = {});
    ~CXmodelCoD4Surface() override;

    Status Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton) override;

  private:
    Status DecodeMesh(ByteReader& file, int k, const XmodelSkeleton& skeleton);
    Status ReadRigidVertices(ByteReader& file, int k, uint16_t bone, const XmodelSkeleton& skeleton);
    Status ReadWeightedVertices(ByteReader& file, int k);
};

} // namespace corvane
