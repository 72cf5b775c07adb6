// Importing the user macros of another machine.

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/file_names.h"
#include "base/file_values.h"
#include "base/ini_file.h"
#include "base/message_log.h"
#include "machine/machine_file.h"
#include "toollib/lecture_xml.h"

namespace kestrel {
namespace {

// A macro text larger than this is not copied.
constexpr std::size_t kTexteMacroMaxi = std::size_t{16} << 20;

// Warnings go to the log with no dialog, and the import carries on after each one.
void avertir(Context& ctx, const std::string& text) { Ecrire_Journal(ctx, text, LogKind::Warning); }

}  // namespace

// Returns the macro count. When the other file is missing or cannot be parsed, the machine is left
// untouched and its current count is returned. A count outside 0 to kMaxMacros is warned about and
// clamped; -3 becomes 0, which leaves Macros holding only slot 0 and drops the existing macros.
int import_macros(Context& ctx, Definition_Machine& machine, const std::filesystem::path& dossier_machine,
                  const std::filesystem::path& autre_fichier) {
    namespace fs = std::filesystem;
    std::string erreur;
    std::error_code ec;
    if (!fs::is_regular_file(autre_fichier, ec)) {
        avertir(ctx, Format_Catalogue(ctx, 8200, autre_fichier.string()));
        return macro_count(machine);
    }
    const std::optional<IniDocument> doc = IniDocument::load_for_update(autre_fichier, &erreur);
    if (!doc) {
        avertir(ctx, Format_Catalogue(ctx, 8201, autre_fichier.string(), erreur));
        return macro_count(machine);
    }

    constexpr std::string_view s = "MACRO_UTILISATEUR";
    int n = parse_int16(doc->get(s, "NB_MACRO_UTILISATEUR").value_or(std::string()));
    if (n < 0 || n > kMaxMacros) {
        avertir(ctx, Format_Catalogue(ctx, 8202, n, kMaxMacros));
        n = std::clamp(n, 0, kMaxMacros);
    }

    const fs::path dossier_source = autre_fichier.parent_path();
    // Slot 0 stays empty so that macro i sits at index i, matching the numbering
    // machine_definition_text writes from 1.
    std::vector<std::string> macros(1);
    for (int i = 1; i <= n; ++i) {
        const std::string name = doc->get(s, "MACRO_UTILISATEUR_" + std::to_string(i)).value_or(std::string());
        // The name becomes a file name in the machine folder: only a plain name is taken.
        const std::optional<fs::path> source = macro_file(dossier_source, name);
        // A rejected name is skipped, so later macros move down. If macro 2 of 3 is rejected,
        // macros 1 and 3 end up at indexes 1 and 2.
        if (!source) {
            avertir(ctx, Format_Catalogue(ctx, 8203, name));
            continue;
        }
        // The name is kept even if the copy below fails; that failure only logs a warning.
        macros.push_back(name);
        const fs::path target = *macro_file(dossier_machine, name);
        if (fs::equivalent(*source, target, ec)) continue;  // importing a machine's own macros
        try {
            // The source is read with a cap of 16 MiB and written to the target through
            // write_file_atomic. A failure warns and moves on to the next macro.
            write_file_atomic(target, read_file(*source, kTexteMacroMaxi));
        } catch (const std::exception& e) {
            avertir(ctx, Format_Catalogue(ctx, 8204, name, e.what()));
        }
    }
    // The list is replaced whole, only after every entry has been handled.
    machine.Macros = std::move(macros);
    return macro_count(machine);
}

int import_tools(Context& ctx, Definition_Machine& machine, Bibliotheque_Outils& library,
                 const std::filesystem::path& file_path) {
    // A negative read result is returned as it is. When the path is not a regular file, the read
    // result is returned without touching NB_outil. Otherwise NB_Tset, clamped with a warning to 0
    // to kMaxMagazinePlaces, becomes the machine's tool count.
    const int lus = Lire_Bibliotheque(ctx, library, file_path, true, file_path.string());
    if (lus < 0 || !std::filesystem::is_regular_file(file_path)) return lus;
    int places = library.NB_Tset;
    if (places < 0 || places > kMaxMagazinePlaces) {
        avertir(ctx, Format_Catalogue(ctx, 8205, places, kMaxMagazinePlaces));
        places = std::clamp(places, 0, kMaxMagazinePlaces);
    }
    machine.NB_outil = static_cast<std::int16_t>(places);
    return lus;
}

}  // namespace kestrel
