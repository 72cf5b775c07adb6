#pragma once
// The NC block reader: normalising a raw program line and reading it into a Bloc_ISO, the modal
// state and the variables. The reader is word-oriented and tolerant: each address is found by
// searching the whole line for its letter (comments included: "G1 X10 (LONG Y5)" reads Y 5), what
// is not a number reads 0, unknown codes are ignored, and no line is ever rejected.
//
// Both functions run on every line of programs of millions of lines (the file analysis reads them
// all): they allocate nothing per line in the common case and take time linear in the line length.

#include <string>
#include <string_view>

#include "machine/definition_machine.h"
#include "nc/bloc_iso.h"
#include "nc/variables.h"

namespace kestrel {

struct Context;

// What the block reader works with beside its own state (BlockReader): the context it reports
// through, the variables and names it reads and assigns, the machine whose axis values and
// magazine places the names give, the dialect and line colours of its file, and whether the
// working unit of the settings is the inch.
struct NcEnvironment {
    Context& ctx;
    NcVariables& variables;
    const Definition_Machine& machine;
    const MachineFileSettings& machine_settings;
    bool inch_unit = false;
};

// The block text of a raw line, written into `block` (its capacity is reused):
//  1. carriage returns and line feeds removed (anywhere in the line), tabs become spaces;
//  2. a space inserted after every digit or "." that is followed by anything but a digit, ".",
//     "=", ",", " ", "[", "]" or ")": N10G1X10.5Y-3 becomes N10 G1 X10.5 Y-3;
//  3. when the text holds "G0" (upper case, before step 4) and the character after its first
//     occurrence is not a digit, a "0" is inserted after it: G0 X1 becomes G00 X1;
//  4. trailing blanks trimmed, ASCII letters made upper case (other bytes kept, so UTF-8 survives).
// Leading blanks stay. The output is at most twice the input plus one byte.
void Normaliser_Bloc(std::string_view line, std::string& block);
std::string Normaliser_Bloc(std::string_view line);

// The value of an address word in a block text: the text after the first occurrence of `adresse`
// (a letter or a keyword such as "I1=" or "I=AC("), leading blanks dropped, up to the first space.
// "#n" gives the # variable n; otherwise the leading number ("." decimal point, sign, exponent;
// the number ends at any other character). Anything else reads 0, and so do an absent address, a
// variable number outside #0..#100 and a value that is not finite (a NaN or infinite variable), so
// that a word always gives a finite number. (Lire_Bloc also reads 0 for an A B C U V W value
// beyond the 32-bit float range of those fields.)
double Valeur_Mot(const NcVariables& variables, std::string_view text, std::string_view adresse);

// Reads one normalised block text: fills lecteur.Bloc (its per-line words reset first, M to 99),
// updates lecteur.Etat and the program unit, and performs what the line asks of the variables:
//  - "$P" appends (position, auxiliaire) to the point list named after the last "P";
//  - "$#" assigns #n (n after the last "#") the expression after the last "=", or a point average
//    when that expression holds "P"; the evaluator names are refreshed first;
//  - "$L" assigns Ln (n after the first "L"); the evaluator names are refreshed first.
// Each assignment writes one log line (messages 1680 / 1681). A variable or list number outside
// #0..#100, L0..L1124, 0..100 assigns nothing and writes a warning (kind 2) instead; the line keeps
// its assignment colour and Indice_Variable stays 0.
// Returns the line's colour class and its colour in the machine's [COULEUR] section. Lines that
// the colour rules leave without a class get one of their own: a program-number line
// COULEUR_NUM_PROG; a line with an M word: COULEUR_M00, _M02, _M06, _M30, _M20, _M21 for those
// codes (M66 is M6), COULEUR_AUTRES for any other M. Lines with none of these have no class.
// `position` and `aux` are the current programmed position (for "$P" and the names X..W).
// Consequences of reading words by searching the whole line, as the dialect does:
//  - a line holding the program-number code anywhere (default "%", so also "$L1=7%2" or a
//    comment with that character) only applies its G words;
//  - every "G" is a G word: one with no number after it, as in a trailing comment "(LONG)", reads
//    G0; M is read after the last "M" of the line, comment included;
//  - T, F, S and M count only when the word after the first such letter is a number; a T, S or M
//    value that does not fit its field (T and M 16 bits, S 32 bits) is ignored like a non-number,
//    an N that does not fit reads 0, and a G code beyond the integer range is an unknown code.
BlockColour Lire_Bloc(const NcEnvironment& env, BlockReader& reader, std::string_view text,
                      const Position_Programme& position, const Position_Auxiliaire& aux);

// Refreshes the evaluator names that a "$#" expression may read from the machine state: X Y Z A B
// C U V W (current programmed position), XM..WM (machine axis values by axis name, magazine axes
// skipped), TCUR TCHANGE, F S, I J K (last programmed), CX CY CZ, TOOLI TOOLJ TOOLK, and with a
// tool magazine TOX TOY TOZ, TNX TNY TNZ (magazine place of the current / next tool plus the
// magazine origin).
void refresh_machine_names(const NcEnvironment& env, BlockReader& reader, const Position_Programme& position,
                           const Position_Auxiliaire& aux);

}  // namespace kestrel
