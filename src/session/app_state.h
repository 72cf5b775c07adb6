#pragma once
// AppState: the process-wide state of one Kestrel session, owned by the main window, the
// command-line program or a test. Core operations take the AppState they act on.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "base/catalogue.h"
#include "base/message_log.h"
#include "base/user_settings.h"
#include "base/ui_port.h"
#include "simulation/charger_machine.h"
#include "machine/definition_machine.h"
#include "collision/controle_collision.h"
#include "mesh/decomposition.h"
#include "collision/piece.h"
#include "nc/bloc_iso.h"
#include "nc/variables.h"
#include "machine/kinematics.h"
#include "simulation/program_state.h"
#include "simulation/program_text.h"
#include "toollib/bibliotheque_outils.h"
#include "view/view_state.h"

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
    // Raised by every machine load: the view uploads the element meshes again when it changes.
    std::uint64_t generation_machine = 0;
    // The definition file of the current machine and its folder (meshes, Tool.xml, macros, L.CFG).
    std::filesystem::path fichier_machine;
    std::filesystem::path repertoire_machine;

    // The machine's number in the machine list (0 when it was not loaded from the list).
    int machine_courante = 0;
    // What the main window shows of the machine's axes; empty while no machine is loaded.
    Description_Panneau_Axes panneau_axes;

    // The kinematic switches (RTCP, machine coordinates, rotary word seen) and the points the last
    // placement computed (Point_Pilote, Bout_Outil, Axe_Outil).
    Etat_Cinematique cinematique;

    // Running figures of the box decompositions (Triangles_Maxi), never reset while Kestrel runs.
    MeshStats stats_maillage;

    // The loaded NC program file and its text as the program editor shows it.
    std::filesystem::path fichier_programme;
    Texte_Programme texte;

    // The block reader's persistent state: modal state, last block, program unit, point lists.
    Lecteur_ISO lecteur;
    // Where the program stands, origins, run switches, events, tool path, report record.
    Etat_Programme programme;
    // The workpiece and the collision test's state (its copy of the workpiece, red marks, buffers).
    Piece piece;
    Etat_Collision collision;
    // The main 3D view: camera, render mode, display switches, what the mouse points at.
    Etat_Vue vue;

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
