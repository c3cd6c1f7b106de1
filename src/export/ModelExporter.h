#pragma once
// The writers behind the model's writer slots: OBJ and MTL with hit boxes, the Maya scene and
// the tag report. The other formats' writers are free functions (FormatWriters.h).

#include "ExportOutput.h"

#include "model/ModelWriter.h"
#include "model/Xmodel.h"

#include <string>

namespace corvane {

// A version 14 material's name in OBJ and MTL files: the texture name without its extension,
// "_" before a leading digit, '-' and '@' turned into '_'.
std::string MaterialNameUO(const std::string& name);

// 2.54 taken in single precision, then widened.
inline constexpr double kScaleFactor = static_cast<double>(2.54f);

class ModelExporter : public IModelWriter {
  public:
    explicit ModelExporter(const ExportSettings& settings) : settings_(settings) {}
    const ExportSettings& settings() const { return settings_; }

    Status WriteTagReport(const CXmodel& model, const std::string& name) override;
    Status WriteObj(const CXmodel& model, int lod, std::span<const XmodelMesh> meshes) override;
    Status WriteMtl(const CXmodel& model, int lod) override;
    // The scene and, beside it, the MEL script; fails naming each that could not be written.
    Status WriteMa(CXmodel& model, int lod, std::span<const XmodelMesh> meshes) override;
    void WriteHitBoxes(const CXmodel& model, TextFile& out, bool scaled) override;
    void WriteHitBoxCube(TextFile& out, const float box[6], const std::string& group, bool scaled) override;

    // Version 14: loads the LOD itself and writes its triangle strips as OBJ. Fails as the
    // LOD's loading fails (no meshes loaded then) or when the file cannot be written.
    Status WriteObjUO(CXmodel& model, int lod);

  private:
    // The model's skeleton as this export shows it.
    const XmodelSkeleton& SkeletonOf(const CXmodel& model);
    Status OpenOutput(TextFile& out, const CXmodel& model, const std::string& name, const char* extension) {
        return corvane::OpenOutput(out, settings_, model, name, extension);
    }
    Status OpenLodOutput(TextFile& out, const CXmodel& model, int lod, const char* extension) {
        return corvane::OpenLodOutput(out, settings_, model, lod, extension);
    }
    // A bone's hit box turned with it and placed at its true position.
    void WriteTurnedHitBox(TextFile& out, const XmodelBone& bone, const std::string& group, bool scaled);
    // A box as eight vertices and twelve triangles.
    void WriteCube(TextFile& out, const double corners[8][3], const std::string& group, bool scaled);
    Status Finish(TextFile& out) { return FinishOutput(out, settings_); }

    ExportSettings settings_;
    XmodelSkeleton truePose_; // SkeletonOf's copy in the true pose
    const XmodelSkeleton* truePoseOf_ = nullptr;
};

} // namespace corvane
