// DXF drawings from arbitrary bytes: read, their inserts expanded, measured, written as a ".geo"
// drawing file and read back, and the automatic profile detection run on them. Nothing may crash,
// hang or allocate beyond the reader's limits; every coordinate kept is finite; layer names are
// unique; what the drawing file holds reads back into as many entities; a profile found starts and
// ends on the axis.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "drafting/dxf_reader.h"
#include "drafting/geo_file.h"
#include "drafting/profile_detection.h"

namespace {

using namespace kestrel;
using namespace kestrel::drafting;

void check(bool condition) {
    if (!condition) std::abort();
}

void check_point(const Point& p) { check(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z)); }

void check_drawing(const Dessin& d) {
    for (const auto& e : d.points) check_point(e);
    for (const auto& e : d.lines) check_point(e.start), check_point(e.end);
    for (const auto& e : d.arcs)
        check_point(e.centre),
            check(std::isfinite(e.radius) && std::isfinite(e.start_angle) && std::isfinite(e.end_angle));
    for (const auto& e : d.ellipses) check_point(e.focus1), check_point(e.focus2), check_point(e.co_vertex);
    for (const auto& e : d.splines)
        for (const auto& p : e.points) check_point(p);
    for (const auto& e : d.polylines)
        for (const auto& p : e.vertices) check_point(p);
    for (const auto& e : d.texts) check_point(e.insertion);
    for (const auto& e : d.inserts) check_point(e.insertion);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Context ctx;  // answers every box silently
    std::vector<Dessin> drawings;
    std::vector<Calque> layers;
    try {
        read_dxf_memory(ctx, bytes, "fuzz.dxf", drawings, layers, [](const std::string&) { return true; });
    } catch (const ReadError&) {
        check(drawings.empty());
        return 0;
    }
    check(!drawings.empty());
    std::set<std::string> names;
    for (const auto& l : layers) check(names.insert(l.layer).second);
    std::size_t entities = 0;
    for (const auto& d : drawings) {
        check_drawing(d);
        entities += d.entity_count();
        for (const auto& s : d.splines)
            if (s.points.size() <= 64)
                for (const auto& p : Tessellation_Spline(s)) check(std::isfinite(p.X) && std::isfinite(p.Y));
    }

    // The model space with its blocks placed.
    std::vector<Dessin> expanded = drawings;
    expand_inserts(expanded, 0);
    check(expanded[0].inserts.empty());
    check(expanded[0].entity_count() <= drawings[0].entity_count() + kMaxExpandedEntities);
    check_drawing(expanded[0]);
    (void)drawing_extents(expanded[0]);
    (void)selection_extents(drawings);

    // The drawing file holds as many entities.
    if (entities <= 20000) {
        Line view;
        std::vector<Dessin> back;
        read_geo_text(ctx, geo_text(view, drawings), "fuzz.geo", view, back);
        check(back.size() == drawings.size());
        for (std::size_t k = 0; k < back.size(); ++k) check(back[k].entity_count() == drawings[k].entity_count());
    }

    // The automatic detection on a small model space, every layer kept.
    if (drawings[0].entity_count() <= 2000) {
        ProfileSettings settings;
        settings.filter_layers = false;
        Dessin d = drawings[0];
        try {
            const auto profile = CmdFull_Click(ctx, d, settings);
            if (!profile.empty()) {
                check(profile.size() >= 5);
                check(profile[1].X == 0 && profile.back().X == 0);
                for (std::size_t i = 1; i < profile.size(); ++i)
                    check(profile[i].Genre == "C" || profile[i].Genre == "M");
            }
        } catch (const UserCancelled&) {
            std::abort();
        } catch (const Error&) {
            // A drawing too tall for the probes' count: refused with its message.
        }
    }
    return 0;
}
