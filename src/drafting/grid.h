#pragma once
// The editor's grid: the nodes at origin + k × step that fall within the view.

#include <optional>

namespace kestrel::drafting {

// The first and last k with lo <= origin + k × step <= hi.
struct GridSpan {
    long long first = 0;
    long long last = -1;
};

// Past this many nodes on one axis the grid is not drawn: its dots would merge anyway.
inline constexpr long long kMaxGridNodes = 2000;

// The nodes of one axis within [lo, hi]; none when a step shows smaller than 2 pixels
// (`pixels_per_unit` is the view's scale), is not positive, or gives too many nodes.
std::optional<GridSpan> grid_span(double origin, double step, double lo, double hi, double pixels_per_unit);

}  // namespace kestrel::drafting
