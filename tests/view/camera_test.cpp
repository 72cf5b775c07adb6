/*
 * Checks the camera maths (projection and view matrices, standard views, project/unproject round
 * trips, the pick matrix) and then the mouse handling built on it. `PlanPort` plays the GL widget:
 * each `draw_now` rebuilds `app.view.matrices` from the current `ViewState`, `depth_at` returns
 * the depth of a flat plane through the rotation centre, and `pick` returns whatever `hits` holds.
 * The fixture tests change `app.view`, call `port.draw_now()` so the stored matrices match, drive
 * the mouse functions, and then check the result by projecting points back to the window with
 * `a_l_ecran`. Any change to the view that is not followed by `draw_now` leaves those matrices
 * stale.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/catalogue.h"
#include "geometry/repere_programme.h"
#include "machine/machine_file.h"
#include "session/app_state.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "view/camera.h"

namespace kestrel {
namespace {

// Compares each component against an absolute tolerance, 1e-9 unless the caller loosens it.
void expect_point(const Vecteur3D& expected, const Vecteur3D& obtenu, double tol = 1e-9) {
    EXPECT_NEAR(expected.X, obtenu.X, tol);
    EXPECT_NEAR(expected.Y, obtenu.Y, tol);
    EXPECT_NEAR(expected.Z, obtenu.Z, tol);
}

// A direction as the camera turns it (no translation).
Vecteur3D direction_oeil(const ViewState& v, const Vecteur3D& d) {
    // Applying the camera to d and to the origin and then subtracting cancels the translation, so
    // only rotation and scaling remain. With a zoom of 0.5 the result is half as long, which the
    // standard-view cases rely on.
    const Matrice4x4 c = camera_matrix(v);
    return apply(c, d) - apply(c, {0, 0, 0});
}

// ---- Matrices -------------------------------------------------------------------------------

TEST(CameraProjection, ShorterSideSpansTwentyUnitsAndZeroSizeReadsAsOne) {
    // half_x and half_y are the half-extents, in view units, that must land on the normalised
    // corners (±1, ±1).
    struct Case {
        const char* name;
        int w, h;
        double half_x, half_y;
    };
    // Wide 800 × 600: the shorter side, 600, spans 20 units, so half_y = 10 and half_x = 10 × 800
    // / 600 ≈ 13.33. Zero height 640 × 0: the height is read as 1, so half_x = 10 × 640 / 1 =
    // 6400.
    const Case cases[] = {
        {"wide", 800, 600, 10.0 * 800 / 600, 10.0}, {"tall", 600, 800, 10.0, 10.0 * 800 / 600},
        {"square", 500, 500, 10.0, 10.0},           {"zero height", 640, 0, 6400.0, 10.0},
        {"zero width", 0, 480, 10.0, 4800.0},       {"nothing", 0, 0, 10.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrice4x4 p = projection_matrix(c.w, c.h);
        // The positive corner of the half-extents maps to (1, 1) and its mirror to (−1, −1), so
        // both the scale and the centring are checked.
        expect_point({1, 1, 0}, apply(p, {c.half_x, c.half_y, 0}), 1e-12);
        expect_point({-1, -1, 0}, apply(p, {-c.half_x, -c.half_y, 0}), 1e-12);
        // Depth runs from 1000 before the eye (near, −1) to 1000 behind it (far, +1).
        EXPECT_NEAR(apply(p, {0, 0, 1000}).Z, -1.0, 1e-12);
        EXPECT_NEAR(apply(p, {0, 0, -1000}).Z, 1.0, 1e-12);
    }
    // The zero-size rule is exact: a height of 0 yields the very same matrix as a height of 1.
    EXPECT_EQ(projection_matrix(640, 0), projection_matrix(640, 1));
}

TEST(CameraMatrices, ViewScalesThenTurnsXYZThenTranslates) {
    ViewState v;
    v.Zoom = 2;
    v.Xm = 90;
    v.Ym = 0;
    v.Zm = 0;
    v.PosX = 1;
    v.PosY = 2;
    v.PosZ = 3;
    // The origin: translated to (1, 2, 3); 90° about X gives (1, −3, 2); scaled (2, −6, 4); the look
    // from (0, 0, 1) with +X up takes (x, y, z) to (−y, x, z − 1): (6, 2, 3).
    expect_point({6, 2, 3}, apply(view_matrix(v), {0, 0, 0}), 1e-12);
    // camera_matrix leaves out the PosX/PosY/PosZ translation. Feeding it the already translated
    // point (1, 2, 3) reproduces view_matrix on the origin.
    expect_point({6, 2, 3}, apply(camera_matrix(v), {1, 2, 3}), 1e-12);

    // Zm turns first, then Ym: with (0, 90, −90) world +Y goes to +X, then to −Z.
    v.Xm = 0;
    v.Ym = 90;
    v.Zm = -90;
    // Zoom 1, so the turned direction keeps unit length and can be compared directly with (0, 0,
    // −1).
    v.Zoom = 1;
    expect_point({0, 0, -1}, direction_oeil(v, {0, 1, 0}), 1e-12);
}

TEST(CameraViews, StandardViewsTurnTheirAxisAlongTheLineOfSight) {
    struct Case {
        StandardView view;
        const char* titre;
        ViewAngles angles;
        Vecteur3D axis;
        double z_oeil;
    };
    // z_oeil is the sign of the eye-space z that the view's axis turns to. Multiplied by the zoom
    // of 0.5 set below, it gives the expected eye vector.
    const Case cases[] = {
        {StandardView::XPlus, "Vue X+", {0, 90, 0}, {1, 0, 0}, -1},
        {StandardView::YPlus, "Vue Y+", {0, 90, -90}, {0, 1, 0}, -1},
        {StandardView::ZPlus, "Vue Z+", {0, 0, 0}, {0, 0, 1}, 1},
        {StandardView::XMinus, "Vue X-", {180, 90, 0}, {1, 0, 0}, 1},
        {StandardView::YMinus, "Vue Y-", {180, 90, -90}, {0, 1, 0}, 1},
        {StandardView::ZMinus, "Vue Z-", {0, 180, 0}, {0, 0, 1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titre);
        EXPECT_EQ(standard_view_title(c.view), c.titre);
        EXPECT_EQ(standard_view_angles(c.view), c.angles);
        ViewState v;
        // A zoom other than 1 and a non-zero position show that apply_standard_view sets only the
        // three angles.
        v.Zoom = 0.5f;
        v.PosX = 7;
        v.PosY = -8;
        v.PosZ = 9;
        apply_standard_view(v, c.view);
        EXPECT_EQ((ViewAngles{v.Xm, v.Ym, v.Zm}), c.angles);
        // Zoom and position stay.
        EXPECT_EQ(current_view(v).Zoom, 0.5f);
        EXPECT_EQ((Vecteur3D{v.PosX, v.PosY, v.PosZ}), (Vecteur3D{7, -8, 9}));
        // The view's axis lies along the line of sight (z of the eye), the two others across it.
        expect_point({0, 0, c.z_oeil * 0.5}, direction_oeil(v, c.axis), 1e-12);
    }
    // From above, +X points up the screen and +Y to the left.
    ViewState v;
    v.Zoom = 1;
    apply_standard_view(v, StandardView::ZPlus);
    // ZPlus has angles (0, 0, 0), so this is the untouched look: world +X becomes eye +Y and world
    // +Y becomes eye −X.
    expect_point({0, 1, 0}, direction_oeil(v, {1, 0, 0}), 1e-12);
    expect_point({-1, 0, 0}, direction_oeil(v, {0, 1, 0}), 1e-12);
}

TEST(CameraMatrices, ProjectAndUnprojectAreInverse) {
    struct Case {
        const char* name;
        ViewState view;
        // cadre is the viewport as (x, y, width, height). The offset case checks that its origin
        // is honoured both ways.
        ViewportRect cadre;
    };
    std::vector<Case> cases;
    ViewState defaut;
    cases.push_back({"default view, wide window", defaut, {0, 0, 800, 600}});
    ViewState tourne;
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
        const Matrice4x4 m = view_matrix(c.view);
        // The projection is built from the case's own viewport size, as the viewport code does on
        // each frame.
        const Matrice4x4 p = projection_matrix(c.cadre.width, c.cadre.height);
        for (const Vecteur3D& q : points) {
            Vecteur3D window, retour;
            ASSERT_TRUE(project_point(q, m, p, c.cadre, window));
            ASSERT_TRUE(unproject_point(window.X, window.Y, window.Z, m, p, c.cadre, retour));
            // The view fields are floats and the window coordinates are pixel-sized, so the round
            // trip is checked to 1e-6 only.
            expect_point(q, retour, 1e-6);
        }
    }
    // Whatever the rotation, the rotation centre shows at the middle of the window, one unit
    // behind the eye: depth (1 + 1/1000) / 2.
    Vecteur3D centre;
    // The default ViewState has a zero position, so the rotation centre is the world origin here.
    ASSERT_TRUE(project_point({0, 0, 0}, view_matrix(defaut), projection_matrix(800, 600), {0, 0, 800, 600}, centre));
    expect_point({400, 300, 0.5005}, centre, 1e-9);
}

TEST(CameraMatrices, UnprojectRefusesASingularViewAndAnEmptyViewport) {
    ViewState v;
    v.Zoom = 0;  // every point collapses onto one
    const Vecteur3D garde{1, 2, 3};
    Vecteur3D point = garde;
    EXPECT_FALSE(unproject_point(10, 10, 0.5, view_matrix(v), projection_matrix(800, 600), {0, 0, 800, 600}, point));
    // On failure the output argument is left exactly as it was; it is not cleared.
    EXPECT_EQ(point, garde);
    v.Zoom = 1;
    // The viewport itself has zero height. It is refused even though projection_matrix would read
    // that height as 1.
    EXPECT_FALSE(unproject_point(10, 10, 0.5, view_matrix(v), projection_matrix(800, 0), {0, 0, 800, 0}, point));
    EXPECT_EQ(point, garde);
}

TEST(CameraMatrices, PickMatrixBlowsTheCursorPixelUpToTheWholeViewport) {
    const ViewportRect cadre{0, 0, 800, 600};
    const ViewState v;
    const Matrice4x4 m = view_matrix(v);
    const Matrice4x4 p = projection_matrix(800, 600);
    // The pick matrix is multiplied in front of the projection, so it acts on normalised
    // coordinates after p. The 1 × 1 box at (100, 50) is stretched to the whole 800 × 600
    // viewport.
    const Matrice4x4 pick = multiply(pick_matrix(100, 50, 1, 1, cadre), p);
    struct Case {
        double x, y;
        Vecteur3D expected;
    };
    // The pixel box centred on (100, 50): its centre goes to the middle, its corner to the corner.
    for (const Case& c :
         {Case{100, 50, {400, 300, 0.3}}, Case{100.5, 50.5, {800, 600, 0.3}}, Case{99.5, 50.5, {0, 600, 0.3}}}) {
        Vecteur3D q, window;
        // Unprojecting with the plain projection gives the point under each window position.
        // Projecting it with the pick projection sends the box centre (100, 50) to (400, 300) and
        // the corner (100.5, 50.5) to (800, 600). The depth 0.3 is unchanged because only x and y
        // are scaled.
        ASSERT_TRUE(unproject_point(c.x, c.y, 0.3, m, p, cadre, q));
        ASSERT_TRUE(project_point(q, m, pick, cadre, window));
        expect_point(c.expected, window, 1e-6);
    }
}

// ---- Application fixture ----------------------------------------------------------------------

// A stand-in for the GL widget: a window of 800 × 600 whose scene is one flat surface through the
// rotation centre, facing the eye; the machine base is 5 units along X from view coordinates.
class PlanPort : public GlViewPort {
public:
    // Draws once on construction, so the app's matrices are valid before any test touches the
    // mouse.
    explicit PlanPort(AppState& app) : app_(app) { draw_now(); }

    // Rebuilds every matrix the mouse code reads from the current `app_.view`, in the order
    // projection, view, world.
    void draw_now() override {
        ++frames;
        ViewMatrices& m = app_.view.matrices;
        m.viewport = {0, 0, width, height};
        m.projection = projection_matrix(width, height);
        m.view = view_matrix(app_.view);
        // The world matrix is view × translation(base), so a world point w shows at view point w +
        // base. With base (−5, 0, 0) this gives Point_Monde = Point_Vue − base, as the pan test
        // checks.
        m.world = multiply(m.view, translation_matrix(base));
        Vecteur3D centre;
        // The rotation centre (the origin before Pos is applied, hence camera_matrix) is
        // projected, and its window depth is kept as the depth of every pixel. If the projection
        // fails, the far depth 1 is used instead.
        depth_ = project_point({0, 0, 0}, camera_matrix(app_.view), m.projection, m.viewport, centre)
                     ? static_cast<float>(centre.Z)
                     : 1.0f;
    }
    // Records each coordinate asked for, so tests can check which pixel was read. `fond` forces
    // the far depth 1.
    float depth_at(int x, int y) override {
        lectures.push_back({x, y});
        return fond ? 1.0f : depth_;
    }
    // The cursor position is ignored: every pick returns the records placed in `hits`.
    std::vector<PickRecord> pick(int, int) override { return hits; }

    static constexpr int width = 800;
    static constexpr int height = 600;
    const Vecteur3D base{-5, 0, 0};
    bool fond = false;  // the cursor is over the background: far depth
    std::vector<PickRecord> hits;
    // The (x, y) pairs passed to depth_at, in call order.
    std::vector<std::pair<int, int>> lectures;
    // Counts draw_now calls, so a test can tell that a handler asked for a redraw.
    int frames = 0;

private:
    AppState& app_;
    float depth_ = 1.0f;
};

class CameraTest : public ::testing::Test {
protected:
    // French language and catalogue, so the texts checked below ("Vue X+", "Sélection Element N°",
    // "INFO VUE") come out in French.
    CameraTest() : app(ui) {
        app.user_settings.MYLangId = kLanguageFrench;
        app.catalogue = Charger_Catalogue(kLanguageFrench);
        // Three machine elements, with only 0 and 2 named and element 2 current. Element 1 and any
        // index past the end give an empty name in the status texts.
        app.machine.Elements.resize(3);
        app.machine.Elements[0].Nom = "Bati";
        app.machine.Elements[2].Nom = "Broche";
        app.machine.Element = 2;
    }

    // Where a point of view coordinates shows in the window now, y counted from the top.
    Vecteur3D a_l_ecran(const Vecteur3D& q) {
        const ViewMatrices& m = app.view.matrices;
        Vecteur3D f;
        // Uses m.view, which includes the position, so the argument is in view coordinates before
        // Pos is applied, like Point_Vue.
        EXPECT_TRUE(project_point(q, m.view, m.projection, m.viewport, f));
        // Window y is counted from the bottom. Flipping it with the viewport height of 600 turns a
        // window y of 290 into 310 from the top, matching the cursor coordinates the mouse
        // functions take.
        return {f.X, m.viewport.height - f.Y, f.Z};
    }
    Vecteur3D pos() const { return {app.view.PosX, app.view.PosY, app.view.PosZ}; }
    // One pixel in view units at the current zoom (the window's 600 pixels span 20 units).
    double pixel() const { return 20.0 / PlanPort::height / app.view.Zoom; }

    // One hit whose only name is the given one, with near and far depths 1000 and 2000. Names
    // decode to their value minus one, so pointer(1) picks element 0 and pointer(151) picks the +X
    // face arrow.
    void pointer(std::uint32_t name) { port.hits = {{{name}, 1000, 2000}}; }

    testing::RecordingUi ui;
    AppState app;
    // Members are built in declaration order: `app` needs `ui`, and `port` needs a finished `app`
    // because its constructor draws at once.
    PlanPort port{app};
};

// ---- Stored views and view information ----------------------------------------------------------

TEST_F(CameraTest, InfoVueClearsTheLogAndListsTheCamera) {
    // A line written beforehand, so the test can show that the information display removes it.
    Ecrire_Journal(app, "avant", LogKind::Error);
    app.view.Zoom = 0.0025f;
    app.view.Xm = 30;
    app.view.Ym = -12.5f;
    app.view.Zm = 45;
    app.view.PosX = 100;
    app.view.PosY = -1.5f;
    app.view.PosZ = 0;
    // Takes the ViewState explicitly, here the app's own view.
    show_view_info(app, app.view);
    const std::vector<std::pair<std::string, LogKind>> expected = {
        {"INFO VUE", LogKind::Neutral},  {"========", LogKind::Normal},    {"Zoom : 0.0025", LogKind::Normal},
        {"xm : 30", LogKind::Normal},    {"ym : -12.5", LogKind::Normal},  {"zm : 45", LogKind::Normal},
        {"PosX : 100", LogKind::Normal}, {"PosY : -1.5", LogKind::Normal}, {"PosZ : 0", LogKind::Normal},
    };
    // An exact line count proves the earlier "avant" line is gone and nothing else was added.
    ASSERT_EQ(app.message_log.lines().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(app.message_log.lines()[i].text, expected[i].first);
        EXPECT_EQ(app.message_log.lines()[i].type, expected[i].second);
    }
}

TEST_F(CameraTest, StoredViewsRoundTripThroughTheMachineFile) {
    testing::TempDir dir;
    app.machine_file = dir / "Fraiseuse.ini";
    // The Vue_Machine fields are Xm, Ym, Zm, Zoom, PosX, PosY, PosZ, in the order current_view
    // reports them.
    const Vue_Machine base{30, 0, 45, 0.001f, 12.5f, -3, 0.25f};
    const Vue_Machine detail{-90, 15.5f, 180, 0.04f, -250, 7, 1};
    const Vue_Machine derniere{0, 90, -90, 2.5f, 0, 0, -75};

    apply_view(app.view, base);
    // update_view_info both stores the view and shows it: the log then starts with the information
    // heading.
    ASSERT_TRUE(update_view_info(app, app.view, StoredView::Base));
    EXPECT_EQ(app.message_log.lines().front().text, "INFO VUE");
    apply_view(app.view, detail);
    ASSERT_TRUE(update_view_info(app, app.view, StoredView::Auxiliary));
    apply_view(app.view, derniere);
    // write_view stores without showing anything. Each stored view goes under its own suffix of
    // the same machine file.
    ASSERT_TRUE(write_view(app, app.view, StoredView::Last));
    // The copies the machine settings keep follow, so a rewrite of the whole file keeps them.
    EXPECT_EQ(app.machine_settings.base_view, base);
    EXPECT_EQ(app.machine_settings.auxiliary_view, detail);
    EXPECT_EQ(app.machine_settings.last_view, derniere);

    struct Case {
        StoredView v;
        const char* suffixe;
        Vue_Machine expected;
    };
    for (const Case& c : {Case{StoredView::Base, "_base", base}, Case{StoredView::Auxiliary, "_Auxiliaire", detail},
                          Case{StoredView::Last, "_Last", derniere}}) {
        SCOPED_TRACE(c.suffixe);
        EXPECT_EQ(stored_view_suffix(c.v), c.suffixe);
        // Read back straight from the file, independently of the in-memory copies checked above.
        EXPECT_EQ(read_machine_view(app.machine_file, c.suffixe), c.expected);
        // Every field is scrambled first, so the recall must set all seven fields to match.
        apply_view(app.view, {1, 2, 3, 4, 5, 6, 7});
        recall_view(app, app.view, c.v);
        EXPECT_EQ(current_view(app.view), c.expected);
    }
}

TEST_F(CameraTest, AViewNeverStoredTurnsAndCentresButKeepsTheZoom) {
    testing::TempDir dir;
    app.machine_file = dir / "Fraiseuse.ini";
    apply_view(app.view, {30, 0, 45, 0.002f, 12, 13, 14});
    // Only the Base view is written, so the Auxiliary section is absent from the file.
    ASSERT_TRUE(write_view(app, app.view, StoredView::Base));
    recall_view(app, app.view, StoredView::Auxiliary);
    // For the absent section, angles and position come back as zero and the zoom stays at its
    // current 0.002.
    EXPECT_EQ(current_view(app.view), (Vue_Machine{0, 0, 0, 0.002f, 0, 0, 0}));

    // No machine file: nothing to write to, and nothing read.
    app.machine_file.clear();
    EXPECT_FALSE(write_view(app, app.view, StoredView::Base));
}

TEST_F(CameraTest, CentringAndResetMoveTheTranslationOnly) {
    app.view.Point_Vue = {10, -20, 2.5};
    app.view.PosX = 1;
    // The position is set to minus Point_Vue; the earlier PosX of 1 is overwritten, not added to.
    centre_on_point(app.view);
    EXPECT_EQ(pos(), (Vecteur3D{-10, 20, -2.5}));
    // A redraw is needed so the stored matrices include the new position before projecting.
    port.draw_now();
    // The centred point now shows in the middle of the window.
    const Vecteur3D e = a_l_ecran({10, -20, 2.5});
    EXPECT_NEAR(e.X, 400, 1e-6);
    EXPECT_NEAR(e.Y, 300, 1e-6);
    reset_view_position(app.view);
    EXPECT_EQ(pos(), (Vecteur3D{0, 0, 0}));
    // The default Xm of 30 survives, so the reset touches the position alone.
    EXPECT_EQ(app.view.Xm, 30);
}

// ---- Picking and status texts ------------------------------------------------------------------

TEST_F(CameraTest, DecodesTheNearestNamedHit) {
    using E = PickRecord;
    struct Case {
        const char* name;
        std::vector<E> hits;
        std::int32_t object;
        int face;
        std::string bulle;
    };
    const std::string n = "Sélection Element N°";
    const Case cases[] = {
        {"no hit", {}, -1, 0, ""},
        {"one element", {E{{5}, 10, 20}}, 4, 0, n + "4"},
        {"the nearer is below 2^31, the farther above",
         {E{{9}, 0x90000000u, 0x90000001u}, E{{3}, 0x10000000u, 0x9FFFFFFFu}},
         2,
         0,
         n + "2"},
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
    // Decoding takes the named record with the smallest near depth, compared as unsigned 32-bit
    // values, so 0x80000010 beats 0xFFFFFF00 in either order. Its first name minus one is the
    // object. Records with no name are skipped. Names 151 to 156 are the six face arrows: their
    // objects 150 to 155 give faces 1 to 6 and no tooltip. The neighbours 150 and 157 are ordinary
    // elements.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PickResult r = decode_pick(app, c.hits);
        EXPECT_EQ(r.Objet_Pointe, c.object);
        EXPECT_EQ(r.Face_Selectionnee, c.face);
        EXPECT_EQ(r.tooltip, c.bulle);
    }
}

TEST_F(CameraTest, SelectionSetsThePickAndOnlyAnArrowSetsTheFace) {
    pointer(154);
    // Name 154 decodes to object 153, the fourth arrow, which is face −Y. The face is also copied
    // to the workpiece.
    EXPECT_EQ(Selection_Objet(app, app.view, port, 10, 10).Face_Selectionnee, kFaceMinusY);
    EXPECT_EQ(app.view.Objet_Pointe, 153);
    EXPECT_EQ(app.workpiece.Face_Selectionnee, kFaceMinusY);
    pointer(2);
    Selection_Objet(app, app.view, port, 10, 10);
    EXPECT_EQ(app.view.Objet_Pointe, 1);
    // Picking an ordinary element changes the picked object but leaves the selected face as it
    // was.
    EXPECT_EQ(app.workpiece.Face_Selectionnee, kFaceMinusY);
    port.hits.clear();
    Selection_Objet(app, app.view, port, 10, 10);
    // With no hit at all the picked object becomes −1.
    EXPECT_EQ(app.view.Objet_Pointe, -1);
}

TEST_F(CameraTest, StatusTextsNameWhatWasPicked) {
    app.user_settings.Format_Nombre = "0.000";
    // The number format "0.000" gives three decimals, so 1234.5678 is rounded to 1234.568.
    EXPECT_EQ(point_coordinates_text(app, {1.5, -2, 1234.5678}), "Coord Point X 1.500 Y -2.000 Z 1234.568");
    app.workpiece.Nom = "bloc";
    struct Case {
        std::int32_t object;
        const char* text;
    };
    // Names come from the machine elements for 0 to 2, and object 99 takes the workpiece name.
    // Indices with no name (1), past the end (3), 100, arrows and −1 print an empty name after the
    // number.
    for (const Case& c : {Case{0, "Element (0) Bati"}, Case{2, "Element (2) Broche"}, Case{1, "Element (1) "},
                          Case{3, "Element (3) "}, Case{99, "Element (99) bloc"}, Case{100, "Element (100) "},
                          Case{150, "Element (150) "}, Case{-1, "Element (-1) "}}) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(picked_element_text(app, c.object), c.text);
    }
}

// ---- Mouse ------------------------------------------------------------------------------------

TEST_F(CameraTest, BackgroundClickChangesNoPointAndPansNothing) {
    struct Case {
        const char* name;
        bool picked;
    };
    for (const Case c : {Case{"nothing picked", false}, Case{"picked, but the depth is far", true}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from a default view and redraws, so the previous case's state cannot
        // leak in.
        app.view = ViewState{};
        port.draw_now();
        app.view.Point_Vue = {1, 2, 3};
        app.view.Point_Monde = {4, 5, 6};
        port.hits.clear();
        if (c.picked) pointer(1);
        // Every depth read now returns far, as when the cursor is over the background.
        port.fond = true;
        const MouseResponse r = mouse_pressed(app, app.view, port, kButtonLeft, false, 400, 300);
        EXPECT_EQ(app.view.Point_Vue, (Vecteur3D{1, 2, 3}));
        EXPECT_EQ(app.view.Point_Monde, (Vecteur3D{4, 5, 6}));
        EXPECT_FALSE(app.view.world_point_valid);
        EXPECT_TRUE(r.coordinates_status.has_value());
        // The depth is read at the pixel under the cursor, its row counted from the bottom.
        ASSERT_FALSE(port.lectures.empty());
        // Row 299 is 600 − 1 − 300: the cursor's y from the top turned into a GL row from the
        // bottom.
        EXPECT_EQ(port.lectures.back(), (std::pair<int, int>{400, 299}));
        for (int x : {420, 500, 650}) mouse_moved(app, app.view, port, kButtonLeft, false, x, 260);
        EXPECT_EQ(pos(), (Vecteur3D{0, 0, 0}));
        // Releasing ends any press state before the next case.
        mouse_released(app, app.view, port, kButtonLeft, false, 650, 260);
    }
}

TEST_F(CameraTest, PanKeepsTheGrabbedPointUnderTheCursor) {
    // At zoom 0.01 one pixel is 20 / 600 / 0.01 ≈ 3.33 view units.
    app.view.Zoom = 0.01f;
    port.draw_now();
    // Name 1 decodes to element 0, whose name "Bati" appears in the status text.
    pointer(1);
    const MouseResponse r = mouse_pressed(app, app.view, port, kButtonLeft, false, 380, 310);
    ASSERT_TRUE(app.view.dragging_view);
    EXPECT_TRUE(drag_in_progress(app.view));
    EXPECT_EQ(r.tooltip, "Sélection Element N°0");
    EXPECT_EQ(r.element_status, "Element (0) Bati");
    const Vecteur3D saisi = app.view.Point_Vue;
    // The world point is the same point in the machine base frame.
    expect_point(saisi - port.base, app.view.Point_Monde, 1e-6);
    EXPECT_TRUE(app.view.world_point_valid);
    const Vecteur3D e0 = a_l_ecran(saisi);
    // The grabbed point lies under the cursor because the depth read at the cursor is that of the
    // scene plane.
    EXPECT_NEAR(e0.X, 380, 1e-3);
    EXPECT_NEAR(e0.Y, 310, 1e-3);

    for (const auto& [x, y] : {std::pair{420, 290}, std::pair{470, 250}, std::pair{300, 400}}) {
        SCOPED_TRACE(x);
        mouse_moved(app, app.view, port, kButtonLeft, false, x, y);
        const Vecteur3D e = a_l_ecran(saisi);
        // After every move the grabbed point is back under the new cursor position, to within 0.05
        // pixel.
        EXPECT_NEAR(e.X, x, 0.05);
        EXPECT_NEAR(e.Y, y, 0.05);
    }
    EXPECT_NE(pos(), (Vecteur3D{0, 0, 0}));
    mouse_released(app, app.view, port, kButtonLeft, false, 300, 400);
    EXPECT_FALSE(drag_in_progress(app.view));
}

TEST_F(CameraTest, PanStepOfTenThousandUnitsOrMoreIsIgnored) {
    app.view.Zoom = 0.0001f;  // a pixel is 333 units
    apply_standard_view(app.view, StandardView::ZPlus);
    port.draw_now();
    pointer(1);
    mouse_pressed(app, app.view, port, kButtonLeft, false, 375, 300);  // 8333 units off centre
    // The grab itself is accepted; only a step of 10000 units or more is refused.
    ASSERT_LT(length(app.view.Point_Vue), 10000);
    mouse_moved(app, app.view, port, kButtonLeft, false, 425, 300);  // a step of 16667
    EXPECT_EQ(pos(), (Vecteur3D{0, 0, 0}));
    // The grab point moved on, so the next small step pans: one pixel to the right is −Y here.
    mouse_moved(app, app.view, port, kButtonLeft, false, 426, 300);
    // One pixel is about 333 units here; a tolerance of 1 unit allows for float rounding at this
    // scale.
    EXPECT_NEAR(app.view.PosY, -pixel(), 1.0);
}

TEST_F(CameraTest, RightDragZoomsByTheFactorAndNeverBelowTheMinimum) {
    // Each move multiplies the zoom by 1 − factor going up and by 1 + factor going down, once per
    // event whatever its length.
    app.machine_settings.Facteur_zoom = 0.01f;
    mouse_pressed(app, app.view, port, kButtonRight, false, 400, 300);
    // A right press starts no view drag, only zooming.
    EXPECT_FALSE(app.view.dragging_view);
    mouse_moved(app, app.view, port, kButtonRight, false, 400, 290);  // up: out
    EXPECT_FLOAT_EQ(app.view.Zoom, 0.001f * 0.99f);
    mouse_moved(app, app.view, port, kButtonRight, false, 400, 295);  // down: in
    EXPECT_FLOAT_EQ(app.view.Zoom, 0.001f * 0.99f * 1.01f);

    // 0.99 raised to the 2000th power is far below any valid zoom, so the clamp at kMinZoom must
    // take over.
    for (int i = 0; i < 2000; ++i) mouse_moved(app, app.view, port, kButtonRight, false, 400, 294 - i);
    EXPECT_EQ(app.view.Zoom, kMinZoom);

    // A factor above 1 would make the zoom negative in one step.
    app.view.Zoom = 0.001f;
    app.machine_settings.Facteur_zoom = 1.5f;
    mouse_pressed(app, app.view, port, kButtonRight, false, 400, 300);
    mouse_moved(app, app.view, port, kButtonRight, false, 400, 100);
    // 1 − 1.5 = −0.5 would flip the sign of the zoom; the clamp catches that too.
    EXPECT_EQ(app.view.Zoom, kMinZoom);
}

TEST_F(CameraTest, ShiftDragTurnsByTheCursorCoordinate) {
    struct Case {
        const char* name;
        int bouton;
        int x, y;
        float dxm, dym, dzm;
    };
    // From (200, 200): the step is 0.005 × the new coordinate, its sign from the direction.
    const Case cases[] = {
        {"left, right", kButtonLeft, 210, 202, 0.005f * 210, 0, 0},
        {"left, left", kButtonLeft, 190, 198, -0.005f * 190, 0, 0},
        {"left, down", kButtonLeft, 201, 220, 0, -0.005f * 220, 0},
        {"left, up", kButtonLeft, 199, 180, 0, 0.005f * 180, 0},
        {"left, diagonal counts as vertical", kButtonLeft, 210, 210, 0, -0.005f * 210, 0},
        {"right, right", kButtonRight, 250, 200, 0, 0, 0.005f * 250},
        {"right, left", kButtonRight, 150, 230, 0, 0, -0.005f * 150},
    };
    // The dominant direction picks the angle. Horizontal left-button moves change Xm by ±0.005 ×
    // new x; vertical ones change Ym by −0.005 × new y going down and +0.005 × new y going up;
    // equal steps count as vertical. A right-button move changes Zm by ±0.005 × new x.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A default view starts at angles (30, 0, 45), the base that the expected values add to.
        app.view = ViewState{};
        port.draw_now();
        mouse_pressed(app, app.view, port, c.bouton, true, 200, 200);
        EXPECT_TRUE(rotation_marker_visible(app.view));
        const float zoom = app.view.Zoom;
        mouse_moved(app, app.view, port, c.bouton, true, c.x, c.y);
        EXPECT_FLOAT_EQ(app.view.Xm, 30 + c.dxm);
        EXPECT_FLOAT_EQ(app.view.Ym, 0 + c.dym);
        EXPECT_FLOAT_EQ(app.view.Zm, 45 + c.dzm);
        EXPECT_EQ(app.view.Zoom, zoom);
        // Turning neither zooms nor pans.
        EXPECT_EQ(pos(), (Vecteur3D{0, 0, 0}));
        mouse_released(app, app.view, port, c.bouton, true, c.x, c.y);
        EXPECT_FALSE(rotation_marker_visible(app.view));
    }
    // Switched on, the marker shows while no drag is in progress.
    toggle_rotation_point(app.view);
    EXPECT_TRUE(rotation_marker_visible(app.view));
    pointer(1);
    mouse_pressed(app, app.view, port, kButtonLeft, false, 200, 200);
    // A plain press on an element starts a drag, which hides the switched-on marker.
    EXPECT_FALSE(rotation_marker_visible(app.view));
}

TEST(CameraZoomWindow, FactorRule) {
    struct Case {
        const char* name;
        int M, N, O, P;
        std::optional<double> f;
    };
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
        // M × N is the drawn rectangle and O × P the viewport. When the rectangle's aspect is
        // within 0.2 of the viewport's, diagonals are compared: 800 × 600 against 400 × 300 gives
        // 1000 / 500 = 2. Otherwise heights or widths are compared: 600 / 400 = 1.5 and 800 / 400
        // = 2. A zero rectangle width or viewport width yields no factor.
        const std::optional<double> f = zoom_rectangle_factor(c.M, c.N, c.O, c.P);
        ASSERT_EQ(f.has_value(), c.f.has_value());
        if (f) {
            EXPECT_NEAR(*f, *c.f, 1e-12);
        }
    }
}

TEST_F(CameraTest, ZoomWindowCentresTheRectangleAndZoomsByItsFactor) {
    struct Case {
        const char* name;
        int x3, y3;
        double f;
    };
    // The corner (100, 100) with (300, 250) gives 200 × 150, the window's proportions, so the
    // factor is 1000 / 250 = 4. With (150, 500) it gives 50 × 400, tall, so the factor is 600 /
    // 400 = 1.5.
    for (const Case& c : {Case{"window proportions", 300, 250, 4.0}, Case{"tall and narrow", 150, 500, 1.5}}) {
        SCOPED_TRACE(c.name);
        app.view = ViewState{};
        port.draw_now();
        arm_zoom_window(app.view);
        pointer(1);
        // While armed, the first press only fixes the first corner; it starts no pan even though
        // an element is under the cursor.
        mouse_pressed(app, app.view, port, kButtonLeft, false, 100, 100);
        EXPECT_EQ(app.view.zoom_window, Fenetre_Zoom::FirstCorner);
        EXPECT_FALSE(drag_in_progress(app.view));
        // Moving with no button held drags out the rectangle, with corners listed clockwise from
        // the first one.
        mouse_moved(app, app.view, port, kButtonNone, false, c.x3, c.y3);
        const ZoomRectangle& r = app.view.zoom_rectangle;
        EXPECT_EQ(r.x, (std::array<int, 4>{100, c.x3, c.x3, 100}));
        EXPECT_EQ(r.y, (std::array<int, 4>{100, 100, c.y3, c.y3}));
        EXPECT_NEAR(r.factor, c.f, 1e-12);
        // The corners are drawn where the cursor put them.
        const Vecteur3D coin = a_l_ecran(r.corners[2]);
        EXPECT_NEAR(coin.X, c.x3, 1e-6);
        EXPECT_NEAR(coin.Y, c.y3, 1e-6);

        // The centre is taken before the second press, because that press moves the view.
        const Vecteur3D centre = midpoint(r.corners[0], r.corners[2]);
        const MouseResponse rep = mouse_pressed(app, app.view, port, kButtonLeft, false, c.x3, c.y3);
        // The response asks for the zoom-window button to be released, and the mode returns to
        // inactive.
        EXPECT_TRUE(rep.release_zoom_button);
        EXPECT_EQ(app.view.zoom_window, Fenetre_Zoom::Inactive);
        // What was drawn fills the view: the zoom is multiplied by the factor.
        EXPECT_FLOAT_EQ(app.view.Zoom, static_cast<float>(c.f) * 0.001f);
        const Vecteur3D e = a_l_ecran(centre);
        EXPECT_NEAR(e.X, 400, 1e-3);
        EXPECT_NEAR(e.Y, 300, 1e-3);
        mouse_released(app, app.view, port, kButtonLeft, false, c.x3, c.y3);
    }
}

TEST_F(CameraTest, WheelAndRightDragZoomAboutThePointUnderTheCursor) {
    struct Case {
        const char* name;
        int x, y;
        int delta;  // wheel units; 0: a right drag of 10 pixels down instead
    };
    const Case cases[] = {
        {"a notch in, off centre", 650, 120, 120},
        {"two notches out, low left", 90, 540, -240},
        {"a fine notch at the centre", 400, 300, 15},
        {"right drag down zooms in", 200, 400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.view = ViewState{};
        app.view.Zoom = 0.01f;
        app.view.PosX = 5;
        app.view.PosY = -3;
        app.view.PosZ = 2;
        port.draw_now();
        const ViewMatrices& m = app.view.matrices;
        Vecteur3D p;
        ASSERT_TRUE(unproject_point(c.x, m.viewport.height - c.y, 0.3, m.view, m.projection, m.viewport, p));
        if (c.delta != 0) {
            mouse_wheel(app.view, port, c.delta, c.x, c.y);
            // One notch is 120 wheel units: 120 multiplies the zoom by kWheelZoomStep, −240
            // divides it by the square, and 15 applies an eighth of a step.
            EXPECT_NEAR(app.view.Zoom, 0.01 * std::pow(kWheelZoomStep, c.delta / 120.0), 1e-7);
        } else {
            mouse_pressed(app, app.view, port, kButtonRight, false, c.x, c.y);
            // The cursor moves; the zoom keeps the point where the button went down.
            mouse_moved(app, app.view, port, kButtonRight, false, c.x, c.y + 10);
            // Moving down with the right button zooms in, so the zoom grows past 0.01.
            EXPECT_GT(app.view.Zoom, 0.01f);
        }
        // A redraw is needed before the point can be projected with the new zoom and position.
        port.draw_now();
        const Vecteur3D e = a_l_ecran(p);
        EXPECT_NEAR(e.X, c.x, 1e-2);
        EXPECT_NEAR(e.Y, c.y, 1e-2);
    }
}

TEST_F(CameraTest, FitViewFramesABoxWhateverTheRotations) {
    struct Case {
        const char* name;
        float Xm, Ym, Zm;
        Vecteur3D lo, hi;
    };
    const Case cases[] = {
        {"iso view of a tall machine", 30, 0, 45, {-400, -300, 0}, {600, 300, 2500}},
        {"top view of a flat table", 0, 0, 0, {0, 0, 0}, {2000, 800, 50}},
        {"tilted, far from the origin", 70, 20, -30, {9000, 9000, 9000}, {9100, 9050, 9400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.view = ViewState{};
        app.view.Xm = c.Xm;
        app.view.Ym = c.Ym;
        app.view.Zm = c.Zm;
        std::vector<Vecteur3D> corners;
        // Bits 0, 1 and 2 of k choose the high or low X, Y and Z, giving the eight box corners.
        for (int k = 0; k < 8; ++k)
            corners.push_back({(k & 1) ? c.hi.X : c.lo.X, (k & 2) ? c.hi.Y : c.lo.Y, (k & 4) ? c.hi.Z : c.lo.Z});
        // The fit is given the window size directly; the stored matrices are refreshed afterwards
        // by the redraw.
        fit_view(app.view, corners, PlanPort::width, PlanPort::height);
        port.draw_now();
        // Every corner on screen, and the box spans at least 85 % of the view one way.
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (int k = 0; k < 8; ++k) {
            const Vecteur3D e =
                a_l_ecran({(k & 1) ? c.hi.X : c.lo.X, (k & 2) ? c.hi.Y : c.lo.Y, (k & 4) ? c.hi.Z : c.lo.Z});
            x0 = std::min(x0, e.X), x1 = std::max(x1, e.X), y0 = std::min(y0, e.Y), y1 = std::max(y1, e.Y);
        }
        EXPECT_GE(x0, 0.0);
        EXPECT_LE(x1, PlanPort::width);
        EXPECT_GE(y0, 0.0);
        EXPECT_LE(y1, PlanPort::height);
        EXPECT_GT(std::max((x1 - x0) / PlanPort::width, (y1 - y0) / PlanPort::height), 0.85);
        // Centred.
        EXPECT_NEAR((x0 + x1) / 2, PlanPort::width / 2.0, 1.0);
        EXPECT_NEAR((y0 + y1) / 2, PlanPort::height / 2.0, 1.0);
    }
    // Nothing to frame changes nothing.
    const ViewState before = app.view;
    // An empty span of points leaves the view as it was.
    fit_view(app.view, std::span<const Vecteur3D>{}, PlanPort::width, PlanPort::height);
    EXPECT_EQ(app.view.Zoom, before.Zoom);
    EXPECT_EQ(app.view.PosX, before.PosX);
}

TEST_F(CameraTest, FaceArrowDragMovesTheWorkpieceAlongItsAxis) {
    struct Case {
        const char* name;
        bool g59;
    };
    for (const Case c : {Case{"program origin follows", true}, Case{"program origin stays", false}}) {
        SCOPED_TRACE(c.name);
        app.view = ViewState{};
        // At zoom 0.1 one pixel is 20 / 600 / 0.1 = 1/3 unit.
        app.view.Zoom = 0.1f;                                // three pixels to the unit
        apply_standard_view(app.view, StandardView::ZPlus);  // +X up the screen
        port.draw_now();
        app.workpiece.Origine_Piece = {10, 20, 30};
        app.program_state.Mode_G59 = c.g59;
        // The program frame starts at the origin with no rotation, so a change to it can only come
        // from the drag.
        set_program_frame(app.program_state.Origine_Programme, {0, 0, 0}, 0);
        pointer(151);  // the arrow of face +X

        mouse_pressed(app, app.view, port, kButtonLeft, false, 400, 300);
        EXPECT_EQ(app.workpiece.Face_Selectionnee, kFacePlusX);
        // Pressing on an arrow selects its face instead of starting a pan.
        EXPECT_FALSE(app.view.dragging_view);
        // Three pixels up is one unit along +X.
        MouseResponse r = mouse_moved(app, app.view, port, kButtonLeft, false, 400, 297);
        EXPECT_TRUE(r.workpiece_origin_changed);
        expect_point({11, 20, 30}, app.workpiece.Origine_Piece, 1e-3);
        // 400 pixels is 133 units in one move: ignored.
        r = mouse_moved(app, app.view, port, kButtonLeft, false, 400, -103);
        EXPECT_FALSE(r.workpiece_origin_changed);
        expect_point({11, 20, 30}, app.workpiece.Origine_Piece, 1e-3);
        EXPECT_EQ(pos(), (Vecteur3D{0, 0, 0}));

        // The release reports the change and clears the face. The program origin's X follows the
        // workpiece to 11 only in G59 mode.
        r = mouse_released(app, app.view, port, kButtonLeft, false, 400, -103);
        EXPECT_TRUE(r.workpiece_origin_changed);
        EXPECT_EQ(app.workpiece.Face_Selectionnee, kFaceNone);
        EXPECT_NEAR(app.program_state.Origine_Programme.origin.X, c.g59 ? 11.0 : 0.0, 1e-3);
    }
}

TEST_F(CameraTest, AClickWhileMeasuringMarksTheWorkpieceByItsPickName) {
    // Alignment mode makes each click record a measure point.
    toggle_alignment_mode(app.workpiece_environment(), app.workpiece);
    pointer(kWorkpieceMeshNumber);  // the workpiece
    mouse_pressed(app, app.view, port, kButtonLeft, false, 390, 280);
    mouse_released(app, app.view, port, kButtonLeft, false, 390, 280);
    EXPECT_EQ(app.workpiece.measure.picked_object_2, kWorkpieceObject);
    // The first click stores its world point as point 2.
    expect_point(app.view.Point_Monde, app.workpiece.measure.Point_Mesure_2);

    pointer(101);  // the grid, which decodes as 100
    mouse_pressed(app, app.view, port, kButtonLeft, false, 420, 330);
    EXPECT_EQ(app.view.Objet_Pointe, 100);
    EXPECT_EQ(app.workpiece.measure.picked_object_1, kWorkpieceObject);
    // The second click shifts the earlier workpiece point to slot 1 and stores the grid point,
    // object 100, as the new point 2.
    EXPECT_NE(app.workpiece.measure.picked_object_2, kWorkpieceObject);
    // From the point on the workpiece to the other one.
    expect_point(app.workpiece.measure.Point_Mesure_2 - app.workpiece.measure.Point_Mesure_1,
                 app.workpiece.measure.Ecart_Mesure);
    // A completed pair makes the measure visible.
    EXPECT_TRUE(app.workpiece.measure.Mesure_Visible);
}

TEST_F(CameraTest, DoubleClickCentresTheClickedPoint) {
    app.view.Zoom = 0.01f;
    port.draw_now();
    pointer(1);
    mouse_pressed(app, app.view, port, kButtonLeft, false, 250, 120);
    mouse_released(app, app.view, port, kButtonLeft, false, 250, 120);
    // The click leaves the point under the cursor in Point_Vue, which the double click then uses.
    const Vecteur3D clique = app.view.Point_Vue;
    const int frames = port.frames;
    mouse_double_clicked(app, app.view, port);
    // The double click redraws by itself, so the matrices read below already hold the new
    // position.
    EXPECT_GT(port.frames, frames);
    const Vecteur3D e = a_l_ecran(clique);
    EXPECT_NEAR(e.X, 400, 0.05);
    EXPECT_NEAR(e.Y, 300, 0.05);
}

}  // namespace
}  // namespace kestrel
