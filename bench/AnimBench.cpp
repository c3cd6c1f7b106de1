// corvane-cli anim over as many compiled animations as a game's raw folder holds (5,258 in
// CoD4's): the release's 49 real files, copied under other names until there are as many,
// read and written as XANIM_EXPORT on the real rifleman; the time per animation and the
// ratio to copying the folder written (vs_copy, the goal at most 2).
//
//   bench_anim      CORVANE_BENCH_ANIMS (default 5258), CORVANE_BENCH_DIR, CORVANE_THREADS

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct AnimFolder {
    std::string folder;
    std::vector<std::string> anims;

    AnimFolder() {
        folder = bench::ScratchFolder("corvane-anims-");
        const fs::path real = CORVANE_REALDATA;
        bench::LinkSubfolders(real / "cod4", folder, {"xmodel", "xmodelparts", "xmodelsurfs", "materials"});
        const char* count = std::getenv("CORVANE_BENCH_ANIMS");
        anims = bench::Replicate(real / "cod4-anim", folder, "xanim", count ? std::atoi(count) : 5258,
                                 bench::Made::AsCopies);
    }
    ~AnimFolder() { fs::remove_all(folder); }
};

void BM_AnimExport(benchmark::State& state) {
    static AnimFolder folder;
    std::vector<std::string> args = {CORVANE_CLI, "anim", "--model", "xmodel/body_mp_usmc_rifleman"};
    args.insert(args.end(), folder.anims.begin(), folder.anims.end());
    double commandSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder.folder + "/obj");
        sync();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (bench::Run(folder.folder, args) != 0) state.SkipWithError("the command failed");
        commandSeconds += bench::Seconds(start);
        state.PauseTiming();
        copySeconds += bench::BestCopySeconds(folder.folder, "obj", "obj-copy");
        state.ResumeTiming();
    }
    state.counters["animations"] = double(folder.anims.size());
    state.counters["per_animation"] =
        benchmark::Counter(double(state.iterations()) * double(folder.anims.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["copy_s"] = copySeconds / double(state.iterations());
    state.counters["vs_copy"] = commandSeconds / copySeconds;
}

} // namespace

BENCHMARK(BM_AnimExport)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
