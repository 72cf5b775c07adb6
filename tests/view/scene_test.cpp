// The scene plan: what a frame draws, where, in which colour and style.

#include <gtest/gtest.h>

#include <cmath>

#include "session/app_state.h"
#include "machine/kinematics.h"
#include "support/test_machines.h"
#include "view/scene.h"

namespace kestrel {
namespace {

// A one-facet mesh, enough for an element to count as drawn.
Maillage facette() {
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
    m = testing::machine_from_rows({{"", kAxeFixe, {0, 0, 0}, {0, 0, 1}},
                                    {"", kAxeRotation, {0, 0, 0}, {0, 0, -1}, -1000, 1000, 0, 30.0f},
                                    {"", kAxeRotation, {0, 0, 120}, {-1, 0, 0}, -1000, 1000, 0, -20.0f},
                                    {"", kAxeFixe, {0, 0, 0}, {0, 0, 1}},
                                    {"", kAxeTranslation, {0, 0, 0}, {1, 0, 0}, -1000, 1000, 0, 12.0f},
                                    {"", kAxeTranslation, {0, 0, 0}, {0, 1, 0}, -1000, 1000, 0, -7.0f},
                                    {"", kAxeTranslation, {0, 0, 300}, {0, 0, 1}, -1000, 1000, 0, 40.0f},
                                    {"", kAxeFixe, {0, 0, -100}, {0, 0, 1}}},
                                   3, 7, 5);
    for (Element_Machine& e : m.Elements) {
        e.Visible = 1;
        e.Maillage = facette();
        e.Couleur = {0.2f, 0.4f, 0.6f};
    }
    Placer_Elements(m, app.cinematique);
}

double ecart_identite(const Matrice4x4& a) {
    const Matrice4x4 i = Matrice4x4::identite();
    double e = 0.0;
    for (std::size_t k = 0; k < 16; ++k) e = std::max(e, std::fabs(a.m[k] - i.m[k]));
    return e;
}

const Appel_Solide* appel(const Plan_Scene& plan, int maillage) {
    for (const Appel_Solide& a : plan.solides)
        if (a.maillage == maillage) return &a;
    return nullptr;
}

TEST(Scene, FixedElementStaysStillWhateverTheAxes) {
    AppState app;
    machine_table_table(app);
    Plan_Scene plan;
    for (const float c : {0.0f, 30.0f, -135.0f}) {
        for (const float a : {0.0f, -20.0f, 90.0f}) {
            app.machine.Elements[1].Valeur = c;
            app.machine.Elements[2].Valeur = a;
            Placer_Elements(app.machine, app.cinematique);
            Planifier_Scene(app, app.vue, plan);
            const Appel_Solide* corps = appel(plan, 4);
            ASSERT_NE(corps, nullptr);
            EXPECT_LT(ecart_identite(corps->modele), 1e-9) << "C " << c << " A " << a;
        }
    }
    // The workpiece side turns instead: element 0 is no longer at rest when C is not 0.
    app.machine.Elements[1].Valeur = 30.0f;
    Placer_Elements(app.machine, app.cinematique);
    Planifier_Scene(app, app.vue, plan);
    EXPECT_GT(ecart_identite(appel(plan, 1)->modele), 0.1);
}

TEST(Scene, TranslationAxesBeforeTheFixedElementAreUndone) {
    // A table moving in X under a fixed body: the body is held still, the table moves by −X.
    AppState app;
    Definition_Machine& m = app.machine;
    m.Elements.resize(3);
    for (std::size_t i = 0; i < 3; ++i) {
        m.Elements[i].Maillage = facette();
        m.Elements[i].Visible = 1;
        m.Elements[i].Numero = static_cast<std::int16_t>(i + 1);
        m.Elements[i].Vecteur = {0, 0, 1};
    }
    m.Elements[1].Type_axe = kAxeTranslation;
    m.Elements[1].Vecteur = {-1, 0, 0};
    m.Elements[1].Origine = {5, 0, 0};
    m.Elements[1].Valeur = 10.0f;
    m.Element = 2;
    m.Element_Fixe = 2;
    m.Element_Pilote = 2;
    Placer_Elements(m, app.cinematique);
    Plan_Scene plan;
    Planifier_Scene(app, app.vue, plan);
    EXPECT_LT(ecart_identite(appel(plan, 3)->modele), 1e-12);
    // The table (element 0) moves by −origin − vector × value = −5 + 10 in X.
    const Matrice4x4& table = appel(plan, 1)->modele;
    EXPECT_NEAR(table.m[12], 10.0 - 5.0, 1e-12);
}

TEST(Scene, ColoursAndStylesOfSolids) {
    AppState app;
    machine_table_table(app);
    Definition_Machine& m = app.machine;
    m.Elements[4].Transparence = 40;
    m.Elements[5].Filaire = 1;
    app.vue.Alpha_Global = 0.8f;
    app.collision.Element_Rouge[6] = true;
    Plan_Scene plan;

    struct Cas {
        int mode;
        bool contours_seuls_ordinaire;
        bool contours_noirs_ordinaire;
    };
    for (const Cas c : {Cas{kRenduContours, false, true}, Cas{kRenduFilaire, true, false}, Cas{kRenduPlein, false, false}}) {
        app.vue.Mode_Rendu = c.mode;
        Planifier_Scene(app, app.vue, plan);
        const Appel_Solide* ordinaire = appel(plan, 1);
        EXPECT_EQ(ordinaire->contours_seuls, c.contours_seuls_ordinaire) << c.mode;
        EXPECT_EQ(ordinaire->contours_noirs, c.contours_noirs_ordinaire) << c.mode;
        // A wireframe element is outlines only in every mode, never with black outlines.
        EXPECT_TRUE(appel(plan, 6)->contours_seuls) << c.mode;
        EXPECT_FALSE(appel(plan, 6)->contours_noirs) << c.mode;
    }
    EXPECT_FLOAT_EQ(appel(plan, 5)->couleur.a, 0.6f);
    EXPECT_FLOAT_EQ(appel(plan, 1)->couleur.a, 0.8f);
    EXPECT_EQ(appel(plan, 1)->couleur, (Couleur_Vue{0.2f, 0.4f, 0.6f, 0.8f}));
    EXPECT_EQ(appel(plan, 7)->couleur, (Couleur_Vue{1.0f, 0.0f, 0.0f, 0.8f}));
}

TEST(Scene, EmptyMeshesHideTheirSideChainButNotTheChainAfterThem) {
    AppState app;
    machine_table_table(app);
    Definition_Machine& m = app.machine;
    // X has no mesh; Y carries a side element (an extra, fixed element numbered after the spindle).
    Element_Machine extra;
    extra.Type_axe = kAxeAssocie;
    extra.Maillage = facette();
    extra.Visible = 1;
    extra.Numero = 9;
    m.Elements.push_back(extra);
    m.Element = 8;
    m.Elements[5].ElementAssocie = 8;
    Vider_Maillage(m.Elements[4].Maillage);
    Placer_Elements(m, app.cinematique);
    Plan_Scene plan;
    Planifier_Scene(app, app.vue, plan);
    EXPECT_EQ(appel(plan, 5), nullptr);  // X, empty
    ASSERT_NE(appel(plan, 6), nullptr);  // Y still moves with X
    EXPECT_NEAR(appel(plan, 6)->modele.m[12], 12.0, 1e-9);
    EXPECT_NE(appel(plan, 9), nullptr);  // hangs on Y, which has a mesh

    // Y without a mesh: its side element is not drawn either.
    Vider_Maillage(m.Elements[5].Maillage);
    Planifier_Scene(app, app.vue, plan);
    EXPECT_EQ(appel(plan, 6), nullptr);
    EXPECT_EQ(appel(plan, 9), nullptr);
}

TEST(Scene, WorkpieceIsDrawnLastAndOnlyWhenVisible) {
    AppState app;
    machine_table_table(app);
    app.piece.Piece_Chargee = true;
    app.piece.Maillage = facette();
    app.piece.Transparence = 0;
    Plan_Scene plan;
    Planifier_Scene(app, app.vue, plan);
    ASSERT_FALSE(plan.solides.empty());
    EXPECT_EQ(plan.solides.back().maillage, kNumeroPiece);
    EXPECT_EQ(plan.solides.back().nom, kNumeroPiece);
    app.vue.Piece_Visible = false;
    Planifier_Scene(app, app.vue, plan);
    EXPECT_EQ(appel(plan, kNumeroPiece), nullptr);
}

TEST(Scene, GridFollowsItsSettings) {
    AppState app;
    app.reglages_machine.GrilleX = 20;
    app.reglages_machine.GrilleY = 10;
    app.reglages_machine.PasGrille = 10;
    Maillage_Vue g;
    Construire_Grille(app, g);
    // X lines at k = −20, −10, 0, 10, 20 and Y lines at −10, 0, 10: eight segments of two vertices.
    ASSERT_EQ(g.lignes.size(), 16u);
    EXPECT_FLOAT_EQ(g.lignes[0].p[0], -200.0f);
    EXPECT_FLOAT_EQ(g.lignes[0].p[1], -100.0f);
    EXPECT_FLOAT_EQ(g.lignes[1].p[1], 100.0f);

    app.vue.Voir_Repere = false;
    Plan_Scene plan;
    Planifier_Scene(app, app.vue, plan);
    EXPECT_FALSE(plan.grille);
}

}  // namespace
}  // namespace kestrel
