#include "ExportDriver.h"

#include "model/ModelFactory.h"

namespace corvane {

namespace {

// The model of the descriptor's version, opened and with descriptor and skeleton read.
ExportResult LoadModel(const std::string& xmodelFolder, const std::string& fileName, const ExportOptions& options,
                       std::unique_ptr<CXmodel>& model) {
    const std::string path = xmodelFolder + "/" + fileName;
    int versionByte = ReadVersionByte(path);
    if (versionByte < 0) return {ExportStatus::Unreadable, "Cannot read " + path + "."};
    model = CreateModel(versionByte, options.isCoD5, options.model);
    if (!model)
        return {ExportStatus::UnknownVersion,
                path + " is an xmodel of version " + std::to_string(versionByte) + ", which is not supported."};
    model->Open(xmodelFolder, fileName);
    model->LoadDescriptor();
    model->LoadParts();
    // A descriptor that yields no LOD table still gets its (empty) exports, as the workbench
    // writes them, but the command reports it.
    if (!model->hasLodTable()) return {ExportStatus::Unreadable, model->failure()};
    return {};
}

} // namespace

ExportResult ExportObjFiles(int lodSelection, const std::string& xmodelFolder, const std::string& fileName,
                            const ExportOptions& options) {
    std::unique_ptr<CXmodel> model;
    ExportResult result = LoadModel(xmodelFolder, fileName, options, model);
    if (!model) return result;
    ModelExporter exporter(options.writer);
    model->AttachWriter(&exporter);
    const int version = model->version;

    auto failed = [&](int lod) {
        result.status = ExportStatus::LodFailed;
        result.detail = "LOD " + std::to_string(lod) + " failed to load: " + model->failure();
    };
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
            if (!model->LoadSurfaces(i, false)) {
                failed(i);
                return result;
            }
            model->WriteMtl(i);
            model->WriteObj(i, model->loadedMeshes);
        }
    }
    model->WriteTagReport(fileName);
    return result;
}

ExportResult WriteTagReportFor(const std::string& xmodelFolder, const std::string& fileName,
                               const ExportOptions& options) {
    std::unique_ptr<CXmodel> model;
    ExportResult result = LoadModel(xmodelFolder, fileName, options, model);
    if (!model) return result;
    ModelExporter exporter(options.writer);
    model->AttachWriter(&exporter);
    model->WriteTagReport(fileName);
    return result;
}

} // namespace corvane
