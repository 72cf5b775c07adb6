// The 3D view drawn for real (Mesa under Xvfb) and read back: a box element, a workpiece, the
// grid, render modes, collided red, picking, the screen copy, uploads kept to what changed.

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>

#include "collision/piece.h"
#include "gui/scene_view.h"
#include "machine/kinematics.h"
#include "session/app_state.h"
#include "simulation/charger_machine.h"
#include "view/camera.h"

using namespace kestrel;
using kestrel::gui::SceneView;

namespace {

// A closed box of 12 facets from `bottom` to `top`, normals outwards.
Maillage box(const Vecteur3D& bottom, const Vecteur3D& top) {
    Maillage m;
    m.Vertex.clear();
    m.Normales.clear();
    const auto p = [&](int i) {
        return Vecteur3D{(i & 1) ? top.X : bottom.X, (i & 2) ? top.Y : bottom.Y, (i & 4) ? top.Z : bottom.Z};
    };
    const auto face = [&](int a, int b, int c, int d, Vecteur3D n) {
        for (int t : {a, b, c, a, c, d}) m.Vertex.push_back(p(t));
        m.Normales.push_back(n);
        m.Normales.push_back(n);
    };
    face(0, 2, 3, 1, {0, 0, -1});
    face(4, 5, 7, 6, {0, 0, 1});
    face(0, 1, 5, 4, {0, -1, 0});
    face(2, 6, 7, 3, {0, 1, 0});
    face(0, 4, 6, 2, {-1, 0, 0});
    face(1, 3, 7, 5, {1, 0, 0});
    m.NbFacettes = 12;
    m.NbVertex = 36;
    m.Vertex.push_back({});
    m.Normales.push_back({});
    return m;
}

QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

bool proche(const QColor& c, int r, int g, int b, int tolerance = 12) {
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

QString text(const QColor& c) { return QString("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

}  // namespace

class SceneViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void box_is_drawn_in_its_colour_and_red_after_a_collision();
    void render_modes_and_grid_switch();
    void picking_names_elements_workpiece_and_face_arrows();
    void standard_views_turn_the_scene();
    void meshes_are_uploaded_once_and_the_path_by_appending();
    void screen_copy_writes_a_jpeg();
    void demo_machines_in_three_render_modes();
    void highlighted_frame_is_drawn_with_its_name();
    void zoom_to_fit_frames_every_demo_machine();
    void wheel_zooms_about_the_point_under_the_cursor();

private:
    void draw();
    // A demo machine of the samples, loaded into a fresh state and shown in a 640 × 400 view.
    void show_demo_machine(const char* name);
    bool red_near(int x, int y) const {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (proche(image_.pixelColor(x + dx, y + dy), 255, 0, 0, 30)) return true;
        return false;
    }

    std::unique_ptr<AppState> app_;
    std::unique_ptr<SceneView> view_;
    QImage image_;
};

// One fixed element: a 100 mm blue box standing on the origin, seen from above (+X up on the
// screen, +Y to the left), 100 mm spanning 10 of the 20 units of the window's height.
void SceneViewTest::init() {
    app_ = std::make_unique<AppState>();
    Definition_Machine& m = app_->machine;
    m.Elements.resize(1);
    Element_Machine& e = m.Elements[0];
    e.Numero = 1;
    e.Visible = 1;
    e.Maillage = box({-50, -50, 0}, {50, 50, 100});
    e.Couleur = {0.0f, 0.0f, 1.0f};
    e.Vecteur = {0, 0, 1};
    m.Element = 0;
    m.Element_Fixe = 0;
    m.Element_Pilote = 0;
    Placer_Elements(m, app_->kinematics);
    ++app_->machine_generation;
    app_->machine_settings.GrilleX = 0;
    app_->machine_settings.GrilleY = 0;
    app_->machine_settings.PasGrille = 0;
    ViewState& v = app_->view;
    v.Xm = v.Ym = v.Zm = 0.0f;
    v.Zoom = 0.1f;
    v.show_frame = false;

    view_ = std::make_unique<SceneView>(*app_);
    view_->resize(400, 400);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void SceneViewTest::cleanup() {
    view_.reset();
    app_.reset();
}

void SceneViewTest::show_demo_machine(const char* name) {
    const std::filesystem::path echantillons = KESTREL_SAMPLES_DIR;
    app_ = std::make_unique<AppState>();
    app_->home = echantillons;
    const std::filesystem::path folder = echantillons / "Machine_def" / name;
    MachineLoadOptions options;
    options.write_version = false;
    Charger_Machine(*app_, 0, folder, folder / (std::string(name) + ".dat"), options);
    QVERIFY(app_->machine.Elements.size() > 2);
    view_ = std::make_unique<SceneView>(*app_);
    view_->resize(640, 400);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void SceneViewTest::draw() {
    view_->update();
    image_ = view_->capture();
    QVERIFY(!image_.isNull());
    if (qEnvironmentVariableIsSet("KESTREL_IMAGES_VUE")) {
        static int n = 0;
        image_.save(QString("%1/vue_%2.png").arg(qEnvironmentVariable("KESTREL_IMAGES_VUE")).arg(n++));
    }
}

void SceneViewTest::box_is_drawn_in_its_colour_and_red_after_a_collision() {
    draw();
    // The top face faces the first light: its colour at full strength.
    QVERIFY2(proche(pixel(image_, 200, 200), 0, 0, 255), qPrintable(text(pixel(image_, 200, 200))));
    // Outside the box: the background grey.
    QVERIFY2(proche(pixel(image_, 10, 10), 128, 128, 128), qPrintable(text(pixel(image_, 10, 10))));

    app_->collision.element_red[0] = true;
    draw();
    QVERIFY2(proche(pixel(image_, 200, 200), 255, 0, 0), qPrintable(text(pixel(image_, 200, 200))));

    // A transparency of 40: the grey background shows through the blue.
    app_->collision.element_red[0] = false;
    app_->machine.Elements[0].Transparence = 40;
    draw();
    const QColor c = pixel(image_, 200, 200);
    QVERIFY2(c.red() > 20 && c.red() < 110 && c.red() == c.green() && c.blue() > 150 && c.blue() < 250,
             qPrintable(text(c)));
}

void SceneViewTest::render_modes_and_grid_switch() {
    // A point on the top face away from its diagonal (from pixel 100,100 to 300,300 or its mirror).
    const int x = 200, y = 150;
    draw();
    QVERIFY(proche(pixel(image_, x, y), 0, 0, 255));
    app_->view.Mode_Rendu = kRenderWireframe;
    draw();
    QVERIFY2(proche(pixel(image_, x, y), 128, 128, 128), qPrintable(text(pixel(image_, x, y))));
    // Outlines: the edge of the box is drawn (pixel row 100 is its +X edge, x = 50 mm).
    bool bord = false;
    for (int yy = 98; yy <= 102; ++yy) bord = bord || !proche(pixel(image_, x, yy), 128, 128, 128, 4);
    QVERIFY(bord);

    // Filled with black outlines: the face is blue, its edges dark.
    app_->view.Mode_Rendu = kRenderHiddenLines;
    draw();
    QVERIFY(proche(pixel(image_, x, y), 0, 0, 255));
    bool noir = false;
    for (int yy = 98; yy <= 102; ++yy) noir = noir || proche(pixel(image_, x, yy), 0, 0, 0, 30);
    QVERIFY(noir);
    // Only the edges of the solid: the diagonal that splits the flat top face in two facets is
    // not drawn (both diagonals cross the face's centre).
    for (int d = -3; d <= 3; ++d) {
        QVERIFY2(proche(pixel(image_, 200 + d, 200 + d), 0, 0, 255), qPrintable(text(pixel(image_, 200 + d, 200 + d))));
        QVERIFY2(proche(pixel(image_, 200 + d, 200 - d), 0, 0, 255), qPrintable(text(pixel(image_, 200 + d, 200 - d))));
    }

    // The grid: lines every 10 cells of 10 mm; the line x = 0 crosses the screen's middle row (on
    // the right: the axes marker's Y arrow covers it on the left).
    app_->view.Mode_Rendu = kRenderShaded;
    app_->machine.Elements[0].Visible = 0;
    app_->machine_settings.GrilleX = 30;
    app_->machine_settings.GrilleY = 30;
    app_->machine_settings.PasGrille = 10;
    app_->view.show_frame = true;
    draw();
    bool line = false;
    for (int yy = 198; yy <= 202; ++yy) line = line || proche(pixel(image_, 350, yy), 0, 0, 0, 30);
    QVERIFY(line);
    app_->view.show_frame = false;
    draw();
    for (int yy = 198; yy <= 202; ++yy) QVERIFY(proche(pixel(image_, 350, yy), 128, 128, 128));
}

void SceneViewTest::picking_names_elements_workpiece_and_face_arrows() {
    // A workpiece beside the box: a 30 mm cube at X 75 (above the box on the screen, 2 pixels a
    // millimetre).
    Piece& p = app_->workpiece;
    p.Maillage = box({-15, -15, 0}, {15, 15, 30});
    p.Piece_Chargee = true;
    p.Visible = 1;
    p.Couleur = {0.8f, 0.8f, 0.0f};
    p.Origine_Piece = {75, 0, 0};
    p.Placement = workpiece_placement(p);
    p.Boites = Boites(2);
    p.Boites[0].Centre = {0, 0, 15};
    p.Boites[0].DemiTailles[0] = p.Boites[0].DemiTailles[1] = p.Boites[0].DemiTailles[2] = 15;
    ++p.mesh_revision;
    draw();

    QCOMPARE(view_->under_cursor(200, 200).name, 1);
    // Up on the screen is +X: X 75 mm is 150 pixels above the centre.
    QCOMPARE(view_->under_cursor(200, 50).name, static_cast<int>(kWorkpieceMeshNumber));
    const SceneView::CursorHit fond = view_->under_cursor(10, 390);
    QCOMPARE(fond.name, 0);
    QCOMPARE(fond.depth, 1.0f);

    // Through the camera's rules: the element index and the decoded workpiece.
    QCOMPARE(Selection_Objet(*app_, app_->view, *view_, 200, 200).Objet_Pointe, 0);
    QCOMPARE(Selection_Objet(*app_, app_->view, *view_, 200, 50).Objet_Pointe, kPickedWorkpiece);

    // With a face selected the box shows its arrows; the +Z arrow points at the viewer from the
    // top face's centre and picks as face 5.
    p.Face_Selectionnee = kFacePlusZ;
    app_->machine_settings.PasGrille = 10;
    draw();
    QCOMPARE(view_->under_cursor(200, 50).name, kFaceArrowsName + kFacePlusZ);
    p.Face_Selectionnee = kFaceMinusX;
    draw();
    const PickResult r = Selection_Objet(*app_, app_->view, *view_, 200, 50);
    QCOMPARE(r.Objet_Pointe, kPickedFaceArrow + kFacePlusZ - 1);
    QCOMPARE(app_->workpiece.Face_Selectionnee, kFacePlusZ);
    QVERIFY(view_->last_pick_ms() > 0.0);
}

void SceneViewTest::standard_views_turn_the_scene() {
    // From Z+ the box (standing on Z 0, 100 high) is centred; from X+ its height runs from the
    // screen's middle to its top.
    apply_standard_view(app_->view, StandardView::XPlus);
    draw();
    int top = -1, bottom = -1;
    for (int y = 0; y < 400; ++y) {
        if (proche(pixel(image_, 200, y), 128, 128, 128, 4)) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    QVERIFY(top >= 0);
    // 100 mm at zoom 0.1 is 10 units of 20 over 400 pixels: 200 pixels.
    QVERIFY2(top <= 2 && std::abs(bottom - 199) <= 2, qPrintable(QString("%1 .. %2").arg(top).arg(bottom)));
}

void SceneViewTest::meshes_are_uploaded_once_and_the_path_by_appending() {
    draw();
    draw();
    QCOMPARE(view_->upload_count(1), 1);
    // A collision colours by the draw call, not by uploading again.
    app_->collision.element_red[0] = true;
    draw();
    QCOMPARE(view_->upload_count(1), 1);
    // A machine load uploads again.
    ++app_->machine_generation;
    draw();
    QCOMPARE(view_->upload_count(1), 2);

    // The path: one upload per frame that has new points; a reset starts again.
    ProgramState& prog = app_->program_state;
    // Above the box on the screen (X 60 .. 90 mm is rows 80 .. 20), where the background shows.
    prog.Parcours_Outil.push_back({{60, 0, 200}, {1, 0, 0}});
    prog.Parcours_Outil.push_back({{90, 0, 200}, {1, 0, 0}});
    draw();
    const int apres_deux = view_->upload_count(kPathMesh);
    draw();
    QCOMPARE(view_->upload_count(kPathMesh), apres_deux);
    QVERIFY(red_near(200, 50));
    prog.Parcours_Outil.push_back({{90, 50, 200}, {1, 0, 0}});
    draw();
    QCOMPARE(view_->upload_count(kPathMesh), apres_deux + 1);
    QVERIFY(red_near(150, 20));
    prog.clear_paths();
    prog.Parcours_Outil.push_back({{0, 0, 200}, {0, 1, 0}});
    prog.Parcours_Outil.push_back({{0, 60, 200}, {0, 1, 0}});
    prog.Parcours_Outil.push_back({{0, 60, 200}, {0, 1, 0}});
    draw();
    // The old red segments are gone although the path has as many points as before.
    QVERIFY(!red_near(200, 50));
    QVERIFY(!red_near(150, 20));
}

void SceneViewTest::screen_copy_writes_a_jpeg() {
    QTemporaryDir folder;
    const std::filesystem::path path = std::filesystem::path(folder.path().toStdString()) / "CopieEcran.jpg";
    std::ofstream(path) << "old";
    QVERIFY(view_->save_jpeg(path, 75));
    QImage lue(QString::fromStdString(path.string()));
    QCOMPARE(lue.size(), QSize(400, 400));
    QVERIFY(proche(lue.pixelColor(200, 200), 0, 0, 255, 20));
    // A file that cannot be written is refused, nothing thrown.
    QVERIFY(!view_->save_jpeg(std::filesystem::path(folder.path().toStdString()) / "absent" / "x.jpg", 75));
}

// Each demo machine at its base view, shaded, with hidden lines and in wireframe: most of the
// machine shows (not the background), wireframe shows less colour than shaded. The pictures go to
// $KESTREL_IMAGES_VUE when set, to be looked at.
void SceneViewTest::demo_machines_in_three_render_modes() {
    for (const char* name : {"Centre_3X", "Portique_5X", "Montant_Mandrin"}) {
        show_demo_machine(name);
        int couverts[4] = {};
        for (const int mode : {kRenderShaded, kRenderHiddenLines, kRenderWireframe}) {
            app_->view.Mode_Rendu = mode;
            draw();
            // The machine file gives the background; the corner shows it.
            const QColor fond = image_.pixelColor(0, 0);
            int n = 0;
            for (int y = 0; y < image_.height(); y += 2)
                for (int x = 0; x < image_.width(); x += 2)
                    if (!proche(image_.pixelColor(x, y), fond.red(), fond.green(), fond.blue(), 3)) ++n;
            couverts[mode] = n;
            if (qEnvironmentVariableIsSet("KESTREL_IMAGES_VUE"))
                image_.save(
                    QString("%1/%2_mode%3.png").arg(qEnvironmentVariable("KESTREL_IMAGES_VUE"), name).arg(mode));
        }
        QVERIFY2(couverts[kRenderShaded] > 640 * 400 / 4 / 20, name);
        QVERIFY2(couverts[kRenderWireframe] < couverts[kRenderShaded], name);
    }
}

void SceneViewTest::highlighted_frame_is_drawn_with_its_name() {
    Definition_Machine& m = app_->machine;
    m.Reperes.push_back({"Bloc sur la table", 20, 20, 100, 0});
    const auto orange = [&] {
        int n = 0;
        for (int y = 0; y < image_.height(); ++y)
            for (int x = 0; x < image_.width(); ++x) n += proche(pixel(image_, x, y), 230, 120, 0, 40) ? 1 : 0;
        return n;
    };
    draw();
    QCOMPARE(orange(), 0);
    view_->set_highlighted_frame(1);
    draw();
    QVERIFY(orange() > 40);  // the ring, the cross and the name
    view_->set_highlighted_frame(0);
    draw();
    QCOMPARE(orange(), 0);
}

void SceneViewTest::zoom_to_fit_frames_every_demo_machine() {
    for (const char* name : {"Centre_3X", "Portique_5X", "Montant_Mandrin"}) {
        show_demo_machine(name);
        // Far away and off to the side first: the fit must bring it back whatever the start.
        app_->view.Zoom = 0.00005f;
        app_->view.PosX = 5000;
        view_->fit_all();
        draw();
        const QColor fond = image_.pixelColor(0, 0);
        int x0 = image_.width(), x1 = -1, y0 = image_.height(), y1 = -1;
        for (int y = 0; y < image_.height(); ++y)
            for (int x = 0; x < image_.width(); ++x)
                if (!proche(image_.pixelColor(x, y), fond.red(), fond.green(), fond.blue(), 3)) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        // All of the machine is in the view, and it fills most of it one way.
        QVERIFY2(x0 > 1 && y0 > 1 && x1 < image_.width() - 2 && y1 < image_.height() - 2, name);
        QVERIFY2(x1 - x0 > image_.width() * 0.6 || y1 - y0 > image_.height() * 0.6, name);
    }
}

void SceneViewTest::wheel_zooms_about_the_point_under_the_cursor() {
    draw();
    const ViewMatrices before = app_->view.matrices;
    const QPoint at(300, 120);
    Vecteur3D p;
    QVERIFY(unproject_point(at.x(), before.viewport.height - at.y(), 0.5, before.view, before.projection,
                            before.viewport, p));
    const float zoom = app_->view.Zoom;
    QWheelEvent wheel(QPointF(at), view_->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view_.get(), &wheel);
    draw();
    QVERIFY(app_->view.Zoom > zoom * 1.3f);
    const ViewMatrices& after = app_->view.matrices;
    Vecteur3D e;
    QVERIFY(project_point(p, after.view, after.projection, after.viewport, e));
    QVERIFY(std::abs(e.X - at.x()) < 0.5);
    QVERIFY(std::abs(after.viewport.height - e.Y - at.y()) < 0.5);
}

int main(int argc, char** argv) {
    kestrel::gui::prepare_opengl_format();
    QApplication application(argc, argv);
    SceneViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "scene_view_test.moc"
