// The glTF export of the largest real model with its textures: every colour and normal map its
// materials name, as 1024 x 1024 DXT5 files (the release ships no images, so they are made
// here). Texture decoding is the cost: "cold" decodes them all, "warm" finds them decoded by an
// earlier model of the same run.

#include "export/ExportFormats.h"
#include "export/GltfTextures.h"
#include "model/Material.h"
#include "model/ModelFactory.h"
#include "model/Text.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace corvane;

namespace {

const char* const kModel = "vehicle_80s_hatch1_red_destructible_mp";

// A working folder linking the real data file by file, and the model's images.
const std::string& WorkingFolder() {
    static const std::string work = [] {
        const std::string real = std::string(CORVANE_REALDATA) + "/cod4";
        const std::string folder = (fs::temp_directory_path() / "corvane-bench-gltf").string();
        fs::remove_all(folder);
        for (const char* sub : {"xmodel", "xmodelparts", "xmodelsurfs", "materials"}) {
            fs::create_directories(folder + "/" + sub);
            for (const auto& file : fs::directory_iterator(real + "/" + sub))
                fs::create_symlink(file.path(), folder + "/" + sub + "/" + file.path().filename().string());
        }
        fs::create_directories(folder + "/images");
        fs::create_directories(folder + "/obj");
        std::unique_ptr<CXmodel> model = CreateModel(25, false, {});
        if (!model->Open(folder + "/xmodel", kModel) || !model->LoadDescriptor()) return folder;
        std::mt19937 random(7);
        std::vector<uint8_t> dds(128 + 1024 * 1024, 0);
        std::memcpy(dds.data(), "DDS ", 4);
        const uint32_t header[] = {124, 0x1007, 1024, 1024};
        std::memcpy(dds.data() + 4, header, sizeof header);
        std::memcpy(dds.data() + 84, "DXT5", 4);
        for (size_t i = 128; i < dds.size(); ++i)
            dds[i] = static_cast<uint8_t>(random());
        for (const XmodelLod& lod : model->lods)
            for (const CMaterial& material : lod.materials)
                for (int kind : {CMaterial::Colour, CMaterial::Normal}) {
                    std::string image = material.GetMap(kind);
                    if (image.size() < 4 || image.find('/') != std::string::npos) continue;
                    image = ReplaceAll(image.substr(0, image.size() - 4), '~', '_') + ".dds";
                    std::ofstream(folder + "/images/" + image, std::ios::binary)
                        .write(reinterpret_cast<const char*>(dds.data()),
                               static_cast<std::streamsize>(dds.size()));
                }
        return folder;
    }();
    return work;
}

void Export(benchmark::State& state, bool warm) {
    const std::string folder = WorkingFolder() + "/xmodel";
    TextureCache shared;
    ExportOptions options;
    if (warm) {
        options.writer.textures = &shared;
        (void)ExportFiles(ExportFormatOf("gltf"), 0, folder, kModel, options);
    }
    for (auto _ : state) {
        TextureCache cold;
        options.writer.textures = warm ? &shared : &cold;
        if (!ExportFiles(ExportFormatOf("gltf"), 0, folder, kModel, options))
            state.SkipWithError("export failed");
    }
    state.counters["images"] = static_cast<double>(
        std::distance(fs::directory_iterator(WorkingFolder() + "/images"), fs::directory_iterator{}));
}

void BM_GltfVehicleCold(benchmark::State& state) {
    Export(state, false);
}
void BM_GltfVehicleWarm(benchmark::State& state) {
    Export(state, true);
}
BENCHMARK(BM_GltfVehicleCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GltfVehicleWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
