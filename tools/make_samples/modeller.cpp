/*
 * Builds closed triangle meshes from placed primitives. A Modeleur keeps a stack of placements
 * whose top maps every point handed to triangle into the mesh; pousser composes a new placement
 * onto the top and retirer pops it, so the two must pair. Boxes, rounded-rectangle sweeps, solids
 * of revolution and prisms all come down to quad and triangle, which drops facets of near-zero
 * area. Angles at exact quarter turns come from tables rather than cos and sin, so points on seams
 * and mirrored parts coincide bit for bit.
 */
#include "modeller.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kestrel::samples {
namespace {

constexpr double kPi = 3.14159265358979323846;

double rad(double deg) { return deg * kPi / 180.0; }

// cos and sin of k/n of a turn, exact at the quarters so that seams and symmetric parts meet
// bit for bit.
void cos_sin_turn(int k, int n, double& c, double& s) {
    // Reduces k into [0, n): for example k = -1, n = 4 gives 3, the quarter (0, -1).
    k %= n;
    if (k < 0) k += n;
    // (4k) % n == 0 exactly when k/n is a whole number of quarters: k = 6, n = 24 gives index 1,
    // so c = 0 and s = 1 exactly, where std::cos of a rounded π/2 is not exactly 0.
    if ((4 * k) % n == 0) {
        static constexpr double kC[4] = {1, 0, -1, 0};
        static constexpr double kS[4] = {0, 1, 0, -1};
        c = kC[(4 * k) / n];
        s = kS[(4 * k) / n];
        return;
    }
    const double a = 2.0 * kPi * k / n;
    c = std::cos(a);
    s = std::sin(a);
}

// Degenerate facets (repeated points, collapsed corners) carry no area: their cross product
// vanishes to rounding. The threshold is far below any facet a part of a machine has.
constexpr double kAireMini = 1e-9;

}  // namespace

Placement3D Placement3D::translation(const Vecteur3D& v) {
    Placement3D p;
    p.t = v;
    return p;
}

Placement3D Placement3D::rotation_x(double deg) {
    Placement3D p;
    double c, s;
    // Quarter turns exactly, so that mirrored parts line up.
    const double q = deg / 90.0;
    // Any multiple of 90°, negative or past a full turn, takes the exact path: -90 gives q = -1,
    // reduced to quarter 3, so c = 0 and s = -1.
    if (q == std::round(q)) {
        cos_sin_turn(static_cast<int>(std::lround(q)), 4, c, s);
    } else {
        c = std::cos(rad(deg));
        s = std::sin(rad(deg));
    }
    p.r[0] = 1;
    p.r[1] = 0;
    p.r[2] = 0;
    p.r[3] = 0;
    p.r[4] = c;
    p.r[5] = -s;
    p.r[6] = 0;
    p.r[7] = s;
    p.r[8] = c;
    return p;
}

Placement3D Placement3D::rotation_y(double deg) {
    Placement3D p;
    double c, s;
    const double q = deg / 90.0;
    if (q == std::round(q)) {
        cos_sin_turn(static_cast<int>(std::lround(q)), 4, c, s);
    } else {
        c = std::cos(rad(deg));
        s = std::sin(rad(deg));
    }
    // The sine sits at r[2] and its negative at r[6]: a right-handed turn about Y maps +Z towards
    // +X.
    p.r[0] = c;
    p.r[1] = 0;
    p.r[2] = s;
    p.r[3] = 0;
    p.r[4] = 1;
    p.r[5] = 0;
    p.r[6] = -s;
    p.r[7] = 0;
    p.r[8] = c;
    return p;
}

Placement3D Placement3D::rotation_z(double deg) {
    Placement3D p;
    double c, s;
    const double q = deg / 90.0;
    if (q == std::round(q)) {
        cos_sin_turn(static_cast<int>(std::lround(q)), 4, c, s);
    } else {
        c = std::cos(rad(deg));
        s = std::sin(rad(deg));
    }
    // A right-handed turn about Z maps +X towards +Y.
    p.r[0] = c;
    p.r[1] = -s;
    p.r[2] = 0;
    p.r[3] = s;
    p.r[4] = c;
    p.r[5] = 0;
    p.r[6] = 0;
    p.r[7] = 0;
    p.r[8] = 1;
    return p;
}

Vecteur3D Placement3D::direction(const Vecteur3D& v) const {
    return {r[0] * v.X + r[1] * v.Y + r[2] * v.Z, r[3] * v.X + r[4] * v.Y + r[5] * v.Z,
            r[6] * v.X + r[7] * v.Y + r[8] * v.Z};
}

Vecteur3D Placement3D::point(const Vecteur3D& p) const { return direction(p) + t; }

Placement3D Placement3D::operator*(const Placement3D& o) const {
    Placement3D p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.r[i * 3 + j] =
                r[i * 3 + 0] * o.r[0 * 3 + j] + r[i * 3 + 1] * o.r[1 * 3 + j] + r[i * 3 + 2] * o.r[2 * 3 + j];
    // this(o(p)) = R·(Ro·p + to) + t, so the composed translation is this placement applied to o's
    // translation.
    p.t = point(o.t);
    return p;
}

// The new top is old top × p, so p acts first and the outer placements after it; pile_ starts with
// the identity, so back() always exists.
void Modeleur::pousser(const Placement3D& p) { pile_.push_back(pile_.back() * p); }

void Modeleur::retirer() {
    // The base identity is never popped: an unmatched retirer throws instead.
    if (pile_.size() <= 1) throw std::logic_error("Modeleur::retirer: pile vide");
    pile_.pop_back();
}

void Modeleur::triangle(const Vecteur3D& a, const Vecteur3D& b, const Vecteur3D& c) {
    const Placement3D& p = pile_.back();
    const Vecteur3D A = p.point(a), B = p.point(b), C = p.point(c);
    const Vecteur3D n = cross(B - A, C - A);
    const double l = length(n);
    // l is twice the facet's area, measured after placement; the negated test also drops facets
    // whose length is NaN.
    if (!(l > kAireMini)) return;
    // The mesh keeps one spare entry after each array (the origin entry): insert before it.
    m_.Normales.insert(m_.Normales.end() - 1, (1.0 / l) * n);
    m_.Vertex.insert(m_.Vertex.end() - 1, {A, B, C});
    // The counts cover only the real facets and vertices, never the spare entries.
    ++m_.NbFacettes;
    m_.NbVertex += 3;
}

void Modeleur::quad(const Vecteur3D& a, const Vecteur3D& b, const Vecteur3D& c, const Vecteur3D& d) {
    triangle(a, b, c);
    triangle(a, c, d);
}

void Modeleur::box(const Vecteur3D& lo, const Vecteur3D& hi) {
    const Vecteur3D p000{lo.X, lo.Y, lo.Z}, p100{hi.X, lo.Y, lo.Z}, p110{hi.X, hi.Y, lo.Z}, p010{lo.X, hi.Y, lo.Z};
    const Vecteur3D p001{lo.X, lo.Y, hi.Z}, p101{hi.X, lo.Y, hi.Z}, p111{hi.X, hi.Y, hi.Z}, p011{lo.X, hi.Y, hi.Z};
    // Each quad's order makes its normal point out: for the bottom, (p010 − p000) × (p110 − p000)
    // = (0, dy, 0) × (dx, dy, 0) = (0, 0, −dx·dy).
    quad(p000, p010, p110, p100);  // bottom, -Z
    quad(p001, p101, p111, p011);  // top, +Z
    quad(p000, p100, p101, p001);  // -Y
    quad(p110, p010, p011, p111);  // +Y
    quad(p100, p110, p111, p101);  // +X
    quad(p010, p000, p001, p011);  // -X
}

std::vector<Vecteur3D> contour_rectangle(double hx, double hy, double radius, double z, int n) {
    // For example hx = 10, hy = 4, radius = 6 gives 4: the two corner centres on each X side share
    // y = 0, and the repeated points yield facets that triangle drops.
    radius = std::clamp(radius, 0.0, std::min(hx, hy));
    std::vector<Vecteur3D> pts;
    pts.reserve(static_cast<std::size_t>(4 * (n + 1)));
    // Corner centres in the order +X+Y, −X+Y, −X−Y, +X−Y, matching quarters 0 to 3.
    const double cx[4] = {hx - radius, -(hx - radius), -(hx - radius), hx - radius};
    const double cy[4] = {hy - radius, hy - radius, -(hy - radius), -(hy - radius)};
    for (int coin = 0; coin < 4; ++coin) {
        for (int k = 0; k <= n; ++k) {
            double c, s;
            // Corner `coin` runs over the quarter coin·90° .. (coin + 1)·90°.
            cos_sin_turn(coin * n + k, 4 * n, c, s);
            pts.push_back({cx[coin] + radius * c, cy[coin] + radius * s, z});
        }
    }
    return pts;
}

void Modeleur::anneau(const std::vector<Vecteur3D>& bottom, const std::vector<Vecteur3D>& top) {
    const std::size_t n = bottom.size();
    for (std::size_t k = 0; k < n; ++k) {
        // k1 wraps so that the last quad closes the ring; top must have at least as many points as
        // bottom.
        const std::size_t k1 = (k + 1) % n;
        quad(bottom[k], bottom[k1], top[k1], top[k]);
    }
}

void Modeleur::couvercle(const std::vector<Vecteur3D>& contour, bool vers_le_haut) {
    // A fan from the centre of the outline: the outlines capped here are convex.
    Vecteur3D centre;
    for (const Vecteur3D& p : contour) centre = centre + p;
    // The fan from the centroid covers the outline only when it is convex. Centre, k, k1 is
    // counter-clockwise seen from +Z for a counter-clockwise outline, so vers_le_haut faces +Z and
    // the other order faces −Z.
    centre = (1.0 / static_cast<double>(contour.size())) * centre;
    const std::size_t n = contour.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t k1 = (k + 1) % n;
        if (vers_le_haut)
            triangle(centre, contour[k], contour[k1]);
        else
            triangle(centre, contour[k1], contour[k]);
    }
}

void Modeleur::balayage(const std::vector<SectionRect>& sections) {
    if (sections.size() < 2) throw std::invalid_argument("balayage: deux sections au moins");
    std::vector<std::vector<Vecteur3D>> anneaux;
    // Every section uses quart_, so all rings have the same 4·(quart_ + 1) points and anneau can
    // pair them one to one.
    for (const SectionRect& s : sections) anneaux.push_back(contour_rectangle(s.hx, s.hy, s.radius, s.z, quart_));
    couvercle(anneaux.front(), false);
    for (std::size_t i = 0; i + 1 < anneaux.size(); ++i) anneau(anneaux[i], anneaux[i + 1]);
    couvercle(anneaux.back(), true);
}

void Modeleur::rounded_box(const Vecteur3D& lo, const Vecteur3D& hi, double radius) {
    const Vecteur3D centre = midpoint(lo, hi);
    const double half[3] = {(hi.X - lo.X) / 2, (hi.Y - lo.Y) / 2, (hi.Z - lo.Z) / 2};
    // For lo (0,0,0), hi (100,40,20) and radius 15: half is (50, 20, 10), radius becomes 10, so ax
    // = 40, ay = 10, az = 0.
    radius = std::clamp(radius, 0.0, std::min({half[0], half[1], half[2]}));
    const double ax = half[0] - radius, ay = half[1] - radius, az = half[2] - radius;
    // The points within `radius` of the inner box: at the height of each step of the quarter
    // circles below and above it, a rectangle grown by rayon·cos with corners of that radius.
    std::vector<SectionRect> sections;
    for (int k = 0; k <= quart_; ++k) {
        double c, s;
        // At k = 0 the angle is −90°: s = −1 and c = 0, a flat ax × ay rectangle at z = −az −
        // radius, the bottom face. The last section of this loop and the first of the next are
        // both at c = 1, at −az and +az; when az = 0 they coincide and the ring between them is
        // dropped as degenerate.
        cos_sin_turn(3 * quart_ + k, 4 * quart_, c, s);  // -90° .. 0°
        sections.push_back({-az + radius * s, ax + radius * c, ay + radius * c, radius * c});
    }
    for (int k = 0; k <= quart_; ++k) {
        double c, s;
        cos_sin_turn(k, 4 * quart_, c, s);  // 0° .. 90°
        sections.push_back({az + radius * s, ax + radius * c, ay + radius * c, radius * c});
    }
    pousser(Placement3D::translation(centre));
    balayage(sections);
    retirer();
}

void Modeleur::rounded_prism(const Vecteur3D& lo, const Vecteur3D& hi, double radius) {
    const Vecteur3D c = midpoint(lo, hi);
    const double hx = (hi.X - lo.X) / 2, hy = (hi.Y - lo.Y) / 2;
    // Only X and Y are moved: the sections take lo.Z and hi.Z as they are.
    pousser(Placement3D::translation(c.X, c.Y, 0));
    balayage({{lo.Z, hx, hy, radius}, {hi.Z, hx, hy, radius}});
    retirer();
}

void Modeleur::revolution(const std::vector<PointRZ>& profile) {
    const int n = turn_;
    std::vector<double> c(static_cast<std::size_t>(n) + 1), s(static_cast<std::size_t>(n) + 1);
    // Index n reduces to 0 in cos_sin_turn, so the last column equals the first bit for bit and
    // the seam closes.
    for (int k = 0; k <= n; ++k) cos_sin_turn(k, n, c[static_cast<std::size_t>(k)], s[static_cast<std::size_t>(k)]);
    const auto at = [&](const PointRZ& p, int k) {
        return Vecteur3D{p.r * c[static_cast<std::size_t>(k)], p.r * s[static_cast<std::size_t>(k)], p.z};
    };
    const std::size_t m = profile.size();
    for (std::size_t i = 0; i < m; ++i) {
        const PointRZ& P = profile[i];
        const PointRZ& Q = profile[(i + 1) % m];
        for (int k = 0; k < n; ++k) {
            // A = P at the first angle, B = Q there, C = Q at the next angle, D = P there.
            const Vecteur3D A = at(P, k), B = at(Q, k), C = at(Q, k + 1), D = at(P, k + 1);
            // A profile point on the axis makes two corners equal: for the cylinder's base edge
            // (0, z0) to (r, z0), A = D, so A, D, C is dropped and A, C, B forms the fan of the
            // bottom disc.
            triangle(A, D, C);
            triangle(A, C, B);
        }
    }
}

void Modeleur::revolution_partielle(const std::vector<PointRZ>& profile, double debut_deg, double fin_deg,
                                    int segments) {
    // std::cos is used for every angle here, so quarter angles are not snapped to exact values.
    const auto at = [&](const PointRZ& p, double deg) {
        return Vecteur3D{p.r * std::cos(rad(deg)), p.r * std::sin(rad(deg)), p.z};
    };
    const std::size_t m = profile.size();
    for (std::size_t i = 0; i < m; ++i) {
        const PointRZ& P = profile[i];
        const PointRZ& Q = profile[(i + 1) % m];
        for (int k = 0; k < segments; ++k) {
            // debut 0, fin 90, segments 3 gives the steps 0°, 30°, 60°, 90°.
            const double a = debut_deg + (fin_deg - debut_deg) * k / segments;
            const double b = debut_deg + (fin_deg - debut_deg) * (k + 1) / segments;
            const Vecteur3D A = at(P, a), B = at(Q, a), C = at(Q, b), D = at(P, b);
            triangle(A, D, C);
            triangle(A, C, B);
        }
    }
    // End faces: a fan over the (convex) profile, facing away from the solid.
    for (std::size_t i = 1; i + 1 < m; ++i) {
        triangle(at(profile[0], debut_deg), at(profile[i], debut_deg), at(profile[i + 1], debut_deg));
        triangle(at(profile[0], fin_deg), at(profile[i + 1], fin_deg), at(profile[i], fin_deg));
    }
}

void Modeleur::cylinder(double radius, double z0, double z1) {
    revolution({{0, z0}, {radius, z0}, {radius, z1}, {0, z1}});
}

void Modeleur::cone(double r0, double r1, double z0, double z1) { revolution({{0, z0}, {r0, z0}, {r1, z1}, {0, z1}}); }

void Modeleur::tube(double ri, double re, double z0, double z1) {
    revolution({{ri, z0}, {re, z0}, {re, z1}, {ri, z1}});
}

void Modeleur::sphere(double radius) {
    // Half a turn of meridian from the south pole to the north pole.
    const int n = std::max(4, turn_ / 2);
    std::vector<PointRZ> profile;
    for (int k = 0; k <= n; ++k) {
        double c, s;
        cos_sin_turn(k, 2 * n, c, s);
        profile.push_back({radius * s, -radius * c});
    }
    revolution(profile);
}

void Modeleur::torus(double R, double r) {
    // The tube circle uses the fillet step count, four quarters, and closes by the wrap in
    // revolution, so no point repeats.
    const int n = 4 * quart_;
    std::vector<PointRZ> profile;
    for (int k = 0; k < n; ++k) {
        double c, s;
        cos_sin_turn(k, n, c, s);
        profile.push_back({R + r * c, r * s});
    }
    revolution(profile);
}

void Modeleur::cylinder_between(const Vecteur3D& a, const Vecteur3D& b, double radius) {
    const Vecteur3D d = b - a;
    const double l = length(d);
    // A zero or NaN length adds nothing.
    if (!(l > 0)) return;
    const Vecteur3D z = (1.0 / l) * d;
    // Any X axis square to the cylinder's.
    const Vecteur3D ref = std::abs(z.Z) < 0.9 ? Vecteur3D{0, 0, 1} : Vecteur3D{1, 0, 0};
    const Vecteur3D x = normalise(cross(ref, z));
    const Vecteur3D y = cross(z, x);
    Placement3D p;
    // The columns of R are x, y and z, so local Z maps to the direction of d; with t = a, the
    // cylinder from 0 to l runs from a to b.
    p.r[0] = x.X;
    p.r[1] = y.X;
    p.r[2] = z.X;
    p.r[3] = x.Y;
    p.r[4] = y.Y;
    p.r[5] = z.Y;
    p.r[6] = x.Z;
    p.r[7] = y.Z;
    p.r[8] = z.Z;
    p.t = a;
    pousser(p);
    cylinder(radius, 0, l);
    retirer();
}

void Modeleur::prisme(const std::vector<PointRZ>& poly, double z0, double z1) {
    std::vector<Vecteur3D> bottom, top;
    for (const PointRZ& p : poly) {
        // PointRZ carries (x, y) here.
        bottom.push_back({p.r, p.z, z0});
        top.push_back({p.r, p.z, z1});
    }
    couvercle(bottom, false);
    anneau(bottom, top);
    couvercle(top, true);
}

void add(Maillage& m, const Maillage& another) {
    // Reads three vertices per facet in order and inserts before m's spare entry; another's spare
    // entry is not copied.
    for (int f = 0; f < another.NbFacettes; ++f) {
        m.Normales.insert(m.Normales.end() - 1, another.Normales[static_cast<std::size_t>(f)]);
        for (int k = 0; k < 3; ++k)
            m.Vertex.insert(m.Vertex.end() - 1, another.Vertex[static_cast<std::size_t>(3 * f + k)]);
    }
    m.NbFacettes += another.NbFacettes;
    m.NbVertex += 3 * another.NbFacettes;
}

void Box3D::etendre(const Vecteur3D& p) {
    // The first point sets both corners.
    if (empty) {
        minimum = maximum = p;
        empty = false;
        return;
    }
    minimum = {std::min(minimum.X, p.X), std::min(minimum.Y, p.Y), std::min(minimum.Z, p.Z)};
    maximum = {std::max(maximum.X, p.X), std::max(maximum.Y, p.Y), std::max(maximum.Z, p.Z)};
}

Box3D box_of(const Maillage& m) {
    Box3D b;
    // Only NbVertex entries are read, skipping the spare one; for an empty mesh the box stays
    // empty with its default corners.
    for (int i = 0; i < m.NbVertex; ++i) b.etendre(m.Vertex[static_cast<std::size_t>(i)]);
    return b;
}

}  // namespace kestrel::samples
