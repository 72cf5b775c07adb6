#include "base/file_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/number_text.h"
#include "geometry/rounding.h"

namespace kestrel {
namespace {

// The leading number of a text, NaN read as 0 and infinities brought to the given bound.
double nombre_borne(std::string_view texte, double mini, double maxi) {
    const double v = parse_number(texte);
    if (std::isnan(v)) return 0.0;
    return std::clamp(v, mini, maxi);
}

}  // namespace

std::int16_t parse_int16(std::string_view texte) {
    return static_cast<std::int16_t>(round_half_even(nombre_borne(texte, -32768.0, 32767.0)));
}

std::int32_t parse_int32(std::string_view texte) {
    return static_cast<std::int32_t>(round_half_even(nombre_borne(texte, -2147483648.0, 2147483647.0)));
}

float parse_single(std::string_view texte) {
    constexpr double m = std::numeric_limits<float>::max();
    return static_cast<float>(nombre_borne(texte, -m, m));
}

double parse_double(std::string_view texte) {
    constexpr double m = std::numeric_limits<double>::max();
    return nombre_borne(texte, -m, m);
}

std::string single_text(float valeur) { return format_general(static_cast<double>(valeur), 7); }

std::string double_text(double valeur) { return format_general(valeur, 15); }

std::vector<std::string_view> split_list(std::string_view texte, char separateur) {
    std::vector<std::string_view> morceaux;
    if (texte.empty()) return morceaux;
    std::size_t debut = 0;
    for (;;) {
        const std::size_t fin = texte.find(separateur, debut);
        if (fin == std::string_view::npos) {
            morceaux.push_back(texte.substr(debut));
            return morceaux;
        }
        morceaux.push_back(texte.substr(debut, fin - debut));
        debut = fin + 1;
    }
}

std::string one_line_value(std::string_view texte) {
    std::string s(texte);
    std::replace_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return s;
}

}  // namespace kestrel
