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
    Reglages_Utilisateur user_settings;
    NcVariables variables;

    // The current machine (one at a time: a load replaces it whole), the display and dialect
    // settings its definition file keeps beside it, and its tool library.
    Definition_Machine machine;
    MachineFileSettings machine_settings;
    Bibliotheque_Outils tool_library;
    bool machine_loaded = false;
    // Raised by every machine load: the view uploads the element meshes again when it changes.
    std::uint64_t machine_generation = 0;
    // The definition file of the current machine and its folder (meshes, Tool.xml, macros, L.CFG).
    std::filesystem::path machine_file;
    std::filesystem::path machine_dir;

    // The machine's number in the machine list (0 when it was not loaded from the list).
    int current_machine = 0;
    // What the main window shows of the machine's axes; empty while no machine is loaded.
    AxisPanelDescription axis_panel;

    // The kinematic switches (RTCP, machine coordinates, rotary word seen) and the points the last
    // placement computed (Point_Pilote, Bout_Outil, Axe_Outil).
    KinematicsState kinematics;

    // Running figures of the box decompositions (Triangles_Maxi), never reset while Kestrel runs.
    MeshStats mesh_statistics;

    // The loaded NC program file and its text: the driver walks its lines, colours them and moves
    // its caret as the program editor shows it.
    std::filesystem::path program_file;
    ProgramText program_text;

    // The block reader's persistent state: modal state, last block, program unit, point lists.
    BlockReader block_reader;
    // Where the program stands, origins, run switches, events, tool path, report record.
    ProgramState program_state;
    // The workpiece and the collision test's state (its copy of the workpiece, red marks, buffers).
    Piece workpiece;
    CollisionState collision;

    // What the block reader and the workpiece operations work with, taken from this state.
    NcEnvironment nc_environment() {
        return {*this, variables, machine, machine_settings, user_settings.UniteTravail == "IN"};
    }
    WorkpieceEnvironment workpiece_environment() {
        return {*this, mesh_statistics, machine, user_settings, workpiece, collision};
    }
};

}  // namespace kestrel
