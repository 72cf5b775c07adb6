#include "drafting/drawn_shapes.h"

#include <cmath>
#include <string>

#include "base/number_text.h"
#include "drafting/construction.h"

namespace kestrel::drafting {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadToDeg = 180.0 / kPi;

Vec2 add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 mul(Vec2 a, double k) { return {a.x * k, a.y * k}; }
double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// A quarter turn counter-clockwise.
Vec2 left_of(Vec2 u) { return {-u.y, u.x}; }

Point at(Vec2 v, const Attributs_Element& a) { return make_point(v.x, v.y, a); }

}  // namespace

EllipseAxes ellipse_axes(Vec2 centre, Vec2 axis_end, Vec2 other_point) {
    EllipseAxes e{centre, axis_end, 0};
    const double a = distance(centre, axis_end);
    if (a > 0) {
        const Vec2 v = left_of(mul(sub(axis_end, centre), 1 / a));
        e.other = std::abs(dot(sub(other_point, centre), v));
    }
    return e;
}

double ellipse_parameter_deg(const EllipseAxes& axes, Vec2 p) {
    const double a = distance(axes.centre, axes.axis_end);
    if (a <= 0 || axes.other <= 0) return 0;
    const Vec2 u = mul(sub(axes.axis_end, axes.centre), 1 / a), v = left_of(u), d = sub(p, axes.centre);
    const double x = dot(d, u) / a, y = dot(d, v) / axes.other;
    if (x == 0 && y == 0) return 0;
    return std::atan2(y, x) * kRadToDeg;
}

std::optional<Ellipse> ellipse_from_axes(const EllipseAxes& axes, double start_deg, double end_deg) {
    const double a = distance(axes.centre, axes.axis_end), b = axes.other;
    if (!(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b)) return std::nullopt;
    const Vec2 c = axes.centre, u = mul(sub(axes.axis_end, c), 1 / a), v = left_of(u);
    Ellipse e;
    e.attributes = new_entity_attributes();
    e.segments = 32;
    // Point(t) = c + a cos t u + b sin t v. With b the longer, the major axis runs along v and the
    // minor one along -u, which is v turned a quarter on: the same point has parameter t - 90.
    const bool swapped = b > a;
    const double major = swapped ? b : a, minor = swapped ? a : b;
    const Vec2 along = swapped ? v : u, across = swapped ? mul(u, -1) : v;
    const double focal = std::sqrt(std::max(0.0, major * major - minor * minor));
    e.focus1 = at(sub(c, mul(along, focal)), e.attributes);
    e.focus2 = at(add(c, mul(along, focal)), e.attributes);
    e.co_vertex = at(add(c, mul(across, minor)), e.attributes);
    const double turn = swapped ? -90.0 : 0.0;
    e.start_angle = static_cast<float>(start_deg + turn);
    e.end_angle = static_cast<float>(end_deg + turn);
    return e;
}

std::optional<Dessin> dimension_between(Vec2 a, Vec2 b, Vec2 at_point, double text_height) {
    const double length = distance(a, b);
    if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
    Attributs_Element style = new_entity_attributes();
    style.layer = std::string(kDimensionLayer);  // a move: GCC 12 warns wrongly on assigning the pointer

    const Vec2 u = mul(sub(b, a), 1 / length), n = left_of(u);
    // The dimension line's distance from a-b, on the side of `at`.
    const double offset = dot(sub(at_point, a), n);
    const double beyond = (offset < 0 ? -0.2 : 0.2) * text_height;
    const Vec2 a_foot = add(a, mul(n, offset)), b_foot = add(b, mul(n, offset));

    Dessin d;
    const auto line = [&](Vec2 from, Vec2 to) {
        Line l;
        l.start = at(from, style);
        l.end = at(to, style);
        l.attributes = style;
        d.lines.push_back(l);
    };
    line(a, add(a_foot, mul(n, beyond)));
    line(b, add(b_foot, mul(n, beyond)));
    line(a_foot, b_foot);

    // The text reads along the line, left to right or upwards: a line pointing left or down is
    // read from its other end.
    Vec2 dir = u;
    if (dir.x < -1e-12 || (std::abs(dir.x) <= 1e-12 && dir.y < 0)) dir = mul(dir, -1);
    const Vec2 up = left_of(dir);
    Text t;
    t.text = format_general(std::round(length * 1000) / 1000, 15);
    t.height = static_cast<float>(text_height);
    t.rotation = static_cast<float>(std::atan2(dir.y, dir.x) * kRadToDeg);
    t.factor = 1;
    t.attributes = style;
    // Insertion is the text's lower left corner: half the text's width (about 0.6 of the height a
    // character) back from the middle, a quarter of the height above the line.
    const double half_width = 0.3 * text_height * static_cast<double>(t.text.size());
    const Vec2 middle = mul(add(a_foot, b_foot), 0.5);
    t.insertion = at(add(add(middle, mul(dir, -half_width)), mul(up, 0.25 * text_height)), style);
    d.texts.push_back(t);
    return d;
}

}  // namespace kestrel::drafting
