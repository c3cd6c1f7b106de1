#pragma once
// The writers of the export formats, attached to a model as its writer: OBJ and MTL with
// hit boxes, and the tag report.

#include "model/ModelWriter.h"
#include "model/Reporter.h"
#include "model/Xmodel.h"

#include <string>
#include <unordered_set>

namespace corvane {

class TextureCache;

// The settings the writers read at the time of writing.
struct ExportSettings {
    bool scale = false;          // "Scale": positions times 2.54
    bool exportHitboxes = false; // "ExportHitboxes": bones' hit boxes appended to OBJ files
    bool labelJoints = false;    // "LabelJoints"
    // Bones in the true bind pose (positions, angles, hit boxes turned with their bones)
    // instead of the summed offsets; vertices are unchanged.
    bool truePose = false;
    Reporter* reporter = nullptr;
    // The glTF export's decoded textures, shared by every model of a command (none: one per file).
    TextureCache* textures = nullptr;
    // Outputs that a later command of the same run writes over: they are reported as written
    // but not written, as the run's result is the same.
    const std::unordered_set<std::string>* writtenLater = nullptr;

    Reporter& report() const { return reporter ? *reporter : SilentReporter(); }
};

// A version 14 material's name in OBJ and MTL files: the texture name without its extension,
// "_" before a leading digit, '-' and '@' turned into '_'.
std::string MaterialNameUO(const std::string& name);

// 2.54 taken in single precision, then widened.
inline constexpr double kScaleFactor = static_cast<double>(2.54f);

class ModelExporter : public IModelWriter {
  public:
    explicit ModelExporter(const ExportSettings& settings) : settings_(settings) {}

    Status WriteTagReport(const CXmodel& model, const std::string& name) override;
    Status WriteObj(const CXmodel& model, int lod, std::span<const XmodelMesh> meshes) override;
    Status WriteMtl(const CXmodel& model, int lod) override;
    // The scene and, beside it, the MEL script; fails naming each that could not be written.
    Status WriteMa(CXmodel& model, int lod, std::span<const XmodelMesh> meshes) override;
    void WriteHitBoxes(const CXmodel& model, TextFile& out, bool scaled) override;
    void WriteHitBoxCube(TextFile& out, const float box[6], const std::string& group, bool scaled) override;

    // The loaded meshes of a version 25 or 62 model's LOD as a DirectX .X file.
    Status WriteX(const CXmodel& model, int lod);

    // The loaded meshes of a LOD as the mod tools' XMODEL_EXPORT text, bones in the true pose.
    Status WriteXmodelExport(const CXmodel& model, int lod);

    // The loaded meshes of a LOD as glTF 2.0 binary (.glb): meshes, materials with embedded PNG
    // textures, and for two bones or more the skeleton and a skin. Materials whose images are
    // missing or undecodable are left untextured, with a message naming them.
    Status WriteGltf(const CXmodel& model, int lod);

    // Version 14: loads the LOD itself and writes its triangle strips as OBJ. Fails as the
    // LOD's loading fails (no meshes loaded then) or when the file cannot be written.
    Status WriteObjUO(CXmodel& model, int lod);

  private:
    // The model's skeleton as this export shows it.
    const XmodelSkeleton& SkeletonOf(const CXmodel& model);
    // Opens the output named name in the obj folder; fails (and nothing is written) when the
    // name would lead outside the folder or the file cannot be created.
    Status OpenOutput(TextFile& out, const CXmodel& model, const std::string& name, const char* extension);
    // OpenOutput for the file named after the LOD's mesh file; fails for a LOD the model lacks.
    Status OpenLodOutput(TextFile& out, const CXmodel& model, int lod, const char* extension);
    // A bone's hit box turned with it and placed at its true position.
    void WriteTurnedHitBox(TextFile& out, const XmodelBone& bone, const std::string& group, bool scaled);
    // A box as eight vertices and twelve triangles.
    void WriteCube(TextFile& out, const double corners[8][3], const std::string& group, bool scaled);
    Status Finish(TextFile& out);

    ExportSettings settings_;
    XmodelSkeleton truePose_; // SkeletonOf's copy in the true pose
    const XmodelSkeleton* truePoseOf_ = nullptr;
};

} // namespace corvane
