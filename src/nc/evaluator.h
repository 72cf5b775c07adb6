#pragma once
// The expression evaluator of the NC dialect ("$#", "$L" assignments, numeric fields that accept a
// formula) and the condition evaluator of G79, over the variables and names they are given. Errors
// are shown as message boxes through the context (title "Evaluation", OK button) and the
// evaluation goes on with the value computed so far.

#include <string_view>

namespace kestrel {

struct Context;
struct NcVariables;

// Deepest nesting of parentheses (groups and function arguments) accepted. Deeper input is
// reported once ("Expression trop imbriquée ...") and the whole expression reads 0; in the sequence
// evaluator it ends the reading like any other error.
inline constexpr int kMaxExpressionDepth = 256;

// Spaces removed, then read with "+" "-" below "*" "/" "\" "%" "^" (all left to right). A leading
// sign means a first term of 0; an operand after "*" "/" "\" "%" "^" may carry one sign.
// "/" by 0 gives 0; "\" (integer division, truncated) and "%" (remainder, sign of the left operand)
// round both operands half to even first, and give 0 when the right one rounds to 0.
// Functions cos sin tan abs acos asin atan int (floor), all lower or all upper case, in radians;
// acos/asin outside -1..1 show the evaluator's error box ("ERROR Function Evaluer_Expression in
// Module Evaluateur", error 5) and read 0. Names are looked up in Table_Noms. The result may be
// infinite or NaN (10^400, (-8)^0.5); it is never -0.
double Evaluer_Expression(Context& ctx, NcVariables& variables, std::string_view text);

// Stores a named value in Table_Noms (added or replaced). A name must start with a letter followed
// by letters and digits; an invalid one is reported and stored all the same.
void Definir_Nom(Context& ctx, NcVariables& variables, std::string_view name, double value);

// The condition of a G79 block (the text between its brackets). The first operator found among
// "<>", "<=", ">=", "=", "<", ">" splits it into two expressions; without one, the sequence
// evaluator decides (true above 0). Logs (kind 1) message 1524, the left value, the operator and
// the right value, values in the general form with 15 digits: "Evaluation condition 2>=2", and
// "Evaluation condition 00" when there is no operator.
bool Evaluer_Condition(Context& ctx, NcVariables& variables, std::string_view text);

// The sequence evaluator for operator-free conditions: each "L" followed by digits is replaced by
// that variable's value (a number outside L0..L1124 by 0), spaces are removed, and the text is
// read left to right in 32-bit floats, each operator applying to all that follows it at the same
// parenthesis level ("10-2-3" is 11). Division by 0 gives 0. Any other character ends the reading:
// what was read is evaluated as if the text ended there.
float evaluate_sequence(Context& ctx, NcVariables& variables, std::string_view text);

}  // namespace kestrel
