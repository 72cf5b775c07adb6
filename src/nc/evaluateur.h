#pragma once
// The expression evaluator of the NC dialect ("$#", "$L" assignments, numeric fields that accept a
// formula) and the condition evaluator of G79. Errors are shown as message boxes and the evaluation
// goes on with the value computed so far.

#include <string_view>

namespace kestrel {

struct AppState;

// Deepest nesting of parentheses and signed operands accepted; deeper input is reported and reads 0.
inline constexpr int kProfondeurExpressionMaxi = 256;

double Evaluer_Expression(AppState& app, std::string_view texte);

// Stores a named value in Table_Noms (added or replaced). A name must start with a letter followed
// by letters and digits; an invalid one is reported and stored all the same.
void Definir_Nom(AppState& app, std::string_view nom, double valeur);

// The condition of a G79 block (the text between its brackets); logs "Evaluation condition ...".
bool Evaluer_Condition(AppState& app, std::string_view texte);

// The sequence evaluator for operator-free conditions: Ln replaced by its value, read left to right
// in 32-bit floats, each operator applying to all that follows it at the same parenthesis level.
float Evaluer_Sequence(AppState& app, std::string_view texte);

}  // namespace kestrel
