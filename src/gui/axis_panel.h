#pragma once
// The manual-control panel: one row per machine axis (name, value field, slider) from the axis
// panel description of the loaded machine, and the destination fields X Y Z A C B with the "Aller"
// button. Entering a value or releasing a slider moves that axis (Valider_Axe); "Aller" makes a
// linear move to the destination (Aller_A).

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QSlider;
class QCheckBox;
class QPushButton;
class QGridLayout;

namespace kestrel {
struct AppState;
}

namespace kestrel::gui {

class AxisPanel : public QWidget {
    Q_OBJECT
public:
    explicit AxisPanel(AppState& app, QWidget* parent = nullptr);

    // Rebuilds the rows from app.panneau_axes (after a machine load).
    void construire();
    // Shows the current axis values and position (a field being edited keeps its text).
    void rafraichir();
    void definir_execution(bool en_cours);
    // What runs a manual move: the window wraps it like a run (commands disabled meanwhile).
    using Executeur = std::function<void(const std::function<void()>&)>;
    void definir_executeur(Executeur executeur) { executeur_ = std::move(executeur); }

    int nombre_axes() const { return static_cast<int>(lignes_.size()); }
    QLineEdit* champ_axe(int index) const { return lignes_.at(static_cast<std::size_t>(index)).champ; }
    QSlider* curseur_axe(int index) const { return lignes_.at(static_cast<std::size_t>(index)).curseur; }
    // The destination field of a letter among X Y Z A C B.
    QLineEdit* champ_destination(char lettre) const;
    QPushButton* bouton_aller() const { return aller_; }

    QLineEdit* champ_origine_programme(int k) const { return origine_programme_[k]; }
    QLineEdit* champ_origine_piece(int k) const { return origine_piece_[k]; }
    QSlider* curseur_pas() const { return pas_; }

signals:
    // A manual move was asked (made or refused): the window refreshes what depends on the position.
    void deplacement_demande();
    // A workpiece face was selected from its origin field: the view shows the box and its arrows.
    void face_selectionnee();

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    struct Ligne {
        int element = 0;
        QLabel* nom = nullptr;
        QLineEdit* champ = nullptr;
        QSlider* curseur = nullptr;
    };
    void valider_axe(std::size_t index, double valeur);
    void aller();
    void valider_origine(bool piece);

    AppState& app_;
    Executeur executeur_ = [](const std::function<void()>& f) { f(); };
    QWidget* axes_;
    QGridLayout* grille_axes_;
    std::vector<Ligne> lignes_;
    QLineEdit* destination_[6];
    QPushButton* aller_;
    QLineEdit* origine_programme_[4];
    QLineEdit* origine_piece_[4];
    QCheckBox* g59_;
    QPushButton* aligner_[3];
    QSlider* pas_;
    QSlider* mandrin_;
    QPushButton* mandrin_exterieur_;
    QPushButton* mandrin_interieur_;
};

}  // namespace kestrel::gui
