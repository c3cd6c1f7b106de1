#pragma once
// The writers of the formats that no model slot names, one file each: they write the loaded
// meshes of one LOD of the model into its obj folder: .X named after the LOD's mesh file, the
// formats that hold the model's materials and skeleton after the model ("<descriptor>_lod<N>").

#include "ExportOutput.h"

#include "model/Result.h"

#include <string>

namespace corvane {

class CXmodel;
struct XAnim;
struct SkeletonSources;

// DirectX .X text (XWriter.cpp), versions 25 and 62.
Status WriteX(const ExportSettings& settings, const CXmodel& model, int lod);

// The mod tools' XMODEL_EXPORT text (XmodelExportWriter.cpp), bones in the true bind pose.
Status WriteXmodelExport(const ExportSettings& settings, const CXmodel& model, int lod);

// glTF 2.0 binary (GltfWriter.cpp): meshes, materials with embedded PNG textures, and for two
// bones or more the skeleton and a skin. Materials whose images are missing or undecodable are
// left untextured, with a message naming them.
Status WriteGltf(const ExportSettings& settings, const CXmodel& model, int lod);

// The mod tools' XANIM_EXPORT text (XanimExportWriter.cpp, version 3) of the animation played on
// the model's skeleton, as "<animName>.XANIM_EXPORT": per frame and part the world position and
// axes. The animation's parts that the skeleton lacks are reported and left out.
// sources: where the model's skeleton's bones come from (see AnimOnSkeleton).
Status WriteXanimExport(const ExportSettings& settings, const CXmodel& model, const SkeletonSources& sources,
                        const XAnim& anim, const std::string& animName);

} // namespace corvane
