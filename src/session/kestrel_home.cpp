/*
 * Seeds a Kestrel home from the installed demo files. The samples folder is found from the
 * environment or from paths relative to the executable. Seeding first lists the regular files of
 * the samples tree, sorted, and moves the machine list to the end. It then copies each missing
 * file, leaves existing ones alone and records errors. The list is copied only when no error came
 * before it.
 */
#include "session/kestrel_home.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <fmt/format.h>

#include "base/file_io.h"

namespace kestrel {
namespace fs = std::filesystem;
namespace {

constexpr const char* kListeMachines = "Kestrel.ini";

// Where the running program lives; empty when the system does not say.
fs::path executable_dir() {
    std::error_code ec;
    // On failure the error code makes the result empty, which stops the search.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

bool file_present(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

fs::path installed_samples_dir(const fs::path& program_dir) {
    if (program_dir.empty()) return {};
    // The candidates are tried in this order; the first that holds the machine list wins.
    for (const char* relatif : {"../samples", "../../samples", "../../../samples", "../share/kestrel/samples"}) {
        // lexically_normal removes the ".." steps without touching the filesystem.
        const fs::path candidat = (program_dir / relatif).lexically_normal();
        if (file_present(candidat / kListeMachines)) return candidat;
    }
    return {};
}

fs::path installed_samples_dir() {
    if (const char* e = std::getenv("KESTREL_SAMPLES"); e != nullptr && *e != '\0') return e;
    return installed_samples_dir(executable_dir());
}

SeedResult seed_kestrel_home(const fs::path& home, const fs::path& samples_dir) {
    SeedResult r;
    std::error_code ec;
    // An error while checking for the list counts as "present", so nothing is seeded.
    if (fs::exists(home / kListeMachines, ec) || ec) return r;
    if (samples_dir.empty() || !file_present(samples_dir / kListeMachines)) return r;

    // The regular files of the samples tree, relative to it, in a stable order; links and
    // special files are left out.
    std::vector<fs::path> files;
    fs::recursive_directory_iterator it(samples_dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        r.errors.push_back(fmt::format("{}: {}", samples_dir.string(), ec.message()));
        return r;
    }
    // increment(ec) reports errors instead of throwing. The first error ends the walk, keeps the
    // files found so far, and withholds the machine list later.
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            r.errors.push_back(fmt::format("{}: {}", samples_dir.string(), ec.message()));
            break;
        }
        std::error_code ec_statut;
        // symlink_status does not follow links, so a link to a file is skipped. An entry whose
        // status cannot be read is skipped too.
        if (fs::is_regular_file(it->symlink_status(ec_statut)))
            files.push_back(it->path().lexically_relative(samples_dir));
    }
    std::sort(files.begin(), files.end());
    // The machine list last: a home without it is seeded again at the next start.
    const auto liste = std::find(files.begin(), files.end(), fs::path(kListeMachines));
    // rotate moves only the list to the end; the others keep their sorted order.
    if (liste != files.end()) std::rotate(liste, liste + 1, files.end());

    for (const fs::path& relatif : files) {
        const bool est_liste = relatif == fs::path(kListeMachines);
        // Any earlier error, from the walk or from a copy, leaves the list out so that the next
        // start tries again.
        if (est_liste && !r.errors.empty()) break;
        const fs::path target = home / relatif;
        std::error_code ec_cible;
        // symlink_status makes even a broken link at the target count as present and be kept.
        if (fs::exists(fs::symlink_status(target, ec_cible))) {
            ++r.kept;
            continue;
        }
        try {
            const std::string bytes = read_file(samples_dir / relatif);
            // Errors from creating folders land in the same catch as read and write errors.
            fs::create_directories(target.parent_path());
            write_file_atomic(target, bytes);
            ++r.copied;
            // seeded becomes true only when the machine list itself was copied.
            if (est_liste) r.seeded = true;
        } catch (const std::exception& e) {
            r.errors.push_back(fmt::format("{}: {}", target.string(), e.what()));
        }
    }
    return r;
}

}  // namespace kestrel
