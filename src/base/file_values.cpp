/*
 * Turns field texts read from files into bounded numbers and numbers back into text. It also
 * splits separated lists and flattens values to one line. Each parser reads the leading number
 * through bounded_number, so a NaN becomes 0 and anything past the type's range is held at its
 * bound before the cast.
 */
#include "base/file_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/number_text.h"
#include "geometry/rounding.h"

namespace kestrel {
namespace {

// The leading number of a text, NaN read as 0 and infinities brought to the given bound.
double bounded_number(std::string_view text, double minimum, double maximum) {
    const double v = parse_number(text);
    if (std::isnan(v)) return 0.0;
    // Clamping here keeps the later casts within range: an infinity becomes the bound itself.
    return std::clamp(v, minimum, maximum);
}

}  // namespace

std::int16_t parse_int16(std::string_view text) {
    // Text "40000" gives 32767 rather than an out-of-range cast.
    return static_cast<std::int16_t>(round_half_even(bounded_number(text, -32768.0, 32767.0)));
}

std::int32_t parse_int32(std::string_view text) {
    return static_cast<std::int32_t>(round_half_even(bounded_number(text, -2147483648.0, 2147483647.0)));
}

float parse_single(std::string_view text) {
    constexpr double m = std::numeric_limits<float>::max();
    // Doubles beyond the float range are held at float's largest value, so the cast never
    // overflows to infinity.
    return static_cast<float>(bounded_number(text, -m, m));
}

double parse_double(std::string_view text) {
    constexpr double m = std::numeric_limits<double>::max();
    return bounded_number(text, -m, m);
}

std::string single_text(float value) { return format_general(static_cast<double>(value), 7); }

std::string double_text(double value) { return format_general(value, 15); }

std::vector<std::string_view> split_list(std::string_view text, char separateur) {
    std::vector<std::string_view> morceaux;
    // An empty text gives no pieces, but "a," gives "a" and "", and ",," gives three empty pieces.
    if (text.empty()) return morceaux;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separateur, start);
        if (end == std::string_view::npos) {
            morceaux.push_back(text.substr(start));
            return morceaux;
        }
        morceaux.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string one_line_value(std::string_view text) {
    std::string s(text);
    // CR and LF each become a blank, so "a\r\nb" becomes "a  b" with two blanks.
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return s;
}

}  // namespace kestrel
