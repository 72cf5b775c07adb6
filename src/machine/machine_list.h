#pragma once
// The machine list "Kestrel.ini" in the Kestrel home: the registered machines, each with a name,
// a folder under Machine_def/ and a definition file in that folder, and the current machine.
//
//   [KESTREL]   NB_machine (written NB_Machine), Machine_Act
//   [Machinei]  Nom, Repertoire, Fichier            for i = 1..NB_machine
//
// Also the core of the add-machine dialog (its checks, its writes, the M-code files it creates)
// and the deletion of the current machine; the windows call these.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct Context;

// The machine menu shows the first 20 machines.
inline constexpr int kMaxMachinesInMenu = 20;
// Registered machines beyond this number are not read, and no machine is added beyond it.
inline constexpr int kMaxMachinesInList = 999;

struct MachineEntry {
    std::string Nom;
    std::string Repertoire;  // relative to Machine_def/
    std::string Fichier;     // relative to that folder
    friend bool operator==(const MachineEntry&, const MachineEntry&) = default;
};

struct MachineList {
    int NB_machine = 0;
    int Machine_Act = 0;
    std::vector<MachineEntry> machines = std::vector<MachineEntry>(1);  // 1..NB_machine, slot 0 unused
};

// Kestrel home / "Kestrel.ini" and Kestrel home / "Machine_def".
std::filesystem::path machine_list_file(const std::filesystem::path& home);
std::filesystem::path machines_dir(const std::filesystem::path& home);

// The whole list. A missing file is an empty list; a count beyond 0..999 is brought within it
// with a log line.
MachineList read_machine_list(Context& ctx, const std::filesystem::path& file_path);

// The names the machine menu shows: machines 1..min(NB_machine, 20), slot 0 unused.
std::vector<std::string> GetListeMachine(Context& ctx, const std::filesystem::path& file_path);

// Dossier_Machine = Machine_def/Repertoire and Fichier_Machine = Dossier_Machine/Fichier ('\'
// taken as '/'). None, with a log line, when Repertoire is not a relative path of plain names or
// Fichier not a plain name: the list cannot point outside Machine_def/.
struct MachinePaths {
    std::filesystem::path Dossier_Machine;
    std::filesystem::path Fichier_Machine;
};
std::optional<MachinePaths> machine_paths(Context& ctx, const std::filesystem::path& home, const MachineEntry& entree);

// Writes [KESTREL] Machine_Act (a single-key update).
bool write_current_machine(const std::filesystem::path& file_path, int number);

// --- Add-machine dialog ---

// The definition file name kept from the file field: the text up to its first "." followed by
// ".dat" ("demo.cfg.bak" gives "demo.dat", "demo" gives "demo.dat").
std::string dat_file_name(std::string_view champ);

// The folder field from the path chosen in the folder picker: the first component after
// Machine_def/ (a path below it two levels down gives the first level), or an empty text for a
// path outside Machine_def/. A path of 3 characters or less (a root, or nothing chosen) shows
// message 2007 and gives none.
std::optional<std::string> chosen_dir(Context& ctx, const std::filesystem::path& home, std::string_view path);

struct AddMachineRequest {
    std::string Nom;         // machine name field
    std::string Repertoire;  // folder field
    std::string Fichier;     // file field (its kept name is dat_file_name of it)
};

// The OK button: checks in order (empty name: message 6070; empty file: 6071; empty folder: 6072;
// a folder that is missing, holds no file or is not a plain relative path: 6073), showing the first
// failure and giving 0 (the dialog stays open). Otherwise registers the machine as number
// NB_machine + 1 (one atomic update of the list file) and gives that number; the definition file
// is created when the machine is first loaded. A file name that is not a plain name is refused
// with message 6071 too.
int add_machine(Context& ctx, const std::filesystem::path& home, const AddMachineRequest& request);

// Closing the dialog (OK or Cancel alike): when the folder Machine_def/repertoire exists and holds
// a file, each of M06.TXT, M02.TXT, M30.TXT, M00.TXT that does not exist yet (in any letter case)
// is created holding the line "( M06 )" and so on. Failures are ignored file by file.
void create_m_code_files(Context& ctx, const std::filesystem::path& home, std::string_view repertoire);

// Deleting the current machine `number` from the list, after an OK/Cancel question (message 1503,
// the machine's name and " ?", error icon, the product name as title). On OK the later entries
// move down by one, the last section is emptied and NB_Machine lowered, in one atomic update; the
// machine's files stay on disk. A number outside 1..NB_machine changes nothing (logged). Gives
// whether the machine was removed.
bool delete_machine(Context& ctx, const std::filesystem::path& file_path, int number);

}  // namespace kestrel
