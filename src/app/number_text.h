#pragma once
// Number text, in one place: the leading-number reader used by every file reader, and the format
// masks in which numbers are shown and written. Nothing here depends on the locale: the decimal
// separator is always a point.

#include <string>
#include <string_view>

namespace kestrel {

// The leading-number rule: leading blanks skipped, the longest numeric prefix taken (sign, digits,
// one point, an exponent "E"/"e" with optional sign and digits), text that starts with no number
// reads as 0. " 12.5mm" → 12.5, ".5" → 0.5, "-1E-3x" → -0.001, "abc" → 0, "1e" → 1.
double lire_nombre(std::string_view texte);

// A number formatted with a format mask of digit placeholders: "0" always shows a digit, "#" shows
// one only when significant; one "." splits the integer and decimal parts; any other character is
// written as it stands (so "# ###.###" groups thousands with a blank). Rounds half away from zero
// on the decimal value of the number. Masks in use: "0.000", "0.0000", "0.000000", "####0.000",
// "####0.0000", "# ###.###", "# ###.##", "####0.00", "#0", "###0", "0".
std::string format_masque(double valeur, std::string_view masque);

// The general numeric form with at most `chiffres` significant digits (15 for 64-bit values, 7 for
// 32-bit ones): no trailing zeros, no trailing point; exponent form ("1E-05", "1.5E+16": "E", a
// sign and at least two digits) when the decimal exponent is below -4 or at least `chiffres`.
// With sans_zero_initial, magnitudes below 1 are written without the leading zero (".5", "-.25").
std::string format_general(double valeur, int chiffres, bool sans_zero_initial = false);

// A number as settings and several files write it: one leading blank before a non-negative number
// (a minus sign takes that place otherwise), general form with 15 digits, no leading zero:
// " 33023", " .05", "-2.5".
std::string texte_nombre(double valeur);
// The same for a 32-bit value (7 significant digits): 0.05f gives " .05".
std::string texte_nombre_simple(float valeur);

// "hh:mm:ss" of a time of day or a duration given in whole seconds (hours past 23 keep counting).
std::string format_heure(long long secondes);

}  // namespace kestrel
