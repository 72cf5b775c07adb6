// DXF reading and profile detection at the sizes of real tool drawings and beyond.
//
//   BM_LireDXF/N        a model space of N lines and N arcs (and a layer table) read from memory;
//                       entities/s is items_per_second
//   BM_DetectionAuto/N  the automatic detection on a half-section of N steps (N lines, N arcs),
//                       tolerance 0.55: the probe sweeps, the outer contour and the chaining

#include <benchmark/benchmark.h>

#include <string>

#include "base/context.h"
#include "drafting/dxf_reader.h"
#include "drafting/profile_detection.h"

namespace kestrel::drafting {
namespace {

std::string drawing_text(int n) {
    std::string s =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n1\n70\n0\n62\n3\n6\nCONTINUOUS\n0\nENDTAB\n"
        "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i) {
        const std::string y = std::to_string(i);
        s += "0\nLINE\n8\n1\n10\n" + y + ".25\n20\n0.5\n30\n0\n11\n" + y + ".75\n21\n1.5\n31\n0\n";
        s += "0\nARC\n8\n1\n10\n" + y + ".5\n20\n3\n30\n0\n40\n2.5\n50\n10\n51\n170\n";
    }
    return s + "0\nENDSEC\n0\nEOF\n";
}

void BM_LireDXF(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string text = drawing_text(n);
    Context ctx;
    for (auto _ : state) {
        std::vector<Dessin> drawings;
        std::vector<Calque> layers;
        read_dxf_memory(ctx, text, "bench.dxf", drawings, layers, [](const std::string&) { return true; });
        benchmark::DoNotOptimize(drawings.data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LireDXF)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Upright steps of 5 mm, each a vertical side and a corner of radius 1 into the next, 1 mm in, with
// an inner bore line the outer contour removes; turned to lie along X as drawings show tools.
Dessin stepped_half_section(int n) {
    Dessin d;
    const auto line = [&](double x1, double y1, double x2, double y2) {
        Line l;
        l.attributes.layer = "1";
        l.start = make_point(x1, y1, l.attributes);
        l.end = make_point(x2, y2, l.attributes);
        d.lines.push_back(l);
    };
    for (int i = 0; i < n; ++i) {
        const double r = 10.0 + n - i, y = 5.0 * i;
        line(r, y, r, y + 4);
        Arc a;
        a.attributes.layer = "1";
        a.centre = make_point(r - 1, y + 4);
        a.radius = 1;
        a.start_angle = 0;
        a.end_angle = 90;
        d.arcs.push_back(a);
    }
    line(3, 0, 3, 5.0 * n);
    rotate_drawing(d, 90);
    return d;
}

void BM_DetectionAuto(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Dessin drawing = stepped_half_section(n);
    Context ctx;
    std::size_t points = 0;
    for (auto _ : state) {
        Dessin d = drawing;
        points = CmdFull_Click(ctx, d, ProfileSettings{}).size();
    }
    state.counters["profile_points"] = static_cast<double>(points);
}
BENCHMARK(BM_DetectionAuto)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel::drafting
