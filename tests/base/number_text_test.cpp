#include "base/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

namespace kestrel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row per case: a mask (or a digit count, for the general form), a value and the text expected.
struct MaskCase {
    const char* masque;
    double value;
    const char* text;
};

const MaskCase kMaskCases[] = {
    // Fixed decimals, rounding half away from zero on the 15-digit decimal value.
    {"0.000", 1.5, "1.500"},
    {"0.000", -1.5, "-1.500"},
    {"0.000", 0, "0.000"},
    {"0.000", -0.0, "0.000"},
    {"0.000", -0.0001, "0.000"},  // rounds to zero: no "-0.000"
    {"0.000", 0.0004999, "0.000"},
    {"0.000", 0.0005, "0.001"},
    {"0.000", -0.0005, "-0.001"},
    {"0.000", 9.9996, "10.000"},  // carry into a new integer digit
    {"0.00", 1.005, "1.01"},      // binary 1.00499999... but decimal 1.005
    {"0.00", 2.675, "2.68"},
    {"0.00", -2.675, "-2.68"},
    {"0.0", 0.15, "0.2"},
    {"0.0", 0.25, "0.3"},  // half away from zero, not to even
    {"0.0", 9.96, "10.0"},
    {"0.0000", 25.4, "25.4000"},
    {"0.000000", 1.0 / 3.0, "0.333333"},
    {"0.000000", 2.0 / 3.0, "0.666667"},
    {"0.000", 123456789.123456789, "123456789.123"},
    {"0.000000", 1234567890.1234567, "1234567890.123460"},  // only 15 significant digits exist
    {"0.000", 1e20, "100000000000000000000.000"},
    {"0.000", 1e-300, "0.000"},
    {"0.00 mm", 2, "2.00 mm"},  // literal after the decimals
    // Integer placeholders: extra digits in front of the leftmost one, '#' shows nothing.
    {"####0.000", 0, "0.000"},
    {"####0.000", 0.25, "0.250"},
    {"####0.000", 123456.7894, "123456.789"},
    {"####0.000", -3.14159, "-3.142"},
    {"####0.0000", 1 / 25.4, "0.0394"},
    {"####0.00", 1500, "1500.00"},
    {"####0.00", 0.125, "0.13"},
    {"#0", 0.4, "0"},
    {"#0", 0.5, "1"},
    {"#0", 7, "7"},
    {"#0", 123, "123"},
    {"#0", -2.5, "-3"},
    {"###0", 11, "11"},
    {"###0", 123456, "123456"},
    {"0", 2.5, "3"},
    {"0", -0.4, "0"},
    {"0", 1e20, "100000000000000000000"},
    {"0#", 5, "05"},  // a '#' right of a '0' shows its zero
    // Literal blanks stay in place, even left of the leftmost shown digit.
    {"# ###.###", 1234.5, "1 234.5"},
    {"# ###.###", 12, " 12."},
    {"# ###.###", 0.5, " .5"},
    {"# ###.###", 1234567.25, "1234 567.25"},
    {"# ###.###", -12.3456, "- 12.346"},
    {"# ###.##", 100, " 100."},
    {"# ###.##", 1999.999, "2 000."},
    // Optional decimals: trailing '#' show only non-zero digits, the point stays.
    {"#.##", 3, "3."},
    {"#.##", 0.5, ".5"},
    {"#.##", 0, "."},
    {"0.##", 3.5, "3.5"},
    {"0.##", 3.504, "3.5"},
    {"0.##", 3.006, "3.01"},
    // No placeholder at all: general form.
    {"", 2.5, "2.5"},
    {"abc", -0.125, "-0.125"},
    // Values that are not numbers.
    {"0.000", kNaN, "NaN"},
    {"0.000", kInf, "Inf"},
    {"####0.000", -kInf, "-Inf"},
};

TEST(NumberText, FormatMasque) {
    for (const auto& c : kMaskCases) {
        SCOPED_TRACE(std::string("mask \"") + c.masque + "\" value " + std::to_string(c.value));
        EXPECT_EQ(format_mask(c.value, c.masque), c.text);
    }
}

TEST(NumberText, FormatMasqueOfHugeValuesWritesEveryDigit) {
    // 15 significant digits of DBL_MAX (1.79769313486232E+308), then zeros up to the point.
    const std::string expected = "179769313486232" + std::string(294, '0') + ".000";
    EXPECT_EQ(format_mask(DBL_MAX, "####0.000"), expected);
    EXPECT_EQ(format_mask(-DBL_MAX, "0.000"), "-" + expected);
    // Many decimals of a tiny value.
    EXPECT_EQ(format_mask(DBL_MIN, "0." + std::string(400, '0')),
              "0." + std::string(307, '0') + "222507385850720" + std::string(78, '0'));
}

struct GeneralCase {
    int digit_count;
    bool no_zero;
    double value;
    const char* text;
};

const GeneralCase kGeneralCases[] = {
    {15, false, 0, "0"},
    {15, false, -0.0, "0"},
    {15, false, 100, "100"},
    {15, false, 0.5, "0.5"},
    {15, false, -0.25, "-0.25"},
    {15, false, 0.1 + 0.2, "0.3"},
    {15, false, 1.0 / 3.0, "0.333333333333333"},
    {15, false, 2.0 / 3.0, "0.666666666666667"},
    {15, false, 123456.789, "123456.789"},
    {15, false, 0.0001, "0.0001"},
    {15, false, 0.00012345, "0.00012345"},
    {15, false, 1e-5, "1E-05"},
    {15, false, -1.5e-7, "-1.5E-07"},
    {15, false, 1e14, "100000000000000"},
    {15, false, 123456789012345, "123456789012345"},
    {15, false, 999999999999999.4, "999999999999999"},
    {15, false, 999999999999999.9, "1E+15"},  // rounding adds a digit: exponent form
    {15, false, 1e15, "1E+15"},
    {15, false, 1.5e16, "1.5E+16"},
    {15, false, 1e100, "1E+100"},
    {15, false, 1e-300, "1E-300"},
    {15, false, kNaN, "NaN"},
    {15, false, -kInf, "-Inf"},
    {15, true, 0.5, ".5"},
    {15, true, -0.25, "-.25"},
    {15, true, 0.0001, ".0001"},
    {15, true, 1.5, "1.5"},
    {15, true, 1e-5, "1E-05"},
    // 32-bit values: 7 digits of the float's exact binary value.
    {7, false, 0.05f, "0.05"},
    {7, false, 0.1f, "0.1"},
    {7, false, 3.14159265f, "3.141593"},
    {7, false, 1234567.0f, "1234567"},
    {7, false, 12345678.0f, "1.234568E+07"},
    {7, true, -0.1f, "-.1"},
    // Digit counts outside 1..17 are taken at the nearest end.
    {1, false, 26, "3E+01"},
    {0, false, 26, "3E+01"},
    {40, false, 0.1, "0.10000000000000001"},
};

TEST(NumberText, FormatGeneral) {
    for (const auto& c : kGeneralCases) {
        SCOPED_TRACE(std::to_string(c.digit_count) + " digits, value " + std::to_string(c.value));
        EXPECT_EQ(format_general(c.value, c.digit_count, c.no_zero), c.text);
    }
}

TEST(NumberText, TexteNombreHasBlankOrMinusAndNoLeadingZero) {
    EXPECT_EQ(number_text(33023), " 33023");
    EXPECT_EQ(number_text(0.05), " .05");
    EXPECT_EQ(number_text(-2.5), "-2.5");
    EXPECT_EQ(number_text(-0.5), "-.5");
    EXPECT_EQ(number_text(0), " 0");
    EXPECT_EQ(number_text(-0.0), " 0");
    EXPECT_EQ(number_text(1e-5), " 1E-05");

    EXPECT_EQ(number_text_single(0.05f), " .05");  // not " .0500000007"
    EXPECT_EQ(number_text_single(-0.1f), "-.1");
    EXPECT_EQ(number_text_single(8421376.0f), " 8421376");
    EXPECT_EQ(number_text_single(16744448.0f), " 1.674445E+07");
}

struct ReadCase {
    const char* text;
    double value;
};

const ReadCase kReadCases[] = {
    {"", 0},
    {"abc", 0},
    {"  -.5x", -0.5},
    {"+3", 3},
    {"\t7", 7},
    {" 12.5mm", 12.5},
    {" 33023", 33023},
    {" .05", 0.05},
    {".5", 0.5},
    {"5.", 5},
    {"007", 7},
    {"1.2.3", 1.2},
    {"12 34", 12},
    {"1,5", 1},  // the comma is not a decimal separator
    {"1e", 1},
    {"1e+", 1},
    {"1e-x", 1},
    {"1e5", 100000},
    {"1E+5", 100000},
    {"-1E-3x", -0.001},
    {"1E-05", 1e-5},
    {"1.5E+16", 1.5e16},
    {"-", 0},
    {".", 0},
    {"-.", 0},
    {"+.e5", 0},
    {"e5", 0},
    {"nan", 0},
    {"inf", 0},
    {"-inf", 0},
    {"0x1A", 0},
    {"- 5", 0},
    {"1e308", 1e308},
    {"4.9406564584124654e-324", 4.9406564584124654e-324},  // the smallest subnormal
    // Out of the range of a double: clamped, never infinite.
    {"1e999999", DBL_MAX},
    {"-1e999999", -DBL_MAX},
    {"1e99999999999999999999", DBL_MAX},
    {"1e-999999", 0},
    {"-1e-999999", 0},
    {"0.000001e-400", 0},
    {"1.79769313486232E+308", DBL_MAX},
};

TEST(NumberText, LireNombre) {
    for (const auto& c : kReadCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(parse_number(c.text), c.value);
    }
}

TEST(NumberText, LireNombreOfLongDigitStrings) {
    EXPECT_EQ(parse_number("1" + std::string(400, '0')), DBL_MAX);
    EXPECT_EQ(parse_number("-1" + std::string(400, '0') + ".5"), -DBL_MAX);
    EXPECT_EQ(parse_number("0." + std::string(400, '0') + "1"), 0.0);
    EXPECT_EQ(parse_number(std::string(100000, '0') + "42"), 42.0);
    // A million digits after the point: read in one pass, correctly rounded.
    EXPECT_DOUBLE_EQ(parse_number("2.5" + std::string(1000000, '0') + "1"), 2.5);
    std::string repeated;
    for (int i = 0; i < 1000; ++i) repeated += "1234567890";
    repeated.insert(5, ".");
    EXPECT_DOUBLE_EQ(parse_number(repeated), 12345.678901234567890);
}

TEST(NumberText, GeneralFormReadsBackToFifteenDigits) {
    const double values[] = {
        1e-5,          1e15,    1e16,    -0.5,      123456.789,        1.0 / 3.0, std::numbers::pi * 1e7,
        -2.5e-300,     DBL_MAX, DBL_MIN, 0.1 + 0.2, -987654321.123456, 4.35e-5,   7.0,
        99999.99999999};
    for (const double x : values) {
        const std::string t = format_general(x, 15);
        SCOPED_TRACE(t);
        const double y = parse_number(t);
        EXPECT_EQ(format_general(y, 15), t);
        EXPECT_LE(std::fabs(y - x), 5e-15 * std::fabs(x));
        // The blank-led form reads back the same.
        EXPECT_EQ(parse_number(number_text(x)), y);
    }
}

TEST(NumberText, MaskedTextReadsBackAsTheRoundedValue) {
    for (const double x : {0.0, 1.0005, -12.3456, 1234.5678, 0.0625, -99999.9996}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(parse_number(format_mask(x, "####0.000")), x, 0.0005 + 1e-12);
        EXPECT_NEAR(parse_number(format_mask(x, "0.000000")), x, 0.0000005 + 1e-12);
    }
}

// Typed numbers: the whole text is the number, and the bounds are part of the range.
TEST(NumberText, TypedNumbersAreWholeAndWithinTheirBounds) {
    struct Case {
        const char* text;
        std::optional<double> value;  // within [0, 10000]
    };
    const Case cases[] = {
        {"0", 0.0},
        {"10000", 10000.0},
        {"\t2,5 ", 2.5},
        {"+1e3", 1000.0},
        {"1E4", 10000.0},
        {"-0", 0.0},
        {"10000.001", std::nullopt},
        {"-0.001", std::nullopt},
        {"2.5mm", std::nullopt},
        {"2,5,0", std::nullopt},
        {"", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"-", std::nullopt},
        {"1 000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(parse_typed_number(c.text, 0.0, 10000.0), c.value);
    }
}

TEST(NumberText, FormatHeure) {
    EXPECT_EQ(format_time(0), "00:00:00");
    EXPECT_EQ(format_time(59), "00:00:59");
    EXPECT_EQ(format_time(3661), "01:01:01");
    EXPECT_EQ(format_time(86399), "23:59:59");
    EXPECT_EQ(format_time(90000), "25:00:00");
    EXPECT_EQ(format_time(360000 + 754), "100:12:34");
    EXPECT_EQ(format_time(-5), "00:00:00");
}

}  // namespace
}  // namespace kestrel
