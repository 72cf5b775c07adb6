// Drawing in the profile editor with the mouse: lines snapped to ends, crossings and the grid,
// polylines ended by the right button, Escape, box selection with Ctrl and Ctrl+Shift, "Limiter",
// deleting, undo and the layer tree.

#include <QApplication>
#include <QCheckBox>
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

QTEST_MAIN(ProfileDrawingTest)
#include "profile_drawing_test.moc"
