#include "gui/form_option.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "session/app_state.h"
#include "base/catalogue.h"
#include "base/number_text.h"
#include "gui/qt_text.h"
#include "base/user_settings.h"
#include "geometry/rounding.h"

namespace kestrel::gui {

namespace {

// The language box's entries, mapped to a language by langue_selon_texte.
const char* const kLangues[] = {"Français", "German", "English US", "Debug Menu"};

// The file masks of the two file buttons. On this platform file names are case-sensitive, so the
// connection file's usual spelling "Connexion.xml" is offered beside "connexion.xml".
constexpr const char* kMasqueXsl = "Fichier XSL (*.xsl)|*.xsl";
constexpr const char* kMasqueConnexion =
    "Fichier connexion (connexion.xml Connexion.xml)|connexion.xml Connexion.xml|Fichier txt (*.txt)|*.txt";

QColor couleur_rvb(const std::array<float, 3>& c) {
    return QColor::fromRgbF(std::clamp(c[0], 0.0f, 1.0f), std::clamp(c[1], 0.0f, 1.0f), std::clamp(c[2], 0.0f, 1.0f));
}

}  // namespace

std::int32_t couleur_packee(const QColor& c) {
    return static_cast<std::int32_t>(c.red()) | (static_cast<std::int32_t>(c.green()) << 8) |
           (static_cast<std::int32_t>(c.blue()) << 16);
}

DialogueOptions::DialogueOptions(AppState& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("FormOption");
    setWindowTitle(texte_catalogue(app_, 4001));
    setModal(false);
    const QString bulle_couleur = texte_catalogue(app_, 4024);

    auto bouton_couleur = [&](Echantillon e, int texte, const char* nom, QWidget* cadre) {
        auto* b = new QPushButton(texte_catalogue(app_, texte), cadre);
        b->setObjectName(QString("Bouton") + nom);
        b->setToolTip(bulle_couleur);
        auto* echantillon = new QLabel(cadre);
        echantillon->setObjectName(QString("Echantillon") + nom);
        echantillon->setAutoFillBackground(true);
        echantillon->setFrameShape(QFrame::Box);
        echantillon->setMinimumSize(40, 20);
        echantillons_[e] = echantillon;
        connect(b, &QPushButton::clicked, this, [this, e] { choisir_par_selecteur(e); });
        auto* ligne = new QHBoxLayout;
        ligne->addWidget(echantillon);
        ligne->addWidget(b, 1);
        return ligne;
    };

    // Background.
    auto* cadre_fond = new QGroupBox(texte_catalogue(app_, 4002), this);
    (new QVBoxLayout(cadre_fond))->addLayout(bouton_couleur(Fond, 4003, "Fond", cadre_fond));

    // Workpiece: colour, wireframe, transparency.
    auto* cadre_piece = new QGroupBox(texte_catalogue(app_, 4015), this);
    auto* disposition_piece = new QVBoxLayout(cadre_piece);
    disposition_piece->addLayout(bouton_couleur(Piece, 4008, "Piece", cadre_piece));
    filaire_ = new QCheckBox(texte_catalogue(app_, 4009), cadre_piece);
    filaire_->setObjectName("Filaire");
    filaire_->setToolTip(texte_catalogue(app_, 4010));
    disposition_piece->addWidget(filaire_);
    disposition_piece->addWidget(new QLabel(texte_catalogue(app_, 4014), cadre_piece));
    transparence_ = new QSlider(Qt::Horizontal, cadre_piece);
    transparence_->setObjectName("Transparence");
    transparence_->setRange(0, 100);
    transparence_->setToolTip(texte_catalogue(app_, 4011));
    auto* ligne_transparence = new QHBoxLayout;
    ligne_transparence->addWidget(new QLabel(texte_catalogue(app_, 4012), cadre_piece));
    ligne_transparence->addWidget(transparence_, 1);
    ligne_transparence->addWidget(new QLabel(texte_catalogue(app_, 4013), cadre_piece));
    disposition_piece->addLayout(ligne_transparence);

    // Tool colours.
    auto* cadre_outil = new QGroupBox(texte_catalogue(app_, 4020), this);
    auto* disposition_outil = new QVBoxLayout(cadre_outil);
    disposition_outil->addLayout(bouton_couleur(Outil, 4021, "Outil", cadre_outil));
    disposition_outil->addLayout(bouton_couleur(Queue, 4022, "Queue", cadre_outil));
    disposition_outil->addLayout(bouton_couleur(Porte_Outil, 4023, "PorteOutil", cadre_outil));

    // Files, language, unit and the two numbers.
    auto* cadre_doc = new QGroupBox(texte_catalogue(app_, 4004), this);
    auto* formulaire = new QFormLayout(cadre_doc);
    auto champ_fichier = [&](QLineEdit*& champ, const char* nom, int texte, int bulle, const char* masque) {
        champ = new QLineEdit(cadre_doc);
        champ->setObjectName(nom);
        if (bulle) champ->setToolTip(texte_catalogue(app_, bulle));
        auto* b = new QPushButton(QStringLiteral("..."), cadre_doc);
        b->setObjectName(QString("Bouton") + nom);
        QLineEdit* cible = champ;
        const QString m = QString::fromUtf8(masque);
        connect(b, &QPushButton::clicked, this, [this, cible, m] { choisir_fichier(cible, m); });
        auto* ligne = new QHBoxLayout;
        ligne->addWidget(champ, 1);
        ligne->addWidget(b);
        formulaire->addRow(texte_catalogue(app_, texte), ligne);
    };
    champ_fichier(xsl_, "FichierXSL", 4005, 0, kMasqueXsl);
    champ_fichier(connexion_, "FichierConnexion", 4025, 4026, kMasqueConnexion);

    langue_ = new QComboBox(cadre_doc);
    langue_->setObjectName("Langue");
    for (const char* l : kLangues) langue_->addItem(QString::fromUtf8(l));
    formulaire->addRow(texte_catalogue(app_, 4007), langue_);

    unite_ = new QComboBox(cadre_doc);
    unite_->setObjectName("Unite");
    unite_->addItem(texte_catalogue(app_, 4033));
    unite_->addItem(texte_catalogue(app_, 4034));
    unite_->setToolTip(texte_catalogue(app_, 4032));
    formulaire->addRow(texte_catalogue(app_, 4031), unite_);

    limite_ = new QLineEdit(cadre_doc);
    limite_->setObjectName("LimiteAssemblage");
    limite_->setToolTip(texte_catalogue(app_, 4028));
    formulaire->addRow(texte_catalogue(app_, 4027), limite_);
    tolerance_ = new QLineEdit(cadre_doc);
    tolerance_->setObjectName("ToleranceCalcul");
    tolerance_->setToolTip(texte_catalogue(app_, 4030));
    formulaire->addRow(texte_catalogue(app_, 4029), tolerance_);

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* grille = new QGridLayout(this);
    grille->addWidget(cadre_fond, 0, 0);
    grille->addWidget(cadre_outil, 1, 0);
    grille->addWidget(cadre_piece, 0, 1, 2, 1);
    grille->addWidget(cadre_doc, 2, 0, 1, 2);
    grille->addWidget(boutons, 3, 0, 1, 2);

    connect(filaire_, &QCheckBox::toggled, this, [this](bool filaire) {
        if (remplissage_) return;
        app_.piece.Filaire = filaire ? 1 : 0;
        signaler_affichage();
    });
    connect(transparence_, &QSlider::valueChanged, this, [this](int valeur) {
        if (remplissage_) return;
        app_.piece.Transparence = static_cast<std::int16_t>(valeur);
        signaler_affichage();
    });
    // Only a user's choice counts, not the filling of the boxes.
    connect(unite_, &QComboBox::activated, this, [this](int entree) { choisir_unite(entree); });
    connect(langue_, &QComboBox::activated, this, [this](int entree) { choisir_langue(langue_->itemText(entree)); });
    remplir();
}

void DialogueOptions::ouvrir() {
    remplir();
    show();
    raise();
    activateWindow();
}

void DialogueOptions::remplir() {
    remplissage_ = true;
    const Reglages_Utilisateur& r = app_.reglages;
    couleurs_[Fond] = couleur_rvb(app_.reglages_machine.Lumieres.FondEcran);
    couleurs_[Piece] = couleur_rvb({app_.piece.Couleur.R, app_.piece.Couleur.G, app_.piece.Couleur.B});
    couleurs_[Outil] = couleur_qt(r.Couleur_Outil);
    couleurs_[Queue] = couleur_qt(r.Couleur_Queue);
    couleurs_[Porte_Outil] = couleur_qt(r.Couleur_Porte_Outil);
    for (int e = 0; e < NbEchantillons; ++e) montrer_echantillon(static_cast<Echantillon>(e));
    filaire_->setChecked(app_.piece.Filaire != 0);
    transparence_->setValue(std::clamp<int>(app_.piece.Transparence, 0, 100));
    langue_->setCurrentIndex(-1);
    for (int i = 0; i < langue_->count(); ++i)
        if (langue_selon_texte(langue_->itemText(i).toStdString()) == r.MYLangId) langue_->setCurrentIndex(i);
    unite_->setCurrentIndex(r.UniteTravail == "IN" ? 1 : 0);
    xsl_->setText(QString::fromStdString(r.Fichier_XSL));
    connexion_->setText(QString::fromStdString(r.Fichier_PlugList));
    limite_->setText(QString::number(r.Limite_Affichage));
    tolerance_->setText(QString::fromStdString(format_general(r.ToleranceCalcul, 7)));
    remplissage_ = false;
}

void DialogueOptions::montrer_echantillon(Echantillon e) {
    QPalette p = echantillons_[e]->palette();
    p.setColor(QPalette::Window, couleurs_[e]);
    echantillons_[e]->setPalette(p);
}

void DialogueOptions::signaler_affichage() {
    emit affichage_modifie();
    app_.ui().redraw();
}

void DialogueOptions::choisir_par_selecteur(Echantillon e) {
    const QColor c = QColorDialog::getColor(couleurs_[e], this);
    // A cancelled picker gives an invalid colour and changes nothing.
    if (c.isValid()) choisir_couleur(e, c);
}

void DialogueOptions::choisir_couleur(Echantillon e, const QColor& c) {
    if (!c.isValid() || e < 0 || e >= NbEchantillons) return;
    couleurs_[e] = c;
    montrer_echantillon(e);
    Reglages_Utilisateur& r = app_.reglages;
    switch (e) {
        case Fond:
            app_.reglages_machine.Lumieres.FondEcran = {static_cast<float>(c.redF()), static_cast<float>(c.greenF()),
                                                        static_cast<float>(c.blueF())};
            break;
        case Piece:
            app_.piece.Couleur = {static_cast<float>(c.redF()), static_cast<float>(c.greenF()), static_cast<float>(c.blueF())};
            break;
        case Outil: r.Couleur_Outil = couleur_packee(c); break;
        case Queue: r.Couleur_Queue = couleur_packee(c); break;
        case Porte_Outil: r.Couleur_Porte_Outil = couleur_packee(c); break;
        default: break;
    }
    signaler_affichage();
}

void DialogueOptions::choisir_unite(int entree) {
    app_.reglages.UniteTravail = entree == 1 ? "IN" : "MM";
    Appliquer_Unite(app_.reglages);
    emit unite_modifiee();
}

void DialogueOptions::choisir_langue(const QString& texte) { Choisir_Langue(app_, app_.reglages, texte.toStdString()); }

void DialogueOptions::choisir_fichier(QLineEdit* champ, const QString& masque) {
    // From the current file when there is one, else from the program folder.
    QString depart = champ->text();
    if (depart.isEmpty() || !QFileInfo::exists(depart)) depart = chemin_qt(app_.home);
    const QString nom = QFileDialog::getOpenFileName(this, texte_catalogue(app_, 1460), depart, filtre_qt(masque));
    if (!nom.isEmpty()) champ->setText(nom);
}

void DialogueOptions::enregistrer() {
    Reglages_Utilisateur& r = app_.reglages;
    r.Couleur_Piece = couleur_packee(couleurs_[Piece]);
    r.Couleur_Outil = couleur_packee(couleurs_[Outil]);
    r.Couleur_Queue = couleur_packee(couleurs_[Queue]);
    r.Couleur_Porte_Outil = couleur_packee(couleurs_[Porte_Outil]);
    r.Fichier_XSL = xsl_->text().toStdString();
    r.Fichier_PlugList = connexion_->text().toStdString();
    // Numbers by the leading-number rule; what does not fit gives 0, which the next start turns
    // into the default, like text that is not a number.
    const double limite = arrondi_pair(lire_nombre(limite_->text().toStdString()));
    r.Limite_Affichage = (limite >= std::numeric_limits<std::int16_t>::min() && limite <= std::numeric_limits<std::int16_t>::max())
                             ? static_cast<std::int16_t>(limite)
                             : std::int16_t{0};
    const double tolerance = lire_nombre(tolerance_->text().toStdString());
    r.ToleranceCalcul = std::abs(tolerance) <= std::numeric_limits<float>::max() ? static_cast<float>(tolerance) : 0.0f;
    Sauver_Reglages(app_, app_.reglages, app_.settings_file);
}

void DialogueOptions::done(int resultat) {
    // Closing, by the window's close button, Esc or "Close", writes the settings.
    if (isVisible()) enregistrer();
    QDialog::done(resultat);
}

}  // namespace kestrel::gui
