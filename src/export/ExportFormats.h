#pragma once
// The export formats as one table: per format its command-line command, its workbench command,
// what it accepts and how it writes a LOD. One loop (ExportFiles) builds a model of the
// descriptor's version, loads it and runs the format's writer over the LODs asked for. Each
// command goes on past a file that cannot be written and fails at its end, one line per
// failure: a descriptor that cannot be read, a LOD that does not load, a file not written
// (named, with the reason).
//
// A new format is its writer (a free function in a file of its own, FormatWriters.h) and a row
// in ExportFormats.cpp; the command line and the workbench take it from the table.

#include "ModelExporter.h"

#include "model/Attach.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct ExportOptions {
    ModelSettings model;
    ExportSettings writer;
    bool isCoD5 = false;
    // Models joined onto the descriptor's as the game attaches them, in order.
    std::vector<Attachment> attachments;
    // Answers "Do you want the skin bound to the skeleton?" (asked by the Maya export when the
    // skeleton has two bones or more); none answers No.
    std::function<bool()> askBindSkin;
};

// What went wrong during one command, in the order it happened.
class ExportFailures {
  public:
    void Add(const Status& status) {
        if (!status) Add(status.error());
    }
    void Add(const std::string& text);
    void AddLodFailure(int lod, const Status& loaded);
    Status Result() const;

  private:
    bool failed_ = false;
    std::string text_;
};

// After a LOD: go on with the next, or end the export here (without the tag report).
enum class LodStep { Next, Stop };

// What a format's LOD writer works with: the loaded model, its writer, the models attached to
// it and the command's failures.
struct LodWork {
    ModelExporter& exporter;
    CXmodel& model;
    std::vector<AttachedModel>& attached;
    ExportFailures& failures;
};

struct ExportFormat {
    const char* command;    // the corvane-cli command
    const char* help;       // its text in the usage, after the command
    const char* actionText; // the workbench's command; null when it has none
    bool allLods;           // "--all" ("Export all surfaces") writes every LOD
    bool exactLod;          // the LOD asked for is loaded even when the model lacks it
    bool tagReport;         // the tag report follows the LODs
    bool afterRetrieve;     // a later format: the usage lists it after the retrieve command
    bool namedAfterModel;   // LOD files are "<descriptor>_lod<N>", else named after the mesh file
    // A version the format refuses: the failure, its message shown through the reporter when
    // the user is told in a message box. Null: every readable version is taken.
    Status (*refuse)(int versionByte, const std::string& fileName, const ExportOptions& options);
    // Before the LODs: the model read, the questions asked.
    void (*prepare)(CXmodel& model, const ExportOptions& options);
    // Loads and writes one LOD; null for a format of the model alone.
    LodStep (*writeLod)(LodWork& work, int lod);
};

// Every export format, in the order the command line lists them.
std::span<const ExportFormat> ExportFormats();
// The format of a command ("obj"); null when there is none.
const ExportFormat* FindExportFormat(std::string_view command);
// The format of a command that exists.
const ExportFormat& ExportFormatOf(std::string_view command);

// The descriptor's model with its descriptor and skeleton read and the options' attachments
// joined onto its skeleton (their bones in the true bind pose), for the commands that need the
// skeleton alone. Fails when the descriptor or an attachment cannot be read.
// sources: where the joined skeleton's bones come from.
Result<std::unique_ptr<CXmodel>> LoadJoinedSkeleton(const std::string& xmodelFolder,
                                                    const std::string& fileName, const ExportOptions& options,
                                                    SkeletonSources* sources = nullptr);

// Writes the files of one LOD (lodSelection) or of all (-1, for formats that take "--all") of
// the descriptor fileName in xmodelFolder.
Status ExportFiles(const ExportFormat& format, int lodSelection, const std::string& xmodelFolder,
                   const std::string& fileName, const ExportOptions& options);

} // namespace corvane
