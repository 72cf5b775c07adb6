/*
 * Turns a drawing into an ordered profile of Point_Profil points. CmdFull_Click runs the full
 * cleanup: it rotates and shifts the drawing, removes other entity kinds, entities reaching left
 * of X = 0.1, flat lines, degenerate arcs and short elements, then keeps only the outermost line
 * or arc at each height. Each select_ function only marks entities, and the pipeline follows each
 * one with delete_selected, which removes what is marked. keep_outer_contour and order_by_probes
 * share sweep, which climbs thin horizontal probe rectangles one tolerance apart. chain_profile
 * then links the ordered elements end to end, from the axis and back to it, adding blue joining
 * lines to the drawing.
 */
#include "drafting/profile_detection.h"

#include <algorithm>
#include <cmath>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/error.h"
#include "base/number_text.h"
#include "base/text.h"

namespace kestrel::drafting {

namespace {

constexpr int kMsgReordering = 10092;
constexpr int kMsgElements = 10093;
constexpr int kMsgBadTolerance = 8713;
constexpr int kMsgTooManyProbes = 8714;

constexpr std::uint32_t kRed = rgb(255, 0, 0);
// Two points closer than this are one: the chaining's joint and the probes' height.
constexpr double kJoin = 0.1;

// Bounds are inclusive, so a point on the rectangle's edge is inside.
bool inside(Vec2 v, const Box& r) { return v.x >= r.min.x && v.x <= r.max.x && v.y >= r.min.y && v.y <= r.max.y; }

// The greatest X of the element's part inside the rectangle; none when it does not touch it.
std::optional<double> max_x_inside(const Line& l, const Box& r) {
    // clip_segment gives the part of the segment within the rectangle. Its rightmost end is the
    // element's greatest X there.
    const auto c = clip_segment(xy(l.start), xy(l.end), r);
    if (!c) return std::nullopt;
    return std::max(c->first.x, c->second.x);
}

std::optional<double> max_x_inside(const Arc& a, const Box& r) {
    std::optional<double> best;
    // The arc is taken as the chords it is drawn with, and the greatest X over every clipped chord
    // is kept.
    const auto chords = arc_chords(a);
    for (std::size_t i = 0; i + 1 < chords.size(); ++i)
        if (const auto c = clip_segment(chords[i], chords[i + 1], r)) {
            const double x = std::max(c->first.x, c->second.x);
            best = best ? std::max(*best, x) : x;
        }
    if (!best) {
        const double d = 2.0 * a.radius;
        // When no chord clips, an arc still counts if the rectangle holds its centre and is wider
        // and taller than its diameter. Its X is then centre.X + radius.
        if (r.max.x - r.min.x > d && r.max.y - r.min.y > d && inside(xy(a.centre), r)) best = a.centre.X + a.radius;
    }
    return best;
}

// --- Probes -----------------------------------------------------------------------------------

// One line or arc of drawing 0, in the order selections walk them: lines, then arcs.
struct Element {
    EntityKind kind;
    std::size_t index;
    // The element's height range, which sweep uses to decide when it enters and leaves the active
    // list.
    double y_low;
    double y_high;
};

std::vector<Element> lines_and_arcs(const Dessin& d) {
    std::vector<Element> out;
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
        const auto& l = d.lines[i];
        out.push_back(
            {EntityKind::Line, i, std::min<double>(l.start.Y, l.end.Y), std::max<double>(l.start.Y, l.end.Y)});
    }
    for (std::size_t i = 0; i < d.arcs.size(); ++i) {
        // A one-arc drawing reuses drawing_extents for the arc's vertical extent. An arc without
        // extents gets the range 0 to 0.
        Dessin one;
        one.arcs.push_back(d.arcs[i]);
        const auto box = drawing_extents(one);
        out.push_back({EntityKind::Arc, i, box ? box->min.y : 0, box ? box->max.y : 0});
    }
    return out;
}

std::optional<double> max_x_inside(const Dessin& d, const Element& e, const Box& r) {
    // The Element's kind decides which array index refers to, so a Line element's index is into
    // lines and an Arc element's into arcs.
    return e.kind == EntityKind::Line ? max_x_inside(d.lines[e.index], r) : max_x_inside(d.arcs[e.index], r);
}

Attributs_Element& attributes_of(Dessin& d, const SelectionEntry& e) {
    return e.kind == EntityKind::Line ? d.lines[e.index].attributes : d.arcs[e.index].attributes;
}

// Calls visit(probe rectangle, the elements that may touch it, in selection order) for each probe
// from bottom to top. Elements are kept in an active list as the probes climb, so each probe looks
// only at the elements whose height range reaches it.
template <class Visit>
void sweep(Context& ctx, const Dessin& d, double tolerance, Visit&& visit) {
    // The tolerance must be positive and finite, and NaN fails the first test. Anything else
    // throws with message 8713.
    if (!(tolerance > 0) || !std::isfinite(tolerance))
        throw Error(Format_Catalogue(ctx, kMsgBadTolerance, format_general(tolerance, 15)));
    const auto box = drawing_extents(d);
    // A drawing with no extents gets no probes, so visit is never called.
    if (!box) return;
    const double height = box->max.y - box->min.y;
    // The probe count comes from height / tolerance. For example, height 50 with tolerance 0.5
    // gives 100, so k runs from 0 to 100. A count at or past kMaxProbes, or a NaN, throws with
    // message 8714 before any probe is visited.
    const double probes = std::round(height / tolerance);
    if (!(probes < static_cast<double>(kMaxProbes)))
        throw Error(Format_Catalogue(ctx, kMsgTooManyProbes, format_general(tolerance, 15), format_general(height, 15),
                                     kMaxProbes));
    std::vector<Element> elements = lines_and_arcs(d);
    std::vector<std::size_t> by_low(elements.size());
    for (std::size_t i = 0; i < by_low.size(); ++i) by_low[i] = i;
    // Elements are ordered by their bottom so that the while loop below can admit them in one
    // forward pass as the probes rise. stable_sort keeps selection order among equal bottoms.
    std::stable_sort(by_low.begin(), by_low.end(),
                     [&](std::size_t a, std::size_t b) { return elements[a].y_low < elements[b].y_low; });
    std::size_t next = 0;
    std::vector<std::size_t> active;  // element numbers, in selection order
    std::vector<const Element*> candidates;
    const auto last = static_cast<std::size_t>(probes);
    for (std::size_t k = 0; k <= last; ++k) {
        // Probe k sits (k + 1) tolerances above the drawing's bottom and is kJoin high. It spans
        // the drawing's full width plus 1 to the right.
        const double y = box->min.y + static_cast<double>(k + 1) * tolerance;
        const Box r{{box->min.x, y}, {box->max.x + 1, y + kJoin}};
        bool added = false;
        while (next < by_low.size() && elements[by_low[next]].y_low <= r.max.y) {
            active.push_back(by_low[next++]);
            added = true;
        }
        // Sorting the element numbers restores selection order (lines by index, then arcs) after
        // new entries were appended. Removal keeps the order, so a sort is needed only when
        // something was added.
        if (added) std::sort(active.begin(), active.end());
        // An element whose top is below this probe can never reach a higher one, so it leaves the
        // active list for good.
        active.erase(
            std::remove_if(active.begin(), active.end(), [&](std::size_t i) { return elements[i].y_high < r.min.y; }),
            active.end());
        candidates.clear();
        for (const std::size_t i : active) candidates.push_back(&elements[i]);
        visit(r, candidates);
        // The UI gets a turn at each probe. A stop request then ends the sweep with UserCancelled,
        // leaving whatever the visitor already changed.
        ctx.ui().yield();
        if (ctx.Demande_Arret) throw UserCancelled();
    }
}

double sweep_of(const Arc& a) {
    // 0 to 360 is a full turn; an arc whose ends meet has no sweep left to draw.
    const double s = std::fmod(static_cast<double>(a.end_angle) - a.start_angle, 360.0);
    return s < 0 ? s + 360.0 : s;
}

template <class List, class Pred>
std::size_t mark_if(List& list, Pred&& pred) {
    std::size_t n = 0;
    for (auto& e : list)
        if (pred(e)) {
            // Only matching entries are marked; marks already set on the others are left as they
            // are.
            e.attributes.selection_mark = kSelected;
            ++n;
        }
    return n;
}

template <class List>
void erase_marked(List& list) {
    // Removes every entry carrying kSelected, whichever select call set it.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const auto& e) { return e.attributes.selection_mark == kSelected; }),
               list.end());
}

}  // namespace

bool touches(const Line& l, const Box& r) { return clip_segment(xy(l.start), xy(l.end), r).has_value(); }
bool touches(const Arc& a, const Box& r) { return max_x_inside(a, r).has_value(); }

// Draws each profile with at least two points into d as lines and arcs on kExistingProfileLayer.
// The loop starts at 2 because chain_profile leaves entry 0 as a default and the real points begin
// at 1.
void Afficher_Contour_Existant(Dessin& d, const std::vector<const std::vector<Point_Profil>*>& profiles) {
    Attributs_Element attr;
    attr.layer = kExistingProfileLayer;
    for (const auto* profile : profiles) {
        if (profile == nullptr || profile->size() < 2) continue;
        const auto& p = *profile;
        for (std::size_t i = 2; i < p.size(); ++i) {
            const Vec2 prev{p[i - 1].X, p[i - 1].Y};
            const Vec2 here{p[i].X, p[i].Y};
            // An "M" point is an arc centre. The arc runs around it from the previous point to the
            // next, with its radius taken from the previous point.
            if (p[i].Genre == "M") {
                // An "M" with no following point has no arc end, so nothing is drawn for it.
                if (i + 1 >= p.size()) continue;
                const Vec2 next{p[i + 1].X, p[i + 1].Y};
                Arc a;
                a.attributes = attr;
                a.centre = make_point(here.x, here.y, attr);
                a.radius = static_cast<float>(distance(here, prev));
                double from = angle_of(here, prev), to = angle_of(here, next);
                // Counter-clockwise from the previous point to the next, unless that turn is clockwise.
                const double cross = (prev.x - here.x) * (next.y - here.y) - (prev.y - here.y) * (next.x - here.x);
                // A negative cross product means the turn prev → here → next is clockwise.
                // Swapping the angles keeps the stored arc counter-clockwise, from next to prev.
                if (cross < 0) std::swap(from, to);
                a.start_angle = static_cast<float>(from);
                a.end_angle = static_cast<float>(to);
                d.arcs.push_back(std::move(a));
            } else if (p[i - 1].Genre != "M") {
                // The point that closes an arc is reached by the arc, not by a line from its centre.
                Line l;
                l.attributes = attr;
                l.start = make_point(prev.x, prev.y, attr);
                l.end = make_point(here.x, here.y, attr);
                d.lines.push_back(std::move(l));
            }
        }
    }
}

// Collects every text in any drawing that reads as a positive number, with a comma read as a
// decimal point. Zero, negative and NaN values are skipped.
OffsetSearch RechercheValeur(const std::vector<Dessin>& drawings) {
    OffsetSearch r;
    std::optional<double> greatest, on_layer_2;
    for (const Dessin& d : drawings)
        for (const Text& t : d.texts) {
            std::string text = t.text;
            std::replace(text.begin(), text.end(), ',', '.');
            const double v = parse_number(text);
            if (!(v > 0)) continue;
            r.values.push_back(v);
            // A layer-"2" value is kept only when it beats every value seen before it on any
            // layer. For example, 3 on layer 2 then 5 elsewhere gives offset 3, while 5 then 3 on
            // layer 2 gives offset 5. The result therefore depends on text order.
            if (t.attributes.layer == "2" && (!greatest || v > *greatest)) on_layer_2 = v;
            greatest = greatest ? std::max(*greatest, v) : v;
        }
    r.offset = on_layer_2 ? on_layer_2 : greatest;
    return r;
}

// Replaces each arc whose radius is under min_radius and whose two ends meet ends of two different
// lines with a sharp corner. Both lines are extended to where their infinite lines cross, and the
// arc is erased. Parallel lines keep their arc.
std::size_t remove_small_fillets(Dessin& d, double min_radius) {
    std::size_t removed = 0;
    // The end of a line within 0.1 of a point: (line, which end) -- the first found.
    const auto line_end_near = [&](Vec2 p) -> std::optional<std::pair<std::size_t, bool>> {
        for (std::size_t i = 0; i < d.lines.size(); ++i) {
            if (distance(xy(d.lines[i].start), p) < kJoin) return std::make_pair(i, true);
            if (distance(xy(d.lines[i].end), p) < kJoin) return std::make_pair(i, false);
        }
        return std::nullopt;
    };
    // k is not advanced after an erase, because the next arc moves into slot k.
    for (std::size_t k = 0; k < d.arcs.size();) {
        const Arc& a = d.arcs[k];
        const auto s = a.radius < min_radius ? line_end_near(arc_start(a)) : std::nullopt;
        const auto e = s ? line_end_near(arc_end(a)) : std::nullopt;
        if (!s || !e || s->first == e->first) {
            ++k;
            continue;
        }
        // The two lines' corner: where their infinite lines cross.
        Line& l1 = d.lines[s->first];
        Line& l2 = d.lines[e->first];
        const Vec2 p = xy(l1.start), r{l1.end.X - l1.start.X, l1.end.Y - l1.start.Y};
        const Vec2 q = xy(l2.start), u{l2.end.X - l2.start.X, l2.end.Y - l2.start.Y};
        const double den = r.x * u.y - r.y * u.x;
        if (std::abs(den) < 1e-12) {
            ++k;
            continue;
        }
        const double t = ((q.x - p.x) * u.y - (q.y - p.y) * u.x) / den;
        const Vec2 corner{p.x + t * r.x, p.y + t * r.y};
        for (Line* l : {&l1, &l2}) {
            // On each line, the end nearer the corner is the one moved onto it.
            Point& near = distance(xy(l->start), corner) <= distance(xy(l->end), corner) ? l->start : l->end;
            near.X = static_cast<float>(corner.x);
            near.Y = static_cast<float>(corner.y);
        }
        d.arcs.erase(d.arcs.begin() + static_cast<std::ptrdiff_t>(k));
        ++removed;
    }
    return removed;
}

std::size_t select_layers_except(Dessin& d, const std::array<std::string, 2>& kept) {
    std::size_t n = 0;
    for_each_attributes(d, [&](Attributs_Element& a) {
        // The comparison ignores case. Every entity on neither kept layer is marked, across all
        // kinds via for_each_attributes.
        if (!equals_ignore_case(a.layer, kept[0]) && !equals_ignore_case(a.layer, kept[1])) {
            a.selection_mark = kSelected;
            ++n;
        }
    });
    return n;
}

std::size_t select_foreign_kinds(Dessin& d) {
    const auto all = [](const auto&) { return true; };
    // Every point, ellipse, spline, text, face and insert is marked, so only lines, arcs and
    // polylines survive the delete that follows.
    return mark_if(d.points, all) + mark_if(d.ellipses, all) + mark_if(d.splines, all) + mark_if(d.texts, all) +
           mark_if(d.faces, all) + mark_if(d.inserts, all);
}

std::size_t select_left_of_axis(Dessin& d) {
    const auto box = drawing_extents(d);
    if (!box) return 0;
    // The rectangle reaches 100 past the drawing to the left, top and bottom, and right to X =
    // 0.1. Anything touching it is marked, so an entity crossing the axis goes too.
    const Box r{{box->min.x - 100, box->min.y - 100}, {0.1, box->max.y + 100}};
    const auto point_in = [&](const Point& p) { return inside(xy(p), r); };
    std::size_t n = mark_if(d.lines, [&](const Line& l) { return touches(l, r); });
    n += mark_if(d.arcs, [&](const Arc& a) { return touches(a, r); });
    n += mark_if(d.points, point_in);
    n += mark_if(d.ellipses, [&](const Ellipse& e) {
        const auto pts = ellipse_points(e);
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            if (clip_segment(pts[i], pts[i + 1], r)) return true;
        return false;
    });
    n += mark_if(d.splines, [&](const Spline& s) { return std::any_of(s.points.begin(), s.points.end(), point_in); });
    n += mark_if(d.polylines,
                 [&](const PolyLine& p) { return std::any_of(p.vertices.begin(), p.vertices.end(), point_in); });
    n += mark_if(d.texts, [&](const Text& t) { return point_in(t.insertion); });
    n += mark_if(d.inserts, [&](const Insert& i) { return point_in(i.insertion); });
    n += mark_if(d.faces, [&](const Face& f) { return std::any_of(f.corners.begin(), f.corners.end(), point_in); });
    return n;
}

std::size_t select_horizontal(Dessin& d) {
    // Lines whose ends differ in Y by less than kJoin are marked, along with arcs whose sweep is
    // under 0.1 or over 359.9 degrees, which includes full circles.
    return mark_if(d.lines, [](const Line& l) { return std::abs(static_cast<double>(l.start.Y) - l.end.Y) < kJoin; }) +
           mark_if(d.arcs, [](const Arc& a) {
               const double s = sweep_of(a);
               return s < 0.1 || s > 359.9;
           });
}

std::size_t select_small(Dessin& d, double tolerance) {
    // Lines shorter than the tolerance and arcs with a radius below it are marked.
    return mark_if(d.lines, [&](const Line& l) { return distance(xy(l.start), xy(l.end)) < tolerance; }) +
           mark_if(d.arcs, [&](const Arc& a) { return a.radius < tolerance; });
}

void explode_polylines(Dessin& d) {
    // Each polyline with n vertices becomes n − 1 lines carrying the polyline's attributes, on
    // their ends as well. All polylines are then removed.
    for (const PolyLine& p : d.polylines)
        for (std::size_t i = 0; i + 1 < p.vertices.size(); ++i) {
            Line l;
            l.attributes = p.attributes;
            l.start = p.vertices[i];
            l.end = p.vertices[i + 1];
            l.start.attributes = l.end.attributes = p.attributes;
            d.lines.push_back(std::move(l));
        }
    d.polylines.clear();
}

void delete_selected(Dessin& d) {
    erase_marked(d.points);
    erase_marked(d.lines);
    erase_marked(d.arcs);
    erase_marked(d.ellipses);
    erase_marked(d.splines);
    erase_marked(d.polylines);
    erase_marked(d.texts);
    erase_marked(d.inserts);
    erase_marked(d.faces);
}

void keep_outer_contour(Context& ctx, Dessin& d, double tolerance) {
    // Flags are indexed like d.lines and d.arcs. sweep does not change the arrays, so the indices
    // stay valid until the erase at the end.
    std::vector<bool> line_gone(d.lines.size(), false), arc_gone(d.arcs.size(), false);
    const auto gone = [&](const Element& e) {
        return e.kind == EntityKind::Line ? line_gone[e.index] : arc_gone[e.index];
    };
    std::vector<std::pair<const Element*, double>> crossing;
    sweep(ctx, d, tolerance, [&](const Box& r, const std::vector<const Element*>& candidates) {
        // The crossings of this probe by the elements still there.
        crossing.clear();
        double greatest = -std::numeric_limits<double>::infinity();
        for (const Element* e : candidates) {
            if (gone(*e)) continue;
            if (const auto x = max_x_inside(d, *e, r)) {
                crossing.emplace_back(e, *x);
                greatest = std::max(greatest, *x);
            }
        }
        // At each probe crossed by two or more remaining elements, any element whose rightmost X
        // is more than kJoin short of the greatest is dropped. For example, crossings at 40 and 25
        // drop the one at 25. A dropped element is not considered at later probes.
        if (crossing.size() < 2) return;
        for (const auto& [e, x] : crossing)
            if (x < greatest - kJoin) (e->kind == EntityKind::Line ? line_gone : arc_gone)[e->index] = true;
    });
    std::size_t i = 0;
    // The counter walks the flags in step with remove_if's pass over the lines, and again for the
    // arcs.
    d.lines.erase(std::remove_if(d.lines.begin(), d.lines.end(), [&](const Line&) { return line_gone[i++]; }),
                  d.lines.end());
    i = 0;
    d.arcs.erase(std::remove_if(d.arcs.begin(), d.arcs.end(), [&](const Arc&) { return arc_gone[i++]; }), d.arcs.end());
}

Liste_Selection order_by_probes(Context& ctx, Dessin& d, double tolerance) {
    Liste_Selection order;
    std::vector<bool> line_taken(d.lines.size(), false), arc_taken(d.arcs.size(), false);
    // Each element is appended the first time a probe touches it. Within one probe the candidates
    // come in selection order, lines before arcs. Elements no probe touches are left out of the
    // order.
    sweep(ctx, d, tolerance, [&](const Box& r, const std::vector<const Element*>& candidates) {
        for (const Element* e : candidates) {
            auto taken = e->kind == EntityKind::Line ? line_taken.begin() : arc_taken.begin();
            taken += static_cast<std::ptrdiff_t>(e->index);
            if (*taken || !max_x_inside(d, *e, r)) continue;
            *taken = true;
            order.push_back({e->kind, e->index});
        }
    });
    // The ordered elements are marked selected and coloured red. chain_profile later turns them
    // green and clears the mark.
    for (const auto& e : order) {
        Attributs_Element& a = attributes_of(d, e);
        a.selection_mark = kSelected;
        a.colour = kRed;
    }
    return order;
}

std::vector<Point_Profil> chain_profile(Dessin& d, const Liste_Selection& order) {
    if (order.empty()) return {};
    // Entry 0 is a default placeholder. Real points start at index 1, which holder_profile and
    // Afficher_Contour_Existant rely on.
    std::vector<Point_Profil> profile(1);
    const auto add = [&](Vec2 p, const char* kind) { profile.push_back({p.x, p.y, kind}); };
    // New lines are collected here and appended only after the loop, so d.lines does not grow
    // while it is read by index.
    std::vector<Line> added;
    const auto segment = [&](Vec2 a, Vec2 b) {
        Line l;
        l.attributes.layer = "0";
        l.attributes.colour = kBlue;
        l.attributes.width = 2;
        l.start = make_point(a.x, a.y, l.attributes);
        l.end = make_point(b.x, b.y, l.attributes);
        added.push_back(std::move(l));
    };

    Vec2 last{};
    for (std::size_t k = 0; k < order.size(); ++k) {
        const SelectionEntry& e = order[k];
        const bool arc = e.kind == EntityKind::Arc;
        const Vec2 a = arc ? arc_start(d.arcs[e.index]) : xy(d.lines[e.index].start);
        const Vec2 b = arc ? arc_end(d.arcs[e.index]) : xy(d.lines[e.index].end);
        Vec2 from, to;
        if (k == 0) {
            // The first element starts from its lower end, on the axis's side.
            from = a.y <= b.y ? a : b;
            to = a.y <= b.y ? b : a;
            // The profile opens on the axis at the first element's height, with a blue line from
            // the axis to it. For example, a first line (10,5)–(12,20) gives (0,5), (10,5) and
            // then (12,20).
            add({0, from.y}, "C");
            add(from, "C");
            segment({0, from.y}, from);
        } else {
            // Each next element runs from its end nearer to where the profile is.
            const bool a_first = distance(last, a) <= distance(last, b);
            from = a_first ? a : b;
            to = a_first ? b : a;
            // A gap of kJoin or more from the previous end adds a "C" point and a blue joining
            // line. A smaller gap is taken as joined.
            if (distance(last, from) >= kJoin) {
                add(from, "C");
                segment(last, from);
            }
        }
        // An arc adds its centre as "M" between its two ends, the form that
        // Afficher_Contour_Existant reads back.
        if (arc) add(xy(d.arcs[e.index].centre), "M");
        add(to, "C");
        last = to;
        Attributs_Element& attr = attributes_of(d, e);
        attr.colour = kGreen;
        attr.width = 2;
        attr.selection_mark = 0;
    }
    // The profile closes back to the axis at the last end's height.
    add({0, last.y}, "C");
    segment(last, {0, last.y});
    for (auto& l : added) d.lines.push_back(std::move(l));
    return profile;
}

std::vector<Point_Profil> CmdOrder(Context& ctx, Dessin& d, double tolerance) {
    const Liste_Selection order = order_by_probes(ctx, d, tolerance);
    // The progress text shows the element count less one, so an empty order shows −1.
    ctx.ui().progress(MyLoadResString(ctx, kMsgReordering) + " " +
                          std::to_string(static_cast<long long>(order.size()) - 1) + MyLoadResString(ctx, kMsgElements),
                      -1);
    return chain_profile(d, order);
}

std::vector<Point_Profil> CmdFull_Click(Context& ctx, Dessin& d, const ProfileSettings& s) {
    // The rotation and offset come first so that the later axis, flatness and probe tests see the
    // drawing in its final position.
    rotate_drawing(d, -s.rotation_deg);
    if (s.offset != 0) move_drawing(d, 0, s.offset);
    if (s.explode_polylines) explode_polylines(d);
    if (s.filter_layers) {
        select_layers_except(d, s.kept_layers);
        delete_selected(d);
    }
    select_foreign_kinds(d);
    delete_selected(d);
    select_left_of_axis(d);
    delete_selected(d);
    select_horizontal(d);
    delete_selected(d);
    select_small(d, s.tolerance);
    delete_selected(d);
    // The outer contour is kept only after the cleanup, so removed entities cannot hide the
    // elements behind them.
    keep_outer_contour(ctx, d, s.tolerance);
    return CmdOrder(ctx, d, s.tolerance);
}

std::vector<Point_Profil> CmdOrderSimple(Context& ctx, Dessin& d, double tolerance, double min_radius) {
    // Fillets are removed before the flat elements are deleted, so that both their neighbouring
    // lines are still present.
    remove_small_fillets(d, min_radius);
    select_horizontal(d);
    delete_selected(d);
    return CmdOrder(ctx, d, tolerance);
}

void Modifier_Element(const ProfileBuildState& state, Holder* holder, Cutter* cutter) {
    // Nothing is changed until a profile of at least two points is built. A null holder or cutter
    // is skipped.
    if (!state.Profil_Construit || state.built.size() < 2) return;
    if (holder != nullptr) holder->Profil = holder_profile(state.built);
    if (cutter != nullptr) cutter->Profil = state.built;
}

void close_profile_editor(Context& ctx, Dessin& d, double tolerance, ProfileBuildState& state, Holder* holder,
                          Cutter* cutter) {
    // The profile is built only once. A result of fewer than two points leaves the state unbuilt,
    // and the next call tries again.
    if (!state.Profil_Construit) {
        select_horizontal(d);
        delete_selected(d);
        auto built = CmdOrder(ctx, d, tolerance);
        if (built.size() >= 2) {
            state.built = std::move(built);
            state.Profil_Construit = true;
        }
    }
    Modifier_Element(state, holder, cutter);
}

std::vector<Point_Profil> holder_profile(const std::vector<Point_Profil>& built) {
    std::vector<Point_Profil> r = built;
    if (r.size() < 2) return r;
    // Y values are shifted so that the first real point, index 1, sits at Y 0, leaving the
    // placeholder at index 0 as it is. For example, Y values 5 and 20 become 0 and 15.
    const double y0 = r[1].Y;
    for (std::size_t i = 1; i < r.size(); ++i) r[i].Y -= y0;
    return r;
}

}  // namespace kestrel::drafting
