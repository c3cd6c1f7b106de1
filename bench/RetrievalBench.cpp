// Retrieval of 500 files from a game of 10 archives of 20,000 entries each: the archives are
// opened and listed once per command, so each file costs a scan of the kept listings and its
// own extraction.

#include "retrieval/Retrieval.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <zip.h>

namespace {

namespace fs = std::filesystem;

constexpr int kArchives = 10;
constexpr int kEntries = 20000;
constexpr int kWanted = 500;

struct Game {
    std::string folder;
    Game() {
        const char* base = std::getenv("CORVANE_BENCH_DIR");
        folder = (base ? std::string(base) : fs::temp_directory_path().string()) + "/corvane-game-" +
                 std::to_string(getpid());
        fs::create_directories(folder + "/main");
        static const char bytes[64] = "a small texture";
        for (int a = 0; a < kArchives; ++a) {
            char name[32];
            std::snprintf(name, sizeof name, "/main/iw_%02d.iwd", a);
            int error = 0;
            zip_t* zip = zip_open((folder + name).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
            for (int e = 0; e < kEntries; ++e) {
                const std::string entry =
                    "images/tex_" + std::to_string(a) + "_" + std::to_string(e) + ".iwi";
                zip_file_add(zip, entry.c_str(), zip_source_buffer(zip, bytes, sizeof bytes, 0), 0);
            }
            zip_close(zip);
        }
    }
    ~Game() { fs::remove_all(folder); }
};

void BM_Retrieve500FilesFrom10Archives(benchmark::State& state) {
    static Game game;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string work = game.folder + "/work";
        fs::remove_all(work);
        state.ResumeTiming();
        corvane::RetrievalSettings settings;
        settings.modelVersion = 25;
        settings.gameFolder = game.folder;
        settings.workingFolder = work;
        corvane::Retriever retriever(settings);
        for (int i = 0; i < kWanted; ++i) {
            // Whole names: a prefix like tex_1_1 would also bring tex_1_10 and the rest.
            const std::string name =
                "tex_" + std::to_string(i % kArchives) + "_" + std::to_string(i * 37) + ".iwi";
            if (!retriever.ExtractFromArchives(name, "images", true)) state.SkipWithError("not retrieved");
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWanted);
}

} // namespace

BENCHMARK(BM_Retrieve500FilesFrom10Archives)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
