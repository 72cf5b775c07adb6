#pragma once
// What the configuration editor's tool preview draws, worked out without a graphics API: the
// selected cutter, holder or assembly with its dimension marks and their labels, or the assembly
// candidates of a search side by side with their pick names; the preview's camera (a narrow
// perspective looking from +X at the origin, the preview zoom, the tool laid across the view) and
// the zoom that fits what was drawn.

#include <string>
#include <vector>

#include "geometry/matrices.h"
#include "geometry/vecteur3d.h"
#include "toollib/assemblies.h"
#include "view/tool_solids.h"
#include "view/view_mesh.h"

namespace kestrel {

struct Context;

struct PreviewItem {
    ViewMesh mesh;
    Matrice4x4 model = Matrice4x4::identity();
    int pick_name = 0;  // 0: not pickable
};

struct PreviewLabel {
    Vecteur3D anchor;  // in model coordinates, where the label's text starts
    std::string text;
};

struct PreviewPlan {
    std::vector<PreviewItem> items;
    std::vector<PreviewLabel> labels;
    double length = 0.0;  // the longest length drawn (for the fit)
    double radius = 0.0;  // the largest radius drawn
};

// The preview zoom before any fit: a 400 mm tool fills the view's width.
inline constexpr double kPreviewStartZoom = 0.0004;

// The plan of one frame: with candidates, each candidate's assembly beside the previous one, its
// pick name candidate_pick_name(1, k); otherwise the library's selection (an assembly, else a
// holder, else a cutter), with its marks.
void plan_tool_preview(const Context& ctx, Bibliotheque_Outils& lib, const std::vector<AssemblyCandidate>* candidates,
                       const ToolColours& colours, PreviewPlan& plan);

// gluPerspective(1°, width / height, 1, 100).
Matrice4x4 preview_projection(int width, int height);
// gluLookAt((10, 0, 0), origin, +Z), then the zoom, 90° about X and (0, −15, 0).
Matrice4x4 preview_view(double zoom);
// The fit of a double click: a length beyond 400 divides the zoom by length / 400; a radius beyond
// 40 whose ratio radius / 40 passes length / 400 divides it by that ratio instead.
double fit_preview_zoom(double zoom, double length, double radius);

// The zoom at which what was drawn (its longest length across the view, twice its radius plus the
// marks upwards) fills most of a preview of this aspect (width / height): the start of each
// new selection or search.
double filling_preview_zoom(double length, double radius, double aspect);

// The dimension label of a length: "# ###.##" (in inches for an inch item) and the unit.
std::string preview_length_text(double length_mm, const std::string& unit);

}  // namespace kestrel
