#pragma once
// The box-against-box separating-axis test of the collision walk, split so that a walk between
// two hierarchies can work out the part that depends only on the two solids' axes once: every
// placed box of a solid has the same three axes, so the cosines between the axes of its boxes and
// those of the other solid's boxes are the same for every pair of boxes the walk compares.
// placed_boxes_overlap is this test with the cosines worked out for the one pair.

#include <algorithm>
#include <cmath>

#include "geometry/vecteur3d.h"

namespace kestrel::collision {

inline double dot_product(const Vecteur3D& a, const Vecteur3D& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline double max_abs_coordinate(const Vecteur3D& a) {
    return std::max({std::fabs(a.X), std::fabs(a.Y), std::fabs(a.Z)});
}

// Axes whose cosine exceeds this are taken as parallel: the nine edge products are then skipped
// (their cross products are too short to be trusted) and the boxes overlap when no face axis
// separates them.
inline constexpr double kParallelCosine = 0.9999999;

// The axes of two solids' boxes set against each other: R[i][j] = ai·bj, its absolute values, and
// whether two of the axes are nearly parallel.
struct RelativeAxes {
    const Vecteur3D* a = nullptr;  // the first solid's three unit axes
    double R[3][3]{};
    double AbsR[3][3]{};
    bool parallel = false;
};

inline void relate_axes(const Vecteur3D* a, const Vecteur3D* b, RelativeAxes& x) {
    x.a = a;
    x.parallel = false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            x.R[i][j] = dot_product(a[i], b[j]);
            x.AbsR[i][j] = std::fabs(x.R[i][j]);
            if (x.AbsR[i][j] > kParallelCosine) x.parallel = true;
        }
}

// The rounding allowance of the test of two boxes: the magnitudes of both centres and the largest
// half extent.
inline double boxes_magnitude(const Vecteur3D& ca, const double* ea, const Vecteur3D& cb, const double* eb) {
    return std::max(max_abs_coordinate(ca), max_abs_coordinate(cb)) +
           std::max({ea[0], ea[1], ea[2], eb[0], eb[1], eb[2]});
}

// Whether box A (centre ca, the first solid's axes, half extents ea) and box B (centre cb, the
// second solid's axes, half extents eb) overlap, touching within `tol` counting as overlapping.
inline bool boxes_overlap(const RelativeAxes& x, const Vecteur3D& ca, const double* ea, const Vecteur3D& cb,
                          const double* eb, double tol) {
    const double(&R)[3][3] = x.R;
    const double(&AbsR)[3][3] = x.AbsR;
    const Vecteur3D d = cb - ca;
    const double t[3] = {dot_product(d, x.a[0]), dot_product(d, x.a[1]), dot_product(d, x.a[2])};

    // A's face axes, then B's.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(t[i]) > ea[i] + eb[0] * AbsR[i][0] + eb[1] * AbsR[i][1] + eb[2] * AbsR[i][2] + tol) return false;
    for (int j = 0; j < 3; ++j) {
        const double tb = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(tb) > eb[j] + ea[0] * AbsR[0][j] + ea[1] * AbsR[1][j] + ea[2] * AbsR[2][j] + tol) return false;
    }

    // Nearly parallel axes: the face axes settle it.
    if (x.parallel) return true;

    // The nine products ai × bj.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const double ra = ea[i1] * AbsR[i2][j] + ea[i2] * AbsR[i1][j];
            const double rb = eb[j1] * AbsR[i][j2] + eb[j2] * AbsR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb + tol) return false;
        }
    }
    return true;
}

// Whether one of the six face axes separates the two boxes by more than `marge`: a quick
// rejection, weaker than the full test.
inline bool faces_separate(const RelativeAxes& x, const Vecteur3D& ca, const double* ea, const Vecteur3D& cb,
                           const double* eb, double marge) {
    const double(&R)[3][3] = x.R;
    const double(&AbsR)[3][3] = x.AbsR;
    const Vecteur3D d = cb - ca;
    const double t[3] = {dot_product(d, x.a[0]), dot_product(d, x.a[1]), dot_product(d, x.a[2])};
    for (int i = 0; i < 3; ++i)
        if (std::fabs(t[i]) > ea[i] + eb[0] * AbsR[i][0] + eb[1] * AbsR[i][1] + eb[2] * AbsR[i][2] + marge) return true;
    for (int j = 0; j < 3; ++j) {
        const double tb = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(tb) > eb[j] + ea[0] * AbsR[0][j] + ea[1] * AbsR[1][j] + ea[2] * AbsR[2][j] + marge) return true;
    }
    return false;
}

// The largest separation of the two boxes along one of the six face axes: positive, it is a
// lower bound on the distance between them (a projection never lengthens a segment); zero or
// negative when no face axis sets them apart.
inline double faces_gap(const RelativeAxes& x, const Vecteur3D& ca, const double* ea, const Vecteur3D& cb,
                        const double* eb) {
    const double(&R)[3][3] = x.R;
    const double(&AbsR)[3][3] = x.AbsR;
    const Vecteur3D d = cb - ca;
    const double t[3] = {dot_product(d, x.a[0]), dot_product(d, x.a[1]), dot_product(d, x.a[2])};
    double gap = -1e300;
    for (int i = 0; i < 3; ++i)
        gap = std::max(gap, std::fabs(t[i]) - (ea[i] + eb[0] * AbsR[i][0] + eb[1] * AbsR[i][1] + eb[2] * AbsR[i][2]));
    for (int j = 0; j < 3; ++j) {
        const double tb = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        gap = std::max(gap, std::fabs(tb) - (eb[j] + ea[0] * AbsR[0][j] + ea[1] * AbsR[1][j] + ea[2] * AbsR[2][j]));
    }
    return gap;
}

// A lower bound on the distance between two boxes: the face axes' separation, or the gap between
// the spheres around them (centre distance less both half diagonals), whichever is more. Boxes set
// diagonally apart, which no face axis separates by much, are told apart by their spheres. The
// spheres are looked at only when the face axes give less than `enough`.
inline double boxes_gap(const RelativeAxes& x, const Vecteur3D& ca, const double* ea, const Vecteur3D& cb,
                        const double* eb, double enough) {
    const double faces = faces_gap(x, ca, ea, cb, eb);
    if (faces >= enough) return faces;
    const Vecteur3D d = cb - ca;
    const double spheres = std::sqrt(dot_product(d, d)) - std::sqrt(ea[0] * ea[0] + ea[1] * ea[1] + ea[2] * ea[2]) -
                           std::sqrt(eb[0] * eb[0] + eb[1] * eb[1] + eb[2] * eb[2]);
    return std::max(faces, spheres);
}

}  // namespace kestrel::collision
