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

#include "session/app_state.h"
#include "gui/qt_ui.h"
#include "simulation/driver.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSplashScreen;
class QSplitter;
class QToolBar;
class QToolButton;

namespace kestrel::gui {

class AxisPanel;
class DialogueAjoutMachine;
class DialogueOptions;
class FenetreActionUtilisateur;
class FenetreG77;
class FenetreRecherche;
class FenetreVariables;
class FenetreAPropos;
class FenetreInfoPoint;
class VisuXml;
class VueScene;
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

// A file-dialog filter from a catalogue mask "Texte (*.a)|*.a|Texte (*.b)|*.b": the texts, one a
// line, each with its pattern.
QString filtre_qt(const QString& masque);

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
    // A menu by its name ("mnuFichier", "mnuDebug" ...); none for an unknown name.
    QMenu* menu(const QString& nom) const { return menus_.value(nom, nullptr); }
    QToolBar* barre_outils() const { return barre_; }
    // The drop-down of the tool-bar button "Machine": entries "Machine1" to "Machine20".
    QMenu* liste_machines_barre() const { return liste_barre_; }

    // Shows every switch as its state is: the switch buttons pressed and the menu entries ticked
    // exactly when their state is on (after a command, a project restore, a run).
    void synchroniser_interrupteurs();

    // Applies the catalogue texts of the language in force to every caption, tooltip and status
    // panel of the window (run at start-up and again after a language change).
    void traductions();

    // The 3D view commands by key ("VueX", "MnuVueStandard1", "Shade", "mnuCopieEcran",
    // "ZoomFenetre", "Repeindre" ...): carried out by the scene once one is attached, ignored before.
    void commande_vue(const QString& cle);
    VueScene* scene() const { return scene_; }

    // Searches the program text from its start for `texte` as a whole word, ignoring case; a match
    // is selected and coloured red in the editor. False, with nothing changed, when there is none.
    bool Cherche_Le_Texte(const QString& texte);

    // The three splitters: H between the editor and the 3D view, V between the upper and the
    // lower half, H2 between the report tree and the lower panel.
    QSplitter* partage_h() const { return partage_h_; }
    QSplitter* partage_v() const { return partage_v_; }
    QSplitter* partage_h2() const { return partage_h2_; }
    // Writes the window's place, size and state, the splitter positions and the last program file
    // to the settings file; read back when the next window is built with the same settings file.
    void sauver_disposition() const;

    FenetreInfoPoint* fenetre_info_point() const { return info_point_; }
    // The windows made on first use (none before).
    FenetreRecherche* fenetre_recherche() const { return recherche_; }
    DialogueOptions* dialogue_options() const { return dialogue_options_; }
    FenetreVariables* fenetre_variables() const { return variables_; }
    DialogueAjoutMachine* dialogue_ajout_machine() const { return ajout_machine_; }

    // "Ouvrir Projet" and "Sauver Projet" on a chosen file: the restore applies the window state,
    // the splitters, the new machine, program and check marks; false when the file cannot be read.
    bool ouvrir_projet(const std::filesystem::path& chemin);
    bool sauver_projet(const std::filesystem::path& chemin);
    VisuXml* visu_xml() const { return visu_xml_; }
    FenetreAPropos* fenetre_a_propos() const { return a_propos_; }
    QLabel* panneau_statut(int n) const;
    // The machine frame highlighted while the mouse button is held on its tree node (0: none).
    int repere_surligne() const { return repere_surligne_; }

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
    FenetreG77* fenetre_g77() const { return g77_; }

    // Shows everything as the AppState has it now (log, editor, axes, light, status text).
    void rafraichir();
    void remplir_arbre();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    void creer_widgets();
    void creer_actions();
    void creer_menus();
    void creer_barre_outils();
    void creer_barre_etat();
    QAction* nouvelle_action(const QString& cle, int texte, int bulle, bool interrupteur = false);
    QMenu* nouveau_menu(QWidget* parent, const QString& nom, int texte);
    void connecter_commandes();
    void remplir_menu_machines();
    void restaurer_disposition();
    void appliquer_partages();
    void afficher_statut();
    void planifier_rafraichissement();
    void attendre_utilisateur(WaitKind type, const std::string& texte);
    void progression(const std::string& texte, double fraction);

    // Runs `travail` as a run: commands that would start another run or load something are
    // disabled meanwhile, the editor is read-only and follows the run; afterwards everything is
    // refreshed and the report tree rebuilt.
    void executer(const std::function<void()>& travail, bool reconstruire_arbre = true);
    void mettre_a_jour_commandes();
    // The state a switch command turns on and off; none for the render modes, the zoom window and
    // commands that are not switches.
    bool* etat_interrupteur(const QString& cle);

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
    void charger_piece(const std::filesystem::path& chemin);
    void cmd_documentation_xml();
    void cmd_fichier_log();
    void cmd_presse_papiers(int operation);
    void cmd_renumerotation();
    void cmd_analyse_fichier();
    void cmd_mandrin(int direction);
    void cmd_raz_parcours();
    void cmd_raz_affichage(bool depuis_barre);
    void cmd_raz_position();
    void cmd_decharger_piece();
    void cmd_retourner_piece();
    void cmd_convertir_piece(bool vers_pouces);
    void cmd_outil(int operation);
    void cmd_longueur_outil();
    void cmd_atteindre_position();
    void cmd_rendu(int mode);
    void cmd_zoom_fenetre();
    void cmd_test_collision();
    void cmd_sauver_stl_collision();
    void cmd_info_point();
    void cmd_a_propos();
    void cmd_recherche(int operation);
    void cmd_options();
    void cmd_variables();
    void cmd_ajouter_machine();
    void cmd_projet(bool sauver);
    void cmd_charger_machine(int numero, bool depuis_barre);
    void cmd_supprimer_machine();

    // The report tree (main_window_arbre.cpp).
    void arbre_clic(const QString& cle);
    void arbre_double_clic(const QString& cle);
    void arbre_menu(const QPoint& position);
    void arbre_relache();
    void connecter_arbre();
    // The 3D view: its mouse answers into the status bar, its commands (main_window_vue.cpp).
    void connecter_vue();
    void copie_ecran();
    void info_matrice();
    // The frame pop-up: 0 add, 1 delete, 2 update from the workpiece's placement.
    void cmd_repere(int operation);
    void restaurer_evenement(std::size_t indice);
    void tourner_magasin(int place);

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
    FenetreG77* g77_ = nullptr;
    QSplitter* partage_h_ = nullptr;
    QSplitter* partage_v_ = nullptr;
    QSplitter* partage_h2_ = nullptr;
    QLabel* panneaux_statut_[3] = {nullptr, nullptr, nullptr};
    QLabel* image_statut_ = nullptr;
    VueScene* scene_ = nullptr;
    FenetreInfoPoint* info_point_ = nullptr;
    FenetreRecherche* recherche_ = nullptr;
    DialogueOptions* dialogue_options_ = nullptr;
    FenetreVariables* variables_ = nullptr;
    DialogueAjoutMachine* ajout_machine_ = nullptr;
    VisuXml* visu_xml_ = nullptr;
    FenetreAPropos* a_propos_ = nullptr;
    QMenu* menu_arbre_ = nullptr;

    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    QToolBar* barre_ = nullptr;
    QMenu* menu_machines_ = nullptr;
    QMenu* liste_barre_ = nullptr;
    QList<QAction*> actions_machines_;
    QList<QAction*> actions_machines_barre_;
    // Splitter positions read from the settings, applied once the window has its size.
    QList<int> partages_lus_[3];
    // The frame highlighted while the mouse button is held on its node (0: none).
    int repere_surligne_ = 0;
    bool premier_affichage_fait_ = false;
    // The program file of the last session: where the open dialog starts when the machine names
    // no program folder.
    std::filesystem::path dernier_programme_;

    QTimer minuteur_rafraichissement_;
    bool en_cours_ = false;
    bool fermeture_demandee_ = false;
    // A program is being loaded: the editor is rebuilt once at the end, not by the refreshes meanwhile.
    bool texte_en_chargement_ = false;
    std::optional<Bilan_Execution> dernier_bilan_;
    double temps_editeur_ms_ = 0.0;
};

}  // namespace kestrel::gui
