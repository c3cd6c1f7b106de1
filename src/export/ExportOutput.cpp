/*
 * Takes an output file from a name to a committed, reported file. The LOD openers check the index,
 * pick a name and pass it to OpenOutput; once the writer has filled the TextFile, FinishOutput
 * must end the sequence.
 */
#include "ExportOutput.h"

#include "TextFile.h"

#include "model/FileIo.h"
#include "model/Xmodel.h"

namespace corvane {

// Nothing is put between the parts, so the extension brings its own dot, as in ".obj".
std::string OutputPath(const CXmodel& model, const std::string& name, const char* extension) {
    return ObjFolder(model) + name + extension;
}

Status OpenOutput(TextFile& out, const ExportSettings& settings, const CXmodel& model,
                  const std::string& name, const char* extension) {
    if (!IsSafeOutputName(name)) return OutputNameRefused(name + extension, "the obj folder");
    return out.Open(OutputPath(model, name, extension), settings.writtenLater);
}

Status OpenLodOutput(TextFile& out, const ExportSettings& settings, const CXmodel& model, int lod,
                     const char* extension) {
    if (lod < 0 || lod >= static_cast<int>(model.lods.size())) return NoSuchLod(lod);
    return OpenOutput(out, settings, model, model.lods[lod].meshFileName, extension);
}

Status OpenModelLodOutput(TextFile& out, const ExportSettings& settings, const CXmodel& model, int lod,
                          const char* extension) {
    if (lod < 0 || lod >= static_cast<int>(model.lods.size())) return NoSuchLod(lod);
    // With fileName "crate", LOD 2 gives "crate_lod2"; a set outputName gives every LOD the same
    // name, so it suits one file per run.
    const std::string name =
        settings.outputName.empty() ? model.fileName + "_lod" + std::to_string(lod) : settings.outputName;
    return OpenOutput(out, settings, model, name, extension);
}

Status FinishOutput(TextFile& out, const ExportSettings& settings) {
    Status committed = out.Commit();
    // Reported only after a successful commit; a failure goes back to the caller instead.
    if (committed) settings.report().FileWritten(out.path());
    return committed;
}

} // namespace corvane
