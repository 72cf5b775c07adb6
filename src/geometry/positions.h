#pragma once
// The programmed position, the auxiliary axes, the machine's axis values and display colours.
// The order X Y Z A B C, then U V W, is the order of reading, filling, showing and writing.

#include <array>
#include <cstdint>

namespace kestrel {

// A programmed target, converted to millimetres; angles in degrees.
struct Position_Programme {
    double X = 0.0, Y = 0.0, Z = 0.0;
    float A = 0.0f, B = 0.0f, C = 0.0f;
    friend bool operator==(const Position_Programme&, const Position_Programme&) = default;
};

struct Position_Auxiliaire {
    float U = 0.0f, V = 0.0f, W = 0.0f;
    friend bool operator==(const Position_Auxiliaire&, const Position_Auxiliaire&) = default;
};

inline constexpr int kMaxAxisValues = 8;

// The machine's own axis values, indexed 1..8 by the axis number of the machine definition
// (slot 0 unused).
struct Valeurs_Axes {
    std::array<double, kMaxAxisValues + 1> v{};
    double& operator[](int axis) { return v[static_cast<std::size_t>(axis)]; }
    double operator[](int axis) const { return v[static_cast<std::size_t>(axis)]; }
    friend bool operator==(const Valeurs_Axes&, const Valeurs_Axes&) = default;
};

struct CouleurRVB {
    float R = 0.0f, G = 0.0f, B = 0.0f;
    friend bool operator==(const CouleurRVB&, const CouleurRVB&) = default;
};

// Decodes a packed colour 0x00BBGGRR (as machine files and settings store them) into 0..1 floats.
CouleurRVB unpack_colour(std::int64_t n);
// The reverse, rounding each channel to the nearest of 0..255.
std::int64_t pack_colour(const CouleurRVB& c);

}  // namespace kestrel
