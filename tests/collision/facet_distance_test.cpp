// Distances between facets: the clearance check's measure of how close two solids come.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "collision/facet_distance.h"

namespace kestrel {
namespace {

Facette facet(Vecteur3D a, Vecteur3D b, Vecteur3D c) { return {a, b, c}; }

TEST(FacetDistance, TableOfPlacements) {
    const Facette base = facet({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    struct CaseRow {
        const char* name;
        Facette other;
        double distance;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CaseRow cases[] = {
        {"parallel, 2 above", facet({1, 1, 2}, {3, 1, 2}, {1, 3, 2}), 2.0},
        {"a vertex 1.5 above the inside", facet({2, 2, 1.5}, {2, 2, 5}, {4, 3, 6}), 1.5},
        {"skew edges, 3 apart", facet({5, -3, 3}, {5, -3, 8}, {5, -10, 3}), std::sqrt(9.0 + 9.0)},
        {"edge over edge", facet({-1, 12, 1}, {11, 12, 1}, {5, 20, 1}), std::sqrt(5.0)},
        {"crossing", facet({2, 2, -1}, {2, 2, 1}, {3, 3, 1}), 0.0},
        {"sharing a vertex", facet({10, 0, 0}, {12, 0, 0}, {12, 3, 0}), 0.0},
        {"a point 4 beside an edge", facet({-4, 5, 0}, {-4, 5, 0}, {-4, 5, 0}), 4.0},
        {"not a number", facet({nan, 0, 0}, {1, 0, 0}, {0, 1, 0}), std::numeric_limits<double>::infinity()},
    };
    for (const CaseRow& c : cases) {
        SCOPED_TRACE(c.name);
        Vecteur3D a, b;
        const double d = facet_distance(base, c.other, a, b);
        if (std::isinf(c.distance)) {
            EXPECT_TRUE(std::isinf(d));
            continue;
        }
        EXPECT_NEAR(d, c.distance, 1e-9);
        // The points lie that far apart (facets that meet give no meeting point), and the order of
        // the facets does not matter.
        if (c.distance > 0.0) {
            EXPECT_NEAR(std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z)),
                        c.distance, 1e-9);
        }
        Vecteur3D a2, b2;
        EXPECT_NEAR(facet_distance(c.other, base, a2, b2), c.distance, 1e-9);
    }
}

}  // namespace
}  // namespace kestrel
