/*
 * Builds the profile editor dialog (tool bars, a side panel of snap, grid and layer controls, and
 * the canvas) and routes each button, shortcut and canvas signal to a drafting command on
 * drawings_.front(), the drawing the canvas shows. Changes go through edit, which copies the
 * drawing first and hands the copy to history_ only when the command reports a change; refresh
 * then rebuilds snap points, selection count and layer tree. Loading replaces drawings_, so it
 * must re-point the canvas and clear the history. Detection and simplification pass their profile
 * to take, which fills the shared build state that accept hands to close_profile_editor.
 */
#include "gui/form_def_profil.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "base/catalogue.h"
#include "base/error.h"
#include "base/number_text.h"
#include "base/text.h"
#include "drafting/box_selection.h"
#include "drafting/drawn_shapes.h"
#include "drafting/dxf_reader.h"
#include "drafting/edit_commands.h"
#include "drafting/geo_file.h"
#include "gui/qt_text.h"
#include "session/app_state.h"

namespace kestrel::gui {

using namespace drafting;

namespace {

// Catalogue ids for the texts this window shows, passed to catalogue_text, Format_Catalogue or
// MyLoadResString.
constexpr int kMsgNoProfile = 8712;
constexpr int kMsgLinkLines = 8715;
constexpr int kMsgSelectAll = 8716;
constexpr int kMsgSelectNone = 8717;
constexpr int kMsgUndo = 8718;
constexpr int kMsgChain = 8719;
constexpr int kMsgStepX = 8720;
constexpr int kMsgStepY = 8721;
constexpr int kMsgSelectedCount = 8722;
constexpr int kMsgAllLayers = 8723;
constexpr int kMsgRedo = 8724;
constexpr int kMsgEntityDropped = 8725;
constexpr int kMsgValueRefused = 8726;
constexpr int kMsgLayerRoot = 10090;

// The layer every new profile drawing starts with.
Calque profile_layer() {
    Calque c;
    c.layer = "Def Profil";
    c.colour = kGreen;
    c.width = 3;
    return c;
}

}  // namespace

// --- Building the window ----------------------------------------------------------------------

FormDefProfil::FormDefProfil(AppState& app, Holder* holder, Cutter* cutter, ProfileBuildState& state, QWidget* parent)
    : QDialog(parent), app_(app), holder_(holder), cutter_(cutter), state_(state) {
    // Widget object names are set throughout so the window's tests and lookups such as check_tool
    // can find controls by name.
    setObjectName("FormDef_Profil");
    setWindowTitle(catalogue_text(app_, 10121));
    // drawings_ is never empty: entry 0 is the drawing every command edits and the canvas points
    // at, and any further entries are the blocks a loaded file brings.
    drawings_.emplace_back().name = "0";
    layers_ = {profile_layer()};

    auto* barre = new QToolBar(this);
    const auto action = [&](QToolBar* bar, int text, const char* name, auto f) {
        QAction* a = bar->addAction(catalogue_text(app_, text), this, f);
        a->setObjectName(name);
        return a;
    };
    // The two open buttons share open_drawing; the flag selects the ".geo" dialog texts and filter
    // instead of the DXF ones.
    action(barre, 10101, "OuvrirDXF", [this] { open_drawing(false); });
    action(barre, 10031, "ChargerGeo", [this] { open_drawing(true); });
    action(barre, 10030, "SauverGeo", [this] { save_drawing(); });
    action(barre, 10032, "EffaceDessin", [this] { clear_drawing(); });
    barre->addSeparator();
    action(barre, 10104, "DetectionProfil", [this] { detect(); });
    action(barre, 10110, "Simplifier", [this] { simplify(); });
    barre->addSeparator();
    action(barre, 10049, "ZoomGlobal", [this] { canvas_->fit(); });
    action(barre, 10063, "ZoomPlus", [this] { canvas_->zoom_by(2.0); });
    // Zoom out divides by 1.5 rather than 2, so one zoom in followed by one zoom out leaves the
    // view at 2/1.5 of its former scale.
    action(barre, 10064, "ZoomMoins", [this] { canvas_->zoom_by(1 / 1.5); });

    auto* edition = new QToolBar(this);
    action(edition, kMsgUndo, "Annuler", [this] { undo(); })->setShortcut(QKeySequence::Undo);
    action(edition, kMsgRedo, "Retablir", [this] {
        redo();
    })->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edition->addSeparator();
    action(edition, 10042, "CmdEfface", [this] { delete_selection(); })->setShortcut(QKeySequence::Delete);
    action(edition, 10047, "CommandTrim", [this] { trim(); });
    action(edition, kMsgLinkLines, "CommandLink", [this] { link_lines(); });
    action(edition, kMsgSelectAll, "ToutSelectionner", [this] { select_all(); });
    action(edition, kMsgSelectNone, "RienSelectionner", [this] { select_none(); });
    edition->addSeparator();
    action(edition, 10109, "CommandExplode", [this] { explode(); });

    auto* transformations = new QToolBar(this);
    build_transform_bar(transformations);
    auto* selections = new QToolBar(this);
    build_selection_bar(selections);

    auto* commandes = new QToolBar(this);
    build_command_bar(commandes);

    canvas_ = new ProfileCanvas(this);
    // The canvas keeps a pointer into drawings_, so every replacement of the vector (see load)
    // must call set_drawing again.
    canvas_->set_drawing(&drawings_.front());
    connect(canvas_, &ProfileCanvas::entity_drawn, this, [this](const Dessin& made) {
        // A finished entity is appended through edit, so drawing it can be undone like any other
        // change.
        edit([&](Dessin& d) {
            append_entities(d, made);
            return true;
        });
    });
    connect(canvas_, &ProfileCanvas::entity_dropped, this,
            [this] { status_->setText(catalogue_text(app_, kMsgEntityDropped)); });
    connect(canvas_, &ProfileCanvas::rectangle_chosen, this,
            [this](QPointF from, QPointF to, double reach, Qt::KeyboardModifiers m) {
                // Rectangle selection changes the selection directly, without an undo copy; Ctrl
                // and Shift choose how the box combines with the present selection.
                select_with_rectangle(drawings_.front(), {from.x(), from.y()}, {to.x(), to.y()}, reach,
                                      selection_mode(m & Qt::ControlModifier, m & Qt::ShiftModifier));
                refresh();
            });
    connect(canvas_, &ProfileCanvas::centre_fixed, this, [this](QPointF at) {
        canvas_->settings().grid_origin = {at.x(), at.y()};
        canvas_->update();
    });
    connect(canvas_, &ProfileCanvas::command_ended, this, [this] {
        // The right button ends the command: the view goes back to panning.
        check_tool("Translation");
        canvas_->set_tool(CanvasTool::Pan);
    });
    // A double click drops the selection and frames the whole drawing.
    connect(canvas_, &ProfileCanvas::double_clicked, this, [this] {
        clear_selection(drawings_.front());
        canvas_->fit();
        refresh();
    });
    connect(canvas_, &ProfileCanvas::cursor_moved, this, [this](double x, double y) {
        // The title shows the cursor position, each coordinate formatted with three decimals, e.g.
        // 12.5 and -3 show as "12.500,-3.000".
        setWindowTitle(catalogue_text(app_, 10121) + "  " + catalogue_text(app_, 10120) +
                       QString::fromStdString(format_mask(x, "0.000") + "," + format_mask(y, "0.000")) + ")");
    });

    tolerance_ = new QLineEdit(QStringLiteral("0.55"), this);
    tolerance_->setObjectName("Tolerance");
    tolerance_->setMaximumWidth(70);
    layer_filter_ = new QCheckBox(catalogue_text(app_, 10040), this);
    layer_filter_->setObjectName("MultiCalques");
    layer_filter_->setChecked(true);
    // Default names of the two layers kept by the layer filter; settings() and select_other_layers
    // both read these boxes.
    const char* defauts[2] = {"1", "SK1"};
    auto* reglages = new QHBoxLayout;
    reglages->addWidget(new QLabel(catalogue_text(app_, 10018), this));
    reglages->addWidget(tolerance_);
    reglages->addSpacing(16);
    reglages->addWidget(layer_filter_);
    for (int k = 0; k < 2; ++k) {
        kept_[k] = new QLineEdit(QString::fromLatin1(defauts[k]), this);
        kept_[k]->setObjectName(QString("Calque%1").arg(k + 1));
        kept_[k]->setMaximumWidth(90);
        reglages->addWidget(kept_[k]);
    }
    reglages->addStretch(1);

    status_ = new QLabel(this);
    status_->setObjectName("Etat");
    selection_count_ = new QLabel(this);
    selection_count_->setObjectName("NbSelection");
    auto* bas = new QHBoxLayout;
    bas->addWidget(status_, 1);
    bas->addWidget(selection_count_);

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(boutons, &QDialogButtonBox::accepted, this, &FormDefProfil::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter finishes typing in a box, it does not close the editor.
    for (QAbstractButton* b : boutons->buttons())
        if (auto* pb = qobject_cast<QPushButton*>(b)) pb->setAutoDefault(false);

    auto* centre = new QSplitter(this);
    centre->addWidget(build_side_panel());
    centre->addWidget(canvas_);
    centre->setStretchFactor(1, 1);

    auto* d = new QVBoxLayout(this);
    d->addWidget(barre);
    d->addWidget(edition);
    d->addWidget(transformations);
    d->addWidget(selections);
    d->addWidget(commandes);
    d->addLayout(reglages);
    d->addWidget(centre, 1);
    d->addLayout(bas);
    d->addWidget(boutons);
    resize(1100, 750);

    // The item's present profile, drawn as the starting point.
    const std::vector<Point_Profil>* present = holder_ ? &holder_->Profil : cutter_ ? &cutter_->Profil : nullptr;
    // When both pointers are set the holder's profile is shown; with neither, the editor starts
    // empty.
    if (present != nullptr) Afficher_Contour_Existant(drawings_.front(), {present});
    refresh();
}

void FormDefProfil::build_command_bar(QToolBar* bar) {
    // One tool at a time: the drawing commands, the selection, the centre, pan and zoom.
    tools_ = new QActionGroup(this);
    // Exclusive, so checking one tool unchecks the others; Translation (pan) starts checked and
    // command_ended returns to it.
    tools_->setExclusive(true);
    const auto tool = [&](int text, int tip, const char* name, auto f) {
        QAction* a = bar->addAction(catalogue_text(app_, text));
        a->setObjectName(name);
        a->setCheckable(true);
        // A tip of 0 means no tool tip; only the box selection tool has one.
        if (tip != 0) a->setToolTip(catalogue_text(app_, tip));
        tools_->addAction(a);
        connect(a, &QAction::triggered, this, f);
        return a;
    };
    tool(10050, 0, "Ligne", [this] { start_command(DrawCommand::Line); });
    tool(10051, 0, "Polyligne", [this] { start_command(DrawCommand::PolyLine); });
    tool(10053, 0, "Arc3Points", [this] { start_command(DrawCommand::Arc3); });
    tool(10054, 0, "Cercle", [this] { start_command(DrawCommand::Circle); });
    tool(10055, 0, "Arc", [this] { start_command(DrawCommand::Arc); });
    tool(10052, 0, "Spline", [this] { start_command(DrawCommand::Spline); });
    tool(10056, 0, "Ellipse", [this] { start_command(DrawCommand::Ellipse); });
    tool(10057, 0, "EllipseOuverte", [this] { start_command(DrawCommand::OpenEllipse); });
    tool(10059, 0, "AjoutCote", [this] { start_command(DrawCommand::Dimension); });
    bar->addSeparator();
    tool(10033, 10058, "SelectionGeometrie", [this] { start_box_select(); });
    tool(10060, 0, "FixerCentre", [this] { canvas_->set_tool(CanvasTool::Centre); });
    tool(10061, 0, "Translation", [this] { canvas_->set_tool(CanvasTool::Pan); })->setChecked(true);
    tool(10062, 0, "Zoom", [this] { canvas_->set_tool(CanvasTool::Zoom); });
}

void FormDefProfil::build_transform_bar(QToolBar* bar) {
    const auto box = [&](int label, const char* name, const char* value) {
        bar->addWidget(new QLabel(catalogue_text(app_, label) + QStringLiteral(" "), bar));
        auto* e = new QLineEdit(QString::fromLatin1(value), bar);
        e->setObjectName(name);
        e->setMaximumWidth(80);
        bar->addWidget(e);
        return e;
    };
    // Mirror, rotate, move and auto-offset act on the whole drawing; rotate and move read their
    // amounts from the boxes built here when clicked.
    bar->addAction(catalogue_text(app_, 10010), this, [this] { mirror(); })->setObjectName("CmdMirror");
    bar->addSeparator();
    rotation_ = box(10016, "AngleRotation", "90");
    bar->addAction(catalogue_text(app_, 10012), this, [this] { rotate(); })->setObjectName("CmdRotation");
    bar->addSeparator();
    offset_ = box(10017, "ValeurDecalage", "0");
    offsets_ = new QComboBox(bar);
    offsets_->setObjectName("ListeDecalage");
    offsets_->setToolTip(catalogue_text(app_, 10014));
    offsets_->setMinimumWidth(80);
    // Choosing a value the texts propose puts it in the offset box.
    connect(offsets_, &QComboBox::textActivated, this, [this](const QString& v) { offset_->setText(v); });
    bar->addWidget(offsets_);
    bar->addAction(catalogue_text(app_, 10011), this, [this] { move_along_y(); })->setObjectName("CmdDeplacement");
    // The auto button fills the offset list and box from the drawing's texts without moving
    // anything; the move button must be pressed afterwards.
    bar->addAction(catalogue_text(app_, 10013), this, [this] { find_offset(); })->setObjectName("CmdAuto");
}

void FormDefProfil::build_selection_bar(QToolBar* bar) {
    const auto button = [&](int text, const char* name, auto f) {
        bar->addAction(catalogue_text(app_, text), this, f)->setObjectName(name);
    };
    // Each selection button goes through select_with, so a selection change made here can be
    // undone.
    button(10035, "CmdLayer", [this] { select_shown_layer(); });
    button(10040, "CmdMultiLayer", [this] { select_other_layers(); });
    button(10039, "CmdSelecttype", [this] { select_foreign(); });
    button(10038, "CmdSelectBox", [this] { select_left(); });
    button(10037, "CmdHorizontale", [this] { select_horizontals(); });
    button(10067, "CmdSmall", [this] { select_small_elements(); });
}

QWidget* FormDefProfil::build_side_panel() {
    auto* panel = new QWidget(this);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    // Snapping: each box rebuilds the snap points.
    const auto check = [&](int text, const char* name, bool on, auto f) {
        auto* c = new QCheckBox(catalogue_text(app_, text), panel);
        c->setObjectName(name);
        c->setChecked(on);
        // The setting is changed first and the snap points rebuilt afterwards, so the new snapping
        // rule applies at once.
        connect(c, &QCheckBox::toggled, this, [this, f](bool value) {
            f(canvas_->settings(), value);
            canvas_->refresh_snap_points();
        });
        v->addWidget(c);
        return c;
    };
    check(10020, "AccrocheFinMilieu", true, [](CanvasSettings& s, bool b) { s.snap.ends_and_middles = b; });
    check(10022, "AccrochePointEdition", false, [](CanvasSettings& s, bool b) { s.snap.edit_points = b; });
    check(10021, "AccrocheIntersection", false, [](CanvasSettings& s, bool b) { s.snap.crossings = b; });
    check(10023, "AccrocheGrille", false, [](CanvasSettings& s, bool b) { s.grid_snap = b; });
    check(10019, "Grille", false, [](CanvasSettings& s, bool b) { s.grid_shown = b; });
    auto* pas = new QFormLayout;
    const char* names[2] = {"txtGridX", "txtGridY"};
    for (int k = 0; k < 2; ++k) {
        grid_step_[k] = new QLineEdit(QStringLiteral("1"), panel);
        grid_step_[k]->setObjectName(names[k]);
        grid_step_[k]->setMaximumWidth(70);
        // Both boxes are re-read whenever either one loses focus or gets Enter.
        connect(grid_step_[k], &QLineEdit::editingFinished, this, [this] { read_grid_boxes(); });
        pas->addRow(catalogue_text(app_, k == 0 ? kMsgStepX : kMsgStepY), grid_step_[k]);
    }
    v->addLayout(pas);
    chain_ = new QCheckBox(catalogue_text(app_, kMsgChain), panel);
    chain_->setObjectName("chkChain");
    // The chain state is also re-applied in start_command, so a new drawing command picks up the
    // box as it stands.
    connect(chain_, &QCheckBox::toggled, this, [this](bool on) { canvas_->construction().set_chain(on); });
    v->addWidget(chain_);
    auto* texte = new QFormLayout;
    text_size_ = new QLineEdit(QStringLiteral("5"), panel);
    text_size_->setObjectName("TailleTexte");
    text_size_->setMaximumWidth(70);
    texte->addRow(catalogue_text(app_, 10046), text_size_);
    v->addLayout(texte);

    // The layers: the root shows them all, a layer alone.
    layer_tree_ = new QTreeWidget(panel);
    layer_tree_->setObjectName("TreeViewCalques");
    layer_tree_->setHeaderHidden(true);
    connect(layer_tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Clicking the root sets an empty name, which shows every layer; clicking a child shows
        // only that layer.
        canvas_->settings().shown_layer = item->parent() ? item->text(0).toStdString() : std::string();
        canvas_->update();
    });
    v->addWidget(layer_tree_, 1);
    panel->setMaximumWidth(240);
    return panel;
}

void FormDefProfil::read_grid_boxes() {
    // A step that does not read as a number above 0 keeps the last good one.
    Vec2& step = canvas_->settings().grid_step;
    // Pointers into the canvas settings let one loop check and write both axes.
    double* axis[2] = {&step.x, &step.y};
    for (int k = 0; k < 2; ++k) {
        const double v = parse_number(grid_step_[k]->text().toStdString());
        // E.g. with step x at 1, typing "-2" fails the test and the box is rewritten to "1";
        // typing "2.5" sets the step to 2.5. The isfinite test also refuses an infinite or NaN
        // result.
        if (v > 0 && std::isfinite(v))
            *axis[k] = v;
        else
            grid_step_[k]->setText(QString::number(*axis[k], 'g', 10));
    }
    canvas_->update();
}

// --- Commands ------------------------------------------------------------------------------------

template <class F>
bool FormDefProfil::edit(F&& change) {
    // A full copy of drawing 0 is taken before every command, whether or not it changes anything,
    // since only the command knows.
    Dessin before = drawings_.front();
    const bool changed = change(drawings_.front());
    // Commands that return false leave no undo copy, so undo never steps back over a no-op;
    // refresh runs either way.
    if (changed) history_.remember(before);
    refresh();
    return changed;
}

template <class F>
bool FormDefProfil::select_with(F&& select) {
    // Running inside edit means the undo copy holds the whole drawing, with its former selection.
    return edit([&](Dessin& d) {
        const Liste_Selection before = selected_entities(d);
        select(d);
        // The result is whether the set of selected entities differs from before, so reselecting
        // what is already selected returns false and keeps no copy.
        return selected_entities(d) != before;
    });
}

std::optional<double> FormDefProfil::box_value(QLineEdit* box, double minimum, double maximum) {
    // A text that does not read as a number, or reads outside [minimum, maximum], gives no value;
    // the status line then shows the refused text with both bounds.
    const std::optional<double> v = read_command_value(box->text().toStdString(), minimum, maximum);
    if (!v)
        status_->setText(QString::fromStdString(
            Format_Catalogue(app_, kMsgValueRefused, box->text().toStdString(), minimum, maximum)));
    return v;
}

// Called after every command, load, undo and redo, so the snap points always match drawing 0.
void FormDefProfil::refresh() {
    canvas_->refresh_snap_points();
    show_selection_count();
    fill_layer_tree();
}

void FormDefProfil::show_selection_count() {
    const std::size_t n = selected_entities(drawings_.front()).size();
    selection_count_->setText(QString::fromStdString(Format_Catalogue(app_, kMsgSelectedCount, n)));
}

void FormDefProfil::fill_layer_tree() {
    // The layer table, then the layers drawing 0 uses that the table lacks (what the user draws,
    // the item's present profile), so every entity can be shown alone.
    std::vector<std::string> names;
    // Names keep first-seen order and skip empties and duplicates: the layer table first, then any
    // layer only found on entities of drawing 0.
    for (const Calque& c : layers_)
        if (!c.layer.empty() && std::find(names.begin(), names.end(), c.layer) == names.end()) names.push_back(c.layer);
    for_each_attributes(drawings_.front(), [&](Attributs_Element& a) {
        if (!a.layer.empty() && std::find(names.begin(), names.end(), a.layer) == names.end()) names.push_back(a.layer);
    });
    QTreeWidgetItem* root = layer_tree_->topLevelItem(0);
    // When the tree already lists the same names in the same order it is left untouched, keeping
    // the user's expansion and current item.
    if (root != nullptr && root->childCount() == static_cast<int>(names.size())) {
        bool same = true;
        for (int i = 0; i < root->childCount(); ++i) same = same && root->child(i)->text(0).toStdString() == names[i];
        if (same) return;
    }
    layer_tree_->clear();
    root = new QTreeWidgetItem(layer_tree_, {catalogue_text(app_, kMsgLayerRoot)});
    root->setData(0, Qt::UserRole, QStringLiteral("LAYER"));
    root->setToolTip(0, catalogue_text(app_, kMsgAllLayers));
    for (const std::string& n : names) new QTreeWidgetItem(root, {QString::fromStdString(n)});
    root->setExpanded(true);
    // A layer shown alone that is gone shows everything again.
    std::string& shown = canvas_->settings().shown_layer;
    // Clearing the filter here keeps the canvas from showing an empty view once the last entity of
    // the shown layer is deleted.
    if (!shown.empty() && std::find(names.begin(), names.end(), shown) == names.end()) shown.clear();
}

void FormDefProfil::check_tool(const char* name) {
    // The tool buttons belong to their tool bar; the group only keeps one of them checked.
    for (QAction* a : tools_->actions())
        if (a->objectName() == QLatin1String(name)) a->setChecked(true);
}

// Each command maps to the object name its button was given in build_command_bar;
// DrawCommand::None maps to an empty name, which matches no button, so the checked button stays as
// it was.
void FormDefProfil::start_command(DrawCommand command) {
    const char* name = "";
    switch (command) {
        case DrawCommand::None: break;
        case DrawCommand::Line: name = "Ligne"; break;
        case DrawCommand::PolyLine: name = "Polyligne"; break;
        case DrawCommand::Arc3: name = "Arc3Points"; break;
        case DrawCommand::Circle: name = "Cercle"; break;
        case DrawCommand::Arc: name = "Arc"; break;
        case DrawCommand::Spline: name = "Spline"; break;
        case DrawCommand::Ellipse: name = "Ellipse"; break;
        case DrawCommand::OpenEllipse: name = "EllipseOuverte"; break;
        case DrawCommand::Dimension: name = "AjoutCote"; break;
    }
    // Checking the button here keeps the tool bar in step when a command is started from code
    // rather than by a click.
    check_tool(name);
    canvas_->set_tool(CanvasTool::Draw, command);
    canvas_->construction().set_chain(chain_->isChecked());
    // A dimension takes the height in the box; one that is not acceptable keeps the last good one.
    if (command == DrawCommand::Dimension)
        if (const auto h = box_value(text_size_, kMinTextHeight, kMaxTextHeight))
            canvas_->construction().set_text_height(*h);
}

// Also called from the tool button itself; check_tool keeps the group consistent when called from
// code.
void FormDefProfil::start_box_select() {
    check_tool("SelectionGeometrie");
    canvas_->set_tool(CanvasTool::BoxSelect);
}

void FormDefProfil::delete_selection() {
    edit([](Dessin& d) {
        // With nothing selected the command reports no change and keeps no undo copy.
        if (selected_entities(d).empty()) return false;
        delete_selected(d);
        return true;
    });
}

bool FormDefProfil::trim() {
    bool done = false;
    // The result of trim_to_corner is both the change flag for edit and this method's return
    // value.
    edit([&](Dessin& d) { return done = trim_to_corner(d); });
    return done;
}

void FormDefProfil::link_lines() {
    // A change is reported only when at least one pair of lines was linked.
    edit([](Dessin& d) { return link_selected_lines(d) > 0; });
}

// Unlike the selection buttons, select all and select none keep no undo copy.
void FormDefProfil::select_all() {
    drafting::select_all(drawings_.front());
    refresh();
}

void FormDefProfil::select_none() {
    clear_selection(drawings_.front());
    refresh();
}

bool FormDefProfil::undo() {
    // The entity in progress is dropped first so it is not left attached to the drawing the
    // history restores.
    canvas_->cancel();
    const bool done = history_.undo(drawings_.front());
    refresh();
    return done;
}

bool FormDefProfil::redo() {
    canvas_->cancel();
    const bool done = history_.redo(drawings_.front());
    refresh();
    return done;
}

bool FormDefProfil::explode() {
    return edit([](Dessin& d) {
        // A drawing without polylines reports no change, so no undo copy is kept.
        if (d.polylines.empty()) return false;
        explode_polylines(d);
        return true;
    });
}

bool FormDefProfil::mirror() {
    return edit([](Dessin& d) {
        // Only points, lines and arcs are mirrored: without them nothing changes.
        if (d.points.empty() && d.lines.empty() && d.arcs.empty()) return false;
        mirror_drawing(d);
        return true;
    });
}

bool FormDefProfil::rotate() {
    // The angle must lie within ±kMaxRotationDeg; a refused box returns before any copy is taken.
    const std::optional<double> angle = box_value(rotation_, -kMaxRotationDeg, kMaxRotationDeg);
    if (!angle) return false;
    const bool done = edit([&](Dessin& d) {
        if (*angle == 0 || d.entity_count() == 0) return false;
        // The box angle is negated to turn clockwise: 90 in the box calls rotate_drawing with -90.
        rotate_drawing(d, -*angle);  // clockwise
        return true;
    });
    // The view is framed again only when the drawing turned, as the drawing may have left the
    // view.
    if (done) canvas_->fit();
    return done;
}

bool FormDefProfil::move_along_y() {
    // The offset is a distance along Y within ±kMaxMoveMm; 0 or an empty drawing changes nothing.
    const std::optional<double> dy = box_value(offset_, -kMaxMoveMm, kMaxMoveMm);
    if (!dy) return false;
    const bool done = edit([&](Dessin& d) {
        if (*dy == 0 || d.entity_count() == 0) return false;
        move_drawing(d, 0, *dy);
        return true;
    });
    if (done) canvas_->fit();
    return done;
}

void FormDefProfil::show_offsets(const OffsetSearch& found) {
    offsets_->clear();
    // Values are shown with 15 significant digits so a proposed offset reads back unchanged when
    // chosen.
    for (const double v : found.values) offsets_->addItem(QString::fromStdString(format_general(v, 15)));
    // Without a proposal the offset box keeps its text; load sets it to "0" beforehand.
    if (found.offset) {
        const QString v = QString::fromStdString(format_general(*found.offset, 15));
        offset_->setText(v);
        offsets_->setCurrentText(v);
    }
}

// The search covers every drawing in drawings_, the blocks included, not only drawing 0.
void FormDefProfil::find_offset() { show_offsets(RechercheValeur(drawings_)); }

bool FormDefProfil::select_shown_layer() {
    // With no layer shown alone the shown name is empty, and that empty name is passed as is.
    return select_with([&](Dessin& d) { select_layer(d, canvas_->settings().shown_layer); });
}

bool FormDefProfil::select_other_layers() {
    return select_with([&](Dessin& d) {
        // Reads the two kept-layer boxes at click time, so the names used are those typed at that
        // moment.
        select_layers_except(d, {kept_[0]->text().toStdString(), kept_[1]->text().toStdString()});
    });
}

bool FormDefProfil::select_foreign() {
    return select_with([](Dessin& d) { select_foreign_kinds(d); });
}

bool FormDefProfil::select_left() {
    return select_with([](Dessin& d) { select_left_of_axis(d); });
}

bool FormDefProfil::select_horizontals() {
    return select_with([](Dessin& d) { select_horizontal(d); });
}

bool FormDefProfil::select_small_elements() {
    // The tolerance box doubles as the size limit here, accepted within [0, kMaxMoveMm].
    const std::optional<double> tolerance = box_value(tolerance_, 0, kMaxMoveMm);
    if (!tolerance) return false;
    return select_with([&](Dessin& d) { select_small(d, *tolerance); });
}

void FormDefProfil::keyPressEvent(QKeyEvent* event) {
    // Escape drops the entity being drawn and the selection and asks a running scan to stop; it
    // does not close the editor, whose drawing would be lost.
    if (event->key() == Qt::Key_Escape) {
        canvas_->cancel();
        clear_selection(drawings_.front());
        // The stop flag is only raised here; detect and simplify lower it before each run.
        app_.Demande_Arret = true;
        refresh();
        event->accept();
        return;
    }
    // Every other key keeps the dialog's normal handling.
    QDialog::keyPressEvent(event);
}

void FormDefProfil::clear_drawing() {
    edit([](Dessin& d) {
        const bool had = d.entity_count() > 0;
        // The drawing is replaced by an empty one still named "0"; an undo copy is kept only when
        // it held entities.
        d = Dessin{};
        d.name = "0";
        return had;
    });
    // Shrinking the vector keeps entry 0 where it is, so the canvas pointer stays valid.
    drawings_.resize(1);  // the blocks go with the drawing that inserted them
    canvas_->settings().shown_layer.clear();
    refresh();
}

// Collects the detection settings from the boxes at call time; nothing here is stored.
ProfileSettings FormDefProfil::settings() const {
    ProfileSettings s;
    const double t = parse_number(tolerance_->text().toStdString());
    // The tolerance is passed unchecked, e.g. "abc" is passed as whatever parse_number returns.
    s.tolerance = t;  // the detection refuses a tolerance that is not above 0, with its reason
    // The rotation and offset boxes as the buttons read them; `detect` refuses to run while one
    // does not hold an acceptable number.
    s.rotation_deg = read_command_value(rotation_->text().toStdString(), -kMaxRotationDeg, kMaxRotationDeg).value_or(0);
    // An unreadable rotation or offset reads as 0 here; detect checks both boxes before it calls
    // this.
    s.offset = read_command_value(offset_->text().toStdString(), -kMaxMoveMm, kMaxMoveMm).value_or(0);
    s.filter_layers = layer_filter_->isChecked();
    s.kept_layers = {kept_[0]->text().toStdString(), kept_[1]->text().toStdString()};
    return s;
}

// Everything is read into locals first, so a failed read leaves the present drawing, layers and
// history untouched.
bool FormDefProfil::load(const QString& path) {
    const std::filesystem::path file = std_path(path);
    std::vector<Dessin> drawings;
    std::vector<Calque> layers;
    OffsetSearch offsets;
    try {
        // The extension is compared in lower case, so "PART.GEO" is read as a ".geo" file and
        // anything else as DXF.
        if (to_lower_ascii(file.extension().string()) == ".geo") {
            Line view;
            Lire_Geo(app_, view, drawings, file);
            layer_filter_->setChecked(false);  // a ".geo" drawing keeps no layers
        } else {
            Lire_DXF(app_, file, drawings, layers);
            // Only a DXF read searches its texts for an offset; a ".geo" read leaves the list
            // empty.
            offsets = RechercheValeur(drawings);
        }
    } catch (const Error& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
        return false;
    }
    // An empty file still yields one drawing, keeping entry 0 available to every command.
    if (drawings.empty()) drawings.emplace_back().name = "0";
    drawings_ = std::move(drawings);
    // After a ".geo" read the layer table is empty; fill_layer_tree then lists only the layers
    // found on entities.
    layers_ = std::move(layers);
    // The offset the texts propose, 0 without one.
    offset_->setText(QStringLiteral("0"));
    // The offset box is reset to "0" first, so with no proposal the former file's offset does not
    // carry over.
    show_offsets(offsets);
    // drawings_ was replaced, so the canvas must be pointed at the new entry 0 before anything
    // draws.
    canvas_->set_drawing(&drawings_.front());
    canvas_->settings().shown_layer.clear();
    canvas_->fit();
    // The history is cleared so undo cannot bring back a drawing from the former file.
    history_.clear();
    refresh();
    status_->setText(path);
    return true;
}

void FormDefProfil::open_drawing(bool geo) {
    const QString path =
        QFileDialog::getOpenFileName(this, catalogue_text(app_, geo ? 10115 : 10113), qt_path(app_.machine_dir),
                                     qt_filter(catalogue_text(app_, geo ? 10112 : 8672)));
    if (!path.isEmpty()) load(path);
}

void FormDefProfil::save_drawing() {
    QString path = QFileDialog::getSaveFileName(this, catalogue_text(app_, 10111), qt_path(app_.machine_dir),
                                                qt_filter(catalogue_text(app_, 10112)));
    if (path.isEmpty()) return;
    try {
        Line view;
        // All drawings are saved, the blocks included; a failure only shows a warning and the
        // drawing stays as it was.
        Sauver_Geo(view, drawings_, std_path(path));
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
    }
}

bool FormDefProfil::detect() {
    // Both boxes are checked first, each putting its reason on the status line, because settings()
    // would read a refused value as 0.
    if (!box_value(rotation_, -kMaxRotationDeg, kMaxRotationDeg) || !box_value(offset_, -kMaxMoveMm, kMaxMoveMm))
        return false;
    std::vector<Point_Profil> profile;
    // The detection turns, moves and cleans the drawing: one undo puts it back.
    history_.remember(drawings_.front());
    // The stop flag is lowered so an earlier Escape does not stop this run; Escape during the run
    // raises it again.
    app_.Demande_Arret = false;
    try {
        profile = CmdFull_Click(app_, drawings_.front(), settings());
    } catch (const UserCancelled&) {
        return false;
    } catch (const Error& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
        return false;
    }
    return take(std::move(profile));
}

void FormDefProfil::simplify() {
    history_.remember(drawings_.front());
    app_.Demande_Arret = false;
    try {
        // Runs the ordering with the tolerance from the box and a fixed 1.0; the profile found
        // goes through take like a detected one.
        take(CmdOrderSimple(app_, drawings_.front(), settings().tolerance, 1.0));
    } catch (const Error& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
    }
}

bool FormDefProfil::take(std::vector<Point_Profil> profile) {
    // Entry 0 is unused: a profile is at least two points.
    const std::size_t points = profile.size() >= 3 ? profile.size() - 1 : 0;
    if (points > 0) {
        // A profile is stored only when found, so a failed run keeps any profile built earlier.
        state_.Profil_Construit = true;
        state_.built = std::move(profile);
    }
    // The detection turns and moves the drawing: it is framed again.
    canvas_->fit();
    refresh();
    // The status line shows the point count, or the no-profile message when none was found.
    status_->setText(points > 0 ? catalogue_text(app_, 10104) + QStringLiteral(" : %1 points").arg(points)
                                : QString::fromStdString(MyLoadResString(app_, kMsgNoProfile)));
    return points > 0;
}

void FormDefProfil::accept() {
    // As the editor closes: without a profile built yet, the drawing is ordered and chained; a
    // profile built now or before goes to the item.
    try {
        // On an error the warning is shown and the method returns before QDialog::accept, so the
        // editor stays open with its drawing.
        close_profile_editor(app_, drawings_.front(), settings().tolerance, state_, holder_, cutter_);
    } catch (const Error& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
        return;
    }
    QDialog::accept();
}

}  // namespace kestrel::gui
