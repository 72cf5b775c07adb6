/*
 * Builds the manual-control panel. The constructor creates the fixed widgets: the destination
 * fields with "Aller", the program and workpiece origin rows, the align buttons, the G59 box and
 * the step and chuck sliders. build() rebuilds the per-axis rows from app_.axis_panel. Every input
 * follows one path: the text is parsed with parse_number, the command runs (axis moves, go_to and
 * chuck commands through runner_), refresh() reads AppState back into the widgets, and most
 * handlers then emit move_requested. refresh leaves focused fields alone and blocks slider
 * signals, so showing a value never starts a move. set_running locks the inputs during a run.
 */
#include "gui/axis_panel.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "collision/piece.h"
#include "gui/qt_text.h"
#include "session/app_state.h"
#include "simulation/manual_commands.h"

namespace kestrel::gui {

namespace {

// The index order X Y Z A C B is shared by destination_, go() and the values array in refresh:
// index 3 is A, 4 is C, 5 is B.
constexpr char kLettresDestination[6] = {'X', 'Y', 'Z', 'A', 'C', 'B'};

QString value_text(const AppState& app, double v) {
    return QString::fromStdString(format_mask(v, app.user_settings.Format_Nombre));
}

void show_text(QLineEdit* champ, const QString& text) {
    // A field with focus keeps the user's unfinished edit; an unchanged text is not set again.
    if (!champ->hasFocus() && champ->text() != text) champ->setText(text);
}

// NaN and infinities give 0. The clamp keeps lround inside int range: 3.5 gives 4, and 1e12 gives
// 2000000000.
int slider_integer(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -2.0e9, 2.0e9)));
}

}  // namespace

AxisPanel::AxisPanel(AppState& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("AxisPanel");
    auto* disposition = new QVBoxLayout(this);
    axes_ = new QWidget(this);
    axes_grid_ = new QGridLayout(axes_);
    axes_grid_->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(axes_);

    auto* cadre = destination_box_ = new QGroupBox(this);
    auto* grille = new QGridLayout(cadre);
    for (int k = 0; k < 6; ++k) {
        auto* etiquette = new QLabel(QString(QChar(kLettresDestination[k])), cadre);
        destination_[k] = new QLineEdit(cadre);
        destination_[k]->setObjectName(QString("Destination_") + kLettresDestination[k]);
        destination_[k]->setMaximumWidth(90);
        // Three label/field pairs per row: k = 4 (C) lands in row 1, label in column 2 and field
        // in column 3.
        grille->addWidget(etiquette, k / 3, (k % 3) * 2);
        grille->addWidget(destination_[k], k / 3, (k % 3) * 2 + 1);
        connect(destination_[k], &QLineEdit::returnPressed, this, &AxisPanel::go);
    }
    go_ = new QPushButton(cadre);
    go_->setObjectName("Aller");
    // "Aller" sits under the last pair of the grid's two rows.
    grille->addWidget(go_, 2, 5);
    connect(go_, &QPushButton::clicked, this, &AxisPanel::go);
    disposition->addWidget(cadre);

    // The program and workpiece origins: X, Y, Z in the program unit and the angle about Z.
    auto* origines = new QGroupBox(this);
    auto* grille_o = new QGridLayout(origines);
    const char* legendes[4] = {"X", "Y", "Z", "ED"};
    for (int r = 0; r < 2; ++r) {
        origin_labels_[r] = new QLabel(origines);
        grille_o->addWidget(origin_labels_[r], r, 0);
        for (int k = 0; k < 4; ++k) {
            // A reference to the array slot, so one assignment fills the program row (r = 0) or
            // the workpiece row (r = 1).
            QLineEdit*& champ = r == 0 ? program_origin_[k] : workpiece_origin_[k];
            champ = new QLineEdit(origines);
            champ->setObjectName(QString(r == 0 ? "Origine_Programme_" : "Origine_Piece_") + legendes[k]);
            champ->setMaximumWidth(80);
            champ->setToolTip(legendes[k]);
            grille_o->addWidget(champ, r, k + 1);
            // Enter in any of the four fields applies all four values of that row.
            connect(champ, &QLineEdit::returnPressed, this, [this, r] { apply_origin(r == 1); });
            // Pressing a button in the workpiece X, Y or Z field selects its face +X, +Y or +Z,
            // which the view shows with the workpiece box and its arrows.
            if (r == 1 && k < 3) champ->installEventFilter(this);
        }
    }
    // The align buttons: the workpiece origin moves by the measured distance along X, Y or Z.
    for (int k = 0; k < 3; ++k) {
        align_[k] = new QPushButton(QStringLiteral(">"), origines);
        align_[k]->setObjectName(QString("Aligner_") + legendes[k]);
        align_[k]->setMaximumWidth(28);
        grille_o->addWidget(align_[k], 2, k + 1, Qt::AlignRight);
        connect(align_[k], &QPushButton::clicked, this, [this, k] {
            // k + 1 numbers the axes 1 to 3 for X, Y and Z.
            Aligner_Axe(app_.workpiece_environment(), app_.workpiece, k + 1);
            refresh();
            emit move_requested();
        });
    }
    g59_ = new QCheckBox(origines);
    g59_->setObjectName("Origine_G59");
    grille_o->addWidget(g59_, 3, 0, 1, 5);
    connect(g59_, &QCheckBox::clicked, this, [this] {
        // refresh makes the box show the mode that toggle_g59_mode left in AppState.
        toggle_g59_mode(app_);
        refresh();
    });
    disposition->addWidget(origines);

    // The simulation step and, on a machine with a chuck, the chuck's jaws.
    auto* curseurs = new QWidget(this);
    auto* grille_c = new QGridLayout(curseurs);
    grille_c->setContentsMargins(0, 0, 0, 0);
    step_ = new QSlider(Qt::Horizontal, curseurs);
    step_->setObjectName("Curseur_Pas");
    step_->setTickPosition(QSlider::TicksBelow);
    step_label_ = new QLabel(curseurs);
    grille_c->addWidget(step_label_, 0, 0);
    grille_c->addWidget(step_, 0, 1, 1, 3);
    connect(step_, &QSlider::valueChanged, this, [this](int v) {
        // The value is always stored, but only a positive one becomes the simulation step, so 0
        // keeps the previous step.
        app_.axis_panel.step_slider.value = v;
        if (v > 0) app_.program_state.simulation_step = v;
    });
    chuck_ = new QSlider(Qt::Horizontal, curseurs);
    chuck_->setObjectName("Curseur_Mandrin");
    // The chuck slider only shows the position that the two buttons set.
    chuck_->setEnabled(false);
    chuck_outer_ = new QPushButton(curseurs);
    chuck_inner_ = new QPushButton(curseurs);
    grille_c->addWidget(chuck_, 1, 1);
    grille_c->addWidget(chuck_outer_, 1, 2);
    grille_c->addWidget(chuck_inner_, 1, 3);
    for (int sens : {0, 1}) {
        connect(sens == 0 ? chuck_outer_ : chuck_inner_, &QPushButton::clicked, this, [this, sens] {
            double position = 0.0;
            // position is read once runner_ returns, so runner_ must have run the command by then.
            runner_([&] { position = chuck_command(app_, sens); });
            app_.axis_panel.Mandrin.value = position;
            refresh();
        });
    }
    disposition->addWidget(curseurs);
    disposition->addStretch(1);
    // Captions come last, once every widget they name exists.
    apply_translations();
}

void AxisPanel::apply_translations() {
    destination_box_->setTitle(catalogue_text(app_, 1309));
    go_->setText(catalogue_text(app_, 8665));
    origin_labels_[0]->setText(catalogue_text(app_, 1310));
    origin_labels_[1]->setText(catalogue_text(app_, 1302));
    g59_->setText(catalogue_text(app_, 1303));
    g59_->setToolTip(catalogue_text(app_, 1304));
    step_label_->setText(catalogue_text(app_, 1322).simplified());
    chuck_outer_->setText(catalogue_text(app_, 1048));
    chuck_inner_->setText(catalogue_text(app_, 1049));
}

bool AxisPanel::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int k = 0; k < 3; ++k) {
            // Only with a workpiece loaded; field k selects face 2k + 1, which gives 1, 3 and 5
            // for X, Y and Z.
            if (object != workpiece_origin_[k] || !app_.workpiece.Piece_Chargee) continue;
            app_.workpiece.Face_Selectionnee = 2 * k + 1;
            emit face_selected();
        }
    }
    // The press is passed on, so the field still takes the click and the focus.
    return QWidget::eventFilter(object, event);
}

void AxisPanel::apply_origin(bool workpiece) {
    QLineEdit* const* champs = workpiece ? workpiece_origin_ : program_origin_;
    double v[4];
    // All four fields are reread, even when only one was edited.
    for (int k = 0; k < 4; ++k) v[k] = parse_number(champs[k]->text().toStdString());
    if (workpiece)
        set_workpiece_origin(app_, v[0], v[1], v[2], v[3]);
    else
        set_program_origin(app_, v[0], v[1], v[2], v[3]);
    // Focus is cleared before refresh; otherwise show_text would skip these fields and leave the
    // typed text in place of the values now kept.
    for (int k = 0; k < 4; ++k) champs[k]->clearFocus();
    refresh();
    emit move_requested();
}

QLineEdit* AxisPanel::destination_field(char letter) const {
    for (int k = 0; k < 6; ++k)
        if (kLettresDestination[k] == letter) return destination_[k];
    return nullptr;
}

void AxisPanel::build() {
    for (AxisRow& l : rows_) {
        // The old rows' widgets are children of axes_, which stays, so they are deleted here;
        // their connections go with them.
        delete l.name;
        delete l.champ;
        delete l.slider;
    }
    rows_.clear();
    const AxisPanelDescription& p = app_.axis_panel;
    int rang = 0;
    for (const AxisDescription& a : p.Axes) {
        AxisRow l;
        l.element = a.Element;
        l.name = new QLabel(QString::fromStdString(a.Nom), axes_);
        l.champ = new QLineEdit(axes_);
        l.champ->setObjectName(QString("Axe_%1").arg(a.Element));
        l.champ->setMaximumWidth(90);
        l.slider = new QSlider(Qt::Horizontal, axes_);
        l.slider->setObjectName(QString("Curseur_%1").arg(a.Element));
        l.slider->setRange(a.slider.min, a.slider.max);
        // A zero or negative tick in the description still gives a tick interval of 1.
        l.slider->setTickInterval(std::max(1, a.slider.tick));
        l.slider->setTickPosition(QSlider::TicksBelow);
        axes_grid_->addWidget(l.name, rang, 0);
        axes_grid_->addWidget(l.champ, rang, 1);
        axes_grid_->addWidget(l.slider, rang, 2);
        // The lambdas capture the index, not the row, and read rows_[index] when they run, so they
        // see the row as stored by push_back.
        const std::size_t index = rows_.size();
        connect(l.champ, &QLineEdit::returnPressed, this,
                [this, index] { apply_axis(index, parse_number(rows_[index].champ->text().toStdString())); });
        // The machine follows the slider while it is dragged; the release reports the move.
        connect(l.slider, &QSlider::sliderMoved, this, [this, index](int value) {
            // A re-entry guard: a move delivered while one is running is dropped rather than
            // nested.
            if (dragging_move_) return;  // a move still under way: the next step catches up
            dragging_move_ = true;
            rows_[index].champ->setText(QString::number(value));
            const int element = rows_[index].element;
            // During a drag the move passes false; the release goes through apply_axis with the
            // default argument.
            runner_([&] { set_axis_value(app_, element, value, false); });
            refresh();
            emit move_requested();
            dragging_move_ = false;
        });
        connect(l.slider, &QSlider::sliderReleased, this, [this, index] {
            const AxisRow& l = rows_[index];
            // The release puts the slider's final value in the field and applies it as an ordinary
            // axis move.
            l.champ->setText(QString::number(l.slider->value()));
            apply_axis(index, l.slider->value());
        });
        rows_.push_back(l);
        ++rang;
    }
    for (int k = 0; k < 6; ++k) {
        const bool servi = p.destination_letters.find(kLettresDestination[k]) != std::string::npos;
        // A destination field is enabled only when its letter is among destination_letters; a
        // machine with no axes enables all six.
        destination_[k]->setEnabled(servi || p.Axes.empty());
    }
    {
        // Blocked so that a range change that clamps the value does not fire valueChanged and
        // overwrite the stored step.
        const QSignalBlocker bloque(step_);
        step_->setRange(p.step_slider.min, p.step_slider.max);
        step_->setTickInterval(std::max(1, p.step_slider.tick));
    }
    // chuck_ has no valueChanged connection, so its range is set without a blocker.
    chuck_->setRange(p.Mandrin.min, p.Mandrin.max);
    for (QWidget* w : std::initializer_list<QWidget*>{chuck_, chuck_outer_, chuck_inner_})
        w->setVisible(p.Avec_Mandrin);
    refresh();
}

void AxisPanel::refresh() {
    // A zero or negative unit factor counts as 1. Linear values are divided by it, so with 25.4 a
    // position of 254 shows as 10.
    const double facteur = app_.block_reader.Facteur_Unite > 0 ? app_.block_reader.Facteur_Unite : 1.0;
    for (AxisRow& l : rows_) {
        // Rows whose element is outside the machine's element list are left as they are.
        if (l.element < 0 || static_cast<std::size_t>(l.element) >= app_.machine.Elements.size()) continue;
        const SliderRange c =
            ::kestrel::axis_slider_range(app_.machine.Elements[static_cast<std::size_t>(l.element)], facteur);
        show_text(l.champ, value_text(app_, c.value));
        // A slider the user holds is not moved under the mouse.
        if (!l.slider->isSliderDown()) {
            const QSignalBlocker bloque(l.slider);
            l.slider->setValue(slider_integer(c.value));
        }
    }
    const Position_Programme& pos = app_.program_state.position;
    // A, C and B are shown without the unit factor.
    const double values[6] = {pos.X / facteur, pos.Y / facteur, pos.Z / facteur, pos.A, pos.C, pos.B};
    for (int k = 0; k < 6; ++k) show_text(destination_[k], value_text(app_, values[k]));

    const Repere_Programme& o = app_.program_state.Origine_Programme;
    const double program[4] = {o.origin.X / facteur, o.origin.Y / facteur, o.origin.Z / facteur, o.angle_deg};
    const Piece& pc = app_.workpiece;
    const double workpiece[4] = {pc.Origine_Piece.X / facteur, pc.Origine_Piece.Y / facteur,
                                 pc.Origine_Piece.Z / facteur, static_cast<double>(pc.Valeur)};
    for (int k = 0; k < 4; ++k) {
        show_text(program_origin_[k], value_text(app_, program[k]));
        show_text(workpiece_origin_[k], value_text(app_, workpiece[k]));
    }
    g59_->setChecked(app_.program_state.Mode_G59);
    // The align buttons work only while a measurement is shown.
    for (QPushButton* b : align_) b->setEnabled(app_.workpiece.measure.Mesure_Visible);
    {
        const QSignalBlocker bloque(step_);
        step_->setValue(slider_integer(app_.axis_panel.step_slider.value));
    }
    chuck_->setValue(slider_integer(app_.axis_panel.Mandrin.value));
}

void AxisPanel::set_running(bool en_cours) {
    // A slider being dragged moves the machine: disabling it would end the drag.
    const bool dragging =
        std::any_of(rows_.begin(), rows_.end(), [](const AxisRow& r) { return r.slider->isSliderDown(); });
    // The axis rows are disabled only when no slider is being dragged.
    if (!dragging) axes_->setEnabled(!en_cours);
    for (int k = 0; k < 4; ++k) {
        program_origin_[k]->setReadOnly(en_cours);
        workpiece_origin_[k]->setReadOnly(en_cours);
    }
    g59_->setEnabled(!en_cours);
    chuck_outer_->setEnabled(!en_cours);
    chuck_inner_->setEnabled(!en_cours);
    // Destination fields become read-only rather than disabled, so their values stay readable
    // during a run.
    for (QLineEdit* d : destination_) d->setReadOnly(en_cours);
    go_->setEnabled(!en_cours);
}

void AxisPanel::apply_axis(std::size_t index, double value) {
    // The element is read before the command runs.
    const int element = rows_[index].element;
    runner_([&] { set_axis_value(app_, element, value); });
    rows_[index].champ->clearFocus();
    refresh();
    emit move_requested();
}

void AxisPanel::go() {
    auto read = [this](int k) { return parse_number(destination_[k]->text().toStdString()); };
    Destination d;
    d.X = read(0);
    d.Y = read(1);
    d.Z = read(2);
    d.A = read(3);
    d.C = read(4);
    d.B = read(5);
    // d is captured by reference and filled from the fields in the order of kLettresDestination.
    runner_([&] { go_to(app_, d); });
    // Focus is cleared so that refresh can show the position go_to reached.
    for (QLineEdit* champ : destination_) champ->clearFocus();
    refresh();
    emit move_requested();
}

}  // namespace kestrel::gui
