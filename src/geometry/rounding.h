#pragma once
// Rounding and the duration text.

#include <string>

namespace kestrel {

// int(x·10ⁿ + 0.5) / 10ⁿ with int the floor: 2.5 gives 3, −2.5 gives −2.
float round_decimals(float x, int decimales);
double round_decimals(double x, int decimales);

// Round half to even (banker's rounding), as integer conversions of the NC dialect do.
double round_half_even(double x);

// "2mn 5s" for 125 s, "20s" for 20 s.
std::string duration_text(double secondes);

}  // namespace kestrel
