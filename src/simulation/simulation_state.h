#pragma once
// SimulationState: the engine's data -- the machine and its tool library, the kinematic switches,
// the program and where it stands, the block reader, the workpiece, the collision test's state and
// the variables -- over the Context it reports through (UI port, catalogue, log, stop request).
// The load sequence, the moves, the driver, the manual commands and the report act on it; the
// session (AppState) adds the view, the home and the settings file on top.

#include <cstdint>
#include <filesystem>

#include "base/context.h"
#include "base/user_settings.h"
#include "collision/controle_collision.h"
#include "collision/piece.h"
#include "machine/definition_machine.h"
#include "machine/kinematics.h"
#include "mesh/decomposition.h"
#include "nc/bloc_iso.h"
#include "nc/block_reader.h"
#include "nc/variables.h"
#include "simulation/charger_machine.h"
#include "simulation/program_state.h"
#include "simulation/program_text.h"
#include "toollib/bibliotheque_outils.h"

namespace kestrel {

struct SimulationState : Context {
    SimulationState();
    explicit SimulationState(UiPort& ui_port);

    // The user settings: the engine reads the working unit, the calculation tolerance and the
    // report's style sheet from them, and the windows change them in place.
    Reglages_Utilisateur reglages;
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

    // The loaded NC program file and its text: the driver walks its lines, colours them and moves
    // its caret as the program editor shows it.
    std::filesystem::path fichier_programme;
    Texte_Programme texte;

    // The block reader's persistent state: modal state, last block, program unit, point lists.
    Lecteur_ISO lecteur;
    // Where the program stands, origins, run switches, events, tool path, report record.
    Etat_Programme programme;
    // The workpiece and the collision test's state (its copy of the workpiece, red marks, buffers).
    Piece piece;
    Etat_Collision collision;

    // What the block reader and the workpiece operations work with, taken from this state.
    NcEnvironment nc_environment() {
        return {*this, variables, machine, reglages_machine, reglages.UniteTravail == "IN"};
    }
    WorkpieceEnvironment workpiece_environment() {
        return {*this, stats_maillage, machine, reglages, piece, collision};
    }
};

}  // namespace kestrel
