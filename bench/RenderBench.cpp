// corvane-cli render and catalog over a folder of real models: the release's models of the real
// data linked under as many names as asked (CORVANE_BENCH_MODELS, default 300), LOD 0 at
// 500 x 500. Reports pictures a second, and what a whole CoD4 raw folder (4,372 models) would
// take at that rate.
//
//   bench_render    CORVANE_BENCH_MODELS, CORVANE_BENCH_DIR, CORVANE_THREADS

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kRawFolderModels = 4372;

struct ModelFolder {
    std::string folder;
    std::vector<std::string> models;

    ModelFolder() {
        folder = bench::ScratchFolder("corvane-render-");
        const fs::path real = fs::path(CORVANE_REALDATA) / "cod4";
        bench::LinkSubfolders(real, folder, {"xmodelparts", "xmodelsurfs", "materials"});
        const char* count = std::getenv("CORVANE_BENCH_MODELS");
        models =
            bench::Replicate(real, folder, "xmodel", count ? std::atoi(count) : 300, bench::Made::AsLinks);
    }
    ~ModelFolder() { fs::remove_all(folder); }
};

void Pictures(benchmark::State& state, const char* command) {
    static ModelFolder folder;
    std::vector<std::string> args = {CORVANE_CLI, command};
    args.insert(args.end(), folder.models.begin(), folder.models.end());
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder.folder + "/obj");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (bench::Run(folder.folder, args) != 0) state.SkipWithError("the command failed");
        seconds += bench::Seconds(start);
    }
    const double perPicture = seconds / double(state.iterations()) / double(folder.models.size());
    state.counters["models"] = double(folder.models.size());
    state.counters["pictures_per_s"] = 1 / perPicture;
    state.counters["raw_folder_min"] = perPicture * kRawFolderModels / 60;
}

void BM_Render(benchmark::State& state) {
    Pictures(state, "render");
}
void BM_Catalog(benchmark::State& state) {
    Pictures(state, "catalog");
}

} // namespace

BENCHMARK(BM_Render)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Catalog)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
