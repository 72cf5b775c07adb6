/*
 * Finds, reads and writes the L constants file. The path is chosen beside the program, then in the
 * machine folder. Reading loads the file under a size limit and passes its text to
 * parse_l_constants, which stores each valid line through assign_l, so the L array and the "Ln"
 * names stay in step. Writing builds the whole text in memory and hands it over in one call. Both
 * entry points turn any exception into an empty or false result.
 */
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

fs::path l_constants_path(const fs::path& program_file, const fs::path& repertoire_machine) {
    // Kept outside the test so that, with no machine folder, the path beside the program is
    // returned even when no file is there.
    fs::path du_programme;
    if (!program_file.empty()) {
        du_programme = program_file.parent_path() / kNomFichier;
        std::error_code ec;
        // A filesystem error while checking counts as "no file here".
        if (fs::is_regular_file(du_programme, ec)) return du_programme;
    }
    if (!repertoire_machine.empty()) return repertoire_machine / kNomFichier;
    return du_programme;
}

int parse_l_constants(NcVariables& variables, std::string_view text) {
    int lues = 0;
    while (!text.empty()) {
        // One line, without its CR.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a newline the rest is the last line, and the empty text ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const std::size_t key = line.find(kCle);
        if (key == std::string_view::npos) continue;
        // The key may stand anywhere in the line; whatever precedes it is ignored.
        const std::string_view after = line.substr(key + kCle.size());
        const std::size_t tab = after.find('\t');
        if (tab == std::string_view::npos) continue;

        // The number is checked as a double before it becomes an index.
        const double number = parse_number(after);
        // The negated form also rejects NaN. Checking before the cast keeps an out-of-range double
        // from becoming an int: "7.5" and "1125" are skipped, while "7" reaches L7.
        if (!(number >= 0 && number < kLVariableCount && number == std::floor(number))) continue;
        // The value goes through 32-bit precision, so "0.1" is stored as the float nearest 0.1,
        // widened again.
        const double value = to_single(parse_number(after.substr(tab + 1)));
        // A number given on two lines is stored twice, the later value wins, and it counts twice.
        if (assign_l(variables, static_cast<int>(number), value)) ++lues;
    }
    return lues;
}

std::string read_l_constants(NcVariables& variables, const fs::path& path) {
    if (path.empty()) return {};
    try {
        const std::string text = read_text_file(path, kMaxLConstantsFileBytes);
        parse_l_constants(variables, text);
        return path.string();
    } catch (const std::exception&) {
        return {};
    }
}

bool write_l_constants(const NcVariables& variables, const fs::path& path) {
    if (path.empty()) return false;
    try {
        // The leading newline gives the empty first line before the section header.
        std::string text = "\n[Constante]\n";
        // Starts at 1, so L0 is never written.
        for (int n = 1; n < kLVariableCount; ++n) {
            const double v = variables.L[static_cast<std::size_t>(n)];
            // -0.0 compares equal to 0.0 and is left out too; NaN fails the first test but is
            // caught by isfinite.
            if (v == 0.0 || !std::isfinite(v)) continue;
            text += kCle;
            text += std::to_string(n);
            text += '\t';
            text += format_mask(v, "0.000000");
            text += '\n';
        }
        write_text_file_cp1252(path, text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace kestrel
