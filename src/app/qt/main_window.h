#pragma once
// The main window: program editor over the message log on the left, the 3D view in the centre,
// the report tree over the manual-control panel on the right; menus, the tool bar of run commands
// and switches, and a status bar with the last log line and the status light. It owns the session's
// AppState and its UiPort; runs execute on this thread and keep the window live through yield.

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/app_state.h"
#include "app/qt/qt_ui.h"
#include "simulation/pilote.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSplashScreen;
class QSplitter;

namespace kestrel::gui {

class AxisPanel;
class FenetreActionUtilisateur;
class LogView;
class ProgramEditor;
class ReportTree;
class StatusLamp;

struct Options_Fenetre {
    std::filesystem::path home;           // empty: default_kestrel_home()
    std::filesystem::path settings_file;  // empty: the user's settings file
    bool splash = true;                   // the start-up splash while the machine loads
};

// The NC file the command line names: the words, without double quotes and split at blanks, are
// joined one by one (with one blank) until they name an existing file; none when no join does, or
// when words follow the file's name.
std::optional<std::filesystem::path> fichier_ligne_commande(const QStringList& mots);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const Options_Fenetre& options = {});
    ~MainWindow() override;

    AppState& app() { return app_; }

    // The start-up after the window exists: machine list, the current machine (Machine_Act, else
    // machine 1) with a splash, the NC file named by the command-line words, the report tree.
    void demarrer(const QStringList& mots_ligne_commande);

    // Loads machine n of the machine list; false when it has no usable entry or definition file.
    bool charger_machine(int numero);
    // Loads an NC program into the editor (Load_ISO); false when it cannot be read.
    bool ouvrir_programme(const std::filesystem::path& chemin);

    // The tool-bar and menu commands by key ("Simulation_richtext", "Stop", "RTCP", "mnuExecute" ...).
    QAction* action(const QString& cle) const { return actions_.value(cle, nullptr); }
    QMenu* menu_machines() const { return menu_machines_; }

    bool en_execution() const { return en_cours_; }
    // How the last run ended (none before the first run).
    std::optional<Bilan_Execution> dernier_bilan() const { return dernier_bilan_; }
    // Milliseconds the editor took to build its document at the last load.
    double temps_chargement_editeur_ms() const { return temps_editeur_ms_; }

    ProgramEditor* editeur() const { return editeur_; }
    LogView* journal() const { return journal_; }
    ReportTree* arbre() const { return arbre_; }
    AxisPanel* panneau_axes() const { return panneau_; }
    StatusLamp* voyant() const { return voyant_; }
    FenetreActionUtilisateur* fenetre_m00() const { return m00_; }

    // Shows everything as the AppState has it now (log, editor, axes, light, status text).
    void rafraichir();
    void remplir_arbre();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void creer_widgets();
    void creer_actions();
    void creer_menus();
    void creer_barre_outils();
    void creer_barre_etat();
    QAction* nouvelle_action(const QString& cle, int texte, const char* icone, int bulle, bool interrupteur = false);
    void remplir_menu_machines();
    void planifier_rafraichissement();
    void attendre_utilisateur(WaitKind type, const std::string& texte);
    void progression(const std::string& texte, double fraction);

    // Runs `travail` as a run: commands that would start another run or load something are
    // disabled meanwhile, the editor is read-only and follows the run; afterwards everything is
    // refreshed and the report tree rebuilt.
    void executer(const std::function<void()>& travail);
    void mettre_a_jour_commandes();
    void synchroniser_interrupteurs();

    // Commands (main_window_commands.cpp).
    void cmd_simulation_caret();
    void cmd_simulation_debut();
    void cmd_simulation_suivante();
    void cmd_stop();
    void cmd_continuer();
    void cmd_retour_origines();
    void cmd_basculer(const QString& cle);
    void cmd_ouvrir();
    void cmd_sauver();
    void cmd_nouveau();
    void cmd_charger_piece();
    void cmd_documentation_xml();

    QtUi ui_;
    AppState app_;
    Options_Fenetre options_;

    ProgramEditor* editeur_ = nullptr;
    LogView* journal_ = nullptr;
    ReportTree* arbre_ = nullptr;
    AxisPanel* panneau_ = nullptr;
    QWidget* vue_ = nullptr;
    QLabel* texte_statut_ = nullptr;
    StatusLamp* voyant_ = nullptr;
    QProgressBar* barre_progression_ = nullptr;
    QSplashScreen* splash_ = nullptr;
    FenetreActionUtilisateur* m00_ = nullptr;
    QSplitter* partage_gauche_ = nullptr;
    QSplitter* partage_droit_ = nullptr;
    QSplitter* partage_principal_ = nullptr;

    QHash<QString, QAction*> actions_;
    QMenu* menu_machines_ = nullptr;
    QList<QAction*> actions_machines_;

    QTimer minuteur_rafraichissement_;
    bool en_cours_ = false;
    bool fermeture_demandee_ = false;
    // A program is being loaded: the editor is rebuilt once at the end, not by the refreshes meanwhile.
    bool texte_en_chargement_ = false;
    std::optional<Bilan_Execution> dernier_bilan_;
    double temps_editeur_ms_ = 0.0;
};

}  // namespace kestrel::gui
