#pragma once
// The 2D drawing model of the profile editor: drawings (`Dessin`) made of nine kinds of entities,
// the layer table and the selection list, with the planar operations the editor's commands and the
// profile detection share.
//
// Everything is planar: X and Y take part in the geometry, Z is kept where a file gives it. Lengths
// are millimetres, angles degrees counter-clockwise from the X axis. Coordinates are stored as
// 32-bit floats, as the drawing files hold them; the operations compute in double.
// Lists are indexed from 0. A loaded DXF file gives an array of drawings: drawing 0 is the model
// space, drawings 1..n the file's blocks in file order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrel::drafting {

// The mark an entity carries while it is selected.
inline constexpr std::int16_t kSelected = -99;

// Colours are packed with blue, green, red from the high byte to the low one (0x00BBGGRR).
inline constexpr std::uint32_t rgb(unsigned red, unsigned green, unsigned blue) {
    return (blue & 0xFFu) << 16 | (green & 0xFFu) << 8 | (red & 0xFFu);
}
inline constexpr std::uint32_t kBlue = rgb(0, 0, 255);
inline constexpr std::uint32_t kGreen = rgb(0, 255, 0);

// Line types: 0 continuous, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot.
inline constexpr std::int16_t kMaxLineType = 4;

// Carried by every entity and by every layer (a layer's `layer` is its name).
struct Attributs_Element {
    std::int16_t selection_mark = 0;  // kSelected while selected
    std::string layer;
    std::uint32_t colour = 0;
    std::int16_t width = 1;  // pen width, pixels
    std::int16_t line_type = 0;
    std::string font;
    bool frozen = false;
    bool locked = false;
    bool off = false;
};

struct Point {
    float X = 0;
    float Y = 0;
    float Z = 0;
    Attributs_Element attributes;
};

struct Line {
    Point start;
    Point end;
    Attributs_Element attributes;
};

// Runs counter-clockwise from start_angle to end_angle; a circle runs from 0 to 360.
struct Arc {
    Point centre;
    float radius = 0;
    float start_angle = 0;
    float end_angle = 0;
    Attributs_Element attributes;
};

// The focus form: the two foci and the end of the minor semi-axis. The angles are the ellipse's
// parameters (degrees) measured from the major axis.
struct Ellipse {
    Point focus1;
    Point focus2;
    Point co_vertex;
    float start_angle = 0;
    float end_angle = 360;
    std::int16_t segments = 32;
    Attributs_Element attributes;
};

// Only the points take part in drawing: the fit points when fit_count is not 0, otherwise the
// control points. Knots are kept as whole numbers, as the drawing files hold them.
struct Spline {
    std::int16_t degree = 0;
    std::int16_t flags = 0;
    std::int16_t knot_count = 0;
    std::vector<std::int16_t> knots;
    std::int16_t control_count = 0;
    std::int16_t fit_count = 0;
    std::vector<Point> points;
    Attributs_Element attributes;
};

struct PolyLine {
    std::vector<Point> vertices;
    Attributs_Element attributes;
};

// The font is the attributes' font.
struct Text {
    Point insertion;
    float height = 0;
    float rotation = 0;
    std::string text;
    float factor = 1;
    Attributs_Element attributes;
};

// A scale of 0 is taken as 1 when the insert is expanded.
struct Insert {
    std::string block;
    float scale_x = 1;
    float scale_y = 1;
    float rotation = 0;
    Point insertion;
    Attributs_Element attributes;
};

struct Face {
    std::array<Point, 3> corners;
    Attributs_Element attributes;
};

struct Dessin {
    std::string name;
    std::vector<Point> points;
    std::vector<Line> lines;
    std::vector<Arc> arcs;
    std::vector<Ellipse> ellipses;
    std::vector<Spline> splines;
    std::vector<PolyLine> polylines;
    std::vector<Text> texts;
    std::vector<Insert> inserts;
    std::vector<Face> faces;

    std::size_t entity_count() const;
};

// A layer: its name is the layer field. The table's names are unique.
using Calque = Attributs_Element;

// The nine kind names, as the selection list spells them.
enum class EntityKind { Point, Line, Arc, Ellipse, Spline, PolyLine, Text, Insert, Face };
const char* kind_name(EntityKind kind);

// (kind, index into that list of drawing 0).
struct SelectionEntry {
    EntityKind kind = EntityKind::Line;
    std::size_t index = 0;
    friend bool operator==(const SelectionEntry&, const SelectionEntry&) = default;
};
using Liste_Selection = std::vector<SelectionEntry>;

// Calls f(attributes) for every entity of a drawing, kind by kind in the order above.
template <class F>
void for_each_attributes(Dessin& d, F&& f) {
    for (auto& e : d.points) f(e.attributes);
    for (auto& e : d.lines) f(e.attributes);
    for (auto& e : d.arcs) f(e.attributes);
    for (auto& e : d.ellipses) f(e.attributes);
    for (auto& e : d.splines) f(e.attributes);
    for (auto& e : d.polylines) f(e.attributes);
    for (auto& e : d.texts) f(e.attributes);
    for (auto& e : d.inserts) f(e.attributes);
    for (auto& e : d.faces) f(e.attributes);
}

// --- Plain plane geometry -------------------------------------------------------------------

struct Vec2 {
    double x = 0;
    double y = 0;
};
inline Vec2 xy(const Point& p) { return {p.X, p.Y}; }
Point make_point(double x, double y, const Attributs_Element& attributes = {});

// X + d·cos a, Y + d·sin a.
Vec2 point_at(Vec2 centre, double distance, double angle_deg);
double distance(Vec2 a, Vec2 b);
// Angle of the segment from a to b, degrees in (-180, 180]; 0 for two equal points.
double angle_of(Vec2 a, Vec2 b);

// The counter-clockwise sweep of an arc, in (0, 360]: equal angles make a full turn.
double arc_sweep(const Arc& arc);
Vec2 arc_start(const Arc& arc);
Vec2 arc_end(const Arc& arc);
// The arc cut into chords of at most 8 degrees of sweep (at least one): its sweep + 1 points.
std::vector<Vec2> arc_chords(const Arc& arc);

// The ellipse drawn as `segments` chords over its parameter range (its focus form read back:
// centre halfway between the foci, major axis along them, or across the co-vertex when they meet).
std::vector<Vec2> ellipse_points(const Ellipse& ellipse);

// --- Spline ---------------------------------------------------------------------------------

// The polyline drawn for a spline: the first point alone for fewer than three points; else N + 1
// points (N = 2h + 10 when the highest index h is 20 or more, 15 + h² below), through the fit points
// by a natural cubic spline with uniform spacing, or along one Bézier curve over all control
// points. The ends are the first and last points exactly. An empty spline gives nothing.
std::vector<Point> Tessellation_Spline(const Spline& spline);

// --- Boxes ----------------------------------------------------------------------------------

struct Box {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
};

// The box of one drawing's geometry as drawn (arcs by their real extent, ellipses by their chords,
// splines and polylines by their points, texts and inserts by their insertion point); inserts are
// not expanded. Empty for a drawing without entities; non-finite coordinates are left out.
std::optional<Box> drawing_extents(const Dessin& d);

// The box of the selected entities (mark kSelected) of drawing 0 once its inserts are expanded on
// a copy of the drawings, widened by a twentieth of its width and height on each side; as a `Line`
// from the minimum to the maximum. Empty without a selected entity.
std::optional<Line> selection_extents(const std::vector<Dessin>& drawings);

// The part of segment a-b inside the rectangle, edges included (Liang-Barsky); none when the
// segment misses it.
std::optional<std::pair<Vec2, Vec2>> clip_segment(Vec2 a, Vec2 b, const Box& r);

// --- Transforms (each changes the entity in place) --------------------------------------------

// About the Y axis: X becomes -X; an arc's angles become 180 - end, 180 - start.
void Miroir_Y(Point& p);
void Miroir_Y(Line& l);
void Miroir_Y(Arc& a);
// The editor's mirror of a drawing: its points, lines and arcs, each selected and mirrored; the
// other kinds stay as they are.
void mirror_drawing(Dessin& d);

// Every entity of the drawing turned about the origin (counter-clockwise for a positive angle).
void rotate_drawing(Dessin& d, double angle_deg);
// Every entity of the drawing moved by (dx, dy).
void move_drawing(Dessin& d, double dx, double dy);

// --- Inserts --------------------------------------------------------------------------------

inline constexpr int kMaxInsertDepth = 16;
// Entities an expansion may add to one drawing: a block of 100 entities inserted 100 times in a
// block inserted 100 times is already a million.
inline constexpr std::size_t kMaxExpandedEntities = 2'000'000;

// What an expansion refused, each a reason for the log.
struct ExpansionReport {
    std::vector<std::string> self_inserting;  // blocks that insert themselves, directly or not
    bool too_deep = false;                    // nesting past kMaxInsertDepth
    bool too_many = false;                    // stopped at kMaxExpandedEntities
    std::vector<std::string> missing;         // block names with no drawing
};

// Replaces every insert of drawings[target] by a transformed copy of its block's entities (scaled
// by the X and Y scales about the origin, turned by the rotation, moved to the insertion point;
// a scale of 0 is 1), expanding nested inserts in turn. Copies take the insert's layer, selection
// mark, font and layer flags and keep their own colour, width and line type. A block that inserts
// itself (at any depth) is not expanded there; the insert is removed. Blocks are found by name
// among drawings 1..n.
ExpansionReport expand_inserts(std::vector<Dessin>& drawings, std::size_t target);

}  // namespace kestrel::drafting
