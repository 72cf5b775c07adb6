// TEMPORARY placeholder implementation, being replaced by the real one.
#include "app/number_text.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

namespace kestrel {

// The text is copied so that strtod gets a terminated string. Text with no leading number gives 0.
double lire_nombre(std::string_view texte) {
    std::string s(texte);
    return std::strtod(s.c_str(), nullptr);
}

// The number of decimals is the count of mask characters after the first point: "####0.000" gives
// 3, so 2.5 becomes "2.500". A mask without a point gives 0 decimals.
std::string format_masque(double valeur, std::string_view masque) {
    const auto dot = masque.find('.');
    const int dec = dot == std::string_view::npos ? 0 : static_cast<int>(masque.size() - dot - 1);
    return fmt::format("{:.{}f}", valeur, dec);
}

// Uses the "G" format with `chiffres` significant digits.
std::string format_general(double valeur, int chiffres, bool sans_zero_initial) {
    return fmt::format("{:.{}G}", valeur, chiffres);
}

// A non-negative value gets one leading blank, so 5 becomes " 5" and -2.5 stays "-2.5".
std::string texte_nombre(double valeur) { return (valeur >= 0 ? " " : "") + format_general(valeur, 15, true); }
std::string texte_nombre_simple(float valeur) { return (valeur >= 0 ? " " : "") + format_general(valeur, 7, true); }

// Minutes and seconds wrap at 60 and hours do not: 3725 gives "01:02:05" and 90000 gives
// "25:00:00".
std::string format_heure(long long s) { return fmt::format("{:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60); }

}  // namespace kestrel
