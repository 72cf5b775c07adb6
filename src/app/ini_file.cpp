// TEMPORARY placeholder implementation, being replaced by the real one.
#include "app/ini_file.h"

namespace kestrel {

std::string Lire_Ini(std::string_view, std::string_view, const std::filesystem::path&) { return {}; }
bool Ecrire_Ini(std::string_view, std::string_view, std::string_view, const std::filesystem::path&) { return false; }

}  // namespace kestrel
