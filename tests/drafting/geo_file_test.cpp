// The drawing file ".geo": a drawing with every kind goes round unchanged, records come in any
// order, and a record cut short stops the read with its line while what came before stays.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/context.h"
#include "base/error.h"
#include "base/file_io.h"
#include "drafting/geo_file.h"
#include "support/temp_dir.h"

namespace kestrel::drafting {
namespace {

// Only colour, line type and width are set; every other attribute keeps its default.
Attributs_Element style(std::uint32_t colour, std::int16_t type, std::int16_t width) {
    Attributs_Element a;
    a.colour = colour;
    a.line_type = type;
    a.width = width;
    return a;
}

// Drawing 0, named "0", holds one entity of each of nine kinds. Drawing 1 is named after the block
// that the insert refers to and holds a copy of the line.
std::vector<Dessin> every_kind() {
    std::vector<Dessin> d(2);
    d[0].name = "0";
    d[0].points.push_back(make_point(1.25, -2.5, style(255, 0, 1)));
    Line l;
    l.attributes = style(kBlue, 1, 2);
    l.start = make_point(0.1, 0.2);
    // A large coordinate and a tiny negative one; both are compared exactly after the round trip.
    l.end = make_point(123456.7, -0.0001);
    d[0].lines.push_back(l);
    Arc a;
    a.attributes = style(kGreen, 3, 1);
    a.centre = make_point(5, 6);
    a.radius = 7.5f;
    a.start_angle = -30;
    a.end_angle = 200;
    d[0].arcs.push_back(a);
    Ellipse e;
    e.attributes = style(1, 2, 3);
    e.focus1 = make_point(-8, 0);
    e.focus2 = make_point(8, 0);
    e.co_vertex = make_point(0, 6);
    e.start_angle = 10;
    e.end_angle = 350;
    d[0].ellipses.push_back(e);
    Spline s;
    s.attributes = style(2, 0, 1);
    for (int i = 0; i < 4; ++i) s.points.push_back(make_point(i, i * i));
    d[0].splines.push_back(s);
    PolyLine p;
    p.attributes = style(3, 4, 2);
    // 1/3 has no short decimal form, so reading vertex 2 back unchanged needs enough digits in the
    // file.
    for (int i = 0; i < 3; ++i) p.vertices.push_back(make_point(-i, 1.0 / 3.0));
    d[0].polylines.push_back(p);
    Face f;
    f.attributes = style(4, 0, 1);
    f.corners = {make_point(0, 0), make_point(1, 0), make_point(0, 1)};
    d[0].faces.push_back(f);
    Text t;
    t.attributes.font = "Arial Black";
    t.attributes.colour = 99;
    t.insertion = make_point(3, 4);
    t.rotation = 90;
    t.factor = 1;
    t.height = 2.5f;
    // The UTF-8 bytes here are expected in the file as the single Windows-1252 byte \xD8, with the
    // comma and the double quotes inside a quoted field.
    t.text = "\xC3\x98 12, \"H7\"";
    d[0].texts.push_back(t);
    d[1].name = "BOLT, M8";
    Insert i;
    i.block = "BOLT, M8";
    i.insertion = make_point(10, 20);
    i.scale_x = 2;
    i.scale_y = -1;
    i.rotation = 45;
    d[0].inserts.push_back(i);
    d[1].lines.push_back(l);
    return d;
}

// Exact equality rather than near, so each number must read back to the same value it was written
// with.
void expect_same_point(const Point& a, const Point& b) {
    EXPECT_EQ(a.X, b.X);
    EXPECT_EQ(a.Y, b.Y);
}

void expect_same_style(const Attributs_Element& a, const Attributs_Element& b) {
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.line_type, b.line_type);
    EXPECT_EQ(a.width, b.width);
}

TEST(GeoFile, EveryKindGoesRoundUnchanged) {
    testing::TempDir dir;
    const auto path = dir / "drawing.geo";
    const std::vector<Dessin> out = every_kind();
    Line view;
    view.start = make_point(-1, -2);
    view.end = make_point(30, 40);
    // The view line is written ahead of the drawings.
    Sauver_Geo(view, out, path);
    // The exchanged text form: Windows-1252 with CR LF.
    const std::string bytes = read_file(path);
    // The file opens with the quoted keyword "Zoom" on a line of its own, ended by CR LF.
    EXPECT_EQ(bytes.substr(0, 8), "\"Zoom\"\r\n");
    // Text record: keyword, insertion x and y, rotation, factor, height, quoted font, quoted text
    // with its inner quotes doubled, then colour.
    EXPECT_NE(bytes.find("\"Text\",3,4,90,1,2.5,\"Arial Black\",\"\xD8 12, \"\"H7\"\"\",99\r\n"), std::string::npos);

    Context ctx;
    Line back_view;
    std::vector<Dessin> in;
    Lire_Geo(ctx, back_view, in, path);
    expect_same_point(back_view.start, view.start);
    expect_same_point(back_view.end, view.end);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[1].name, "BOLT, M8");
    const Dessin& a = out[0];
    const Dessin& b = in[0];
    EXPECT_EQ(b.name, "0");
    // Equal counts first, so that index 0 of each kind exists in b for the checks below.
    ASSERT_EQ(b.entity_count(), a.entity_count());
    expect_same_point(b.points[0], a.points[0]);
    expect_same_style(b.points[0].attributes, a.points[0].attributes);
    expect_same_point(b.lines[0].start, a.lines[0].start);
    expect_same_point(b.lines[0].end, a.lines[0].end);
    expect_same_style(b.lines[0].attributes, a.lines[0].attributes);
    expect_same_point(b.arcs[0].centre, a.arcs[0].centre);
    EXPECT_EQ(b.arcs[0].radius, a.arcs[0].radius);
    EXPECT_EQ(b.arcs[0].start_angle, a.arcs[0].start_angle);
    EXPECT_EQ(b.arcs[0].end_angle, a.arcs[0].end_angle);
    expect_same_point(b.ellipses[0].co_vertex, a.ellipses[0].co_vertex);
    EXPECT_EQ(b.ellipses[0].end_angle, a.ellipses[0].end_angle);
    // segments is never set in every_kind, so its default value must also survive the round trip.
    EXPECT_EQ(b.ellipses[0].segments, a.ellipses[0].segments);
    ASSERT_EQ(b.splines[0].points.size(), 4u);
    expect_same_point(b.splines[0].points[3], a.splines[0].points[3]);
    ASSERT_EQ(b.polylines[0].vertices.size(), 3u);
    expect_same_point(b.polylines[0].vertices[2], a.polylines[0].vertices[2]);
    expect_same_style(b.polylines[0].attributes, a.polylines[0].attributes);
    expect_same_point(b.faces[0].corners[2], a.faces[0].corners[2]);
    EXPECT_EQ(b.texts[0].text, a.texts[0].text);
    EXPECT_EQ(b.texts[0].attributes.font, "Arial Black");
    EXPECT_EQ(b.texts[0].height, 2.5f);
    EXPECT_EQ(b.texts[0].attributes.colour, 99u);
    EXPECT_EQ(b.inserts[0].block, "BOLT, M8");
    EXPECT_EQ(b.inserts[0].scale_y, -1);
    EXPECT_EQ(b.inserts[0].rotation, 45);
    EXPECT_EQ(in[1].lines.size(), 1u);

    // Written again over itself: the file is replaced whole; a folder that does not exist leaves
    // nothing behind.
    Sauver_Geo(view, {}, path);
    EXPECT_EQ(read_file(path), "\"Zoom\"\r\n-1,-2,30,40\r\n");
    // Writing into a folder that does not exist throws FileError.
    EXPECT_THROW(Sauver_Geo(view, out, dir / "missing" / "x.geo"), FileError);
}

TEST(GeoFile, RecordsInAnyOrderAndUnknownKeywordsSkipped) {
    Context ctx;
    Line view;
    // d starts with five drawings but ends with three, because the highest header index in the
    // text is 2.
    std::vector<Dessin> d(5);
    // A Line before any header goes to drawing 0, a "GEO" header names a drawing and picks it by
    // index for the records after it, and "Layer" is skipped; "first" then names drawing 0, and
    // the Arc joins the Line there.
    read_geo_text(ctx,
                  "\"Line\",0,0,1,1,0,0,1\n"
                  "\"GEO\",\"second\",2\n\"Point\",7,8,0,0,1\n\"Layer\",\"x\"\n"
                  "\"GEO\",\"first\",0\n\"Arc\",0,0,1,0,360,0,0,1\n",
                  "order.geo", view, d);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].name, "first");
    EXPECT_EQ(d[0].lines.size(), 1u);  // before any header: drawing 0
    EXPECT_EQ(d[0].arcs.size(), 1u);
    EXPECT_EQ(d[1].entity_count(), 0u);
    EXPECT_EQ(d[2].name, "second");
    EXPECT_EQ(d[2].points.size(), 1u);
}

TEST(GeoFile, RecordsCutShortStopTheReadWithTheirLine) {
    struct Case {
        const char* name;
        const char* text;
        long line;
        std::size_t lines_kept;
    };
    // Each case gives the text, the line that the ReadError must report and how many lines drawing
    // 0 still holds from the records read before the fault.
    const Case cases[] = {
        {"polyline with fewer vertices than it says", "\"Line\",0,0,1,1,0,0,1\n\"PolyLine\",5,0,0,1\n1,1\n2,2\n", 2, 1},
        {"polyline asking for more vertices than the file has lines", "\"PolyLine\",999999999,0,0,1\n1,1\n", 1, 0},
        {"polyline vertex line cut", "\"PolyLine\",1,0,0,1\n1,1\n\n\n", 3, 0},
        {"line with too few fields", "\"Line\",0,0,1,1,0,0,1\n\"Line\",0,0\n", 2, 1},
        {"drawing index past the file", "\"GEO\",\"x\",100000000\n", 1, 0},
        {"negative drawing index", "\"GEO\",\"x\",-1\n", 1, 0},
        {"view without its line", "\"Zoom\"", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Context ctx;
        Line view;
        std::vector<Dessin> d;
        try {
            read_geo_text(ctx, c.text, "cut.geo", view, d);
            ADD_FAILURE() << "read whole";
        } catch (const ReadError& e) {
            // Every cut-short case reports the same message number, 8710.
            EXPECT_EQ(e.message(), 8710);
            EXPECT_EQ(e.line(), c.line);
        }
        // When the fault comes before any drawing exists, d stays empty; otherwise the line read
        // earlier is kept.
        EXPECT_EQ(d.empty() ? 0u : d[0].lines.size(), c.lines_kept);
    }
    Context ctx;
    Line view;
    std::vector<Dessin> d;
    // A file that cannot be opened for reading throws ReadError, where a failed write threw
    // FileError.
    EXPECT_THROW(Lire_Geo(ctx, view, d, "/nonexistent/drawing.geo"), ReadError);
}

}  // namespace
}  // namespace kestrel::drafting
