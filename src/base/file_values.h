#pragma once
// Values of the INI-syntax files (machine definition, machine list) to and from their text. Numbers
// are read with the leading-number rule (parse_number) and fitted to their field; they are written
// with "." whatever the locale.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// A 16-bit field: the leading number to the nearest integer, halves to the even neighbour. Values
// beyond -32768..32767 are brought to the nearer bound.
std::int16_t parse_int16(std::string_view text);
// A 32-bit field (packed colours), the same way.
std::int32_t parse_int32(std::string_view text);
// A 32-bit float; magnitudes beyond its range become its largest finite value.
float parse_single(std::string_view text);
// A 64-bit float; an overflowing number becomes the largest finite value.
double parse_double(std::string_view text);

// Written forms: 32-bit floats with at most 7 significant digits, 64-bit ones with at most 15,
// exponent form for large or tiny magnitudes ("1E-05").
std::string single_text(float value);
std::string double_text(double value);

// The pieces of a list value between the separators; an empty text has no pieces.
std::vector<std::string_view> split_list(std::string_view text, char separateur);

// A text value as one line: line breaks become blanks, so that a value cannot start a new line.
std::string one_line_value(std::string_view text);

}  // namespace kestrel
