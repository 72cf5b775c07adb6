#pragma once
// Number text, in one place: the leading-number reader used by every file reader, and the format
// masks in which numbers are shown and written. Nothing here depends on the locale: the decimal
// separator is always a point.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// The leading-number rule: leading blanks (space, tab, CR, LF) skipped, the longest numeric prefix
// taken (sign, digits, one point, an exponent "E"/"e" with optional sign, taken only when a digit
// follows), text that starts with no number reads as 0. " 12.5mm" → 12.5, ".5" → 0.5,
// "-1E-3x" → -0.001, "abc" → 0, "1e" → 1, "1,5" → 1, "nan" and "inf" → 0.
// Always finite: a magnitude too large for a double reads as ±DBL_MAX, one too small as 0.
double parse_number(std::string_view text);

// The length of the number that starts the text (no blank skipped), by the same rule: sign, digits,
// one point, an exponent only when a digit follows it; 0 when the text does not start with one.
std::size_t number_length(std::string_view text);

// A number a user typed in a box: blanks around it allowed, a comma read as a point (as French
// users type it), nothing else after it. None for an empty text, text that is not wholly a number
// ("12mm", "nan", "1 2"), or a value outside [minimum, maximum], bounds included -- so that a slip
// of the finger (1e9 for a length) is refused rather than applied. " 2,5 " → 2.5, "1e3" → 1000.
std::optional<double> parse_typed_number(std::string_view text, double minimum, double maximum);

// A number formatted with a format mask of digit placeholders: "0" always shows a digit, "#" shows
// one only when significant; one "." splits the integer and decimal parts; any other character is
// written as it stands (so "# ###.###" groups thousands with a blank). Rounds half away from zero
// on the decimal value of the number taken to 15 significant digits (1.005 → "1.01" with "0.00").
// Masks in use: "0.000", "0.0000", "0.000000", "####0.000", "####0.0000", "# ###.###", "# ###.##",
// "####0.00", "#0", "###0", "0".
// Integer digits fill the placeholders from the right; digits beyond them go in front of the
// leftmost one; a '#' with no digit shows nothing, so literal characters stay even where no digit
// is shown: "# ###.###" gives "1 234.5" for 1234.5, " 12." for 12 and " .5" for 0.5. After the
// point, trailing '#' show only non-zero digits but the point stays ("#.##" of 3 is "3.").
// A minus sign leads negative values, never a value that rounds to zero. NaN gives "NaN",
// infinities "Inf" and "-Inf" (each reads back as 0). A mask without any placeholder gives the
// general form with 15 digits.
std::string format_mask(double value, std::string_view masque);

// The general numeric form with at most `digit_count` significant digits (15 for 64-bit values, 7 for
// 32-bit ones): no trailing zeros, no trailing point; exponent form ("1E-05", "1.5E+16": "E", a
// sign and at least two digits) when the decimal exponent is below -4 or at least `digit_count`.
// With sans_zero_initial, magnitudes below 1 are written without the leading zero (".5", "-.25").
// 0 (either sign) is "0"; `digit_count` is taken within 1..17; NaN and infinities as in format_mask.
std::string format_general(double value, int digit_count, bool sans_zero_initial = false);

// A number as settings and several files write it: one leading blank before a non-negative number
// (a minus sign takes that place otherwise), general form with 15 digits, no leading zero:
// " 33023", " .05", "-2.5".
std::string number_text(double value);
// The same for a 32-bit value (7 significant digits): 0.05f gives " .05".
std::string number_text_single(float value);

// "hh:mm:ss" of a time of day or a duration given in whole seconds (hours past 23 keep counting,
// a negative duration shows as "00:00:00").
std::string format_time(long long secondes);

}  // namespace kestrel
