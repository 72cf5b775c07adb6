#include "base/number_text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "base/text.h"

namespace kestrel {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_placeholder(char c) { return c == '0' || c == '#'; }

// Significant digits a 64-bit value is taken to before it is rounded to a mask.
constexpr int kChiffresDouble = 15;

// A finite magnitude as decimal digits: value = 0.d0 d1 d2 ... × 10^(exposant + 1), that is d0 is
// the digit of 10^exposant. Trailing zeros are dropped; zero has no digit at all.
struct Decimal {
    char digits[24];
    int count = 0;
    int exposant = 0;
};

// |valeur| rounded to `digit_count` (1..17) significant digits, correctly rounded from the binary value.
Decimal to_decimal(double value, int digit_count) {
    Decimal d;
    char buf[40];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, digit_count - 1);
    // "d.ddde+XX": digits before the 'e', the exponent after it.
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (is_digit(*p)) d.digits[d.count++] = *p;
    int exposant = 0;
    if (p < res.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), res.ptr, exposant);
    d.exposant = exposant;
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

// Digit i of the decimal (0 = the leading one), '0' outside the stored digits.
char digit_at(const Decimal& d, int i) { return i >= 0 && i < d.count ? d.digits[i] : '0'; }

// Rounds half away from zero so that the last kept digit is that of 10^-decimales.
void round_to_decimals(Decimal& d, int decimales) {
    if (d.count == 0) return;
    // Digits kept: those of 10^exposant down to 10^-decimales. Computed in long long: a mask may ask
    // for many decimals of a huge or tiny value.
    const long long keep = static_cast<long long>(d.exposant) + decimales + 1;
    if (keep >= d.count) return;
    if (keep < 0) {  // every digit lies below half a unit of the last decimal
        d.count = 0;
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.count = static_cast<int>(keep);
    if (up) {
        int i = d.count - 1;
        while (i >= 0 && d.digits[i] == '9') --i;
        if (i < 0) {  // 9.99 → 10.0: one more integer digit
            d.digits[0] = '1';
            d.count = 1;
            d.exposant += 1;
        } else {
            ++d.digits[i];
            d.count = i + 1;
        }
    }
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
}

const char* non_finite_text(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Inf" : "Inf";
}

}  // namespace

double parse_number(std::string_view text) {
    const char* s = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;

    bool negatif = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negatif = s[i++] == '-';

    // Mantissa: digits, one point, digits; at least one digit somewhere.
    const std::size_t start = i;
    while (i < n && is_digit(s[i])) ++i;
    const std::size_t entiers = i - start;
    std::size_t decimales = 0;
    if (i < n && s[i] == '.') {
        const std::size_t d0 = ++i;
        while (i < n && is_digit(s[i])) ++i;
        decimales = i - d0;
    }
    if (entiers + decimales == 0) return 0.0;
    std::size_t end = i;

    // Exponent, taken only when at least one digit follows the E and its sign.
    long long exposant = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        bool exp_negatif = false;
        if (j < n && (s[j] == '+' || s[j] == '-')) exp_negatif = s[j++] == '-';
        if (j < n && is_digit(s[j])) {
            for (; j < n && is_digit(s[j]); ++j)
                if (exposant < 1'000'000'000) exposant = exposant * 10 + (s[j] - '0');
            if (exp_negatif) exposant = -exposant;
            end = j;
        }
    }

    double value = 0.0;
    const auto res = std::from_chars(s + start, s + end, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: find the decimal exponent of the first significant
        // digit to tell which. Too large reads as the largest finite value, too small as 0.
        long long ordre = 0;
        std::size_t k = start;
        while (k < n && s[k] == '0') ++k;
        if (k < start + entiers) {
            ordre = static_cast<long long>(start + entiers - k) - 1;
        } else {
            k = start + entiers + 1;  // first decimal
            while (k < end && s[k] == '0') ++k;
            ordre = -static_cast<long long>(k - (start + entiers));
        }
        if (ordre + exposant <= 0) return 0.0;
        value = DBL_MAX;
    } else if (res.ec != std::errc()) {
        return 0.0;
    }
    return negatif ? -value : value;
}

std::size_t number_length(std::string_view s) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < n && is_digit(s[i])) ++i;
    std::size_t digit_count = i - start;
    if (i < n && s[i] == '.') {
        const std::size_t d = ++i;
        while (i < n && is_digit(s[i])) ++i;
        digit_count += i - d;
    }
    if (digit_count == 0) return 0;
    if (i < n && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && is_digit(s[j])) {
            while (j < n && is_digit(s[j])) ++j;
            i = j;
        }
    }
    return i;
}

std::optional<double> parse_typed_number(std::string_view text, double minimum, double maximum) {
    std::string t(trim(text));
    std::replace(t.begin(), t.end(), ',', '.');
    if (t.empty() || number_length(t) != t.size()) return std::nullopt;
    const double v = parse_number(t);
    if (!std::isfinite(v) || v < minimum || v > maximum) return std::nullopt;
    return v;
}

std::string format_mask(double value, std::string_view masque) {
    if (!std::isfinite(value)) return non_finite_text(value);

    // The mask: integer part before the first point, decimal part after it.
    const std::size_t point = masque.find('.');
    const std::string_view m_entier = masque.substr(0, point);
    const std::string_view m_decimal = point == std::string_view::npos ? std::string_view{} : masque.substr(point + 1);
    const auto places_entieres = static_cast<int>(std::count_if(m_entier.begin(), m_entier.end(), is_placeholder));
    const auto decimales = static_cast<int>(std::count_if(m_decimal.begin(), m_decimal.end(), is_placeholder));
    if (places_entieres + decimales == 0) return format_general(value, kChiffresDouble);

    // The decimal value at 15 significant digits, then rounded to the mask's decimals.
    Decimal d = to_decimal(value, kChiffresDouble);
    round_to_decimals(d, decimales);
    const bool zero = d.count == 0;
    // Integer digits without leading zeros: digits of 10^exposant down to 10^0.
    const int n_entiers = zero || d.exposant < 0 ? 0 : d.exposant + 1;

    std::string out;
    out.reserve(masque.size() + static_cast<std::size_t>(n_entiers) + 2);
    if (!zero && value < 0) out += '-';

    // Integer part. Placeholder j (from the left) shows integer digit n_entiers - places + j;
    // digits beyond the placeholders go in front of the leftmost one. A placeholder with no digit
    // shows "0" for a '0' and for any '#' to the right of a '0', nothing otherwise.
    int j = 0;
    bool zero_vu = false;
    for (const char c : m_entier) {
        if (!is_placeholder(c)) {
            out += c;
            continue;
        }
        zero_vu = zero_vu || c == '0';
        const int idx = n_entiers - places_entieres + j;
        if (j == 0)
            for (int k = 0; k < idx; ++k) out += digit_at(d, k);
        if (idx >= 0)
            out += digit_at(d, idx);
        else if (zero_vu)
            out += '0';
        ++j;
    }
    if (places_entieres == 0)
        for (int k = 0; k < n_entiers; ++k) out += digit_at(d, k);

    // Decimal part: the point whenever the mask has one; '0' always shows its digit, trailing '#'
    // show only non-zero digits. Literal characters stay in place.
    if (point != std::string_view::npos) {
        out += '.';
        int last = 0;  // last decimal place that shows its digit (1-based)
        int k = 0;
        for (const char c : m_decimal) {
            if (!is_placeholder(c)) continue;
            ++k;
            if (c == '0' || digit_at(d, d.exposant + k) != '0') last = k;
        }
        k = 0;
        for (const char c : m_decimal) {
            if (!is_placeholder(c)) {
                out += c;
                continue;
            }
            ++k;
            if (k <= last) out += digit_at(d, d.exposant + k);
        }
    }
    return out;
}

std::string format_general(double value, int digit_count, bool sans_zero_initial) {
    if (!std::isfinite(value)) return non_finite_text(value);
    if (value == 0) return "0";
    digit_count = std::clamp(digit_count, 1, 17);

    const Decimal d = to_decimal(value, digit_count);
    std::string out;
    out.reserve(24);
    if (value < 0) out += '-';

    if (d.exposant < -4 || d.exposant >= digit_count) {
        // Exponent form: trimmed mantissa, "E", sign, at least two exponent digits.
        out += d.digits[0];
        if (d.count > 1) {
            out += '.';
            out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
        }
        out += 'E';
        out += d.exposant < 0 ? '-' : '+';
        const int e = std::abs(d.exposant);
        if (e < 10) out += '0';
        char buf[8];
        const auto res = std::to_chars(buf, buf + sizeof buf, e);
        out.append(buf, res.ptr);
    } else if (d.exposant < 0) {
        // 0.000ddd
        if (!sans_zero_initial) out += '0';
        out += '.';
        out.append(static_cast<std::size_t>(-d.exposant - 1), '0');
        out.append(d.digits, static_cast<std::size_t>(d.count));
    } else {
        // ddd[.ddd]
        for (int k = 0; k <= d.exposant; ++k) out += digit_at(d, k);
        if (d.count > d.exposant + 1) {
            out += '.';
            out.append(d.digits + d.exposant + 1, static_cast<std::size_t>(d.count - d.exposant - 1));
        }
    }
    return out;
}

std::string number_text(double value) {
    std::string out = value < 0 ? std::string() : std::string(" ");
    out += format_general(value, 15, true);
    return out;
}

std::string number_text_single(float value) {
    std::string out = value < 0 ? std::string() : std::string(" ");
    out += format_general(static_cast<double>(value), 7, true);
    return out;
}

std::string format_time(long long secondes) {
    secondes = std::max(secondes, 0LL);
    const long long heures = secondes / 3600;
    const int minutes = static_cast<int>(secondes / 60 % 60);
    const int sec = static_cast<int>(secondes % 60);

    std::string out = heures < 10 ? "0" : "";
    out += std::to_string(heures);
    const char reste[] = {':', static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10),
                          ':', static_cast<char>('0' + sec / 10),     static_cast<char>('0' + sec % 10)};
    out.append(reste, sizeof reste);
    return out;
}

}  // namespace kestrel
