// The command-line program over a generated working folder the size of a game's: a few
// thousand models, materials naming images of an images folder of a few thousand files, and
// names that differ from their files in letter case as the real data's do. Two shapes of
// model: "real", shaped like the games' own (about 1,100 vertices a mesh with a long tail to
// tens of thousands, positions, normals and UVs as arbitrary floats of the games' ranges, mesh
// files shared by two to six models as camouflage variants share theirs), and "small" (400
// vertices at small whole-number positions, meshes shared in pairs). Reports the time per
// model of info, obj --all, ma --all, xmodel-export --all, gltf --all and tags, and for the
// exports the ratio to copying the folder they wrote (vs_copy). file_work_alone replays the
// game-shaped obj --all's files without making them (every input read once, outputs of the
// same sizes written and named as the command writes and names them) on one and on two
// threads: the floor of the command's time, and the most two threads can gain on the machine.
//
//   bench_corpus [--benchmark_filter=...]      CORVANE_BENCH_MODELS (default 3000),
//   CORVANE_BENCH_DIR (default the system's temporary folder), CORVANE_THREADS (default all),
//   CORVANE_BENCH_KEEP (set: the working folder stays, for a profiler).

#include "BenchRun.h"

#include "fixture/ModelFiles.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace fixture = corvane::fixture;

int ModelCount() {
    const char* count = std::getenv("CORVANE_BENCH_MODELS");
    return count ? std::atoi(count) : 3000;
}

enum class Shape { Small, Real };

// A generator of the same numbers on every run.
struct Random {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint64_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    double Unit() { return double(Next() >> 11) / double(uint64_t(1) << 53); } // [0, 1)
    double Between(double low, double high) { return low + (high - low) * Unit(); }
};

fixture::Mesh SmallMesh() {
    fixture::Mesh mesh;
    mesh.groups = {{400, 0}};
    mesh.vertices.resize(400);
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
        mesh.vertices[v].position = {float(v % 20), float(v / 20), float(v % 7)};
    for (uint16_t v = 0; v + 21 < 400; ++v)
        mesh.triangles.push_back({v, uint16_t(v + 1), uint16_t(v + 20)});
    return mesh;
}

// A mesh as the games' are: most of a few hundred to a few thousand vertices, a few of tens of
// thousands (the mean near 1,100); positions of up to a few thousand units, unit normals, UVs
// mostly in 0..1 and some far outside; about two triangles a vertex over a grid.
fixture::Mesh RealMesh(Random& random) {
    const double tail = random.Unit();
    const size_t count = tail > 0.995 ? size_t(random.Between(12000, 40000))
                         : tail > 0.9 ? size_t(random.Between(2000, 6000))
                                      : size_t(random.Between(150, 1300));
    fixture::Mesh mesh;
    mesh.groups = {{uint16_t(count), 0}};
    mesh.vertices.resize(count);
    const double reach = random.Between(20, 3000);
    for (auto& v : mesh.vertices) {
        v.position = {float(random.Between(-reach, reach)), float(random.Between(-reach, reach)),
                      float(random.Between(-reach / 4, reach))};
        double n[3] = {random.Between(-1, 1), random.Between(-1, 1), random.Between(-1, 1)};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) + 1e-9;
        v.normal = {float(n[0] / length), float(n[1] / length), float(n[2] / length)};
        const bool outside = random.Unit() < 0.1;
        v.uv = {float(outside ? random.Between(-8, 8) : random.Unit()),
                float(outside ? random.Between(-8, 8) : random.Unit())};
    }
    const size_t row = 32;
    for (size_t v = 0; v + row + 1 < count; ++v) {
        mesh.triangles.push_back({uint16_t(v), uint16_t(v + 1), uint16_t(v + row)});
        mesh.triangles.push_back({uint16_t(v + 1), uint16_t(v + row + 1), uint16_t(v + row)});
    }
    return mesh;
}

struct Corpus {
    std::string folder;
    std::vector<std::string> descriptors;

    explicit Corpus(Shape shape) {
        const char* base = std::getenv("CORVANE_BENCH_DIR");
        folder = (base ? std::string(base) : fs::temp_directory_path().string()) + "/corvane-corpus-" +
                 (shape == Shape::Real ? "real-" : "small-") + std::to_string(getpid());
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

        Random random;
        const fixture::Mesh small = SmallMesh();
        int group = 0, groupLeft = 0; // models sharing the meshes of one group
        std::vector<fixture::Mesh> groupMeshes;
        for (int i = 0; i < models; ++i) {
            if (groupLeft == 0) {
                ++group;
                groupLeft = shape == Shape::Real ? 2 + int(random.Next() % 5) : 2;
                groupMeshes.clear();
                for (int lod = 0; lod < 2; ++lod)
                    groupMeshes.push_back(shape == Shape::Real ? RealMesh(random) : small);
            }
            --groupLeft;
            fixture::Model model;
            model.name = "model_" + std::to_string(i);
            model.skeleton.bones = {{"tag_origin"}, {"j_1", 0, {0, 0, 1}}};
            const std::string shared = "mesh_" + std::to_string(group);
            for (int lod = 0; lod < 2; ++lod) {
                const std::string material = "mtl_" + std::to_string((i * 7 + lod) % kMaterials);
                model.lods.push_back({100.f * (lod + 1),
                                      shared + "_lod" + std::to_string(lod),
                                      {material},
                                      {groupMeshes[lod]}});
            }
            fixture::WriteModel(folder, model);
            // As in the real data, the descriptor's names and the files differ in letter case.
            if (group % 3 == 0 && groupLeft == 0)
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

Corpus& Shared(Shape shape) {
    if (shape == Shape::Real) {
        static Corpus real(Shape::Real);
        return real;
    }
    static Corpus small(Shape::Small);
    return small;
}

void BM_Command(benchmark::State& state, Shape shape, const std::vector<std::string>& command) {
    Corpus& corpus = Shared(shape);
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

// The file work of obj --all alone, on state.range(0) threads: each input file read whole (opened,
// asked its size, read, closed), and each output written as an unnamed file and given its name
// through its descriptor, as the suite's text files are.
void BM_FileWorkAlone(benchmark::State& state) {
    Corpus& corpus = Shared(Shape::Real);
    const std::string obj = corpus.folder + "/obj";
    fs::remove_all(obj);
    fs::create_directories(obj);
    std::vector<std::string> args = {CORVANE_CLI, "obj", "--all"};
    args.insert(args.end(), corpus.descriptors.begin(), corpus.descriptors.end());
    if (bench::Run(corpus.folder, args) != 0) state.SkipWithError("the command failed");
    std::vector<std::string> inputs;
    for (const char* sub : {"xmodel", "xmodelparts", "xmodelsurfs", "materials"})
        for (const auto& entry : fs::directory_iterator(corpus.folder + "/" + sub))
            inputs.push_back(entry.path().string());
    std::vector<std::pair<std::string, size_t>> outputs;
    for (const auto& entry : fs::directory_iterator(obj))
        outputs.emplace_back(entry.path().filename().string(), entry.file_size());
    const std::vector<char> text(1 << 20, 'x');

    double copySeconds = 0;
    double workSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(obj);
        fs::create_directories(obj);
        sync();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::atomic<size_t> nextInput{0}, nextOutput{0};
        auto work = [&] {
            std::vector<char> bytes;
            for (size_t i; (i = nextInput++) < inputs.size();) {
                const int fd = open(inputs[i].c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
                struct stat st;
                if (fd < 0 || fstat(fd, &st) != 0) continue;
                bytes.resize(size_t(st.st_size) + 1);
                if (read(fd, bytes.data(), bytes.size()) < 0) state.SkipWithError("a read failed");
                close(fd);
            }
            for (size_t o; (o = nextOutput++) < outputs.size();) {
                const int fd = open(obj.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
                for (size_t left = outputs[o].second; left > 0;) {
                    const ssize_t n = write(fd, text.data(), std::min(left, text.size()));
                    if (n <= 0) break;
                    left -= size_t(n);
                }
                if (linkat(fd, "", AT_FDCWD, (obj + "/" + outputs[o].first).c_str(), AT_EMPTY_PATH) != 0)
                    state.SkipWithError("an output could not be named");
                close(fd);
            }
        };
        std::vector<std::thread> others;
        for (int t = 1; t < state.range(0); ++t)
            others.emplace_back(work);
        work();
        for (std::thread& t : others)
            t.join();
        workSeconds += bench::Seconds(start);
        state.PauseTiming();
        copySeconds += bench::BestCopySeconds(corpus.folder, "obj", "obj-copy");
        state.ResumeTiming();
    }
    state.counters["copy_s"] = copySeconds / double(state.iterations());
    state.counters["vs_copy"] = workSeconds / copySeconds;
}

} // namespace

BENCHMARK_CAPTURE(BM_Command, info, Shape::Small, std::vector<std::string>{"info"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Command, obj_all, Shape::Small, std::vector<std::string>{"obj", "--all"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Command, ma_all, Shape::Small, std::vector<std::string>{"ma", "--all"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Command, tags, Shape::Small, std::vector<std::string>{"tags"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Command, real_obj_all, Shape::Real, std::vector<std::string>{"obj", "--all"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Command, real_xmodel_export_all, Shape::Real,
                  std::vector<std::string>{"xmodel-export", "--all"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Command, real_gltf_all, Shape::Real, std::vector<std::string>{"gltf", "--all"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK(BM_FileWorkAlone)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
