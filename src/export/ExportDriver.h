#pragma once
// The export commands' drivers: they build a model of the descriptor's version, load it and
// call the writers. Each command goes on past a file that
// cannot be written and fails at its end, one line per failure: a descriptor that cannot be
// read, a LOD that does not load, a file not written (named, with the reason).

#include "ModelExporter.h"

#include <functional>
#include <string>

namespace corvane {

struct ExportOptions {
    ModelSettings model;
    ExportSettings writer;
    bool isCoD5 = false;
    // Answers "Do you want the skin bound to the skeleton?" (asked by the Maya export when the
    // skeleton has two bones or more); none answers No.
    std::function<bool()> askBindSkin;
};

// Writes the OBJ and MTL files of one LOD (lodSelection) or of all (-1), then the tag report.
Status ExportObjFiles(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                      const ExportOptions& options);

// Writes the Maya scene and MEL script of one LOD (lodSelection) or of all (-1) of a version
// 20, 25 or 62 model, then the tag report. A model of another version is refused with the
// message the user is shown; the failure then has no text of its own.
Status ExportMaFiles(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                     const ExportOptions& options);

// Writes the DirectX .X file of one LOD of a version 25 or 62 model.
Status ExportXFile(int lod, const std::string& xmodelFolder, const std::string& fileName,
                   const ExportOptions& options);

// Writes the mod tools' XMODEL_EXPORT text of one LOD (lodSelection) or of all (-1), bones in
// the true bind pose. A LOD that fails is reported and the others are still written.
Status ExportXmodelExportFiles(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                               const ExportOptions& options);

// Writes the glTF binary file (.glb) of one LOD (lodSelection) or of all (-1), any version.
Status ExportGltfFiles(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                       const ExportOptions& options);

// Writes the tag report of the descriptor alone.
Status WriteTagReportFor(const std::string& xmodelFolder, const std::string& fileName,
                         const ExportOptions& options);

} // namespace corvane
