#pragma once
// AppState: one Kestrel session, owned by the main window, the command-line program or a test --
// the engine's state (SimulationState) with what only the session has: the Kestrel home, the
// settings file and the main 3D view's state.

#include <filesystem>

#include "simulation/simulation_state.h"
#include "view/view_state.h"

namespace kestrel {

struct AppState : SimulationState {
    AppState();
    explicit AppState(UiPort& ui_port);

    // The Kestrel home: the machine list, Machine_def/ and Config/ ("the program folder").
    std::filesystem::path home;
    // Where the settings are read from and written to.
    std::filesystem::path settings_file;

    // The main 3D view: camera, render mode, display switches, what the mouse points at.
    ViewState view;
};

// Loads a machine into the session: the engine's load sequence, then the machine's base view
// becomes the camera of the main view.
MachineLoadReport Charger_Machine(AppState& app, int number, const std::filesystem::path& dossier_machine,
                                  const std::filesystem::path& fichier_machine, const MachineLoadOptions& options = {});

// $KESTREL_HOME, else $XDG_DATA_HOME/kestrel, else ~/.local/share/kestrel.
std::filesystem::path default_kestrel_home();

}  // namespace kestrel
