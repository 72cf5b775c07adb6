// Drawing in the profile editor with the mouse: lines snapped to ends, crossings and the grid,
// polylines ended by the right button, Escape, box selection with Ctrl and Ctrl+Shift, "Limiter",
// deleting, undo and redo, the layer tree; splines, ellipses and dimensions; the mirror, rotation,
// move and explode buttons and the selection buttons.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <cmath>

#include "base/catalogue.h"
#include "drafting/box_selection.h"
#include "gui/form_def_profil.h"
#include "gui/qt_text.h"
#include "session/app_state.h"
#include "toollib/bibliotheque_outils.h"

using namespace kestrel;
using namespace kestrel::gui;
using drafting::DrawCommand;

namespace {

QPoint at(ProfileCanvas* c, double x, double y) { return c->to_screen(x, y).toPoint(); }

void click(ProfileCanvas* c, double x, double y, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseMove(c, at(c, x, y));
    QTest::mousePress(c, b, Qt::NoModifier, at(c, x, y));
    QTest::mouseRelease(c, b, Qt::NoModifier, at(c, x, y));
}

void drag(ProfileCanvas* c, double x1, double y1, double x2, double y2, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::mousePress(c, Qt::LeftButton, m, at(c, x1, y1));
    QTest::mouseMove(c, at(c, x2, y2));
    QTest::mouseRelease(c, Qt::LeftButton, m, at(c, x2, y2));
}

bool near(const drafting::Point& p, double x, double y, double eps = 1e-3) {
    return std::abs(p.X - x) <= eps && std::abs(p.Y - y) <= eps;
}

}  // namespace

class ProfileDrawingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lines_snap_to_ends_crossings_and_the_grid();
    void polyline_ends_on_right_button_and_escape_cancels();
    void box_selection_replaces_adds_and_removes();
    void trim_delete_and_undo();
    void layer_tree_shows_one_layer();
    void mirror_then_undo_then_redo();
    void rotation_and_move_refuse_bad_values();
    void explode_and_selection_buttons();
    void spline_ellipse_and_dimension_by_clicks();
    void right_button_finishes_a_half_drawn_arc();

private:
    AppState app_;
    Cutter cutter_;
    drafting::ProfileBuildState state_;
    FormDefProfil* editor_ = nullptr;
    ProfileCanvas* c_ = nullptr;
};

void ProfileDrawingTest::init() {
    app_.catalogue = Charger_Catalogue(kLanguageFrench);
    editor_ = new FormDefProfil(app_, nullptr, &cutter_, state_);
    editor_->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor_));
    c_ = editor_->canvas();
    // An empty drawing shows at 4 pixels a unit: 8 pixels of snap reach are 2 units.
    QCOMPARE(c_->scale(), 4.0);
}

void ProfileDrawingTest::cleanup() {
    delete editor_;
    editor_ = nullptr;
}

void ProfileDrawingTest::lines_snap_to_ends_crossings_and_the_grid() {
    editor_->start_command(DrawCommand::Line);
    click(c_, 0, 0);
    click(c_, 20, 0);
    QCOMPARE(editor_->drawing().lines.size(), std::size_t{1});
    QVERIFY(c_->snap_points().size() >= 3);  // its ends and its middle

    // Clicks land on whole pixels (a quarter unit here): the snapped points are compared with
    // the first line as drawn.
    const drafting::Line first = editor_->drawing().lines[0];
    QVERIFY(near(first.end, 20, 0, 0.2));
    // A click 1.5 units from the end starts the next line on it; the middle snaps too.
    click(c_, 21, 1);
    click(c_, 10.6, -0.9);
    QCOMPARE(editor_->drawing().lines.size(), std::size_t{2});
    QVERIFY(near(editor_->drawing().lines[1].start, first.end.X, first.end.Y));
    QVERIFY(near(editor_->drawing().lines[1].end, (first.start.X + first.end.X) / 2, first.start.Y));

    // A vertical line across the first: with the intersection snap, a click near the crossing
    // lands on it (the middles of both lines are farther away).
    click(c_, 5, -10);
    click(c_, 5, 10);
    editor_->findChild<QCheckBox*>("AccrocheFinMilieu")->setChecked(false);
    editor_->findChild<QCheckBox*>("AccrocheIntersection")->setChecked(true);
    const drafting::Line across = editor_->drawing().lines[2];
    click(c_, 5.8, 0.7);
    click(c_, 5, 30);
    QVERIFY(near(editor_->drawing().lines.back().start, across.start.X, first.start.Y));

    // The grid snap with steps of 1: (2.7, -3.2) lands on (3, -3), far from every snap point.
    editor_->findChild<QCheckBox*>("AccrocheIntersection")->setChecked(false);
    editor_->findChild<QCheckBox*>("AccrocheGrille")->setChecked(true);
    click(c_, 32.7, -13.2);
    click(c_, 40.2, -20.1);
    QVERIFY(near(editor_->drawing().lines.back().start, 33, -13));
    QVERIFY(near(editor_->drawing().lines.back().end, 40, -20));
    // A step of 2 typed in the boxes takes over; a step that is not a number keeps the last one.
    auto* gx = editor_->findChild<QLineEdit*>("txtGridX");
    gx->setText("2");
    emit gx->editingFinished();
    gx->setText("abc");
    emit gx->editingFinished();
    QCOMPARE(gx->text(), QString("2"));
    QCOMPARE(c_->settings().grid_step.x, 2.0);
}

void ProfileDrawingTest::polyline_ends_on_right_button_and_escape_cancels() {
    editor_->start_command(DrawCommand::PolyLine);
    click(c_, 0, 0);
    click(c_, 10, 0);
    QVERIFY(c_->construction().under_way());
    // Escape drops it, and does not close the editor.
    QTest::keyClick(editor_, Qt::Key_Escape);
    QVERIFY(!c_->construction().under_way());
    QVERIFY(editor_->isVisible());
    QVERIFY(editor_->drawing().polylines.empty());
    QVERIFY(app_.Demande_Arret);
    app_.Demande_Arret = false;

    click(c_, 0, 0);
    click(c_, 10, 0);
    click(c_, 10, 10);
    click(c_, 30, 30, Qt::RightButton);
    QCOMPARE(editor_->drawing().polylines.size(), std::size_t{1});
    QCOMPARE(editor_->drawing().polylines[0].vertices.size(), std::size_t{3});
    // The right button ended the command: a click now draws nothing.
    QCOMPARE(c_->tool(), CanvasTool::Pan);

    // A circle: centre, then a point on it.
    editor_->start_command(DrawCommand::Circle);
    click(c_, -30, -30);
    click(c_, -30, -20);
    QCOMPARE(editor_->drawing().arcs.size(), std::size_t{1});
    QVERIFY(std::abs(editor_->drawing().arcs[0].radius - 10.0f) < 1e-3);
}

void ProfileDrawingTest::box_selection_replaces_adds_and_removes() {
    editor_->start_command(DrawCommand::Line);
    for (double x : {0.0, 10.0, 20.0}) {
        click(c_, x, 0);
        click(c_, x, 20);
    }
    QCOMPARE(editor_->drawing().lines.size(), std::size_t{3});
    editor_->findChild<QCheckBox*>("AccrocheFinMilieu")->setChecked(false);
    editor_->start_box_select();
    const auto selected = [&] { return drafting::selected_entities(editor_->drawing()).size(); };
    auto* count = editor_->findChild<QLabel*>("NbSelection");

    drag(c_, -2, 5, 12, 8);  // touches the first two lines
    QCOMPARE(selected(), std::size_t{2});
    QCOMPARE(count->text(), QString("2 éléments sélectionnés"));
    drag(c_, 18, 5, 22, 8);  // plain: replaces
    QCOMPARE(selected(), std::size_t{1});
    drag(c_, -2, 5, 2, 8, Qt::ControlModifier);  // Ctrl: adds the first
    QCOMPARE(selected(), std::size_t{2});
    drag(c_, -2, 5, 22, 8, Qt::ControlModifier | Qt::ShiftModifier);  // Ctrl+Shift: removes all three
    QCOMPARE(selected(), std::size_t{0});
    // A click on a line picks it.
    click(c_, 10.5, 10);
    QCOMPARE(selected(), std::size_t{1});
    QVERIFY(drafting::selected_entities(editor_->drawing())[0].index == 1);
    editor_->select_all();
    QCOMPARE(selected(), std::size_t{3});
    editor_->select_none();
    QCOMPARE(selected(), std::size_t{0});
}

void ProfileDrawingTest::trim_delete_and_undo() {
    // An L whose legs overshoot and fall short of their corner at (10, 0).
    editor_->start_command(DrawCommand::Line);
    click(c_, -10, 0);
    click(c_, 14, 0);
    click(c_, 10, 20);
    click(c_, 10, 4);
    editor_->start_box_select();
    editor_->findChild<QCheckBox*>("AccrocheFinMilieu")->setChecked(false);
    // "Limiter" with one line selected changes nothing.
    drag(c_, -5, -1, -4, 1);
    QVERIFY(!editor_->trim());
    drag(c_, 9, 10, 11, 12, Qt::ControlModifier);
    QVERIFY(editor_->trim());
    // Both moved ends are on the corner: the vertical line's X, the horizontal line's Y.
    const drafting::Line h = editor_->drawing().lines[0], v = editor_->drawing().lines[1];
    QVERIFY(near(h.end, v.start.X, h.start.Y));
    QVERIFY(near(v.end, v.start.X, h.start.Y));

    editor_->delete_selection();
    QVERIFY(editor_->drawing().lines.empty());
    // Undo puts back the lines as trimmed, then as drawn.
    QVERIFY(editor_->undo());
    QCOMPARE(editor_->drawing().lines.size(), std::size_t{2});
    QVERIFY(near(editor_->drawing().lines[0].end, v.start.X, h.start.Y));
    QVERIFY(editor_->undo());
    QVERIFY(near(editor_->drawing().lines[0].end, 14, 0, 0.2));
    QVERIFY(editor_->undo());
    QVERIFY(editor_->undo());
    QVERIFY(editor_->drawing().lines.empty());
    QVERIFY(!editor_->undo());
}

void ProfileDrawingTest::layer_tree_shows_one_layer() {
    auto* tree = editor_->findChild<QTreeWidget*>("TreeViewCalques");
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), catalogue_text(app_, 10090));
    QCOMPARE(root->child(0)->text(0), QString("Def Profil"));
    // Drawing puts an entity on layer "0", which joins the list.
    editor_->start_command(DrawCommand::Line);
    click(c_, 0, 0);
    click(c_, 10, 0);
    root = tree->topLevelItem(0);
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(1)->text(0), QString("0"));
    emit tree->itemClicked(root->child(0), 0);
    QCOMPARE(c_->settings().shown_layer, std::string("Def Profil"));
    emit tree->itemClicked(root, 0);
    QVERIFY(c_->settings().shown_layer.empty());
}

void ProfileDrawingTest::mirror_then_undo_then_redo() {
    // Nothing to mirror: nothing changes and nothing is kept to undo.
    QVERIFY(!editor_->mirror());
    QVERIFY(!editor_->undo());

    editor_->start_command(DrawCommand::Line);
    click(c_, 10, 0);
    click(c_, 20, 5);
    const drafting::Line drawn = editor_->drawing().lines.at(0);
    editor_->findChild<QAction*>("CmdMirror")->trigger();
    const drafting::Line mirrored = editor_->drawing().lines.at(0);
    QVERIFY(near(mirrored.start, -drawn.start.X, drawn.start.Y));
    QVERIFY(near(mirrored.end, -drawn.end.X, drawn.end.Y));
    // The mirror selects what it mirrored.
    QCOMPARE(drafting::selected_entities(editor_->drawing()).size(), std::size_t{1});

    QVERIFY(editor_->undo());
    QVERIFY(near(editor_->drawing().lines.at(0).start, drawn.start.X, drawn.start.Y));
    // Redo from the keyboard, both ways.
    editor_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor_));
    QTest::keyClick(editor_, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(near(editor_->drawing().lines.at(0).start, mirrored.start.X, mirrored.start.Y));
    QVERIFY(!editor_->redo());
    QTest::keyClick(editor_, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(near(editor_->drawing().lines.at(0).start, drawn.start.X, drawn.start.Y));
    QTest::keyClick(editor_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(near(editor_->drawing().lines.at(0).start, mirrored.start.X, mirrored.start.Y));

    // A command after an undo takes the place of what was undone: redo then replays it.
    QVERIFY(editor_->undo());
    editor_->findChild<QAction*>("CmdMirror")->trigger();
    QVERIFY(editor_->undo());
    QVERIFY(editor_->undo());  // the line itself
    QVERIFY(editor_->drawing().lines.empty());
    QVERIFY(editor_->redo());
    QVERIFY(editor_->redo());
    QVERIFY(!editor_->redo());
    QVERIFY(near(editor_->drawing().lines.at(0).start, mirrored.start.X, mirrored.start.Y));
}

void ProfileDrawingTest::rotation_and_move_refuse_bad_values() {
    editor_->start_command(DrawCommand::Line);
    click(c_, 10, 0);
    click(c_, 20, 0);
    const drafting::Line drawn = editor_->drawing().lines.at(0);
    auto* angle = editor_->findChild<QLineEdit*>("AngleRotation");
    auto* offset = editor_->findChild<QLineEdit*>("ValeurDecalage");
    auto* status = editor_->findChild<QLabel*>("Etat");
    QCOMPARE(angle->text(), QString("90"));

    // Clockwise by 90 degrees: (x, y) becomes (y, -x).
    QVERIFY(editor_->rotate());
    QVERIFY(near(editor_->drawing().lines.at(0).start, drawn.start.Y, -drawn.start.X));
    QVERIFY(near(editor_->drawing().lines.at(0).end, drawn.end.Y, -drawn.end.X));
    const drafting::Line turned = editor_->drawing().lines.at(0);

    // Values that are not numbers, or too large to mean anything, change nothing and say so.
    for (const char* bad : {"1e9", "nan", "abc", ""}) {
        offset->setText(bad);
        status->clear();
        editor_->findChild<QAction*>("CmdDeplacement")->trigger();
        QVERIFY2(near(editor_->drawing().lines.at(0).start, turned.start.X, turned.start.Y), bad);
        QVERIFY2(!status->text().isEmpty(), bad);
    }
    angle->setText("inf");
    QVERIFY(!editor_->rotate());

    offset->setText("-5,5");
    QVERIFY(editor_->move_along_y());
    QVERIFY(near(editor_->drawing().lines.at(0).start, turned.start.X, turned.start.Y - 5.5));
    QVERIFY(editor_->undo());
    QVERIFY(editor_->undo());
    QVERIFY(near(editor_->drawing().lines.at(0).start, drawn.start.X, drawn.start.Y));
}

void ProfileDrawingTest::explode_and_selection_buttons() {
    editor_->start_command(DrawCommand::PolyLine);
    click(c_, 0, 0);
    click(c_, 10, 0);
    click(c_, 10, 10);
    click(c_, 10, 10, Qt::RightButton);
    QCOMPARE(editor_->drawing().polylines.size(), std::size_t{1});
    editor_->findChild<QAction*>("CommandExplode")->trigger();
    QVERIFY(editor_->drawing().polylines.empty());
    QCOMPARE(editor_->drawing().lines.size(), std::size_t{2});
    QVERIFY(!editor_->explode());  // no polyline left

    // A spline (a kind the profile does not use) beside the lines.
    editor_->start_command(DrawCommand::Spline);
    click(c_, -20, 0);
    click(c_, -15, 5);
    click(c_, -10, 0);
    click(c_, -10, 0, Qt::RightButton);
    QCOMPARE(editor_->drawing().splines.size(), std::size_t{1});
    const auto selected = [&] { return drafting::selected_entities(editor_->drawing()); };
    editor_->findChild<QAction*>("CmdSelecttype")->trigger();
    QCOMPARE(selected().size(), std::size_t{1});
    QCOMPARE(selected()[0].kind, drafting::EntityKind::Spline);
    // Selections go through the history too.
    QVERIFY(editor_->undo());
    QVERIFY(selected().empty());
    QCOMPARE(editor_->drawing().splines.size(), std::size_t{1});

    // Layer "0" shown alone: its three entities; layer "Def Profil": none of them.
    auto* tree = editor_->findChild<QTreeWidget*>("TreeViewCalques");
    QTreeWidgetItem* root = tree->topLevelItem(0);
    emit tree->itemClicked(root->child(0), 0);
    QVERIFY(!editor_->select_shown_layer());
    emit tree->itemClicked(root->child(1), 0);
    QVERIFY(editor_->select_shown_layer());
    QCOMPARE(selected().size(), std::size_t{3});
    editor_->select_none();
    // Neither kept layer ("1", "SK1"): everything drawn, on "0".
    editor_->findChild<QAction*>("CmdMultiLayer")->trigger();
    QCOMPARE(selected().size(), std::size_t{3});
    editor_->select_none();
    // The horizontal leg of the exploded polyline.
    editor_->findChild<QAction*>("CmdHorizontale")->trigger();
    QCOMPARE(selected().size(), std::size_t{1});
    QCOMPARE(selected()[0].kind, drafting::EntityKind::Line);
}

void ProfileDrawingTest::spline_ellipse_and_dimension_by_clicks() {
    editor_->start_command(DrawCommand::Line);
    click(c_, 0, 0);
    click(c_, 20, 0);
    const drafting::Line base = editor_->drawing().lines.at(0);

    // A spline whose first point snaps onto the line's end, ended by the right button, which
    // does not add its own position.
    editor_->start_command(DrawCommand::Spline);
    click(c_, 21, 1);
    click(c_, 25, 10);
    click(c_, 30, 0);
    click(c_, 35, 10);
    click(c_, 40, 40, Qt::RightButton);
    QCOMPARE(editor_->drawing().splines.size(), std::size_t{1});
    const drafting::Spline& s = editor_->drawing().splines[0];
    QCOMPARE(s.points.size(), std::size_t{4});
    QCOMPARE(s.fit_count, std::int16_t{4});
    QVERIFY(near(s.points[0], base.end.X, base.end.Y));
    QVERIFY(near(s.points[3], 35, 10, 0.2));
    QCOMPARE(c_->tool(), CanvasTool::Pan);

    // An ellipse: centre, axis end, a point at the other axis' distance.
    editor_->findChild<QCheckBox*>("AccrocheFinMilieu")->setChecked(false);
    editor_->start_command(DrawCommand::Ellipse);
    click(c_, 0, -30);
    click(c_, 12, -30);
    click(c_, 3, -25);
    QCOMPARE(editor_->drawing().ellipses.size(), std::size_t{1});
    const auto ring = drafting::ellipse_points(editor_->drawing().ellipses[0]);
    QVERIFY(std::abs(ring.front().x - 12) < 0.2 && std::abs(ring.front().y + 30) < 0.2);

    // A dimension at the height typed in its box, on layer "2".
    editor_->findChild<QLineEdit*>("TailleTexte")->setText("2.5");
    editor_->start_command(DrawCommand::Dimension);
    click(c_, -20, -10);
    click(c_, -10, -10);
    click(c_, -15, -5);
    QCOMPARE(editor_->drawing().texts.size(), std::size_t{1});
    QCOMPARE(editor_->drawing().texts[0].text, std::string("10"));
    QCOMPARE(editor_->drawing().texts[0].height, 2.5f);
    QCOMPARE(editor_->drawing().texts[0].attributes.layer, std::string("2"));
    QCOMPARE(editor_->drawing().lines.size(), std::size_t{4});
    // One undo takes the whole dimension away.
    QVERIFY(editor_->undo());
    QVERIFY(editor_->drawing().texts.empty());
    QCOMPARE(editor_->drawing().lines.size(), std::size_t{1});
}

void ProfileDrawingTest::right_button_finishes_a_half_drawn_arc() {
    auto* status = editor_->findChild<QLabel*>("Etat");
    editor_->start_command(DrawCommand::Arc3);
    click(c_, 10, 0);
    click(c_, 0, 10);
    click(c_, -10, 0, Qt::RightButton);
    QCOMPARE(editor_->drawing().arcs.size(), std::size_t{1});
    QVERIFY(std::abs(editor_->drawing().arcs[0].radius - 10.0f) < 0.2f);

    // An arc with its centre and radius only: nothing to draw, and the status line says so.
    editor_->start_command(DrawCommand::Arc);
    click(c_, 30, 0);
    click(c_, 35, 0);
    QVERIFY(status->text().isEmpty());
    click(c_, 30, 5, Qt::RightButton);
    QCOMPARE(editor_->drawing().arcs.size(), std::size_t{1});
    QCOMPARE(status->text(), catalogue_text(app_, 8725));
}

QTEST_MAIN(ProfileDrawingTest)
#include "profile_drawing_test.moc"
