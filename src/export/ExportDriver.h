#pragma once
// The export commands' drivers: they build a model of the descriptor's version, load it and
// call the writers, as the workbench's export buttons do.

#include "ModelExporter.h"

#include <functional>
#include <string>

namespace corvane {

enum class ExportStatus {
    Done,           // ran to its end
    LodFailed,      // a LOD's mesh file was missing or did not decode
    Unreadable,     // the descriptor cannot be read
    UnknownVersion, // its version byte is not one of 14, 20, 25, 62
    Refused,        // the command does not take models of this version
};

struct ExportResult {
    ExportStatus status = ExportStatus::Done;
    std::string detail; // why it failed, for the user
};

struct ExportOptions {
    ModelSettings model;
    ExportSettings writer;
    bool isCoD5 = false;
    // Answers "Do you want the skin bound to the skeleton?" (asked by the Maya export when the
    // skeleton has two bones or more); none answers No.
    std::function<bool()> askBindSkin;
};

// Writes the OBJ and MTL files of one LOD (lodSelection) or of all (-1), then the tag report.
ExportResult ExportObjFiles(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                            const ExportOptions& options);

// Writes the Maya scene and MEL script of one LOD (lodSelection) or of all (-1) of a version
// 20, 25 or 62 model, then the tag report.
ExportResult ExportMaFiles(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                           const ExportOptions& options);

// Writes the DirectX .X file of one LOD of a version 25 or 62 model.
ExportResult ExportXFile(int lod, const std::string& xmodelFolder, const std::string& fileName,
                         const ExportOptions& options);

// Writes the tag report of the descriptor alone.
ExportResult WriteTagReportFor(const std::string& xmodelFolder, const std::string& fileName,
                               const ExportOptions& options);

} // namespace corvane
