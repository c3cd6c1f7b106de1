#pragma once
// Version 25 models (CoD4 and CoD5): descriptor, skeleton hit boxes and mesh files.

#include "Xmodel.h"

#include <span>

namespace corvane {

class CXmodelCoD4 : public CXmodel {
  public:
    // CoD5 descriptors carry a physics constraints name that nothing in the file announces.
    explicit CXmodelCoD4(uint8_t isCoD5, const ModelSettings& settings = {});
    ~CXmodelCoD4() override;

    void LoadParts() override;
    bool LoadDescriptor() override;
    bool LoadSurfaces(int lod, bool forPreview) override;

    // LoadDescriptor's work on the bytes of the descriptor file.
    bool DecodeDescriptor(std::span<const uint8_t> file);

    uint8_t isCoD5;
};

class CXmodelCoD4Surface : public CXmodel {
  public:
    using CXmodel::CXmodel;
    ~CXmodelCoD4Surface() override;

    bool DecodeSurfaces(const XmodelSkeleton& skeleton);
    // DecodeSurfaces' work on the bytes of the mesh file.
    bool Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton);
};

} // namespace corvane
