/*
 * Checks that Calculer_Conditions_Coupe derives the spindle speed and four feeds from a cutter's
 * diameter and tooth count and a cutting-data entry, replacing whatever values the entry held. It
 * also checks that compute_library_cutting_conditions applies this across a library, using each
 * assembly's cutter for the diameter. The table covers rounding halves to the even neighbour, zero
 * diameter or cutting speed, negative diameters, and results beyond the 32-bit range.
 */
#include "toollib/cutting_conditions.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrel {
namespace {

TEST(CuttingConditions, SpeedAndFeedsFromTheCuttingData) {
    struct Case {
        const char* name;
        float diameter;
        std::int16_t dents;
        double vc, fz, f2, f3, f4;
        std::int32_t speed, feed1, feed2, feed3, feed4;
    };
    // A diameter of 1e-30 makes the speed and feeds far too large for int32; the expected values
    // show they stop at these limits, and a negative factor on Feed3 stops at kMin.
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    const Case cases[] = {
        // 200 000 / (10 π) = 6366.2; 0.05 · 6366 · 4 = 1273.2; 1273 · 0.5 = 636.5 goes to 636.
        {"halves go to the even neighbour", 10, 4, 200, 0.05, 0.5, 1.5, 0.25, 6366, 1273, 636, 1910, 318},
        // 0.25 · 6366 · 1 = 1591.5 goes to 1592; 1592 · 0.5 = 796.
        {"exact half on the feed", 10, 1, 200, 0.25, 1, 0.5, 0, 6366, 1592, 1592, 796, 0},
        {"no diameter: no speed, no feed", 0, 4, 200, 0.05, 0.5, 1, 1, 0, 0, 0, 0, 0},
        {"no cutting speed", 10, 4, 0, 0.05, 0.5, 1, 1, 0, 0, 0, 0, 0},
        {"negative diameter gives a negative speed", -10, 2, 200, 0.1, 1, 0, 0, -6366, -1273, -1273, 0, 0},
        {"past the 32-bit range", 1e-30f, 4, 200, 1, 2, -2, 0, kMax, kMax, kMax, kMin, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cutter cutter_element;
        cutter_element.Diameter = c.diameter;
        cutter_element.EdgeNr = c.dents;
        // Every case presets Speed and Feed1 so each expectation shows the computed value and not
        // a leftover.
        Param p;
        p.Vc = c.vc;
        p.Fz = c.fz;
        p.Pc_F2 = c.f2;
        p.Pc_F3 = c.f3;
        p.Pc_F4 = c.f4;
        p.Speed = 123;  // what the file said is replaced
        p.Feed1 = 456;
        Calculer_Conditions_Coupe(cutter_element, p);
        EXPECT_EQ(p.Speed, c.speed);
        EXPECT_EQ(p.Feed1, c.feed1);
        EXPECT_EQ(p.Feed2, c.feed2);
        EXPECT_EQ(p.Feed3, c.feed3);
        EXPECT_EQ(p.Feed4, c.feed4);
    }
}

// Speed starts at 99 so the library test can tell a recomputed entry, including a zero, from one
// left untouched.
Param data(double vc, double fz) {
    Param p;
    p.Vc = vc;
    p.Fz = fz;
    p.Speed = 99;
    return p;
}

// Library lists are indexed from 1: the first emplaced cutter, tool or cutting-data entry is read
// back at index 1.
TEST(CuttingConditions, WholeLibraryUsesEachAssemblysCutter) {
    Bibliotheque_Outils lib;
    Cutter& c = lib.Cutters.emplace_back();
    c.Diameter = 10;
    c.EdgeNr = 2;
    c.Params.push_back(data(200, 0.1));
    Tool& avec = lib.Tools.emplace_back();
    avec.Cutter = 1;
    avec.Params.push_back(data(100, 0.1));
    Tool& sans = lib.Tools.emplace_back();
    sans.Cutter = 7;  // no such cutter
    sans.Params.push_back(data(100, 0.1));
    compute_library_cutting_conditions(lib);
    // The cutter's own entry uses its diameter 10 and Vc 200: 200 000 / (10 π) = 6366, and 0.1 ·
    // 6366 · 2 = 1273.
    EXPECT_EQ(lib.Cutters[1].Params[1].Speed, 6366);
    EXPECT_EQ(lib.Cutters[1].Params[1].Feed1, 1273);
    EXPECT_EQ(lib.Tools[1].Params[1].Speed, 3183);  // 100 000 / (10 π) = 3183.1
    // The tool whose cutter index matches no cutter ends with speed 0 rather than its preset 99.
    EXPECT_EQ(lib.Tools[2].Params[1].Speed, 0);
}

}  // namespace
}  // namespace kestrel
