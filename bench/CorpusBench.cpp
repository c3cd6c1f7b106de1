// The command-line program over a generated working folder the size of a game's: a few
// thousand small models whose LODs share mesh files in pairs, materials naming images of an
// images folder of a few thousand files, and names that differ from their files in letter
// case as the real data's do. Reports the time per model of info, obj --all, ma --all and
// tags, and for the exports the ratio to copying the folder they wrote (vs_copy).
//
//   bench_corpus [--benchmark_filter=...]      CORVANE_BENCH_MODELS (default 3000),
//   CORVANE_BENCH_DIR (default the system's temporary folder), CORVANE_THREADS (default all),
//   CORVANE_BENCH_KEEP (set: the working folder stays, for a profiler).

#include "BenchRun.h"

#include "fixture/ModelFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace fixture = corvane::fixture;

int ModelCount() {
    const char* count = std::getenv("CORVANE_BENCH_MODELS");
    return count ? std::atoi(count) : 3000;
}

struct Corpus {
    std::string folder;
    std::vector<std::string> descriptors;

    Corpus() {
        const char* base = std::getenv("CORVANE_BENCH_DIR");
        folder = (base ? std::string(base) : fs::temp_directory_path().string()) + "/corvane-corpus-" +
                 std::to_string(getpid());
        const int models = ModelCount();
        constexpr int kMaterials = 400;
        for (int m = 0; m < kMaterials; ++m) {
            fixture::Material material{"mtl_" + std::to_string(m),
                                       {{"colorMap", "img_" + std::to_string(m) + "_col"},
                                        {"normalMap", "img_" + std::to_string(m) + "_nml"},
                                        {"specularMap", "img_" + std::to_string(m) + "_spec"}},
                                       ""};
            fixture::WriteFile(folder + "/materials/" + material.name, fixture::MaterialFile(material));
        }
        for (int i = 0; i < models; ++i) // an images folder as large as a game's, mostly unrelated
            fixture::WriteFile(folder + "/images/other_" + std::to_string(i) + ".iwi", {});
        for (int m = 0; m < kMaterials; m += 2)
            fixture::WriteFile(folder + "/images/img_" + std::to_string(m) + "_col.dds", {});

        fixture::Mesh mesh;
        mesh.groups = {{400, 0}};
        mesh.vertices.resize(400);
        for (size_t v = 0; v < mesh.vertices.size(); ++v)
            mesh.vertices[v].position = {float(v % 20), float(v / 20), float(v % 7)};
        for (uint16_t v = 0; v + 21 < 400; ++v)
            mesh.triangles.push_back({v, uint16_t(v + 1), uint16_t(v + 20)});
        for (int i = 0; i < models; ++i) {
            fixture::Model model;
            model.name = "model_" + std::to_string(i);
            model.skeleton.bones = {{"tag_origin"}, {"j_1", 0, {0, 0, 1}}};
            const std::string shared = "mesh_" + std::to_string(i / 2); // pairs share their meshes
            for (int lod = 0; lod < 2; ++lod) {
                const std::string material = "mtl_" + std::to_string((i * 7 + lod) % kMaterials);
                model.lods.push_back(
                    {100.f * (lod + 1), shared + "_lod" + std::to_string(lod), {material}, {mesh}});
            }
            fixture::WriteModel(folder, model);
            // As in the real data, the descriptor's names and the files differ in letter case.
            if (i % 3 == 0)
                for (auto& lod : model.lods) {
                    fs::rename(folder + "/xmodelsurfs/" + lod.meshFileName,
                               folder + "/xmodelsurfs/" + lod.meshFileName + "_X");
                    fs::rename(folder + "/xmodelsurfs/" + lod.meshFileName + "_X",
                               folder + "/xmodelsurfs/MESH" + lod.meshFileName.substr(4));
                }
            descriptors.push_back("xmodel/" + model.name);
        }
    }
    ~Corpus() {
        if (!std::getenv("CORVANE_BENCH_KEEP")) fs::remove_all(folder);
    }
};

Corpus& Shared() {
    static Corpus corpus;
    return corpus;
}

void BM_Command(benchmark::State& state, const std::vector<std::string>& command) {
    Corpus& corpus = Shared();
    std::vector<std::string> args = {CORVANE_CLI};
    args.insert(args.end(), command.begin(), command.end());
    args.insert(args.end(), corpus.descriptors.begin(), corpus.descriptors.end());
    const bool writes = command[0] != "info";
    double copySeconds = 0;
    double commandSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(corpus.folder + "/obj");
        fs::remove_all(corpus.folder + "/obj-copy");
        fs::create_directories(corpus.folder + "/obj");
        sync(); // what the removals left to do is not charged to the command
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (bench::Run(corpus.folder, args) != 0) state.SkipWithError("the command failed");
        commandSeconds += bench::Seconds(start);
        if (!writes) continue;
        state.PauseTiming();
        // The floor: writing the same files afresh, best of three copies.
        const double best = bench::BestCopySeconds(corpus.folder, "obj", "obj-copy");
        copySeconds += best;
        state.ResumeTiming();
    }
    state.counters["models"] = double(corpus.descriptors.size());
    state.counters["per_model"] =
        benchmark::Counter(double(state.iterations()) * double(corpus.descriptors.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (writes) {
        state.counters["copy_s"] = copySeconds / double(state.iterations());
        state.counters["vs_copy"] = commandSeconds / copySeconds; // the goal: 1.5 for obj, at most
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Command, info, std::vector<std::string>{"info"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Command, obj_all, std::vector<std::string>{"obj", "--all"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Command, ma_all, std::vector<std::string>{"ma", "--all"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Command, tags, std::vector<std::string>{"tags"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK_MAIN();
