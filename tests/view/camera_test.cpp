#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/app_state.h"
#include "base/catalogue.h"
#include "geometry/repere_programme.h"
#include "machine/machine_file.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "view/camera.h"

namespace kestrel {
namespace {

void expect_point(const Vecteur3D& attendu, const Vecteur3D& obtenu, double tol = 1e-9) {
    EXPECT_NEAR(attendu.X, obtenu.X, tol);
    EXPECT_NEAR(attendu.Y, obtenu.Y, tol);
    EXPECT_NEAR(attendu.Z, obtenu.Z, tol);
}

// A direction as the camera turns it (no translation).
Vecteur3D direction_oeil(const Etat_Vue& v, const Vecteur3D& d) {
    const Matrice4x4 c = Matrice_Camera(v);
    return apply(c, d) - apply(c, {0, 0, 0});
}

// ---- Matrices -------------------------------------------------------------------------------

TEST(CameraProjection, ShorterSideSpansTwentyUnitsAndZeroSizeReadsAsOne) {
    struct Case { const char* name; int w, h; double demi_x, demi_y; };
    const Case cases[] = {
        {"wide", 800, 600, 10.0 * 800 / 600, 10.0},
        {"tall", 600, 800, 10.0, 10.0 * 800 / 600},
        {"square", 500, 500, 10.0, 10.0},
        {"zero height", 640, 0, 6400.0, 10.0},
        {"zero width", 0, 480, 10.0, 4800.0},
        {"nothing", 0, 0, 10.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrice4x4 p = Matrice_Projection(c.w, c.h);
        expect_point({1, 1, 0}, apply(p, {c.demi_x, c.demi_y, 0}), 1e-12);
        expect_point({-1, -1, 0}, apply(p, {-c.demi_x, -c.demi_y, 0}), 1e-12);
        // Depth runs from 1000 before the eye (near, −1) to 1000 behind it (far, +1).
        EXPECT_NEAR(apply(p, {0, 0, 1000}).Z, -1.0, 1e-12);
        EXPECT_NEAR(apply(p, {0, 0, -1000}).Z, 1.0, 1e-12);
    }
    EXPECT_EQ(Matrice_Projection(640, 0), Matrice_Projection(640, 1));
}

TEST(CameraMatrices, ViewScalesThenTurnsXYZThenTranslates) {
    Etat_Vue v;
    v.Zoom = 2;
    v.Xm = 90;
    v.Ym = 0;
    v.Zm = 0;
    v.PosX = 1;
    v.PosY = 2;
    v.PosZ = 3;
    // The origin: translated to (1, 2, 3); 90° about X gives (1, −3, 2); scaled (2, −6, 4); the look
    // from (0, 0, 1) with +X up takes (x, y, z) to (−y, x, z − 1): (6, 2, 3).
    expect_point({6, 2, 3}, apply(Matrice_Vue(v), {0, 0, 0}), 1e-12);
    expect_point({6, 2, 3}, apply(Matrice_Camera(v), {1, 2, 3}), 1e-12);

    // Zm turns first, then Ym: with (0, 90, −90) world +Y goes to +X, then to −Z.
    v.Xm = 0;
    v.Ym = 90;
    v.Zm = -90;
    v.Zoom = 1;
    expect_point({0, 0, -1}, direction_oeil(v, {0, 1, 0}), 1e-12);
}

TEST(CameraViews, StandardViewsTurnTheirAxisAlongTheLineOfSight) {
    struct Case { Vue_Standard vue; const char* titre; Angles_Vue angles; Vecteur3D axe; double z_oeil; };
    const Case cases[] = {
        {Vue_Standard::X_Plus, "Vue X+", {0, 90, 0}, {1, 0, 0}, -1},
        {Vue_Standard::Y_Plus, "Vue Y+", {0, 90, -90}, {0, 1, 0}, -1},
        {Vue_Standard::Z_Plus, "Vue Z+", {0, 0, 0}, {0, 0, 1}, 1},
        {Vue_Standard::X_Moins, "Vue X-", {180, 90, 0}, {1, 0, 0}, 1},
        {Vue_Standard::Y_Moins, "Vue Y-", {180, 90, -90}, {0, 1, 0}, 1},
        {Vue_Standard::Z_Moins, "Vue Z-", {0, 180, 0}, {0, 0, 1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titre);
        EXPECT_EQ(Titre_Vue_Standard(c.vue), c.titre);
        EXPECT_EQ(Angles_Vue_Standard(c.vue), c.angles);
        Etat_Vue v;
        v.Zoom = 0.5f;
        v.PosX = 7;
        v.PosY = -8;
        v.PosZ = 9;
        Appliquer_Vue_Standard(v, c.vue);
        EXPECT_EQ((Angles_Vue{v.Xm, v.Ym, v.Zm}), c.angles);
        // Zoom and position stay.
        EXPECT_EQ(Vue_Courante(v).Zoom, 0.5f);
        EXPECT_EQ((Vecteur3D{v.PosX, v.PosY, v.PosZ}), (Vecteur3D{7, -8, 9}));
        // The view's axis lies along the line of sight (z of the eye), the two others across it.
        expect_point({0, 0, c.z_oeil * 0.5}, direction_oeil(v, c.axe), 1e-12);
    }
    // From above, +X points up the screen and +Y to the left.
    Etat_Vue v;
    v.Zoom = 1;
    Appliquer_Vue_Standard(v, Vue_Standard::Z_Plus);
    expect_point({0, 1, 0}, direction_oeil(v, {1, 0, 0}), 1e-12);
    expect_point({-1, 0, 0}, direction_oeil(v, {0, 1, 0}), 1e-12);
}

TEST(CameraMatrices, ProjectAndUnprojectAreInverse) {
    struct Case { const char* name; Etat_Vue vue; Cadre_Vue cadre; };
    std::vector<Case> cases;
    Etat_Vue defaut;
    cases.push_back({"default view, wide window", defaut, {0, 0, 800, 600}});
    Etat_Vue tourne;
    tourne.Zoom = 0.37f;
    tourne.Xm = -17.5f;
    tourne.Ym = 63;
    tourne.Zm = 201;
    tourne.PosX = 12;
    tourne.PosY = -40;
    tourne.PosZ = 5.5f;
    cases.push_back({"turned and moved, tall window", tourne, {0, 0, 300, 900}});
    cases.push_back({"offset viewport", tourne, {20, 35, 640, 480}});
    const Vecteur3D points[] = {{0, 0, 0}, {10, -3, 7}, {-25, 4, 11.25}, {3, 3, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrice4x4 m = Matrice_Vue(c.vue);
        const Matrice4x4 p = Matrice_Projection(c.cadre.largeur, c.cadre.hauteur);
        for (const Vecteur3D& q : points) {
            Vecteur3D fenetre, retour;
            ASSERT_TRUE(Projeter(q, m, p, c.cadre, fenetre));
            ASSERT_TRUE(Deprojeter(fenetre.X, fenetre.Y, fenetre.Z, m, p, c.cadre, retour));
            expect_point(q, retour, 1e-6);
        }
    }
    // Whatever the rotation, the rotation centre shows at the middle of the window, one unit
    // behind the eye: depth (1 + 1/1000) / 2.
    Vecteur3D centre;
    ASSERT_TRUE(Projeter({0, 0, 0}, Matrice_Vue(defaut), Matrice_Projection(800, 600), {0, 0, 800, 600}, centre));
    expect_point({400, 300, 0.5005}, centre, 1e-9);
}

TEST(CameraMatrices, UnprojectRefusesASingularViewAndAnEmptyViewport) {
    Etat_Vue v;
    v.Zoom = 0;  // every point collapses onto one
    const Vecteur3D garde{1, 2, 3};
    Vecteur3D point = garde;
    EXPECT_FALSE(Deprojeter(10, 10, 0.5, Matrice_Vue(v), Matrice_Projection(800, 600), {0, 0, 800, 600}, point));
    EXPECT_EQ(point, garde);
    v.Zoom = 1;
    EXPECT_FALSE(Deprojeter(10, 10, 0.5, Matrice_Vue(v), Matrice_Projection(800, 0), {0, 0, 800, 0}, point));
    EXPECT_EQ(point, garde);
}

TEST(CameraMatrices, PickMatrixBlowsTheCursorPixelUpToTheWholeViewport) {
    const Cadre_Vue cadre{0, 0, 800, 600};
    const Etat_Vue v;
    const Matrice4x4 m = Matrice_Vue(v);
    const Matrice4x4 p = Matrice_Projection(800, 600);
    const Matrice4x4 pick = multiply(Matrice_Selection(100, 50, 1, 1, cadre), p);
    struct Case { double x, y; Vecteur3D attendu; };
    // The pixel box centred on (100, 50): its centre goes to the middle, its corner to the corner.
    for (const Case& c : {Case{100, 50, {400, 300, 0.3}}, Case{100.5, 50.5, {800, 600, 0.3}},
                          Case{99.5, 50.5, {0, 600, 0.3}}}) {
        Vecteur3D q, fenetre;
        ASSERT_TRUE(Deprojeter(c.x, c.y, 0.3, m, p, cadre, q));
        ASSERT_TRUE(Projeter(q, m, pick, cadre, fenetre));
        expect_point(c.attendu, fenetre, 1e-6);
    }
}

// ---- Application fixture ----------------------------------------------------------------------

// A stand-in for the GL widget: a window of 800 × 600 whose scene is one flat surface through the
// rotation centre, facing the eye; the machine base is 5 units along X from view coordinates.
class PlanPort : public GlViewPort {
public:
    explicit PlanPort(AppState& app) : app_(app) { draw_now(); }

    void draw_now() override {
        ++frames;
        Matrices_Vue& m = app_.vue.Matrices;
        m.Cadre = {0, 0, largeur, hauteur};
        m.Projection = Matrice_Projection(largeur, hauteur);
        m.Vue = Matrice_Vue(app_.vue);
        m.Monde = multiply(m.Vue, Matrice_Translation(base));
        Vecteur3D centre;
        profondeur_ = Projeter({0, 0, 0}, Matrice_Camera(app_.vue), m.Projection, m.Cadre, centre)
                          ? static_cast<float>(centre.Z)
                          : 1.0f;
    }
    float depth_at(int x, int y) override {
        lectures.push_back({x, y});
        return fond ? 1.0f : profondeur_;
    }
    std::vector<Enregistrement_Selection> pick(int, int) override { return hits; }

    static constexpr int largeur = 800;
    static constexpr int hauteur = 600;
    const Vecteur3D base{-5, 0, 0};
    bool fond = false;  // the cursor is over the background: far depth
    std::vector<Enregistrement_Selection> hits;
    std::vector<std::pair<int, int>> lectures;
    int frames = 0;

private:
    AppState& app_;
    float profondeur_ = 1.0f;
};

class CameraTest : public ::testing::Test {
protected:
    CameraTest() : app(ui) {
        app.reglages.MYLangId = kLangueFrancais;
        app.catalogue = Charger_Catalogue(kLangueFrancais);
        app.machine.Elements.resize(3);
        app.machine.Elements[0].Nom = "Bati";
        app.machine.Elements[2].Nom = "Broche";
        app.machine.Element = 2;
    }

    // Where a point of view coordinates shows in the window now, y counted from the top.
    Vecteur3D a_l_ecran(const Vecteur3D& q) {
        const Matrices_Vue& m = app.vue.Matrices;
        Vecteur3D f;
        EXPECT_TRUE(Projeter(q, m.Vue, m.Projection, m.Cadre, f));
        return {f.X, m.Cadre.hauteur - f.Y, f.Z};
    }
    Vecteur3D pos() const { return {app.vue.PosX, app.vue.PosY, app.vue.PosZ}; }
    // One pixel in view units at the current zoom (the window's 600 pixels span 20 units).
    double pixel() const { return 20.0 / PlanPort::hauteur / app.vue.Zoom; }

    void pointer(std::uint32_t nom) { port.hits = {{{nom}, 1000, 2000}}; }

    testing::RecordingUi ui;
    AppState app;
    PlanPort port{app};
};

// ---- Stored views and view information ----------------------------------------------------------

TEST_F(CameraTest, InfoVueClearsTheLogAndListsTheCamera) {
    Ecrire_Journal(app, "avant", 3);
    app.vue.Zoom = 0.0025f;
    app.vue.Xm = 30;
    app.vue.Ym = -12.5f;
    app.vue.Zm = 45;
    app.vue.PosX = 100;
    app.vue.PosY = -1.5f;
    app.vue.PosZ = 0;
    Info_Vue(app, app.vue);
    const std::vector<std::pair<std::string, int>> attendu = {
        {"INFO VUE", 4},     {"========", 0},    {"Zoom : 0.0025", 0}, {"xm : 30", 0},   {"ym : -12.5", 0},
        {"zm : 45", 0},      {"PosX : 100", 0},  {"PosY : -1.5", 0},   {"PosZ : 0", 0},
    };
    ASSERT_EQ(app.journal.lignes().size(), attendu.size());
    for (std::size_t i = 0; i < attendu.size(); ++i) {
        EXPECT_EQ(app.journal.lignes()[i].texte, attendu[i].first);
        EXPECT_EQ(app.journal.lignes()[i].type, attendu[i].second);
    }
}

TEST_F(CameraTest, StoredViewsRoundTripThroughTheMachineFile) {
    testing::TempDir dir;
    app.fichier_machine = dir / "Fraiseuse.ini";
    const Vue_Machine base{30, 0, 45, 0.001f, 12.5f, -3, 0.25f};
    const Vue_Machine detail{-90, 15.5f, 180, 0.04f, -250, 7, 1};
    const Vue_Machine derniere{0, 90, -90, 2.5f, 0, 0, -75};

    Appliquer_Vue(app.vue, base);
    ASSERT_TRUE(Mise_A_Jour_Info_Vue(app, app.vue, Vue_Memorisee::Base));
    EXPECT_EQ(app.journal.lignes().front().texte, "INFO VUE");
    Appliquer_Vue(app.vue, detail);
    ASSERT_TRUE(Mise_A_Jour_Info_Vue(app, app.vue, Vue_Memorisee::Auxiliaire));
    Appliquer_Vue(app.vue, derniere);
    ASSERT_TRUE(Ecrire_Vue(app, app.vue, Vue_Memorisee::Derniere));
    // The copies the machine settings keep follow, so a rewrite of the whole file keeps them.
    EXPECT_EQ(app.reglages_machine.Vue_Base, base);
    EXPECT_EQ(app.reglages_machine.Vue_Auxiliaire, detail);
    EXPECT_EQ(app.reglages_machine.Vue_Last, derniere);

    struct Case { Vue_Memorisee v; const char* suffixe; Vue_Machine attendu; };
    for (const Case& c : {Case{Vue_Memorisee::Base, "_base", base}, Case{Vue_Memorisee::Auxiliaire, "_Auxiliaire", detail},
                          Case{Vue_Memorisee::Derniere, "_Last", derniere}}) {
        SCOPED_TRACE(c.suffixe);
        EXPECT_EQ(Suffixe_Vue(c.v), c.suffixe);
        EXPECT_EQ(Lire_Vue_Machine(app.fichier_machine, c.suffixe), c.attendu);
        Appliquer_Vue(app.vue, {1, 2, 3, 4, 5, 6, 7});
        Rappeler_Vue(app, app.vue, c.v);
        EXPECT_EQ(Vue_Courante(app.vue), c.attendu);
    }
}

TEST_F(CameraTest, AViewNeverStoredTurnsAndCentresButKeepsTheZoom) {
    testing::TempDir dir;
    app.fichier_machine = dir / "Fraiseuse.ini";
    Appliquer_Vue(app.vue, {30, 0, 45, 0.002f, 12, 13, 14});
    ASSERT_TRUE(Ecrire_Vue(app, app.vue, Vue_Memorisee::Base));
    Rappeler_Vue(app, app.vue, Vue_Memorisee::Auxiliaire);
    EXPECT_EQ(Vue_Courante(app.vue), (Vue_Machine{0, 0, 0, 0.002f, 0, 0, 0}));

    // No machine file: nothing to write to, and nothing read.
    app.fichier_machine.clear();
    EXPECT_FALSE(Ecrire_Vue(app, app.vue, Vue_Memorisee::Base));
}

TEST_F(CameraTest, CentringAndResetMoveTheTranslationOnly) {
    app.vue.Point_Vue = {10, -20, 2.5};
    app.vue.PosX = 1;
    Centrer_Point(app.vue);
    EXPECT_EQ(pos(), (Vecteur3D{-10, 20, -2.5}));
    port.draw_now();
    // The centred point now shows in the middle of the window.
    const Vecteur3D e = a_l_ecran({10, -20, 2.5});
    EXPECT_NEAR(e.X, 400, 1e-6);
    EXPECT_NEAR(e.Y, 300, 1e-6);
    Raz_Position_Vue(app.vue);
    EXPECT_EQ(pos(), (Vecteur3D{0, 0, 0}));
    EXPECT_EQ(app.vue.Xm, 30);
}

// ---- Picking and status texts ------------------------------------------------------------------

TEST_F(CameraTest, DecodesTheNearestNamedHit) {
    using E = Enregistrement_Selection;
    struct Case { const char* name; std::vector<E> hits; std::int32_t objet; int face; std::string bulle; };
    const std::string n = "Sélection Element N°";
    const Case cases[] = {
        {"no hit", {}, -1, 0, ""},
        {"one element", {E{{5}, 10, 20}}, 4, 0, n + "4"},
        {"the nearer is below 2^31, the farther above", {E{{9}, 0x90000000u, 0x90000001u}, E{{3}, 0x10000000u, 0x9FFFFFFFu}},
         2, 0, n + "2"},
        {"both beyond 2^31", {E{{9}, 0xFFFFFF00u, 0xFFFFFFFFu}, E{{3}, 0x80000010u, 0x80000020u}}, 2, 0, n + "2"},
        {"the same, other order", {E{{3}, 0x80000010u, 0x80000020u}, E{{9}, 0xFFFFFF00u, 0xFFFFFFFFu}}, 2, 0, n + "2"},
        {"a nameless record is no hit", {E{{}, 0, 1}, E{{7}, 500, 600}}, 6, 0, n + "6"},
        {"only nameless records", {E{{}, 0, 1}}, -1, 0, ""},
        {"first name of the record", {E{{12, 40}, 5, 6}}, 11, 0, n + "11"},
        {"workpiece", {E{{100}, 5, 6}}, 99, 0, n + "99"},
        {"arrow of face +X", {E{{151}, 5, 6}}, 150, 1, ""},
        {"arrow of face -Z", {E{{156}, 5, 6}}, 155, 6, ""},
        {"just below the arrows", {E{{150}, 5, 6}}, 149, 0, n + "149"},
        {"just above the arrows", {E{{157}, 5, 6}}, 156, 0, n + "156"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Resultat_Selection r = Decoder_Selection(app, c.hits);
        EXPECT_EQ(r.Objet_Pointe, c.objet);
        EXPECT_EQ(r.Face_Selectionnee, c.face);
        EXPECT_EQ(r.Info_Bulle, c.bulle);
    }
}

TEST_F(CameraTest, SelectionSetsThePickAndOnlyAnArrowSetsTheFace) {
    pointer(154);
    EXPECT_EQ(Selection_Objet(app, app.vue, port, 10, 10).Face_Selectionnee, kFaceMoinsY);
    EXPECT_EQ(app.vue.Objet_Pointe, 153);
    EXPECT_EQ(app.piece.Face_Selectionnee, kFaceMoinsY);
    pointer(2);
    Selection_Objet(app, app.vue, port, 10, 10);
    EXPECT_EQ(app.vue.Objet_Pointe, 1);
    EXPECT_EQ(app.piece.Face_Selectionnee, kFaceMoinsY);
    port.hits.clear();
    Selection_Objet(app, app.vue, port, 10, 10);
    EXPECT_EQ(app.vue.Objet_Pointe, -1);
}

TEST_F(CameraTest, StatusTextsNameWhatWasPicked) {
    app.reglages.Format_Nombre = "0.000";
    EXPECT_EQ(Texte_Coordonnees_Point(app, {1.5, -2, 1234.5678}), "Coord Point X 1.500 Y -2.000 Z 1234.568");
    app.piece.Nom = "bloc";
    struct Case { std::int32_t objet; const char* texte; };
    for (const Case& c : {Case{0, "Element (0) Bati"}, Case{2, "Element (2) Broche"}, Case{1, "Element (1) "},
                          Case{3, "Element (3) "}, Case{99, "Element (99) bloc"}, Case{100, "Element (100) "},
                          Case{150, "Element (150) "}, Case{-1, "Element (-1) "}}) {
        SCOPED_TRACE(c.objet);
        EXPECT_EQ(Texte_Element_Pointe(app, c.objet), c.texte);
    }
}

// ---- Mouse ------------------------------------------------------------------------------------

TEST_F(CameraTest, BackgroundClickChangesNoPointAndPansNothing) {
    struct Case { const char* name; bool pointe; };
    for (const Case c : {Case{"nothing picked", false}, Case{"picked, but the depth is far", true}}) {
        SCOPED_TRACE(c.name);
        app.vue = Etat_Vue{};
        port.draw_now();
        app.vue.Point_Vue = {1, 2, 3};
        app.vue.Point_Monde = {4, 5, 6};
        port.hits.clear();
        if (c.pointe) pointer(1);
        port.fond = true;
        const Reponse_Souris r = Bouton_Enfonce(app, app.vue, port, kBoutonGauche, false, 400, 300);
        EXPECT_EQ(app.vue.Point_Vue, (Vecteur3D{1, 2, 3}));
        EXPECT_EQ(app.vue.Point_Monde, (Vecteur3D{4, 5, 6}));
        EXPECT_FALSE(app.vue.Point_Monde_Valide);
        EXPECT_TRUE(r.Statut_Coordonnees.has_value());
        // The depth is read at the pixel under the cursor, its row counted from the bottom.
        ASSERT_FALSE(port.lectures.empty());
        EXPECT_EQ(port.lectures.back(), (std::pair<int, int>{400, 299}));
        for (int x : {420, 500, 650}) Deplacement_Souris(app, app.vue, port, kBoutonGauche, false, x, 260);
        EXPECT_EQ(pos(), (Vecteur3D{0, 0, 0}));
        Bouton_Relache(app, app.vue, port, kBoutonGauche, false, 650, 260);
    }
}

TEST_F(CameraTest, PanKeepsTheGrabbedPointUnderTheCursor) {
    app.vue.Zoom = 0.01f;
    port.draw_now();
    pointer(1);
    const Reponse_Souris r = Bouton_Enfonce(app, app.vue, port, kBoutonGauche, false, 380, 310);
    ASSERT_TRUE(app.vue.Glisser_Vue);
    EXPECT_TRUE(Glissement_En_Cours(app.vue));
    EXPECT_EQ(r.Info_Bulle, "Sélection Element N°0");
    EXPECT_EQ(r.Statut_Element, "Element (0) Bati");
    const Vecteur3D saisi = app.vue.Point_Vue;
    // The world point is the same point in the machine base frame.
    expect_point(saisi - port.base, app.vue.Point_Monde, 1e-6);
    EXPECT_TRUE(app.vue.Point_Monde_Valide);
    const Vecteur3D e0 = a_l_ecran(saisi);
    EXPECT_NEAR(e0.X, 380, 1e-3);
    EXPECT_NEAR(e0.Y, 310, 1e-3);

    for (const auto& [x, y] : {std::pair{420, 290}, std::pair{470, 250}, std::pair{300, 400}}) {
        SCOPED_TRACE(x);
        Deplacement_Souris(app, app.vue, port, kBoutonGauche, false, x, y);
        const Vecteur3D e = a_l_ecran(saisi);
        EXPECT_NEAR(e.X, x, 0.05);
        EXPECT_NEAR(e.Y, y, 0.05);
    }
    EXPECT_NE(pos(), (Vecteur3D{0, 0, 0}));
    Bouton_Relache(app, app.vue, port, kBoutonGauche, false, 300, 400);
    EXPECT_FALSE(Glissement_En_Cours(app.vue));
}

TEST_F(CameraTest, PanStepOfTenThousandUnitsOrMoreIsIgnored) {
    app.vue.Zoom = 0.0001f;  // a pixel is 333 units
    Appliquer_Vue_Standard(app.vue, Vue_Standard::Z_Plus);
    port.draw_now();
    pointer(1);
    Bouton_Enfonce(app, app.vue, port, kBoutonGauche, false, 375, 300);  // 8333 units off centre
    ASSERT_LT(length(app.vue.Point_Vue), 10000);
    Deplacement_Souris(app, app.vue, port, kBoutonGauche, false, 425, 300);  // a step of 16667
    EXPECT_EQ(pos(), (Vecteur3D{0, 0, 0}));
    // The grab point moved on, so the next small step pans: one pixel to the right is −Y here.
    Deplacement_Souris(app, app.vue, port, kBoutonGauche, false, 426, 300);
    EXPECT_NEAR(app.vue.PosY, -pixel(), 1.0);
}

TEST_F(CameraTest, RightDragZoomsByTheFactorAndNeverBelowTheMinimum) {
    app.reglages_machine.Facteur_zoom = 0.01f;
    Bouton_Enfonce(app, app.vue, port, kBoutonDroit, false, 400, 300);
    EXPECT_FALSE(app.vue.Glisser_Vue);
    Deplacement_Souris(app, app.vue, port, kBoutonDroit, false, 400, 290);  // up: out
    EXPECT_FLOAT_EQ(app.vue.Zoom, 0.001f * 0.99f);
    Deplacement_Souris(app, app.vue, port, kBoutonDroit, false, 400, 295);  // down: in
    EXPECT_FLOAT_EQ(app.vue.Zoom, 0.001f * 0.99f * 1.01f);

    for (int i = 0; i < 2000; ++i) Deplacement_Souris(app, app.vue, port, kBoutonDroit, false, 400, 294 - i);
    EXPECT_EQ(app.vue.Zoom, kZoomMini);

    // A factor above 1 would make the zoom negative in one step.
    app.vue.Zoom = 0.001f;
    app.reglages_machine.Facteur_zoom = 1.5f;
    Bouton_Enfonce(app, app.vue, port, kBoutonDroit, false, 400, 300);
    Deplacement_Souris(app, app.vue, port, kBoutonDroit, false, 400, 100);
    EXPECT_EQ(app.vue.Zoom, kZoomMini);
}

TEST_F(CameraTest, ShiftDragTurnsByTheCursorCoordinate) {
    struct Case { const char* name; int bouton; int x, y; float dxm, dym, dzm; };
    // From (200, 200): the step is 0.005 × the new coordinate, its sign from the direction.
    const Case cases[] = {
        {"left, right", kBoutonGauche, 210, 202, 0.005f * 210, 0, 0},
        {"left, left", kBoutonGauche, 190, 198, -0.005f * 190, 0, 0},
        {"left, down", kBoutonGauche, 201, 220, 0, -0.005f * 220, 0},
        {"left, up", kBoutonGauche, 199, 180, 0, 0.005f * 180, 0},
        {"left, diagonal counts as vertical", kBoutonGauche, 210, 210, 0, -0.005f * 210, 0},
        {"right, right", kBoutonDroit, 250, 200, 0, 0, 0.005f * 250},
        {"right, left", kBoutonDroit, 150, 230, 0, 0, -0.005f * 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.vue = Etat_Vue{};
        port.draw_now();
        Bouton_Enfonce(app, app.vue, port, c.bouton, true, 200, 200);
        EXPECT_TRUE(Marqueur_Rotation_Visible(app.vue));
        const float zoom = app.vue.Zoom;
        Deplacement_Souris(app, app.vue, port, c.bouton, true, c.x, c.y);
        EXPECT_FLOAT_EQ(app.vue.Xm, 30 + c.dxm);
        EXPECT_FLOAT_EQ(app.vue.Ym, 0 + c.dym);
        EXPECT_FLOAT_EQ(app.vue.Zm, 45 + c.dzm);
        EXPECT_EQ(app.vue.Zoom, zoom);
        EXPECT_EQ(pos(), (Vecteur3D{0, 0, 0}));
        Bouton_Relache(app, app.vue, port, c.bouton, true, c.x, c.y);
        EXPECT_FALSE(Marqueur_Rotation_Visible(app.vue));
    }
    // Switched on, the marker shows while no drag is in progress.
    Basculer_Point_Rotation(app.vue);
    EXPECT_TRUE(Marqueur_Rotation_Visible(app.vue));
    pointer(1);
    Bouton_Enfonce(app, app.vue, port, kBoutonGauche, false, 200, 200);
    EXPECT_FALSE(Marqueur_Rotation_Visible(app.vue));
}

TEST(CameraZoomWindow, FactorRule) {
    struct Case { const char* name; int M, N, O, P; std::optional<double> f; };
    const Case cases[] = {
        {"window proportions: diagonals", 400, 300, 800, 600, 2.0},
        {"within 0.2 of them: diagonals", 100, 70, 800, 600, 1000.0 / std::hypot(100.0, 70.0)},
        {"tall and narrow: heights", 50, 400, 800, 600, 1.5},
        {"wide and flat: widths", 400, 50, 800, 600, 2.0},
        {"a horizontal line: widths", 200, 0, 800, 600, 4.0},
        {"no width", 0, 300, 800, 600, std::nullopt},
        {"no viewport", 400, 300, 0, 600, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> f = Facteur_Rectangle_Zoom(c.M, c.N, c.O, c.P);
        ASSERT_EQ(f.has_value(), c.f.has_value());
        if (f) {
            EXPECT_NEAR(*f, *c.f, 1e-12);
        }
    }
}

TEST_F(CameraTest, ZoomWindowCentresTheRectangleAndZoomsByItsFactor) {
    struct Case { const char* name; int x3, y3; double f; };
    for (const Case& c : {Case{"window proportions", 300, 250, 4.0}, Case{"tall and narrow", 150, 500, 1.5}}) {
        SCOPED_TRACE(c.name);
        app.vue = Etat_Vue{};
        port.draw_now();
        Armer_Fenetre_Zoom(app.vue);
        pointer(1);
        Bouton_Enfonce(app, app.vue, port, kBoutonGauche, false, 100, 100);
        EXPECT_EQ(app.vue.Zoom_Fenetre, Fenetre_Zoom::Premier_Coin);
        EXPECT_FALSE(Glissement_En_Cours(app.vue));
        Deplacement_Souris(app, app.vue, port, kBoutonAucun, false, c.x3, c.y3);
        const Rectangle_Zoom& r = app.vue.Rectangle;
        EXPECT_EQ(r.X, (std::array<int, 4>{100, c.x3, c.x3, 100}));
        EXPECT_EQ(r.Y, (std::array<int, 4>{100, 100, c.y3, c.y3}));
        EXPECT_NEAR(r.Facteur, c.f, 1e-12);
        // The corners are drawn where the cursor put them.
        const Vecteur3D coin = a_l_ecran(r.Coins[2]);
        EXPECT_NEAR(coin.X, c.x3, 1e-6);
        EXPECT_NEAR(coin.Y, c.y3, 1e-6);

        const Vecteur3D centre = midpoint(r.Coins[0], r.Coins[2]);
        const Reponse_Souris rep = Bouton_Enfonce(app, app.vue, port, kBoutonGauche, false, c.x3, c.y3);
        EXPECT_TRUE(rep.Relacher_Bouton_Zoom);
        EXPECT_EQ(app.vue.Zoom_Fenetre, Fenetre_Zoom::Inactive);
        EXPECT_FLOAT_EQ(app.vue.Zoom, 0.001f + static_cast<float>(c.f) * 0.001f);
        const Vecteur3D e = a_l_ecran(centre);
        EXPECT_NEAR(e.X, 400, 1e-3);
        EXPECT_NEAR(e.Y, 300, 1e-3);
        Bouton_Relache(app, app.vue, port, kBoutonGauche, false, c.x3, c.y3);
    }
}

TEST_F(CameraTest, FaceArrowDragMovesTheWorkpieceAlongItsAxis) {
    struct Case { const char* name; bool g59; };
    for (const Case c : {Case{"program origin follows", true}, Case{"program origin stays", false}}) {
        SCOPED_TRACE(c.name);
        app.vue = Etat_Vue{};
        app.vue.Zoom = 0.1f;  // three pixels to the unit
        Appliquer_Vue_Standard(app.vue, Vue_Standard::Z_Plus);  // +X up the screen
        port.draw_now();
        app.piece.Origine_Piece = {10, 20, 30};
        app.programme.Mode_G59 = c.g59;
        Definir_Repere_Programme(app.programme.Origine_Programme, {0, 0, 0}, 0);
        pointer(151);  // the arrow of face +X

        Bouton_Enfonce(app, app.vue, port, kBoutonGauche, false, 400, 300);
        EXPECT_EQ(app.piece.Face_Selectionnee, kFacePlusX);
        EXPECT_FALSE(app.vue.Glisser_Vue);
        // Three pixels up is one unit along +X.
        Reponse_Souris r = Deplacement_Souris(app, app.vue, port, kBoutonGauche, false, 400, 297);
        EXPECT_TRUE(r.Origine_Piece_Modifiee);
        expect_point({11, 20, 30}, app.piece.Origine_Piece, 1e-3);
        // 400 pixels is 133 units in one move: ignored.
        r = Deplacement_Souris(app, app.vue, port, kBoutonGauche, false, 400, -103);
        EXPECT_FALSE(r.Origine_Piece_Modifiee);
        expect_point({11, 20, 30}, app.piece.Origine_Piece, 1e-3);
        EXPECT_EQ(pos(), (Vecteur3D{0, 0, 0}));

        r = Bouton_Relache(app, app.vue, port, kBoutonGauche, false, 400, -103);
        EXPECT_TRUE(r.Origine_Piece_Modifiee);
        EXPECT_EQ(app.piece.Face_Selectionnee, kFaceAucune);
        EXPECT_NEAR(app.programme.Origine_Programme.origine.X, c.g59 ? 11.0 : 0.0, 1e-3);
    }
}

TEST_F(CameraTest, AClickWhileMeasuringMarksTheWorkpieceByItsPickName) {
    Basculer_Mode_Alignement(app.workpiece_environment(), app.piece);
    pointer(kNumeroPiece);  // the workpiece
    Bouton_Enfonce(app, app.vue, port, kBoutonGauche, false, 390, 280);
    Bouton_Relache(app, app.vue, port, kBoutonGauche, false, 390, 280);
    EXPECT_EQ(app.piece.Mesure.Objet_Mesure_2, kObjetPiece);
    expect_point(app.vue.Point_Monde, app.piece.Mesure.Point_Mesure_2);

    pointer(101);  // the grid, which decodes as 100
    Bouton_Enfonce(app, app.vue, port, kBoutonGauche, false, 420, 330);
    EXPECT_EQ(app.vue.Objet_Pointe, 100);
    EXPECT_EQ(app.piece.Mesure.Objet_Mesure_1, kObjetPiece);
    EXPECT_NE(app.piece.Mesure.Objet_Mesure_2, kObjetPiece);
    // From the point on the workpiece to the other one.
    expect_point(app.piece.Mesure.Point_Mesure_2 - app.piece.Mesure.Point_Mesure_1, app.piece.Mesure.Ecart_Mesure);
    EXPECT_TRUE(app.piece.Mesure.Mesure_Visible);
}

TEST_F(CameraTest, DoubleClickCentresTheClickedPoint) {
    app.vue.Zoom = 0.01f;
    port.draw_now();
    pointer(1);
    Bouton_Enfonce(app, app.vue, port, kBoutonGauche, false, 250, 120);
    Bouton_Relache(app, app.vue, port, kBoutonGauche, false, 250, 120);
    const Vecteur3D clique = app.vue.Point_Vue;
    const int frames = port.frames;
    Double_Clic(app, app.vue, port);
    EXPECT_GT(port.frames, frames);
    const Vecteur3D e = a_l_ecran(clique);
    EXPECT_NEAR(e.X, 400, 0.05);
    EXPECT_NEAR(e.Y, 300, 0.05);
}

}  // namespace
}  // namespace kestrel
