#pragma once
// Small entity builders for the drafting tests.

#include "drafting/dessin.h"

namespace kestrel::drafting::test {

inline Line line(double x1, double y1, double x2, double y2) {
    Line l;
    l.start = make_point(x1, y1);
    l.end = make_point(x2, y2);
    return l;
}

inline Arc arc(double x, double y, double r, double from, double to) {
    Arc a;
    a.centre = make_point(x, y);
    a.radius = static_cast<float>(r);
    a.start_angle = static_cast<float>(from);
    a.end_angle = static_cast<float>(to);
    return a;
}

inline bool near(Vec2 a, Vec2 b, double eps = 1e-4) { return distance(a, b) <= eps; }

// Whether `pts` holds a point within eps of p.
inline bool has_point(const std::vector<Vec2>& pts, Vec2 p, double eps = 1e-4) {
    for (const Vec2& q : pts)
        if (near(p, q, eps)) return true;
    return false;
}

}  // namespace kestrel::drafting::test
