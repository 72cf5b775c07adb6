/*
 * Implements the profile editor's selection commands on one Dessin, and small helpers for
 * appending entities and reading typed values. Selection state lives in each entity's
 * attributes.selection_mark compared with kSelected. trim_to_corner reads that state through
 * selected_entities and moves line ends in place. link_selected_lines scans d.lines directly,
 * builds chains from index lists, and removes the consumed lines only after every chain is built.
 */
#include "drafting/edit_commands.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/text.h"
#include "drafting/box_selection.h"
#include "drafting/intersections.h"

namespace kestrel::drafting {

namespace {

// Colour given to every polyline built by link_selected_lines.
constexpr std::uint32_t kRed = rgb(255, 0, 0);

// Narrows the double coordinates to the point's float fields; the point's attributes keep their
// values.
void move_point(Point& p, Vec2 to) {
    p.X = static_cast<float>(to.x);
    p.Y = static_cast<float>(to.y);
}

}  // namespace

bool trim_to_corner(Dessin& d) {
    const Liste_Selection sel = selected_entities(d);
    if (sel.size() != 2 || sel[0].kind != EntityKind::Line || sel[1].kind != EntityKind::Line) return false;
    Line& a = d.lines[sel[0].index];
    Line& b = d.lines[sel[1].index];
    // An empty result, such as for parallel lines, returns before either line is touched.
    const auto corner = line_line_crossing(xy(a.start), xy(a.end), xy(b.start), xy(b.end));
    if (!corner) return false;
    for (Line* l : {&a, &b}) {
        // A tie goes to the start (<=). For example, a line (0,0)-(2,0) with corner (1,0) moves
        // its start to (1,0).
        Point& near = distance(xy(l->start), *corner) <= distance(xy(l->end), *corner) ? l->start : l->end;
        move_point(near, *corner);
    }
    return true;
}

std::size_t link_selected_lines(Dessin& d) {
    std::vector<std::size_t> left;
    for (std::size_t i = 0; i < d.lines.size(); ++i)
        if (d.lines[i].attributes.selection_mark == kSelected) left.push_back(i);
    // The cap is checked before any work, so past it the drawing stays as it was.
    if (left.empty() || left.size() > kMaxLinkedLines) return 0;

    // How many other lines of the set meet an end: a chain starts at an end met by none.
    const auto met = [&](Vec2 p, std::size_t self) {
        return std::count_if(left.begin(), left.end(), [&](std::size_t j) {
            return j != self &&
                   (distance(xy(d.lines[j].start), p) < kLinkGap || distance(xy(d.lines[j].end), p) < kLinkGap);
        });
    };
    std::vector<PolyLine> made;
    while (!left.empty()) {
        // Start from a free end when there is one (an open chain), else anywhere (a closed loop).
        std::size_t first = 0;
        bool reversed = false;
        for (std::size_t k = 0; k < left.size(); ++k) {
            const Line& l = d.lines[left[k]];
            if (met(xy(l.start), left[k]) == 0) {
                first = k;
                reversed = false;
                break;
            }
            if (met(xy(l.end), left[k]) == 0) {
                first = k;
                reversed = true;
                break;
            }
        }
        PolyLine p;
        p.attributes = d.lines[left[first]].attributes;
        // The mark is cleared so that the new polyline is not itself selected.
        p.attributes.selection_mark = 0;
        p.attributes.colour = kRed;
        const Line& l0 = d.lines[left[first]];
        p.vertices = reversed ? std::vector<Point>{l0.end, l0.start} : std::vector<Point>{l0.start, l0.end};
        // The first line is removed before following, so its own far end cannot match it again.
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(first));
        // Follow the chain: the next line is one with an end at the polyline's last vertex.
        for (bool grew = true; grew;) {
            grew = false;
            const Vec2 tail = xy(p.vertices.back());
            // At a fork the lowest remaining index continues the chain; the other branches later
            // start chains of their own.
            for (std::size_t k = 0; k < left.size(); ++k) {
                const Line& l = d.lines[left[k]];
                const bool from_start = distance(xy(l.start), tail) < kLinkGap;
                // A line joins from whichever end lies within kLinkGap of the tail; its other end
                // becomes the new vertex. Continuing the example, B joins by its start and adds
                // (5,5).
                if (!from_start && distance(xy(l.end), tail) >= kLinkGap) continue;
                p.vertices.push_back(from_start ? l.end : l.start);
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
                grew = true;
                break;
            }
        }
        for (Point& v : p.vertices) v.attributes = p.attributes;
        made.push_back(std::move(p));
    }
    // The erase comes after every chain is built, because the entries of `left` are positions in
    // d.lines and erasing earlier would shift them.
    d.lines.erase(std::remove_if(d.lines.begin(), d.lines.end(),
                                 [](const Line& l) { return l.attributes.selection_mark == kSelected; }),
                  d.lines.end());
    // Counted before the polylines are moved out of `made`.
    const std::size_t n = made.size();
    for (PolyLine& p : made) d.polylines.push_back(std::move(p));
    return n;
}

std::size_t select_layer(Dessin& d, const std::string& layer) {
    std::size_t n = 0;
    // Entities already marked are skipped, so they are not counted again.
    for_each_attributes(d, [&](Attributs_Element& a) {
        if (a.selection_mark == kSelected) return;
        if (layer.empty() || equals_ignore_case(a.layer, layer)) {
            a.selection_mark = kSelected;
            ++n;
        }
    });
    return n;
}

// Copies are added after the entities `to` already holds, keeping `from`'s order within each kind.
void append_entities(Dessin& to, const Dessin& from) {
    const auto add = [](auto& into, const auto& list) { into.insert(into.end(), list.begin(), list.end()); };
    add(to.points, from.points);
    add(to.lines, from.lines);
    add(to.arcs, from.arcs);
    add(to.ellipses, from.ellipses);
    add(to.splines, from.splines);
    add(to.polylines, from.polylines);
    add(to.texts, from.texts);
    add(to.inserts, from.inserts);
    add(to.faces, from.faces);
}

std::optional<double> read_command_value(std::string_view text, double minimum, double maximum) {
    return parse_typed_number(text, minimum, maximum);
}

}  // namespace kestrel::drafting
