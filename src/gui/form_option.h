#pragma once
// The "Options" dialog: the user settings and a few display values of the workpiece and the scene.
//
// Colours, the wireframe switch and the transparency apply at once (affichage_modifie() tells the
// window to redraw the 3D view); the unit applies at once too (unite_modifiee()). Closing the
// dialog takes the colours, the two file names, the assembly limit and the tolerance back from its
// boxes and writes the settings. Modeless and reused: ouvrir() shows it again with the values in
// force.

#include <QColor>
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace kestrel {
struct AppState;
}

namespace kestrel::gui {

// A packed colour 0x00BBGGRR from a QColor (the reverse of couleur_qt).
std::int32_t couleur_packee(const QColor& couleur);

class DialogueOptions : public QDialog {
    Q_OBJECT
public:
    enum Echantillon { Fond = 0, Piece, Outil, Queue, Porte_Outil, NbEchantillons };

    explicit DialogueOptions(AppState& app, QWidget* parent = nullptr);

    // Fills the dialog from the settings and the scene, and shows it.
    void ouvrir();
    // Shows the values in force (what opening does).
    void remplir();

    // What a colour button does once the picker gave a colour: the sample shows it; the background
    // and the workpiece colour apply to the scene, the three tool colours become settings.
    void choisir_couleur(Echantillon echantillon, const QColor& couleur);
    QColor couleur(Echantillon echantillon) const { return couleurs_[echantillon]; }

    // The unit list's choice: the second entry is inches, any other millimetres; the unit state is
    // derived again at once.
    void choisir_unite(int entree);
    // The language box's choice (by its text).
    void choisir_langue(const QString& texte);

    // Takes the values back from the boxes and writes the settings (what closing does).
    void enregistrer();

    QCheckBox* case_filaire() const { return filaire_; }
    QSlider* curseur_transparence() const { return transparence_; }
    QComboBox* liste_unites() const { return unite_; }
    QComboBox* liste_langues() const { return langue_; }
    QLineEdit* champ_xsl() const { return xsl_; }
    QLineEdit* champ_connexion() const { return connexion_; }
    QLineEdit* champ_limite() const { return limite_; }
    QLineEdit* champ_tolerance() const { return tolerance_; }

signals:
    // A value the 3D view draws changed: background, workpiece colour, wireframe, transparency,
    // tool, shank or holder colour.
    void affichage_modifie();
    // UniteTravail changed: lengths on display are to be shown again in the new unit.
    void unite_modifiee();

public slots:
    void done(int resultat) override;

private:
    void montrer_echantillon(Echantillon e);
    void choisir_par_selecteur(Echantillon e);
    void choisir_fichier(QLineEdit* champ, const QString& masque);
    void signaler_affichage();

    AppState& app_;
    std::array<QColor, NbEchantillons> couleurs_;
    std::array<QLabel*, NbEchantillons> echantillons_{};
    QCheckBox* filaire_;
    QSlider* transparence_;
    QComboBox* langue_;
    QComboBox* unite_;
    QLineEdit* xsl_;
    QLineEdit* connexion_;
    QLineEdit* limite_;
    QLineEdit* tolerance_;
    bool remplissage_ = false;  // the boxes are being filled: their signals change nothing
};

}  // namespace kestrel::gui
