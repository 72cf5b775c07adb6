// A collision event names the two solids that met, from the step that found the collision: in the
// event, the log line, the report tree and the XML report. The machine is a gantry written in code
// (X, Y, Z carry a spindle over a fixed table) with a stop block on the table, a workpiece at the
// origin and, for some runs, a 3D tool; the lines go through the driver as a program's would.

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/message_log.h"
#include "collision/controle_collision.h"
#include "collision/facet_distance.h"
#include "collision/swept_test.h"
#include "machine/kinematics.h"
#include "session/app_state.h"
#include "simulation/collision_pair.h"
#include "simulation/driver.h"
#include "simulation/manual_commands.h"
#include "simulation/near_misses.h"
#include "simulation/report_tree_nodes.h"
#include "simulation/report_xml.h"
#include "support/clearance_fixture.h"
#include "support/collision_fixtures.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/test_machines.h"

namespace kestrel {
namespace {

using testing::cuboid;
using testing::solid_element;

constexpr int kTool = 3;

class CollisionPairTest : public ::testing::Test {
protected:
    CollisionPairTest() : app(ui) {
        // The texts are compared in French.
        app.user_settings.MYLangId = kLanguageFrench;
        app.catalogue = Charger_Catalogue(kLanguageFrench);
        // The stop block "Butee" (element 0), the spindle "Broche" (element 4) and the slab
        // "Bloc.stl" (support/clearance_fixture.h), the collision test on.
        testing::spindle_over_stop_block(app);
        app.tool_library.Tsets.resize(kTool + 1);
        app.tool_library.Tsets[kTool].Ident = "Palpeur";
        app.machine_settings.CodeIso.Type_G02G03 = 2;  // I J K relative to the start
    }

    // A 3D tool 2 × 2 × 20 mm hanging below the spindle nose, mounted as tool kTool.
    void mount_tool() {
        Definition_Machine& m = app.machine;
        m.Niveau_Decomposition = 2;  // as deep as the workpiece's
        prepare_3d_tool_element(app, app.mesh_statistics, m, app.collision, cuboid({-1, -1, -20}, {1, 1, 0}));
        ASSERT_TRUE(m.tool_3d_active);
        m.Outil_Courant = kTool;
    }

    LineResult line(const std::string& text) { return Executer_Ligne(app, text, 0, false); }

    // Moves without the collision test, so that a move starting inside a solid can leave it.
    void move_clear(const std::string& text) {
        app.collision.Test_Collision_Actif = false;
        line(text);
        app.collision.Test_Collision_Actif = true;
    }

    const Evenement& last_event() const { return app.program_state.Evenements.back(); }

    static NamedSolid element(int n, const char* name) { return {SolidKind::Element, n, name}; }
    static NamedSolid the_workpiece() { return {SolidKind::Workpiece, 0, "Bloc.stl"}; }
    static NamedSolid the_tool() { return {SolidKind::Tool, kTool, "Palpeur"}; }

    testing::RecordingUi ui;
    AppState app;
};

// Every move kind that can collide carries the pair of its colliding step into its event, and
// the log line of the collision names it after " Collision".
TEST_F(CollisionPairTest, EveryMoveKindNamesThePairInItsEventAndLogLine) {
    struct CaseRow {
        const char* name;
        const char* start;  // reached without the test
        const char* move;
        int message;  // the event's text, unchanged
    };
    const CaseRow cas[] = {
        {"G0", "G0 X0 Y0 Z10", "G0 Z-5", 1643},
        {"G1", "G0 X0 Y0 Z10", "G1 Z-5 F1000", 1647},
        // Half circles in the XZ plane about (0, 0, 9) that dip to Z -1 at their bottom.
        {"G2", "G0 X-10 Y0 Z9", "G18 G2 X10 Y0 Z9 I10 J0 K0", 1691},
        {"G3", "G0 X10 Y0 Z9", "G18 G3 X-10 Y0 Z9 I-10 J0 K0", 1694},
        {"G74", "G0 X0 Y0 Z10", "G74 Z-50", 1667},
        {"G52", "G0 X0 Y0 Z10", "G52 X0 Y0 Z-5", 1661},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        move_clear("G17 G0 Z30");
        move_clear(c.start);
        const std::size_t before = app.program_state.Evenements.size();
        EXPECT_EQ(line(c.move).code, kCodeCollision);
        ASSERT_EQ(app.program_state.Evenements.size(), before + 1);
        const Evenement& e = last_event();
        EXPECT_EQ(e.Texte, MyLoadResString(app, c.message));
        ASSERT_TRUE(e.pair.has_value());
        EXPECT_EQ(*e.pair, (CollisionPair{element(4, "Broche"), the_workpiece()}));
        const auto& log = app.message_log.lines();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const LogLine& l) {
            return l.text == " Collision : Elément 4 (Broche) / Pièce (Bloc.stl)" && l.type == LogKind::Error;
        }));
        app.message_log.clear();
    }
}

// Each collision names its own pair, not the one of a collision before it; other events name none.
TEST_F(CollisionPairTest, EachCollisionNamesItsOwnPairAndOtherEventsNone) {
    move_clear("G0 X0 Y0 Z10");
    EXPECT_EQ(line("G1 Z-5 F1000").code, kCodeCollision);
    EXPECT_EQ(*last_event().pair, (CollisionPair{element(4, "Broche"), the_workpiece()}));

    // Above the workpiece, then sideways into the stop block.
    move_clear("G0 Z2");
    EXPECT_EQ(line("G1 X60").code, kCodeCollision);
    EXPECT_EQ(*last_event().pair, (CollisionPair{element(4, "Broche"), element(0, "Butee")}));
    EXPECT_EQ(app.message_log.lines().end()[-2].text, " Collision : Elément 4 (Broche) / Elément 0 (Butee)");

    // A travel limit and an assignment: events without a pair.
    move_clear("G0 X0 Z30");
    EXPECT_EQ(line("G0 X500").code, kCodeLimit);
    EXPECT_EQ(last_event().code, kCodeLimit);
    EXPECT_FALSE(last_event().pair.has_value());
    EXPECT_EQ(line("$#1=2").code, kCodeAssignment);
    EXPECT_EQ(last_event().Type, kEventAssignment);
    EXPECT_FALSE(last_event().pair.has_value());

    // Without a contact the collision state names no solids.
    EXPECT_EQ(line("G0 X0 Y0 Z20").code, kCodeNone);
    EXPECT_FALSE(last_collision_pair(app).has_value());
}

// The mounted 3D tool against the workpiece is named by its number and its name in the tool list
// (the collision test records it as element 0 against the workpiece, which the pair tells apart),
// in the event, the log, the report tree and the XML report.
TEST_F(CollisionPairTest, ToolAgainstWorkpieceInEventTreeXmlAndLog) {
    mount_tool();
    move_clear("G0 X0 Y0 Z40");
    EXPECT_EQ(line("G0 Z5").code, kCodeCollision);
    const CollisionPair expected{the_tool(), the_workpiece()};
    ASSERT_TRUE(last_event().pair.has_value());
    EXPECT_EQ(*last_event().pair, expected);
    EXPECT_EQ(app.collision.Paire_Collision, (ElementPair{1, 0, static_cast<std::int16_t>(app.machine.Element + 1)}));
    const auto& log = app.message_log.lines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const LogLine& l) {
        return l.text == " Collision : Outil 3 (Palpeur) / Pièce (Bloc.stl)";
    }));
    // A single step adds the last event's nodes alone: the pair's among them.
    std::vector<ReportNode> step;
    Ajouter_Evenement_Arbre(app, step);
    EXPECT_TRUE(std::any_of(step.begin(), step.end(), [](const ReportNode& n) {
        return n.key == "Pt_Event_1_Paire" && n.Texte == "Solides : Outil 3 (Palpeur) / Pièce (Bloc.stl)";
    }));
    // A second event, without a pair, after it.
    ASSERT_EQ(line("$#1=2").code, kCodeAssignment);

    // The tree: a child of the collision's node names the pair; the assignment's node has none.
    const std::vector<ReportNode> tree = Remplir_Arbre_Rapport(app);
    const auto node = [&](const std::string& key) -> const ReportNode* {
        const auto it = std::find_if(tree.begin(), tree.end(), [&](const ReportNode& n) { return n.key == key; });
        return it == tree.end() ? nullptr : &*it;
    };
    const ReportNode* paire = node("Pt_Event_1_Paire");
    ASSERT_NE(paire, nullptr);
    EXPECT_EQ(paire->Parent, "Pt_Event_1");
    EXPECT_EQ(paire->Texte, "Solides : Outil 3 (Palpeur) / Pièce (Bloc.stl)");
    EXPECT_EQ(node("Pt_Event_2_Paire"), nullptr);

    // The XML report: the two solids inside the collision's event, after its Ligne; nothing in the
    // assignment's.
    testing::TempDir dir;
    const auto xml = dir / "Rapport.xml";
    ASSERT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);
    const std::string text = read_file(xml);
    const std::string collision =
        "         <Texte>Collision sur G0</Texte>\r\n"
        "         <Ligne>G0 Z5</Ligne>\r\n"
        "         <Solide_1>\r\n"
        "             <Genre>tool</Genre>\r\n"
        "             <Numero>3</Numero>\r\n"
        "             <Nom>Palpeur</Nom>\r\n"
        "         </Solide_1>\r\n"
        "         <Solide_2>\r\n"
        "             <Genre>workpiece</Genre>\r\n"
        "             <Nom>Bloc.stl</Nom>\r\n"
        "         </Solide_2>\r\n"
        "    </Evenement>\r\n"
        "    <Evenement>\r\n";
    EXPECT_NE(text.find(collision), std::string::npos) << text;
    EXPECT_EQ(text.find("<Solide_1>"), text.rfind("<Solide_1>"));
}

// A manual move records no event, but its collision line names the pair all the same.
TEST_F(CollisionPairTest, ManualMoveNamesThePairInItsLogLine) {
    move_clear("G0 X0 Y0 Z10");
    app.program_state.previous_axis_values = {};
    app.program_state.previous_axis_values[3] = 10.0;
    app.program_state.target_axis_values = app.program_state.previous_axis_values;
    app.program_state.target_axis_values[3] = -5.0;
    EXPECT_FALSE(Execute_mouvement(app, false));
    ASSERT_FALSE(app.message_log.lines().empty());
    EXPECT_EQ(app.message_log.lines().back().text,
              MyLoadResString(app, 2011) + " : Elément 4 (Broche) / Pièce (Bloc.stl)");
}

// The solid texts in the other languages: English words, and the debug catalogue's numbers.
TEST_F(CollisionPairTest, PairTextsFollowTheLanguage) {
    const CollisionPair pair{element(4, "Broche"), {SolidKind::Tool, 7, ""}};
    struct CaseRow {
        int language;
        const char *log, *tree;
    };
    const CaseRow cas[] = {
        {kLanguageFrench, " : Elément 4 (Broche) / Outil 7", "Solides : Elément 4 (Broche) / Outil 7"},
        {kLanguageEnglish, " - Element 4 (Broche) / Tool 7", "Solids: Element 4 (Broche) / Tool 7"},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.language);
        app.catalogue = Charger_Catalogue(c.language);
        app.user_settings.MYLangId = c.language;
        EXPECT_EQ(pair_log_suffix(app, pair), c.log);
        EXPECT_EQ(pair_tree_text(app, pair), c.tree);
    }
}

// A move taken in long steps finds a collision inside the solid; the event also says where contact
// began, to within a hundredth, while its position stays the colliding step's.
TEST_F(CollisionPairTest, MovesTellWhereContactBegan) {
    app.program_state.simulation_step = 10.0;
    move_clear("G17 G0 X0 Y0 Z12");
    EXPECT_EQ(line("G1 Z-8 F1000").code, kCodeCollision);
    const Evenement& e = last_event();
    ASSERT_TRUE(e.contact.has_value());
    // The spindle's bottom is the driven point: it meets the slab's top, Z 0 (faces that only touch
    // do not collide, so contact begins a hair below), not 8 mm down where the step found it.
    EXPECT_NEAR(e.contact->position.Z, 0.0, 2 * kContactPrecision);
    EXPECT_DOUBLE_EQ(e.position.Z, -8.0);  // the step that found it: 10 mm below the start
    // The machine stays where the step left it, in collision with the same pair.
    EXPECT_DOUBLE_EQ(app.program_state.position.Z, -8.0);
    EXPECT_TRUE(app.collision.workpiece_red);
    EXPECT_NEAR(e.contact->axes[3], e.contact->position.Z, 1e-6);

    // The precision holds along the colliding step however many steps the move has: moves of six to
    // nine 10 mm steps from starts at different heights all give Z 0 to within a hundredth.
    for (const double start : {40.05, 52.3, 61.7, 73.9, 88.15}) {
        SCOPED_TRACE(start);
        move_clear(fmt::format("G0 X0 Y0 Z{}", start));
        ASSERT_EQ(line("G1 Z-8 F1000").code, kCodeCollision);
        ASSERT_TRUE(last_event().contact.has_value());
        EXPECT_LE(std::abs(last_event().contact->position.Z), kContactPrecision + 1e-9);
    }

    // An arc finds its contact on the arc: the half circle about (0, 0, 9) of radius 10 comes down
    // to the slab's top where Z is 0, 4.36 mm from the centre across X.
    move_clear("G0 X-10 Y0 Z9");
    EXPECT_EQ(line("G18 G2 X10 Y0 Z9 I10 J0 K0").code, kCodeCollision);
    ASSERT_TRUE(last_event().contact.has_value());
    const Position_Programme arc = last_event().contact->position;
    EXPECT_NEAR(arc.Z, 0.0, 2 * kContactPrecision);
    EXPECT_NEAR(std::hypot(arc.X, arc.Z - 9.0), 10.0, 1e-6);  // on the arc
    EXPECT_NEAR(std::abs(arc.X), std::sqrt(19.0), 0.05);
    // No later event takes it.
    EXPECT_EQ(line("$#1=2").code, kCodeAssignment);
    EXPECT_FALSE(last_event().contact.has_value());
}

// With a clearance setting, each block that brings a tested pair closer than the setting is one
// near miss with the block's least distance and the closest points; the run keeps each pair's
// least distance. The spindle's bottom comes down to Z 6.5, 1.5 mm above the stop block, and
// crosses over it to the workpiece, whose top is 6.5 mm below.
TEST_F(CollisionPairTest, ClearanceReportsEachCloseBlockOnceWithItsLeastDistance) {
    testing::run_clearance_pass(app, 2.0);
    const auto& lines = testing::kClearancePass;
    EXPECT_TRUE(app.program_state.Evenements.empty());
    const std::vector<NearMiss>& near = app.program_state.near_misses;
    ASSERT_EQ(near.size(), 2u);
    for (std::size_t k = 0; k < near.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(near[k].Ligne, lines[k]);
        EXPECT_EQ(near[k].editor_position, static_cast<std::int32_t>(k));
        EXPECT_NEAR(near[k].distance, 1.5, 1e-6);
        EXPECT_EQ(near[k].pair, (CollisionPair{element(4, "Broche"), element(0, "Butee")}));
        // The spindle's point lies on its bottom face, the block's on its top.
        EXPECT_NEAR(near[k].point_first.Z, 6.5, 1e-6);
        EXPECT_NEAR(near[k].point_second.Z, 5.0, 1e-6);
    }
    const auto& log = app.message_log.lines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const LogLine& l) {
                                return l.text == "Approche à 1.5 mm : Elément 4 (Broche) / Elément 0 (Butee)";
                            }),
              2);

    // The run's least distances, to within the check's resolution: the stop block's, and the
    // workpiece's from above.
    const std::vector<PairClearance> least = run_clearances(app);
    ASSERT_EQ(least.size(), 2u);
    EXPECT_EQ(least[0].pair, (CollisionPair{element(4, "Broche"), element(0, "Butee")}));
    EXPECT_GE(least[0].least, 1.5 - 1e-9);
    EXPECT_LE(least[0].least, 1.5 + kClearanceResolution);
    EXPECT_EQ(least[1].pair, (CollisionPair{element(4, "Broche"), the_workpiece()}));
    EXPECT_GE(least[1].least, 6.5 - 1e-9);
    EXPECT_LE(least[1].least, 6.5 + kClearanceResolution);
}

// The least distance the clearance check finds against every facet pair measured one by one: exact
// below the setting, and above it never below the least and within the check's tolerance of it.
// The workpiece is a dense waved sheet and the spindle a cylinder whose sides are long facets, so
// that the search's shortcuts (groups of facets, the boxes, balls and planes around facets, the
// tolerance above the setting) all take part; a cut that drops a closer pair fails here.
TEST_F(CollisionPairTest, ClearanceFindsTheLeastFacetDistance) {
    Definition_Machine& m = app.machine;
    const std::vector<Facette> spindle = testing::cylinder_facets({0, 0, 0}, 2, 6.0, 80.0, 12);
    Element_Machine broche = solid_element(app, testing::mesh_of_facets(spindle), 2, "Broche");
    broche.Vecteur = {0, 0, 1};
    m.Elements[4] = broche;
    const int cells = 40;
    const std::vector<Facette> sheet = testing::grid_facets(cells, cells, [&](int i, int j) {
        const double x = -20.0 + 40.0 * i / cells, y = -20.0 + 40.0 * j / cells;
        return Vecteur3D{x, y, -0.4 * (1.0 + std::sin(0.3 * x) * std::cos(0.25 * y))};
    });
    Preparer_Piece_Collision(app.collision, solid_element(app, testing::mesh_of_facets(sheet), 2, "piece"), true);
    forget_placements(app.collision);
    const double setting = 3.0;
    const double limit = clearance_search_limit(setting);

    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> across(-32.0, 32.0), over(-18.0, 18.0), height(0.2, 40.0);
    int below = 0, above = 0;
    for (int n = 0; n < 30; ++n) {
        // Low over the sheet for half the places, anywhere for the rest.
        const bool low = n % 2 == 0;
        const Vecteur3D p{low ? over(random) : across(random), low ? over(random) : across(random),
                          low ? 0.2 + 0.1 * height(random) : height(random)};
        SCOPED_TRACE(fmt::format("spindle at {} {} {}", p.X, p.Y, p.Z));
        move_clear(fmt::format("G0 X{:.4f} Y{:.4f} Z{:.4f}", p.X, p.Y, p.Z));
        // Every facet pair, the spindle's facets placed as the test places them.
        const CollisionPlacement c = collision_placement(m.Elements[4].Placement);
        const auto place = [&](const Vecteur3D& v) { return transform_point(c.rotation, c.translation, v); };
        double least = std::numeric_limits<double>::infinity();
        Vecteur3D a, b;
        for (const Facette& s : spindle) {
            const Facette placed{place(s.P1), place(s.P2), place(s.P3)};
            for (const Facette& t : sheet) least = std::min(least, facet_distance(placed, t, a, b));
        }
        ASSERT_GT(least, 0.0);
        // Each place measured on its own: the figures of the places before are forgotten.
        reset_clearance(app.collision);
        app.collision.clearance_setting = setting;
        ASSERT_FALSE(Tester_Collisions(app, m, app.kinematics, app.collision, true));
        app.collision.clearance_setting = 0.0;
        const std::vector<PairClearance> figures = run_clearances(app);
        const auto found = std::find_if(figures.begin(), figures.end(), [](const PairClearance& c) {
            return c.pair.second.kind == SolidKind::Workpiece;
        });
        if (least >= limit - clearance_tolerance(limit)) continue;  // beyond the search, or at its edge
        ASSERT_NE(found, figures.end());
        if (least < setting) {
            EXPECT_NEAR(found->least, least, 1e-9);
            ++below;
        } else {
            EXPECT_GE(found->least, least - 1e-9);
            EXPECT_LE(found->least, least + clearance_tolerance(least));
            ++above;
        }
    }
    EXPECT_GE(below, 5);
    EXPECT_GE(above, 10);
}

// Without a setting nothing is measured; a setting of any size gives a defined, bounded record.
TEST_F(CollisionPairTest, ClearanceOffMeasuresNothingAndAHugeOneStaysBounded) {
    for (const char* l : {"G0 X45 Y0 Z20", "G1 Z6.5 F1000"}) {
        line(l);
        record_near_misses(app, l, 0);
    }
    EXPECT_TRUE(app.program_state.near_misses.empty());
    EXPECT_TRUE(run_clearances(app).empty());

    app.collision.clearance_setting = 1e9;
    app.program_state.record_limits.events = 3;
    for (int k = 0; k < 5; ++k) {
        const std::string l = k % 2 ? "G1 X44" : "G1 X46";
        line(l);
        record_near_misses(app, l, static_cast<std::size_t>(k));
    }
    EXPECT_EQ(app.program_state.near_misses.size(), 3u);
    EXPECT_GT(app.program_state.near_misses_dropped, 0);
}

// A wall 1 mm thick across the spindle's way, and moves made in 25 mm steps that land on either
// side of it: the step test sees nothing, the continuous mode stops each move where the spindle
// meets the wall (its side at X 60, the spindle 1 mm wide about the driven point: X 59).
TEST_F(CollisionPairTest, ContinuousModeCatchesAThinWallTheStepsJumpOver) {
    Definition_Machine& m = app.machine;
    m.Elements[0] = solid_element(app, cuboid({60, -20, -20}, {61, 20, 40}), 2, "Paroi");
    forget_placements(app.collision);
    app.program_state.simulation_step = 25.0;
    struct CaseRow {
        const char* move;
        double contact_x;  // where the first contact lies (NaN: the move gives none)
    };
    const CaseRow moves[] = {
        {"G1 X100 F1000", 59.0},
        {"G0 X100", 59.0},
        {"G52 X100 Y0 Z10", std::nan("")},
    };
    for (const bool continuous : {false, true}) {
        app.collision.continuous = continuous;
        for (const CaseRow& c : moves) {
            SCOPED_TRACE(std::string(c.move) + (continuous ? " continuous" : " steps"));
            move_clear("G0 X0 Y0 Z10");
            const std::uint64_t tested = app.collision.sweep_tests;
            const LineResult r = line(c.move);
            if (!continuous) {
                EXPECT_EQ(r.code, kCodeNone);
                continue;
            }
            ASSERT_EQ(r.code, kCodeCollision);
            EXPECT_GT(app.collision.sweep_tests, tested);
            ASSERT_TRUE(last_event().pair.has_value());
            EXPECT_EQ(*last_event().pair, (CollisionPair{element(4, "Broche"), element(0, "Paroi")}));
            // The machine stays where the contact was found, within the wall's reach and short of
            // the step's end; a straight move also gives the first contact to within its precision.
            const double x = m.Elements[1].Valeur;
            EXPECT_GE(x, 59.0 - 1e-6);
            EXPECT_LT(x, 62.0);
            if (!std::isnan(c.contact_x) && last_event().contact) {
                EXPECT_NEAR(last_event().contact->position.X, c.contact_x, 2 * kContactPrecision);
            }
            EXPECT_NEAR(app.program_state.position.X, x, 0.02);
        }
    }
}

// The continuous mode over a clear way tests nothing between the steps when the solids stay far
// apart, and refuses axis values it cannot bound rather than answer "no contact".
TEST_F(CollisionPairTest, ContinuousModeIsFreeWhenFarAndRefusesWhatItCannotBound) {
    app.collision.continuous = true;
    app.program_state.simulation_step = 25.0;
    move_clear("G0 X-50 Y0 Z60");
    const std::uint64_t tested = app.collision.sweep_tests;
    EXPECT_EQ(line("G1 X-20 Y30 F1000").code, kCodeNone);
    EXPECT_EQ(app.collision.sweep_tests, tested);

    Valeurs_Axes nan_axes = current_axis_values(app.machine);
    nan_axes[1] = std::nan("");
    EXPECT_THROW(test_swept_step(app, app.machine, app.kinematics, app.collision, nan_axes), Error);
}

// Solids the checks cannot measure — a mesh of facets that are only points and segments, and an
// element without facets — give a defined answer in every mode: the moves run, nothing is met.
TEST_F(CollisionPairTest, DegenerateSolidsGiveADefinedAnswerInEveryMode) {
    Definition_Machine& m = app.machine;
    const Vecteur3D far{500, 500, 500}, along{510, 500, 500};
    m.Elements[0] = solid_element(app, testing::mesh_of_facets({{far, far, far}, {far, along, along}}), 2, "Plat");
    Element_Machine vide = solid_element(app, Maillage{}, 2, "Vide");
    m.Elements.push_back(vide);
    m.Element = static_cast<std::int16_t>(m.Elements.size() - 1);
    m.Table_Collision.resize_keeping(m.Element);
    m.Table_Collision.set_cell(4, m.Element, kPairFacets);
    m.Table_Collision.set_cell(m.Element, 0, kPairFacets);
    forget_placements(app.collision);
    app.program_state.simulation_step = 25.0;
    for (const bool continuous : {false, true}) {
        SCOPED_TRACE(continuous ? "continuous" : "steps");
        app.collision.continuous = continuous;
        app.collision.clearance_setting = 5.0;
        move_clear("G0 X0 Y0 Z10");
        for (const char* l : {"G1 X90 Y50 F1000", "G0 X-50 Z40", "G52 X0 Y0 Z10"}) {
            EXPECT_EQ(line(l).code, kCodeNone) << l;
            record_near_misses(app, l, 0);
        }
        EXPECT_TRUE(app.program_state.near_misses.empty());
    }
}

}  // namespace
}  // namespace kestrel
