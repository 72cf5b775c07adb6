/*
 * Reads and updates the machine list file. Each operation loads the whole INI document, takes the
 * count through machine_count (kept within 0..kMaxMachinesInList) and works on sections
 * Machine1..MachineN. Changes are saved once as a whole document, and a load or save failure is
 * logged through list_error. Folder and file fields are checked as plain relative names before
 * they are joined under Machine_def, so an entry cannot lead outside it. The add and delete
 * operations show a message box and stop at the first refusal; deletion asks for confirmation
 * before it changes anything.
 */
#include "machine/machine_list.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/file_names.h"
#include "base/file_paths.h"
#include "base/file_values.h"
#include "base/ini_file.h"
#include "base/message_log.h"

namespace kestrel {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kKestrel = "KESTREL";

std::string section_machine(int i) { return "Machine" + std::to_string(i); }

std::string value(const IniDocument& doc, std::string_view section, std::string_view key) {
    return doc.get(section, key).value_or(std::string());
}

// NB_machine brought within 0..kMaxMachinesInList, with a log line when it was outside.
int machine_count(Context& ctx, const IniDocument& doc, const fs::path& file_path) {
    // An out-of-range count is logged and clamped: 1200 gives 999 and -3 gives 0.
    const int n = parse_int16(value(doc, kKestrel, "NB_machine"));
    if (n >= 0 && n <= kMaxMachinesInList) return n;
    Ecrire_Journal(ctx, Format_Catalogue(ctx, 8210, file_path.string(), n, kMaxMachinesInList), LogKind::Warning);
    return std::clamp(n, 0, kMaxMachinesInList);
}

void message(Context& ctx, int number, MessageIcon icone = MessageIcon::None) {
    ctx.ui().message({MyLoadResString(ctx, 2), MyLoadResString(ctx, number), icone, MessageButtons::Ok});
}

void list_error(Context& ctx, const fs::path& file_path, std::string_view reason) {
    Ecrire_Journal(ctx, Format_Catalogue(ctx, 8211, file_path.string(), reason), LogKind::Error);
}

// Whether a folder exists and holds at least one file.
bool dir_with_file(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) return true;
    }
    return false;
}

}  // namespace

fs::path machine_list_file(const fs::path& home) { return home / "Kestrel.ini"; }
fs::path machines_dir(const fs::path& home) { return home / "Machine_def"; }

MachineList read_machine_list(Context& ctx, const fs::path& file_path) {
    MachineList liste;
    std::string erreur;
    const std::optional<IniDocument> doc = IniDocument::load_for_update(file_path, &erreur);
    if (!doc) {
        list_error(ctx, file_path, erreur);
        return liste;
    }
    liste.NB_machine = machine_count(ctx, *doc, file_path);
    liste.Machine_Act = parse_int16(value(*doc, kKestrel, "Machine_Act"));
    // One slot more than the count, so that index i matches section Machinei: NB_machine 3 gives
    // four slots, and slot 0 stays empty.
    liste.machines.resize(static_cast<std::size_t>(liste.NB_machine) + 1);
    for (int i = 1; i <= liste.NB_machine; ++i) {
        const std::string s = section_machine(i);
        liste.machines[static_cast<std::size_t>(i)] = {value(*doc, s, "Nom"), value(*doc, s, "Repertoire"),
                                                       value(*doc, s, "Fichier")};
    }
    return liste;
}

std::vector<std::string> GetListeMachine(Context& ctx, const fs::path& file_path) {
    std::vector<std::string> noms(1);
    const std::optional<IniDocument> doc = IniDocument::load_for_update(file_path);
    // A file that cannot be loaded gives only the unused slot 0, with no log line, unlike
    // read_machine_list.
    if (!doc) return noms;
    // The menu shows at most kMaxMachinesInMenu names: a list of 35 machines gives slots 1..20.
    const int n = std::min(machine_count(ctx, *doc, file_path), kMaxMachinesInMenu);
    for (int i = 1; i <= n; ++i) noms.push_back(value(*doc, section_machine(i), "Nom"));
    return noms;
}

std::optional<MachinePaths> machine_paths(Context& ctx, const fs::path& home, const MachineEntry& e) {
    // Both fields are checked before any path is built from them, so a rejected entry never
    // reaches normalise_path or the join.
    if (!is_safe_relative_path(e.Repertoire) || !is_plain_file_name(e.Fichier)) {
        Ecrire_Journal(ctx, Format_Catalogue(ctx, 8212, e.Nom, e.Repertoire, e.Fichier), LogKind::Error);
        return std::nullopt;
    }
    MachinePaths c;
    c.Dossier_Machine = machines_dir(home) / normalise_path(e.Repertoire);
    c.Fichier_Machine = c.Dossier_Machine / e.Fichier;
    return c;
}

bool write_current_machine(const fs::path& file_path, int number) {
    return Ecrire_Ini(kKestrel, "Machine_Act", std::to_string(number), file_path);
}

// substr up to npos keeps the whole field when it has no '.', so "demo" gives "demo.dat". A field
// starting with '.' keeps nothing and gives ".dat".
std::string dat_file_name(std::string_view champ) { return std::string(champ.substr(0, champ.find('.'))) + ".dat"; }

std::optional<std::string> chosen_dir(Context& ctx, const fs::path& home, std::string_view path) {
    // A root such as "C:\" is three characters, so it is treated like an empty choice.
    if (path.size() <= 3) {
        message(ctx, 2007);
        return std::nullopt;
    }
    const std::string choisi = normalise_path(path);
    const std::string prefixe = machines_dir(home).generic_string() + "/";
    // The trailing '/' in the prefix stops a sibling folder such as Machine_def2 from matching. A
    // path equal to Machine_def/ itself is too short and gives an empty text.
    if (choisi.size() <= prefixe.size() || choisi.compare(0, prefixe.size(), prefixe) != 0) return std::string();
    const std::string reste = choisi.substr(prefixe.size());
    // For home/Machine_def/Mill/sub this gives "Mill". With no further '/', the whole rest is
    // kept.
    return reste.substr(0, reste.find('/'));
}

int add_machine(Context& ctx, const fs::path& home, const AddMachineRequest& d) {
    // The dialog's checks, in order; the first failure is shown and the dialog stays open.
    if (d.Nom.empty()) {
        message(ctx, 6070);
        return 0;
    }
    // The kept name is derived only from a non-empty field; the plain-name check below is what
    // refuses a name like ".dat" that has no stem.
    const std::string dat_file = d.Fichier.empty() ? std::string() : dat_file_name(d.Fichier);
    if (d.Fichier.empty() || !is_plain_file_name(dat_file)) {
        message(ctx, 6071);
        return 0;
    }
    if (d.Repertoire.empty()) {
        message(ctx, 6072);
        return 0;
    }
    // The plain-path check runs first, so dir_with_file never looks at a folder outside
    // Machine_def.
    if (!is_safe_relative_path(d.Repertoire) || !dir_with_file(machines_dir(home) / normalise_path(d.Repertoire))) {
        message(ctx, 6073);
        return 0;
    }

    // Register the machine at the end of the list, in one update of the list file.
    const fs::path file_path = machine_list_file(home);
    std::string erreur;
    std::optional<IniDocument> doc = IniDocument::load_for_update(file_path, &erreur);
    if (!doc) {
        list_error(ctx, file_path, erreur);
        return 0;
    }
    // The new machine takes the number after the last one; with 999 already registered, 1000 is
    // refused before anything is set.
    const int n = machine_count(ctx, *doc, file_path) + 1;
    if (n > kMaxMachinesInList) {
        list_error(ctx, file_path, Format_Catalogue(ctx, 8213, kMaxMachinesInList));
        return 0;
    }
    doc->set(kKestrel, "NB_Machine", std::to_string(n));
    const std::string s = section_machine(n);
    // Only the name goes through one_line_value; the folder field has already passed
    // is_safe_relative_path, and dat_file has passed is_plain_file_name.
    doc->set(s, "Nom", one_line_value(d.Nom));
    doc->set(s, "Repertoire", d.Repertoire);
    doc->set(s, "Fichier", dat_file);
    try {
        doc->save(file_path);
    } catch (const std::exception& e) {
        list_error(ctx, file_path, e.what());
        return 0;
    }
    return n;
}

void create_m_code_files(Context& ctx, const fs::path& home, std::string_view repertoire) {
    if (!is_safe_relative_path(repertoire)) return;
    const fs::path folder = machines_dir(home) / normalise_path(repertoire);
    if (!dir_with_file(folder)) return;
    for (const char* code : {"M06", "M02", "M30", "M00"}) {
        const std::string name = std::string(code) + ".TXT";
        std::error_code ec;
        // A file that already exists in any letter case is skipped. An error while checking also
        // skips the file rather than risk overwriting it.
        if (fs::exists(find_file_ignoring_case(folder, name), ec) || ec) continue;
        try {
            write_text_file_cp1252(folder / name, fmt::format("( {} )\n", code));
        } catch (const std::exception&) {
            // Each file on its own: the others are still created.
        }
    }
}

bool delete_machine(Context& ctx, const fs::path& file_path, int number) {
    std::string erreur;
    std::optional<IniDocument> doc = IniDocument::load_for_update(file_path, &erreur);
    if (!doc) {
        list_error(ctx, file_path, erreur);
        return false;
    }
    const int n = machine_count(ctx, *doc, file_path);
    // The range is checked before the question, so an invalid number never shows the dialog.
    if (number < 1 || number > n) {
        list_error(ctx, file_path, Format_Catalogue(ctx, 8214, number, n));
        return false;
    }

    const std::string name = value(*doc, section_machine(number), "Nom");
    const MessageResult reponse = ctx.ui().message({MyLoadResString(ctx, 2), MyLoadResString(ctx, 1503) + name + " ?",
                                                    MessageIcon::Error, MessageButtons::OkCancel});
    if (reponse != MessageResult::Ok) return false;

    // Later machines move down by one; the last section receives empty values.
    for (int i = number; i <= n; ++i) {
        const std::string suivante = section_machine(i + 1);
        const std::string courante = section_machine(i);
        for (const char* key : {"Nom", "Repertoire", "Fichier"}) doc->set(courante, key, value(*doc, suivante, key));
    }
    doc->set(kKestrel, "NB_Machine", std::to_string(n - 1));
    try {
        doc->save(file_path);
    } catch (const std::exception& e) {
        list_error(ctx, file_path, e.what());
        return false;
    }
    return true;
}

}  // namespace kestrel
