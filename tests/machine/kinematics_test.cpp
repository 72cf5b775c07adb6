#include <gtest/gtest.h>

#include "support/allocation_counter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "geometry/angle_constants.h"
#include "machine/kinematics.h"
#include "machine/machine_file.h"
#include "session/app_state.h"
#include "support/test_machines.h"

namespace kestrel {
namespace {

constexpr double kTolerance = 1e-6;  // mm: the round trip is exact up to rounding

// The machines of docs/machines.md, element for element.

// 3-axis mill, table moving in X and Y, head in Z. The Y element's mesh is the bed and column.
Definition_Machine fraiseuse_table_mobile() {
    return testing::machine_from_rows({{"Table", 99, {0, 0, 0}, {0, 0, 1}},
                                       {"X", 2, {0, 0, -40}, {1, 0, 0}, -400, 400},
                                       {"Y", 2, {0, 0, -200}, {0, 1, 0}, -250, 250},
                                       {"Z", 2, {0, 300, 650}, {0, 0, 1}, -450, 0},
                                       {"Broche", 99, {0, 0, -80}, {0, 0, 1}}},
                                      2, 4, 3);
}

// Gantry: the tool carries X, Y and Z; the table is the body.
Definition_Machine portique() {
    return testing::machine_from_rows({{"Table", 99, {0, 0, 0}, {0, 0, 1}},
                                       {"X", 2, {0, 0, 0}, {1, 0, 0}},
                                       {"Y", 2, {0, 0, 0}, {0, 1, 0}},
                                       {"Z", 2, {0, 0, 600}, {0, 0, 1}, -500, 0},
                                       {"Broche", 99, {0, 0, -100}, {0, 0, 1}}},
                                      0, 4, 3);
}

// Fork head: C then A in the head, the A axis 20 mm off the C axis.
Definition_Machine fork_head() {
    return testing::machine_from_rows({{"Table", 99, {0, 0, 0}, {0, 0, 1}},
                                       {"X", 2, {0, 0, 0}, {1, 0, 0}},
                                       {"Y", 2, {0, 0, 0}, {0, 1, 0}},
                                       {"Z", 2, {0, 0, 700}, {0, 0, 1}, -600, 0},
                                       {"C", 1, {0, 0, -50}, {0, 0, 1}, -360, 360},
                                       {"A", 1, {0, 20, -150}, {1, 0, 0}, -110, 110},
                                       {"Broche", 99, {0, -20, -180}, {0, 0, 1}}},
                                      0, 6, 5);
}

// Table-table: the workpiece on a C table carried by an A trunnion; the A element's mesh is the
// machine body, held still in the view.
Definition_Machine table_table() {
    return testing::machine_from_rows({{"Plateau", 99, {0, 0, 0}, {0, 0, 1}},
                                       {"C", 1, {0, 0, 0}, {0, 0, 1}, -360, 360},
                                       {"A", 1, {0, 15, -120}, {1, 0, 0}, -120, 30},
                                       {"X", 2, {-250, -180, 0}, {1, 0, 0}},
                                       {"Y", 2, {0, 0, 0}, {0, 1, 0}},
                                       {"Z", 2, {0, 0, 520}, {0, 0, 1}, -500, 0},
                                       {"Broche", 99, {0, 0, -90}, {0, 0, 1}}},
                                      2, 6, 5);
}

// Head-table: B in the head, C in the table; the C element's mesh is the body.
Definition_Machine head_table() {
    return testing::machine_from_rows({{"Plateau", 99, {0, 0, 0}, {0, 0, 1}},
                                       {"C", 1, {0, 0, 0}, {0, 0, 1}, -360, 360},
                                       {"X", 2, {-300, 0, -50}, {1, 0, 0}},
                                       {"Y", 2, {0, 0, 0}, {0, 1, 0}},
                                       {"Z", 2, {0, 0, 600}, {0, 0, 1}, -500, 0},
                                       {"B", 1, {0, 0, -160}, {0, 1, 0}, -100, 100},
                                       {"Broche", 99, {0, 0, -140}, {0, 0, 1}}},
                                      1, 6, 5);
}

// 4-axis machine with a chuck on an A axis, read from its definition file: the chuck is element
// 0 and holds the workpiece, its three jaws come after the spindle.
constexpr const char* kMachineMandrin = R"([Machine]
Nom=4 axes mandrin
Type=7
Element=8
NB_Axe=4
Element_Fixe =1
Element_Piloté =5
Element_Principaux=5

[Element0]
Nom=Mandrin
Type_axe=9
ElementAssocie=6
Vecteur_x=1
Mini_axe=0
Maxi_axe=60

[Element1]
Nom=A
Type_axe=1
Origine_X=-80
Vecteur_x=1
Mini_axe=-99999
Maxi_axe=99999

[Element2]
Nom=X
Type_axe=2
Vecteur_x=1
Mini_axe=-500
Maxi_axe=500

[Element3]
Nom=Y
Type_axe=2
Vecteur_y=1
Mini_axe=-200
Maxi_axe=200

[Element4]
Nom=Z
Type_axe=2
Origine_Z=400
Vecteur_z=1
Mini_axe=-300
Maxi_axe=0

[Element5]
Nom=Broche
Type_axe=0
Origine_Z=-100
Vecteur_z=1

[Element6]
Nom=Mors1
Type_axe=7
Origine_X=15
Vecteur_y=1
Mini_axe=10
Maxi_axe=60

[Element7]
Nom=Mors2
Type_axe=7
Origine_X=15
Vecteur_y=-0.5
Vecteur_z=0.8660254037844386
Mini_axe=10
Maxi_axe=60

[Element8]
Nom=Mors3
Type_axe=7
Origine_X=15
Vecteur_y=-0.5
Vecteur_z=-0.8660254037844386
Mini_axe=10
Maxi_axe=60
)";

Definition_Machine chuck_machine() {
    AppState app;
    Definition_Machine m;
    MachineFileSettings settings;
    Lire_Definition_Machine(app, IniDocument::parse(kMachineMandrin), "mandrin", m, settings);
    return m;
}

Element_Machine& element(Definition_Machine& m, int i) { return m.Elements[static_cast<std::size_t>(i)]; }
Vecteur3D translation(const Matrice4x4& M) { return {M.m[12], M.m[13], M.m[14]}; }

void expect_proche(const Vecteur3D& a, const Vecteur3D& b, double tol = 1e-9) {
    EXPECT_NEAR(a.X, b.X, tol);
    EXPECT_NEAR(a.Y, b.Y, tol);
    EXPECT_NEAR(a.Z, b.Z, tol);
}

void expect_matrix_near(const Matrice4x4& a, const Matrice4x4& b, double tol = 1e-9) {
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(a.m[static_cast<std::size_t>(k)], b.m[static_cast<std::size_t>(k)], tol) << "m[" << k << "]";
}

Matrice4x4 translation_of(const Vecteur3D& t) {
    Matrice4x4 M = Matrice4x4::identity();
    M.m[12] = t.X;
    M.m[13] = t.Y;
    M.m[14] = t.Z;
    return M;
}

// Right-handed rotation about a unit axis, for expected values built independently of the code.
Matrice4x4 rotation_about_axis(const Vecteur3D& u, double deg) {
    const double a = deg * PI() / 180.0, c = std::cos(a), s = std::sin(a), t = 1 - c;
    Matrice4x4 M = Matrice4x4::identity();
    // Columns: the images of the unit vectors.
    M.m[0] = t * u.X * u.X + c;
    M.m[1] = t * u.X * u.Y + s * u.Z;
    M.m[2] = t * u.X * u.Z - s * u.Y;
    M.m[4] = t * u.X * u.Y - s * u.Z;
    M.m[5] = t * u.Y * u.Y + c;
    M.m[6] = t * u.Y * u.Z + s * u.X;
    M.m[8] = t * u.X * u.Z + s * u.Y;
    M.m[9] = t * u.Y * u.Z - s * u.X;
    M.m[10] = t * u.Z * u.Z + c;
    return M;
}

struct Structure {
    std::string name;
    std::function<Definition_Machine()> construire;
};

const std::vector<Structure>& structures_5_axes() {
    static const std::vector<Structure> s = {
        {"tete_fourche", fork_head},
        {"table_table", table_table},
        {"tete_table", head_table},
        {"mandrin_4_axes", chuck_machine},
    };
    return s;
}

const std::vector<Structure>& all_structures() {
    static const std::vector<Structure> s = {
        {"fraiseuse_table_mobile", fraiseuse_table_mobile},
        {"portique", portique},
        {"tete_fourche", fork_head},
        {"table_table", table_table},
        {"tete_table", head_table},
        {"mandrin_4_axes", chuck_machine},
    };
    return s;
}

bool is_rotary_letter(char l) { return l == 'A' || l == 'B' || l == 'C'; }

float programmed_angle(const Position_Programme& p, char l) { return l == 'A' ? p.A : l == 'B' ? p.B : p.C; }
void set_angle(Position_Programme& p, char l, float v) { (l == 'A' ? p.A : l == 'B' ? p.B : p.C) = v; }

// A random position of every axis within its limits (rotary limits capped at one turn), and a
// random target with the rotary words within their limits.
struct Tirage {
    std::mt19937 rng;
    double uniforme(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }

    void positionner(Definition_Machine& m) {
        for (int i = 1; i <= m.NB_axe; ++i) {
            Element_Machine& e = element(m, i);
            const double a = std::max<double>(e.Mini_axe, -360), b = std::min<double>(e.Maxi_axe, 360);
            e.Valeur = static_cast<float>(uniforme(a, b));
        }
    }
    Position_Programme target(const Definition_Machine& m) {
        Position_Programme p{uniforme(-200, 200), uniforme(-200, 200), uniforme(-150, 150)};
        for (int i = 1; i <= m.NB_axe; ++i) {
            const Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
            const char l = axis_letter(e);
            if (is_rotary_letter(l))
                set_angle(p, l,
                          static_cast<float>(
                              uniforme(std::max<double>(e.Mini_axe, -360), std::min<double>(e.Maxi_axe, 360))));
        }
        return p;
    }
};

Repere_Programme repere_incline() {
    Repere_Programme r;
    set_program_frame(r, {12.5, -7.0, 30.0}, 17.0);
    return r;
}

void mount_tool(Definition_Machine& m, float L) {
    m.Outil_Courant = 3;
    m.Longueur_Outil_Courant = L;
}

// With RTCP on, the axis values computed for a target bring the driven point onto it, whatever
// the machine stood at before and whatever the angles: the inverse and the placement agree.
TEST(Kinematics, RoundTripWithRtcpReachesTheProgrammedPoint) {
    for (const Structure& s : structures_5_axes()) {
        SCOPED_TRACE(s.name);
        Definition_Machine m = s.construire();
        mount_tool(m, 87.5f);
        KinematicsState engine_state;
        engine_state.RTCP = true;
        const Repere_Programme repere = repere_incline();
        Tirage tirage{std::mt19937(20240611u)};
        double ecart_maxi = 0.0, ecart_maxi_simple = 0.0;
        for (int n = 0; n < 300; ++n) {
            tirage.positionner(m);
            const Position_Programme target = tirage.target(m);
            const Position_Auxiliaire aux;
            const Valeurs_Axes v = Calculer_Axes(m, engine_state, repere, target, aux);
            // The rotary axes take the programmed angles.
            for (int i = 1; i <= m.NB_axe; ++i) {
                const char l = axis_letter(element(m, i));
                if (is_rotary_letter(l)) {
                    EXPECT_EQ(v[i], programmed_angle(target, l));
                }
            }
            Placer_Elements(m, v, engine_state);
            const Vecteur3D expected = program_to_machine(repere, {target.X, target.Y, target.Z});
            ecart_maxi = std::max(ecart_maxi, distance(engine_state.Point_Pilote, expected));
            // The same through the single-precision axis values the model stores.
            Placer_Elements(m, engine_state);
            ecart_maxi_simple = std::max(ecart_maxi_simple, distance(engine_state.Point_Pilote, expected));
        }
        EXPECT_LT(ecart_maxi, kTolerance);
        // A float holds about 7 digits: a few hundred millimetres keep some 1e-5 mm.
        EXPECT_LT(ecart_maxi_simple, 2e-4);
    }
}

// With RTCP off the rotary axes still turn, but the linear axes are those of the same target with
// the rotary words at 0, so the driven point misses a target programmed with tilted axes.
TEST(Kinematics, WithoutRtcpLinearAxesIgnoreTheRotaryWords) {
    for (const Structure& s : structures_5_axes()) {
        SCOPED_TRACE(s.name);
        Definition_Machine m = s.construire();
        mount_tool(m, 60.0f);
        KinematicsState sans_rtcp;
        KinematicsState avec_rtcp;
        avec_rtcp.RTCP = true;
        const Repere_Programme repere = repere_incline();
        Tirage tirage{std::mt19937(7u)};
        double ecart_mini = 1e9;
        for (int n = 0; n < 100; ++n) {
            tirage.positionner(m);
            const Position_Programme target = tirage.target(m);
            Position_Programme a_zero = target;
            a_zero.A = a_zero.B = a_zero.C = 0.0f;
            const Valeurs_Axes off = Calculer_Axes(m, sans_rtcp, repere, target, {});
            const Valeurs_Axes zero = Calculer_Axes(m, avec_rtcp, repere, a_zero, {});
            for (int i = 1; i <= m.NB_axe; ++i) {
                const char l = axis_letter(element(m, i));
                if (is_rotary_letter(l))
                    EXPECT_EQ(off[i], programmed_angle(target, l));
                else
                    EXPECT_NEAR(off[i], zero[i], 1e-9) << "axis " << i;
            }
            Placer_Elements(m, off, sans_rtcp);
            // Only targets whose angles are at least 10° from a whole turn make the miss measurable.
            bool incline = true;
            for (int i = 1; i <= m.NB_axe; ++i) {
                const char l = axis_letter(element(m, i));
                const double reste = std::fmod(std::fabs(programmed_angle(target, l)), 360.0);
                if (is_rotary_letter(l) && (reste < 10.0 || reste > 350.0)) incline = false;
            }
            if (incline)
                ecart_mini = std::min(ecart_mini, distance(sans_rtcp.Point_Pilote,
                                                           program_to_machine(repere, {target.X, target.Y, target.Z})));
        }
        EXPECT_GT(ecart_mini, 1.0);
    }
}

// The NC convention: a positive X (Y, Z) moves the tool +X (+Y, +Z) relative to the workpiece,
// on the table side as well as on the tool side, and the inverse agrees.
TEST(Kinematics, PositiveLinearWordMovesTheToolPositivelyRelativeToTheWorkpiece) {
    for (const Structure& s : all_structures()) {
        SCOPED_TRACE(s.name);
        Definition_Machine m = s.construire();
        mount_tool(m, 50.0f);
        KinematicsState engine_state;
        engine_state.RTCP = true;
        for (char l : {'X', 'Y', 'Z'}) {
            SCOPED_TRACE(std::string(1, l));
            const int axis = axis_number(m, l);
            ASSERT_GT(axis, 0);
            for (auto& e : m.Elements) e.Valeur = 0.0f;
            Placer_Elements(m, engine_state);
            const Vecteur3D before = engine_state.Point_Pilote;
            element(m, axis).Valeur = 10.0f;
            Placer_Elements(m, engine_state);
            const Vecteur3D step{l == 'X' ? 10.0 : 0.0, l == 'Y' ? 10.0 : 0.0, l == 'Z' ? 10.0 : 0.0};
            expect_proche(engine_state.Point_Pilote - before, step);
            // Programming the point 10 mm further along that letter asks 10 more of the axis.
            const Vecteur3D target = before + step + step;
            const Valeurs_Axes v =
                Calculer_Axes(m, engine_state, Repere_Programme{}, {target.X, target.Y, target.Z}, {});
            EXPECT_NEAR(v[axis], 20.0, 1e-9);
        }
    }
}

TEST(Kinematics, ResoudreAngleCases) {
    struct CaseRow {
        const char* name;
        double current, program;
        int type;
        bool machine;
        double expected;
    };
    const CaseRow cas[] = {
        {"modulo 350 to 10 goes forward", 350, 10, kAxisRotaryModulo, false, 370},
        {"modulo 10 to 350 goes back", 10, 350, kAxisRotaryModulo, false, -10},
        {"modulo keeps whole turns", 730, 20, kAxisRotaryModulo, false, 740},
        {"modulo from a negative angle", -350, 0, kAxisRotaryModulo, false, -360},
        {"modulo half a turn goes forward", 0, 180, kAxisRotaryModulo, false, 180},
        {"modulo programmed beyond a turn", 10, 725, kAxisRotaryModulo, false, 5},
        {"roll-over negative word turns back", 350, -10, kAxisRotaryRollOver, false, 10},
        {"roll-over positive word turns forward", 10, 350, kAxisRotaryRollOver, false, 350},
        {"roll-over zero counts as positive", -30, 0, kAxisRotaryRollOver, false, 0},
        {"plain rotation takes the word", 350, 10, kAxisRotary, false, 10},
        {"machine coordinates take the word", 350, 10, kAxisRotaryModulo, true, 10},
        {"non-finite word keeps the current angle", 42, std::nan(""), kAxisRotaryModulo, false, 42},
        {"non-finite current angle counts as 0", std::nan(""), 90, kAxisRotaryRollOver, false, 90},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(Resoudre_Angle(c.current, c.program, c.type, c.machine), c.expected);
    }
}

// A mounted tool of set length L and solid length H, in a head turned A90: the driven point is L
// and the tip H out of the spindle nose along the tilted spindle.
TEST(Kinematics, ToolPointsFollowTheTiltedSpindle) {
    Definition_Machine m = fork_head();
    element(m, 5).Valeur = 90.0f;  // A
    KinematicsState engine_state;
    engine_state.tool_solid_length = 120.0;

    // No tool: both points are the spindle nose. Derived by hand: Z origin (0, 0, 700), C origin
    // (0, 0, -50), A origin (0, 20, -150), then the spindle origin (0, -20, -180) turned 90° about
    // X, (0, 180, -20): the nose is at (0, 200, 480).
    Placer_Elements(m, engine_state);
    expect_proche(engine_state.Point_Pilote, {0, 200, 480});
    expect_proche(engine_state.Bout_Outil, {0, 200, 480});

    mount_tool(m, 100.0f);
    Placer_Elements(m, engine_state);
    expect_proche(engine_state.Axe_Outil, {0, -1, 0});
    expect_proche(engine_state.Point_Pilote, {0, 300, 480});
    expect_proche(engine_state.Bout_Outil, {0, 320, 480});
    expect_proche(engine_state.direction_x, {1, 0, 0});
    expect_proche(engine_state.direction_y, {0, 0, 1});
    expect_proche(translation(engine_state.tool_placement), engine_state.Point_Pilote);
    expect_proche(
        {engine_state.tool_placement.m[8], engine_state.tool_placement.m[9], engine_state.tool_placement.m[10]},
        engine_state.Axe_Outil);

    // Unmounted: the lengths no longer count.
    m.Outil_Courant = 0;
    Placer_Elements(m, engine_state);
    expect_proche(engine_state.Point_Pilote, {0, 200, 480});
}

// Whatever the spindle vector, the tool hangs along minus its direction, the tool solid's local Z
// runs along it, and the inverse uses the same offset. A zero vector reads as (0, 0, 1).
TEST(Kinematics, SpindleDirectionRuleForHorizontalAndOtherSpindles) {
    struct CaseRow {
        const char* name;
        Vecteur3D vector;
        Vecteur3D direction;
    };
    const double r = 1.0 / std::sqrt(2.0);
    const CaseRow cas[] = {
        {"vertical", {0, 0, 1}, {0, 0, 1}},           {"horizontal along X", {1, 0, 0}, {1, 0, 0}},
        {"horizontal along Y", {0, 1, 0}, {0, 1, 0}}, {"horizontal along -X", {-1, 0, 0}, {-1, 0, 0}},
        {"pointing up", {0, 0, -1}, {0, 0, -1}},      {"inclined, not unit", {3, 0, 3}, {r, 0, r}},
        {"zero vector", {0, 0, 0}, {0, 0, 1}},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        Definition_Machine m = portique();
        element(m, 4).Vecteur = c.vector;
        mount_tool(m, 75.0f);
        KinematicsState engine_state;
        engine_state.RTCP = true;
        engine_state.tool_solid_length = 90.0;
        Placer_Elements(m, engine_state);
        const Vecteur3D nez = translation(element(m, 4).Placement);
        expect_proche(engine_state.Axe_Outil, c.direction);
        expect_proche(engine_state.Point_Pilote, nez - 75.0 * c.direction);
        expect_proche(engine_state.Bout_Outil, nez - 90.0 * c.direction);
        const Matrice4x4& T = engine_state.tool_placement;
        expect_proche({T.m[8], T.m[9], T.m[10]}, c.direction);
        // The tool frame stays a rotation: unit, orthogonal columns.
        const Vecteur3D x{T.m[0], T.m[1], T.m[2]}, y{T.m[4], T.m[5], T.m[6]};
        EXPECT_NEAR(length(x), 1.0, 1e-12);
        EXPECT_NEAR(dot(x, y), 0.0, 1e-12);
        expect_proche(cross(x, y), c.direction);
        // The inverse puts that driven point on the target.
        const Valeurs_Axes v = Calculer_Axes(m, engine_state, repere_incline(), {40, -25, 10}, {});
        Placer_Elements(m, v, engine_state);
        expect_proche(engine_state.Point_Pilote, program_to_machine(repere_incline(), {40, -25, 10}), kTolerance);
    }
}

// The chuck places each jaw on itself, not one on the other; the jaws come after the spindle and
// are still placed, once.
TEST(Kinematics, ChuckPlacesEveryJawOnItsOwnFrame) {
    Definition_Machine m = chuck_machine();
    ASSERT_EQ(m.Elements.size(), 9u);
    ASSERT_EQ(m.Element_Pilote, 5);
    ASSERT_EQ(element(m, 0).Type_axe, kAxisChuck);
    for (int j = 6; j <= 8; ++j) element(m, j).Valeur = 25.0f;
    element(m, 1).Valeur = 30.0f;  // A: turns the machine about the workpiece, not the jaws
    KinematicsState engine_state;
    Placer_Elements(m, engine_state);
    for (int j = 6; j <= 8; ++j) {
        SCOPED_TRACE(j);
        const Vecteur3D u = element(m, j).Vecteur;
        const Matrice4x4 expected = multiply(element(m, 0).Placement, translation_of(Vecteur3D{15, 0, 0} + 25.0 * u));
        expect_matrix_near(element(m, j).Placement, expected);
    }
    // The chuck itself holds the workpiece frame.
    expect_matrix_near(element(m, 0).Placement, Matrice4x4::identity());
}

// A chuck further down a chain: the jaws take the chuck's placement, turned table and all.
TEST(Kinematics, ChuckOnATurningElementCarriesItsJaws) {
    Definition_Machine m = testing::machine_from_rows({{"Base", 99, {0, 0, 0}, {0, 0, 1}},
                                                       {"C", 1, {0, 0, 0}, {0, 0, 1}},
                                                       {"Mandrin", 9, {50, 0, 0}, {0, 0, 1}, 0, 1, 4},
                                                       {"Broche", 99, {0, 0, 100}, {0, 0, 1}},
                                                       {"Mors1", 7, {10, 0, 0}, {1, 0, 0}},
                                                       {"Mors2", 7, {-10, 0, 0}, {-1, 0, 0}}},
                                                      0, 3, 1);
    element(m, 1).Valeur = 90.0f;
    element(m, 4).Valeur = 5.0f;
    element(m, 5).Valeur = 7.0f;
    KinematicsState engine_state;
    Placer_Elements(m, engine_state);
    const Matrice4x4 chuck = multiply(rotation_about_axis({0, 0, 1}, 90), translation_of({50, 0, 0}));
    expect_matrix_near(element(m, 2).Placement, chuck);
    expect_matrix_near(element(m, 4).Placement, multiply(chuck, translation_of({15, 0, 0})));
    expect_matrix_near(element(m, 5).Placement, multiply(chuck, translation_of({-17, 0, 0})));
    // The chuck carries what follows it in the main walk.
    expect_proche(engine_state.Point_Pilote, {0, 50, 100});
}

// Side chains: an associated element is placed on its head, and the walk goes on from the head's
// placement; kinds 5, 7 and 8 move nothing that follows them.
TEST(Kinematics, SideChainsAndBranchKinds) {
    // X (kind 2) carries a side chain 5 -> 6; element 2 is the kind under test.
    auto machine = [](std::int16_t type_2) {
        return testing::machine_from_rows({{"Base", 99, {0, 0, 0}, {0, 0, 1}},
                                           {"X", 2, {0, 0, 0}, {1, 0, 0}, -1000, 1000, 5},
                                           {"Aux", type_2, {100, 0, 0}, {0, 1, 0}},
                                           {"Z", 2, {0, 0, 300}, {0, 0, 1}},
                                           {"Broche", 99, {0, 0, -50}, {0, 0, 1}},
                                           {"Bras", 8, {0, 0, 10}, {0, 0, 1}, 0, 1, 6},
                                           {"Palpeur", 7, {5, 0, 0}, {0, 0, 1}}},
                                          0, 4, 3);
    };
    struct CaseRow {
        const char* name;
        std::int16_t type;
        bool carries_the_next;  // element 3 is placed on element 2
        Vecteur3D placement_2;  // with X = 20, element 2's value 4
    };
    const CaseRow cas[] = {
        {"fixed", kAxisFixedAsRead, true, {120, 0, 0}},
        {"translation", kAxisLinear, true, {120, 4, 0}},
        {"magazine axis: nothing at all", kAxisAuxMagazine, false, {20, 0, 0}},
        {"auxiliary translation", kAxisAuxLinear, false, {120, 4, 0}},
        {"associated", kAxisLinked, false, {120, 0, 0}},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        Definition_Machine m = machine(c.type);
        element(m, 1).Valeur = 20.0f;
        element(m, 2).Valeur = 4.0f;
        element(m, 6).Valeur = 3.0f;
        KinematicsState engine_state;
        Placer_Elements(m, engine_state);
        expect_proche(translation(element(m, 2).Placement), c.placement_2);
        const Vecteur3D porteur = c.carries_the_next ? c.placement_2 : Vecteur3D{20, 0, 0};
        expect_proche(translation(element(m, 3).Placement), porteur + Vecteur3D{0, 0, 300});
        expect_proche(engine_state.Point_Pilote, porteur + Vecteur3D{0, 0, 250});
        // The side chain hangs on X, element after element.
        expect_proche(translation(element(m, 5).Placement), {20, 0, 10});
        expect_proche(translation(element(m, 6).Placement), {25, 0, 13});
        // The inverse walks the same chain.
        engine_state.RTCP = true;
        const Valeurs_Axes v = Calculer_Axes(m, engine_state, Repere_Programme{}, {33, porteur.Y, -20}, {});
        Placer_Elements(m, v, engine_state);
        expect_proche(engine_state.Point_Pilote, {33, porteur.Y, -20}, kTolerance);
    }
}

// The magazine hangs on the chain before PositionMagasin; a carousel turns by its place number.
TEST(Kinematics, MagazineHangsOnTheChainBeforeItsPosition) {
    Definition_Machine m = portique();
    m.PositionMagasin = 3;  // carried by Table, X, Y
    m.NB_outil = 8;
    m.Magasin.Type_axe = kAxisRotary;
    m.Magasin.Origine = {0, 100, 200};
    m.Magasin.Vecteur = {0, 0, 1};
    m.Magasin.Maxi_axe = 8;
    m.Magasin.Valeur = 3;  // place 3: two places turned, 90°
    element(m, 1).Valeur = 10.0f;
    element(m, 2).Valeur = 20.0f;
    element(m, 3).Valeur = -30.0f;
    KinematicsState engine_state;
    Placer_Elements(m, engine_state);
    expect_matrix_near(m.Magasin.Placement,
                       multiply(translation_of({10, 120, 200}), rotation_about_axis({0, 0, 1}, 90)));
    // A rack does not turn.
    m.Magasin.Type_axe = kAxisFixed;
    Placer_Elements(m, engine_state);
    expect_matrix_near(m.Magasin.Placement, translation_of({10, 120, 200}));
}

TEST(Kinematics, MagazineAxisKindContributesNoOffset) {
    Definition_Machine avec = testing::machine_from_rows({{"Table", 99, {0, 0, 0}, {0, 0, 1}},
                                                          {"X", 2, {0, 0, 0}, {1, 0, 0}},
                                                          {"Y", 2, {0, 0, 0}, {0, 1, 0}},
                                                          {"Z", 2, {0, 0, 600}, {0, 0, 1}},
                                                          {"Carrousel", 5, {100, 50, 0}, {0, 0, 1}},
                                                          {"Broche", 99, {0, 0, -100}, {0, 0, 1}}},
                                                         0, 5, 3);
    Definition_Machine sans = portique();
    for (Definition_Machine* m : {&avec, &sans}) {
        element(*m, 1).Valeur = 12.0f;
        element(*m, 3).Valeur = -40.0f;
    }
    element(avec, 4).Valeur = 3.0f;
    KinematicsState a, b;
    Placer_Elements(avec, a);
    Placer_Elements(sans, b);
    expect_proche(a.Point_Pilote, b.Point_Pilote);
    expect_matrix_near(element(avec, 4).Placement, element(avec, 3).Placement);
}

// In pivot mode the inverse addresses the pivot element, but only once a rotary word has been
// programmed. The pivot here is a marker hung on C at the A axis, with a zero vector: the
// programmed point is the pivot itself, the tool length left to the program.
TEST(Kinematics, PivotModeOnlyAfterTheFirstRotaryWord) {
    Definition_Machine m = fork_head();
    m.Elements.push_back({});
    Element_Machine& pivot = m.Elements.back();
    pivot.Nom = "Pivot";
    pivot.Type_axe = kAxisLinked;
    pivot.Origine = {0, 20, -150};
    element(m, 4).ElementAssocie = 7;
    m.Element = 7;
    m.Element_Pivot = 7;
    m.Mode_Pivot = 1;
    mount_tool(m, 80.0f);
    const Position_Programme target{30, -40, 20, 25.0f, 0.0f, 60.0f};
    const Vecteur3D point{30, -40, 20};

    struct CaseRow {
        const char* name;
        std::int16_t mode;
        bool rotary_word;
        bool on_pivot;
    };
    const CaseRow cas[] = {
        {"before any rotary word: the driven point", 1, false, false},
        {"after a rotary word: the pivot", 1, true, true},
        {"pivot mode off: the driven point", 0, true, false},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        m.Mode_Pivot = c.mode;
        KinematicsState engine_state;
        engine_state.RTCP = true;
        engine_state.rotary_word_programmed = c.rotary_word;
        EXPECT_EQ(chain_end_element_index(m, engine_state), c.on_pivot ? 7 : 6);
        const Valeurs_Axes v = Calculer_Axes(m, engine_state, Repere_Programme{}, target, {});
        Placer_Elements(m, v, engine_state);
        const Vecteur3D atteint = c.on_pivot ? translation(element(m, 7).Placement) : engine_state.Point_Pilote;
        expect_proche(atteint, point, kTolerance);
        // The two points differ by the pivot distance and the tool, so each case is told apart.
        EXPECT_GT(distance(translation(element(m, 7).Placement), engine_state.Point_Pilote), 100.0);
    }
}

// U, V, W axes in the chain take their words and X, Y, Z make up for them; an auxiliary
// translation (kind 7) keeps its value.
TEST(Kinematics, AuxiliaryAxesTakeTheirWords) {
    Definition_Machine m = testing::machine_from_rows({{"Table", 99, {0, 0, 0}, {0, 0, 1}},
                                                       {"X", 2, {0, 0, 0}, {1, 0, 0}},
                                                       {"Y", 2, {0, 0, 0}, {0, 1, 0}},
                                                       {"Z", 2, {0, 0, 600}, {0, 0, 1}},
                                                       {"W", 2, {0, 0, 0}, {0, 0, 1}},
                                                       {"U", 7, {0, 0, 0}, {1, 0, 0}},
                                                       {"Broche", 99, {0, 0, -100}, {0, 0, 1}}},
                                                      0, 6, 5);
    element(m, 5).Valeur = 7.0f;
    KinematicsState engine_state;
    const Valeurs_Axes v = Calculer_Axes(m, engine_state, Repere_Programme{}, {10, 20, 30}, {99.0f, 0.0f, -40.0f});
    EXPECT_EQ(v[4], -40.0);  // W: its word
    EXPECT_EQ(v[5], 7.0);    // U of kind 7: unchanged
    Placer_Elements(m, v, engine_state);
    expect_proche(engine_state.Point_Pilote, {10, 20, 30}, kTolerance);
    EXPECT_NEAR(v[3], 30 - 500 + 40, 1e-9);  // Z takes up the quill
}

// In machine coordinates the words go to the axes of their names; absent words leave the axes.
TEST(Kinematics, MachineCoordinatesTakeTheWordsAsAxisValues) {
    Definition_Machine m = fork_head();
    for (int i = 1; i <= 5; ++i) element(m, i).Valeur = static_cast<float>(i);
    KinematicsState engine_state;
    engine_state.machine_coordinates = true;
    engine_state.RTCP = true;
    const Valeurs_Axes v =
        Calculer_Axes(m, engine_state, repere_incline(), {-100, 50, -25, 45.0f, 0.0f, 90.0f}, {}, kWordX | kWordC);
    EXPECT_EQ(v[1], -100.0);  // X, not through the program frame
    EXPECT_EQ(v[2], 2.0);
    EXPECT_EQ(v[3], 3.0);
    EXPECT_EQ(v[4], 90.0);  // C
    EXPECT_EQ(v[5], 5.0);   // A: no word
}

// Position_Chaine is where the chain end would be with the rotary axes at 0; programming it back
// without RTCP leaves the linear axes where they are.
TEST(Kinematics, ChainPositionCountsRotaryAxesAsZero) {
    for (const Structure& s : structures_5_axes()) {
        SCOPED_TRACE(s.name);
        Definition_Machine m = s.construire();
        mount_tool(m, 70.0f);
        Tirage tirage{std::mt19937(99u)};
        tirage.positionner(m);
        const Vecteur3D chaine = Position_Chaine(m);

        Definition_Machine a_zero = m;
        for (int i = 1; i <= a_zero.NB_axe; ++i)
            if (is_rotary_letter(axis_letter(element(a_zero, i)))) element(a_zero, i).Valeur = 0.0f;
        KinematicsState engine_state;
        Placer_Elements(a_zero, engine_state);
        // Along the fixed element's directions, which are the machine frame's with the rotary axes at 0.
        expect_proche(chaine, engine_state.Point_Pilote);

        const Repere_Programme repere = repere_incline();
        const Vecteur3D p = machine_to_program(repere, chaine);
        Position_Programme target{p.X, p.Y, p.Z};
        for (int i = 1; i <= m.NB_axe; ++i) {
            const char l = axis_letter(element(m, i));
            if (is_rotary_letter(l)) set_angle(target, l, element(m, i).Valeur);
        }
        KinematicsState sans_rtcp;
        const Valeurs_Axes v = Calculer_Axes(m, sans_rtcp, repere, target, {});
        for (int i = 1; i <= m.NB_axe; ++i) EXPECT_NEAR(v[i], element(m, i).Valeur, 1e-9) << "axis " << i;
    }
}

// Hostile machines: loops, indices outside the list, non-finite values, zero vectors. Each ends
// with the result documented in the header.
TEST(Kinematics, HostileMachinesGiveDefinedResults) {
    {
        SCOPED_TRACE("side chain looping back on itself");
        Definition_Machine m = testing::machine_from_rows({{"Base", 99, {0, 0, 0}, {0, 0, 1}, 0, 1, 3},
                                                           {"Broche", 99, {0, 0, 100}, {0, 0, 1}},
                                                           {"B2", 8, {0, 1, 0}, {0, 0, 1}, 0, 1, 3},
                                                           {"B3", 8, {1, 0, 0}, {0, 0, 1}, 0, 1, 2},
                                                           {"Soi", 8, {0, 0, 1}, {0, 0, 1}, 0, 1, 4}},
                                                          0, 1, 0);
        KinematicsState engine_state;
        Placer_Elements(m, engine_state);
        expect_proche(translation(element(m, 3).Placement), {1, 0, 0});
        expect_proche(translation(element(m, 2).Placement), {1, 1, 0});
        expect_proche(engine_state.Point_Pilote, {0, 0, 100});
        const Valeurs_Axes v = Calculer_Axes(m, engine_state, Repere_Programme{}, {1, 2, 3}, {});
        EXPECT_EQ(v, Valeurs_Axes{});
    }
    {
        SCOPED_TRACE("driven, fixed and associated indices outside the list");
        for (int pilote : {50, -3}) {
            Definition_Machine m = portique();
            m.Element_Pilote = static_cast<std::int16_t>(pilote);
            m.Element_Fixe = -1;
            element(m, 2).ElementAssocie = -7;
            element(m, 3).ElementAssocie = 400;
            m.Element_Pivot = 99;
            m.Mode_Pivot = 1;
            KinematicsState engine_state;
            engine_state.rotary_word_programmed = true;
            EXPECT_EQ(driven_element_index(m), 4);  // the last element carries the tool
            EXPECT_EQ(chain_end_element_index(m, engine_state), 4);
            const Valeurs_Axes v = Calculer_Axes(m, engine_state, Repere_Programme{}, {5, 6, -7}, {});
            Placer_Elements(m, v, engine_state);
            expect_proche(engine_state.Point_Pilote, {5, 6, -7}, kTolerance);
        }
    }
    {
        SCOPED_TRACE("non-finite axis values and origins count as 0");
        Definition_Machine m = portique();
        element(m, 1).Valeur = std::nanf("");
        element(m, 2).Valeur = 20.0f;
        element(m, 3).Origine.X = std::numeric_limits<double>::infinity();
        KinematicsState engine_state;
        Placer_Elements(m, engine_state);
        expect_proche(engine_state.Point_Pilote, {0, 20, 500});
        // A non-finite target leaves the axes where they are.
        element(m, 1).Valeur = 4.0f;
        const Valeurs_Axes v = Calculer_Axes(m, engine_state, Repere_Programme{}, {std::nan(""), 1, 2}, {});
        EXPECT_EQ(v[1], 4.0);
        EXPECT_TRUE(std::isfinite(v[2]) && std::isfinite(v[3]));
    }
    {
        SCOPED_TRACE("zero vectors move nothing");
        Definition_Machine m = fork_head();
        element(m, 1).Vecteur = {0, 0, 0};
        element(m, 5).Vecteur = {0, 0, 0};
        element(m, 1).Valeur = 50.0f;
        element(m, 5).Valeur = 45.0f;
        KinematicsState engine_state;
        Placer_Elements(m, engine_state);
        expect_proche(engine_state.Point_Pilote, {0, 0, 320});
    }
    {
        SCOPED_TRACE("no element at all");
        Definition_Machine m;
        m.Elements.clear();
        m.NB_axe = 3;
        m.PositionMagasin = 1;
        KinematicsState engine_state;
        engine_state.Point_Pilote = {1, 2, 3};
        Placer_Elements(m, engine_state);
        expect_proche(engine_state.Point_Pilote, {0, 0, 0});
        EXPECT_EQ(Calculer_Axes(m, engine_state, Repere_Programme{}, {1, 2, 3}, {}), Valeurs_Axes{});
        expect_proche(Position_Chaine(m), {0, 0, 0});
    }
    {
        SCOPED_TRACE("more elements than the walk holds");
        Definition_Machine m;
        m.Elements.assign(kMaxElement + 50, Element_Machine{});
        for (auto& e : m.Elements) {
            e.Type_axe = kAxisFixedAsRead;
            e.Origine = {0, 0, 1};
            e.ElementAssocie = static_cast<std::int16_t>(kMaxElement + 10);
        }
        m.Element_Pilote = static_cast<std::int16_t>(kMaxElement + 20);
        KinematicsState engine_state;
        Placer_Elements(m, engine_state);
        expect_proche(engine_state.Point_Pilote, {0, 0, kMaxElement + 1.0});
        expect_matrix_near(m.Elements.back().Placement, Matrice4x4::identity());
    }
}

// Placing the machine and solving a target happen at every interpolation step: no allocation.
TEST(Kinematics, PerStepFunctionsDoNotAllocate) {
    testing::g_allocations = 0;
    testing::g_counting_allocations = true;
    ::operator delete(::operator new(16));  // a direct call, which the compiler may not elide
    testing::g_counting_allocations = false;
    if (testing::g_allocations == 0) GTEST_SKIP() << "another allocation counter is in place";

    Definition_Machine m = fork_head();
    m.Elements.push_back({});  // a chuck side element, for the side-chain path
    m.Elements.back().Type_axe = kAxisLinked;
    element(m, 0).ElementAssocie = 7;
    mount_tool(m, 80.0f);
    KinematicsState engine_state;
    engine_state.RTCP = true;
    const Repere_Programme repere = repere_incline();
    Placer_Elements(m, engine_state);

    testing::g_allocations = 0;
    testing::g_counting_allocations = true;
    for (int n = 0; n < 100; ++n) {
        const Position_Programme target{n * 1.0, -n * 0.5, 10.0, 20.0f, 0.0f, static_cast<float>(n)};
        const Valeurs_Axes v = Calculer_Axes(m, engine_state, repere, target, {});
        Placer_Elements(m, v, engine_state);
        Placer_Elements(m, engine_state);
        (void)Position_Chaine(m);
    }
    testing::g_counting_allocations = false;
    EXPECT_EQ(testing::g_allocations, 0);
}

}  // namespace
}  // namespace kestrel
