#include "session/app_state.h"

#include <cstdlib>

namespace kestrel {

AppState::AppState() : ui_(&silent_) {
    Initialiser_Variables(variables);
    home = default_kestrel_home();
    settings_file = settings_file_path();
}

AppState::AppState(UiPort& ui_port) : AppState() { ui_ = &ui_port; }

std::filesystem::path default_kestrel_home() {
    if (const char* h = std::getenv("KESTREL_HOME"); h && *h) return h;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "kestrel";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "kestrel";
    return std::filesystem::path(".") / "kestrel";
}

std::filesystem::path settings_file_path() {
    std::filesystem::path dir;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        dir = x;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = std::filesystem::path(home) / ".config";
    else
        dir = ".";
    return dir / "kestrel" / "settings.ini";
}

}  // namespace kestrel
