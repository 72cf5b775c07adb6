/*
 * Picks starting folders for file dialogs. Each chooser accepts only an existing directory and
 * otherwise falls back. The workpiece and beside-program choosers end in program_dialog_folder,
 * whose last fallback is the home, returned without any check.
 */
#include "session/dialog_folders.h"

#include "session/app_state.h"

namespace kestrel {
namespace {

bool is_folder(const std::filesystem::path& p) {
    std::error_code ec;
    // An error while testing counts as "not a folder", as does an empty path.
    return !p.empty() && std::filesystem::is_directory(p, ec);
}

}  // namespace

std::filesystem::path program_dialog_folder(const AppState& app, const std::filesystem::path& last_program) {
    std::filesystem::path machine_folder = app.machine.Chemin_Iso;
    // A relative Chemin_Iso is taken inside the Kestrel home.
    if (!machine_folder.empty() && machine_folder.is_relative()) machine_folder = app.home / machine_folder;
    if (is_folder(machine_folder)) return machine_folder;
    // The program now loaded wins over last_program.
    const std::filesystem::path& last = app.program_file.empty() ? last_program : app.program_file;
    if (is_folder(last.parent_path())) return last.parent_path();
    return app.home;
}

std::filesystem::path workpiece_dialog_folder(const AppState& app, const std::filesystem::path& last_program) {
    const std::filesystem::path pieces = app.home / "Pieces";
    if (is_folder(pieces)) return pieces;
    return program_dialog_folder(app, last_program);
}

std::filesystem::path beside_program(const AppState& app, const std::filesystem::path& last_program,
                                     std::string_view name) {
    // Only the folder must exist; the named file need not.
    if (is_folder(app.program_file.parent_path())) return app.program_file.parent_path() / name;
    return program_dialog_folder(app, last_program) / name;
}

}  // namespace kestrel
