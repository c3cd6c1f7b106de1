// Converting a folder of IWI textures of mixed sizes and formats with the tintora program,
// measured against copying the same files with cp. Both run as one process over the whole
// folder, timed by the wall clock; outputs are removed between runs (not timed), so both always
// create fresh files. The aim: the program within 1.3 times cp.
//
//   bench_tintora [--benchmark_...]        TINTORA_BENCH_FILES sets the count (default 300)

#include "tintora.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Texture {
    uint8_t format;
    uint32_t bytes; // per pixel or per 4x4 block
    bool blocks;
    uint16_t side;
};

// The mix of a typical mod's images folder: mostly DXT, some uncompressed, many small ones.
constexpr Texture kMix[] = {
    {11, 8, true, 1024}, {13, 16, true, 512}, {11, 8, true, 256},  {13, 16, true, 1024}, {1, 4, false, 256},
    {11, 8, true, 512},  {4, 1, false, 128},  {13, 16, true, 256}, {11, 8, true, 64},    {2, 3, false, 512},
    {13, 16, true, 128}, {1, 4, false, 64},   {11, 8, true, 2048}, {3, 2, false, 32},    {11, 8, true, 128},
};

std::vector<uint8_t> MakeIwi(const Texture& t, uint32_t seed) {
    std::vector<uint64_t> sizes;
    for (uint32_t side = t.side;; side /= 2) {
        uint64_t across = t.blocks ? std::max<uint32_t>((side + 3) / 4, 1) : side;
        sizes.push_back(across * across * t.bytes);
        if (side == 1) break;
    }
    std::vector<uint8_t> file(28, 0);
    file[0] = 'I', file[1] = 'W', file[2] = 'i', file[3] = 6, file[4] = t.format;
    file[6] = uint8_t(t.side), file[7] = uint8_t(t.side >> 8);
    file[8] = uint8_t(t.side), file[9] = uint8_t(t.side >> 8);
    uint64_t total = 28;
    for (uint64_t s : sizes)
        total += s;
    file.reserve(total);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = sizes.size(); i-- > 0;)
        for (uint64_t b = 0; b < sizes[i]; ++b) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            file.push_back(uint8_t(x));
        }
    // Level ends, largest first: multi-level.
    uint64_t end = total;
    for (size_t i = 0; i < 4; ++i) {
        uint32_t v = uint32_t(end);
        for (size_t k = 0; k < 4; ++k)
            file[12 + 4 * i + k] = uint8_t(v >> (8 * k));
        if (i < sizes.size()) end -= sizes[i];
    }
    return file;
}

struct Folder {
    fs::path root;
    std::vector<std::string> iwis;
    uint64_t bytes = 0;

    Folder() {
        int count = std::getenv("TINTORA_BENCH_FILES") ? std::atoi(std::getenv("TINTORA_BENCH_FILES")) : 300;
        root = fs::temp_directory_path() / "tintora-bench";
        fs::remove_all(root);
        fs::create_directories(root / "images");
        fs::create_directories(root / "copy");
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t> iwi = MakeIwi(kMix[i % std::size(kMix)], uint32_t(i));
            std::string path = (root / "images" / ("tex" + std::to_string(i) + ".iwi")).string();
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(iwi.data()), iwi.size());
            iwis.push_back(path);
            bytes += iwi.size();
        }
    }
    ~Folder() { fs::remove_all(root); }

    std::string Files() const {
        std::string list;
        for (const std::string& f : iwis)
            list += " '" + f + "'";
        return list;
    }
    void Clean() const {
        for (const auto& entry : fs::directory_iterator(root / "images"))
            if (entry.path().extension() == ".dds") fs::remove(entry.path());
        for (const auto& entry : fs::directory_iterator(root / "copy"))
            fs::remove(entry.path());
    }
};

const Folder& TheFolder() {
    static Folder folder;
    return folder;
}

void RunTimed(benchmark::State& state, const std::string& command) {
    const Folder& folder = TheFolder();
    for (auto _ : state) {
        state.PauseTiming();
        folder.Clean();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError(("failed: " + command.substr(0, 80)).c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(folder.bytes));
    state.counters["files"] = double(folder.iwis.size());
    folder.Clean();
}

void TintoraProgram(benchmark::State& state) {
    RunTimed(state, std::string("'") + TINTORA_CLI + "'" + TheFolder().Files() + " >/dev/null");
}

void CpSameBytes(benchmark::State& state) {
    RunTimed(state, "cp" + TheFolder().Files() + " '" + (TheFolder().root / "copy").string() + "'");
}

// The library alone, one file after another on one thread: the cost of a conversion.
void Iwi2DdsSerial(benchmark::State& state) {
    const Folder& folder = TheFolder();
    for (auto _ : state) {
        state.PauseTiming();
        folder.Clean();
        state.ResumeTiming();
        for (const std::string& f : folder.iwis)
            if (!Iwi2Dds(f.c_str(), 0)) state.SkipWithError("conversion failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(folder.bytes));
    folder.Clean();
}

} // namespace

BENCHMARK(CpSameBytes)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(TintoraProgram)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Iwi2DdsSerial)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
