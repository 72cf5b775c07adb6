/*
 * Unit tests for the geometry and base helpers: vector algebra and rotation, bounded arc cosine
 * and sine, the layouts of the 3×3 and 4×4 matrices, the program frame, rounding and duration
 * text, string cutting, packed colours and file paths. Each test calls free functions on small
 * inputs worked out by hand and compares exact or near results. expect_near is the one shared
 * helper. The file test reads the source tree through KESTREL_SOURCE_DIR, so the build must define
 * that macro.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/error.h"
#include "base/file_paths.h"
#include "base/text.h"
#include "geometry/angle_constants.h"
#include "geometry/matrices.h"
#include "geometry/positions.h"
#include "geometry/repere_programme.h"
#include "geometry/rounding.h"
#include "geometry/vecteur3d.h"

namespace kestrel {
namespace {

// Checks each component on its own so a failure names the axis; 1e-12 suits a few operations on
// small integers.
void expect_near(const Vecteur3D& a, const Vecteur3D& b, double eps = 1e-12) {
    EXPECT_NEAR(a.X, b.X, eps);
    EXPECT_NEAR(a.Y, b.Y, eps);
    EXPECT_NEAR(a.Z, b.Z, eps);
}

TEST(Vecteur3D, NormaliseOfZeroIsZero) {
    EXPECT_EQ(normalise({0, 0, 0}), (Vecteur3D{0, 0, 0}));
    expect_near(normalise({3, 0, 4}), {0.6, 0, 0.8});
}

TEST(Vecteur3D, CrossDotAndTriangleNormal) {
    expect_near(cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    expect_near(cross({0, 1, 0}, {1, 0, 0}), {0, 0, -1});
    EXPECT_DOUBLE_EQ(dot({1, 2, 3}, {4, -5, 6}), 12.0);
    // (p − q) × (r − q) with q at the origin: x × y = +z.
    expect_near(triangle_normal({1, 0, 0}, {0, 0, 0}, {0, 1, 0}), {0, 0, 1});
    // 6 matches 2·3 + 0·4, so the 99 and −7 in Z play no part.
    EXPECT_DOUBLE_EQ(plane_dot({2, 0, 99}, {0, 0, 0}, {3, 4, -7}), 6.0);  // Z ignored
    // A 3-4-5 triangle in the XY plane, so the distance is exactly 5.
    EXPECT_DOUBLE_EQ(distance({1, 1, 1}, {4, 5, 1}), 5.0);
    expect_near(midpoint({0, 0, 0}, {2, 4, 6}), {1, 2, 3});
}

TEST(Vecteur3D, RotateTurnsXFirstThenYThenZ) {
    // 90° about X takes +Y to +Z; then 90° about Z takes +X to +Y.
    expect_near(rotate_point({0, 1, 0}, {90, 0, 0}, 1.0, {0, 0, 0}), {0, 0, 1});
    // The last argument is added after the turn: (1,0,0) turns to (0,1,0), then moves to (10,1,0).
    expect_near(rotate_point({1, 0, 0}, {0, 0, 90}, 1.0, {10, 0, 0}), {10, 1, 0});
    // x then z: (0,1,0) → (0,0,1) about X, unchanged by Z.
    expect_near(rotate_point({0, 1, 0}, {90, 0, 90}, 1.0, {0, 0, 0}), {0, 0, 1});
    // About Y: +Z goes to +X (right-handed); the factor halves 180°.
    expect_near(rotate_point({0, 0, 1}, {0, 180, 0}, 0.5, {0, 0, 0}), {1, 0, 0});
}

// At ±1 the results must equal 0, π and ±π/2 exactly, not just nearly.
TEST(Angles, ArcCosAndArcSinAreExactAtTheEnds) {
    EXPECT_EQ(arc_cos(1.0), 0.0);
    EXPECT_EQ(arc_cos(-1.0), PI());
    EXPECT_EQ(arc_sin(1.0), PI() / 2);
    EXPECT_EQ(arc_sin(-1.0), -PI() / 2);
    EXPECT_NEAR(arc_cos(0.5), std::acos(0.5), 1e-15);
    EXPECT_NEAR(arc_sin(-0.3), std::asin(-0.3), 1e-15);
    // Just outside [−1, 1], and for NaN, these throw instead of returning NaN as std::acos does.
    EXPECT_THROW(arc_cos(1.0000001), std::domain_error);
    EXPECT_THROW(arc_sin(-1.0000001), std::domain_error);
    EXPECT_THROW(arc_cos(std::nan("")), std::domain_error);
}

TEST(Matrices, InverseDeterminantAndRowVectorProduct) {
    const Matrice3x3 a = matrix_from_rows({2, 0, 1}, {1, 3, 2}, {1, 1, 2});
    // Expanded along the first row: 2·4 − 0 + 1·(−2) = 6.
    EXPECT_DOUBLE_EQ(determinant(a), 2 * (6 - 2) - 0 + 1 * (1 - 3));
    const Matrice3x3 inv = inverse(a);
    const Vecteur3D v{1, 2, 3};
    // Multiplying by a then by its inverse must give v back, which also fixes the row-vector order
    // of mul.
    expect_near(mul(mul(v, a), inv), v, 1e-12);
    // v·M: the rows of M weighted by the components of v.
    expect_near(mul({1, 0, 0}, a), {2, 0, 1});
    expect_near(mul({0, 0, 1}, a), {1, 1, 2});
    // With the identity frame the result is just (5,5,5) − (4,3,2) = (1,2,3).
    expect_near(frame_coordinates({5, 5, 5}, {4, 3, 2}, matrix_from_rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1})), {1, 2, 3});
}

TEST(Matrices, Matrice4x4IsColumnMajorWithTranslationIn13To15) {
    Matrice4x4 m = Matrice4x4::identity();
    m.m[12] = 10;
    m.m[13] = 20;
    m.m[14] = 30;
    m.m[4] = 2;  // m5: y contributes to x
    // x′ = 1 + 2·1 + 10 = 13, y′ = 1 + 20, z′ = 1 + 30.
    expect_near(apply(m, {1, 1, 1}), {13, 21, 31});
    const Matrice3x3 r = rotation_part(m);
    EXPECT_EQ(r(1, 0), 2.0);  // row 1 is (m5, m6, m7)
}

TEST(Matrices, SimpleMatrixIsAddressedColumnRow) {
    Matrice3x3_Simple m;
    m(0, 0) = 1;
    m(1, 0) = 2;  // column 1, row 0: y's weight in x′
    m(2, 2) = 1;
    m(1, 1) = 1;
    // The point is the last argument: x′ = 1·1 + 2·1 = 3, plus the 10 of the second argument gives
    // 13; y′ and z′ keep 1.
    expect_near(transform_point(m, {10, 0, 0}, {1, 1, 1}), {13, 1, 1});
}

TEST(ProgramFrame, RoundTripsWithRotation) {
    Repere_Programme r;
    set_program_frame(r, {100, 50, -20}, 90.0);
    // A point on the programmed X axis lands on the machine's +Y from the origin.
    expect_near(program_to_machine(r, {10, 0, 0}), {100, 60, -20}, 1e-12);
    for (const Vecteur3D p : {Vecteur3D{1, 2, 3}, Vecteur3D{-7.5, 0.25, 12}}) {
        // Each point goes out and back through a 33° frame, so the two conversions must undo each
        // other.
        set_program_frame(r, {3, -4, 5}, 33.0);
        expect_near(machine_to_program(r, program_to_machine(r, p)), p, 1e-12);
    }
}

TEST(Rounding, HalfUpThroughTheFloor) {
    EXPECT_EQ(round_decimals(2.5, 0), 3.0);
    // Half up through the floor: −2.5 + 0.5 = −2, whose floor is −2, not −3.
    EXPECT_EQ(round_decimals(-2.5, 0), -2.0);
    EXPECT_EQ(round_decimals(2.5f, 0), 3.0f);
    EXPECT_EQ(round_decimals(-2.5f, 0), -2.0f);
    EXPECT_DOUBLE_EQ(round_decimals(1.23456, 2), 1.23);
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4.
    EXPECT_EQ(round_half_even(2.5), 2.0);
    EXPECT_EQ(round_half_even(3.5), 4.0);
}

TEST(Rounding, DurationText) {
    struct Case {
        double s;
        const char* text;
    };
    // Seconds are rounded before splitting, so 119.6 gives "2mn 0s"; minutes never roll over into
    // hours, so 3600 is "60mn 0s".
    for (const Case c : {Case{125, "2mn 5s"}, Case{20, "20s"}, Case{0, "0s"}, Case{60, "1mn 0s"}, Case{180, "3mn 0s"},
                         Case{3600, "60mn 0s"}, Case{89, "1mn 29s"}, Case{119.6, "2mn 0s"}, Case{59.4, "59s"}}) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(duration_text(c.s), c.text);
    }
}

TEST(Text, CuttingAtCharacters) {
    EXPECT_EQ(after_first("X12.5 Y3", 'X'), "12.5 Y3");
    EXPECT_EQ(before_first("12.5 Y3", ' '), "12.5");
    EXPECT_EQ(before_first("12.5", ' '), "12.5");  // no separator: the whole input
    EXPECT_EQ(after_first("12.5", ' '), "12.5");
    EXPECT_EQ(before_last("a/b/c", '/'), "a/b");
    EXPECT_EQ(after_last("a/b/c", '/'), "c");
    EXPECT_EQ(after_last("abc", '/'), "abc");
}

TEST(Colours, DecodePackedIntegers) {
    // Red sits in the low byte and blue at bits 16–23; 16711680 is 255 shifted left by 16.
    EXPECT_EQ(unpack_colour(255), (CouleurRVB{1, 0, 0}));
    EXPECT_EQ(unpack_colour(16711680), (CouleurRVB{0, 0, 1}));
    const CouleurRVB orange = unpack_colour(33023);  // 0x0080FF
    EXPECT_FLOAT_EQ(orange.R, 1.0f);
    EXPECT_FLOAT_EQ(orange.G, 128.0f / 255.0f);
    EXPECT_EQ(pack_colour(orange), 33023);
}

TEST(Files, PathPartsAndExistence) {
    // Part 0 is the drive, 1 the folders with both separators, 2 the file name, 3 the extension
    // with its point; no extension or part 4 gives an empty string.
    EXPECT_EQ(path_part("C:\\machines\\demo\\mill.dat", 0), "C:");
    EXPECT_EQ(path_part("C:\\machines\\demo\\mill.dat", 1), "\\machines\\demo\\");
    EXPECT_EQ(path_part("C:\\machines\\demo\\mill.dat", 2), "mill.dat");
    EXPECT_EQ(path_part("C:\\machines\\demo\\mill.dat", 3), ".dat");
    EXPECT_EQ(path_part("/home/u/prog.nc", 1), "/home/u/");
    EXPECT_EQ(path_part("/home/u/prog", 3), "");
    EXPECT_EQ(path_part("/home/u/prog.nc", 4), "");
    EXPECT_EQ(normalise_path("Machine_def\\Demo\\a.stl"), "Machine_def/Demo/a.stl");

    // Checks against a file the build tree is sure to hold; a missing file gives false and a size
    // of 0.
    const std::string self = std::string(KESTREL_SOURCE_DIR) + "/CMakeLists.txt";
    EXPECT_TRUE(file_exists(self));
    EXPECT_GT(file_size_or_zero(self), 0u);
    EXPECT_FALSE(file_exists(self + ".missing"));
    EXPECT_EQ(file_size_or_zero(self + ".missing"), 0u);
    EXPECT_FALSE(file_exists(KESTREL_SOURCE_DIR));  // a folder is not a file
}

}  // namespace
}  // namespace kestrel
