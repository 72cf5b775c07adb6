/*
 * Writes and reads the text Geo format: one record a line, fields split by commas, text fields in
 * double quotes. A "Zoom" record comes first, with the view on the following line. Each drawing
 * then opens with a "GEO" record carrying its name and index, followed by its entity records;
 * Spline, PolyLine and Face records are followed by one X,Y line per point. geo_text builds the
 * whole text and Sauver_Geo writes it as cp1252. Lire_Geo and read_geo_text hand the text to
 * GeoReader, which walks it line by line through next() and throws ReadError through need() on a
 * short or out-of-range record.
 */
#include "drafting/geo_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/number_text.h"

namespace kestrel::drafting {

namespace {

// Catalogue message for a record cut short; the ReadError carries the file name, line number and
// record keyword.
constexpr int kMsgIncompleteRecord = 8710;

// Nine significant digits bring every 32-bit float back to the same value.
std::string num(double v) { return format_general(v, 9); }

// Quotes are doubled, so a"b is written "a""b", which fields_of reads back as a"b. Line breaks
// become spaces.
std::string quote_field(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += "\"\"";
        else if (c == '\r' || c == '\n')
            out += ' ';  // one record a line
        else
            out += c;
    }
    return out + "\"";
}

// Colour, line type and width, in the order style_of reads them back.
std::string style(const Attributs_Element& a) {
    return std::to_string(a.colour) + "," + std::to_string(a.line_type) + "," + std::to_string(a.width);
}

// One point a line, the form read_points expects.
std::string xy_line(const Point& p) { return num(p.X) + "," + num(p.Y) + "\n"; }

// The fields of a record line: commas split them, outside double quotes; "" in quotes is a quote.
std::vector<std::string> fields_of(std::string_view line) {
    std::vector<std::string> out;
    std::string cur;
    bool in_quotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (in_quotes) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    cur += '"';
                    ++i;
                } else {
                    in_quotes = false;
                }
            } else {
                cur += c;
            }
        } else if (c == '"') {
            in_quotes = true;
        } else if (c == ',') {
            out.push_back(std::move(cur));
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    // The last field is always pushed, so even an empty line yields one field and f[0] exists in
    // read.
    out.push_back(std::move(cur));
    return out;
}

// NaN and infinities read as 0, and magnitudes beyond the float range are clamped to it instead of
// becoming infinite.
float to_float(double v) {
    if (!std::isfinite(v)) return 0;
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -kMax, kMax));
}

// Rounds to the nearest integer, then clamps; 40000 becomes 32767.
std::int16_t to_int16(double v) { return static_cast<std::int16_t>(std::clamp(std::round(v), -32768.0, 32767.0)); }

// Reads a view of the text, which must outlive the reader. pos_ is the offset of the next unread
// line, and line_ the 1-based number of the last line read, which messages report.
class GeoReader {
public:
    GeoReader(Context& ctx, std::string_view text, std::string_view name) : ctx_(ctx), text_(text), name_(name) {
        // Newlines plus one; this bounds the GEO index and the point counts a record may claim.
        line_count_ = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    }

    void read(Line& view, std::vector<Dessin>& drawings) {
        // Cleared at once, so a ReadError midway leaves the drawings read up to that point.
        drawings.clear();
        std::size_t current = 0;
        std::vector<std::string> f;
        while (next(f)) {
            // A copy: reading the lines of a record replaces the fields.
            const std::string key = f[0];
            // Records before any GEO record go to drawing 0, created on first use.
            const auto d = [&]() -> Dessin& {
                if (drawings.empty()) drawings.resize(1);
                return drawings[current];
            };
            if (key == "Zoom") {
                // The view's four numbers are on the line after the Zoom record.
                need(next(f) && f.size() >= 4, key);
                view.start = make_point(n(f, 0), n(f, 1));
                view.end = make_point(n(f, 2), n(f, 3));
            } else if (key == "GEO") {
                need(f.size() >= 3, key);
                const double index = n(f, 2);
                // An index is a drawing the file could hold: not past its lines nor the limit.
                need(index >= 0 && index < static_cast<double>(std::min(kMaxGeoDrawings, line_count_)), key);
                current = static_cast<std::size_t>(index);
                // Indexes may skip: a first GEO with index 3 creates empty drawings 0 to 2. A
                // repeated index switches back to that drawing and renames it.
                if (drawings.size() <= current) drawings.resize(current + 1);
                drawings[current].name = f[1];
            } else if (key == "Point") {
                need(f.size() >= 6, key);
                Point p = make_point(n(f, 1), n(f, 2), style_of(f, 3));
                d().points.push_back(std::move(p));
            } else if (key == "Line") {
                need(f.size() >= 8, key);
                Line l;
                l.attributes = style_of(f, 5);
                l.start = make_point(n(f, 1), n(f, 2), l.attributes);
                l.end = make_point(n(f, 3), n(f, 4), l.attributes);
                d().lines.push_back(std::move(l));
            } else if (key == "Arc") {
                need(f.size() >= 9, key);
                Arc a;
                a.attributes = style_of(f, 6);
                a.centre = make_point(n(f, 1), n(f, 2), a.attributes);
                a.radius = to_float(n(f, 3));
                a.start_angle = to_float(n(f, 4));
                a.end_angle = to_float(n(f, 5));
                d().arcs.push_back(std::move(a));
            } else if (key == "Ellipse") {
                need(f.size() >= 13, key);
                Ellipse e;
                e.attributes = style_of(f, 10);
                e.focus1 = make_point(n(f, 1), n(f, 2), e.attributes);
                e.focus2 = make_point(n(f, 3), n(f, 4), e.attributes);
                e.co_vertex = make_point(n(f, 5), n(f, 6), e.attributes);
                e.start_angle = to_float(n(f, 7));
                e.end_angle = to_float(n(f, 8));
                e.segments = to_int16(n(f, 9));
                d().ellipses.push_back(std::move(e));
            } else if (key == "Spline" || key == "PolyLine") {
                need(f.size() >= 5, key);
                const Attributs_Element a = style_of(f, 2);
                // The stored count is points minus one, so "PolyLine",2,... is followed by three
                // X,Y lines.
                std::vector<Point> points = read_points(n(f, 1) + 1, a, key);
                if (key == "Spline") {
                    Spline s;
                    s.attributes = a;
                    s.points = std::move(points);
                    d().splines.push_back(std::move(s));
                } else {
                    PolyLine pl;
                    pl.attributes = a;
                    pl.vertices = std::move(points);
                    d().polylines.push_back(std::move(pl));
                }
            } else if (key == "Face") {
                need(f.size() >= 4, key);
                Face face;
                face.attributes = style_of(f, 1);
                // A Face record is followed by three X,Y lines.
                std::vector<Point> points = read_points(3, face.attributes, key);
                std::copy(points.begin(), points.end(), face.corners.begin());
                d().faces.push_back(std::move(face));
            } else if (key == "Text") {
                need(f.size() >= 9, key);
                Text t;
                // Only the font and colour attributes are read, with colour as the last field;
                // line type and width keep their defaults.
                t.attributes.font = f[6];
                t.attributes.colour = static_cast<std::uint32_t>(std::clamp(n(f, 8), 0.0, 4294967295.0));
                t.insertion = make_point(n(f, 1), n(f, 2), t.attributes);
                t.rotation = to_float(n(f, 3));
                t.factor = to_float(n(f, 4));
                t.height = to_float(n(f, 5));
                t.text = f[7];
                d().texts.push_back(std::move(t));
            } else if (key == "Insert") {
                need(f.size() >= 7, key);
                Insert i;
                i.block = f[1];
                // The insertion point takes no attributes.
                i.insertion = make_point(n(f, 2), n(f, 3));
                i.scale_x = to_float(n(f, 4));
                i.scale_y = to_float(n(f, 5));
                i.rotation = to_float(n(f, 6));
                d().inserts.push_back(std::move(i));
            }
            // Any other keyword is skipped.
        }
    }

private:
    // A final line without a newline is still read. A text ending in a newline yields no extra
    // empty record.
    bool next(std::vector<std::string>& f) {
        if (pos_ >= text_.size()) return false;
        const std::size_t eol = text_.find('\n', pos_);
        const std::size_t stop = eol == std::string_view::npos ? text_.size() : eol;
        f = fields_of(text_.substr(pos_, stop - pos_));
        pos_ = eol == std::string_view::npos ? text_.size() : eol + 1;
        ++line_;
        return true;
    }

    // Reports line_, the last line read, so a record cut short names the line where reading
    // stopped.
    void need(bool ok, std::string_view record) const {
        if (!ok)
            throw ReadError(name_, Format_Catalogue(ctx_, kMsgIncompleteRecord, name_, line_, record), 62, line_,
                            kMsgIncompleteRecord);
    }

    // A missing field, or one that parses to a non-finite value, reads as 0.
    static double n(const std::vector<std::string>& f, std::size_t i) {
        const double v = i < f.size() ? parse_number(f[i]) : 0.0;
        return std::isfinite(v) ? v : 0.0;
    }

    static Attributs_Element style_of(const std::vector<std::string>& f, std::size_t i) {
        Attributs_Element a;
        a.colour = static_cast<std::uint32_t>(std::clamp(n(f, i), 0.0, 4294967295.0));
        a.line_type = to_int16(n(f, i + 1));
        a.width = to_int16(n(f, i + 2));
        return a;
    }

    // `count` lines of X,Y; a list longer than the lines left is a record cut short.
    std::vector<Point> read_points(double count, const Attributs_Element& a, std::string_view record) {
        // The count may not exceed the lines left, which also bounds the reserve. With 100 lines
        // in all and 10 read, up to 90 points are accepted.
        need(count >= 0 && count <= static_cast<double>(line_count_ - std::min(line_count_, line_)), record);
        std::vector<Point> points;
        points.reserve(static_cast<std::size_t>(count));
        std::vector<std::string> f;
        for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
            need(next(f) && f.size() >= 2, record);
            points.push_back(make_point(n(f, 0), n(f, 1), a));
        }
        return points;
    }

    Context& ctx_;
    std::string_view text_;
    std::string name_;
    std::size_t pos_ = 0;
    std::size_t line_ = 0;
    std::size_t line_count_ = 0;
};

}  // namespace

// Each drawing is written with its index k, so reading restores its position. Entities are grouped
// by kind in a fixed order.
std::string geo_text(const Line& view, const std::vector<Dessin>& drawings) {
    std::string out = "\"Zoom\"\n";
    out += num(view.start.X) + "," + num(view.start.Y) + "," + num(view.end.X) + "," + num(view.end.Y) + "\n";
    for (std::size_t k = 0; k < drawings.size(); ++k) {
        const Dessin& d = drawings[k];
        out += "\"GEO\"," + quote_field(d.name) + "," + std::to_string(k) + "\n";
        for (const auto& p : d.points)
            out += "\"Point\"," + num(p.X) + "," + num(p.Y) + "," + style(p.attributes) + "\n";
        for (const auto& l : d.lines)
            out += "\"Line\"," + num(l.start.X) + "," + num(l.start.Y) + "," + num(l.end.X) + "," + num(l.end.Y) + "," +
                   style(l.attributes) + "\n";
        for (const auto& a : d.arcs)
            out += "\"Arc\"," + num(a.centre.X) + "," + num(a.centre.Y) + "," + num(a.radius) + "," +
                   num(a.start_angle) + "," + num(a.end_angle) + "," + style(a.attributes) + "\n";
        for (const auto& e : d.ellipses)
            out += "\"Ellipse\"," + num(e.focus1.X) + "," + num(e.focus1.Y) + "," + num(e.focus2.X) + "," +
                   num(e.focus2.Y) + "," + num(e.co_vertex.X) + "," + num(e.co_vertex.Y) + "," + num(e.start_angle) +
                   "," + num(e.end_angle) + "," + std::to_string(e.segments) + "," + style(e.attributes) + "\n";
        for (const auto& s : d.splines) {
            out += "\"Spline\"," + std::to_string(static_cast<long long>(s.points.size()) - 1) + "," +
                   style(s.attributes) + "\n";
            for (const auto& p : s.points) out += xy_line(p);
        }
        for (const auto& pl : d.polylines) {
            out += "\"PolyLine\"," + std::to_string(static_cast<long long>(pl.vertices.size()) - 1) + "," +
                   style(pl.attributes) + "\n";
            for (const auto& p : pl.vertices) out += xy_line(p);
        }
        for (const auto& f : d.faces) {
            out += "\"Face\"," + style(f.attributes) + "\n";
            for (const auto& p : f.corners) out += xy_line(p);
        }
        for (const auto& t : d.texts)
            out += "\"Text\"," + num(t.insertion.X) + "," + num(t.insertion.Y) + "," + num(t.rotation) + "," +
                   num(t.factor) + "," + num(t.height) + "," + quote_field(t.attributes.font) + "," +
                   quote_field(t.text) + "," + std::to_string(t.attributes.colour) + "\n";
        for (const auto& i : d.inserts)
            out += "\"Insert\"," + quote_field(i.block) + "," + num(i.insertion.X) + "," + num(i.insertion.Y) + "," +
                   num(i.scale_x) + "," + num(i.scale_y) + "," + num(i.rotation) + "\n";
    }
    return out;
}

// The whole text is built in memory before anything is written.
void Sauver_Geo(const Line& view, const std::vector<Dessin>& drawings, const std::filesystem::path& path) {
    write_text_file_cp1252(path, geo_text(view, drawings));
}

void read_geo_text(Context& ctx, std::string_view text, std::string_view name, Line& view,
                   std::vector<Dessin>& drawings) {
    GeoReader(ctx, text, name).read(view, drawings);
}

// A ReadError from the file read passes through unchanged; any other FileError becomes a ReadError
// with ENOENT and the error's message.
void Lire_Geo(Context& ctx, Line& view, std::vector<Dessin>& drawings, const std::filesystem::path& path) {
    std::string text;
    try {
        text = read_text_file(path);
    } catch (const ReadError&) {
        throw;
    } catch (const FileError& e) {
        throw ReadError(path.string(), e.what(), ENOENT);
    }
    read_geo_text(ctx, text, path.string(), view, drawings);
}

}  // namespace kestrel::drafting
