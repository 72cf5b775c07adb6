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
#include <cmath>

#include "session/app_state.h"
#include "base/number_text.h"
#include "collision/piece.h"
#include "simulation/manual_commands.h"

namespace kestrel::gui {

namespace {

constexpr char kLettresDestination[6] = {'X', 'Y', 'Z', 'A', 'C', 'B'};

QString texte_valeur(const AppState& app, double v) {
    return QString::fromStdString(format_masque(v, app.reglages.Format_Nombre));
}

void montrer(QLineEdit* champ, const QString& texte) {
    if (!champ->hasFocus() && champ->text() != texte) champ->setText(texte);
}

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
    for (int k = 0; k < 6; ++k) {
        auto* etiquette = new QLabel(QString(QChar(kLettresDestination[k])), cadre);
        destination_[k] = new QLineEdit(cadre);
        destination_[k]->setObjectName(QString("Destination_") + kLettresDestination[k]);
        destination_[k]->setMaximumWidth(90);
        grille->addWidget(etiquette, k / 3, (k % 3) * 2);
        grille->addWidget(destination_[k], k / 3, (k % 3) * 2 + 1);
        connect(destination_[k], &QLineEdit::returnPressed, this, &AxisPanel::aller);
    }
    aller_ = new QPushButton(QStringLiteral("Aller"), cadre);
    aller_->setObjectName("Aller");
    grille->addWidget(aller_, 2, 5);
    connect(aller_, &QPushButton::clicked, this, &AxisPanel::aller);
    disposition->addWidget(cadre);

    // The program and workpiece origins: X, Y, Z in the program unit and the angle about Z.
    auto* origines = new QGroupBox(this);
    auto* grille_o = new QGridLayout(origines);
    const char* legendes[4] = {"X", "Y", "Z", "ED"};
    for (int r = 0; r < 2; ++r) {
        grille_o->addWidget(new QLabel(r == 0 ? QStringLiteral("Origine Prog") : QStringLiteral("Origine Pièce"), origines), r, 0);
        for (int k = 0; k < 4; ++k) {
            QLineEdit*& champ = r == 0 ? origine_programme_[k] : origine_piece_[k];
            champ = new QLineEdit(origines);
            champ->setObjectName(QString(r == 0 ? "Origine_Programme_" : "Origine_Piece_") + legendes[k]);
            champ->setMaximumWidth(80);
            champ->setToolTip(legendes[k]);
            grille_o->addWidget(champ, r, k + 1);
            connect(champ, &QLineEdit::returnPressed, this, [this, r] { valider_origine(r == 1); });
            // Pressing a button in the workpiece X, Y or Z field selects its face +X, +Y or +Z,
            // which the view shows with the workpiece box and its arrows.
            if (r == 1 && k < 3) champ->installEventFilter(this);
        }
    }
    // The align buttons: the workpiece origin moves by the measured distance along X, Y or Z.
    for (int k = 0; k < 3; ++k) {
        aligner_[k] = new QPushButton(QStringLiteral(">"), origines);
        aligner_[k]->setObjectName(QString("Aligner_") + legendes[k]);
        aligner_[k]->setMaximumWidth(28);
        grille_o->addWidget(aligner_[k], 2, k + 1, Qt::AlignRight);
        connect(aligner_[k], &QPushButton::clicked, this, [this, k] {
            Aligner_Axe(app_.workpiece_environment(), app_.piece, k + 1);
            rafraichir();
            emit deplacement_demande();
        });
    }
    g59_ = new QCheckBox(QStringLiteral("Origine Selon G59"), origines);
    g59_->setObjectName("Origine_G59");
    grille_o->addWidget(g59_, 3, 0, 1, 5);
    connect(g59_, &QCheckBox::clicked, this, [this] {
        Basculer_Mode_G59(app_);
        rafraichir();
    });
    disposition->addWidget(origines);

    // The simulation step and, on a machine with a chuck, the chuck's jaws.
    auto* curseurs = new QWidget(this);
    auto* grille_c = new QGridLayout(curseurs);
    grille_c->setContentsMargins(0, 0, 0, 0);
    pas_ = new QSlider(Qt::Horizontal, curseurs);
    pas_->setObjectName("Curseur_Pas");
    pas_->setTickPosition(QSlider::TicksBelow);
    grille_c->addWidget(new QLabel(QStringLiteral("Pas"), curseurs), 0, 0);
    grille_c->addWidget(pas_, 0, 1, 1, 3);
    connect(pas_, &QSlider::valueChanged, this, [this](int v) {
        app_.panneau_axes.Pas_Simulation.Valeur = v;
        if (v > 0) app_.programme.Pas_Simulation = v;
    });
    mandrin_ = new QSlider(Qt::Horizontal, curseurs);
    mandrin_->setObjectName("Curseur_Mandrin");
    mandrin_->setEnabled(false);
    mandrin_exterieur_ = new QPushButton(QStringLiteral("Mandrin Extérieur"), curseurs);
    mandrin_interieur_ = new QPushButton(QStringLiteral("Mandrin Intérieur"), curseurs);
    grille_c->addWidget(mandrin_, 1, 1);
    grille_c->addWidget(mandrin_exterieur_, 1, 2);
    grille_c->addWidget(mandrin_interieur_, 1, 3);
    for (int sens : {0, 1}) {
        connect(sens == 0 ? mandrin_exterieur_ : mandrin_interieur_, &QPushButton::clicked, this, [this, sens] {
            double position = 0.0;
            executeur_([&] { position = Commande_Mandrin(app_, sens); });
            app_.panneau_axes.Mandrin.Valeur = position;
            rafraichir();
        });
    }
    disposition->addWidget(curseurs);
    disposition->addStretch(1);
}

bool AxisPanel::eventFilter(QObject* objet, QEvent* evenement) {
    if (evenement->type() == QEvent::MouseButtonPress) {
        for (int k = 0; k < 3; ++k) {
            if (objet != origine_piece_[k] || !app_.piece.Piece_Chargee) continue;
            app_.piece.Face_Selectionnee = 2 * k + 1;
            emit face_selectionnee();
        }
    }
    return QWidget::eventFilter(objet, evenement);
}

void AxisPanel::valider_origine(bool piece) {
    QLineEdit* const* champs = piece ? origine_piece_ : origine_programme_;
    double v[4];
    for (int k = 0; k < 4; ++k) v[k] = lire_nombre(champs[k]->text().toStdString());
    if (piece) Valider_Origine_Piece(app_, v[0], v[1], v[2], v[3]);
    else Valider_Origine_Programme(app_, v[0], v[1], v[2], v[3]);
    for (int k = 0; k < 4; ++k) champs[k]->clearFocus();
    rafraichir();
    emit deplacement_demande();
}

QLineEdit* AxisPanel::champ_destination(char lettre) const {
    for (int k = 0; k < 6; ++k)
        if (kLettresDestination[k] == lettre) return destination_[k];
    return nullptr;
}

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
        l.curseur->setTickInterval(std::max(1, a.Curseur_Axe.Graduation));
        l.curseur->setTickPosition(QSlider::TicksBelow);
        grille_axes_->addWidget(l.nom, rang, 0);
        grille_axes_->addWidget(l.champ, rang, 1);
        grille_axes_->addWidget(l.curseur, rang, 2);
        const std::size_t index = lignes_.size();
        connect(l.champ, &QLineEdit::returnPressed, this, [this, index] {
            valider_axe(index, lire_nombre(lignes_[index].champ->text().toStdString()));
        });
        connect(l.curseur, &QSlider::sliderReleased, this, [this, index] {
            const Ligne& l = lignes_[index];
            l.champ->setText(QString::number(l.curseur->value()));
            valider_axe(index, l.curseur->value());
        });
        lignes_.push_back(l);
        ++rang;
    }
    for (int k = 0; k < 6; ++k) {
        const bool servi = p.Lettres_Destination.find(kLettresDestination[k]) != std::string::npos;
        destination_[k]->setEnabled(servi || p.Axes.empty());
    }
    {
        const QSignalBlocker bloque(pas_);
        pas_->setRange(p.Pas_Simulation.Mini, p.Pas_Simulation.Maxi);
        pas_->setTickInterval(std::max(1, p.Pas_Simulation.Graduation));
    }
    mandrin_->setRange(p.Mandrin.Mini, p.Mandrin.Maxi);
    for (QWidget* w : std::initializer_list<QWidget*>{mandrin_, mandrin_exterieur_, mandrin_interieur_}) w->setVisible(p.Avec_Mandrin);
    rafraichir();
}

void AxisPanel::rafraichir() {
    const double facteur = app_.lecteur.Facteur_Unite > 0 ? app_.lecteur.Facteur_Unite : 1.0;
    for (Ligne& l : lignes_) {
        if (l.element < 0 || static_cast<std::size_t>(l.element) >= app_.machine.Elements.size()) continue;
        const Curseur c = ::kestrel::curseur_axe(app_.machine.Elements[static_cast<std::size_t>(l.element)], facteur);
        montrer(l.champ, texte_valeur(app_, c.Valeur));
        if (!l.curseur->isSliderDown()) {
            const QSignalBlocker bloque(l.curseur);
            l.curseur->setValue(entier_curseur(c.Valeur));
        }
    }
    const Position_Programme& pos = app_.programme.Position;
    const double valeurs[6] = {pos.X / facteur, pos.Y / facteur, pos.Z / facteur, pos.A, pos.C, pos.B};
    for (int k = 0; k < 6; ++k) montrer(destination_[k], texte_valeur(app_, valeurs[k]));

    const Repere_Programme& o = app_.programme.Origine_Programme;
    const double programme[4] = {o.origine.X / facteur, o.origine.Y / facteur, o.origine.Z / facteur, o.angle_deg};
    const Piece& pc = app_.piece;
    const double piece[4] = {pc.Origine_Piece.X / facteur, pc.Origine_Piece.Y / facteur, pc.Origine_Piece.Z / facteur,
                             static_cast<double>(pc.Valeur)};
    for (int k = 0; k < 4; ++k) {
        montrer(origine_programme_[k], texte_valeur(app_, programme[k]));
        montrer(origine_piece_[k], texte_valeur(app_, piece[k]));
    }
    g59_->setChecked(app_.programme.Mode_G59);
    for (QPushButton* b : aligner_) b->setEnabled(app_.piece.Mesure.Mesure_Visible);
    {
        const QSignalBlocker bloque(pas_);
        pas_->setValue(entier_curseur(app_.panneau_axes.Pas_Simulation.Valeur));
    }
    mandrin_->setValue(entier_curseur(app_.panneau_axes.Mandrin.Valeur));
}

void AxisPanel::definir_execution(bool en_cours) {
    axes_->setEnabled(!en_cours);
    for (int k = 0; k < 4; ++k) {
        origine_programme_[k]->setReadOnly(en_cours);
        origine_piece_[k]->setReadOnly(en_cours);
    }
    g59_->setEnabled(!en_cours);
    mandrin_exterieur_->setEnabled(!en_cours);
    mandrin_interieur_->setEnabled(!en_cours);
    for (QLineEdit* d : destination_) d->setReadOnly(en_cours);
    aller_->setEnabled(!en_cours);
}

void AxisPanel::valider_axe(std::size_t index, double valeur) {
    const int element = lignes_[index].element;
    executeur_([&] { Valider_Axe(app_, element, valeur); });
    lignes_[index].champ->clearFocus();
    rafraichir();
    emit deplacement_demande();
}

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
    for (QLineEdit* champ : destination_) champ->clearFocus();
    rafraichir();
    emit deplacement_demande();
}

}  // namespace kestrel::gui
