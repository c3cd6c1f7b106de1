/*
 * Runs one export command per function: reads the version byte, has LoadModel build and open the
 * model, then loads the wanted LODs and writes them. Problems gather in a Failures object and come
 * back as a single Status, so a command can fail and still have written files. The OBJ, Maya and
 * tag report commands write through the model, to which they first attach an exporter; the others
 * hand the model to the exporter. How a LOD that fails to load affects the rest differs by format
 * and model version.
 */
#include "ExportDriver.h"

#include "model/FileIo.h"
#include "model/ModelFactory.h"

#include <functional>
#include <memory>
#include <vector>

namespace corvane {

namespace {

const char* const kMayaRefusal = "Sorry, only CoD2/4/5 can be exported Maya ASCII.";

// What went wrong during one command, in the order it happened.
class Failures {
  public:
    // A good status adds nothing, so callers pass in every result without testing it first.
    void Add(const Status& status) {
        if (!status) Add(status.error());
    }
    // Texts are joined by line breaks: "A" and then "B" give two lines, with no break before the
    // first or after the last.
    void Add(const std::string& text) {
        if (!text_.empty()) text_ += '\n';
        text_ += text;
        failed_ = true;
    }
    void AddLodFailure(int lod, const Status& loaded) {
        Add("LOD " + std::to_string(lod) + " failed to load: " + loaded.error());
    }
    Status Result() const { return failed_ ? Status(Fail(text_)) : Status(); }

  private:
    // Kept apart from text_, because a failure may carry an empty text and must still fail the
    // command.
    bool failed_ = false;
    std::string text_;
};

// The model of the descriptor, opened, with descriptor and skeleton read; fails when the file
// cannot be read or is of no model version. A descriptor that yields no LOD table still gets
// its (empty) exports, but the command fails.
Result<std::unique_ptr<CXmodel>> LoadModel(int versionByte, const std::string& xmodelFolder,
                                           const std::string& fileName, const ExportOptions& options,
                                           Failures& failures) {
    const std::string path = xmodelFolder + "/" + fileName;
    // A negative byte stands for a file that could not be read. It is tested before the version,
    // so that such a file gets its own message and not one about an unsupported version.
    if (versionByte < 0) return Fail("Cannot read " + path + ".");
    if (!IsModelVersion(versionByte))
        return Fail(path + " is an xmodel of version " + std::to_string(versionByte) +
                    ", which is not supported.");
    std::unique_ptr<CXmodel> model = CreateModel(versionByte, options.isCoD5, options.model);
    (void)model->Open(xmodelFolder, fileName); // a file that cannot be read fails as a descriptor
    // A failure here is noted but does not end the function: the caller still gets the model, runs
    // its loop over lodCount, and reports the failure through Result.
    failures.Add(model->LoadDescriptor());
    // Has to be done before the model is returned, as ExportMaFiles looks at the bone count before
    // it loads any LOD.
    model->LoadParts();
    return model;
}

// Loads each selected LOD (one, or all with -1) and writes it; a LOD that fails to load is
// reported and the others are still written.
Status ExportEachLod(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                     const ExportOptions& options,
                     const std::function<Status(ModelExporter&, const CXmodel&, int)>& write) {
    // Declared first and so destroyed last: the scope covers the whole command, including the end
    // of the model and the exporter.
    AssetLookupScope lookups;
    Failures failures;
    auto loaded =
        LoadModel(ReadVersionByte(xmodelFolder + "/" + fileName), xmodelFolder, fileName, options, failures);
    // Nothing is lost by returning only this error, since LoadModel adds to failures only after
    // the checks that can make it fail.
    if (!loaded) return Fail(loaded.error());
    CXmodel& model = **loaded;
    ModelExporter exporter(options.writer);
    for (int i = 0; i < model.lodCount; ++i) {
        // With four LODs, -1 takes 0 to 3 and 2 takes only the third. A number that matches no LOD
        // writes nothing and adds no failure of its own.
        if (lodSelection != -1 && lodSelection != i) continue;
        if (Status lod = model.LoadSurfaces(i, false); !lod) {
            failures.AddLodFailure(i, lod);
            continue;
        }
        failures.Add(write(exporter, model, i));
    }
    return failures.Result();
}

} // namespace

Status ExportObjFiles(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                      const ExportOptions& options) {
    AssetLookupScope lookups;
    Failures failures;
    auto loaded =
        LoadModel(ReadVersionByte(xmodelFolder + "/" + fileName), xmodelFolder, fileName, options, failures);
    if (!loaded) return Fail(loaded.error());
    CXmodel& model = **loaded;
    ModelExporter exporter(options.writer);
    // The model needs its writer before the first Write call below. ExportEachLod and ExportXFile
    // have no such step because they call the exporter themselves.
    model.AttachWriter(&exporter);

    for (int i = 0; i < model.lodCount; ++i) {
        if (lodSelection != -1 && lodSelection != i) continue;
        if (model.version == kVersionUO) {
            // The version 14 writer loads the LOD itself; a LOD that fails is skipped.
            failures.Add(model.WriteMtl(i));
            Status written = exporter.WriteObjUO(model, i);
            // With no mesh loaded, the failure is reported as one of loading, with the LOD's
            // number in front. If meshes were loaded, the text is added as it stands.
            if (!written && model.loadedMeshCount == 0)
                failures.AddLodFailure(i, written);
            else
                failures.Add(written);
        } else if (model.version == kVersionCoD2) {
            // A version 20 LOD that fails is skipped; its MTL file is already written.
            failures.Add(model.WriteMtl(i));
            if (Status lod = model.LoadSurfaces(i, false); !lod) {
                failures.AddLodFailure(i, lod);
                continue;
            }
            failures.Add(model.WriteObj(i, model.loadedMeshes));
        } else {
            // Versions 25 and 62 stop at the first LOD that fails, without a tag report.
            if (Status lod = model.LoadSurfaces(i, false); !lod) {
                failures.AddLodFailure(i, lod);
                return failures.Result();
            }
            // Comes after loading, unlike in the branches above, so a LOD that fails here gets no
            // MTL file.
            failures.Add(model.WriteMtl(i));
            failures.Add(model.WriteObj(i, model.loadedMeshes));
        }
    }
    // Written once per command, whichever LODs were selected, and also after skipped LODs of
    // versions 14 and 20.
    failures.Add(model.WriteTagReport(fileName));
    return failures.Result();
}

Status ExportMaFiles(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                     const ExportOptions& options) {
    AssetLookupScope lookups;
    const int versionByte = ReadVersionByte(xmodelFolder + "/" + fileName);
    // Version 14 is refused here, before any model is built, while 20 goes on. A negative byte
    // also goes on, so that LoadModel can report the unreadable file.
    if (versionByte >= 0 && versionByte < kVersionCoD2) {
        options.writer.report().Message(kMayaRefusal);
        // The refusal has already gone to the report, so the status fails with an empty text and
        // does not repeat it.
        return Fail("");
    }
    Failures failures;
    auto loaded = LoadModel(versionByte, xmodelFolder, fileName, options, failures);
    if (!loaded) return Fail(loaded.error());
    CXmodel& model = **loaded;
    ModelExporter exporter(options.writer);
    model.AttachWriter(&exporter);
    // Asked once, before the loop, so one answer holds for all LODs. With fewer than two bones, or
    // no callback set, bindSkin keeps the value it has.
    if (model.skeleton.boneCount >= 2 && options.askBindSkin) model.bindSkin = options.askBindSkin() ? 1 : 0;

    for (int i = 0; i < model.lodCount; ++i) {
        if (lodSelection != -1 && lodSelection != i) continue;
        // A LOD that fails stops the export; what was written for earlier LODs stays.
        if (Status lod = model.LoadSurfaces(i, false); !lod) {
            failures.AddLodFailure(i, lod);
            return failures.Result();
        }
        failures.Add(model.WriteMa(i, model.loadedMeshes));
    }
    failures.Add(model.WriteTagReport(fileName));
    return failures.Result();
}

Status ExportXFile(int lod, const std::string& xmodelFolder, const std::string& fileName,
                   const ExportOptions& options) {
    AssetLookupScope lookups;
    const int versionByte = ReadVersionByte(xmodelFolder + "/" + fileName);
    // Only known versions are refused here: 20 gets this message, 25 passes, and an unreadable
    // file or unknown version passes too, to get its message from LoadModel.
    if (IsModelVersion(versionByte) && versionByte != kVersionCoD4 && versionByte != kVersionCoDBO)
        return Fail("The .X export takes version 25 and 62 models only; " + fileName + " is of version " +
                    std::to_string(versionByte) + ".");
    Failures failures;
    auto loaded = LoadModel(versionByte, xmodelFolder, fileName, options, failures);
    if (!loaded) return Fail(loaded.error());
    CXmodel& model = **loaded;
    // This command writes a single LOD: the number goes straight to LoadSurfaces, and -1 does not
    // mean all of them.
    if (Status loadedLod = model.LoadSurfaces(lod, false); !loadedLod) {
        failures.AddLodFailure(lod, loadedLod);
        return failures.Result();
    }
    failures.Add(ModelExporter(options.writer).WriteX(model, lod));
    return failures.Result();
}

Status ExportXmodelExportFiles(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                               const ExportOptions& options) {
    // Only the writer call is particular to this format; choosing LODs, skipping those that fail
    // and gathering errors are left to ExportEachLod. No tag report is written.
    return ExportEachLod(lodSelection, xmodelFolder, fileName, options,
                         [](ModelExporter& exporter, const CXmodel& model, int lod) {
                             return exporter.WriteXmodelExport(model, lod);
                         });
}

Status ExportGltfFiles(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                       const ExportOptions& options) {
    return ExportEachLod(lodSelection, xmodelFolder, fileName, options,
                         [](ModelExporter& exporter, const CXmodel& model, int lod) {
                             return exporter.WriteGltf(model, lod);
                         });
}

Status WriteTagReportFor(const std::string& xmodelFolder, const std::string& fileName,
                         const ExportOptions& options) {
    AssetLookupScope lookups;
    Failures failures;
    auto loaded =
        LoadModel(ReadVersionByte(xmodelFolder + "/" + fileName), xmodelFolder, fileName, options, failures);
    if (!loaded) return Fail(loaded.error());
    CXmodel& model = **loaded;
    ModelExporter exporter(options.writer);
    model.AttachWriter(&exporter);
    // No surfaces are loaded first: the report draws on the skeleton, which LoadModel has already
    // read. It is attempted even if the descriptor failed, and that failure is still returned.
    failures.Add(model.WriteTagReport(fileName));
    return failures.Result();
}

} // namespace corvane
