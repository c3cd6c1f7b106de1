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

    bool LoadDescriptor() override;
    bool LoadSurfaces(int lod, bool forPreview) override;

    // LoadDescriptor's work on the bytes of the descriptor file.
    bool DecodeDescriptor(std::span<const uint8_t> file);
};

class CXmodelUOSurface : public CXmodel {
  public:
    using CXmodel::CXmodel;
    ~CXmodelUOSurface() override;

    bool DecodeSurfaces(const XmodelSkeleton& skeleton);
    // DecodeSurfaces' work on the bytes of the mesh file. Short reads yield zeros; a count
    // that cannot fit in the file leaves no meshes.
    bool Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton);
};

} // namespace corvane
