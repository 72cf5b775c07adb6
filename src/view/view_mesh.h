#pragma once
// A coloured triangle list ready for the GPU: every three vertices make a triangle, each vertex
// carries its position, its normal (smooth where a quadric is smooth) and its colour with alpha.
// Tool solids, quadric markers and the grid are built into it by the core; the renderer uploads it
// as it is.

#include <array>
#include <vector>

namespace kestrel {

struct ViewColour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    friend bool operator==(const ViewColour&, const ViewColour&) = default;
};

struct ViewVertex {
    std::array<float, 3> p{};
    std::array<float, 3> n{};
    ViewColour c;
};

struct ViewMesh {
    std::vector<ViewVertex> triangles;  // 3 per triangle
    std::vector<ViewVertex> lines;      // 2 per segment (normals unused)

    bool empty() const { return triangles.empty() && lines.empty(); }
    void clear() {
        triangles.clear();
        lines.clear();
    }
};

}  // namespace kestrel
