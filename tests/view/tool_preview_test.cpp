// The tool preview's plan and camera: what is drawn for a cutter, a holder, an assembly and the
// candidates of a search, the labels of the marks, pick names that decode to their candidate, and
// zooms that keep what is drawn inside the view.

#include "view/tool_preview.h"

#include <gtest/gtest.h>

#include "base/catalogue.h"
#include "base/context.h"
#include "view/camera.h"

namespace kestrel {
namespace {

Bibliotheque_Outils small_library() {
    Bibliotheque_Outils lib;
    Cutter c;
    c.Ident = "F8";
    c.Numero_Type = 1;
    c.Type = "SPHERECUTTER";
    c.Unit = "MM";
    c.Length = 45;
    c.TotalLen = 75;
    c.Diameter = 8;
    c.ShankDiam = 8;
    c.CutEdgeLen = 16;
    lib.Cutters.push_back(c);
    Holder cone;
    cone.Ident = "Cone";
    cone.Numero_Type = 1;
    cone.Length = 70;
    cone.Couplage_Haut = {"FORM", "HSK", 63, 0, 0};
    cone.Couplage_Bas = {"CLAMP", "ER32", 32, 2, 20};
    lib.Holders.push_back(cone);
    lib.Liste_LIB_CMP.push_back(1);
    Holder other = cone;
    other.Ident = "Cone court";
    other.Length = 50;
    lib.Holders.push_back(other);
    lib.Liste_LIB_CMP.push_back(2);
    return lib;
}

// Where a model point lands in a w × h preview.
Vecteur3D on_screen(const PreviewItem& item, double zoom, int w, int h, const Vecteur3D& p) {
    Vecteur3D out;
    EXPECT_TRUE(
        project_point(p, multiply(preview_view(zoom), item.model), preview_projection(w, h), {0, 0, w, h}, out));
    return out;
}

TEST(ToolPreview, ACutterIsDrawnCentredWithItsLabelledMarks) {
    Context ctx;
    ctx.catalogue = Charger_Catalogue(1036);
    Bibliotheque_Outils lib = small_library();
    lib.Cutter_Courant = 1;
    PreviewPlan plan;
    plan_tool_preview(ctx, lib, nullptr, {}, plan);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_FALSE(plan.items[0].mesh.triangles.empty());
    EXPECT_FALSE(plan.items[0].mesh.lines.empty());  // the marks
    ASSERT_EQ(plan.labels.size(), 1u);
    EXPECT_EQ(plan.labels[0].text, "LG Sortie 75 MM");
    EXPECT_DOUBLE_EQ(plan.length, 75.0);

    // Filling a 260 × 480 preview: both ends of the cutter inside it, the middle at its centre.
    for (const auto [w, h] : {std::pair{260, 480}, std::pair{640, 300}}) {
        const double zoom = filling_preview_zoom(plan.length, plan.radius, double(w) / h);
        const Vecteur3D tip = on_screen(plan.items[0], zoom, w, h, {0, 0, 0});
        const Vecteur3D end = on_screen(plan.items[0], zoom, w, h, {0, 0, 75});
        EXPECT_GT(std::min(tip.X, end.X), 0.0);
        EXPECT_LT(std::max(tip.X, end.X), w);
        EXPECT_NEAR(0.5 * (tip.X + end.X), 0.5 * w, 1.0);
        if (w < h) EXPECT_GT(std::abs(tip.X - end.X), 0.5 * w);  // a narrow preview: most of its width
        const Vecteur3D label = on_screen(plan.items[0], zoom, w, h, plan.labels[0].anchor);
        EXPECT_GT(label.Y, tip.Y);  // the label above the tool
    }

    // Inch items are labelled in inches.
    lib.Cutters[1].Unit = "IN";
    plan_tool_preview(ctx, lib, nullptr, {}, plan);
    EXPECT_EQ(plan.labels[0].text, "LG Sortie 2.95 IN");
}

TEST(ToolPreview, CandidatesAreStackedWithTheirPickNames) {
    Context ctx;
    Bibliotheque_Outils lib = small_library();
    lib.Cutter_Courant = 1;
    const AssemblySearchResult r = Detecter_Assemblages(ctx, lib, 1, {});
    ASSERT_EQ(r.candidates.size(), 2u);
    PreviewPlan plan;
    plan_tool_preview(ctx, lib, &r.candidates, {}, plan);
    ASSERT_EQ(plan.items.size(), 2u);
    EXPECT_TRUE(plan.labels.empty());
    for (int k = 1; k <= 2; ++k)
        EXPECT_EQ(decode_candidate_pick(plan.items[static_cast<std::size_t>(k - 1)].pick_name), (std::pair{1, k}));
    // The first candidate above the second.
    const double zoom = filling_preview_zoom(plan.length, plan.radius, 1.0);
    EXPECT_GT(on_screen(plan.items[0], zoom, 400, 400, {}).Y, on_screen(plan.items[1], zoom, 400, 400, {}).Y);
}

TEST(ToolPreview, TheDoubleClickFitShrinksByTheLargerRatio) {
    EXPECT_DOUBLE_EQ(fit_preview_zoom(1.0, 300, 30), 1.0);
    EXPECT_DOUBLE_EQ(fit_preview_zoom(1.0, 800, 30), 0.5);
    EXPECT_DOUBLE_EQ(fit_preview_zoom(1.0, 800, 120), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(fit_preview_zoom(1.0, 100, 80), 0.5);
}

}  // namespace
}  // namespace kestrel
