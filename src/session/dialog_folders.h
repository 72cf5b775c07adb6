#pragma once
// Where the file dialogs of the main window start: where the user's files of that kind are,
// rather than wherever the program was started from.

#include <filesystem>
#include <string_view>

namespace kestrel {

struct AppState;

// An NC program: the machine's program folder (Chemin_Iso, a relative one taken in the Kestrel
// home), else the folder of the program last opened, else the home.
std::filesystem::path program_dialog_folder(const AppState& app, const std::filesystem::path& last_program);

// A workpiece mesh: the home's "Pieces" folder, else the program folder as above.
std::filesystem::path workpiece_dialog_folder(const AppState& app, const std::filesystem::path& last_program);

// A file the program writes (a report, the log, a screen copy): `name` beside the program being
// edited, else in the program folder as above.
std::filesystem::path beside_program(const AppState& app, const std::filesystem::path& last_program,
                                     std::string_view name);

}  // namespace kestrel
