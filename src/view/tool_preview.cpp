/*
 * Builds the tool preview's frame without a graphics API: plan_tool_preview fills a PreviewPlan
 * either with search candidates stacked along Y or with the library's current selection, using
 * each mesh's extent to centre it on the tool axis and to record the length and radius drawn.
 * Those two numbers feed filling_preview_zoom or fit_preview_zoom. The resulting zoom goes into
 * preview_view, whose fixed camera matches the 1° perspective of preview_projection. Plan first,
 * then zoom, then build the view.
 */
#include "view/tool_preview.h"

#include <algorithm>
#include <cmath>

#include "base/catalogue.h"
#include "base/number_text.h"
#include "view/camera.h"

namespace kestrel {

namespace {

struct Extent {
    double zmin = 0, zmax = 0, radius = 0;
    bool any = false;
};

// Only triangle vertices count, so lines are ignored. Radius is the distance from the Z axis. The
// first vertex seeds zmin and zmax; with no vertex, any stays false and all values stay 0.
Extent extent_of(const ViewMesh& m) {
    Extent e;
    for (const ViewVertex& v : m.triangles) {
        const double z = v.p[2];
        e.radius = std::max(e.radius, std::hypot(static_cast<double>(v.p[0]), static_cast<double>(v.p[1])));
        e.zmin = e.any ? std::min(e.zmin, z) : z;
        e.zmax = e.any ? std::max(e.zmax, z) : z;
        e.any = true;
    }
    return e;
}

}  // namespace

// The floors keep a zero length or aspect finite. Example: length 400, radius 20, aspect 1.5 gives
// across ≈ 0.1745·1.5/400 ≈ 0.000654 and upwards ≈ 0.1745/100 ≈ 0.00175, so the zoom is
// 0.8·0.000654 ≈ 0.000524.
double filling_preview_zoom(double length, double radius, double aspect) {
    // At zoom 1 the view spans 2·10·tan(0.5°) units upwards and `aspect` times that across.
    const double height = 2.0 * 10.0 * std::tan(0.5 * 3.14159265358979323846 / 180.0);
    const double across = height * std::max(aspect, 0.01) / std::max(length, 1.0);
    const double upwards = height / std::max(2.0 * radius + 60.0, 1.0);
    return 0.8 * std::min(across, upwards);
}

std::string preview_length_text(double length_mm, const std::string& unit) {
    // Any other unit text, including empty, is taken as millimetres. Example: 50.8 mm with "in" is
    // formatted as 2.
    const bool inch = unit == "IN" || unit == "in" || unit == "In";
    std::string number = format_mask(inch ? length_mm / 25.4 : length_mm, "# ###.##");
    number.erase(0, number.find_first_not_of(' '));
    if (!number.empty() && number.back() == '.') number.pop_back();  // "75." of a whole length
    return number + " " + (inch ? "IN" : "MM");
}

void plan_tool_preview(const Context& ctx, Bibliotheque_Outils& lib, const std::vector<AssemblyCandidate>* candidates,
                       const ToolColours& colours, PreviewPlan& plan) {
    // Reset first, so an early return leaves an empty plan rather than the previous frame's items.
    plan = {};
    if (candidates != nullptr && !candidates->empty()) {
        // The candidates stacked across the view, each pickable as a whole.
        std::vector<ViewMesh> meshes;
        double radius = 0;
        // Candidates the library holds already are drawn in a second colour.
        ToolColours present = colours;
        present.holder = {0.1f, 0.6f, 0.2f, 1.0f};
        for (const AssemblyCandidate& c : *candidates) {
            meshes.push_back(Dessiner_Assemblage(lib, c.tool, c.present ? present : colours, false));
            const Extent e = extent_of(meshes.back());
            radius = std::max(radius, e.radius);
            plan.length = std::max(plan.length, e.zmax - e.zmin);
        }
        // Example: largest radius 30 gives step 80; with three meshes first = −80, so k = 0 lands
        // at y = 80 and k = 2 at y = −80, centred on 0. size() − 1 cannot wrap here, because the
        // candidates are non-empty.
        const double step = 2.0 * radius + 20.0;
        const double first = -0.5 * step * static_cast<double>(meshes.size() - 1);
        for (std::size_t k = 0; k < meshes.size(); ++k) {
            const Extent e = extent_of(meshes[k]);
            PreviewItem it;
            it.mesh = std::move(meshes[k]);
            // The first candidate on top (the model's +Y is up in the preview).
            const double y = first + step * static_cast<double>(meshes.size() - 1 - k);
            it.model = translation_matrix({0.0, y, -0.5 * (e.zmin + e.zmax)});
            it.pick_name = candidate_pick_name(1, static_cast<int>(k) + 1);
            plan.items.push_back(std::move(it));
        }
        // Half the stack's full span (3 × 80 / 2 = 120 in the example), so the zoom fits the whole
        // stack rather than one tool.
        plan.radius = 0.5 * step * static_cast<double>(meshes.size());
        return;
    }

    PreviewItem it;
    std::string label_prefix;
    std::string unit = "MM";
    // The priority is the current assembly, else the holder, else the cutter. The inch or
    // millimetre choice comes from the cutter's or holder's unit.
    if (const Tool* t = item_at(lib.Tools, lib.Tool_Courant)) {
        it.mesh = Dessiner_Assemblage(lib, *t, colours, false);
        const double tip = cutter_offset(lib, *t);
        const Extent e = extent_of(it.mesh);
        // The main mark spans the tip offset below the origin; the shorter second mark spans the
        // assembly's output length.
        add_preview_dimensions(it.mesh, -tip, tip, e.radius, t->LengthOuput);
        if (const Cutter* c = item_at(lib.Cutters, t->Cutter)) unit = c->Unit;
        label_prefix = "Lg=";
    } else if (const Holder* h = item_at(lib.Holders, lib.Holder_Courant)) {
        it.mesh = Dessiner_Composant(*h, colours.holder, true, false);
        unit = h->Unit;
    } else if (Cutter* c = item_at(lib.Cutters, lib.Cutter_Courant)) {
        it.mesh = Dessiner_Fraise(*c, false, false, colours);
        const Extent e = extent_of(it.mesh);
        add_preview_dimensions(it.mesh, e.zmin, e.zmax - e.zmin, e.radius);
        unit = c->Unit;
        label_prefix = MyLoadResString(ctx, 7050) + " ";
    } else {
        return;
    }
    const Extent e = extent_of(it.mesh);
    // An empty mesh adds nothing to the plan.
    if (!e.any) return;
    // Centred along the tool axis.
    const double middle = 0.5 * (e.zmin + e.zmax);
    it.model = translation_matrix({0.0, 0.0, -middle});
    plan.length = e.zmax - e.zmin;
    plan.radius = e.radius;
    // The label sits 22 units beyond the widest radius, at mid-height of the item in model
    // coordinates.
    plan.labels.push_back({{0.0, e.radius + 22.0, middle}, label_prefix + preview_length_text(plan.length, unit)});
    plan.items.push_back(std::move(it));
}

Matrice4x4 preview_projection(int width, int height) {
    const double aspect = static_cast<double>(std::max(width, 1)) / static_cast<double>(std::max(height, 1));
    const double f = 1.0 / std::tan(0.5 * 1.0 * 3.14159265358979323846 / 180.0);
    const double near_plane = 1.0, far_plane = 100.0;
    // Column-major, as OpenGL stores it. m[11] = −1 makes clip w equal −z of the eye point.
    Matrice4x4 m{};
    m.m[0] = f / aspect;
    m.m[5] = f;
    m.m[10] = (far_plane + near_plane) / (near_plane - far_plane);
    m.m[11] = -1.0;
    m.m[14] = 2.0 * far_plane * near_plane / (near_plane - far_plane);
    return m;
}

Matrice4x4 preview_view(double zoom) {
    const Matrice4x4 eye = look_at_matrix({10.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.0});
    // Model points are shifted by (0, −15, 0) first, then rotated, then scaled, and only then seen
    // through the eye.
    return multiply(eye, multiply(scale_matrix(zoom, zoom, zoom), multiply(rotation_matrix(90.0, {1.0, 0.0, 0.0}),
                                                                           translation_matrix({0.0, -15.0, 0.0}))));
}

double fit_preview_zoom(double zoom, double length, double radius) {
    const double by_length = length / 400.0;
    const double by_radius = radius / 40.0;
    // Example: length 300 and radius 60 give 1.5 > 0.75, so the zoom is divided by 1.5. Length 800
    // and radius 30 divide it by 2.
    if (radius > 40.0 && by_radius > by_length) return zoom / by_radius;
    if (length > 400.0) return zoom / by_length;
    return zoom;
}

}  // namespace kestrel
