// The bounds around the facets below each box: every facet of every leaf below a box lies within
// its hull and its slab, before and after the solid is placed, and a smooth surface gets slabs far
// thinner than its boxes (what lets the walk pass over boxes near it).

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "collision/controle_collision.h"
#include "collision/facet_bounds.h"
#include "session/app_state.h"
#include "support/collision_fixtures.h"

namespace kestrel {
namespace {

// Calls visit(k, facet) for every box k and every facet of every leaf below it.
template <class Visit>
void each_facet_below(const Boites& boxes, Visit visit) {
    for (std::size_t leaf = 0; leaf < boxes.size(); ++leaf)
        for (const Facette& f : boxes[leaf].Facettes)
            for (std::int32_t k = static_cast<std::int32_t>(leaf); k >= 0;
                 k = boxes[static_cast<std::size_t>(k)].Parent)
                visit(static_cast<std::size_t>(k), f);
}

TEST(FacetBounds, HoldEveryFacetBelowEachBoxPlacedOrNot) {
    AppState app;
    struct Solid {
        const char* name;
        Maillage mesh;
    };
    // Long facets crossing many octants (cuboid, cylinder), and a curved surface of small ones.
    const Solid solids[] = {
        {"cuboid", testing::cuboid({-30, -20, -5}, {30, 20, 5})},
        {"cylinder", testing::cylinder({0, 0, -40}, 2, 12, 80, 24)},
        {"sphere", testing::sphere({3, -2, 1}, 25, 48, 24)},
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    for (const Solid& solid : solids) {
        for (int level : {0, 2, 4}) {
            SCOPED_TRACE(std::string(solid.name) + " level " + std::to_string(level));
            const Element_Machine e = testing::solid_element(app, solid.mesh, level, solid.name);
            std::vector<FacetHull> hulls;
            std::vector<FacetSlab> slabs;
            facet_hulls(e.Boites, hulls);
            facet_slabs(e.Boites, slabs);
            ASSERT_EQ(hulls.size(), e.Boites.size());
            ASSERT_EQ(slabs.size(), e.Boites.size());

            // A placement far from the origin, turned about a random axis.
            Vecteur3D axis{u(rng), u(rng), u(rng) + 1.5};
            axis = (1 / std::sqrt(dot(axis, axis))) * axis;
            const Matrice4x4 p = testing::placement(axis, 360 * u(rng), {800 * u(rng), 800 * u(rng), 800 * u(rng)});
            const CollisionPlacement placed = collision_placement(p);
            std::vector<FacetSlab> placed_slabs;
            for (const FacetSlab& s : slabs) placed_slabs.push_back(place_slab(s, placed.rotation, placed.translation));

            int outside = 0, outside_placed = 0;
            each_facet_below(e.Boites, [&](std::size_t k, const Facette& f) {
                const FacetHull& h = hulls[k];
                ASSERT_FALSE(h.empty);
                for (const Vecteur3D* v : {&f.P1, &f.P2, &f.P3}) {
                    const double c[3] = {v->X - h.centre.X, v->Y - h.centre.Y, v->Z - h.centre.Z};
                    // The centre and half extents are rounded: a vertex on the hull's face may
                    // land an ulp outside.
                    for (int a = 0; a < 3; ++a) outside += std::fabs(c[a]) > h.half[a] * (1 + 1e-12) + 1e-12;
                }
                if (!slabs[k].useful) return;
                const Facette g{transform_point(placed.rotation, placed.translation, f.P1),
                                transform_point(placed.rotation, placed.translation, f.P2),
                                transform_point(placed.rotation, placed.translation, f.P3)};
                for (const Vecteur3D* v : {&f.P1, &f.P2, &f.P3}) {
                    const double d = dot(slabs[k].normal, *v);
                    outside += d < slabs[k].low || d > slabs[k].high;
                }
                for (const Vecteur3D* v : {&g.P1, &g.P2, &g.P3}) {
                    const double d = dot(placed_slabs[k].normal, *v);
                    outside_placed += d < placed_slabs[k].low || d > placed_slabs[k].high;
                }
                // Neither test may take a facet that lies in the slab for one beyond it.
                outside_placed += facet_beyond_slab(placed_slabs[k], g, kBoxTolerance);
            });
            EXPECT_EQ(outside, 0);
            EXPECT_EQ(outside_placed, 0);
        }
    }
}

// A box beyond the slab on either side, touching it, or across it; turned boxes reach further.
TEST(FacetBounds, BoxBeyondSlab) {
    FacetSlab s;
    s.normal = {0, 0, 1};
    s.low = -1;
    s.high = 2;
    s.useful = true;
    const Vecteur3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double r = std::sqrt(0.5);
    const Vecteur3D turned[3] = {{1, 0, 0}, {0, r, r}, {0, -r, r}};  // 45° about X
    const double half[3] = {5, 1, 1};
    struct Row {
        double z;
        const Vecteur3D* axes;
        bool beyond;
    };
    const Row rows[] = {
        {3.2, axes, true},
        {3.0, axes, false},
        {-2.0, axes, false},
        {-2.5, axes, true},
        {0.0, axes, false},
        {3.2, turned, false},
        {2 + std::sqrt(2.0) + 0.01, turned, true},
        {NAN, axes, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.z);
        EXPECT_EQ(box_beyond_slab(s, {0, 0, row.z}, row.axes, half, kBoxTolerance), row.beyond);
    }
}

// On a fine sphere most leaves' slabs are a small part of their box: the surface's sag, not the
// box, so the walk can leave boxes that only come near it.
TEST(FacetBounds, SmoothSurfaceGetsThinSlabs) {
    AppState app;
    const Element_Machine e = testing::solid_element(app, testing::sphere({0, 0, 0}, 100, 240, 120), 3, "sphere");
    std::vector<FacetSlab> slabs;
    facet_slabs(e.Boites, slabs);
    int leaves = 0, thin = 0;
    for (std::size_t k = 0; k < e.Boites.size(); ++k) {
        const Boite_Decomposition& b = e.Boites[k];
        if (b.Facettes.empty()) continue;
        ++leaves;
        const double side = 2 * std::min({b.DemiTailles[0], b.DemiTailles[1], b.DemiTailles[2]});
        thin += slabs[k].useful && slabs[k].high - slabs[k].low < 0.2 * side;
    }
    EXPECT_GT(leaves, 100);
    EXPECT_GT(thin, leaves * 3 / 4);
}

}  // namespace
}  // namespace kestrel
