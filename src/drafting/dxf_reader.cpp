#include "drafting/dxf_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/encoding.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "geometry/angle_constants.h"

namespace kestrel::drafting {

namespace {

constexpr int kMsgImportingBlock = 8700;
constexpr int kMsgImportingModelSpace = 8701;
constexpr int kMsgBinaryDxf = 8702;
constexpr int kMsgTooManyItems = 8703;
constexpr int kMsgSectionWithoutEnd = 8704;
constexpr int kMsgFileTooLarge = 8709;
constexpr int kMsgSplineCut = 8711;

// Pairs an entity keeps: a million is a polyline of 300 000 vertices.
constexpr std::size_t kMaxEntityPairs = 1'000'000;
// How often a long section tells the progress callback (and so may be stopped).
constexpr std::size_t kProgressEvery = 50'000;

constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";

std::string_view trim_line(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The lines of the text, trimmed, with a position that can be taken back.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        const std::size_t eol = text_.find('\n', pos_);
        const std::size_t stop = eol == std::string_view::npos ? text_.size() : eol;
        line = trim_line(text_.substr(pos_, stop - pos_));
        pos_ = eol == std::string_view::npos ? text_.size() : eol + 1;
        return true;
    }
    std::size_t pos() const { return pos_; }
    void seek(std::size_t p) { pos_ = std::min(p, text_.size()); }
    std::string_view slice(std::size_t begin, std::size_t end) const { return text_.substr(begin, end - begin); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool same(std::string_view line, std::string_view marker) { return equals_ignore_case(line, marker); }

// Reads lines until one equals the marker; at the end of the file, goes back to its start.
bool marker_search(Lines& lines, std::string_view marker) {
    std::string_view l;
    while (lines.next(l))
        if (same(l, marker)) return true;
    lines.seek(0);
    return false;
}

struct Section {
    std::string_view text;  // the group code / value lines after the start line
    bool ended = true;      // false when the file (or the section) ended first
};

// Reads lines until one equals `start` (none when a line equals `stop` first -- an empty `stop`
// never does -- or the file ends, and the position is then left as it was),
// then takes the pairs that follow up to the pair (0, `end`). A pair (0, ENDSEC) also ends it when
// `end` is another marker: that one is missing, and the section is taken as cut there.
std::optional<Section> section_copy(Lines& lines, std::string_view start, std::string_view end, std::string_view stop) {
    // A search that fails leaves the position where it was: the sections after it are still to
    // be found (a file without header and tables has its blocks before the first ENDSEC).
    const std::size_t from = lines.pos();
    std::string_view l;
    bool found = false;
    while (lines.next(l)) {
        if (!stop.empty() && same(l, stop)) break;
        if (same(l, start)) {
            found = true;
            break;
        }
    }
    if (!found) {
        lines.seek(from);
        return std::nullopt;
    }
    const std::size_t begin = lines.pos();
    for (;;) {
        const std::size_t at = lines.pos();
        std::string_view code, value;
        if (!lines.next(code) || !lines.next(value)) return Section{lines.slice(begin, at), false};
        if (code == "0" && same(value, end)) return Section{lines.slice(begin, at), true};
        if (code == "0" && same(value, "ENDSEC")) {
            lines.seek(at);
            return Section{lines.slice(begin, at), false};
        }
    }
}

struct Pair {
    int code = -1;  // -1: a code line that is not a whole number
    std::string_view value;
};

int parse_code(std::string_view s) {
    if (s.empty() || s.size() > 6) return -1;
    int v = 0;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return -1;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return s[0] == '-' ? -v : v;
}

// The pairs of a section, with one pair of look-ahead.
class Pairs {
public:
    explicit Pairs(std::string_view text) : lines_(text) {}
    bool peek(Pair& p) {
        if (!has_) {
            std::string_view code, value;
            if (!lines_.next(code) || !lines_.next(value)) return false;  // a code without value ends it
            ahead_ = {parse_code(code), value};
            has_ = true;
        }
        p = ahead_;
        return true;
    }
    bool next(Pair& p) {
        if (!peek(p)) return false;
        has_ = false;
        return true;
    }

private:
    Lines lines_;
    Pair ahead_;
    bool has_ = false;
};

// A value that is a number in full, within ±kMaxDxfValue; nothing otherwise.
std::optional<double> number_value(std::string_view v) {
    v = trim_line(v);
    if (v.empty() || number_length(v) != v.size()) return std::nullopt;
    const double d = parse_number(v);
    if (!std::isfinite(d)) return std::nullopt;
    return std::clamp(d, -kMaxDxfValue, kMaxDxfValue);
}

float to_float(double v) {
    if (std::isnan(v)) return 0;
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -kMax, kMax));
}

// Flags and counts: a value past the range of an int reads as its nearest end.
int to_int(double v) { return static_cast<int>(std::clamp(std::round(v), -2147483648.0, 2147483647.0)); }

std::int16_t to_int16(double v) { return static_cast<std::int16_t>(std::clamp(std::round(v), -32768.0, 32767.0)); }

// One entity's pairs (its own, up to the next code 0).
struct Fields {
    std::vector<Pair> pairs;

    std::optional<std::string_view> text(int code) const {
        for (const Pair& p : pairs)
            if (p.code == code) return p.value;
        return std::nullopt;
    }
    // The first pair of the code that converts; 0 when there is none (a value that does not
    // convert is skipped).
    double num(int code, double missing = 0) const {
        for (const Pair& p : pairs)
            if (p.code == code)
                if (auto v = number_value(p.value)) return *v;
        return missing;
    }
};

std::string upper(std::string_view s) { return to_upper_ascii(s); }

class Reader {
public:
    Reader(Context& ctx, std::string_view name, const DxfProgress& progress)
        : ctx_(ctx), name_(name), progress_(progress) {}

    DxfFileInfo read(std::string_view text, std::vector<Dessin>& drawings, std::vector<Calque>& layers) {
        DxfFileInfo info;
        Lines lines(text);
        drawings_.assign(1, Dessin{});

        // The version: the value after "$ACADVER" and its code 1.
        if (marker_search(lines, "$ACADVER") && marker_search(lines, "1")) {
            std::string_view v;
            if (lines.next(v)) info.version = std::string(v);
        }

        // The layer table: the records after the table's name, up to the end of the tables.
        marker_search(lines, "TABLES");
        if (auto s = section_copy(lines, "LAYER", "ENDSEC", "ENDSEC")) {
            if (!s->ended) cut("TABLES");
            read_layers(s->text);
        }

        // The blocks, each into a drawing of its own.
        if (!marker_search(lines, "BLOCKS")) marker_search(lines, "ENDSEC");
        while (auto s = section_copy(lines, "BLOCK", "ENDBLK", "ENDSEC")) {
            if (!s->ended) cut("BLOCKS");
            read_block(s->text);
        }

        // The model space. A file with neither header nor blocks has had its entities passed over by
        // the search for the end of a first section: look again from the start.
        auto entities = section_copy(lines, "ENTITIES", "ENDSEC", "");
        if (!entities) {
            lines.seek(0);
            entities = section_copy(lines, "ENTITIES", "ENDSEC", "");
        }
        if (auto& s = entities) {
            if (!s->ended) cut("ENTITIES");
            tell(MyLoadResString(ctx_, kMsgImportingModelSpace));
            Pairs pairs(s->text);
            read_entities(pairs, drawings_[0], MyLoadResString(ctx_, kMsgImportingModelSpace));
        }
        // The model space is named after the first line of its section, the code 0 of its first
        // entity: "0", as the editor names a new drawing.
        drawings_[0].name = "0";

        drawings = std::move(drawings_);
        layers = std::move(layers_);
        return info;
    }

private:
    void tell(const std::string& caption) {
        if (progress_) {
            if (!progress_(caption)) throw UserCancelled();
            return;
        }
        ctx_.ui().progress(caption, -1);
        ctx_.ui().yield();
        if (ctx_.Demande_Arret) throw UserCancelled();
    }

    void cut(std::string_view section) {
        Ecrire_Journal(ctx_, Format_Catalogue(ctx_, kMsgSectionWithoutEnd, name_, section), LogKind::Warning);
    }

    void count(std::size_t n) {
        items_ += n;
        if (items_ > kMaxDxfItems)
            throw ReadError(name_, Format_Catalogue(ctx_, kMsgTooManyItems, name_, kMaxDxfItems), EFBIG, 0,
                            kMsgTooManyItems);
    }

    // --- Layers ---------------------------------------------------------------------------

    void read_layers(std::string_view text) {
        Pairs pairs(text);
        Pair p;
        std::unordered_map<std::string, std::size_t> seen;
        while (pairs.next(p)) {
            if (p.code != 0 || !same(p.value, "LAYER")) continue;
            const Fields f = gather(pairs);
            const auto name = f.text(2);
            if (!name) continue;
            Calque c;
            c.layer = upper(*name);
            // A name met before drops this layer: the first one stands.
            if (seen.count(c.layer)) continue;
            switch (to_int(f.num(70, -1))) {
                case 0: break;
                case 1:
                case 2:
                case 3: c.frozen = true; break;
                case 4: c.locked = true; break;
                case 5:
                case 6: c.frozen = c.locked = true; break;
                default: break;
            }
            const double colour = f.num(62);
            c.off = colour < 0;
            c.colour = Couleur_DXF(static_cast<int>(std::min(std::abs(colour), 1e6)));
            if (const auto lt = f.text(6)) {
                const auto n = number_value(*lt);
                int type = n ? static_cast<int>(std::clamp(*n, -1.0, 100.0)) : Type_Ligne(*lt);
                if (type < 0 || type > kMaxLineType) type = 0;
                c.line_type = static_cast<std::int16_t>(type);
            }
            c.width = 1;
            c.font = "Arial Black";
            count(1);
            seen.emplace(c.layer, layers_.size());
            layers_.push_back(std::move(c));
        }
        layer_index_ = std::move(seen);
    }

    Attributs_Element attributes_of(const Fields& f) const {
        Attributs_Element a;
        const std::string name = upper(f.text(8).value_or(""));
        if (const auto it = layer_index_.find(name); it != layer_index_.end()) a = layers_[it->second];
        // The entity keeps the name of its layer even when the table does not list it.
        a.layer = name;
        return a;
    }

    // --- Blocks ---------------------------------------------------------------------------

    void read_block(std::string_view text) {
        Pairs pairs(text);
        const Fields header = gather(pairs);
        Dessin d;
        d.name = upper(header.text(2).value_or(""));
        tell(Format_Catalogue(ctx_, kMsgImportingBlock, d.name));
        count(1);
        read_entities(pairs, d, Format_Catalogue(ctx_, kMsgImportingBlock, d.name));
        // Block entities are drawn relative to the block's base point: an insert places that point.
        const double bx = header.num(10), by = header.num(20);
        if (bx != 0 || by != 0) move_drawing(d, -bx, -by);
        drawings_.push_back(std::move(d));
    }

    // --- Entities -------------------------------------------------------------------------

    // The pairs up to the next code 0 (not taken).
    Fields gather(Pairs& pairs) {
        Fields f;
        Pair p;
        while (pairs.peek(p) && p.code != 0) {
            pairs.next(p);
            if (f.pairs.size() < kMaxEntityPairs) f.pairs.push_back(p);
        }
        return f;
    }

    void read_entities(Pairs& pairs, Dessin& d, const std::string& caption) {
        Pair p;
        std::size_t n = 0;
        while (pairs.next(p)) {
            if (p.code != 0) continue;
            if (++n % kProgressEvery == 0) tell(caption);
            const std::string kind = upper(p.value);
            if (kind == "POLYLINE") {
                read_polyline(pairs, d);
                continue;
            }
            const Fields f = gather(pairs);
            if (kind == "POINT")
                read_point(f, d);
            else if (kind == "LINE")
                read_line(f, d);
            else if (kind == "CIRCLE" || kind == "ARC")
                read_arc(f, d, kind == "CIRCLE");
            else if (kind == "ELLIPSE")
                read_ellipse(f, d);
            else if (kind == "LWPOLYLINE")
                read_lwpolyline(f, d);
            else if (kind == "SPLINE")
                read_spline(f, d);
            else if (kind == "TEXT" || kind == "MTEXT")
                read_text(f, d, kind == "MTEXT");
            else if (kind == "INSERT" || kind == "DIMENSION")
                read_insert(f, d, kind == "DIMENSION");
            // VERTEX and SEQEND outside a polyline, and every other kind, give nothing.
        }
    }

    static bool from_below(const Fields& f) { return f.num(230, 1) < 0; }

    void read_point(const Fields& f, Dessin& d) {
        count(1);
        d.points.push_back(make_point(f.num(10), f.num(20), attributes_of(f)));
    }

    void read_line(const Fields& f, Dessin& d) {
        count(1);
        Line l;
        l.attributes = attributes_of(f);
        l.start = make_point(f.num(10), f.num(20), l.attributes);
        l.end = make_point(f.num(11), f.num(21), l.attributes);
        d.lines.push_back(std::move(l));
    }

    void read_arc(const Fields& f, Dessin& d, bool circle) {
        count(1);
        Arc a;
        a.attributes = attributes_of(f);
        a.centre = make_point(f.num(10), f.num(20), a.attributes);
        a.radius = to_float(f.num(40));
        a.start_angle = circle ? 0.0f : to_float(f.num(50));
        a.end_angle = circle ? 360.0f : to_float(f.num(51));
        if (from_below(f)) {
            Miroir_Y(a);
            if (circle) a.start_angle = 0, a.end_angle = 360;
        }
        d.arcs.push_back(std::move(a));
    }

    void read_ellipse(const Fields& f, Dessin& d) {
        count(1);
        Ellipse e;
        e.attributes = attributes_of(f);
        const Vec2 c{f.num(10), f.num(20)};
        const Vec2 m{c.x + f.num(11), c.y + f.num(21)};
        const double k = f.num(40);
        const double a = distance(c, m);
        const double theta = angle_of(c, m);
        const double b = a * k;
        // A ratio above 1 (not a valid ellipse) is read as a circle rather than a focal distance
        // that is not a number.
        const double focal = std::sqrt(std::max(0.0, a * a - b * b));
        e.focus1 = make_point(point_at(c, -focal, theta).x, point_at(c, -focal, theta).y, e.attributes);
        e.focus2 = make_point(point_at(c, focal, theta).x, point_at(c, focal, theta).y, e.attributes);
        e.co_vertex = make_point(point_at(c, b, theta + 90).x, point_at(c, b, theta + 90).y, e.attributes);
        double start = f.num(41) * degrees_per_radian();
        double end = f.num(42, 2 * PI()) * degrees_per_radian();
        if (from_below(f)) {
            // Seen from below the parameter turns the other way.
            const double s = start;
            start = -end;
            end = -s;
        }
        e.start_angle = to_float(start);
        e.end_angle = to_float(end);
        e.segments = 32;
        d.ellipses.push_back(std::move(e));
    }

    void read_polyline(Pairs& pairs, Dessin& d) {
        const Fields head = gather(pairs);
        PolyLine pl;
        pl.attributes = attributes_of(head);
        count(1);
        // The vertices follow as entities of their own, up to SEQEND; a polyline without SEQEND
        // ends at the next entity that is not a vertex.
        Pair p;
        while (pairs.peek(p) && p.code == 0 && same(p.value, "VERTEX")) {
            pairs.next(p);
            const Fields v = gather(pairs);
            const int flags = to_int(v.num(70));
            // The face records of a polyface mesh carry vertex numbers, not a position.
            if ((flags & 128) != 0 && (flags & 64) == 0) continue;
            count(1);
            pl.vertices.push_back(make_point(v.num(10), v.num(20), pl.attributes));
        }
        if (pairs.peek(p) && p.code == 0 && same(p.value, "SEQEND")) {
            pairs.next(p);
            gather(pairs);
        }
        // A closed polyline comes back to its first vertex.
        if ((to_int(head.num(70)) & 1) != 0 && pl.vertices.size() > 1) pl.vertices.push_back(pl.vertices.front());
        d.polylines.push_back(std::move(pl));
    }

    void read_lwpolyline(const Fields& f, Dessin& d) {
        const Attributs_Element attr = attributes_of(f);
        struct Vertex {
            Vec2 p;
            double bulge = 0;
        };
        std::vector<Vertex> v;
        // Each 10 starts a vertex; its 20 and its bulge (42) follow it.
        for (const Pair& p : f.pairs) {
            if (p.code == 10) {
                count(1);
                v.push_back({{number_value(p.value).value_or(0), 0}, 0});
            } else if (p.code == 20 && !v.empty()) {
                v.back().p.y = number_value(p.value).value_or(0);
            } else if (p.code == 42 && !v.empty()) {
                v.back().bulge = number_value(p.value).value_or(0);
            }
        }
        if (v.empty()) return;
        const bool closed = (to_int(f.num(70)) & 1) != 0;
        const bool mirrored = from_below(f);
        const auto put = [&](Vec2 q) { return make_point(mirrored ? -q.x : q.x, q.y, attr); };

        // Straight runs become polylines, each bulged segment an arc.
        PolyLine run;
        run.attributes = attr;
        const auto flush = [&] {
            if (run.vertices.size() >= 2) d.polylines.push_back(run);
            run.vertices.clear();
        };
        run.vertices.push_back(put(v[0].p));
        const std::size_t segments = closed ? v.size() : v.size() - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            const Vertex& a = v[i];
            const Vec2 b = v[(i + 1) % v.size()].p;
            const double chord = distance(a.p, b);
            // A bulge too small to tell from a straight segment is one (and keeps the centre,
            // a chord over four bulges away, finite).
            if (std::abs(a.bulge) < 1e-9 || chord == 0) {
                run.vertices.push_back(put(b));
                continue;
            }
            flush();
            // The bulge is the tangent of a quarter of the included angle, positive counter-
            // clockwise; the centre lies on the chord's normal.
            const double bulge = std::clamp(a.bulge, -1e6, 1e6);
            const Vec2 mid{(a.p.x + b.x) / 2, (a.p.y + b.y) / 2};
            const Vec2 normal{-(b.y - a.p.y) / chord, (b.x - a.p.x) / chord};
            const double offset = chord * (1 - bulge * bulge) / (4 * bulge);
            const Vec2 c{mid.x + normal.x * offset, mid.y + normal.y * offset};
            Arc arc;
            arc.attributes = attr;
            arc.centre = make_point(c.x, c.y, attr);
            arc.radius = to_float(chord * (1 + bulge * bulge) / (4 * std::abs(bulge)));
            const double from = angle_of(c, a.p), to = angle_of(c, b);
            arc.start_angle = to_float(bulge > 0 ? from : to);
            arc.end_angle = to_float(bulge > 0 ? to : from);
            if (mirrored) Miroir_Y(arc);
            count(1);
            d.arcs.push_back(std::move(arc));
            run.vertices.push_back(put(b));
        }
        flush();
    }

    void read_spline(const Fields& f, Dessin& d) {
        count(1);
        Spline s;
        s.attributes = attributes_of(f);
        s.flags = to_int16(f.num(70));
        s.degree = to_int16(f.num(71));
        s.knot_count = to_int16(f.num(72));
        s.control_count = to_int16(f.num(73));
        s.fit_count = to_int16(f.num(74));
        std::vector<Point> control, fit;
        std::size_t dropped = 0;
        // Each 10 (11) starts a control (fit) point; the 20 and 30 (21, 31) after it fill it.
        const auto add = [&](std::vector<Point>& list, int axis, std::string_view value) {
            const double v = number_value(value).value_or(0);
            if (axis == 0) {
                if (list.size() >= kMaxSplinePoints) {
                    ++dropped;
                    return;
                }
                count(1);
                list.push_back(make_point(v, 0, s.attributes));
            } else if (!list.empty() && dropped == 0) {
                (axis == 1 ? list.back().Y : list.back().Z) = to_float(v);
            }
        };
        for (const Pair& p : f.pairs) {
            switch (p.code) {
                case 40:
                    if (s.knots.size() < 32767) {
                        count(1);
                        s.knots.push_back(to_int16(number_value(p.value).value_or(0)));
                    }
                    break;
                case 10: add(control, 0, p.value); break;
                case 20: add(control, 1, p.value); break;
                case 30: add(control, 2, p.value); break;
                case 11: add(fit, 0, p.value); break;
                case 21: add(fit, 1, p.value); break;
                case 31: add(fit, 2, p.value); break;
                default: break;
            }
        }
        if (dropped > 0)
            Ecrire_Journal(ctx_, Format_Catalogue(ctx_, kMsgSplineCut, kMaxSplinePoints + dropped, kMaxSplinePoints),
                           LogKind::Warning);
        // The fit points when the spline has some, its control points otherwise.
        if (s.fit_count != 0 && !fit.empty()) {
            s.points = std::move(fit);
        } else {
            s.fit_count = 0;
            s.points = std::move(control);
        }
        d.splines.push_back(std::move(s));
    }

    void read_text(const Fields& f, Dessin& d, bool mtext) {
        count(1);
        Text t;
        t.attributes = attributes_of(f);
        if (t.attributes.font.empty()) t.attributes.font = "Arial Black";
        t.insertion = make_point(f.num(10), f.num(20), t.attributes);
        t.height = to_float(f.num(40));
        t.rotation = to_float(f.num(50));
        std::string text;
        if (mtext) {
            // A long MTEXT comes in pieces of code 3 before its last piece, code 1.
            for (const Pair& p : f.pairs)
                if (p.code == 3 && text.size() < 65536) text += p.value;
            text += f.text(1).value_or("");
            text = strip_mtext_prefix(text);
        } else {
            text = std::string(f.text(1).value_or(""));
        }
        t.text = Texte_DXF(upper(text));
        t.factor = 1;
        d.texts.push_back(std::move(t));
    }

    void read_insert(const Fields& f, Dessin& d, bool dimension) {
        count(1);
        Insert i;
        i.attributes = attributes_of(f);
        i.block = upper(f.text(2).value_or(""));
        if (dimension) {
            // Only the dimension's drawing block: it is drawn where it stands.
            i.scale_x = i.scale_y = 0;
        } else {
            i.insertion = make_point(f.num(10), f.num(20), i.attributes);
            i.scale_x = to_float(f.num(41));
            i.scale_y = to_float(f.num(42));
            i.rotation = to_float(f.num(50));
        }
        d.inserts.push_back(std::move(i));
    }

    Context& ctx_;
    std::string name_;
    const DxfProgress& progress_;
    std::vector<Dessin> drawings_;
    std::vector<Calque> layers_;
    std::unordered_map<std::string, std::size_t> layer_index_;
    std::size_t items_ = 0;
};

}  // namespace

bool is_binary_dxf(std::string_view bytes) { return bytes.substr(0, kBinarySentinel.size()) == kBinarySentinel; }

DxfFileInfo read_dxf_memory(Context& ctx, std::string_view bytes, std::string_view name, std::vector<Dessin>& drawings,
                            std::vector<Calque>& layers, const DxfProgress& progress) {
    if (is_binary_dxf(bytes))
        throw ReadError(std::string(name), Format_Catalogue(ctx, kMsgBinaryDxf, name), EINVAL, 0, kMsgBinaryDxf);
    if (bytes.size() > kMaxDxfBytes)
        throw ReadError(std::string(name), Format_Catalogue(ctx, kMsgFileTooLarge, name, bytes.size(), kMaxDxfBytes),
                        EFBIG, 0, kMsgFileTooLarge);
    const std::string text = decode_text_file(bytes);
    Reader reader(ctx, name, progress);
    return reader.read(text, drawings, layers);
}

DxfFileInfo Lire_DXF(Context& ctx, const std::filesystem::path& path, std::vector<Dessin>& drawings,
                     std::vector<Calque>& layers, const DxfProgress& progress) {
    if (path.empty()) return {};
    const std::string name = path.string();
    std::string bytes;
    try {
        bytes = read_file(path, kMaxDxfBytes);
    } catch (const ReadError&) {
        throw;
    } catch (const FileError& e) {
        // Too large, missing, not a regular file: say which, with the file.
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec && size > kMaxDxfBytes)
            throw ReadError(name, Format_Catalogue(ctx, kMsgFileTooLarge, name, size, kMaxDxfBytes), EFBIG, 0,
                            kMsgFileTooLarge);
        throw ReadError(name, e.what(), ENOENT);
    }
    return read_dxf_memory(ctx, bytes, name, drawings, layers, progress);
}

std::string Texte_DXF(std::string_view text) {
    struct Code {
        std::string_view from;
        std::string_view to;
    };
    static constexpr Code kCodes[] = {
        {"%%C", "\xC3\x98"}, {"\\U+2205", "\xC3\x98"}, {"%%P", "\xC2\xB1"}, {"%%D", "\xC2\xB0"}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const Code& c : kCodes) {
            if (text.size() - i >= c.from.size() && equals_ignore_case(text.substr(i, c.from.size()), c.from)) {
                out += c.to;
                i += c.from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

int Type_Ligne(std::string_view name) {
    const std::string n = to_upper_ascii(trim_line(name));
    if (n == "CONTINUOUS") return 0;
    if (n == "DASHED") return 1;
    if (n == "DOT") return 2;
    if (n == "DASHDOT" || n == "CENTER") return 3;
    if (n == "DASHDOTDOT") return 4;
    if (n == "HIDDEN") return 5;
    if (n == "SOLID") return 6;
    return 0;
}

std::uint32_t Couleur_DXF(int number) {
    // Red, green, blue of the classic 16-colour palette.
    static constexpr unsigned char kPalette[16][3] = {
        {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},   {128, 0, 0}, {128, 0, 128},
        {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},     {0, 255, 0}, {0, 255, 255},
        {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
    };
    int index = 0;
    switch (number) {
        case 1: index = 12; break;
        case 2: index = 14; break;
        case 3: index = 10; break;
        case 4: index = 11; break;
        case 5: index = 9; break;
        case 6: index = 13; break;
        case 8: index = 8; break;
        case 9: index = 7; break;
        case 34: index = 4; break;
        case 38: index = 6; break;
        case 42: index = 2; break;
        case 45: index = 3; break;
        case 50: index = 1; break;
        case 55: index = 5; break;
        default: index = 0; break;
    }
    const auto& c = kPalette[index];
    return rgb(c[0], c[1], c[2]);
}

void log_expansion(Context& ctx, const ExpansionReport& report) {
    for (const auto& name : report.self_inserting)
        Ecrire_Journal(ctx, Format_Catalogue(ctx, 8705, name), LogKind::Warning);
    if (report.too_deep) Ecrire_Journal(ctx, Format_Catalogue(ctx, 8706, kMaxInsertDepth), LogKind::Warning);
    if (report.too_many) Ecrire_Journal(ctx, Format_Catalogue(ctx, 8707, kMaxExpandedEntities), LogKind::Warning);
    for (const auto& name : report.missing) Ecrire_Journal(ctx, Format_Catalogue(ctx, 8708, name), LogKind::Warning);
}

std::string strip_mtext_prefix(std::string_view text) {
    // Codes that take a value up to a semicolon: alignment, colour, font, height, slant, tracking,
    // width, paragraph (either case). "\P" alone is a new paragraph, so it is not one of them.
    constexpr std::string_view kWithValue = "ACFHQTWacfhqtwp";
    for (;;) {
        if (text.size() < 3 || text[0] != '\\' || kWithValue.find(text[1]) == std::string_view::npos) break;
        const std::size_t semicolon = text.find(';');
        if (semicolon == std::string_view::npos || semicolon > 256) break;
        text.remove_prefix(semicolon + 1);
    }
    return std::string(text);
}

}  // namespace kestrel::drafting
