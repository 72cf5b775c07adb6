#pragma once
// "Définir profil" on a cutter or a holder, from a supplier's drawing of its half-section.

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "config_editor/machine_panels.h"

namespace kestrel {

struct Context;
struct Bibliotheque_Outils;

// The automatic profile detection on drawing 0 of a DXF or ".geo" file, handed over to the cutter
// ("Outil_k") or holder ("Comp_k") of `key` as closing the profile editor does: the holder's
// profile measured from its first point, the cutter's as built. Every layer is kept and polylines
// are cut into lines first, since no layer choice is at hand here. Refused, the library
// unchanged, when the key names neither, the file cannot be read or it holds no profile; `points`
// receives the number of profile points handed over.
EditOutcome define_profile_from_file(Context& ctx, Bibliotheque_Outils& lib, std::string_view key,
                                     const std::filesystem::path& file, std::size_t* points = nullptr);

}  // namespace kestrel
