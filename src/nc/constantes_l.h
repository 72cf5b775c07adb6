#pragma once
// The constants file L.CFG: M20 reads the L variables from it, M21 writes the non-zero ones.

#include <filesystem>
#include <string>

namespace kestrel {

struct AppState;

// L.CFG beside the loaded program file; when that file does not exist, L.CFG in the machine folder.
std::filesystem::path chemin_constantes_l(const AppState& app);

// M20: reads every "ValeurConstante=<n><TAB><value>" line into Ln (at 32-bit precision) and its name
// in Table_Noms. Returns the path read, or an empty text when it could not be read.
std::string Lire_Constantes_L(AppState& app);

// M21: replaces the file with an empty line, "[Constante]", and one line per non-zero L1..L1124
// ("ValeurConstante=7<TAB>1.500000"). Returns false when the file could not be written.
bool Ecrire_Constantes_L(AppState& app);

}  // namespace kestrel
