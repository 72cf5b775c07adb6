#pragma once
// The invariants every decomposition hierarchy keeps, checked box by box.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "mesh/decomposition.h"
#include "support/stl_fixtures.h"

namespace kestrel::testing {

using Key = std::array<double, 9>;
inline Key key(const Facette& f) { return {f.P1.X, f.P1.Y, f.P1.Z, f.P2.X, f.P2.Y, f.P2.Z, f.P3.X, f.P3.Y, f.P3.Z}; }

// The invariants of a hierarchy built with `niveaux` levels from the complete facets of `m`.
inline void check_hierarchy(const Maillage& m, const Boites& boxes, int niveaux) {
    ASSERT_GE(boxes.size(), 2u);
    const std::size_t n = boxes.size() - 1;
    const Boite_Decomposition& spare = boxes.back();
    EXPECT_EQ(spare.NbFacettes, 0);
    EXPECT_TRUE(spare.Facettes.empty());
    EXPECT_EQ(spare.NbFils, 0);

    std::vector<int> depth(n, -1);
    std::vector<int> parents(n, 0);
    depth[0] = 0;
    EXPECT_EQ(boxes[0].Parent, -1);
    std::map<Key, int> dans_feuilles;
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE("box " + std::to_string(i));
        const Boite_Decomposition& b = boxes[i];
        ASSERT_GE(depth[i], 0) << "not reached from the root";
        ASSERT_EQ(b.NbFils, static_cast<std::int32_t>(b.Fils.size()));
        ASSERT_EQ(b.NbFacettes, static_cast<std::int32_t>(b.Facettes.size()));
        EXPECT_FALSE(b.Boite_Placee);
        EXPECT_FALSE(b.Facettes_Placees);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(b.Axes[k], (Vecteur3D{k == 0 ? 1.0 : 0, k == 1 ? 1.0 : 0, k == 2 ? 1.0 : 0}));
        // Levels come one after the other.
        if (i > 0) {
            EXPECT_GE(depth[i], depth[i - 1]);
        }
        for (int k = 0; k < b.NbFils; ++k) {
            const auto child = static_cast<std::size_t>(b.Fils[static_cast<std::size_t>(k)]);
            // Children are consecutive, after their parent, inside the array, and inside the parent.
            EXPECT_EQ(b.Fils[static_cast<std::size_t>(k)], b.Fils[0] + k);
            ASSERT_GT(child, i);
            ASSERT_LT(child, n);
            EXPECT_EQ(boxes[child].Parent, static_cast<std::int32_t>(i));
            depth[child] = depth[i] + 1;
            ++parents[child];
            const Boite_Decomposition& c = boxes[child];
            const double centre_c[3] = {c.Centre.X, c.Centre.Y, c.Centre.Z};
            const double centre_b[3] = {b.Centre.X, b.Centre.Y, b.Centre.Z};
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(c.DemiTailles[a], b.DemiTailles[a] / 2);
                EXPECT_NEAR(std::fabs(centre_c[a] - centre_b[a]), b.DemiTailles[a] / 2, 1e-12 * (1 + b.DemiTailles[a]));
            }
        }
        if (b.NbFils > 0) {
            EXPECT_EQ(b.NbFacettes, 0) << "an inner box keeps facets";
        } else if (i > 0 || m.NbFacettes > 0) {
            // Leaves hold facets, all of which overlap them, and sit on the last level.
            EXPECT_GT(b.NbFacettes, 0);
            EXPECT_EQ(depth[i], niveaux + 1);
            for (const Facette& f : b.Facettes) {
                EXPECT_TRUE(Intersection_Facette_Boite(f, b));
                ++dans_feuilles[key(f)];
            }
        }
    }
    for (std::size_t i = 1; i < n; ++i) EXPECT_EQ(parents[i], 1) << "box " << i;

    // Every complete facet of the mesh within bounds is in at least one leaf.
    const std::size_t complets = std::min<std::size_t>(m.NbFacettes, m.NbVertex / 3);
    for (std::size_t k = 0; k < complets; ++k) {
        const Facette f = testing::facet(m, k);
        if (facet_within_bounds(f.P1, f.P2, f.P3)) {
            EXPECT_GT(dans_feuilles[key(f)], 0) << "facet " << k;
        }
    }
}

}  // namespace kestrel::testing
