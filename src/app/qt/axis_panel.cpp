/*
 * Builds the axis panel. It has one row per described axis (name, value field and slider), rebuilt
 * by construire, plus six destination fields with a go button. rafraichir copies machine element
 * values and the programme position from the AppState into the widgets, and never overwrites a
 * field the user is typing in. An axis edit, a slider release or a go request runs through the
 * executor that the owner installs, then refreshes the panel and emits deplacement_demande.
 */
#include "app/qt/axis_panel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "app/app_state.h"
#include "app/number_text.h"
#include "simulation/commandes_manuelles.h"

namespace kestrel::gui {

namespace {

// The index order X Y Z A C B is shared by the destination fields, the values array in rafraichir
// and the reads in aller.
constexpr char kLettresDestination[6] = {'X', 'Y', 'Z', 'A', 'C', 'B'};

// Values are shown with the user's number format mask from the settings.
QString texte_valeur(const AppState& app, double v) {
    return QString::fromStdString(format_masque(v, app.reglages.Format_Nombre));
}

// A focused field is left alone so a refresh does not overwrite what the user is typing. Text is
// set only when it differs.
void montrer(QLineEdit* champ, const QString& texte) {
    if (!champ->hasFocus() && champ->text() != texte) champ->setText(texte);
}

// Sliders hold ints: NaN or infinity gives 0, and other values are clamped to ±2e9, inside int
// range, before rounding, so 12.6 gives 13.
int entier_curseur(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -2.0e9, 2.0e9)));
}

}  // namespace

AxisPanel::AxisPanel(AppState& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("AxisPanel");
    auto* disposition = new QVBoxLayout(this);
    axes_ = new QWidget(this);
    grille_axes_ = new QGridLayout(axes_);
    grille_axes_->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(axes_);

    auto* cadre = new QGroupBox(this);
    auto* grille = new QGridLayout(cadre);
    // The six fields form two rows of three label and field pairs: k = 4 (C) goes to row 1,
    // columns 2 and 3.
    for (int k = 0; k < 6; ++k) {
        auto* etiquette = new QLabel(QString(QChar(kLettresDestination[k])), cadre);
        destination_[k] = new QLineEdit(cadre);
        destination_[k]->setObjectName(QString("Destination_") + kLettresDestination[k]);
        destination_[k]->setMaximumWidth(90);
        grille->addWidget(etiquette, k / 3, (k % 3) * 2);
        grille->addWidget(destination_[k], k / 3, (k % 3) * 2 + 1);
        // Pressing Return in any destination field does the same as the go button.
        connect(destination_[k], &QLineEdit::returnPressed, this, &AxisPanel::aller);
    }
    aller_ = new QPushButton(QStringLiteral("Aller"), cadre);
    aller_->setObjectName("Aller");
    grille->addWidget(aller_, 2, 5);
    connect(aller_, &QPushButton::clicked, this, &AxisPanel::aller);
    disposition->addWidget(cadre);
    disposition->addStretch(1);
}

QLineEdit* AxisPanel::champ_destination(char lettre) const {
    for (int k = 0; k < 6; ++k)
        if (kLettresDestination[k] == lettre) return destination_[k];
    return nullptr;
}

// The widgets of the previous rows are deleted first, so repeated rebuilds do not pile up rows in
// the grid.
void AxisPanel::construire() {
    for (Ligne& l : lignes_) {
        delete l.nom;
        delete l.champ;
        delete l.curseur;
    }
    lignes_.clear();
    const Description_Panneau_Axes& p = app_.panneau_axes;
    int rang = 0;
    for (const Description_Axe& a : p.Axes) {
        Ligne l;
        l.element = a.Element;
        l.nom = new QLabel(QString::fromStdString(a.Nom), axes_);
        l.champ = new QLineEdit(axes_);
        l.champ->setObjectName(QString("Axe_%1").arg(a.Element));
        l.champ->setMaximumWidth(90);
        l.curseur = new QSlider(Qt::Horizontal, axes_);
        l.curseur->setObjectName(QString("Curseur_%1").arg(a.Element));
        l.curseur->setRange(a.Curseur_Axe.Mini, a.Curseur_Axe.Maxi);
        // The tick interval is kept at 1 or more even when the description gives 0 or less.
        l.curseur->setTickInterval(std::max(1, a.Curseur_Axe.Graduation));
        l.curseur->setTickPosition(QSlider::TicksBelow);
        grille_axes_->addWidget(l.nom, rang, 0);
        grille_axes_->addWidget(l.champ, rang, 1);
        grille_axes_->addWidget(l.curseur, rang, 2);
        // The lambdas capture the row's index rather than a reference, because lignes_ may
        // reallocate as rows are pushed.
        const std::size_t index = lignes_.size();
        connect(l.champ, &QLineEdit::returnPressed, this, [this, index] {
            valider_axe(index, lire_nombre(lignes_[index].champ->text().toStdString()));
        });
        // The axis is moved only when the slider is released, not while it is dragged. The field
        // is set to the slider value first so both show the same number.
        connect(l.curseur, &QSlider::sliderReleased, this, [this, index] {
            const Ligne& l = lignes_[index];
            l.champ->setText(QString::number(l.curseur->value()));
            valider_axe(index, l.curseur->value());
        });
        lignes_.push_back(l);
        ++rang;
    }
    // A destination field is enabled only when its letter appears in Lettres_Destination. When the
    // panel has no axes, all six are enabled.
    for (int k = 0; k < 6; ++k) {
        const bool servi = p.Lettres_Destination.find(kLettresDestination[k]) != std::string::npos;
        destination_[k]->setEnabled(servi || p.Axes.empty());
    }
    rafraichir();
}

void AxisPanel::rafraichir() {
    // A unit factor of zero or less is treated as 1.
    const double facteur = app_.lecteur.Facteur_Unite > 0 ? app_.lecteur.Facteur_Unite : 1.0;
    for (Ligne& l : lignes_) {
        // A row whose element index is outside the machine's element list is skipped.
        if (l.element < 0 || static_cast<std::size_t>(l.element) >= app_.machine.Elements.size()) continue;
        const Curseur c = ::kestrel::curseur_axe(app_.machine.Elements[static_cast<std::size_t>(l.element)], facteur);
        montrer(l.champ, texte_valeur(app_, c.Valeur));
        // A slider the user is holding is not moved. The blocker keeps setValue from emitting
        // signals back into the panel.
        if (!l.curseur->isSliderDown()) {
            const QSignalBlocker bloque(l.curseur);
            l.curseur->setValue(entier_curseur(c.Valeur));
        }
    }
    const Position_Programme& pos = app_.programme.Position;
    // Only the linear X, Y and Z are divided by the unit factor; A, C and B are shown as they are.
    const double valeurs[6] = {pos.X / facteur, pos.Y / facteur, pos.Z / facteur, pos.A, pos.C, pos.B};
    for (int k = 0; k < 6; ++k) montrer(destination_[k], texte_valeur(app_, valeurs[k]));
}

// While a run is in progress, the axis rows and the go button are disabled and the destination
// fields become read-only.
void AxisPanel::definir_execution(bool en_cours) {
    axes_->setEnabled(!en_cours);
    for (QLineEdit* d : destination_) d->setReadOnly(en_cours);
    aller_->setEnabled(!en_cours);
}

// The work lambda captures by reference, so the executor must run it before returning, as
// MainWindow::executer does. Clearing the focus lets the following rafraichir rewrite the field.
void AxisPanel::valider_axe(std::size_t index, double valeur) {
    const int element = lignes_[index].element;
    executeur_([&] { Valider_Axe(app_, element, valeur); });
    lignes_[index].champ->clearFocus();
    rafraichir();
    emit deplacement_demande();
}

// The fields are read in kLettresDestination order. Text that starts with no number reads as 0.
void AxisPanel::aller() {
    auto lire = [this](int k) { return lire_nombre(destination_[k]->text().toStdString()); };
    Destination d;
    d.X = lire(0);
    d.Y = lire(1);
    d.Z = lire(2);
    d.A = lire(3);
    d.C = lire(4);
    d.B = lire(5);
    executeur_([&] { Aller_A(app_, d); });
    // Focus is cleared so that rafraichir may rewrite every field with the resulting position.
    for (QLineEdit* champ : destination_) champ->clearFocus();
    rafraichir();
    emit deplacement_demande();
}

}  // namespace kestrel::gui
