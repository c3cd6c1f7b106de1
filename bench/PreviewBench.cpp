// Frames per second of the preview on the largest real models, and on a made-up model as large
// as the games' largest (73,000 triangles), drawn by Mesa's software OpenGL: each iteration is
// one frame of the renderer, run and finished by OpenGL. Needs a display (scripts/bench.sh runs
// it under Xvfb). CORVANE_REALDATA: the real game data.

#include "fixture/ModelFiles.h"
#include "model/ModelFactory.h"
#include "preview/PreviewWindow.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

namespace {

// The games' largest model is a tank of about 73,000 triangles: six meshes of a 100 x 61 grid
// of quads each, curved so that they face the viewer at every angle.
constexpr const char* kLarge = "large_made_up";

void WriteLargeModel(const std::string& work) {
    corvane::fixture::Model model;
    model.name = kLarge;
    model.skeleton.bones = {{"tag_origin"}};
    corvane::fixture::Lod lod{100, std::string(kLarge) + "_lod0", {}, {}};
    for (int part = 0; part < 6; ++part) {
        corvane::fixture::Mesh mesh;
        constexpr int columns = 101, rows = 62;
        mesh.groups = {{uint16_t(columns * rows), 0}};
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                corvane::fixture::Vertex v;
                const float angle = float(c) / (columns - 1) * 6.2832f;
                v.position = {40 * std::cos(angle), 40 * std::sin(angle), float(part * rows + r)};
                v.uv = {float(c) / (columns - 1), float(r) / (rows - 1)};
                mesh.vertices.push_back(v);
            }
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < columns; ++c) {
                const auto at = [](int row, int column) { return uint16_t(row * columns + column); };
                mesh.triangles.push_back({at(r, c), at(r + 1, c), at(r, c + 1)});
                mesh.triangles.push_back({at(r, c + 1), at(r + 1, c), at(r + 1, c + 1)});
            }
        lod.materials.push_back("mtl_" + std::to_string(part));
        lod.meshes.push_back(std::move(mesh));
    }
    model.lods = {lod};
    corvane::fixture::WriteModel(work, model);
}

// textured: as the preview opens on a textured model; else with the wireframe over the triangles.
void Frames(benchmark::State& state, const char* name, bool textured) {
    // A working folder whose files are links to the real data (which stays read-only), one by
    // one, so that "xmodel/.." is the scratch folder; and the made-up large model.
    const std::string real = std::string(CORVANE_REALDATA) + "/cod4";
    const std::string work = std::filesystem::temp_directory_path() / "corvane-bench-preview";
    std::filesystem::remove_all(work);
    for (const char* sub : {"xmodel", "xmodelparts", "xmodelsurfs", "materials"}) {
        std::filesystem::create_directories(work + "/" + sub);
        for (const auto& file : std::filesystem::directory_iterator(real + "/" + sub))
            std::filesystem::create_symlink(file.path(),
                                            work + "/" + sub + "/" + file.path().filename().string());
    }
    WriteLargeModel(work);
    std::unique_ptr<corvane::CXmodel> model = corvane::CreateModel(25, false, {});
    if (!model->Open(work + "/xmodel", name)) {
        state.SkipWithError("no model");
        return;
    }
    corvane::CPreviewDlg2 preview(*model, 0, name, false);
    preview.show();
    if (!QTest::qWaitForWindowExposed(&preview) || !preview.loaded()) {
        state.SkipWithError("no preview");
        return;
    }
    corvane::PreviewView& view = *preview.view();
    view.renderer().renderMode = textured ? 0 : 2;
    view.renderer().autoWireframe = false;
    view.makeCurrent();
    for (auto _ : state) {
        model->RenderPreview();
        view.context()->functions()->glFinish();
    }
    view.doneCurrent();
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(work);
}

void BM_PreviewVehicle(benchmark::State& state) {
    Frames(state, "vehicle_80s_hatch1_red_destructible_mp", true);
}
void BM_PreviewVehicleWireframe(benchmark::State& state) {
    Frames(state, "vehicle_80s_hatch1_red_destructible_mp", false);
}
void BM_PreviewRifleman(benchmark::State& state) {
    Frames(state, "body_mp_usmc_rifleman", true);
}

void BM_PreviewLargeMadeUp(benchmark::State& state) {
    Frames(state, kLarge, true);
}
// The mode a model without textures opens in: the triangles with their outlines over them.
void BM_PreviewLargeMadeUpWireframe(benchmark::State& state) {
    Frames(state, kLarge, false);
}

BENCHMARK(BM_PreviewVehicle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewLargeMadeUp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewLargeMadeUpWireframe)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewVehicleWireframe)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewRifleman)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
