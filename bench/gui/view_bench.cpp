// Frames of the 3D view under the platform's OpenGL (Mesa's llvmpipe under Xvfb on machines
// without a GPU), at 1280 × 800: the 5-axis demo machine alone, with a 1,000,000-facet workpiece,
// and one pick. Run it under `xvfb-run -a -s "-screen 0 1600x1000x24"`.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <memory>

#include "collision/piece.h"
#include "gui/scene_view.h"
#include "machine/kinematics.h"
#include "session/app_state.h"
#include "simulation/charger_machine.h"

using namespace kestrel;
namespace fs = std::filesystem;

namespace {

const fs::path kSamples = KESTREL_SAMPLES_DIR;

// One frame to the screen: a repaint request, then the event loop until the frame is drawn and
// composed into the window.
void image(gui::SceneView& view) {
    const std::uint64_t n = view.frame_count();
    view.update();
    while (view.frame_count() == n) QCoreApplication::processEvents(QEventLoop::AllEvents);
    view.makeCurrent();
    view.context()->functions()->glFinish();
    view.doneCurrent();
}

struct Banc {
    AppState app;
    std::unique_ptr<gui::SceneView> view;

    Banc() {
        app.home = kSamples;
        const fs::path folder = kSamples / "Machine_def" / "Portique_5X";
        MachineLoadOptions options;
        options.write_version = false;
        Charger_Machine(app, 0, folder, folder / "Portique_5X.dat", options);
        view = std::make_unique<gui::SceneView>(app);
        view->resize(1280, 800);
        view->show();
        // Frames are only drawn once the window system shows the widget.
        QElapsedTimer attente;
        attente.start();
        while (!(view->windowHandle() && view->windowHandle()->isExposed()) && attente.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        image(*view);  // the first frame uploads the meshes
    }
};

// A grid of bumps on the table: 500 × 1000 cells of two facets, 1,000,000 facets in all.
Maillage surface_million() {
    constexpr int nx = 500, ny = 1000;
    Maillage m;
    m.Vertex.clear();
    m.Normales.clear();
    m.Vertex.reserve(static_cast<std::size_t>(nx) * ny * 6 + 1);
    const auto z = [](double x, double y) { return 5.0 * std::sin(x * 0.2) * std::cos(y * 0.1) + 20.0; };
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            const double x0 = -100 + i * 0.4, x1 = x0 + 0.4, y0 = -100 + j * 0.2, y1 = y0 + 0.2;
            const Vecteur3D a{x0, y0, z(x0, y0)}, b{x1, y0, z(x1, y0)}, c{x1, y1, z(x1, y1)}, d{x0, y1, z(x0, y1)};
            for (const Vecteur3D& p : {a, b, c, a, c, d}) m.Vertex.push_back(p);
            m.Normales.push_back({0, 0, 1});
            m.Normales.push_back({0, 0, 1});
        }
    }
    m.NbFacettes = nx * ny * 2;
    m.NbVertex = m.NbFacettes * 3;
    m.Vertex.push_back({});
    m.Normales.push_back({});
    return m;
}

void images(benchmark::State& state, Banc& banc) {
    const std::uint64_t before = banc.view->frame_count();
    for (auto _ : state) image(*banc.view);
    if (banc.view->frame_count() - before < state.iterations()) state.SkipWithError("frames were not drawn");
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Image_Machine_5X(benchmark::State& state) {
    Banc banc;
    images(state, banc);
}
BENCHMARK(BM_Image_Machine_5X)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderMillionFacetWorkpiece(benchmark::State& state) {
    Banc banc;
    banc.app.workpiece.Maillage = surface_million();
    banc.app.workpiece.Piece_Chargee = true;
    banc.app.workpiece.Visible = 1;
    banc.app.workpiece.Couleur = {0.8f, 0.7f, 0.2f};
    banc.app.view.PieceVisible = true;
    ++banc.app.workpiece.mesh_revision;
    image(*banc.view);  // the upload, once
    images(state, banc);
}
BENCHMARK(BM_RenderMillionFacetWorkpiece)->Unit(benchmark::kMillisecond)->UseRealTime();

// The machine moving as in a run: each frame places the axes anew.
void BM_RenderMovingMachine(benchmark::State& state) {
    Banc banc;
    double t = 0.0;
    for (auto _ : state) {
        t += 0.01;
        Definition_Machine& m = banc.app.machine;
        for (std::size_t i = 1; i < m.Elements.size(); ++i)
            m.Elements[i].Valeur = static_cast<float>(20.0 * std::sin(t + i));
        Placer_Elements(m, banc.app.kinematics);
        image(*banc.view);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderMovingMachine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pick(benchmark::State& state) {
    Banc banc;
    for (auto _ : state) benchmark::DoNotOptimize(banc.view->under_cursor(640, 400));
}
BENCHMARK(BM_Pick)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    gui::prepare_opengl_format();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
