#include "base/file_names.h"

#include <string>

#include "base/text.h"

namespace kestrel {
namespace fs = std::filesystem;

bool is_plain_file_name(std::string_view nom) {
    if (nom.empty() || nom.size() > 250 || nom == "." || nom == "..") return false;
    for (const char c : nom) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

bool is_safe_relative_path(std::string_view chemin) {
    bool une_partie = false;
    std::size_t debut = 0;
    while (debut <= chemin.size()) {
        const std::size_t fin = chemin.find_first_of("/\\", debut);
        const std::string_view partie =
            chemin.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
        // A leading separator would make the path absolute.
        if (partie.empty() && debut == 0 && fin != std::string_view::npos) return false;
        if (!partie.empty()) {
            if (!is_plain_file_name(partie)) return false;
            une_partie = true;
        }
        if (fin == std::string_view::npos) break;
        debut = fin + 1;
    }
    return une_partie;
}

fs::path find_file_ignoring_case(const fs::path& dossier, std::string_view nom) {
    const fs::path exact = dossier / std::string(nom);
    std::error_code ec;
    if (fs::exists(exact, ec)) return exact;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        if (equals_ignore_case(it->path().filename().string(), nom)) return it->path();
    }
    return exact;
}

std::optional<fs::path> macro_file(const fs::path& dossier, std::string_view nom) {
    if (!is_plain_file_name(nom)) return std::nullopt;
    return find_file_ignoring_case(dossier, std::string(nom) + ".txt");
}

}  // namespace kestrel
