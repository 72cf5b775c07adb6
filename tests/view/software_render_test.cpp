// The software renderer: a frame of the view drawn on the CPU, checked pixel by pixel against what
// the camera and the lighting give by hand.
//
// Every scene here is seen from the top (angles 0): the eye looks down −Z, +X up the picture and −Y
// to its right. At zoom 0.25 the 60 pixels of the picture's height span 80 mm (−10 .. 10 camera
// units), so a millimetre is 0.75 pixel and world (X, Y) shows at column 40 − 0.75 Y, row 30 −
// 0.75 X. The one light shines along the eye's axis with no ambient term, so a facet facing the eye
// takes 0.2 (the global ambient) + 1 (its diffuse term) times its colour, and one turned by an angle
// a takes 0.2 + cos a.

#include "view/software_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/repere_programme.h"
#include "machine/kinematics.h"
#include "session/app_state.h"

namespace kestrel {
namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 60;
const std::array<float, 3> kBackground{0.1f, 0.2f, 0.3f};

struct Rgb {
    int r, g, b;
};

Rgb pixel(const RgbPicture& p, int x, int y) {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * p.width + x);
    return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}

int byte(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// Within one step of rounding.
void expect_colour(const Rgb& got, double r, double g, double b, const std::string& where) {
    EXPECT_NEAR(got.r, byte(r), 1) << where;
    EXPECT_NEAR(got.g, byte(g), 1) << where;
    EXPECT_NEAR(got.b, byte(b), 1) << where;
}

void expect_background(const Rgb& got, const std::string& where) {
    expect_colour(got, kBackground[0], kBackground[1], kBackground[2], where);
}

void add_facet(Maillage& m, const Vecteur3D& a, const Vecteur3D& b, const Vecteur3D& c) {
    m.Vertex.pop_back();
    m.Normales.pop_back();
    m.Vertex.insert(m.Vertex.end(), {a, b, c, {}});
    m.Normales.insert(m.Normales.end(), {triangle_normal(a, b, c), {}});
    m.NbFacettes += 1;
    m.NbVertex += 3;
}

// A box between two corners, its twelve facets wound outwards.
Maillage box(const Vecteur3D& lo, const Vecteur3D& hi) {
    Maillage m;
    const auto corner = [&](int i) {
        return Vecteur3D{(i & 1) ? hi.X : lo.X, (i & 2) ? hi.Y : lo.Y, (i & 4) ? hi.Z : lo.Z};
    };
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        add_facet(m, corner(f[0]), corner(f[1]), corner(f[2]));
        add_facet(m, corner(f[0]), corner(f[2]), corner(f[3]));
    }
    return m;
}

// A square of side 2h centred on the origin, turned by `tilt_deg` about X, wound one way or the
// other.
Maillage square(double h, double tilt_deg, bool reversed) {
    Maillage m;
    const Matrice4x4 r = rotation_matrix(tilt_deg, {1, 0, 0});
    const Vecteur3D p[4] = {apply(r, {-h, -h, 0}), apply(r, {h, -h, 0}), apply(r, {h, h, 0}), apply(r, {-h, h, 0})};
    if (reversed) {
        add_facet(m, p[0], p[2], p[1]);
        add_facet(m, p[0], p[3], p[2]);
    } else {
        add_facet(m, p[0], p[1], p[2]);
        add_facet(m, p[0], p[2], p[3]);
    }
    return m;
}

// A session of fixed elements, one per mesh, in these colours; the view from the top at zoom 0.25;
// one light along the eye's axis; no grid; the program origin marker out of the picture.
void scene(AppState& app, const std::vector<Maillage>& meshes, const std::vector<CouleurRVB>& colours) {
    Definition_Machine& m = app.machine;
    m.Elements.clear();
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        Element_Machine e;
        e.Type_axe = kAxisFixedAsRead;
        e.Numero = static_cast<std::int16_t>(i + 1);
        e.Visible = 1;
        e.Maillage = meshes[i];
        e.Couleur = colours[i];
        m.Elements.push_back(e);
    }
    m.Element = static_cast<std::int16_t>(m.Elements.size() - 1);
    m.Element_Fixe = 0;
    m.Element_Pilote = m.Element;
    m.Element_Principaux = m.Element;
    m.NB_axe = 0;
    Placer_Elements(m, app.kinematics);

    Eclairage& lights = app.machine_settings.lights;
    lights.DefinitionLumieres = 1;
    lights.Lumieres[1] = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    lights.FondEcran = kBackground;

    app.view.Xm = app.view.Ym = app.view.Zm = 0.0f;
    app.view.Zoom = 0.25f;
    app.view.show_frame = false;
    set_program_frame(app.program_state.Origine_Programme, {1000, 1000, 0}, 0.0);
}

const CouleurRVB kOrange{0.5f, 0.25f, 0.125f};
const CouleurRVB kBlue{0.125f, 0.25f, 0.5f};

TEST(SoftwareRender, BoxCoversTheMiddleInItsLitColourOnTheBackground) {
    AppState app;
    // 40 mm wide: 30 pixels, columns and rows 15 either side of (40, 30). A small block at X 30,
    // Y −30 shows up and to the right, around (62.5, 7.5), and nowhere mirrored.
    scene(app, {box({-20, -20, -20}, {20, 20, 20}), box({26, -34, -4}, {34, -26, 4})}, {kOrange, kBlue});
    SoftwareRenderer r;
    ASSERT_TRUE(r.render(app, app.view, kWidth, kHeight));
    const RgbPicture& p = r.picture();
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.height, kHeight);
    ASSERT_EQ(p.rgb.size(), std::size_t{kWidth * kHeight * 3});

    for (const auto& [x, y] : {std::pair{40, 30}, {26, 16}, {53, 43}, {26, 43}})
        expect_colour(pixel(p, x, y), 1.2 * 0.5, 1.2 * 0.25, 1.2 * 0.125,
                      "inside at " + std::to_string(x) + "," + std::to_string(y));
    for (const auto& [x, y] : {std::pair{0, 0}, {79, 59}, {23, 30}, {57, 30}, {40, 13}, {40, 47}})
        expect_background(pixel(p, x, y), "outside at " + std::to_string(x) + "," + std::to_string(y));
    expect_colour(pixel(p, 62, 7), 1.2 * 0.125, 1.2 * 0.25, 1.2 * 0.5, "the small block");
    for (const auto& [x, y] : {std::pair{17, 7}, {62, 52}, {17, 52}})
        expect_background(pixel(p, x, y), "mirrored at " + std::to_string(x) + "," + std::to_string(y));
}

TEST(SoftwareRender, NearerSolidHidesTheFartherWhateverTheOrder) {
    // A wide plate below a small block on top of it: the block shows where both are, the plate
    // around it, in whichever order the elements come.
    const Maillage plate = box({-30, -40, -20}, {30, 40, -10});
    const Maillage block = box({-10, -10, -5}, {10, 10, 15});
    for (const bool block_first : {false, true}) {
        SCOPED_TRACE(block_first ? "block first" : "plate first");
        AppState app;
        if (block_first)
            scene(app, {block, plate}, {kBlue, kOrange});
        else
            scene(app, {plate, block}, {kOrange, kBlue});
        SoftwareRenderer r;
        ASSERT_TRUE(r.render(app, app.view, kWidth, kHeight));
        expect_colour(pixel(r.picture(), 40, 30), 1.2 * 0.125, 1.2 * 0.25, 1.2 * 0.5, "block");
        expect_colour(pixel(r.picture(), 40, 45), 1.2 * 0.5, 1.2 * 0.25, 1.2 * 0.125, "plate beside the block");
        expect_background(pixel(r.picture(), 2, 30), "beside the plate");
    }
}

TEST(SoftwareRender, ShadingFollowsTheFacetsAngleToTheLightOnEitherSide) {
    struct Case {
        const char* name;
        double tilt_deg;
        bool reversed;
    };
    const Case cases[] = {
        {"facing the eye", 0.0, false},
        {"facing the eye, wound backwards", 0.0, true},
        {"turned 60 degrees", 60.0, false},
        {"turned 60 degrees, wound backwards", 60.0, true},
        {"turned 60 degrees the other way", -60.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState app;
        scene(app, {square(30, c.tilt_deg, c.reversed)}, {kOrange});
        SoftwareRenderer r;
        ASSERT_TRUE(r.render(app, app.view, kWidth, kHeight));
        const double k = 0.2 + std::cos(c.tilt_deg * std::numbers::pi / 180.0);
        expect_colour(pixel(r.picture(), 40, 30), k * 0.5, k * 0.25, k * 0.125, "middle");
    }
}

TEST(SoftwareRender, RenderModesFillOutlineOrOnlyOutline) {
    // The box's top face has its border on columns 25 and 55 and rows 15 and 45; (34, 20) is off
    // its border and off the diagonal its two facets share.
    struct Case {
        const char* name;
        int mode;
        bool filled;
        bool black_border;
    };
    const Case cases[] = {
        {"shaded", kRenderShaded, true, false},
        {"hidden lines", kRenderHiddenLines, true, true},
        {"wireframe", kRenderWireframe, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState app;
        scene(app, {box({-20, -20, -20}, {20, 20, 20})}, {kOrange});
        app.view.Mode_Rendu = c.mode;
        SoftwareRenderer r;
        ASSERT_TRUE(r.render(app, app.view, kWidth, kHeight));
        const Rgb inside = pixel(r.picture(), 34, 20), border = pixel(r.picture(), 25, 30);
        if (c.filled)
            expect_colour(inside, 1.2 * 0.5, 1.2 * 0.25, 1.2 * 0.125, "inside");
        else
            expect_background(inside, "inside");
        if (c.black_border)
            expect_colour(border, 0.0, 0.0, 0.0, "border");
        else if (c.filled)
            expect_colour(border, 1.2 * 0.5, 1.2 * 0.25, 1.2 * 0.125, "border");
        else  // the facets' edges, unlit
            expect_colour(border, 0.5, 0.25, 0.125, "border");
    }
}

TEST(SoftwareRender, CollidedSolidIsDrawnRed) {
    AppState app;
    scene(app, {box({-30, -40, -20}, {30, 40, -10}), box({-10, -10, -5}, {10, 10, 15})}, {kOrange, kBlue});
    app.collision.element_red[1] = true;
    SoftwareRenderer r;
    ASSERT_TRUE(r.render(app, app.view, kWidth, kHeight));
    expect_colour(pixel(r.picture(), 40, 30), 1.0, 0.0, 0.0, "the block in collision");
    expect_colour(pixel(r.picture(), 40, 45), 1.2 * 0.5, 1.2 * 0.25, 1.2 * 0.125, "the plate");
}

TEST(SoftwareRender, TransparentSolidBlendsOverWhatIsBehindIt) {
    AppState app;
    // Half transparent: half its lit colour, half the background.
    scene(app, {square(20, 0.0, false)}, {kOrange});
    app.machine.Elements[0].Transparence = 50;
    SoftwareRenderer r;
    ASSERT_TRUE(r.render(app, app.view, kWidth, kHeight));
    expect_colour(pixel(r.picture(), 40, 30), 0.5 * 1.2 * 0.5 + 0.5 * kBackground[0],
                  0.5 * 1.2 * 0.25 + 0.5 * kBackground[1], 0.5 * 1.2 * 0.125 + 0.5 * kBackground[2], "middle");
}

TEST(SoftwareRender, ToolPathShowsAsLinesHiddenBehindSolids) {
    const CouleurRVB green{0.0f, 1.0f, 0.0f};
    struct Case {
        const char* name;
        double from_x, to_x;
    };
    // Along X, under the block's top: column 40 from row 30 + 0.75·35 down to 30 − 0.75·35. A
    // path a million times longer than the picture is cut to it (drawing it whole would not end).
    const Case cases[] = {{"a path within the picture", -35.0, 35.0}, {"a path far beyond it", -1e9, 1e9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState app;
        scene(app, {box({-20, -20, -20}, {20, 20, 20})}, {kOrange});
        app.program_state.Voir_Parcours = true;
        app.program_state.Parcours_Outil = {{{c.from_x, 0, -30}, green}, {{c.to_x, 0, -30}, green}};
        SoftwareRenderer r;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(r.render(app, app.view, kWidth, kHeight));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        // X = −30 mm is row 52, beside the block; X = 0 is under it.
        expect_colour(pixel(r.picture(), 40, 52), 0.0, 1.0, 0.0, "the path beside the block");
        expect_colour(pixel(r.picture(), 40, 30), 1.2 * 0.5, 1.2 * 0.25, 1.2 * 0.125, "the block over the path");
        expect_background(pixel(r.picture(), 30, 52), "beside the path");
    }
}

TEST(SoftwareRender, SameSceneGivesTheSameBytesAfterAnotherPicture) {
    AppState app;
    scene(app, {box({-30, -40, -20}, {30, 40, -10}), box({-10, -10, -5}, {10, 10, 15})}, {kOrange, kBlue});
    app.view.Xm = 30.0f;
    app.view.Zm = 45.0f;
    SoftwareRenderer r;
    ASSERT_TRUE(r.render(app, app.view, kWidth, kHeight));
    const std::vector<std::uint8_t> first = r.picture().rgb;
    // A larger picture of another scene between the two leaves nothing behind.
    AppState other;
    scene(other, {box({-5, -5, -5}, {5, 5, 5})}, {kBlue});
    ASSERT_TRUE(r.render(other, other.view, 2 * kWidth, 2 * kHeight));
    ASSERT_TRUE(r.render(app, app.view, kWidth, kHeight));
    EXPECT_EQ(r.picture().rgb, first);
}

TEST(SoftwareRender, RefusesSidesBeyondTheLimitAndKeepsThePicture) {
    AppState app;
    scene(app, {box({-20, -20, -20}, {20, 20, 20})}, {kOrange});
    SoftwareRenderer r;
    ASSERT_TRUE(r.render(app, app.view, kWidth, kHeight));
    const std::vector<std::uint8_t> before = r.picture().rgb;
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{0, 10}, Case{10, 0}, Case{-4, 10}, Case{kMaxPictureSide + 1, 10},
                         Case{10, kMaxPictureSide + 1}, Case{1 << 30, 1 << 30}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_FALSE(r.render(app, app.view, c.width, c.height));
        EXPECT_EQ(r.picture().width, kWidth);
        EXPECT_EQ(r.picture().rgb, before);
    }
    // The largest side is taken.
    EXPECT_TRUE(r.render(app, app.view, kMaxPictureSide, 2));
    EXPECT_EQ(r.picture().rgb.size(), std::size_t{kMaxPictureSide} * 2 * 3);
}

}  // namespace
}  // namespace kestrel
