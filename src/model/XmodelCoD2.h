#pragma once
// Version 20 models (CoD2): descriptor, skeleton hit boxes and mesh files. Mesh positions are
// stored relative to their bone.

#include "Xmodel.h"

#include <span>

namespace corvane {

class CXmodelCoD2 : public CXmodel {
  public:
    explicit CXmodelCoD2(const ModelSettings& settings = {});
    ~CXmodelCoD2() override;

    void LoadParts() override;
    bool LoadDescriptor() override;
    bool LoadSurfaces(int lod, bool forPreview) override;

    // LoadDescriptor's work on the bytes of the descriptor file.
    bool DecodeDescriptor(std::span<const uint8_t> file);
};

class CXmodelCoD2Surface : public CXmodel {
  public:
    using CXmodel::CXmodel;
    ~CXmodelCoD2Surface() override;

    bool DecodeSurfaces(const XmodelSkeleton& skeleton);
    // DecodeSurfaces' work on the bytes of the mesh file.
    bool Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton);
};

} // namespace corvane
