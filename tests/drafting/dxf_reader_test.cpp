// The DXF reader on small drawings written inline: what each entity kind becomes, the layer table,
// blocks, and the files that must give a clear message or a bounded result.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "drafting/dxf_reader.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel::drafting {
namespace {

// Group codes and values separated by '|', one a line.
std::string lines(std::string_view pairs) {
    std::string out;
    for (const char c : pairs) out += c == '|' ? '\n' : c;
    return out + "\n";
}

std::string entities(std::string_view pairs) {
    return lines("0|SECTION|2|ENTITIES|" + std::string(pairs) + "|0|ENDSEC|0|EOF");
}

struct Read {
    std::vector<Dessin> drawings;
    std::vector<Calque> layers;
    DxfFileInfo info;
};

Read read(Context& ctx, const std::string& text) {
    Read r;
    r.info = read_dxf_memory(ctx, text, "test.dxf", r.drawings, r.layers, [](const std::string&) { return true; });
    return r;
}

Read read(const std::string& text) {
    Context ctx;
    return read(ctx, text);
}

struct EntityCase {
    const char* name;
    const char* pairs;
    std::function<void(const Dessin&)> check;
};

TEST(DxfReader, EachEntityKindBecomesItsDrawingEntity) {
    const std::vector<EntityCase> cases = {
        {"line", "0|LINE|8|0|10|1|20|2|30|9|11|3.5|21|-4",
         [](const Dessin& d) {
             ASSERT_EQ(d.lines.size(), 1u);
             EXPECT_EQ(d.lines[0].start.X, 1);
             EXPECT_EQ(d.lines[0].start.Y, 2);
             EXPECT_EQ(d.lines[0].end.X, 3.5f);
             EXPECT_EQ(d.lines[0].end.Y, -4);
         }},
        {"circle of radius 10 is an arc from 0 to 360", "0|CIRCLE|8|0|10|5|20|6|40|10",
         [](const Dessin& d) {
             ASSERT_EQ(d.arcs.size(), 1u);
             EXPECT_EQ(d.arcs[0].radius, 10);
             EXPECT_EQ(d.arcs[0].start_angle, 0);
             EXPECT_EQ(d.arcs[0].end_angle, 360);
             EXPECT_EQ(d.arcs[0].centre.X, 5);
         }},
        {"arc", "0|ARC|10|1|20|1|40|2|50|30|51|120",
         [](const Dessin& d) {
             ASSERT_EQ(d.arcs.size(), 1u);
             EXPECT_EQ(d.arcs[0].start_angle, 30);
             EXPECT_EQ(d.arcs[0].end_angle, 120);
         }},
        // Drawn from below (extrusion 0, 0, -1): X changes sign and the arc turns the other way, so
        // 30..120 seen from below is 60..150 seen from above.
        {"arc seen from below", "0|ARC|10|4|20|1|40|2|50|30|51|120|210|0|220|0|230|-1",
         [](const Dessin& d) {
             ASSERT_EQ(d.arcs.size(), 1u);
             EXPECT_EQ(d.arcs[0].centre.X, -4);
             EXPECT_EQ(d.arcs[0].start_angle, 60);
             EXPECT_EQ(d.arcs[0].end_angle, 150);
         }},
        {"ellipse of ratio 1 has both foci on its centre",
         "0|ELLIPSE|10|3|20|4|11|5|21|0|40|1|41|0|42|3.14159265358979",
         [](const Dessin& d) {
             ASSERT_EQ(d.ellipses.size(), 1u);
             const Ellipse& e = d.ellipses[0];
             EXPECT_NEAR(e.focus1.X, 3, 1e-6);
             EXPECT_NEAR(e.focus2.X, 3, 1e-6);
             EXPECT_NEAR(e.focus1.Y, 4, 1e-6);
             EXPECT_NEAR(e.co_vertex.X, 3, 1e-5);
             EXPECT_NEAR(e.co_vertex.Y, 9, 1e-5);
             EXPECT_NEAR(e.end_angle, 180, 1e-4);
             EXPECT_EQ(e.segments, 32);
         }},
        // a = 10, b = 6: c = 8 along the major axis (here Y), the co-vertex 6 to its left.
        {"ellipse foci and co-vertex", "0|ELLIPSE|10|0|20|0|11|0|21|10|40|0.6",
         [](const Dessin& d) {
             ASSERT_EQ(d.ellipses.size(), 1u);
             const Ellipse& e = d.ellipses[0];
             EXPECT_NEAR(e.focus1.Y, -8, 1e-5);
             EXPECT_NEAR(e.focus2.Y, 8, 1e-5);
             EXPECT_NEAR(e.co_vertex.X, -6, 1e-5);
             EXPECT_NEAR(e.co_vertex.Y, 0, 1e-5);
         }},
        {"polyline with its vertices",
         "0|POLYLINE|8|0|66|1|0|VERTEX|10|0|20|0|0|VERTEX|10|5|20|0|0|VERTEX|10|5|20|5|0|SEQEND",
         [](const Dessin& d) {
             ASSERT_EQ(d.polylines.size(), 1u);
             ASSERT_EQ(d.polylines[0].vertices.size(), 3u);
             EXPECT_EQ(d.polylines[0].vertices[2].Y, 5);
         }},
        {"closed polyline comes back to its first vertex",
         "0|POLYLINE|70|1|0|VERTEX|10|0|20|0|0|VERTEX|10|5|20|0|0|VERTEX|10|5|20|5|0|SEQEND",
         [](const Dessin& d) {
             ASSERT_EQ(d.polylines.size(), 1u);
             ASSERT_EQ(d.polylines[0].vertices.size(), 4u);
             EXPECT_EQ(d.polylines[0].vertices[3].X, 0);
         }},
        // No SEQEND: the polyline ends at the next entity, which is read for itself.
        {"polyline without SEQEND", "0|POLYLINE|0|VERTEX|10|1|20|1|0|VERTEX|10|2|20|2|0|LINE|10|7|20|7|11|8|21|8",
         [](const Dessin& d) {
             ASSERT_EQ(d.polylines.size(), 1u);
             EXPECT_EQ(d.polylines[0].vertices.size(), 2u);
             ASSERT_EQ(d.lines.size(), 1u);
             EXPECT_EQ(d.lines[0].start.X, 7);
         }},
        {"vertex outside a polyline gives nothing", "0|VERTEX|10|1|20|1|0|SEQEND",
         [](const Dessin& d) { EXPECT_EQ(d.entity_count(), 0u); }},
        // A square of side 10 whose top edge is a half circle bulging up (bulge 1 from (10,10) to (0,10)).
        {"lwpolyline bulge becomes an arc", "0|LWPOLYLINE|90|4|70|1|10|0|20|0|10|10|20|0|10|10|20|10|42|1|10|0|20|10",
         [](const Dessin& d) {
             ASSERT_EQ(d.arcs.size(), 1u);
             const Arc& a = d.arcs[0];
             EXPECT_NEAR(a.centre.X, 5, 1e-5);
             EXPECT_NEAR(a.centre.Y, 10, 1e-5);
             EXPECT_NEAR(a.radius, 5, 1e-5);
             EXPECT_NEAR(a.start_angle, 0, 1e-4);
             EXPECT_NEAR(a.end_angle, 180, 1e-4);
             // The straight runs: (0,0)-(10,0)-(10,10) before the arc, (0,10)-(0,0) closing after it.
             ASSERT_EQ(d.polylines.size(), 2u);
             EXPECT_EQ(d.polylines[0].vertices.size(), 3u);
             EXPECT_EQ(d.polylines[1].vertices.back().Y, 0);
         }},
        // Bulge -1 from (0,0) to (10,0): clockwise, so the arc runs counter-clockwise from the end.
        {"negative bulge turns clockwise", "0|LWPOLYLINE|90|2|10|0|20|0|42|-1|10|10|20|0",
         [](const Dessin& d) {
             ASSERT_EQ(d.arcs.size(), 1u);
             EXPECT_NEAR(d.arcs[0].centre.X, 5, 1e-5);
             EXPECT_NEAR(std::fmod(d.arcs[0].start_angle + 360, 360), 0, 1e-4);
             EXPECT_NEAR(d.arcs[0].end_angle, 180, 1e-4);
             EXPECT_TRUE(d.polylines.empty());
         }},
        {"spline knots are whole numbers and the control points are its points",
         "0|SPLINE|70|8|71|3|72|7|73|4|74|0|40|0|40|0|40|0|40|0.5|40|1|40|1|40|1|10|0|20|0|30|0|10|1|20|2|30|0|10|3|20|"
         "2|30|1|10|4|20|0|30|0",
         [](const Dessin& d) {
             ASSERT_EQ(d.splines.size(), 1u);
             const Spline& s = d.splines[0];
             EXPECT_EQ(s.degree, 3);
             EXPECT_EQ(s.knot_count, 7);
             ASSERT_EQ(s.knots.size(), 7u);
             for (const auto k : s.knots) EXPECT_TRUE(k == 0 || k == 1) << k;
             ASSERT_EQ(s.points.size(), 4u);
             EXPECT_EQ(s.points[2].Z, 1);
             EXPECT_EQ(s.fit_count, 0);
         }},
        {"spline with fit points keeps them", "0|SPLINE|71|3|73|0|74|3|11|0|21|0|11|5|21|5|11|10|21|0",
         [](const Dessin& d) {
             ASSERT_EQ(d.splines.size(), 1u);
             EXPECT_EQ(d.splines[0].points.size(), 3u);
             EXPECT_EQ(Tessellation_Spline(d.splines[0]).size(), 20u);
         }},
        {"lower-case text is taken upper-case, so %%c is a diameter",
         "0|TEXT|10|1|20|2|40|3.5|50|90|1|%%c25 h7 %%p0.1 45%%d",
         [](const Dessin& d) {
             ASSERT_EQ(d.texts.size(), 1u);
             EXPECT_EQ(d.texts[0].text,
                       "\xC3\x98"
                       "25 H7 \xC2\xB1"
                       "0.1 45\xC2\xB0");
             EXPECT_EQ(d.texts[0].height, 3.5f);
             EXPECT_EQ(d.texts[0].rotation, 90);
             EXPECT_EQ(d.texts[0].factor, 1);
         }},
        {"mtext keeps what follows its formatting prefix", "0|MTEXT|10|1|20|2|1|\\A1;twelve",
         [](const Dessin& d) {
             ASSERT_EQ(d.texts.size(), 1u);
             EXPECT_EQ(d.texts[0].text, "TWELVE");
         }},
        {"mtext without a prefix keeps its whole text, pieces first", "0|MTEXT|3|AB|1|CD",
         [](const Dessin& d) {
             ASSERT_EQ(d.texts.size(), 1u);
             EXPECT_EQ(d.texts[0].text, "ABCD");
         }},
        {"insert", "0|INSERT|2|bolt|10|5|20|6|41|2|42|3|50|45",
         [](const Dessin& d) {
             ASSERT_EQ(d.inserts.size(), 1u);
             EXPECT_EQ(d.inserts[0].block, "BOLT");
             EXPECT_EQ(d.inserts[0].scale_y, 3);
             EXPECT_EQ(d.inserts[0].rotation, 45);
         }},
        {"dimension is an insert of its block", "0|DIMENSION|2|*D1|10|5|20|6",
         [](const Dessin& d) {
             ASSERT_EQ(d.inserts.size(), 1u);
             EXPECT_EQ(d.inserts[0].block, "*D1");
             EXPECT_EQ(d.inserts[0].insertion.X, 0);
         }},
        {"a value that is not a number reads as missing", "0|LINE|10|abc|20|2|11|3|21|4",
         [](const Dessin& d) {
             ASSERT_EQ(d.lines.size(), 1u);
             EXPECT_EQ(d.lines[0].start.X, 0);
             EXPECT_EQ(d.lines[0].start.Y, 2);
         }},
        // Values past a million kilometres and flags past the int range are clamped: the arc a
        // bulge makes between such points stays finite.
        {"absurd values stay finite", "0|LWPOLYLINE|70|1e30|10|0|20|1e300|42|1e-200|10|-1e300|20|5|42|0.5|10|3|20|3",
         [](const Dessin& d) {
             ASSERT_EQ(d.arcs.size(), 1u);
             EXPECT_TRUE(std::isfinite(d.arcs[0].radius) && std::isfinite(d.arcs[0].start_angle));
             EXPECT_TRUE(std::isfinite(d.arcs[0].centre.X) && std::isfinite(d.arcs[0].centre.Y));
             ASSERT_FALSE(d.polylines.empty());
             EXPECT_EQ(d.polylines[0].vertices[0].Y, static_cast<float>(kMaxDxfValue));
         }},
        // Inside an entity the reader kept (a hatch), a value that reads "LINE" is no entity.
        {"kind names inside other entities are values", "0|HATCH|2|LINE|0|LINE|10|1|20|1|11|2|21|2",
         [](const Dessin& d) { EXPECT_EQ(d.lines.size(), 1u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = read(entities(c.pairs));
        ASSERT_EQ(r.drawings.size(), 1u);
        c.check(r.drawings[0]);
    }
}

// A layer table as R12 writes it, and a record as later versions write it, whose owner handle
// is "2": taken by line text, that value would be the name's code.
TEST(DxfReader, LayerTable) {
    const std::string text = lines(
        "0|SECTION|2|HEADER|9|$ACADVER|1|AC1015|0|ENDSEC|"
        "0|SECTION|2|TABLES|0|TABLE|2|LAYER|70|4|"
        "0|LAYER|2|contour|70|0|62|1|6|CONTINUOUS|"
        "0|LAYER|2|contour|70|1|62|3|6|DASHED|"
        "0|LAYER|2|hidden|70|4|62|-5|6|CENTER|"
        "0|LAYER|5|10|330|2|100|AcDbSymbolTableRecord|100|AcDbLayerTableRecord|2|SK1|70|5|62|7|6|2|"
        "0|ENDTAB|0|ENDSEC|"
        "0|SECTION|2|ENTITIES|0|LINE|8|hidden|10|0|20|0|11|1|21|1|0|LINE|8|nowhere|10|0|20|0|11|1|21|1|0|ENDSEC|0|EOF");
    const Read r = read(text);
    EXPECT_EQ(r.info.version, "AC1015");
    ASSERT_EQ(r.layers.size(), 3u);
    // The first of two layers of one name stands.
    EXPECT_EQ(r.layers[0].layer, "CONTOUR");
    EXPECT_EQ(r.layers[0].colour, rgb(255, 0, 0));
    EXPECT_FALSE(r.layers[0].frozen);
    EXPECT_EQ(r.layers[0].font, "Arial Black");
    EXPECT_EQ(r.layers[0].width, 1);
    // Colour -5: off, drawn blue; flag 4 locked; CENTER is dash-dot.
    EXPECT_EQ(r.layers[1].layer, "HIDDEN");
    EXPECT_TRUE(r.layers[1].off);
    EXPECT_EQ(r.layers[1].colour, rgb(0, 0, 255));
    EXPECT_TRUE(r.layers[1].locked);
    EXPECT_EQ(r.layers[1].line_type, 3);
    EXPECT_EQ(r.layers[2].layer, "SK1");
    EXPECT_TRUE(r.layers[2].frozen && r.layers[2].locked);
    EXPECT_EQ(r.layers[2].line_type, 2);
    // Entities take their layer's attributes; one on a layer the table lacks keeps only its name.
    ASSERT_EQ(r.drawings[0].lines.size(), 2u);
    EXPECT_TRUE(r.drawings[0].lines[0].attributes.off);
    EXPECT_EQ(r.drawings[0].lines[0].attributes.layer, "HIDDEN");
    EXPECT_EQ(r.drawings[0].lines[1].attributes.layer, "NOWHERE");
    EXPECT_EQ(r.drawings[0].lines[1].attributes.colour, 0u);
}

TEST(DxfReader, BlocksBecomeDrawingsInFileOrderWithTheirCaptions) {
    const std::string text = lines(
        "0|SECTION|2|BLOCKS|"
        "0|BLOCK|8|0|2|first|70|0|10|0|20|0|0|LINE|10|0|20|0|11|1|21|0|0|ENDBLK|"
        "0|BLOCK|8|0|2|second|70|0|10|100|20|50|0|POINT|10|101|20|52|0|ENDBLK|"
        "0|ENDSEC|0|SECTION|2|ENTITIES|0|INSERT|2|SECOND|10|0|20|0|0|ENDSEC|0|EOF");
    Context ctx;
    std::vector<std::string> captions;
    Read r;
    read_dxf_memory(ctx, text, "b.dxf", r.drawings, r.layers, [&](const std::string& c) {
        captions.push_back(c);
        return true;
    });
    ASSERT_EQ(r.drawings.size(), 3u);
    EXPECT_EQ(r.drawings[0].name, "0");
    EXPECT_EQ(r.drawings[1].name, "FIRST");
    EXPECT_EQ(r.drawings[1].lines.size(), 1u);
    EXPECT_EQ(r.drawings[2].name, "SECOND");
    // Block entities are kept relative to the block's base point.
    ASSERT_EQ(r.drawings[2].points.size(), 1u);
    EXPECT_EQ(r.drawings[2].points[0].X, 1);
    EXPECT_EQ(r.drawings[2].points[0].Y, 2);
    EXPECT_EQ(captions, (std::vector<std::string>{"Importing Block FIRST", "Importing Block SECOND", "Importing PV"}));

    // A progress callback that answers false stops the read and leaves the drawings as they were.
    std::vector<Dessin> kept(2);
    std::vector<Calque> layers;
    EXPECT_THROW(read_dxf_memory(ctx, text, "b.dxf", kept, layers,
                                 [](const std::string& c) { return c.find("SECOND") == std::string::npos; }),
                 UserCancelled);
    EXPECT_EQ(kept.size(), 2u);
    // Without a callback the window is told and a stop request stops the read.
    testing::RecordingUi ui;
    Context windowed(ui);
    windowed.Demande_Arret = true;
    EXPECT_THROW(read_dxf_memory(windowed, text, "b.dxf", kept, layers), UserCancelled);
    EXPECT_EQ(ui.progress_texts.size(), 1u);
}

TEST(DxfReader, FilesThatAreNotWholeReadWhatTheyHold) {
    // Without header, tables or blocks, a bare entity section still reads.
    EXPECT_EQ(read(lines("0|SECTION|2|ENTITIES|0|LINE|10|0|20|0|11|1|21|1|0|ENDSEC")).drawings[0].lines.size(), 1u);
    // An empty file: one empty drawing, no layer.
    const Read empty = read("");
    ASSERT_EQ(empty.drawings.size(), 1u);
    EXPECT_EQ(empty.drawings[0].entity_count(), 0u);
    EXPECT_TRUE(empty.layers.empty());
    EXPECT_TRUE(empty.info.version.empty());

    // Cut inside the entities, and a group code with no value at the very end: what came before
    // is kept and the cut section is logged.
    Context ctx;
    const Read cut =
        read(ctx, lines("0|SECTION|2|ENTITIES|0|LINE|10|0|20|0|11|1|21|1|0|CIRCLE|10|0|20|0|40|3|0|LINE|10"));
    EXPECT_EQ(cut.drawings[0].lines.size(), 2u);
    EXPECT_EQ(cut.drawings[0].arcs.size(), 1u);
    ASSERT_EQ(ctx.message_log.lines().size(), 1u);
    EXPECT_NE(ctx.message_log.lines()[0].text.find("ENTITIES"), std::string::npos);

    // A block without ENDBLK ends with its section; the model space after it still reads.
    const Read open_block =
        read(lines("0|SECTION|2|BLOCKS|0|BLOCK|2|A|0|LINE|10|0|20|0|11|1|21|1|0|ENDSEC|0|SECTION|2|ENTITIES|0|POINT|10|"
                   "1|20|1|0|ENDSEC"));
    ASSERT_EQ(open_block.drawings.size(), 2u);
    EXPECT_EQ(open_block.drawings[1].lines.size(), 1u);
    EXPECT_EQ(open_block.drawings[0].points.size(), 1u);
}

TEST(DxfReader, RefusesWhatItCannotReadWithAClearMessage) {
    Context ctx;
    std::vector<Dessin> d;
    std::vector<Calque> layers;
    // Binary DXF: the sentinel, then binary group codes.
    const std::string binary = std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string("\0\x02SECTION\0", 10);
    try {
        read_dxf_memory(ctx, binary, "bin.dxf", d, layers);
        FAIL() << "binary DXF read";
    } catch (const ReadError& e) {
        EXPECT_EQ(e.message(), 8702);
        EXPECT_NE(e.description().find("bin.dxf"), std::string::npos);
    }
    EXPECT_THROW(Lire_DXF(ctx, "/nonexistent/part.dxf", d, layers), ReadError);
    // An empty name reads nothing and changes nothing.
    d.resize(3);
    EXPECT_NO_THROW(Lire_DXF(ctx, "", d, layers));
    EXPECT_EQ(d.size(), 3u);
}

// More entities than the reader keeps: refused once past the limit, not allocated without bound.
TEST(DxfReader, TooManyEntitiesAreRefused) {
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    text.reserve(text.size() + (kMaxDxfItems + 1) * 8 + 32);
    for (std::size_t i = 0; i <= kMaxDxfItems; ++i) text += "0\nPOINT\n";
    text += "0\nENDSEC\n";
    Context ctx;
    std::vector<Dessin> d;
    std::vector<Calque> layers;
    try {
        read_dxf_memory(ctx, text, "many.dxf", d, layers, [](const std::string&) { return true; });
        FAIL() << "read past the limit";
    } catch (const ReadError& e) {
        EXPECT_EQ(e.message(), 8703);
    }
    EXPECT_TRUE(d.empty());
}

TEST(DxfReader, SplinePointsAreBounded) {
    std::string pairs = "0|SPLINE|71|3|73|32767";
    for (std::size_t i = 0; i < kMaxSplinePoints + 5; ++i) pairs += "|10|" + std::to_string(i) + "|20|1";
    Context ctx;
    const Read r = read(ctx, entities(pairs));
    ASSERT_EQ(r.drawings[0].splines.size(), 1u);
    EXPECT_EQ(r.drawings[0].splines[0].points.size(), kMaxSplinePoints);
    EXPECT_EQ(ctx.message_log.lines().size(), 1u);
}

TEST(DxfReader, CodesColoursAndLineTypes) {
    EXPECT_EQ(Texte_DXF("\\U+22052"),
              "\xC3\x98"
              "2");
    EXPECT_EQ(Texte_DXF("100%"), "100%");
    EXPECT_EQ(Texte_DXF("%%"), "%%");
    const std::pair<const char*, int> types[] = {
        {"continuous", 0}, {"DASHED", 1}, {"DOT", 2},   {"DASHDOT", 3}, {"Center", 3},
        {"DASHDOTDOT", 4}, {"HIDDEN", 5}, {"SOLID", 6}, {"BORDER", 0},  {"", 0}};
    for (const auto& [name, n] : types) EXPECT_EQ(Type_Ligne(name), n) << name;
    const std::pair<int, std::uint32_t> colours[] = {{1, rgb(255, 0, 0)},
                                                     {2, rgb(255, 255, 0)},
                                                     {3, rgb(0, 255, 0)},
                                                     {4, rgb(0, 255, 255)},
                                                     {5, rgb(0, 0, 255)},
                                                     {6, rgb(255, 0, 255)},
                                                     {8, rgb(128, 128, 128)},
                                                     {9, rgb(192, 192, 192)},
                                                     {34, rgb(128, 0, 0)},
                                                     {38, rgb(128, 128, 0)},
                                                     {42, rgb(0, 128, 0)},
                                                     {45, rgb(0, 128, 128)},
                                                     {50, rgb(0, 0, 128)},
                                                     {55, rgb(128, 0, 128)},
                                                     {7, 0u},
                                                     {256, 0u}};
    for (const auto& [n, c] : colours) EXPECT_EQ(Couleur_DXF(n), c) << n;
    EXPECT_EQ(strip_mtext_prefix("\\A1;\\fArial|b0|i0;Text"), "Text");
    EXPECT_EQ(strip_mtext_prefix("\\PNext; line"), "\\PNext; line");
}

}  // namespace
}  // namespace kestrel::drafting
