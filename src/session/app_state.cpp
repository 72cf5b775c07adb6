/*
 * Builds the session state with its home folder and settings file. A machine load runs the
 * engine's sequence and then puts the machine's camera into the main view. The home folder comes
 * from the environment, with a fallback chain.
 */
#include "session/app_state.h"

#include <cstdlib>

#include "view/camera.h"

namespace kestrel {

AppState::AppState() : home(default_kestrel_home()), settings_file(settings_file_path()) {}

AppState::AppState(UiPort& ui_port)
    : SimulationState(ui_port), home(default_kestrel_home()), settings_file(settings_file_path()) {}

MachineLoadReport Charger_Machine(AppState& app, int number, const std::filesystem::path& dossier_machine,
                                  const std::filesystem::path& fichier_machine, const MachineLoadOptions& options) {
    // The cast selects the engine's overload; with an AppState argument the call would otherwise
    // come back to this function.
    MachineLoadReport bilan =
        Charger_Machine(static_cast<SimulationState&>(app), number, dossier_machine, fichier_machine, options);
    // The camera is applied whatever the load report says.
    apply_view(app.view, app.machine_settings.camera);
    return bilan;
}

std::filesystem::path default_kestrel_home() {
    // An empty variable counts as unset.
    if (const char* h = std::getenv("KESTREL_HOME"); h && *h) return h;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "kestrel";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "kestrel";
    // The last resort is relative to the current working directory.
    return std::filesystem::path(".") / "kestrel";
}

}  // namespace kestrel
