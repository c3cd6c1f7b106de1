#include "ExportDriver.h"

#include "model/ModelFactory.h"

namespace corvane {

namespace {

const char* const kMayaRefusal = "Sorry, only CoD2/4/5 can be exported Maya ASCII.";

// The descriptor's version byte, or the result that ends the command when it cannot be read
// or is no model version.
ExportResult CheckVersion(const std::string& path, int& versionByte) {
    versionByte = ReadVersionByte(path);
    if (versionByte < 0) return {ExportStatus::Unreadable, "Cannot read " + path + "."};
    if (!IsModelVersion(versionByte))
        return {ExportStatus::UnknownVersion, path + " is an xmodel of version " +
                                                  std::to_string(versionByte) + ", which is not supported."};
    return {};
}

// The model of a version CheckVersion accepted, opened and with descriptor and skeleton read.
ExportResult LoadModel(int versionByte, const std::string& xmodelFolder, const std::string& fileName,
                       const ExportOptions& options, std::unique_ptr<CXmodel>& model) {
    model = CreateModel(versionByte, options.isCoD5, options.model);
    model->Open(xmodelFolder, fileName);
    model->LoadDescriptor();
    model->LoadParts();
    // A descriptor that yields no LOD table still gets its (empty) exports, as the workbench
    // writes them, but the command reports it.
    if (!model->hasLodTable()) return {ExportStatus::Unreadable, model->failure()};
    return {};
}

ExportResult LodFailure(const CXmodel& model, int lod) {
    return {ExportStatus::LodFailed, "LOD " + std::to_string(lod) + " failed to load: " + model.failure()};
}

} // namespace

ExportResult ExportObjFiles(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                            const ExportOptions& options) {
    int versionByte;
    if (ExportResult check = CheckVersion(xmodelFolder + "/" + fileName, versionByte);
        check.status != ExportStatus::Done)
        return check;
    std::unique_ptr<CXmodel> model;
    ExportResult result = LoadModel(versionByte, xmodelFolder, fileName, options, model);
    ModelExporter exporter(options.writer);
    model->AttachWriter(&exporter);
    const int version = model->version;

    auto failed = [&](int lod) { result = LodFailure(*model, lod); };
    for (int i = 0; i < model->lodCount; ++i) {
        if (lodSelection != -1 && lodSelection != i) continue;
        if (version == 14) {
            // The version 14 writer loads the LOD itself; a LOD that fails is skipped.
            model->WriteMtl(i);
            if (!exporter.WriteObjV14(*model, i) && model->loadedMeshCount == 0) failed(i);
        } else if (version == 20) {
            // A version 20 LOD that fails is skipped; its MTL file is already written.
            model->WriteMtl(i);
            if (!model->LoadSurfaces(i, false) || !model->isOpen) {
                failed(i);
                continue;
            }
            model->WriteObj(i, model->loadedMeshes);
        } else {
            // Versions 25 and 62 stop at the first LOD that fails, without a tag report.
            if (!model->LoadSurfaces(i, false)) return LodFailure(*model, i);
            model->WriteMtl(i);
            model->WriteObj(i, model->loadedMeshes);
        }
    }
    model->WriteTagReport(fileName);
    return result;
}

ExportResult ExportMaFiles(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                           const ExportOptions& options) {
    int versionByte;
    ExportResult check = CheckVersion(xmodelFolder + "/" + fileName, versionByte);
    if (check.status == ExportStatus::Unreadable) return check;
    if (versionByte < 20) {
        options.writer.report().Message(kMayaRefusal);
        return {ExportStatus::Refused, ""};
    }
    if (check.status != ExportStatus::Done) return check;
    std::unique_ptr<CXmodel> model;
    ExportResult result = LoadModel(versionByte, xmodelFolder, fileName, options, model);
    ModelExporter exporter(options.writer);
    model->AttachWriter(&exporter);
    if (model->skeleton.boneCount >= 2 && options.askBindSkin)
        model->bindSkin = options.askBindSkin() ? 1 : 0;

    for (int i = 0; i < model->lodCount; ++i) {
        if (lodSelection != -1 && lodSelection != i) continue;
        // A LOD that fails stops the export; what was written for earlier LODs stays.
        if (!model->LoadSurfaces(i, false)) return LodFailure(*model, i);
        model->WriteMa(i, model->loadedMeshes);
    }
    model->WriteTagReport(fileName);
    return result;
}

ExportResult ExportXFile(int lod, const std::string& xmodelFolder, const std::string& fileName,
                         const ExportOptions& options) {
    int versionByte;
    if (ExportResult result = CheckVersion(xmodelFolder + "/" + fileName, versionByte);
        result.status != ExportStatus::Done)
        return result;
    if (versionByte != 25 && versionByte != 62)
        return {ExportStatus::Refused, "The .X export takes version 25 and 62 models only; " + fileName +
                                           " is of version " + std::to_string(versionByte) + "."};
    std::unique_ptr<CXmodel> model;
    ExportResult result = LoadModel(versionByte, xmodelFolder, fileName, options, model);
    if (!model->LoadSurfaces(lod, false)) return LodFailure(*model, lod);
    ModelExporter(options.writer).WriteX(*model, lod);
    return result;
}

ExportResult WriteTagReportFor(const std::string& xmodelFolder, const std::string& fileName,
                               const ExportOptions& options) {
    int versionByte;
    if (ExportResult check = CheckVersion(xmodelFolder + "/" + fileName, versionByte);
        check.status != ExportStatus::Done)
        return check;
    std::unique_ptr<CXmodel> model;
    ExportResult result = LoadModel(versionByte, xmodelFolder, fileName, options, model);
    ModelExporter exporter(options.writer);
    model->AttachWriter(&exporter);
    model->WriteTagReport(fileName);
    return result;
}

} // namespace corvane
