/*
 * Checks that names and relative paths read from files are plain names that stay inside their
 * folder. It also finds such a file in a folder, trying the exact name first and then a scan that
 * ignores ASCII case. macro_file applies the name check before the lookup, so the lookup only ever
 * sees a plain name.
 */
#include "base/file_names.h"

#include <string>

#include "base/text.h"

namespace kestrel {
namespace fs = std::filesystem;

bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name.size() > 250 || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

bool is_safe_relative_path(std::string_view path) {
    bool une_partie = false;
    std::size_t start = 0;
    // Using <= lets a trailing separator yield one last empty component, which is skipped; "a//b"
    // yields "a", "" and "b".
    while (start <= path.size()) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::string_view partie =
            path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A leading separator would make the path absolute.
        if (partie.empty() && start == 0 && end != std::string_view::npos) return false;
        if (!partie.empty()) {
            if (!is_plain_file_name(partie)) return false;
            une_partie = true;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // An empty path has no component and is refused.
    return une_partie;
}

fs::path find_file_ignoring_case(const fs::path& folder, std::string_view name) {
    const fs::path exact = folder / std::string(name);
    std::error_code ec;
    if (fs::exists(exact, ec)) return exact;
    // A listing error ends the scan; the first entry in directory order that matches wins.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (equals_ignore_case(it->path().filename().string(), name)) return it->path();
    }
    return exact;
}

std::optional<fs::path> macro_file(const fs::path& folder, std::string_view name) {
    if (!is_plain_file_name(name)) return std::nullopt;
    return find_file_ignoring_case(folder, std::string(name) + ".txt");
}

}  // namespace kestrel
