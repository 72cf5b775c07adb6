#include "view/tool_solids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/catalogue.h"
#include "mesh/import_stl.h"
#include "session/app_state.h"
#include "toollib/lecture_xml.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "view/quadrics.h"

namespace kestrel {
namespace {

// --- Mesh checks -------------------------------------------------------------------------------

struct MeshAnalysis {
    int facets = 0;
    bool ferme = false;    // every edge shared by exactly two facets
    bool oriente = false;  // ... and run once each way
    bool normales = true;  // every normal unit and along the facet's cross product
    double volume = 0.0;   // signed: positive when the facets face outwards
    double zmin = 1e300, zmax = -1e300, rmax = 0.0;
    std::set<double> hauteurs;  // the z of every vertex, rounded to 1e-9
};

MeshAnalysis analyser(const Maillage& m) {
    MeshAnalysis a;
    a.facets = m.NbFacettes;
    // Weld vertices that lie within 1e-6 of one another.
    std::vector<Vecteur3D> uniques;
    std::vector<int> indice(static_cast<std::size_t>(m.NbFacettes) * 3);
    for (std::size_t i = 0; i < indice.size(); ++i) {
        const Vecteur3D& v = m.Vertex[i];
        int trouve = -1;
        for (std::size_t k = 0; k < uniques.size() && trouve < 0; ++k)
            if (distance(uniques[k], v) < 1e-6) trouve = static_cast<int>(k);
        if (trouve < 0) {
            trouve = static_cast<int>(uniques.size());
            uniques.push_back(v);
        }
        indice[i] = trouve;
        a.zmin = std::min(a.zmin, v.Z);
        a.zmax = std::max(a.zmax, v.Z);
        a.rmax = std::max(a.rmax, std::hypot(v.X, v.Y));
        a.hauteurs.insert(std::round(v.Z * 1e9) / 1e9);
    }
    std::map<std::pair<int, int>, int> dirigees;
    std::map<std::pair<int, int>, int> aretes;
    for (int f = 0; f < m.NbFacettes; ++f) {
        const Vecteur3D &p = m.Vertex[3 * f], &q = m.Vertex[3 * f + 1], &r = m.Vertex[3 * f + 2];
        a.volume += dot(p, cross(q, r)) / 6.0;
        const Vecteur3D n = m.Normales[static_cast<std::size_t>(f)];
        const Vecteur3D attendue = normalise(cross(q - p, r - p));
        if (std::abs(length(n) - 1.0) > 1e-9 || distance(n, attendue) > 1e-9) a.normales = false;
        for (int k = 0; k < 3; ++k) {
            const int u = indice[static_cast<std::size_t>(3 * f + k)];
            const int v = indice[static_cast<std::size_t>(3 * f + (k + 1) % 3)];
            ++dirigees[{u, v}];
            ++aretes[{std::min(u, v), std::max(u, v)}];
        }
    }
    a.ferme = !aretes.empty() && std::all_of(aretes.begin(), aretes.end(), [](const auto& e) { return e.second == 2; });
    a.oriente = a.ferme && std::all_of(dirigees.begin(), dirigees.end(), [](const auto& e) { return e.second == 1; });
    return a;
}

bool has_height_between(const MeshAnalysis& a, double z0, double z1) {
    return std::any_of(a.hauteurs.begin(), a.hauteurs.end(), [&](double z) { return z > z0 + 1e-9 && z < z1 - 1e-9; });
}

// --- Records -----------------------------------------------------------------------------------

// D 10, shank 8, cutting length 20, total length 50: a 252-facet tail above any tip that ends
// below 20 at radius 5 (cylinder 72, ring 5 → 4 72, shank 72, end disk 36).
Cutter cutter_element(int type) {
    Cutter f;
    f.Numero_Type = static_cast<std::int16_t>(type);
    f.Type = std::string(cutter_keyword(type));
    f.Diameter = 10;
    f.ShankDiam = 8;
    f.CutEdgeLen = 20;
    f.TotalLen = 50;
    f.Length = 60;
    return f;
}

Point_Profil pp(double r, double z, const char* genre = "C") { return {r, z, genre}; }

Maillage tetraedre() {
    Maillage m;
    const Vecteur3D a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}, d{0, 0, 1};
    const Vecteur3D faces[4][3] = {{a, c, b}, {a, b, d}, {a, d, c}, {b, c, d}};
    m.Normales.clear();
    m.Vertex.clear();
    for (const auto& f : faces) {
        m.Normales.push_back(normalise(cross(f[1] - f[0], f[2] - f[0])));
        for (const Vecteur3D& v : f) m.Vertex.push_back(v);
    }
    m.NbFacettes = 4;
    m.NbVertex = 12;
    m.Normales.emplace_back();
    m.Vertex.emplace_back();
    return m;
}

// --- Export meshes, one row per kind -----------------------------------------------------------

struct CutterCase {
    const char* name;
    Cutter f;
    int facets;
    double zmax;
    double rmax;
};

std::vector<CutterCase> cutter_cases() {
    std::vector<CutterCase> cas;
    const auto add = [&](const char* name, Cutter f, int n, double zmax = 50, double rmax = 5) {
        cas.push_back({name, std::move(f), n, zmax, rmax});
    };
    // Lower hemisphere: a 36-facet fan at the pole and 8 rings of 72.
    add("sphere", cutter_element(1), 36 + 8 * 72 + 252);
    add("end_flat", cutter_element(2), 36 + 252);
    {
        Cutter f = cutter_element(2);
        f.Radius = 1;  // disk 4, nine 10° corner bands
        add("end_corner", f, 36 + 9 * 72 + 252);
    }
    {
        Cutter f = cutter_element(3);
        f.PointDiam = 2;
        f.PointAng = 90;  // flat end 1, cone 1 → 5 over 4
        add("cone", f, 36 + 72 + 252);
    }
    {
        Cutter f = cutter_element(3);
        f.PointDiam = 2;
        f.PointAng = 90;
        f.Radius = 1;  // nine 5° bands up to 45°, then the cone
        add("cone_rounded", f, 36 + 9 * 72 + 72 + 252);
    }
    for (int type : {4, 9}) {
        Cutter f = cutter_element(type);
        f.ChamferLen = 1;
        add(type == 4 ? "thread" : "tap", f, 36 + 252);
    }
    {
        Cutter f = cutter_element(5);
        f.DrillDiam = 2;
        f.DrillLen = 3;
        f.PointAng = 90;
        f.ChamferAng = 60;  // point cone 36, pilot 72, chamfer 72
        add("center", f, 36 + 72 + 72 + 252);
    }
    for (int type : {6, 7}) {
        Cutter f = cutter_element(type);
        f.PointAng = 90;
        add(type == 6 ? "spot" : "twist", f, 36 + 252);
    }
    for (int type : {8, 17}) {
        Cutter f = cutter_element(type);
        f.PointDiam = 2;
        f.PointAng = 90;
        add(type == 8 ? "burr" : "octogonal", f, 36 + 72 + 252);
    }
    {
        Cutter f = cutter_element(10);
        f.ChamferLen = 1;
        add("reamer", f, 36 + 72 + 252);
    }
    add("boring", cutter_element(11), 36 + 252);
    add("special", cutter_element(12), 36 + 252);
    {
        Cutter f = cutter_element(13);
        f.LargeDiam = 16;
        f.PointAng = 90;
        f.StepLen = 10;
        f.StepAng = 90;
        // Cone 36, small cylinder, step, large cylinder up to 20 (72 each), no cutting cylinder,
        // ring 8 → 4, shank, end disk.
        add("step", f, 36 + 3 * 72 + 72 + 72 + 36, 50, 8);
    }
    {
        Cutter f = cutter_element(14);
        f.Radius = 1;
        // Disk 4, lower corner 9 × 72, side 72, upper corner 9 × 72; its top radius 4 meets the
        // shank without a ring.
        add("side", f, 36 + 9 * 72 + 72 + 9 * 72 + 72 + 36);
    }
    {
        Cutter f = cutter_element(18);
        f.Radius = 20;
        f.CornerRadius = 1;
        // θ = asin(4/19) = 12.15°: one 5° band from the axis (36), one band on to θ (72), the
        // corner from θ to 13° then by degrees to 90 (78 × 72).
        add("double_radial", f, 36 + 72 + 78 * 72 + 252);
    }
    {
        Cutter f = cutter_element(19);
        f.Radius = 20;
        f.CornerRadius = 1;
        f.PointDiam = 2;
        // φ = asin(1/20) = 2.87°: the first band would end at 8°, beyond θ − 5, so the flat end (36)
        // is followed by the band to θ (72) and the corner (78 × 72).
        add("limited_double_radial", f, 36 + 72 + 78 * 72 + 252);
    }
    {
        Cutter f = cutter_element(20);
        f.Radius = 1;
        add("negative_radius", f, 36 + 9 * 72 + 252);
    }
    return cas;
}

Cutter cutter_of_case(const std::string& name) {
    for (CutterCase& c : cutter_cases())
        if (name == c.name) return c.f;
    ADD_FAILURE() << name;
    return {};
}

TEST(MeshCutter, EveryKindIsAClosedOutwardSolidOfTheExpectedSize) {
    for (CutterCase& c : cutter_cases()) {
        SCOPED_TRACE(c.name);
        const MeshAnalysis a = analyser(Mailler_Fraise(c.f));
        EXPECT_EQ(a.facets, c.facets);
        EXPECT_TRUE(a.ferme);
        EXPECT_TRUE(a.oriente);
        EXPECT_TRUE(a.normales);
        EXPECT_GT(a.volume, 0.0);
        EXPECT_NEAR(a.zmin, 0.0, 1e-9);
        EXPECT_NEAR(a.zmax, c.zmax, 1e-9);
        EXPECT_NEAR(a.rmax, c.rmax, 1e-9);
    }
}

TEST(MeshCutter, FlatEndMillIsADiskACylinderAndTheShank) {
    Cutter f = cutter_element(2);
    const Maillage m = Mailler_Fraise(f);
    const MeshAnalysis a = analyser(m);
    // Nothing between the flat end, the top of the cutting length and the end of the shank.
    EXPECT_EQ(a.hauteurs, (std::set<double>{0.0, 20.0, 50.0}));
    // The 36-gon of radius r has area 18 r² sin 10°.
    const double polygone = 18.0 * std::sin(10.0 * 3.14159265358979323846 / 180.0);
    EXPECT_NEAR(a.volume, polygone * (25.0 * 20.0 + 16.0 * 30.0), 1e-9);
    // The first 36 facets are the fan of the end, facing down.
    for (int i = 0; i < 36; ++i) EXPECT_EQ(m.Normales[static_cast<std::size_t>(i)], (Vecteur3D{0, 0, -1}));
    EXPECT_EQ(m.Normales[static_cast<std::size_t>(m.NbFacettes - 1)], (Vecteur3D{0, 0, 1}));
}

TEST(MeshCutter, ConeCutterWithStraightPointAngleIsFlat) {
    Cutter pointu = cutter_element(3);
    pointu.PointDiam = 2;
    pointu.PointAng = 90;
    EXPECT_TRUE(analyser(Mailler_Fraise(pointu)).hauteurs.count(4.0));
    for (float angle : {180.0f, 200.0f, 0.0f}) {
        SCOPED_TRACE(angle);
        Cutter plat = pointu;
        plat.PointAng = angle;
        const MeshAnalysis a = analyser(Mailler_Fraise(plat));
        EXPECT_FALSE(has_height_between(a, 0.0, 20.0));
        EXPECT_TRUE(a.ferme);
        EXPECT_GT(a.volume, 0.0);
    }
}

TEST(MeshCutter, CentreDrillChamferFollowsItsAngle) {
    // Pilot radius 1, point angle 90 (point 1 high), pilot length 3, chamfer 60° out to R = 5:
    // the chamfer rises (5 − 1)/tan 30° and the cutting cylinder starts there.
    Cutter f = cutter_of_case("center");
    const MeshAnalysis a = analyser(Mailler_Fraise(f));
    const double top = 3.0 + 4.0 / std::tan(30.0 * 3.14159265358979323846 / 180.0);
    EXPECT_TRUE(a.hauteurs.count(std::round(top * 1e9) / 1e9));
    // Without a chamfer angle the chamfer takes the height of the drill point.
    f.ChamferAng = 0;
    EXPECT_TRUE(analyser(Mailler_Fraise(f)).hauteurs.count(4.0));
}

TEST(MeshCutter, StepDrillLargeDiameterIsKeptAboveTheDiameter) {
    struct CaseRow {
        float large, expected;
    };
    for (const CaseRow c : {CaseRow{10.0f, 10.1f}, CaseRow{8.0f, 10.1f}, CaseRow{16.0f, 16.0f}}) {
        SCOPED_TRACE(c.large);
        Cutter f = cutter_of_case("step");
        f.LargeDiam = c.large;
        const MeshAnalysis a = analyser(Mailler_Fraise(f));
        EXPECT_FLOAT_EQ(f.LargeDiam, c.expected);
        EXPECT_NEAR(a.rmax, c.expected / 2.0, 1e-6);
        EXPECT_TRUE(a.ferme);
        // The drawing applies the same fix.
        Cutter g = f;
        g.LargeDiam = c.large;
        Dessiner_Fraise(g, false, false, {});
        EXPECT_FLOAT_EQ(g.LargeDiam, c.expected);
    }
}

TEST(MeshCutter, DoubleRadialWithoutAValidArcIsNothingAtAll) {
    struct CaseRow {
        const char* name;
        int type;
        float rb, rc;
    };
    for (const CaseRow c : {CaseRow{"rb_equals_R", 18, 5, 1}, CaseRow{"rb_below_R", 18, 3, 1},
                            CaseRow{"rb_equals_rc", 18, 8, 8}, CaseRow{"limited_rb_below_R", 19, 4, 1}}) {
        SCOPED_TRACE(c.name);
        Cutter f = cutter_element(c.type);
        f.Radius = c.rb;
        f.CornerRadius = c.rc;
        f.PointDiam = 2;
        f.TotalLen = 0;
        EXPECT_EQ(Mailler_Fraise(f).NbFacettes, 0);
        EXPECT_TRUE(Dessiner_Fraise(f, true, false, {}).empty());
        // Not even the common part ran.
        EXPECT_EQ(f.TotalLen, 0.0f);
    }
}

TEST(MeshCutter, TotalLengthZeroBecomesTheCuttingLength) {
    Cutter f = cutter_element(2);
    f.TotalLen = 0;
    const MeshAnalysis a = analyser(Mailler_Fraise(f));
    EXPECT_EQ(f.TotalLen, 20.0f);
    EXPECT_NEAR(a.zmax, 20.0, 1e-12);
    // The shank ring and its end disk meet at the top of the cutting part: still closed.
    EXPECT_TRUE(a.ferme);
    Cutter g = cutter_element(6);
    g.TotalLen = 0;
    Dessiner_Fraise(g, false, false, {});
    EXPECT_EQ(g.TotalLen, 20.0f);
}

TEST(MeshCutter, ImportedCutterIsItsMeshAsIs) {
    for (int type : {15, 16}) {
        SCOPED_TRACE(type);
        Cutter f = cutter_element(type);
        f.Solide = tetraedre();
        const Maillage m = Mailler_Fraise(f);
        ASSERT_EQ(m.NbFacettes, 4);
        for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(m.Vertex[i], f.Solide.Vertex[i]);
        // No cutting length, no shank.
        EXPECT_EQ(Dessiner_Fraise(f, false, false, {}).triangles.size(), 12u);
    }
}

// --- Profiles ----------------------------------------------------------------------------------

TEST(AngleSegment, DirectionsInTheRadiusHeightPlane) {
    struct CaseRow {
        const char* name;
        Point_Profil p, q;
        double angle;
    };
    const CaseRow cas[] = {
        {"outwards", pp(1, 1), pp(3, 1), 0},     {"upwards", pp(1, 1), pp(1, 4), 90},
        {"inwards", pp(3, 1), pp(1, 1), 180},    {"downwards", pp(1, 4), pp(1, 1), 270},
        {"same_point", pp(2, 2), pp(2, 2), 270}, {"up_out", pp(0, 0), pp(2, 2), 45},
        {"up_in", pp(2, 0), pp(0, 2), 135},      {"down_in", pp(2, 2), pp(0, 0), 225},
        {"down_out", pp(0, 2), pp(2, 0), 315},   {"steep_up_in", pp(1, 0), pp(0, 3), 180 - 71.56505117707799},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Angle_Segment(c.p, c.q), c.angle, 1e-9);
    }
}

// Records what the generator emits.
struct Recepteur_Test : SolidReceiver {
    struct Segment {
        double r0, z0, r1, z1;
    };
    std::vector<Segment> segments;
    std::vector<SolidPart> parties;
    void part(SolidPart p) override { parties.push_back(p); }
    void segment(double r0, double z0, double r1, double z1) override { segments.push_back({r0, z0, r1, z1}); }
    void sphere(double, double, bool) override {}
    void mesh(const Maillage&, double) override {}

    // The pieces join end to end, and their radii stay within [lo, hi].
    void check_chain(double lo, double hi) const {
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const Segment& s = segments[i];
            EXPECT_GE(std::min(s.r0, s.r1), lo - 1e-9);
            EXPECT_LE(std::max(s.r0, s.r1), hi + 1e-9);
            if (i == 0) continue;
            EXPECT_NEAR(segments[i - 1].r1, s.r0, 1e-9);
            EXPECT_NEAR(segments[i - 1].z1, s.z0, 1e-9);
        }
    }
};

TEST(DrawProfileArc, TakesTheShorterWayAndEndsOnTheEndPoint) {
    struct CaseRow {
        const char* name;
        Point_Profil s, c, e;
        std::size_t bandes;
        double r_min, r_max;
    };
    const double c300 = std::cos(300.0 * 3.14159265358979323846 / 180.0) * 5.0;
    const double s300 = std::sin(300.0 * 3.14159265358979323846 / 180.0) * 5.0;
    const double c10 = std::cos(10.0 * 3.14159265358979323846 / 180.0) * 5.0;
    const double s10 = std::sin(10.0 * 3.14159265358979323846 / 180.0) * 5.0;
    const double rad35 = 35.0 * 3.14159265358979323846 / 180.0;
    const CaseRow cas[] = {
        // A ball end: from the axis below the centre out to the equator, 9 bands of 10°.
        {"ball", pp(0, 0), pp(0, 5, "M"), pp(5, 5), 9, 0, 5},
        // Half a turn about a centre on the axis goes round the outside, not through r < 0.
        {"half_turn", pp(0, 0), pp(0, 5, "M"), pp(0, 10), 18, 0, 5},
        // From 300° to 10° is 70° through 0°, not 290° the other way: 7 bands.
        {"through_zero", pp(10 + c300, 10 + s300), pp(10, 10, "M"), pp(10 + c10, 10 + s10), 7, 10 + c300, 15},
        // From 90° down to 0°: a concave step downwards, 9 bands.
        {"clockwise", pp(10, 15), pp(10, 10, "M"), pp(15, 10), 9, 10, 15},
        // From 0° to 270° is 90° back through the outside, not 270° round past the centre's left.
        {"clockwise_under", pp(15, 10), pp(10, 10, "M"), pp(10, 5), 9, 10, 15},
        // 35° is three bands of 10° and one of 5°.
        {"partial_last", pp(15, 10), pp(10, 10, "M"), pp(10 + 5 * std::cos(rad35), 10 + 5 * std::sin(rad35)), 4, 10,
         15},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        Recepteur_Test r;
        const double h = Dessiner_Arc_Profil(r, c.s, c.c, c.e, 100.0);
        ASSERT_EQ(r.segments.size(), c.bandes);
        r.check_chain(c.r_min, c.r_max);
        EXPECT_NEAR(r.segments.front().r0, c.s.X, 1e-9);
        EXPECT_NEAR(r.segments.front().z0, 100.0, 1e-12);
        EXPECT_NEAR(r.segments.back().r1, c.e.X, 1e-9);
        EXPECT_NEAR(h, c.e.Y - c.s.Y, 1e-9);
        EXPECT_NEAR(r.segments.back().z1, 100.0 + h, 1e-9);
    }
}

TEST(DrawProfile, WalksLinesRingsAndArcsFromTheGivenHeight) {
    // Out along the bottom, up, a quarter arc in to radius 2, flat to the axis.
    const std::vector<Point_Profil> profile = {pp(0, 0),      pp(0, 0), pp(4, 0), pp(4, 6),
                                               pp(2, 6, "M"), pp(2, 8), pp(0, 8)};
    Recepteur_Test r;
    EXPECT_NEAR(Dessiner_Profil(r, profile, 20.0), 8.0, 1e-9);
    // Disk r1 = 0 (nothing), ring 0 → 4, band 4 → 4, 9 arc bands, ring 2 → 0, disk r(n) = 0.
    ASSERT_EQ(r.segments.size(), 1u + 1u + 9u + 1u);
    r.check_chain(0, 4);
    EXPECT_NEAR(r.segments.front().z0, 20.0, 1e-12);
    EXPECT_NEAR(r.segments.back().z1, 28.0, 1e-9);
    EXPECT_NEAR(r.segments.back().r1, 0.0, 1e-12);
}

TEST(DrawProfile, CutterProfileReplacesTheShankAboveTheCuttingPart) {
    Cutter f = cutter_element(2);
    f.Profil = {pp(0, 0), pp(0, 0), pp(6, 0), pp(6, 40), pp(0, 40)};
    Recepteur_Test r;
    generate_cutter(r, f, 0.0);
    // Disk 5, cutting cylinder, then the profile from z = 20: ring 0 → 6, band, ring 6 → 0.
    ASSERT_EQ(r.segments.size(), 5u);
    EXPECT_EQ(r.parties, (std::vector<SolidPart>{SolidPart::Cutting, SolidPart::Shank}));
    EXPECT_NEAR(r.segments[2].z0, 20.0, 1e-12);
    EXPECT_NEAR(r.segments[3].z1, 60.0, 1e-12);
}

// --- Components and assemblies -----------------------------------------------------------------

Holder component(float len, float bottom, float top) {
    Holder h;
    h.Length = len;
    h.Couplage_Bas.Diameter = bottom;
    h.Couplage_Haut.Diameter = top;
    return h;
}

TEST(MeshComponent, CouplingFrustumProfileOrImportedMesh) {
    {
        SCOPED_TRACE("frustum");
        const MeshAnalysis a = analyser(Mailler_Composant(component(30, 16, 24)));
        EXPECT_EQ(a.facets, 36 + 72 + 36);
        EXPECT_TRUE(a.oriente);
        EXPECT_GT(a.volume, 0.0);
        EXPECT_NEAR(a.zmax, 30.0, 1e-12);
        EXPECT_NEAR(a.rmax, 12.0, 1e-12);
    }
    {
        SCOPED_TRACE("profile with an arc");
        Holder h = component(25, 16, 24);
        h.Profil = {pp(0, 0), pp(0, 0), pp(10, 0), pp(10, 20), pp(5, 20, "M"), pp(5, 25), pp(0, 25)};
        const MeshAnalysis a = analyser(Mailler_Composant(h));
        // Disk 10, band 10 → 10, 9 arc bands from 10 in to 5, top ring 5 → 0 closing on the axis.
        EXPECT_EQ(a.facets, 36 + 72 + 9 * 72 + 36);
        EXPECT_TRUE(a.oriente);
        EXPECT_GT(a.volume, 0.0);
        EXPECT_NEAR(a.zmax, 25.0, 1e-9);
    }
    {
        SCOPED_TRACE("imported mesh under four profile points");
        Holder h = component(30, 16, 24);
        h.Solide = tetraedre();
        h.Profil = {pp(0, 0), pp(0, 0), pp(5, 0), pp(5, 9)};
        EXPECT_EQ(Mailler_Composant(h).NbFacettes, 4);
    }
}

class Assembly : public ::testing::Test {
protected:
    Assembly() {
        lib.Cutters.push_back(cutter_element(2));
        lib.Holders.push_back(component(20, 16, 24));
        lib.Holders.push_back(component(40, 24, 40));
        tool.Cutter = 1;
        tool.Composants = {1, 2};
        tool.LengthToolHolder = 60;
        tool.LengthOuput = 40;
        tool.Length = 100;
        couleurs.tool = {1.0f, 0.5f, 0.0f, 1.0f};
        couleurs.shank = {0.5f, 0.5f, 0.0f, 1.0f};
        couleurs.holder = {1.0f, 0.5f, 0.25f, 1.0f};
    }
    Bibliotheque_Outils lib;
    Tool tool;
    ToolColours couleurs;
};

TEST_F(Assembly, ExportPutsTheComponentsAboveTheCutterOutput) {
    const Maillage m = Mailler_Assemblage(lib, tool);
    // The cutter as built alone, then the two frustums.
    ASSERT_EQ(m.NbFacettes, 288 + 144 + 144);
    const MeshAnalysis a = analyser(m);
    EXPECT_NEAR(a.zmin, 0.0, 1e-12);
    EXPECT_NEAR(a.zmax, 100.0, 1e-12);
    // The first component starts 40 above the tip at its lower coupling radius 8, the second
    // at 60 with radius 12.
    const auto a_sommet = [&](Vecteur3D v) {
        return std::any_of(m.Vertex.begin(), m.Vertex.end() - 1,
                           [&](const Vecteur3D& w) { return distance(v, w) < 1e-9; });
    };
    EXPECT_TRUE(a_sommet({8, 0, 40}));
    EXPECT_TRUE(a_sommet({12, 0, 60}));
    EXPECT_TRUE(a_sommet({20, 0, 100}));
    // Missing lengths fall back on the chain's and the cutter's own.
    tool.LengthToolHolder = 0;
    tool.LengthOuput = 0;
    EXPECT_DOUBLE_EQ(components_offset(lib, tool), 60.0);
    EXPECT_DOUBLE_EQ(cutter_offset(lib, tool), 120.0);
}

TEST_F(Assembly, DrawingHangsBelowTheSpindleWithShadedComponents) {
    const ViewMesh v = Dessiner_Assemblage(lib, tool, couleurs, false);
    float zmin = 1e30f, zmax = -1e30f;
    std::set<std::tuple<float, float, float>> teintes;
    for (const ViewVertex& s : v.triangles) {
        zmin = std::min(zmin, s.p[2]);
        zmax = std::max(zmax, s.p[2]);
        teintes.insert({s.c.r, s.c.g, s.c.b});
        EXPECT_NEAR(std::hypot(s.n[0], s.n[1], s.n[2]), 1.0, 1e-5);
    }
    EXPECT_FLOAT_EQ(zmin, -100.0f);
    EXPECT_FLOAT_EQ(zmax, 0.0f);
    // Cutting part, shank, and the components in (H.r, H.g·i/n, H.b).
    EXPECT_EQ(teintes, (std::set<std::tuple<float, float, float>>{
                           {1.0f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {1.0f, 0.25f, 0.25f}, {1.0f, 0.5f, 0.25f}}));
}

TEST_F(Assembly, CollidedToolIsEntirelyRed) {
    const ViewMesh v = Dessiner_Assemblage(lib, tool, couleurs, true);
    ASSERT_FALSE(v.triangles.empty());
    for (const ViewVertex& s : v.triangles) EXPECT_EQ(s.c, kCollisionColour);
    // Alone, too.
    for (const ViewVertex& s : Dessiner_Fraise(lib.Cutters[1], false, true, couleurs).triangles)
        EXPECT_EQ(s.c, kCollisionColour);
    for (const ViewVertex& s : Dessiner_Composant(lib.Holders[1], couleurs.holder, false, true).triangles)
        EXPECT_EQ(s.c, kCollisionColour);
}

TEST(DrawComponent, BlackBecomesBlueAndThePreviewIsCentred) {
    const Holder h = component(30, 16, 24);
    const ViewMesh v = Dessiner_Composant(h, {0.0f, 0.0f, 0.0f, 1.0f}, false, false);
    ASSERT_EQ(v.triangles.size(), 3u * (36 + 72 + 36));
    for (const ViewVertex& s : v.triangles) EXPECT_EQ(s.c, kDefaultComponentColour);
    // The preview moves down by 30/2 + 24/2 and adds its marks in black beside it.
    const ViewMesh a = Dessiner_Composant(h, {0.2f, 0.2f, 0.2f, 1.0f}, true, false);
    float zmin = 1e30f;
    for (const ViewVertex& s : a.triangles)
        if (s.c.r != 0.0f) zmin = std::min(zmin, s.p[2]);
    EXPECT_FLOAT_EQ(zmin, -27.0f);
    EXPECT_EQ(a.lines.size(), 6u);
    for (const ViewVertex& s : a.lines) EXPECT_LE(s.p[1], 12.0f + 20.0f);
}

TEST(DrawCutter, PlaceFlagMovesDownBySettingLength) {
    ToolColours c;
    c.tool = {1, 0, 0, 1};
    c.shank = {0, 1, 0, 1};
    Cutter f = cutter_element(2);
    double z = 0.0;
    ViewMesh v;
    Dessiner_Fraise(v, f, z, true, false, c);
    // SettingLen 0: Length (60) is used.
    EXPECT_DOUBLE_EQ(z, -60.0);
    float zmin = 1e30f;
    for (const ViewVertex& s : v.triangles) {
        zmin = std::min(zmin, s.p[2]);
        // Cutting colour up to the cutting length, shank colour above.
        if (s.c.r == 1.0f) {
            EXPECT_LE(s.p[2], -40.0f);
        } else {
            EXPECT_GE(s.p[2], -40.0f);
        }
    }
    EXPECT_FLOAT_EQ(zmin, -60.0f);
    f.SettingLen = 55;
    z = 0.0;
    Dessiner_Fraise(v, f, z, true, false, c);
    EXPECT_DOUBLE_EQ(z, -55.0);
}

// --- Export to a file ---------------------------------------------------------------------------

class ExportTool : public Assembly {
protected:
    ExportTool() : app(ui) {
        app.user_settings.MYLangId = kLanguageFrench;
        app.catalogue = Charger_Catalogue(kLanguageFrench);
    }
    testing::TempDir dir;
    testing::RecordingUi ui;
    AppState app;
};

TEST_F(ExportTool, EachItemReplacesTheFileInTurn) {
    const std::string p = (dir / "outil.stl").string();
    ASSERT_TRUE(Exporter_STL_Outil(app, p, lib, &lib.Cutters[1], &lib.Holders[1], &tool));
    Maillage lu;
    LireFichierSTL(app, p, lu);
    EXPECT_EQ(lu.NbFacettes, 288 + 144 + 144);
    // The current selection: a holder alone.
    lib.Holder_Courant = 2;
    ASSERT_TRUE(Exporter_STL_Outil(app, p, lib));
    Maillage composant_seul;
    LireFichierSTL(app, p, composant_seul);
    EXPECT_EQ(composant_seul.NbFacettes, 144);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ExportTool, NothingWrittenIsFalse) {
    EXPECT_FALSE(Exporter_STL_Outil(app, (dir / "a.stl").string(), lib, nullptr, nullptr, nullptr));
    const std::string ailleurs = (dir / "absent" / "a.stl").string();
    EXPECT_FALSE(Exporter_STL_Outil(app, ailleurs, lib, &lib.Cutters[1], nullptr, nullptr));
    EXPECT_EQ(ui.boxes.size(), 1u);
}

// --- Quadrics -----------------------------------------------------------------------------------

TEST(Quadrics, SphereNormalsAreUnitOutwardAndFrontFacing) {
    ViewMesh v;
    const Vecteur3D centre{3, -2, 7};
    const Matrice4x4 M = multiply(translation_matrix(centre), rotation_matrix(30.0, {1, 1, 0}));
    add_sphere(v, M, {1, 1, 1, 1}, 2.5, 36, 36);
    // 36 × 36 quads less the two pole fans' empty halves.
    ASSERT_EQ(v.triangles.size(), 3u * (36 * 36 * 2 - 2 * 36));
    for (std::size_t i = 0; i < v.triangles.size(); i += 3) {
        Vecteur3D p[3], n[3];
        for (int k = 0; k < 3; ++k) {
            const ViewVertex& s = v.triangles[i + static_cast<std::size_t>(k)];
            p[k] = {s.p[0], s.p[1], s.p[2]};
            n[k] = {s.n[0], s.n[1], s.n[2]};
            EXPECT_NEAR(length(n[k]), 1.0, 1e-6);
            EXPECT_NEAR(distance(p[k], centre), 2.5, 1e-5);
            EXPECT_LT(distance(n[k], normalise(p[k] - centre)), 1e-5);
        }
        EXPECT_GT(dot(cross(p[1] - p[0], p[2] - p[0]), n[0]), 0.0);
    }
}

TEST(Quadrics, PartialDiskAnglesRunClockwiseFromY) {
    struct CaseRow {
        const char* name;
        double start, balayage;
        double sx, sy;  // the quadrant's signs
    };
    for (const CaseRow c : {CaseRow{"0_90", 0, 90, 1, 1}, CaseRow{"180_90", 180, 90, -1, -1},
                            CaseRow{"90_-90", 90, -90, 1, 1}, CaseRow{"0_-90", 0, -90, -1, 1}}) {
        SCOPED_TRACE(c.name);
        ViewMesh v;
        add_partial_disk(v, Matrice4x4::identity(), {1, 0, 0, 1}, 0.0, 2.0, 16, 4, c.start, c.balayage);
        ASSERT_FALSE(v.triangles.empty());
        double aire = 0.0;
        bool bout_x = false, bout_y = false;
        for (std::size_t i = 0; i < v.triangles.size(); i += 3) {
            Vecteur3D p[3];
            for (int k = 0; k < 3; ++k) {
                const ViewVertex& s = v.triangles[i + static_cast<std::size_t>(k)];
                p[k] = {s.p[0], s.p[1], s.p[2]};
                EXPECT_GE(c.sx * p[k].X, -1e-6);
                EXPECT_GE(c.sy * p[k].Y, -1e-6);
                EXPECT_EQ(s.n, (std::array<float, 3>{0, 0, 1}));
                bout_x = bout_x || std::abs(p[k].X - 2.0 * c.sx) < 1e-6;
                bout_y = bout_y || std::abs(p[k].Y - 2.0 * c.sy) < 1e-6;
            }
            // Counter-clockwise seen from +Z whatever the sweep's direction.
            const double z = cross(p[1] - p[0], p[2] - p[0]).Z;
            EXPECT_GT(z, 0.0);
            aire += z / 2.0;
        }
        EXPECT_TRUE(bout_x && bout_y);
        // A quarter of the 64-gon of radius 2.
        EXPECT_NEAR(aire, 16.0 / 2.0 * 4.0 * std::sin(3.14159265358979323846 / 32.0), 1e-5);
    }
}

TEST(Quadrics, AxesMarkerArrowsPointAlongTheirAxes) {
    ViewMesh v;
    const double P = 2.0;
    add_axes_marker(v, translation_matrix({100, 0, 0}), P);
    // Each arrow tip lies 10·P out from the marker's centre along its axis, in its colour.
    struct Fleche {
        ViewColour c;
        Vecteur3D bout;
    };
    for (const Fleche f : {Fleche{{0.8f, 0, 0, 1}, {120, 0, 0}}, Fleche{{0, 0.8f, 0, 1}, {100, 20, 0}},
                           Fleche{{0, 0, 0.8f, 1}, {100, 0, 20}}}) {
        double loin = 0.0;
        for (const ViewVertex& s : v.triangles)
            if (s.c == f.c) loin = std::max(loin, length(Vecteur3D{s.p[0] - 100.0, s.p[1], s.p[2]}));
        bool bout = std::any_of(v.triangles.begin(), v.triangles.end(), [&](const ViewVertex& s) {
            return s.c == f.c && distance({s.p[0], s.p[1], s.p[2]}, f.bout) < 1e-4;
        });
        EXPECT_NEAR(loin, 10.0 * P, 1e-4);
        EXPECT_TRUE(bout);
    }
    ViewMesh empty;
    add_axes_marker(empty, Matrice4x4::identity(), 0.0);
    add_rotation_marker(empty, 0.0);
    add_origin_marker(empty, -1.0);
    EXPECT_TRUE(empty.empty());
}

TEST(Quadrics, OriginMarkerSizesFollowTheZoom) {
    ViewMesh v;
    add_origin_marker(v, 0.01);
    for (const ViewVertex& s : v.triangles) {
        const double r = std::hypot(s.p[0], s.p[1]);
        if (s.c == ViewColour{0.7f, 0.35f, 0.0f, 1.0f}) {
            EXPECT_GE(r, 60.0 - 1e-3);
            EXPECT_LE(r, 70.0 + 1e-3);
        } else {
            EXPECT_LE(r, 60.0 + 1e-3);
            // The red quarter over +X +Y, the other over −X −Y.
            const double signe = s.c.g == 0.0f ? 1.0 : -1.0;
            EXPECT_GE(signe * s.p[0], -1e-3);
            EXPECT_GE(signe * s.p[1], -1e-3);
        }
    }
}

// What "Exporter STL" writes for every cutter, holder and assembly of the demo libraries is a
// closed solid whose facets face outwards.
TEST(ExportMeshes, EveryDemoItemIsClosedAndOutward) {
    for (const char* machine : {"Centre_3X", "Portique_5X", "Montant_Mandrin"}) {
        Context ctx;
        Bibliotheque_Outils lib;
        const std::filesystem::path file =
            std::filesystem::path(KESTREL_SAMPLES_DIR) / "Machine_def" / machine / "Tool.xml";
        ASSERT_GT(Lire_Bibliotheque(ctx, lib, file, true, ""), 0) << machine;
        const auto check = [&](const Maillage& m, const std::string& what) {
            SCOPED_TRACE(std::string(machine) + " " + what);
            const MeshAnalysis a = analyser(m);
            EXPECT_GT(a.facets, 0);
            EXPECT_TRUE(a.ferme);
            EXPECT_TRUE(a.oriente);
            EXPECT_GT(a.volume, 0.0);
        };
        for (std::size_t i = 1; i < lib.Cutters.size(); ++i)
            check(Mailler_Fraise(lib.Cutters[i]), "cutter " + lib.Cutters[i].Ident);
        for (std::size_t i = 1; i < lib.Holders.size(); ++i)
            check(Mailler_Composant(lib.Holders[i]), "holder " + lib.Holders[i].Ident);
        for (std::size_t i = 1; i < lib.Tools.size(); ++i)
            check(Mailler_Assemblage(lib, lib.Tools[i]), "assembly " + lib.Tools[i].Ident);
    }
}

}  // namespace
}  // namespace kestrel
