#pragma once
// The entities drawn from clicked points that need more than a line through them: ellipses given by
// their centre and axes, and the aligned dimension "Ajout Cote".

#include <optional>

#include "drafting/dessin.h"

namespace kestrel::drafting {

// An ellipse given as the user draws it: its centre, the end of one axis (`axis_end`), and the
// half-length of the other axis (`other`, the distance of a third point from the first axis).
struct EllipseAxes {
    Vec2 centre;
    Vec2 axis_end;
    double other = 0;
};

// The axes of the ellipse drawn with centre c, first axis to `axis_end`, and the other axis
// reaching the line through `other_point` parallel to the first axis.
EllipseAxes ellipse_axes(Vec2 centre, Vec2 axis_end, Vec2 other_point);

// The parameter (degrees, in (-180, 180]) of the ellipse's point seen from its centre in the
// direction of p, measured from the first axis: the angle p would have once the ellipse is
// stretched back to a circle. 0 when p is the centre.
double ellipse_parameter_deg(const EllipseAxes& axes, Vec2 p);

// The ellipse in the focus form the drawing holds, running counter-clockwise from `start_deg` to
// `end_deg` (parameters measured from the first axis), with 32 segments and the new entity
// attributes. When the other axis is the longer one it becomes the major axis, and the
// parameters, which the focus form measures from the major axis, turn back by 90 degrees. None
// when either axis has no length.
std::optional<Ellipse> ellipse_from_axes(const EllipseAxes& axes, double start_deg = 0, double end_deg = 360);

// "Ajout Cote": the aligned dimension of the distance from a to b, its dimension line parallel to
// a-b through `at`. Two extension lines run from a and b across the dimension line (a fifth of the
// text height beyond it), the dimension line joins their feet, and the distance (to a thousandth,
// no trailing zeros) stands centred above the line's middle, turned with it but never upside
// down, `text_height` high. All on layer "2", blue, font "Arial". None when a and b are one point.
std::optional<Dessin> dimension_between(Vec2 a, Vec2 b, Vec2 at, double text_height);

// The layer of dimensions.
inline constexpr const char* kDimensionLayer = "2";

}  // namespace kestrel::drafting
