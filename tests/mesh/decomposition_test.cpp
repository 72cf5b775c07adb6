#include "mesh/decomposition.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "base/catalogue.h"
#include "session/app_state.h"
#include "support/hierarchy_checks.h"
#include "support/recording_ui.h"
#include "support/stl_fixtures.h"

namespace kestrel {
namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr std::array<Vecteur3D, 3> kAxesXYZ = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

Boite_Decomposition box(Vecteur3D centre, Vecteur3D half, std::array<Vecteur3D, 3> axes = kAxesXYZ) {
    Boite_Decomposition b;
    b.Centre = centre;
    b.DemiTailles[0] = half.X;
    b.DemiTailles[1] = half.Y;
    b.DemiTailles[2] = half.Z;
    for (int i = 0; i < 3; ++i) b.Axes[i] = axes[static_cast<std::size_t>(i)];
    return b;
}

// ---------------------------------------------------------------------------------------------
// Facet against box

TEST(FacetBoxIntersection, HandCases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto unite = box({0, 0, 0}, {1, 1, 1});
    const double c45 = std::sqrt(0.5);
    // The unit box turned 45° about Z reaches x = √2 on the X axis.
    const auto tournee = box({0, 0, 0}, {1, 1, 1}, {{{c45, c45, 0}, {-c45, c45, 0}, {0, 0, 1}}});
    struct Case {
        const char* name;
        Facette f;
        Boite_Decomposition b;
        bool expected;
    };
    const Case cases[] = {
        {"inside", {{-0.1, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0.1}}, unite, true},
        {"far away", {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, unite, false},
        {"box inside a big facet", {{-10, -10, 0.3}, {10, -10, 0.3}, {0, 10, 0.3}}, unite, true},
        {"through the box, no vertex inside", {{-5, 0, -5}, {5, 0, -5}, {0, 0, 5}}, unite, true},
        // Touching intervals overlap; a hair apart they do not.
        {"on a face plane", {{1, -3, -3}, {1, 3, -3}, {1, 0, 3}}, unite, true},
        {"a hair off the face", {{1 + 1e-9, -3, -3}, {1 + 1e-9, 3, -3}, {1 + 1e-9, 0, 3}}, unite, false},
        {"vertex on the corner", {{1, 1, 1}, {2, 1, 1}, {1, 2, 1.5}}, unite, true},
        // Box axes and the facet's plane do not separate these; an edge × axis does.
        {"past the corner edge", {{0.5, 2, 0}, {2, 0.5, 0}, {2, 2, 0}}, unite, false},
        {"on the corner edge", {{0, 2, 0}, {2, 0, 0}, {2, 2, 0}}, unite, true},
        // Degenerate facets: a point, a segment (the normal is a zero axis and never separates).
        {"point inside", {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}}, unite, true},
        {"point outside", {{0.5, 0.5, 1.5}, {0.5, 0.5, 1.5}, {0.5, 0.5, 1.5}}, unite, false},
        {"segment through", {{-3, -3, -3}, {3, 3, 3}, {3, 3, 3}}, unite, true},
        {"segment past a corner", {{2.2, 0, 0.5}, {0, 2.2, 0.5}, {0, 2.2, 0.5}}, unite, false},
        {"segment to the corner", {{2, 0, 1}, {0, 2, 1}, {0, 2, 1}}, unite, true},
        // A box of zero size is a point.
        {"zero box in the facet", {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, box({0, 0, 0}, {0, 0, 0}), true},
        {"zero box beside it", {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, box({0, 0, 1e-9}, {0, 0, 0}), false},
        {"flat box under a flat facet", {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, box({0, 0, 0}, {2, 2, 0}), true},
        // Oriented boxes.
        {"inside only the turned box", {{1.3, -0.05, 0}, {1.35, 0.05, 0}, {1.3, 0.05, 0.1}}, tournee, true},
        {"outside the unit box", {{1.3, -0.05, 0}, {1.35, 0.05, 0}, {1.3, 0.05, 0.1}}, unite, false},
        {"beside the turned box's edge", {{1.1, 1.1, -5}, {1.1, 1.1, 5}, {5, 5, 0}}, tournee, false},
        // NaN overlaps nothing.
        {"NaN vertex", {{nan, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}}, unite, false},
        {"NaN box", {{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}}, box({nan, 0, 0}, {1, 1, 1}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of the vertices does not matter.
        const Facette ordres[] = {c.f,
                                  {c.f.P2, c.f.P3, c.f.P1},
                                  {c.f.P3, c.f.P1, c.f.P2},
                                  {c.f.P1, c.f.P3, c.f.P2},
                                  {c.f.P3, c.f.P2, c.f.P1},
                                  {c.f.P2, c.f.P1, c.f.P3}};
        for (const Facette& f : ordres) EXPECT_EQ(Intersection_Facette_Boite(f, c.b), c.expected);
    }
}

// The brute-force answer: clip the facet, in the box's frame, against the six face planes of
// the box grown by `marge` on every side; the facet meets that box when something is left.
bool rencontre(const Facette& f, const Boite_Decomposition& b, double marge) {
    std::vector<std::array<double, 3>> poly;
    for (const Vecteur3D* p : {&f.P1, &f.P2, &f.P3}) {
        const Vecteur3D d = *p - b.Centre;
        poly.push_back({dot(d, b.Axes[0]), dot(d, b.Axes[1]), dot(d, b.Axes[2])});
    }
    for (int k = 0; k < 3; ++k) {
        for (const double s : {1.0, -1.0}) {
            const double limit = b.DemiTailles[k] + marge;
            std::vector<std::array<double, 3>> garde;
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const auto& a = poly[i];
                const auto& c = poly[(i + 1) % poly.size()];
                const double da = s * a[k] - limit, dc = s * c[k] - limit;
                if (da <= 0) garde.push_back(a);
                if ((da <= 0) != (dc <= 0)) {
                    const double t = da / (da - dc);
                    garde.push_back({a[0] + t * (c[0] - a[0]), a[1] + t * (c[1] - a[1]), a[2] + t * (c[2] - a[2])});
                }
            }
            poly = std::move(garde);
            if (poly.empty()) return false;
        }
    }
    return true;
}

TEST(FacetBoxIntersection, AgreesWithClippingOnRandomCases) {
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> u(-1, 1);
    const auto point = [&](double echelle) { return Vecteur3D{echelle * u(rng), echelle * u(rng), echelle * u(rng)}; };
    int decides = 0, rencontres = 0;
    const int essais = 20000;
    for (int essai = 0; essai < essais; ++essai) {
        // A box turned by a random unit quaternion, sometimes flat in one direction.
        double q[4] = {u(rng), u(rng), u(rng), u(rng)};
        const double nq = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (double& x : q) x /= nq;
        const double w = q[0], x = q[1], y = q[2], z = q[3];
        const std::array<Vecteur3D, 3> axes = {{{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                                                {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                                                {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}}};
        Vecteur3D half{1 + u(rng), 1 + u(rng), 1 + u(rng)};
        if (essai % 10 == 0) half.Z = 0;
        const auto b = box(point(2), half, essai % 3 == 0 ? kAxesXYZ : axes);

        // Large, small and degenerate facets.
        Facette f;
        if (essai % 4 == 0) {
            const Vecteur3D c = point(3);
            f = {c + point(0.4), c + point(0.4), c + point(0.4)};
        } else {
            f = {point(4), point(4), point(4)};
        }
        if (essai % 7 == 0) f.P3 = f.P2;
        if (essai % 11 == 0) f.P3 = f.P1 + 0.5 * (f.P2 - f.P1);

        const double eps = 1e-9;
        const bool dans_grande = rencontre(f, b, eps);
        const bool dans_petite = half.Z > 0 && rencontre(f, b, -eps);
        if (dans_grande && !dans_petite) continue;  // within eps of touching: either answer is right
        ++decides;
        rencontres += dans_petite;
        SCOPED_TRACE(essai);
        EXPECT_EQ(Intersection_Facette_Boite(f, b), dans_petite);
        EXPECT_EQ(Intersection_Facette_Boite({f.P3, f.P2, f.P1}, b), dans_petite);
    }
    // Both answers were exercised, on nearly every case.
    EXPECT_GT(decides, essais * 9 / 10);
    EXPECT_GT(rencontres, essais / 10);
    EXPECT_LT(rencontres, decides - essais / 10);
}

// ---------------------------------------------------------------------------------------------
// Hierarchy

class Decomposition : public ::testing::Test {
protected:
    Decomposition() : app(ui) {
        app.user_settings.MYLangId = kLanguageFrench;
        app.catalogue = Charger_Catalogue(kLanguageFrench);
        app.mesh_statistics.Triangles_Maxi = 0;
    }
    std::vector<std::pair<std::string, LogKind>> log() const {
        std::vector<std::pair<std::string, LogKind>> r;
        for (const auto& l : app.message_log.lines()) r.emplace_back(l.text, l.type);
        return r;
    }
    testing::RecordingUi ui;
    AppState app;
};

TEST_F(Decomposition, CubeLevelByLevel) {
    // The surface of a 10 mm cube: every octant touches three faces, each face's two facets meet
    // at its centre, so each child holds 6 facets; below that only the boxes touching a face are
    // kept -- the cells on the surface of a 4³, then 8³ grid: 56 and 296.
    const Maillage m = testing::mesh_of(testing::cube());
    Boites boxes;
    Decomposer_Maillage(app, app.mesh_statistics, m, boxes, "cube", 2);
    EXPECT_EQ(boxes.size(), 1u + 8 + 56 + 296 + 1);
    EXPECT_EQ(log(), (std::vector<std::pair<std::string, LogKind>>{{"INIT BOX 36 Vertex", LogKind::Normal},
                                                                   {"Contrôle sur :6 triangles Maxi", LogKind::Plain},
                                                                   {"Niveau 0=9 élément cube", LogKind::Normal},
                                                                   {"Niveau 1=65", LogKind::Normal},
                                                                   {"Niveau 2=361", LogKind::Normal},
                                                                   {"Fin de chargement pièce", LogKind::Information}}));
    EXPECT_EQ(app.mesh_statistics.Triangles_Maxi, 6);
    const auto& racine = boxes[0];
    EXPECT_EQ(racine.Centre, (Vecteur3D{5, 5, 5}));
    EXPECT_EQ(racine.NbFils, 8);
    EXPECT_EQ(racine.Fils[0], 1);
    // Octants in order: X sign fastest, then Y, then Z.
    EXPECT_EQ(boxes[1].Centre, (Vecteur3D{2.5, 2.5, 2.5}));
    EXPECT_EQ(boxes[2].Centre, (Vecteur3D{7.5, 2.5, 2.5}));
    EXPECT_EQ(boxes[3].Centre, (Vecteur3D{2.5, 7.5, 2.5}));
    EXPECT_EQ(boxes[5].Centre, (Vecteur3D{2.5, 2.5, 7.5}));
    EXPECT_EQ(boxes[8].Centre, (Vecteur3D{7.5, 7.5, 7.5}));
    testing::check_hierarchy(m, boxes, 2);

    // Level 0 splits the root once and no more.
    Boites un;
    Decomposer_Maillage(app, app.mesh_statistics, m, un, "cube", 0);
    EXPECT_EQ(un.size(), 10u);
    testing::check_hierarchy(m, un, 0);
    for (std::size_t i = 1; i < 9; ++i) EXPECT_EQ(un[i].NbFacettes, 6);
}

TEST_F(Decomposition, FacesOnTheRootBoxFacesAreKeptDespiteRounding) {
    // A solid's flat faces lie exactly on its root box's faces, whose octants' faces are computed
    // and may round inwards; the faces' facets must still reach the leaves.
    for (const auto& [lo, hi] : {std::pair{Vecteur3D{-20.279, -28.9614, 0}, Vecteur3D{20.279, 28.9614, 70.385}},
                                 std::pair{Vecteur3D{0.1, 0.2, 0.3}, Vecteur3D{1.7, 2.9, 3.3}},
                                 std::pair{Vecteur3D{-1234.567, 89.01, -0.001}, Vecteur3D{-0.3, 456.789, 1e3 / 7}}}) {
        SCOPED_TRACE(std::to_string(hi.Z));
        const Maillage m = testing::mesh_of(testing::cube(lo, hi));
        Boites boxes;
        Decomposer_Maillage(app, app.mesh_statistics, m, boxes, "cube", 3);
        testing::check_hierarchy(m, boxes, 3);
    }
}

TEST_F(Decomposition, RootBoxHoldsTheOrigin) {
    const Maillage m = testing::mesh_of(testing::cube({-4, 2, 10}, {6, 8, 50}));
    const Boite_Decomposition b = Boite_Englobante(app, m);
    EXPECT_EQ(b.Centre, (Vecteur3D{1, 4, 25}));
    EXPECT_EQ(b.DemiTailles[0], 5);
    EXPECT_EQ(b.DemiTailles[1], 4);
    EXPECT_EQ(b.DemiTailles[2], 25);
    EXPECT_EQ(b.Axes[0], (Vecteur3D{1, 0, 0}));
    EXPECT_EQ(b.Axes[2], (Vecteur3D{0, 0, 1}));
    EXPECT_EQ(log().back(), (std::pair<std::string, LogKind>{"INIT BOX 36 Vertex", LogKind::Normal}));

    // The origin entry is whatever a placement made it.
    Maillage deplace = m;
    deplace.Vertex.back() = {0, 0, 100};
    EXPECT_EQ(Boite_Englobante(app, deplace).DemiTailles[2], 45);
}

TEST_F(Decomposition, EmptyOctantsGetNoSlot) {
    // One small facet in the far corner: one child per split.
    const Maillage m = testing::mesh_of({{{0, 0, 1}, {{9, 9, 9}, {9.5, 9, 9}, {9, 9.5, 9}}}});
    Boites boxes;
    Decomposer_Maillage(app, app.mesh_statistics, m, boxes, "coin", 2);
    EXPECT_EQ(boxes.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(boxes[i].Fils, std::vector<std::int32_t>{static_cast<std::int32_t>(i + 1)});
    testing::check_hierarchy(m, boxes, 2);
}

TEST_F(Decomposition, EmptyMeshGivesAChildlessRoot) {
    Maillage empty;
    Boites boxes(5);
    Decomposer_Maillage(app, app.mesh_statistics, empty, boxes, "vide", 2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].NbFils, 0);
    EXPECT_EQ(boxes[0].NbFacettes, 0);
    EXPECT_EQ(boxes[0].Centre, Vecteur3D{});
    EXPECT_EQ(boxes[0].DemiTailles[0], 0);
    EXPECT_EQ(log(), (std::vector<std::pair<std::string, LogKind>>{{"INIT BOX 0 Vertex", LogKind::Normal},
                                                                   {"Niveau 0=1 élément vide", LogKind::Normal},
                                                                   {"Niveau 1=1", LogKind::Normal},
                                                                   {"Niveau 2=1", LogKind::Normal},
                                                                   {"Fin de chargement pièce", LogKind::Information}}));
    EXPECT_EQ(app.mesh_statistics.Triangles_Maxi, 0);
}

TEST_F(Decomposition, DegenerateFacetsLandWhereTheyTouch) {
    // A point, a segment along the diagonal and a facet of zero area among ordinary ones.
    auto f = testing::cube();
    f.push_back({{0, 0, 0}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}});
    f.push_back({{0, 0, 0}, {{0, 0, 0}, {10, 10, 10}, {10, 10, 10}}});
    f.push_back({{0, 0, 0}, {{0.5, 9, 0.5}, {1, 9, 1}, {2, 9, 2}}});
    const Maillage m = testing::mesh_of(f);
    Boites boxes;
    Decomposer_Maillage(app, app.mesh_statistics, m, boxes, "degenere", 2);
    testing::check_hierarchy(m, boxes, 2);

    std::map<testing::Key, int> feuilles;
    for (const auto& b : boxes)
        for (const auto& fa : b.Facettes) ++feuilles[testing::key(fa)];
    // The point lies inside one cell of the 8³ grid; the diagonal crosses the 8 cells on it and
    // touches, at their shared corners, the cells beside them.
    EXPECT_EQ(feuilles[testing::key(f[12].f)], 1);
    EXPECT_GE(feuilles[testing::key(f[13].f)], 8);
    EXPECT_GE(feuilles[testing::key(f[14].f)], 1);
}

TEST_F(Decomposition, InvariantsOnASphereAndATriangleSoup) {
    // A UV sphere away from the origin.
    std::vector<testing::NormalFacet> sphere;
    const int nu = 24, nv = 12;
    const auto p = [](int i, int j) {
        const double t = 2 * kPi * i / 24, ph = kPi * j / 12;
        return Vecteur3D{30 + 20 * std::sin(ph) * std::cos(t), -10 + 20 * std::sin(ph) * std::sin(t),
                         5 + 20 * std::cos(ph)};
    };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            sphere.push_back({{}, {p(i, j), p(i + 1, j), p(i + 1, j + 1)}});
            sphere.push_back({{}, {p(i, j), p(i + 1, j + 1), p(i, j + 1)}});
        }
    // Random triangles of every size, some degenerate.
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> u(-50, 50);
    std::vector<testing::NormalFacet> soupe;
    for (int k = 0; k < 300; ++k) {
        const Vecteur3D a{u(rng), u(rng), u(rng)};
        const double s = k % 3 == 0 ? 1.0 : 0.2;
        Facette f{a, a + s * Vecteur3D{u(rng), u(rng), u(rng)}, a + s * Vecteur3D{u(rng), u(rng), u(rng)}};
        if (k % 17 == 0) f.P3 = f.P2;
        soupe.push_back({{}, f});
    }
    for (const auto& [name, facets] : {std::pair{"sphere", sphere}, std::pair{"soup", soupe}}) {
        for (const int niveaux : {0, 1, 3}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(niveaux));
            const Maillage m = testing::mesh_of(facets);
            Boites boxes;
            Decomposer_Maillage(app, app.mesh_statistics, m, boxes, name, niveaux);
            testing::check_hierarchy(m, boxes, niveaux);
            // The log's last level count is the number of boxes built.
            const auto& l = app.message_log.lines();
            const std::string n = std::to_string(boxes.size() - 1);
            EXPECT_EQ(l[l.size() - 2].text, niveaux == 0 ? "Niveau 0=" + n + " élément " + name
                                                         : "Niveau " + std::to_string(niveaux) + "=" + n);
        }
    }
}

// Each level may multiply the boxes by eight: a depth beyond the machine file's limit is taken as
// that limit, whoever asks.
TEST_F(Decomposition, LevelsBeyondTheLimitAreTakenAsTheLimit) {
    const Maillage m = testing::mesh_of(testing::cube({0, 0, 0}, {100, 80, 40}));
    Boites cinq, neuf;
    Decomposer_Maillage(app, app.mesh_statistics, m, cinq, "cube", kMaxDecompositionLevel);
    Decomposer_Maillage(app, app.mesh_statistics, m, neuf, "cube", 9);
    EXPECT_EQ(neuf.size(), cinq.size());
    testing::check_hierarchy(m, neuf, kMaxDecompositionLevel);
}

TEST_F(Decomposition, TrianglesMaxiOnlyGrows) {
    Boites boxes;
    Decomposer_Maillage(app, app.mesh_statistics, testing::mesh_of(testing::cube()), boxes, "cube", 0);
    EXPECT_EQ(app.mesh_statistics.Triangles_Maxi, 6);
    app.message_log.clear();
    // A single facet: its boxes hold 1, below the running maximum -- no line, no change.
    Decomposer_Maillage(app, app.mesh_statistics, testing::mesh_of({testing::cube()[0]}), boxes, "un", 1);
    EXPECT_EQ(app.mesh_statistics.Triangles_Maxi, 6);
    for (const auto& l : app.message_log.lines()) EXPECT_EQ(l.text.find("Contrôle"), std::string::npos);
}

TEST_F(Decomposition, CountsThatDisagreeUseTheCompleteFacets) {
    // Facets counted without their vertices (an ASCII file with facet lines and no loops).
    Maillage m = testing::mesh_of(testing::cube());
    m.NbFacettes = 20;
    Boites boxes;
    Decomposer_Maillage(app, app.mesh_statistics, m, boxes, "bancal", 1);
    testing::check_hierarchy(m, boxes, 1);

    Maillage sans_sommets;
    sans_sommets.NbFacettes = 3;
    sans_sommets.Normales.resize(4);
    Decomposer_Maillage(app, app.mesh_statistics, sans_sommets, boxes, "rien", 1);
    EXPECT_EQ(boxes.size(), 2u);
}

}  // namespace
}  // namespace kestrel
