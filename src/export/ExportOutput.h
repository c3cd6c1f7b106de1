#pragma once
// What every export writer shares: the settings read at the time of writing, and the output
// file in the obj folder, named after the LOD's mesh file or the model.

#include "model/Reporter.h"
#include "model/Result.h"
#include "xanim/AnimPose.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace corvane {

class CXmodel;
class TextFile;
class TextureCache;
struct XAnim;

// An animation to add to a model's glTF file, by its file's name.
struct NamedAnimation {
    std::string name;
    std::shared_ptr<const XAnim> anim;
};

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
    // The threads a writer may start for its own work (glTF texture decoding): the caller's
    // share of the cores; 0 for every core.
    int threads = 0;
    // Outputs that a later command of the same run writes over: they are reported as written
    // but not written, as the run's result is the same.
    const std::unordered_set<std::string>* writtenLater = nullptr;
    // The name (without extension) of the one file a model-level writer writes, in place of
    // "<descriptor>_lod<N>": a whole character is named after its character file.
    std::string outputName;
    // glTF: animations played on the model's skeleton, and where its bones come from (the
    // model's own, then those joined from attached models; see AnimOnSkeleton).
    std::vector<NamedAnimation> animations;
    SkeletonSources skeletonSources;

    Reporter& report() const { return reporter ? *reporter : SilentReporter(); }
};

// The path of the output named name in the model's obj folder, as OpenOutput opens it (and as
// writtenLater holds it).
std::string OutputPath(const CXmodel& model, const std::string& name, const char* extension);
// Opens the output named name in the model's obj folder; fails (and nothing is written) when
// the name would lead outside the folder or the file cannot be created.
Status OpenOutput(TextFile& out, const ExportSettings& settings, const CXmodel& model,
                  const std::string& name, const char* extension);
// OpenOutput for the file named after the LOD's mesh file; fails for a LOD the model lacks.
Status OpenLodOutput(TextFile& out, const ExportSettings& settings, const CXmodel& model, int lod,
                     const char* extension);
// OpenOutput for the file of a LOD named after the model, "<descriptor>_lod<N>" (or the
// settings' outputName): for the formats that hold the model's own materials and skeleton,
// since models share mesh files with other materials. Fails for a LOD the model lacks.
Status OpenModelLodOutput(TextFile& out, const ExportSettings& settings, const CXmodel& model, int lod,
                          const char* extension);
// Commits the output and reports it written.
Status FinishOutput(TextFile& out, const ExportSettings& settings);

} // namespace corvane
