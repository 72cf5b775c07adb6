#pragma once
// AppState: the process-wide state of one Kestrel session, owned by the main window, the
// command-line program or a test. Core operations take the AppState they act on.

#include <filesystem>
#include <memory>

#include "app/catalogue.h"
#include "app/message_log.h"
#include "app/reglages.h"
#include "app/ui_port.h"
#include "machine/definition_machine.h"
#include "mesh/decomposition.h"
#include "nc/variables.h"
#include "simulation/cinematique.h"
#include "toollib/bibliotheque_outils.h"

namespace kestrel {

struct AppState {
    AppState();
    explicit AppState(UiPort& ui_port);

    UiPort& ui() const { return *ui_; }
    void set_ui(UiPort& ui_port) { ui_ = &ui_port; }

    // The Kestrel home: the machine list, Machine_def/ and Config/ ("the program folder").
    std::filesystem::path home;
    // Where the settings are read from and written to.
    std::filesystem::path settings_file;

    Reglages_Utilisateur reglages;
    Catalogue_Textes catalogue;
    MessageLog journal;
    Variables_NC variables;

    // The current machine (one at a time: a load replaces it whole), the display and dialect
    // settings its definition file keeps beside it, and its tool library.
    Definition_Machine machine;
    MachineFileSettings reglages_machine;
    Bibliotheque_Outils bibliotheque;
    bool machine_chargee = false;
    // The definition file of the current machine and its folder (meshes, Tool.xml, macros, L.CFG).
    std::filesystem::path fichier_machine;
    std::filesystem::path repertoire_machine;

    // The kinematic switches (RTCP, machine coordinates, rotary word seen) and the points the last
    // placement computed (Point_Pilote, Bout_Outil, Axe_Outil).
    Etat_Cinematique cinematique;

    // Running figures of the box decompositions (Triangles_Maxi), never reset while Kestrel runs.
    MeshStats stats_maillage;

    // The loaded NC program file.
    std::filesystem::path fichier_programme;

    // The shared stop request, set by Stop, Esc and closing the G77 or search windows; tested by
    // every long loop after each step.
    bool Demande_Arret = false;

private:
    SilentUi silent_;
    UiPort* ui_;
};

// $KESTREL_HOME, else $XDG_DATA_HOME/kestrel, else ~/.local/share/kestrel.
std::filesystem::path default_kestrel_home();

}  // namespace kestrel
