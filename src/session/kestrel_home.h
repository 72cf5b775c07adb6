#pragma once
// The Kestrel home on first start: a home without a machine list is seeded with the demo home
// installed beside the program (machine list, demo machines, Config/, demo workpieces and
// programs), so that there is something to load and run.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrel {

// The folder of the installed demo home:
//   - $KESTREL_SAMPLES when it is set and not empty (taken as given);
//   - otherwise the first of these, relative to the folder of the running program, that holds a
//     "Kestrel.ini": ../samples (the test program in the build tree; an install with bin/ and
//     samples/ side by side), ../../samples (kestrel-cli in src/cli/, the desktop program in
//     src/gui/), ../../../samples (a program a folder deeper), ../share/kestrel/samples (an
//     installed program in bin/);
//   - otherwise an empty path.
std::filesystem::path installed_samples_dir();
// The same search from a given program folder, without the environment.
std::filesystem::path installed_samples_dir(const std::filesystem::path& program_dir);

struct SeedResult {
    bool seeded = false;              // the home received the demo home's machine list
    std::size_t copied = 0;           // files copied
    std::size_t kept = 0;             // files already in the home, left as they were
    std::vector<std::string> errors;  // one line per file that could not be copied
};

// Seeds `home` from `samples_dir` when the home holds no "Kestrel.ini": every file of the
// samples tree is copied to the same relative place, creating folders; a file that already
// exists in the home is never replaced. Each copy is atomic (a temporary file renamed over the
// target). The machine list is copied last and only when every other file is in place, so that
// an interrupted seeding is completed at the next start. Nothing happens when the home already
// has a machine list, or when `samples_dir` holds none (both give seeded = false and no error).
// Links and special files in the samples tree are skipped. Never throws for a file error; the
// errors are listed in the result.
SeedResult seed_kestrel_home(const std::filesystem::path& home, const std::filesystem::path& samples_dir);

}  // namespace kestrel
