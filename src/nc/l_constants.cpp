#include "nc/l_constants.h"

#include <cmath>
#include <string>
#include <system_error>

#include "base/file_io.h"
#include "base/number_text.h"
#include "nc/variables.h"

namespace kestrel {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCle = "ValeurConstante=";
constexpr const char* kNomFichier = "L.CFG";

}  // namespace

fs::path l_constants_path(const fs::path& fichier_programme, const fs::path& repertoire_machine) {
    fs::path du_programme;
    if (!fichier_programme.empty()) {
        du_programme = fichier_programme.parent_path() / kNomFichier;
        std::error_code ec;
        if (fs::is_regular_file(du_programme, ec)) return du_programme;
    }
    if (!repertoire_machine.empty()) return repertoire_machine / kNomFichier;
    return du_programme;
}

int parse_l_constants(NcVariables& variables, std::string_view texte) {
    int lues = 0;
    while (!texte.empty()) {
        // One line, without its CR.
        const std::size_t fin = texte.find('\n');
        std::string_view ligne = texte.substr(0, fin);
        texte = fin == std::string_view::npos ? std::string_view{} : texte.substr(fin + 1);
        if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);

        const std::size_t cle = ligne.find(kCle);
        if (cle == std::string_view::npos) continue;
        const std::string_view apres = ligne.substr(cle + kCle.size());
        const std::size_t tab = apres.find('\t');
        if (tab == std::string_view::npos) continue;

        // The number is checked as a double before it becomes an index.
        const double numero = parse_number(apres);
        if (!(numero >= 0 && numero < kLVariableCount && numero == std::floor(numero))) continue;
        const double valeur = to_single(parse_number(apres.substr(tab + 1)));
        if (assign_l(variables, static_cast<int>(numero), valeur)) ++lues;
    }
    return lues;
}

std::string read_l_constants(NcVariables& variables, const fs::path& chemin) {
    if (chemin.empty()) return {};
    try {
        const std::string texte = read_text_file(chemin, kMaxLConstantsFileBytes);
        parse_l_constants(variables, texte);
        return chemin.string();
    } catch (const std::exception&) {
        return {};
    }
}

bool write_l_constants(const NcVariables& variables, const fs::path& chemin) {
    if (chemin.empty()) return false;
    try {
        std::string texte = "\n[Constante]\n";
        for (int n = 1; n < kLVariableCount; ++n) {
            const double v = variables.L[static_cast<std::size_t>(n)];
            if (v == 0.0 || !std::isfinite(v)) continue;
            texte += kCle;
            texte += std::to_string(n);
            texte += '\t';
            texte += format_mask(v, "0.000000");
            texte += '\n';
        }
        write_text_file_cp1252(chemin, texte);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace kestrel
