#include "view/feature_edges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/stl_fixtures.h"

namespace kestrel {
namespace {

using testing::NormalFacet;

// A closed cylinder of radius 10 and height 20 cut into `n` sides: side quads of two facets and
// caps as fans about their centre.
std::vector<NormalFacet> cylinder(int n) {
    std::vector<NormalFacet> r;
    const auto at = [&](int i, double z) {
        const double a = 2.0 * std::numbers::pi * (i % n) / n;  // the last side closes on the first
        return Vecteur3D{10.0 * std::cos(a), 10.0 * std::sin(a), z};
    };
    for (int i = 0; i < n; ++i) {
        const Vecteur3D a0 = at(i, 0), a1 = at(i + 1, 0), b0 = at(i, 20), b1 = at(i + 1, 20);
        r.push_back({{}, {a0, a1, b1}});
        r.push_back({{}, {a0, b1, b0}});
        r.push_back({{}, {{0, 0, 0}, a1, a0}});
        r.push_back({{}, {{0, 0, 20}, b0, b1}});
    }
    return r;
}

double length_of(const ViewVertex& a, const ViewVertex& b) {
    return std::hypot(a.p[0] - b.p[0], a.p[1] - b.p[1], a.p[2] - b.p[2]);
}

TEST(FeatureEdges, ShowFoldsAndBordersButNotTheDiagonalsOfFlatFaces) {
    struct Case {
        const char* name;
        std::vector<NormalFacet> facets;
        std::size_t edges;
    };
    std::vector<NormalFacet> degenerate = testing::cube();
    degenerate.push_back({{}, {{1, 1, 1}, {1, 1, 1}, {2, 2, 2}}});
    const std::vector<Case> cases = {
        {"a cube: its 12 edges, no face diagonal", testing::cube(), 12},
        {"a degenerate facet adds nothing", degenerate, 12},
        {"a 32-sided cylinder: the two rims only", cylinder(32), 64},
        {"a lone triangle: its border", {{{}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}}, 3},
        {"no facet", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewMesh out;
        feature_edges(testing::mesh_of(c.facets), {0, 0, 0, 1}, out);
        ASSERT_EQ(out.lines.size(), 2 * c.edges);
        EXPECT_TRUE(out.triangles.empty());
    }
    // The cube's edges are its sides, all 10 long: a diagonal would be 14.1.
    ViewMesh out;
    feature_edges(testing::mesh_of(testing::cube()), {0.2f, 0.3f, 0.4f, 1}, out);
    for (std::size_t i = 0; i < out.lines.size(); i += 2) {
        EXPECT_NEAR(length_of(out.lines[i], out.lines[i + 1]), 10.0, 1e-6);
        EXPECT_EQ(out.lines[i].c, (ViewColour{0.2f, 0.3f, 0.4f, 1}));
    }
    // A coarse cylinder (6 sides, 60° folds) shows its side seams as well.
    ViewMesh hexa;
    feature_edges(testing::mesh_of(cylinder(6)), {0, 0, 0, 1}, hexa);
    EXPECT_EQ(hexa.lines.size(), 2u * (12 + 6));
}

}  // namespace
}  // namespace kestrel
