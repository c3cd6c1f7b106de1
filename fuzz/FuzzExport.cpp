// A skeleton and a mesh file of any content, decoded and written as OBJ, MTL, Maya scene with
// MEL script, .X, XMODEL_EXPORT and tag report:
// the writers must cope with whatever the readers let through. The input is split at its
// first 0xff 0xfe pair: skeleton before, mesh file after.
#include "export/FormatWriters.h"
#include "export/ModelExporter.h"
#include "model/Skeleton.h"
#include "model/XmodelCoD4.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct Model : corvane::CXmodel {
    using CXmodel::CXmodel;
};

const std::string& Folder() {
    static const std::string folder = [] {
        std::string base =
            std::filesystem::temp_directory_path().string() + "/corvane-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(base + "/xmodel");
        std::filesystem::create_directories(base + "/obj");
        static const std::string removeAtExit = base;
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        return base + "/xmodel";
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t split = 0;
    while (split + 1 < size && !(data[split] == 0xff && data[split + 1] == 0xfe))
        ++split;
    Model model;
    model.folder = Folder();
    model.fileName = "fuzz";
    model.version = 25;
    auto skeleton = corvane::DecodeSkeleton({data, split}, false);
    model.skeleton = skeleton ? std::move(*skeleton) : corvane::OneBoneSkeleton();
    corvane::XmodelLod& lod = model.lods.emplace_back();
    lod.present = 1;
    lod.meshFileName = "fuzz_lod0";

    corvane::CXmodelCoD4Surface surface;
    size_t meshStart = split + 2 < size ? split + 2 : size;
    const bool decoded = surface.Decode({data + meshStart, size - meshStart}, model.skeleton).ok();

    corvane::ExportSettings settings;
    settings.exportHitboxes = true;
    settings.scale = size % 2;
    corvane::ModelExporter exporter(settings);
    if (decoded && !surface.meshes.empty()) {
        (void)exporter.WriteObj(model, 0, surface.meshes);
        model.bindSkin = 1;
        model.path = model.folder + "/" + model.fileName;
        (void)exporter.WriteMa(model, 0, surface.meshes);
        model.loadedMeshes = surface.meshes;
        (void)corvane::WriteX(settings, model, 0);
        (void)corvane::WriteXmodelExport(settings, model, 0);
    }
    (void)exporter.WriteMtl(model, 0);
    (void)exporter.WriteTagReport(model, "fuzz");
    return 0;
}
