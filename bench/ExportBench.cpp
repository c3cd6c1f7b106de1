// Decoding and OBJ export of a synthetic version 25 model of about one million vertices and
// triangles, against writing the same number of bytes with a single write call.

#include "export/ModelExporter.h"
#include "fixture/ModelFiles.h"
#include "model/NumberFormat.h"
#include "model/Skeleton.h"
#include "model/XmodelCoD4.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <unistd.h>

using namespace corvane;

namespace {

constexpr int kMeshes = 16;
constexpr int kVerticesPerMesh = 62500; // 16 x 62,500 = 1,000,000

// Meshes of random vertices, positions spread like real models'.
std::vector<uint8_t> SyntheticMeshFile() {
    std::vector<fixture::Mesh> meshes(kMeshes);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-500.f, 500.f), unit(0.f, 1.f);
    for (fixture::Mesh& mesh : meshes) {
        mesh.groups = {{kVerticesPerMesh, 0}};
        mesh.vertices.resize(kVerticesPerMesh);
        for (fixture::Vertex& v : mesh.vertices) {
            v.position = {coordinate(random), coordinate(random), coordinate(random)};
            float a = unit(random) * 6.2831853f;
            v.normal = {std::cos(a), std::sin(a), 0.f};
            v.uv = {unit(random), unit(random)};
        }
        // As many triangles as vertices, each joining neighbours of a 250-wide grid.
        for (int i = 0; i < kVerticesPerMesh; ++i)
            mesh.triangles.push_back(
                {uint16_t(i), uint16_t((i + 1) % kVerticesPerMesh), uint16_t((i + 250) % kVerticesPerMesh)});
    }
    return fixture::MeshFile(meshes);
}

struct Fixture {
    std::string folder;
    std::vector<uint8_t> meshFile = SyntheticMeshFile();
    XmodelSkeleton skeleton = OneBoneSkeleton();

    Fixture() {
        const char* base = std::getenv("CORVANE_BENCH_DIR"); // a tmpfs folder leaves the disk out
        folder = (base ? std::string(base) : std::filesystem::temp_directory_path().string()) +
                 "/corvane-bench-" + std::to_string(getpid());
        std::filesystem::create_directories(folder + "/xmodel");
        std::filesystem::create_directories(folder + "/obj");
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

struct BenchModel : CXmodel {};

void BM_DecodeMeshFile(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        CXmodelCoD4Surface surface;
        benchmark::DoNotOptimize(surface.Decode(f.meshFile, f.skeleton));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.meshFile.size()));
}

size_t lastObjSize = 0;

void BM_WriteObj(benchmark::State& state) {
    Fixture& f = Shared();
    CXmodelCoD4Surface surface;
    (void)surface.Decode(f.meshFile, f.skeleton);
    BenchModel model;
    model.folder = f.folder + "/xmodel";
    model.fileName = "synthetic";
    model.lods.emplace_back().meshFileName = "synthetic_lod0";
    ModelExporter exporter({});
    for (auto _ : state)
        (void)exporter.WriteObj(model, 0, surface.meshes);
    lastObjSize = std::filesystem::file_size(f.folder + "/obj/synthetic_lod0.obj");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(lastObjSize));
    state.counters["MB"] = double(lastObjSize) / 1e6;
}

// The floor: the OBJ file's bytes written with a single call, into a new file put in place
// the way the exporter puts its files in place.
void BM_SingleWriteOfTheSameBytes(benchmark::State& state) {
    Fixture& f = Shared();
    const size_t size = lastObjSize ? lastObjSize : 150'000'000;
    std::vector<char> bytes(size, 'v');
    const std::string path = f.folder + "/obj/plain", temporary = path + ".tmp";
    for (auto _ : state) {
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
        close(fd);
        std::rename(temporary.c_str(), path.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// The true bind pose, worked out for every skeleton read: a large skeleton's against one small
// model's OBJ export (BM_WriteObj's file is a million vertices; a real LOD's is a few thousand).
void BM_TruePoseOfAHundredBones(benchmark::State& state) {
    XmodelSkeleton skeleton;
    skeleton.rootCount = 1;
    skeleton.bones.resize(128);
    for (size_t i = 1; i < skeleton.bones.size(); ++i) {
        XmodelBone& bone = skeleton.bones[i];
        bone.parent = static_cast<uint8_t>((i - 1) / 2);
        bone.localOffset[0] = 1.5f;
        bone.rawRotation[0] = static_cast<int16_t>(i * 97);
        bone.rawRotation[2] = static_cast<int16_t>(i * 31);
    }
    skeleton.boneCount = static_cast<uint16_t>(skeleton.bones.size());
    for (auto _ : state) {
        PlaceBonesTruePose(skeleton);
        benchmark::DoNotOptimize(skeleton.bones.back().truePosition[0]);
    }
}

void BM_FormatFixed(benchmark::State& state) {
    std::vector<double> values(4096);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> coordinate(-500.f, 500.f);
    for (double& v : values)
        v = coordinate(random);
    char buffer[kMaxFixedLength];
    for (auto _ : state)
        for (double v : values)
            benchmark::DoNotOptimize(FormatFixed(buffer, v, 6));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

void BM_Snprintf(benchmark::State& state) {
    std::vector<double> values(4096);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> coordinate(-500.f, 500.f);
    for (double& v : values)
        v = coordinate(random);
    char buffer[400];
    for (auto _ : state)
        for (double v : values)
            benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%f", v));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

} // namespace

BENCHMARK(BM_DecodeMeshFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteObj)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SingleWriteOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TruePoseOfAHundredBones)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatFixed);
BENCHMARK(BM_Snprintf);

BENCHMARK_MAIN();
