// The scene plan: what a frame draws, where, in which colour and style.

#include <gtest/gtest.h>

#include <cmath>

#include "machine/kinematics.h"
#include "session/app_state.h"
#include "support/test_machines.h"
#include "view/scene.h"

namespace kestrel {
namespace {

// A one-facet mesh, enough for an element to count as drawn.
Maillage facet() {
    Maillage m;
    m.NbFacettes = 1;
    m.NbVertex = 3;
    m.Normales = {{0, 0, 1}, {}};
    m.Vertex = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {}};
    return m;
}

// A table-table machine in the guide's order: C and A on the workpiece side, the body fixed (index
// 3), X Y Z on the tool side, the spindle last; every element has a one-facet mesh.
void machine_table_table(AppState& app) {
    Definition_Machine& m = app.machine;
    m = testing::machine_from_rows({{"", kAxisFixed, {0, 0, 0}, {0, 0, 1}},
                                    {"", kAxisRotary, {0, 0, 0}, {0, 0, -1}, -1000, 1000, 0, 30.0f},
                                    {"", kAxisRotary, {0, 0, 120}, {-1, 0, 0}, -1000, 1000, 0, -20.0f},
                                    {"", kAxisFixed, {0, 0, 0}, {0, 0, 1}},
                                    {"", kAxisLinear, {0, 0, 0}, {1, 0, 0}, -1000, 1000, 0, 12.0f},
                                    {"", kAxisLinear, {0, 0, 0}, {0, 1, 0}, -1000, 1000, 0, -7.0f},
                                    {"", kAxisLinear, {0, 0, 300}, {0, 0, 1}, -1000, 1000, 0, 40.0f},
                                    {"", kAxisFixed, {0, 0, -100}, {0, 0, 1}}},
                                   3, 7, 5);
    for (Element_Machine& e : m.Elements) {
        e.Visible = 1;
        e.Maillage = facet();
        e.Couleur = {0.2f, 0.4f, 0.6f};
    }
    Placer_Elements(m, app.kinematics);
}

double ecart_identite(const Matrice4x4& a) {
    const Matrice4x4 i = Matrice4x4::identity();
    double e = 0.0;
    for (std::size_t k = 0; k < 16; ++k) e = std::max(e, std::fabs(a.m[k] - i.m[k]));
    return e;
}

const SolidDrawCall* call(const ScenePlan& plan, int mesh) {
    for (const SolidDrawCall& a : plan.solids)
        if (a.mesh == mesh) return &a;
    return nullptr;
}

TEST(Scene, FixedElementStaysStillWhateverTheAxes) {
    AppState app;
    machine_table_table(app);
    ScenePlan plan;
    for (const float c : {0.0f, 30.0f, -135.0f}) {
        for (const float a : {0.0f, -20.0f, 90.0f}) {
            app.machine.Elements[1].Valeur = c;
            app.machine.Elements[2].Valeur = a;
            Placer_Elements(app.machine, app.kinematics);
            plan_scene(app, app.view, plan);
            const SolidDrawCall* corps = call(plan, 4);
            ASSERT_NE(corps, nullptr);
            EXPECT_LT(ecart_identite(corps->model), 1e-9) << "C " << c << " A " << a;
        }
    }
    // The workpiece side turns instead: element 0 is no longer at rest when C is not 0.
    app.machine.Elements[1].Valeur = 30.0f;
    Placer_Elements(app.machine, app.kinematics);
    plan_scene(app, app.view, plan);
    EXPECT_GT(ecart_identite(call(plan, 1)->model), 0.1);
}

TEST(Scene, TranslationAxesBeforeTheFixedElementAreUndone) {
    // A table moving in X under a fixed body: the body is held still, the table moves by −X.
    AppState app;
    Definition_Machine& m = app.machine;
    m.Elements.resize(3);
    for (std::size_t i = 0; i < 3; ++i) {
        m.Elements[i].Maillage = facet();
        m.Elements[i].Visible = 1;
        m.Elements[i].Numero = static_cast<std::int16_t>(i + 1);
        m.Elements[i].Vecteur = {0, 0, 1};
    }
    m.Elements[1].Type_axe = kAxisLinear;
    m.Elements[1].Vecteur = {-1, 0, 0};
    m.Elements[1].Origine = {5, 0, 0};
    m.Elements[1].Valeur = 10.0f;
    m.Element = 2;
    m.Element_Fixe = 2;
    m.Element_Pilote = 2;
    Placer_Elements(m, app.kinematics);
    ScenePlan plan;
    plan_scene(app, app.view, plan);
    EXPECT_LT(ecart_identite(call(plan, 3)->model), 1e-12);
    // The table (element 0) moves by −origin − vector × value = −5 + 10 in X.
    const Matrice4x4& table = call(plan, 1)->model;
    EXPECT_NEAR(table.m[12], 10.0 - 5.0, 1e-12);
}

TEST(Scene, ColoursAndStylesOfSolids) {
    AppState app;
    machine_table_table(app);
    Definition_Machine& m = app.machine;
    m.Elements[4].Transparence = 40;
    m.Elements[5].Filaire = 1;
    app.view.Alpha_Global = 0.8f;
    app.collision.element_red[6] = true;
    ScenePlan plan;

    struct CaseRow {
        int mode;
        bool contours_seuls_ordinaire;
        bool contours_noirs_ordinaire;
    };
    for (const CaseRow c : {CaseRow{kRenderHiddenLines, false, true}, CaseRow{kRenderWireframe, true, false},
                            CaseRow{kRenderShaded, false, false}}) {
        app.view.Mode_Rendu = c.mode;
        plan_scene(app, app.view, plan);
        const SolidDrawCall* ordinaire = call(plan, 1);
        EXPECT_EQ(ordinaire->outline_only, c.contours_seuls_ordinaire) << c.mode;
        EXPECT_EQ(ordinaire->black_outlines, c.contours_noirs_ordinaire) << c.mode;
        // A wireframe element is outlines only in every mode, never with black outlines.
        EXPECT_TRUE(call(plan, 6)->outline_only) << c.mode;
        EXPECT_FALSE(call(plan, 6)->black_outlines) << c.mode;
    }
    EXPECT_FLOAT_EQ(call(plan, 5)->colour.a, 0.6f);
    EXPECT_FLOAT_EQ(call(plan, 1)->colour.a, 0.8f);
    EXPECT_EQ(call(plan, 1)->colour, (ViewColour{0.2f, 0.4f, 0.6f, 0.8f}));
    EXPECT_EQ(call(plan, 7)->colour, (ViewColour{1.0f, 0.0f, 0.0f, 0.8f}));
}

TEST(Scene, EmptyMeshesHideTheirSideChainButNotTheChainAfterThem) {
    AppState app;
    machine_table_table(app);
    Definition_Machine& m = app.machine;
    // X has no mesh; Y carries a side element (an extra, fixed element numbered after the spindle).
    Element_Machine extra;
    extra.Type_axe = kAxisLinked;
    extra.Maillage = facet();
    extra.Visible = 1;
    extra.Numero = 9;
    m.Elements.push_back(extra);
    m.Element = 8;
    m.Elements[5].ElementAssocie = 8;
    Vider_Maillage(m.Elements[4].Maillage);
    Placer_Elements(m, app.kinematics);
    ScenePlan plan;
    plan_scene(app, app.view, plan);
    EXPECT_EQ(call(plan, 5), nullptr);  // X, empty
    ASSERT_NE(call(plan, 6), nullptr);  // Y still moves with X
    EXPECT_NEAR(call(plan, 6)->model.m[12], 12.0, 1e-9);
    EXPECT_NE(call(plan, 9), nullptr);  // hangs on Y, which has a mesh

    // Y without a mesh: its side element is not drawn either.
    Vider_Maillage(m.Elements[5].Maillage);
    plan_scene(app, app.view, plan);
    EXPECT_EQ(call(plan, 6), nullptr);
    EXPECT_EQ(call(plan, 9), nullptr);
}

TEST(Scene, SolidsThatCollidedKeepAMarkUntilANewRun) {
    AppState app;
    machine_table_table(app);
    app.workpiece.Piece_Chargee = true;
    app.workpiece.Maillage = facet();
    app.workpiece.Couleur = {0.2f, 0.4f, 0.6f};
    CollisionState& c = app.collision;
    c.element_red[4] = true;
    c.workpiece_red = true;
    ScenePlan plan;
    plan_scene(app, app.view, plan);
    EXPECT_EQ(call(plan, 5)->colour, (ViewColour{1.0f, 0.0f, 0.0f, 1.0f}));

    // The next move clears the red; the element and the workpiece keep a red tint of their colour.
    Effacer_Collision(app, c);
    EXPECT_FALSE(c.element_red[4]);
    plan_scene(app, app.view, plan);
    for (const int mesh : {5, static_cast<int>(kWorkpieceMeshNumber)}) {
        const ViewColour t = call(plan, mesh)->colour;
        EXPECT_GT(t.r, 0.6f);
        EXPECT_LT(t.g, 0.4f * 0.5f);
        EXPECT_NE(t, (ViewColour{1.0f, 0.0f, 0.0f, 1.0f}));
    }
    EXPECT_EQ(call(plan, 6)->colour, (ViewColour{0.2f, 0.4f, 0.6f, 1.0f}));

    // A new run starts without marks.
    clear_collision_marks(c);
    plan_scene(app, app.view, plan);
    EXPECT_EQ(call(plan, 5)->colour, (ViewColour{0.2f, 0.4f, 0.6f, 1.0f}));
}

const MeshDrawCall* mesh_call(const ScenePlan& plan, int mesh) {
    for (const MeshDrawCall& a : plan.meshes)
        if (a.mesh == mesh) return &a;
    return nullptr;
}

TEST(Scene, ExtraSpindlesCarryTheNextToolsOfTheList) {
    AppState app;
    machine_table_table(app);
    Definition_Machine& m = app.machine;
    // Two more spindles after the driven one (index 7), the second turned 90° about its axis.
    for (const double x : {150.0, -150.0}) {
        Element_Machine e;
        e.Type_axe = kAxisFixed;
        e.Origine = {x, 0, 0};
        e.Vecteur = {0, 0, 1};
        e.Visible = 1;
        e.Maillage = facet();
        e.Numero = static_cast<std::int16_t>(m.Elements.size() + 1);
        m.Elements.push_back(e);
    }
    m.Elements[9].OffsetAxe = 90.0f;
    m.Element = 9;
    m.Element_Principaux = 9;
    m.Table_Collision.reset_size(m.Element);
    Placer_Elements(m, app.kinematics);

    ScenePlan plan;
    plan_scene(app, app.view, plan);
    EXPECT_EQ(mesh_call(plan, kToolMeshBase + 2), nullptr);  // not a multi-spindle head yet

    // A multi-spindle head places its spindles on the chain after the driven one.
    m.MultiBroche = 1;
    Placer_Elements(m, app.kinematics);
    const Matrice4x4 expected = multiply(m.Elements[7].Placement, translation_matrix({150, 0, 0}));
    for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(m.Elements[8].Placement.m[k], expected.m[k], 1e-9);
    plan_scene(app, app.view, plan);
    const MeshDrawCall* second = mesh_call(plan, kToolMeshBase + 2);
    const MeshDrawCall* third = mesh_call(plan, kToolMeshBase + 3);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(second->pick_name, kToolMeshBase + 2);
    // Each tool sits at its spindle, the third turned by the spindle's offset.
    EXPECT_EQ(second->model, multiply(plan.fixed, multiply(m.Elements[8].Placement, rotation_matrix(0.0, {0, 0, 1}))));
    EXPECT_EQ(third->model, multiply(plan.fixed, multiply(m.Elements[9].Placement, rotation_matrix(90.0, {0, 0, 1}))));
    EXPECT_EQ(mesh_call(plan, kToolMeshBase + 4), nullptr);
    // The spindles themselves are drawn too.
    EXPECT_NE(call(plan, 9), nullptr);
    EXPECT_NE(call(plan, 10), nullptr);
}

TEST(Scene, WorkpieceIsDrawnLastAndOnlyWhenVisible) {
    AppState app;
    machine_table_table(app);
    app.workpiece.Piece_Chargee = true;
    app.workpiece.Maillage = facet();
    app.workpiece.Transparence = 0;
    ScenePlan plan;
    plan_scene(app, app.view, plan);
    ASSERT_FALSE(plan.solids.empty());
    EXPECT_EQ(plan.solids.back().mesh, kWorkpieceMeshNumber);
    EXPECT_EQ(plan.solids.back().pick_name, kWorkpieceMeshNumber);
    app.view.PieceVisible = false;
    plan_scene(app, app.view, plan);
    EXPECT_EQ(call(plan, kWorkpieceMeshNumber), nullptr);
}

TEST(Scene, GridFollowsItsSettings) {
    AppState app;
    app.machine_settings.GrilleX = 20;
    app.machine_settings.GrilleY = 10;
    app.machine_settings.PasGrille = 10;
    ViewMesh g;
    Construire_Grille(app, g);
    // X lines at k = −20, −10, 0, 10, 20 and Y lines at −10, 0, 10: eight segments of two vertices.
    ASSERT_EQ(g.lines.size(), 16u);
    EXPECT_FLOAT_EQ(g.lines[0].p[0], -200.0f);
    EXPECT_FLOAT_EQ(g.lines[0].p[1], -100.0f);
    EXPECT_FLOAT_EQ(g.lines[1].p[1], 100.0f);

    app.view.show_frame = false;
    ScenePlan plan;
    plan_scene(app, app.view, plan);
    EXPECT_FALSE(plan.grid);
}

}  // namespace
}  // namespace kestrel
