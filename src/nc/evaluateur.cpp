// TEMPORARY placeholder implementation, being replaced by the real one.
#include "nc/evaluateur.h"

namespace kestrel {
double Evaluer_Expression(AppState&, std::string_view) { return 0; }
void Definir_Nom(AppState&, std::string_view, double) {}
bool Evaluer_Condition(AppState&, std::string_view) { return false; }
float Evaluer_Sequence(AppState&, std::string_view) { return 0; }
}  // namespace kestrel
