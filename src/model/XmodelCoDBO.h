#pragma once
// Version 62 models (CoD BO): descriptor with three names, skeleton hit boxes, and mesh files
// whose decoder tells the user exactly where a file went wrong.

#include "Xmodel.h"

#include <span>

namespace corvane {

class CXmodelCoDBO : public CXmodel {
  public:
    explicit CXmodelCoDBO(const ModelSettings& settings = {});
    ~CXmodelCoDBO() override;

    void LoadParts() override;
    bool LoadDescriptor() override;
    bool LoadSurfaces(int lod, bool forPreview) override;

    // LoadDescriptor's work on the bytes of the descriptor file.
    bool DecodeDescriptor(std::span<const uint8_t> file);
};

class CXmodelCoDBOSurface : public CXmodel {
  public:
    using CXmodel::CXmodel;
    ~CXmodelCoDBOSurface() override;

    // Reports every failure as a message before answering false.
    bool DecodeSurfaces(const XmodelSkeleton& skeleton);
    // DecodeSurfaces' work on the bytes of the mesh file.
    bool Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton);
};

} // namespace corvane
