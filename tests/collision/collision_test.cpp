// The collision test: boxes and facets worked by hand, each kind of pair of the collision table,
// the tool and the workpiece, the recorded pair and its colours, and the chuck closing.

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "collision/controle_collision.h"
#include "geometry/angle_constants.h"
#include "machine/kinematics.h"
#include "mesh/import_stl.h"
#include "session/app_state.h"
#include "support/collision_fixtures.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using testing::cuboid;
using testing::machine_elements;
using testing::placement;
using testing::solid_element;
using testing::translation;

Boite_Decomposition box(Vecteur3D centre, Vecteur3D half, const Matrice4x4& rotation = Matrice4x4::identity()) {
    Boite_Decomposition b;
    b.Centre = centre;
    for (int i = 0; i < 3; ++i)
        b.Axes[i] = {rotation.m[static_cast<std::size_t>(4 * i)], rotation.m[static_cast<std::size_t>(4 * i + 1)],
                     rotation.m[static_cast<std::size_t>(4 * i + 2)]};
    b.DemiTailles[0] = half.X;
    b.DemiTailles[1] = half.Y;
    b.DemiTailles[2] = half.Z;
    return b;
}

// ---- boxes --------------------------------------------------------------------------------------

// Unit half-size cubes; B is moved along X by d. Axis-aligned they touch at d = 2; B turned 45°
// about Z reaches √2 along X, so they touch at d = 1 + √2 (the X face axis decides); turned 45°
// about Z and then about X, B reaches 1/√2 + 1/2 + 1/2 = 1.7071 along X.
TEST(BoxIntersection, TouchingApartOverlappingBothOrders) {
    const double r2 = std::sqrt(2.0);
    const Matrice4x4 z45 = placement({0, 0, 1}, 45, {});
    const Matrice4x4 zx45 = testing::placement({1, 0, 0}, 45, {});
    const Matrice4x4 deux = multiply(z45, zx45);  // about X first, then about Z
    struct CaseRow {
        const char* name;
        Matrice4x4 rotation;
        double contact;
    };
    const CaseRow cas[] = {
        {"aligned", Matrice4x4::identity(), 2.0},
        {"turned 45 about Z", z45, 1.0 + r2},
        {"turned about Z then X", deux, 1.0 + 1.0 / r2 + 0.5 + 0.5},
    };
    const Boite_Decomposition a = box({0, 0, 0}, {1, 1, 1});
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        for (const double eps : {-1e-6, 0.0, 1e-6}) {
            SCOPED_TRACE(eps);
            const Boite_Decomposition b = box({c.contact + eps, 0, 0}, {1, 1, 1}, c.rotation);
            EXPECT_EQ(Intersection_Boites(a, b), eps <= 0.0);
            EXPECT_EQ(Intersection_Boites(b, a), eps <= 0.0);
        }
    }
}

TEST(BoxIntersection, ZeroAxisOverlapsNothing) {
    Boite_Decomposition a = box({0, 0, 0}, {1, 1, 1});
    const Boite_Decomposition b = box({0, 0, 0}, {1, 1, 1});
    a.Axes[1] = {0, 0, 0};
    EXPECT_FALSE(Intersection_Boites(a, b));
    EXPECT_FALSE(Intersection_Boites(b, a));
}

// ---- facets -------------------------------------------------------------------------------------

struct FacetsCase {
    const char* name;
    Facette p, q;
    bool expected;
};

// Each case is checked in both orders and with the vertices of either facet turned round.
TEST(FacetIntersection, HandWorkedCases) {
    const Facette base{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const FacetsCase cas[] = {
        {"crossing planes", base, {{2, 2, -1}, {2, 2, 1}, {8, 8, 0}}, true},
        {"piercing through the middle", base, {{2, 2, -5}, {3, 2, 5}, {2, 3, 5}}, true},
        {"above, crossing the plane beside", base, {{11, 11, -1}, {11, 11, 1}, {20, 20, 0}}, false},
        {"vertex on the face", base, {{2, 2, 0}, {2, 2, 5}, {3, 3, 5}}, true},
        {"vertex 1e-6 above the face", base, {{2, 2, 1e-6}, {2, 2, 5}, {3, 3, 5}}, false},
        {"edges crossing at a point", base, {{5, -1, 0}, {5, 1, 0}, {5, 0, 5}}, true},
        {"coplanar, one shared vertex", base, {{10, 0, 0}, {20, 0, 0}, {10, -10, 0}}, true},
        {"coplanar, overlapping", base, {{1, 1, 0}, {20, 1, 0}, {1, 20, 0}}, true},
        {"coplanar, inside", base, {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}}, true},
        {"coplanar, apart along the hypotenuse", base, {{5.5, 5.5, 0}, {20, 5.5, 0}, {5.5, 20, 0}}, false},
        {"coplanar, touching along the hypotenuse", base, {{5, 5, 0}, {10, 5, 0}, {5, 10, 0}}, true},
        {"parallel 1e-9 apart", base, {{0, 0, 1e-9}, {10, 0, 1e-9}, {0, 10, 1e-9}}, false},
        {"parallel, same plane", base, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, true},
        {"nearly parallel, crossing the plane outside",
         base,
         {{-100, 0, -2e-3}, {300, 0, 2e-3}, {-100, 10, -2e-3}},
         false},
        {"segment piercing the face", base, {{2, 2, -1}, {2, 2, 1}, {2, 2, 0}}, true},
        {"segment beside the face", base, {{-2, -2, -1}, {-2, -2, 1}, {-2, -2, 0}}, false},
        {"segment lying in the face", base, {{1, 1, 0}, {3, 3, 0}, {2, 2, 0}}, true},
        {"point on the edge", base, {{5, 0, 0}, {5, 0, 0}, {5, 0, 0}}, true},
        {"point just off the edge", base, {{5, -1e-6, 0}, {5, -1e-6, 0}, {5, -1e-6, 0}}, false},
        {"far away", base, {{100, 100, 100}, {101, 100, 100}, {100, 101, 100}}, false},
    };
    const auto rotate = [](const Facette& f) { return Facette{f.P2, f.P3, f.P1}; };
    for (const FacetsCase& c : cas) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Intersection_Facettes(c.p, c.q), c.expected);
        EXPECT_EQ(Intersection_Facettes(c.q, c.p), c.expected);
        EXPECT_EQ(Intersection_Facettes(rotate(c.p), rotate(rotate(c.q))), c.expected);
        // Away from the origin the same geometry gives the same answer.
        const Vecteur3D t{100, -200, 50};
        const Facette p{c.p.P1 + t, c.p.P2 + t, c.p.P3 + t}, q{c.q.P1 + t, c.q.P2 + t, c.q.P3 + t};
        EXPECT_EQ(Intersection_Facettes(p, q), c.expected);
    }
}

TEST(FacetIntersection, NonFiniteCoordinateIntersectsNothing) {
    const Facette base{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const Facette nan{{2, 2, -1}, {2, 2, std::nan("")}, {8, 8, 0}};
    EXPECT_FALSE(Intersection_Facettes(base, nan));
    EXPECT_FALSE(Intersection_Facettes(nan, base));
}

// ---- pairs of elements --------------------------------------------------------------------------

// Two 10 mm cubes, the second moved along X by d: apart above 10, touching at 10, overlapping
// below. Every mode of the table answers the same, in both rows of the table.
class TwoCubes : public ::testing::Test {
protected:
    TwoCubes() : app(ui) {
        app.machine = machine_elements({solid_element(app, cuboid({0, 0, 0}, {10, 10, 10}), 1, "A"),
                                        solid_element(app, cuboid({0, 0, 0}, {10, 10, 10}), 1, "B")});
    }
    bool test_pair(int j, int k, std::int16_t mode, double d) {
        app.machine.Table_Collision.reset_size(app.machine.Element);
        app.machine.Table_Collision.set_cell(j, k, mode);
        app.machine.Elements[1].Placement = translation({d, 0.5, -0.25});
        Effacer_Collision(app, engine_state);
        return Tester_Collisions(app, app.machine, app.kinematics, engine_state);
    }
    testing::RecordingUi ui;
    AppState app;
    CollisionState engine_state;
};

TEST_F(TwoCubes, ApartTouchingOverlappingInEveryModeAndOrder) {
    for (const std::int16_t mode : {kPairRootBoxes, kPairHierarchy, kPairFacets}) {
        for (const auto& [j, k] : {std::pair{0, 1}, std::pair{1, 0}}) {
            for (const double eps : {-1e-6, 0.0, 1e-6, 3.0}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " row " + std::to_string(j) + " eps " +
                             std::to_string(eps));
                EXPECT_EQ(test_pair(j, k, mode, 10.0 + eps), eps <= 0.0);
                if (eps <= 0.0) {
                    EXPECT_EQ(engine_state.Paire_Collision,
                              (ElementPair{1, static_cast<std::int16_t>(j), static_cast<std::int16_t>(k)}));
                }
            }
        }
    }
}

TEST_F(TwoCubes, NothingIsTestedForModeZeroTheDiagonalOrWithoutHierarchy) {
    EXPECT_FALSE(test_pair(0, 1, kPairNone, 5.0));
    EXPECT_FALSE(test_pair(0, 0, kPairFacets, 5.0));
    app.machine.Elements[1].Boites.clear();
    EXPECT_FALSE(test_pair(0, 1, kPairFacets, 5.0));
}

// Mode 1 answers with the root boxes: two small cubes at opposite corners of a 100 mm root box,
// with a third cube in the empty middle, collide for mode 1 and for no other.
TEST_F(TwoCubes, RootBoxesOnlyInModeOne) {
    std::vector<Facette> deux = testing::cuboid_facets({0, 0, 0}, {10, 10, 10});
    for (const Facette& f : testing::cuboid_facets({90, 90, 90}, {100, 100, 100})) deux.push_back(f);
    app.machine.Elements[0] = solid_element(app, testing::mesh_of_facets(deux), 1, "coins");
    for (const std::int16_t mode : {kPairRootBoxes, kPairHierarchy, kPairFacets}) {
        SCOPED_TRACE(mode);
        app.machine.Table_Collision.reset_size(app.machine.Element);
        app.machine.Table_Collision.set_cell(0, 1, mode);
        app.machine.Elements[1].Placement = translation({45, 45, 45});
        Effacer_Collision(app, engine_state);
        EXPECT_EQ(Tester_Collisions(app, app.machine, app.kinematics, engine_state), mode == kPairRootBoxes);
    }
}

// With hierarchies of one split (level 0), the leaves sit just below the roots: mode 2 takes two
// overlapping leaves holding facets as a collision, mode 3 tests their facets. A 2 mm cube inside
// a 10 mm one (surfaces apart) collides in mode 2 only; once the levels are deeper, in neither.
TEST_F(TwoCubes, BoxesSufficeJustBelowTheRootsInModeTwo) {
    for (const int niveaux : {0, 1}) {
        app.machine.Elements[0] = solid_element(app, cuboid({0, 0, 0}, {10, 10, 10}), niveaux, "grand");
        app.machine.Elements[1] = solid_element(app, cuboid({-1, -1, -1}, {1, 1, 1}), niveaux, "petit");
        for (const std::int16_t mode : {kPairHierarchy, kPairFacets}) {
            SCOPED_TRACE("levels " + std::to_string(niveaux) + " mode " + std::to_string(mode));
            app.machine.Table_Collision.reset_size(app.machine.Element);
            app.machine.Table_Collision.set_cell(1, 0, mode);
            app.machine.Elements[1].Placement = translation({4.5, 5.5, 5});
            Effacer_Collision(app, engine_state);
            forget_placements(engine_state);
            EXPECT_EQ(Tester_Collisions(app, app.machine, app.kinematics, engine_state),
                      mode == kPairHierarchy && niveaux == 0);
        }
    }
}

// Turned solids: the 10 mm cube B turned 45° about Z, its axis at x = 10 + 5√2 + d, touches A's
// face x = 10 with its edge at d = 0. The single-precision rotation keeps that within rounding.
TEST_F(TwoCubes, TurnedCubeTouchesWithAnEdge) {
    app.machine.Elements[1] = solid_element(app, cuboid({-5, -5, -5}, {5, 5, 5}), 1, "B");
    app.machine.Table_Collision.set_cell(0, 1, kPairFacets);
    for (const double d : {-1e-3, 1e-3}) {
        SCOPED_TRACE(d);
        app.machine.Elements[1].Placement = placement({0, 0, 1}, 45, {10 + 5 * std::sqrt(2.0) + d, 5, 5});
        Effacer_Collision(app, engine_state);
        EXPECT_EQ(Tester_Collisions(app, app.machine, app.kinematics, engine_state), d < 0);
    }
}

// ---- the table, the recorded pair and the colours -----------------------------------------------

class ThreeElements : public ::testing::Test {
protected:
    ThreeElements() : app(ui) {
        app.machine = machine_elements({solid_element(app, cuboid({0, 0, 0}, {10, 10, 10}), 1, "E0"),
                                        solid_element(app, cuboid({0, 0, 0}, {10, 10, 10}), 1, "E1"),
                                        solid_element(app, cuboid({0, 0, 0}, {10, 10, 10}), 1, "E2")});
        // Everything overlaps E0 at the origin unless moved.
        workpiece = solid_element(app, cuboid({0, 0, 0}, {40, 40, 5}), 1, "piece");
        workpiece.Placement = translation({0, 0, -50});
        Preparer_Piece_Collision(engine_state, workpiece, true);
    }
    void table(std::initializer_list<std::tuple<int, int, std::int16_t>> cellules) {
        app.machine.Table_Collision.reset_size(app.machine.Element);
        for (const auto& [j, k, v] : cellules) app.machine.Table_Collision.set_cell(j, k, v);
    }
    testing::RecordingUi ui;
    AppState app;
    CollisionState engine_state;
    Element_Machine workpiece;
};

// Rows in order, columns in order: the first cell whose pair collides is the one recorded.
TEST_F(ThreeElements, FirstCollidingCellOfTheTableIsRecorded) {
    app.machine.Elements[1].Placement = translation({100, 0, 0});  // E1 free
    table({{0, 1, kPairFacets}, {1, 2, kPairFacets}, {2, 0, kPairHierarchy}, {0, 2, kPairNone}});
    EXPECT_TRUE(Tester_Collisions(app, app.machine, app.kinematics, engine_state));
    EXPECT_EQ(engine_state.Paire_Collision, (ElementPair{1, 2, 0}));
    EXPECT_TRUE(engine_state.element_red[2] && engine_state.element_red[0]);
    EXPECT_FALSE(engine_state.element_red[1] || engine_state.workpiece_red || engine_state.tool_red);
    EXPECT_GE(ui.redraws, 1);

    // A second collision before the next move changes neither the pair nor the colours.
    app.machine.Elements[1].Placement = translation({5, 5, 5});
    table({{0, 1, kPairFacets}});
    EXPECT_TRUE(Tester_Collisions(app, app.machine, app.kinematics, engine_state));
    EXPECT_EQ(engine_state.Paire_Collision, (ElementPair{1, 2, 0}));
    EXPECT_FALSE(engine_state.element_red[1]);

    // The next move starts clean, and the next collision is recorded.
    const int redraws = ui.redraws;
    Effacer_Collision(app, engine_state);
    EXPECT_EQ(engine_state.Paire_Collision.found, 0);
    EXPECT_FALSE(engine_state.element_red[0] || engine_state.element_red[2]);
    EXPECT_GT(ui.redraws, redraws);
    EXPECT_TRUE(Tester_Collisions(app, app.machine, app.kinematics, engine_state));
    EXPECT_EQ(engine_state.Paire_Collision, (ElementPair{1, 0, 1}));

    // Without a collision recorded, clearing asks for nothing.
    Effacer_Collision(app, engine_state);
    const int after = ui.redraws;
    Effacer_Collision(app, engine_state);
    EXPECT_EQ(ui.redraws, after);
}

// The workpiece column (and a 4 anywhere in a row) tests the element against the workpiece; the
// pair is recorded against the workpiece (N + 1 = 3), with the leaves of the contact.
TEST_F(ThreeElements, ElementAgainstWorkpiece) {
    for (const auto& [column, value] :
         {std::pair{3, kPairFacets}, std::pair{3, kPairWorkpiece}, std::pair{1, kPairWorkpiece}}) {
        SCOPED_TRACE("column " + std::to_string(column));
        for (auto& e : app.machine.Elements) e.Placement = translation({200, 200, 200});
        table({{2, column, value}});
        Effacer_Collision(app, engine_state);
        EXPECT_FALSE(Tester_Collisions(app, app.machine, app.kinematics, engine_state));

        app.machine.Elements[2].Placement = translation({20, 20, -48});  // into the slab's top
        EXPECT_TRUE(Tester_Collisions(app, app.machine, app.kinematics, engine_state));
        EXPECT_EQ(engine_state.Paire_Collision, (ElementPair{1, 2, 3}));
        EXPECT_TRUE(engine_state.workpiece_red && engine_state.element_red[2]);
        EXPECT_EQ(engine_state.contact, (ContactSolids{{SolidKind::Element, 2}, {SolidKind::Workpiece, 0}}));
        EXPECT_FALSE(engine_state.element_red[1]);
        EXPECT_EQ(engine_state.Element_Touche, 2);
        EXPECT_GE(engine_state.Boite_Piece_Touchee, 1);
        EXPECT_GE(engine_state.Boite_Element_Touchee, 1);

        // Without the workpiece flag, or once the workpiece is unloaded, nothing.
        Effacer_Collision(app, engine_state);
        EXPECT_FALSE(Tester_Collisions(app, app.machine, app.kinematics, engine_state, false));
        Preparer_Piece_Collision(engine_state, workpiece, false);
        EXPECT_FALSE(Tester_Collisions(app, app.machine, app.kinematics, engine_state));
        Preparer_Piece_Collision(engine_state, workpiece, true);
    }
}

// The probing refinement: the leaves of the last contact are tested again at the new placement.
TEST_F(ThreeElements, ConfirmerContactFollowsTheCurrentPlacement) {
    table({{1, 3, kPairWorkpiece}});
    for (auto& e : app.machine.Elements) e.Placement = translation({200, 200, 200});
    app.machine.Elements[1].Placement = translation({20, 20, -46});  // bottom face 1 mm into the slab top
    ASSERT_TRUE(Tester_Collisions(app, app.machine, app.kinematics, engine_state));
    Effacer_Collision(app, engine_state);

    app.machine.Elements[1].Placement = translation({20, 20, -45.5});  // still 0.5 mm in
    EXPECT_TRUE(Confirmer_Contact(app, app.machine, app.kinematics, engine_state));
    EXPECT_EQ(engine_state.Paire_Collision, (ElementPair{1, 3, 1}));
    EXPECT_TRUE(engine_state.workpiece_red && engine_state.element_red[1]);

    app.machine.Elements[1].Placement = translation({20, 20, -44.9});  // 0.1 mm above
    EXPECT_FALSE(Confirmer_Contact(app, app.machine, app.kinematics, engine_state));
}

// The mounted 3D tool is tested first; its contact ends the test before any element pair, and is
// recorded as (1, 0, N + 1) with the tool and the workpiece red.
TEST_F(ThreeElements, ToolAgainstWorkpieceComesFirst) {
    table({{0, 1, kPairFacets}});  // E0 and E1 overlap at the origin
    app.machine.Element_Pilote = 2;
    app.machine.Niveau_Decomposition = 1;  // as deep as the workpiece
    prepare_3d_tool_element(app, app.mesh_statistics, app.machine, engine_state,
                            testing::cylinder({0, 0, 0}, 2, 3, 40, 16));
    ASSERT_TRUE(app.machine.tool_3d_active);
    app.kinematics.tool_placement = translation({20, 20, -45.5});  // tip 0.5 mm into the slab

    app.machine.Outil_Courant = 5;
    EXPECT_TRUE(Tester_Collisions(app, app.machine, app.kinematics, engine_state));
    EXPECT_EQ(engine_state.Paire_Collision, (ElementPair{1, 0, 3}));
    // Paire_Collision reads as element 0 against the workpiece; the contact names the tool.
    const ContactSolids tool_on_workpiece{{SolidKind::Tool, 5}, {SolidKind::Workpiece, 0}};
    EXPECT_EQ(engine_state.contact, tool_on_workpiece);
    EXPECT_TRUE(engine_state.Outil_Touche && engine_state.tool_red && engine_state.workpiece_red);
    EXPECT_FALSE(engine_state.element_red[0] || engine_state.element_red[1]);
    EXPECT_EQ(engine_state.Element_Touche, kTool3DHit);
    EXPECT_TRUE(Confirmer_Contact(app, app.machine, app.kinematics, engine_state));
    EXPECT_EQ(engine_state.contact, tool_on_workpiece);

    // Lifted 0.5 mm clear: the element pair is found instead.
    Effacer_Collision(app, engine_state);
    EXPECT_FALSE(engine_state.Outil_Touche || engine_state.tool_red);
    app.kinematics.tool_placement = translation({20, 20, -44.5});
    EXPECT_TRUE(Tester_Collisions(app, app.machine, app.kinematics, engine_state));
    EXPECT_FALSE(engine_state.Outil_Touche);
    EXPECT_EQ(engine_state.Paire_Collision, (ElementPair{1, 0, 1}));
    EXPECT_EQ(engine_state.contact, (ContactSolids{{SolidKind::Element, 0}, {SolidKind::Element, 1}}));

    // Turned about X by 90°, the 40 mm tool lies along -Y: its side is now what touches.
    Effacer_Collision(app, engine_state);
    table({});
    app.kinematics.tool_placement = placement({1, 0, 0}, 90, {20, 30, -45 + 2.5});
    EXPECT_TRUE(Tester_Collisions(app, app.machine, app.kinematics, engine_state));
    app.kinematics.tool_placement = placement({1, 0, 0}, 90, {20, 30, -45 + 3.5});
    Effacer_Collision(app, engine_state);
    EXPECT_FALSE(Tester_Collisions(app, app.machine, app.kinematics, engine_state));
    EXPECT_FALSE(engine_state.contact.found());
}

// A workpiece cut two levels deeper than the tool: a tool leaf faces a workpiece inner box, and
// the contact is not seen. Equal levels see it.
TEST_F(ThreeElements, HierarchiesOfDifferentDepthsMissContacts) {
    table({});
    app.machine.Element_Pilote = 2;
    for (const int niveaux_outil : {0, 2}) {
        SCOPED_TRACE(niveaux_outil);
        app.machine.Niveau_Decomposition = static_cast<std::int16_t>(niveaux_outil);
        workpiece = solid_element(app, cuboid({0, 0, 0}, {40, 40, 5}), 2, "piece");
        workpiece.Placement = translation({0, 0, -50});
        Preparer_Piece_Collision(engine_state, workpiece, true);
        prepare_3d_tool_element(app, app.mesh_statistics, app.machine, engine_state, cuboid({-2, -2, 0}, {2, 2, 30}));
        app.kinematics.tool_placement = translation({20, 20, -46});
        Effacer_Collision(app, engine_state);
        EXPECT_EQ(Tester_Collisions(app, app.machine, app.kinematics, engine_state), niveaux_outil == 2);
    }
}

TEST_F(ThreeElements, ToolChangeMountsOnlySingle3DCuttersAndProbes) {
    Bibliotheque_Outils& bib = app.tool_library;
    bib.Cutters.resize(4);
    bib.Cutters[1].Numero_Type = 15;  // 3DCUTTER
    bib.Cutters[1].Solide = cuboid({-1, -1, 0}, {1, 1, 10});
    bib.Cutters[2].Numero_Type = 16;  // TOUCHPROBE
    bib.Cutters[2].Solide = testing::sphere({0, 0, 2}, 2, 12, 6);
    bib.Cutters[3].Numero_Type = 2;  // ENDCUTTER: a solid of revolution, not a mesh
    bib.Cutters[3].Solide = cuboid({-1, -1, 0}, {1, 1, 10});
    bib.Tsets.resize(6);
    for (int t = 1; t <= 3; ++t)
        bib.Tsets[static_cast<std::size_t>(t)] = {"", "", 1, 0, static_cast<std::int16_t>(t), t};
    bib.Tsets[4] = {"", "", 15, 1, 4, 1};  // an assembly
    bib.Tsets[5] = {"", "", 0, 0, 5, 1};   // an empty place

    const bool expected[] = {false, true, true, false, false, false, false};
    for (int t = 0; t <= 6; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(mount_3d_tool_element(app, app.mesh_statistics, app.machine, app.tool_library, engine_state, t),
                  expected[t]);
        EXPECT_EQ(app.machine.tool_3d_active, expected[t]);
        if (expected[t]) {
            EXPECT_EQ(app.machine.Element_Outil_3D.Maillage.NbFacettes,
                      bib.Cutters[static_cast<std::size_t>(t)].Solide.NbFacettes);
            EXPECT_GE(app.machine.Element_Outil_3D.Boites.size(), 3u);
            EXPECT_EQ(app.machine.Element_Outil_3D.Nom, app.machine.Elements[2].Nom);
        }
    }
}

TEST_F(ThreeElements, TestCommandLogsItsVerdict) {
    table({{0, 1, kPairFacets}});
    EXPECT_TRUE(run_collision_test_command(app, app.machine, app.kinematics, engine_state));
    EXPECT_EQ(app.message_log.lines().back().text, MyLoadResString(app, 1501));
    EXPECT_EQ(app.message_log.lines().back().type, LogKind::Error);
    Effacer_Collision(app, engine_state);
    app.machine.Elements[1].Placement = translation({100, 0, 0});
    EXPECT_FALSE(run_collision_test_command(app, app.machine, app.kinematics, engine_state));
    EXPECT_EQ(app.message_log.lines().back().text, MyLoadResString(app, 1502));
    EXPECT_EQ(app.message_log.lines().back().type, LogKind::Information);
}

TEST(SaveCollisionStl, WritesTwoMeshesWithoutFacets) {
    testing::TempDir dir;
    AppState app;
    ASSERT_TRUE(save_collision_test_stl(app, dir.path()));
    for (const char* name : {"M1.stl", "M2.stl"}) {
        SCOPED_TRACE(name);
        Maillage m;
        EXPECT_FALSE(LireFichierSTL(app, (dir.path() / name).string(), m).empty());
        EXPECT_EQ(m.NbFacettes, 0);
    }
}

// ---- the chuck ----------------------------------------------------------------------------------

// The chuck of the 4-axis machine: element 0 (kind 9) holds the workpiece, a cylinder of radius 20
// along X; its first jaw (element 6) moves along +Y from 15 mm in front of the chuck face. The jaw
// is a block x ∈ [-5, 5], y ∈ [0, 10], z ∈ [-3, 3] in its own frame, so its inner face sits at
// y = v (the jaw value) and its outer face at y = v + 10.
class Chuck : public ::testing::Test {
protected:
    static constexpr int kCotes = 32;  // a ring vertex at 90°: the polygon reaches y = 20 exactly
    Chuck() : app(ui) {
        Definition_Machine& m = app.machine;
        m.Elements.clear();
        const auto add = [&](const char* name, std::int16_t type, Vecteur3D origin, Vecteur3D vector) {
            Element_Machine e;
            e.Nom = name;
            e.Type_axe = type;
            e.Origine = origin;
            e.Vecteur = vector;
            m.Elements.push_back(e);
        };
        add("Mandrin", kAxisChuck, {0, 0, 0}, {1, 0, 0});
        add("A", kAxisRotary, {-80, 0, 0}, {1, 0, 0});
        add("X", kAxisLinear, {0, 0, 0}, {1, 0, 0});
        add("Y", kAxisLinear, {0, 0, 0}, {0, 1, 0});
        add("Z", kAxisLinear, {0, 0, 400}, {0, 0, 1});
        add("Broche", kAxisFixedAsRead, {0, 0, -100}, {0, 0, 1});
        add("Mors1", kAxisAuxLinear, {15, 0, 0}, {0, 1, 0});
        add("Mors2", kAxisAuxLinear, {15, 0, 0}, {0, -0.5, 0.8660254037844386});
        add("Mors3", kAxisAuxLinear, {15, 0, 0}, {0, -0.5, -0.8660254037844386});
        m.Element = 8;
        m.NB_axe = 4;
        m.Element_Fixe = 1;
        m.Element_Pilote = 5;
        m.Elements[0].ElementAssocie = 6;
        m.Elements[0].Maxi_axe = 60;
        m.Elements[6] = [&] {
            Element_Machine mors = solid_element(app, cuboid({-5, 0, -3}, {5, 10, 3}), 2, "Mors1");
            mors.Type_axe = kAxisAuxLinear;
            mors.Origine = {15, 0, 0};
            mors.Vecteur = {0, 1, 0};
            return mors;
        }();
        m.Table_Collision.reset_size(m.Element);
        workpiece = solid_element(app, testing::cylinder({0, 0, 0}, 0, 20, 60, kCotes), 2, "piece");
        Preparer_Piece_Collision(engine_state, workpiece, true);
    }
    testing::RecordingUi ui;
    AppState app;
    CollisionState engine_state;
    Element_Machine workpiece;
};

// Closing from 60: the inner face reaches the ring's top vertex line y = 20 first, exactly.
TEST_F(Chuck, OuterChuckClosesOnTheCylinder) {
    const double v = Serrer_Mandrin(app, app.machine, app.kinematics, engine_state, 0);
    EXPECT_NEAR(v, 20.0, 1e-9);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_GE(ui.redraws, 1);
    // The jaw there touches; 1/120 mm above it does not.
    const auto mors = [&](double value) {
        for (int i = 6; i <= 8; ++i)
            app.machine.Elements[static_cast<std::size_t>(i)].Valeur = static_cast<float>(value);
    };
    mors(20.0);
    EXPECT_TRUE(Tester_Mors_Piece(app, app.machine, app.kinematics, engine_state));
    mors(20.0 + 1.0 / 120);
    EXPECT_FALSE(Tester_Mors_Piece(app, app.machine, app.kinematics, engine_state));
}

// Opening from 0 (the jaw inside the solid, apart from its surface): the outer face's corners at
// z = ±3 reach the ring's side between the vertices at 90° (y = 20, z = 0) and 90° − 360°/32 first,
// at v = y(z = 3) − 10. The answer is the first value of the finest pass at or past that.
TEST_F(Chuck, InnerChuckOpensToTheFirstContactWithinTheFinestStep) {
    const double a = PI() / 2 - 2 * PI() / kCotes;
    const double y1 = 20 * std::sin(a), z1 = 20 * std::cos(a);
    const double contact = 20 + (y1 - 20) * 3 / z1 - 10;
    const double v = Serrer_Mandrin(app, app.machine, app.kinematics, engine_state, 1);
    // (The jaws hold single-precision values.)
    EXPECT_GE(v, contact - 1e-5);
    EXPECT_LE(v, contact + 1.0 / 120 + 1e-5);
}

TEST_F(Chuck, NoWorkpieceNoChuckOrNoJawHierarchy) {
    Preparer_Piece_Collision(engine_state, workpiece, false);
    EXPECT_EQ(Serrer_Mandrin(app, app.machine, app.kinematics, engine_state, 0), 0.0);
    EXPECT_TRUE(ui.boxes.empty());

    Preparer_Piece_Collision(engine_state, workpiece, true);
    app.machine.Elements[6].Boites.clear();
    EXPECT_EQ(Serrer_Mandrin(app, app.machine, app.kinematics, engine_state, 0), 0.0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find(MyLoadResString(app, 2027)), std::string::npos);
    EXPECT_FALSE(Tester_Mors_Piece(app, app.machine, app.kinematics, engine_state));
    EXPECT_EQ(ui.boxes.size(), 2u);

    app.machine.Elements[0].Type_axe = kAxisFixedAsRead;
    EXPECT_EQ(Serrer_Mandrin(app, app.machine, app.kinematics, engine_state, 0), 0.0);
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[2].text, MyLoadResString(app, 2022));
}

// ---- the walk's shortcuts -----------------------------------------------------------------------

// The walk with its shortcuts (children clear of the other parent box passed over, the facets of
// the workpiece's leaves culled by groups) against the plain walk, on random scenes near contact:
// a workpiece and a 3D tool turned at random, elements of the table against each other and against
// the workpiece in modes 2, 3 and 4, equal and different levels. Every outcome must be the same:
// the answer, the recorded pair, the touching solid, the leaves of the contact, and
// Confirmer_Contact on them.
TEST(FastDescent, SameOutcomesAsThePlainWalk) {
    AppState app;
    std::mt19937 rng(424242);
    std::uniform_real_distribution<double> u(-1, 1), angle(0, 360);
    const auto direction = [&] {
        Vecteur3D d{u(rng), u(rng), u(rng)};
        const double n = std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z);
        return n > 1e-3 ? (1 / n) * d : Vecteur3D{0, 0, 1};
    };
    const std::vector<Maillage> solides = {testing::sphere({0, 0, 0}, 20, 40, 20),
                                           testing::cylinder({0, 0, -15}, 2, 8, 30, 24),
                                           cuboid({-12, -7, -4}, {12, 7, 4}), testing::sphere({2, 1, 0}, 9, 16, 8)};
    // Each solid decomposed once per level.
    std::vector<std::vector<Element_Machine>> elements(solides.size());
    for (std::size_t k = 0; k < solides.size(); ++k)
        for (int niveau = 0; niveau <= 3; ++niveau) elements[k].push_back(solid_element(app, solides[k], niveau, "S"));
    const auto tirer = [&](int niveau) {
        return elements[std::uniform_int_distribution<std::size_t>(0, solides.size() - 1)(rng)]
                       [static_cast<std::size_t>(niveau)];
    };
    // Near the workpiece (radius about 20 about the origin): 15 to 32 from its centre.
    const auto pres = [&] {
        return placement(direction(), angle(rng), std::uniform_real_distribution<double>(15, 32)(rng) * direction());
    };

    int contacts = 0, tool = 0, elements_touches = 0;
    for (int n = 0; n < 400; ++n) {
        SCOPED_TRACE("scene " + std::to_string(n));
        const int niveau = std::uniform_int_distribution<int>(0, 3)(rng);
        const auto autre_niveau = [&] { return n % 5 == 0 ? std::uniform_int_distribution<int>(0, 3)(rng) : niveau; };
        std::vector<Element_Machine> machine;
        for (int e = 0; e < 3; ++e) {
            machine.push_back(tirer(autre_niveau()));
            machine.back().Placement = pres();
        }
        app.machine = machine_elements(std::move(machine));
        app.machine.Niveau_Decomposition = static_cast<std::int16_t>(autre_niveau());
        const std::int16_t modes[] = {kPairHierarchy, kPairFacets, kPairFacets};
        app.machine.Table_Collision.set_cell(0, 1, modes[n % 3]);
        app.machine.Table_Collision.set_cell(2, 1, modes[(n + 1) % 3]);
        app.machine.Table_Collision.set_cell(1, 3, kPairWorkpiece);
        app.machine.Table_Collision.set_cell(2, 3, kPairWorkpiece);

        Element_Machine workpiece = tirer(niveau);
        workpiece.Placement = placement(direction(), angle(rng), {u(rng), u(rng), u(rng)});
        // Every fourth scene lists each box's children backwards: the fast walk then reads the
        // copy's own boxes instead of the packed ones.
        bool a_l_envers = false;
        if (n % 4 == 1)
            for (Boite_Decomposition& b : workpiece.Boites) {
                std::reverse(b.Fils.begin(), b.Fils.end());
                a_l_envers = a_l_envers || b.Fils.size() >= 2;
            }
        CollisionState simple, rapide;
        simple.simple_descent = true;
        Preparer_Piece_Collision(simple, workpiece, true);
        Preparer_Piece_Collision(rapide, workpiece, true);
        EXPECT_EQ(rapide.nodes_ready, !a_l_envers);
        // The tool on every other scene (its contact ends the test before the table's cells).
        if (n % 2 == 0) {
            prepare_3d_tool_element(app, app.mesh_statistics, app.machine, rapide,
                                    testing::cylinder({0, 0, 0}, 2, 3, 40, 16));
            app.kinematics.tool_placement = pres();
        }

        // Two steps: the second moves the elements and the tool a little (buffers reused).
        for (int step = 0; step < 2; ++step) {
            if (step == 1) {
                for (auto& e : app.machine.Elements) e.Placement.m[14] -= 0.7;
                app.kinematics.tool_placement.m[14] -= 0.7;
            }
            Effacer_Collision(app, simple);
            Effacer_Collision(app, rapide);
            const bool a = Tester_Collisions(app, app.machine, app.kinematics, simple),
                       b = Tester_Collisions(app, app.machine, app.kinematics, rapide);
            ASSERT_EQ(a, b);
            EXPECT_EQ(simple.Paire_Collision, rapide.Paire_Collision);
            EXPECT_EQ(simple.Outil_Touche, rapide.Outil_Touche);
            if (a && simple.Paire_Collision.second == 3) {
                EXPECT_EQ(simple.Element_Touche, rapide.Element_Touche);
                EXPECT_EQ(simple.Boite_Piece_Touchee, rapide.Boite_Piece_Touchee);
                EXPECT_EQ(simple.Boite_Element_Touchee, rapide.Boite_Element_Touchee);
                Effacer_Collision(app, simple);
                Effacer_Collision(app, rapide);
                EXPECT_EQ(Confirmer_Contact(app, app.machine, app.kinematics, simple),
                          Confirmer_Contact(app, app.machine, app.kinematics, rapide));
                tool += simple.Element_Touche == kTool3DHit;
            }
            contacts += a;
            elements_touches += a && simple.Paire_Collision.second != 3;
        }
    }
    // The scenes do straddle contact, for the tool and for the table's cells.
    EXPECT_GT(contacts, 100);
    EXPECT_LT(contacts, 700);
    EXPECT_GT(tool, 20);
    EXPECT_GT(elements_touches, 20);
}

}  // namespace
}  // namespace kestrel
