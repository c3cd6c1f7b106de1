// Frames per second of the preview on the largest real models, drawn by Mesa's software
// OpenGL: each iteration is one frame of the renderer, run and finished by OpenGL. Needs a
// display (scripts/bench.sh runs it under Xvfb). CORVANE_REALDATA: the real game data.

#include "model/ModelFactory.h"
#include "preview/PreviewWindow.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTest>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void Frames(benchmark::State& state, const char* name, bool textured) {
    // A working folder whose files are links to the real data (which stays read-only), one by
    // one, so that "xmodel/.." is the scratch folder.
    const std::string real = std::string(CORVANE_REALDATA) + "/cod4";
    const std::string work = std::filesystem::temp_directory_path() / "corvane-bench-preview";
    std::filesystem::remove_all(work);
    for (const char* sub : {"xmodel", "xmodelparts", "xmodelsurfs", "materials"}) {
        std::filesystem::create_directories(work + "/" + sub);
        for (const auto& file : std::filesystem::directory_iterator(real + "/" + sub))
            std::filesystem::create_symlink(file.path(),
                                            work + "/" + sub + "/" + file.path().filename().string());
    }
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

BENCHMARK(BM_PreviewVehicle)->Unit(benchmark::kMillisecond)->UseRealTime();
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
