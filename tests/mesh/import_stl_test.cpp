#include "mesh/import_stl.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include "base/catalogue.h"
#include "base/message_log.h"
#include "mesh/decomposition.h"
#include "session/app_state.h"
#include "support/hierarchy_checks.h"
#include "support/recording_ui.h"
#include "support/stl_fixtures.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using testing::binary_stl;
using testing::cube;
using testing::stl_ascii;
using testing::write_file;

class ImportStl : public ::testing::Test {
protected:
    ImportStl() : app(ui) {
        app.user_settings.MYLangId = kLanguageFrench;
        app.catalogue = Charger_Catalogue(kLanguageFrench);
    }
    std::string path(const std::string& name, std::string_view bytes) {
        const auto p = dir / name;
        write_file(p, bytes);
        return p.string();
    }
    std::vector<std::string> log() const {
        std::vector<std::string> r;
        for (const auto& l : app.message_log.lines()) r.push_back(l.text);
        return r;
    }
    bool log_contains(const std::string& text, LogKind type) const {
        for (const auto& l : app.message_log.lines())
            if (l.text == text && l.type == type) return true;
        return false;
    }

    testing::TempDir dir;
    testing::RecordingUi ui;
    AppState app;
    Maillage m;
};

void expect_cube(const Maillage& m, const std::vector<testing::NormalFacet>& expected) {
    ASSERT_EQ(m.NbFacettes, static_cast<std::int32_t>(expected.size()));
    ASSERT_EQ(m.NbVertex, 3 * m.NbFacettes);
    ASSERT_EQ(m.Normales.size(), expected.size() + 1);
    ASSERT_EQ(m.Vertex.size(), 3 * expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m.Normales[i], expected[i].normal_vector) << "facet " << i;
        EXPECT_EQ(m.Vertex[3 * i], expected[i].f.P1) << "facet " << i;
        EXPECT_EQ(m.Vertex[3 * i + 1], expected[i].f.P2) << "facet " << i;
        EXPECT_EQ(m.Vertex[3 * i + 2], expected[i].f.P3) << "facet " << i;
    }
    EXPECT_EQ(m.Normales.back(), Vecteur3D{});
    EXPECT_EQ(m.Vertex.back(), Vecteur3D{});
}

TEST(StlForm, BinaryWhenTheLengthMatchesTheCount) {
    struct Case {
        std::uint64_t size;
        std::uint32_t n;
        bool binary;
    };
    for (const Case c : {Case{84, 0, true}, Case{134, 1, true}, Case{684, 12, true}, Case{683, 12, false},
                         Case{685, 12, false}, Case{84, 1, false},
                         // 84 + 50 × 4294967295 does not wrap around in 32 bits.
                         Case{84 + 50ull * 4294967295ull, 4294967295u, true}, Case{34, 4294967295u, false}}) {
        SCOPED_TRACE(std::to_string(c.size) + " / " + std::to_string(c.n));
        EXPECT_EQ(is_binary_stl(c.size, c.n), c.binary);
    }
}

TEST_F(ImportStl, ReadsTheAsciiCubeWhateverTheLineEnds) {
    for (const std::string_view end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(end)));
        Maillage lu;
        const auto p = path("cube.stl", stl_ascii(cube(), "cube", end));
        EXPECT_FALSE(is_binary_stl_file(p));
        EXPECT_EQ(LireFichierSTL(app, p, lu), "cube");
        expect_cube(lu, cube());
    }
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(log_contains("CHARGEMENT DE : " + (dir / "cube.stl").string(), LogKind::Normal));
    EXPECT_TRUE(log_contains("Maillage de 12 Facettes", LogKind::Normal));
}

TEST_F(ImportStl, ReadsTheBinaryCube) {
    const auto p = path("cube.stl", binary_stl(cube({-5, 2.5, 0}, {0.25, 3, 1e6})));
    EXPECT_TRUE(is_binary_stl_file(p));
    EXPECT_EQ(LireFichierSTL(app, p, m), p);
    expect_cube(m, cube({-5, 2.5, 0}, {0.25, 3, 1e6}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(log(), (std::vector<std::string>{"CHARGEMENT FICHIER STL BIN " + p, "Maillage de 12 Facettes"}));
    EXPECT_EQ(app.message_log.lines()[0].type, LogKind::Information);
}

TEST_F(ImportStl, TheFormFollowsTheLengthNotTheHeader) {
    // A binary file whose header begins with "solid" is binary.
    const auto binary = path("solid_header.stl", binary_stl(cube(), "solid cube exported as binary"));
    EXPECT_EQ(LireFichierSTL(app, binary, m), binary);
    EXPECT_EQ(m.NbFacettes, 12);

    // An ASCII file whose length happens to equal 84 + 50 × (the 32-bit value at offset 80) is
    // binary: a one-facet text padded so that its bytes 80..83 read 1 and its length is 134.
    std::string text = "solid x\nfacet normal 0 0 1\nouter loop\nvertex 1 0 0\nvertex 0 1 0\nvertex 0 0 1\n";
    ASSERT_LE(text.size(), 80u);
    text.resize(80, ' ');
    text += std::string("\x01\x00\x00\x00", 4);
    text.resize(84 + 50, '\n');
    const auto ascii = path("lookalike.stl", text);
    Maillage lu;
    EXPECT_EQ(LireFichierSTL(app, ascii, lu), ascii);
    EXPECT_EQ(lu.NbFacettes, 1);

    // 84 bytes with a zero count: binary, no facet.
    Maillage empty;
    const auto p84 = path("empty.stl", binary_stl({}));
    EXPECT_EQ(LireFichierSTL(app, p84, empty), p84);
    EXPECT_EQ(empty.NbFacettes, 0);
    EXPECT_EQ(empty.NbVertex, 0);
    EXPECT_EQ(empty.Vertex.size(), 1u);
    EXPECT_EQ(log().back(), "Maillage de 0 Facettes");
}

TEST_F(ImportStl, BinaryNormalsAreMadeUnitAsciiOnesAreKept) {
    std::vector<testing::NormalFacet> f = {
        {{0, 0, 2}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {{0, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {{3, 4, 0}, {{0.1, 0.2, 0.3}, {1e-8, -7, 98765.4321}, {0, 1, 0}}},
    };
    const auto pb = path("b.stl", binary_stl(f, "", 0xBEEF));
    ASSERT_EQ(LireFichierSTL(app, pb, m), pb);
    EXPECT_EQ(m.Normales[0], (Vecteur3D{0, 0, 1}));
    EXPECT_EQ(m.Normales[1], (Vecteur3D{0, 0, 0}));
    EXPECT_DOUBLE_EQ(m.Normales[2].X, 0.6);
    EXPECT_DOUBLE_EQ(m.Normales[2].Y, 0.8);
    // Vertices are the file's floats widened, not the decimal values they came from.
    EXPECT_EQ(m.Vertex[6].X, static_cast<double>(0.1f));
    EXPECT_EQ(m.Vertex[7].Y, -7.0);
    EXPECT_EQ(m.Vertex[7].Z, static_cast<double>(98765.4321f));

    const auto pa = path("a.stl", stl_ascii(f));
    Maillage a;
    ASSERT_EQ(LireFichierSTL(app, pa, a), "cube");
    EXPECT_EQ(a.Normales[0], (Vecteur3D{0, 0, 2}));
    EXPECT_EQ(a.Normales[2], (Vecteur3D{3, 4, 0}));
    EXPECT_EQ(a.Vertex[6].X, 0.1);
}

TEST_F(ImportStl, SolidNameRule) {
    struct Case {
        std::string first;
        std::string name;
    };
    const Case cases[] = {
        {"solid cube", "cube"},
        {"solid", "solid"},
        {"solid ", "solid"},
        {"  solid\tmy part  ", "my part"},
        {"\tsolid \t  spaced   name \t", "spaced   name"},
        {"solid \"bwb\"", "\"bwb\""},
        {"exported solid 3", "solid 3"},
        {"endsolid", "endsolid"},
        {"solidworks part", "part"},
        // Windows-1252 bytes become UTF-8; valid UTF-8 stays as it is.
        {"solid pi\xE8"
         "ce",
         "pi\xC3\xA8"
         "ce"},
        {"solid pi\xC3\xA8"
         "ce",
         "pi\xC3\xA8"
         "ce"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Maillage lu;
        const std::string text = c.first +
                                 "\r\nfacet normal 0 0 1\nouter loop\nvertex 1 2 3\nvertex 4 5 6\n"
                                 "vertex 7 8 9\nendloop\nendfacet\nendsolid\n";
        EXPECT_EQ(read_stl_memory(app, text, "mem", lu), c.name);
        EXPECT_EQ(lu.NbFacettes, 1);
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ImportStl, CoordinateLines) {
    // A facet whose coordinates read out of bounds is left out afterwards (v is then unchecked).
    struct Case {
        std::string line;
        Vecteur3D v;
        bool gardee = true;
    };
    const Case cases[] = {
        {"vertex 1 2 3", {1, 2, 3}},
        {"   vertex   -1.5e+2  .25\t\t7E-3   ", {-150, 0.25, 0.007}},
        {"vertex\t1\t2\t3", {1, 2, 3}},
        {"vertex 1", {1, 0, 0}},
        {"vertex", {0, 0, 0}},
        {"vertex +4 -0 5.", {4, 0, 5}},
        // Decimal commas: each number stops at the comma.
        {"vertex 1,5 0 0", {1, 0, 0}},
        // Only the leading number of each word counts; words that start with no number read 0.
        {"vertex 12abc 3mm x", {0, 0, 0}},
        {"vertex 12abc 3mm 4", {12, 3, 4}},
        {"vertex nan inf 1e999", {0, 0, DBL_MAX}, false},
        {"vertex 1e-999 -1e999 0", {0, -DBL_MAX, 0}, false},
        {"vertex 1e-999 -1e6 0", {0, -1e6, 0}},
        {"vertex 1e 2e+ 3e-1", {1, 2, 0.3}},
        // The numbers follow the last "x" of the line.
        {"vertex 1 2 3 x 7 8 9", {7, 8, 9}},
        {"endloop", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"VERTEX 1 2 3", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Maillage lu;
        const std::string text =
            "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n" + c.line + "\nvertex 0 0 0\nendloop\nendfacet\n";
        ASSERT_EQ(read_stl_memory(app, text, "mem", lu), "t");
        ASSERT_EQ(lu.NbVertex, c.gardee ? 3 : 0);
        if (c.gardee) {
            EXPECT_EQ(lu.Vertex[1], c.v);
        }
    }
}

TEST_F(ImportStl, NormalLines) {
    struct Case {
        std::string line;
        Vecteur3D v;
    };
    const Case cases[] = {
        {"facet normal 0 0 1", {0, 0, 1}},
        {"  facet normal\t-1\t0\t0", {-1, 0, 0}},
        {"facet normal 1,5 0 0", {1, 0, 0}},
        {"facet normal 0.5 -0.25 2e1 extra", {0.5, -0.25, 20}},
        // The numbers follow the last "l" of the line.
        {"facet normal 1 2 3 label", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Maillage lu;
        const std::string text = "solid t\n" + c.line + "\nouter loop\nvertex 0 0 0\nvertex 0 0 0\nvertex 0 0 0\n";
        ASSERT_EQ(read_stl_memory(app, text, "mem", lu), "t");
        ASSERT_EQ(lu.NbFacettes, 1);
        EXPECT_EQ(lu.Normales[0], c.v);
    }
}

TEST_F(ImportStl, AsciiStructureFollowsTheKeywordsOnly) {
    struct Case {
        std::string name;
        std::string corps;
        std::int32_t facets;
        std::int32_t sommets;
    };
    const Case cases[] = {
        // Keywords are matched case-sensitively: an upper-case file has no facet.
        {"upper case keywords", "FACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 1 1 1\nVERTEX 1 1 1\nVERTEX 1 1 1\n", 0, 0},
        // Blank lines and unknown lines between facets are skipped.
        {"noise between facets",
         "\n\ncolor 1 2 3\nfacet normal 0 0 1\nouter loop\nvertex 1 1 1\nvertex 1 1 1\n"
         "vertex 1 1 1\nendloop\nendfacet\n\n\n",
         1, 3},
        // A loop without its facet line still adds three vertices; a facet line without its loop adds
        // a facet without vertices.
        {"loop without facet", "outer loop\nvertex 1 1 1\nvertex 1 1 1\nvertex 1 1 1\n", 0, 3},
        {"facet without loop", "facet normal 0 0 1\nendfacet\n", 1, 0},
        // The line after a facet line is only tested for the loop: a second facet line there is lost.
        {"facet line swallowed",
         "facet normal 0 0 1\nfacet normal 0 1 0\nouter loop\nvertex 1 1 1\nvertex 1 1 1\n"
         "vertex 1 1 1\n",
         1, 3},
        // A facet with a vertex missing takes "endloop" as its third vertex, (0, 0, 0).
        {"missing vertex",
         "facet normal 0 0 1\nouter loop\nvertex 1 1 1\nvertex 2 2 2\nendloop\nendfacet\n"
         "facet normal 0 0 1\nouter loop\nvertex 3 3 3\nvertex 4 4 4\nvertex 5 5 5\nendloop\n",
         2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Maillage lu;
        EXPECT_EQ(read_stl_memory(app, "solid s\n" + c.corps, "mem", lu), "s");
        EXPECT_EQ(lu.NbFacettes, c.facets);
        EXPECT_EQ(lu.NbVertex, c.sommets);
        EXPECT_EQ(lu.Normales.size(), static_cast<std::size_t>(c.facets) + 1);
        EXPECT_EQ(lu.Vertex.size(), static_cast<std::size_t>(c.sommets) + 1);
    }
    Maillage lu;
    read_stl_memory(app, "solid s\n" + cases[5].corps, "mem", lu);
    EXPECT_EQ(lu.Vertex[2], Vecteur3D{});
    EXPECT_EQ(lu.Vertex[3], (Vecteur3D{3, 3, 3}));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ImportStl, AsciiReadAppendsToTheMesh) {
    m = testing::mesh_of(cube());
    m.Vertex.back() = {7, 7, 7};  // an origin moved by a placement
    const auto p = path("one.stl", stl_ascii({cube({20, 20, 20}, {21, 21, 21})[3]}));
    ASSERT_EQ(ChargeFichierSTL(app, p, m, false), "cube");
    EXPECT_EQ(m.NbFacettes, 13);
    EXPECT_EQ(m.NbVertex, 39);
    EXPECT_EQ(m.Normales.size(), 14u);
    EXPECT_EQ(m.Vertex.size(), 40u);
    EXPECT_EQ(m.Vertex[36], cube({20, 20, 20}, {21, 21, 21})[3].f.P1);
    EXPECT_EQ(m.Vertex[35], cube()[11].f.P3);
    EXPECT_EQ(m.Vertex.back(), Vecteur3D{});
    // Not verbose: nothing logged.
    EXPECT_TRUE(app.message_log.lines().empty());
}

TEST_F(ImportStl, MissingFileIsLoggedAndChangesNothing) {
    m = testing::mesh_of(cube());
    const std::string p = (dir / "absent.stl").string();
    using Reader = std::string (*)(AppState&, std::string_view, Maillage&);
    const Reader lecteurs[] = {
        [](AppState& a, std::string_view c, Maillage& mm) { return LireFichierSTL(a, c, mm); },
        [](AppState& a, std::string_view c, Maillage& mm) { return ChargeFichierBin(a, c, mm, true); }};
    for (const Reader read : lecteurs) {
        app.message_log.clear();
        EXPECT_EQ(read(app, p, m), "");
        const auto& l = app.message_log.lines();
        ASSERT_EQ(l.size(), 3u);
        EXPECT_EQ(l[1].text, "ATTENTION FICHIER STL INEXISTANT !!!");
        EXPECT_EQ(l[1].type, LogKind::Error);
        EXPECT_EQ(l[2].text, p);
        EXPECT_EQ(l[2].type, LogKind::Normal);
    }
    EXPECT_EQ(m.NbFacettes, 12);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ImportStl, NotAnAsciiStl) {
    std::mt19937 rng(7);
    std::string bruit(4096, '\0');
    for (char& c : bruit) c = static_cast<char>(rng() % 256);
    bruit[0] = 'x';  // no "solid" can hide in the first line
    bruit[1] = '\n';

    // A binary file cut short is no longer binary, nor ASCII.
    std::string tronque = binary_stl(cube());
    tronque.pop_back();
    // A count of about 4 billion facets in a small file: the size test fails, nothing is allocated.
    std::string enorme = binary_stl(cube());
    enorme[80] = enorme[81] = enorme[82] = enorme[83] = '\xFF';

    struct Case {
        std::string name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"upper-case SOLID", "SOLID CUBE\nfacet normal 0 0 1\n"},
        {"solid on the second line", "\nsolid x\n"},
        {"garbage", bruit},
        {"truncated binary", tronque},
        {"count of 4 billion", enorme},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.boxes.clear();
        m = testing::mesh_of(cube());
        const auto p = path("bad.stl", c.bytes);
        EXPECT_EQ(LireFichierSTL(app, p, m), "");
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "Attention ne semble pas être un fichier STL ASCII Valide");
        EXPECT_EQ(ui.boxes[0].title, "");
        EXPECT_EQ(ui.boxes[0].buttons, MessageButtons::Ok);
        // The mesh keeps what it held.
        EXPECT_EQ(m.NbFacettes, 12);
        EXPECT_EQ(m.Vertex.size(), 37u);
    }
}

TEST_F(ImportStl, EndlessDevicesAreNotRead) {
    // /dev/zero opens like a file but never ends; only regular files are read.
    if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    EXPECT_EQ(LireFichierSTL(app, "/dev/zero", m), "");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "ERROR Subroutine ChargeFichierSTL in Module Import_STL");
    EXPECT_EQ(m.NbFacettes, 0);
}

TEST_F(ImportStl, BinarySizeMismatchShowsTheBinaryReadersBox) {
    m = testing::mesh_of(cube());
    std::string bytes = binary_stl(cube());
    bytes += "extra";
    for (const std::string& contenu : {bytes, std::string(40, 'x')}) {
        ui.boxes.clear();
        const auto p = path("bad.stl", contenu);
        EXPECT_EQ(ChargeFichierBin(app, p, m, true), "");
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].title, "ERROR Subroutine ChargeFichierBin in Module Import_STL");
        EXPECT_EQ(ui.boxes[0].text, "Erreur  (0) -Ce n'est pas un fichier STL binaire valide");
        EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Error);
    }
    EXPECT_EQ(m.NbFacettes, 12);
}

TEST_F(ImportStl, AsciiFileEndingInsideAFacetIsAnErrorAndLeavesTheMesh) {
    m = testing::mesh_of(cube());
    m.Vertex.back() = {7, 7, 7};
    const Maillage before = m;
    for (const std::string& end : {std::string("facet normal 0 0 1"), std::string("facet normal 0 0 1\nouter loop\n"
                                                                                  "vertex 1 2 3\nvertex 1 2 3")}) {
        SCOPED_TRACE(end);
        ui.boxes.clear();
        const auto p = path("cut.stl", stl_ascii(cube(), "cut") + end);
        EXPECT_EQ(LireFichierSTL(app, p, m), "");
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].title, "ERROR Subroutine ChargeFichierSTL in Module Import_STL");
        EXPECT_EQ(ui.boxes[0].text.rfind("Erreur  (62) -Input past end of file", 0), 0u) << ui.boxes[0].text;
        EXPECT_EQ(m.NbFacettes, before.NbFacettes);
        EXPECT_EQ(m.NbVertex, before.NbVertex);
        EXPECT_EQ(m.Normales, before.Normales);
        EXPECT_EQ(m.Vertex, before.Vertex);
    }
}

TEST_F(ImportStl, FiftyMegabyteLinesAreCutNotKept) {
    // A first line of 50 MB holding "solid", then one of 50 MB holding a facet line: read in one
    // pass with a bounded block, the name cut to its first kilobyte, and a facet whose loop never
    // comes.
    const std::size_t size = 50u << 20;
    std::string text = "solid ";
    text.append(size, 'n');
    text += "\nfacet normal 1 2 3";
    text.append(size, ' ');
    text += "\nouter loop\nvertex 1 2 3\nvertex 1 2 3\nvertex 1 2 3\n";
    const auto p = path("long.stl", text);
    const std::string name = LireFichierSTL(app, p, m);
    EXPECT_EQ(name, std::string(1024 - 6, 'n'));
    EXPECT_EQ(m.NbFacettes, 1);
    EXPECT_EQ(m.Normales[0], (Vecteur3D{1, 2, 3}));

    // One 50 MB line without a line end and without "solid": refused at once.
    Maillage another;
    const auto q = path("flat.stl", std::string(size, 'v'));
    EXPECT_EQ(LireFichierSTL(app, q, another), "");
    EXPECT_EQ(another.NbFacettes, 0);
}

TEST_F(ImportStl, LineEndsAcrossTheReadBlocksOfAFile) {
    // Files are read in 4 MB blocks: a CR LF or a lone CR may straddle two blocks. Put the end of
    // the first "outer loop" line -- an extra empty line there would shift the vertices -- on and
    // around the last byte of the first block, after a long blank line.
    const std::size_t block = std::size_t{4} << 20;
    for (const std::string_view end : {"\r\n", "\r"}) {
        for (int decalage = -2; decalage <= 2; ++decalage) {
            SCOPED_TRACE(std::to_string(end.size()) + " " + std::to_string(decalage));
            const std::string corps = stl_ascii(cube(), "cube", end);
            const std::size_t boucle = corps.find("outer loop") + std::string_view("outer loop").size();
            std::string text = "solid x" + std::string(end);
            // The byte where the loop line ends: the last of the block, moved by `decalage`.
            const std::size_t target = block - 1 + static_cast<std::size_t>(decalage + 2) - 2;
            text.append(target - boucle - end.size() - text.size(), ' ');
            text += end;
            ASSERT_EQ(text.size() + boucle, target);
            text += corps;
            Maillage file_path, memoire;
            EXPECT_EQ(LireFichierSTL(app, path("blocks.stl", text), file_path), "x");
            EXPECT_EQ(read_stl_memory(app, text, "mem", memoire), "x");
            expect_cube(file_path, cube());
            expect_cube(memoire, cube());
        }
    }
    EXPECT_TRUE(ui.boxes.empty());
}

// One facet far away used to make every box of the hierarchy overflow, so that the collision
// test saw no facet at all. Such facets are left out at the read, with a warning naming the file,
// and the rest of the mesh decomposes whole.
TEST_F(ImportStl, FacetsOutOfBoundsAreLeftOutWithAWarningAndTheRestDecomposes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct CaseRow {
        const char* name;
        Vecteur3D loin;
        bool binary;
    };
    const CaseRow cas[] = {
        {"1e308", {1e308, 0, 0}, false},
        {"1.7e308", {1.7e308, 0, 0}, false},
        {"-1e308", {0, -1e308, 0}, false},
        {"1e400 reads as the largest double", {0, 0, 1e300}, false},
        {"just beyond a kilometre", {1e6 + 1, 0, 0}, false},
        {"NaN in a binary file", {nan, 0, 0}, true},
        {"infinity in a binary file", {0, inf, 0}, true},
        {"largest float in a binary file", {3.4e38, 0, 0}, true},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        auto f = cube({0, 0, 10}, {10, 10, 50});
        f.push_back({{0, 0, 1}, {c.loin, {0, 1, 0}, {0, 0, 0}}});
        std::string bytes = c.binary ? binary_stl(f) : stl_ascii(f);
        if (std::string(c.name).find("1e400") != std::string::npos) {
            const auto p = bytes.find("1e+300");
            ASSERT_NE(p, std::string::npos);
            bytes.replace(p, 6, "1e400");
        }
        const auto p = path("loin.stl", bytes);
        clear_log(app);
        Vider_Maillage(m);
        ASSERT_FALSE(LireFichierSTL(app, p, m).empty());
        EXPECT_EQ(m.NbFacettes, 12);
        EXPECT_EQ(m.NbVertex, 36);
        bool averti = false;
        for (const auto& l : app.message_log.lines())
            averti = averti || (l.type == LogKind::Warning && l.text.find("1" + MyLoadResString(app, 8000) + p) == 0);
        EXPECT_TRUE(averti);

        Boites boxes;
        EXPECT_EQ(Decomposer_Maillage(app, app.mesh_statistics, m, boxes, "loin", 3), 0);
        testing::check_hierarchy(m, boxes, 3);
        EXPECT_EQ(boxes[0].DemiTailles[2], 25);
    }
}

// Facets out of bounds in a mesh made another way are not taken by the decomposition, which says
// how many it left out; the others still all reach a leaf.
TEST_F(ImportStl, DecompositionLeavesOutWhatIsOutOfBoundsAndLosesNothingElse) {
    Maillage mesh = testing::mesh_of(testing::cube({0, 0, 0}, {100, 80, 40}));
    const std::size_t n = static_cast<std::size_t>(mesh.NbFacettes);
    mesh.Vertex.insert(mesh.Vertex.begin() + static_cast<std::ptrdiff_t>(3 * n), {{1e308, 0, 0}, {0, 1, 0}, {0, 0, 0}});
    mesh.Normales.insert(mesh.Normales.begin() + static_cast<std::ptrdiff_t>(n), Vecteur3D{0, 0, 1});
    ++mesh.NbFacettes;
    mesh.NbVertex += 3;
    Boites boxes;
    EXPECT_EQ(Decomposer_Maillage(app, app.mesh_statistics, mesh, boxes, "mixte", 5), 1);
    testing::check_hierarchy(mesh, boxes, 5);
}

// A window whose event loop presses Stop at its n-th turn.
class StopAtTurn : public testing::RecordingUi {
public:
    StopAtTurn(AppState*& app, int tour) : app_(app), turn_(tour) {}
    void yield() override {
        RecordingUi::yield();
        if (yields == turn_) app_->Demande_Arret = true;
    }

private:
    AppState*& app_;
    int turn_;
};

TEST_F(ImportStl, BinaryReadReportsProgressAndStopsOnRequest) {
    std::vector<testing::NormalFacet> f;
    for (int i = 0; i < 2500; ++i) f.push_back({{0, 0, 1}, {{1.0 * i, 0, 0}, {1.0 * i, 1, 0}, {1.0 * i, 0, 1}}});
    const auto p = path("big.stl", binary_stl(f));

    // A full read: a progress line and a turn of the event loop every 1000 facets, one at the end.
    ASSERT_EQ(ChargeFichierBin(app, p, m, true), p);
    EXPECT_EQ(log(), (std::vector<std::string>{"CHARGEMENT FICHIER STL BIN " + p, "Lecture facette 1000",
                                               "Lecture facette 2000", "Maillage de 2500 Facettes"}));
    EXPECT_EQ(ui.yields, 3);
    EXPECT_EQ(m.Vertex[3 * 2499], (Vecteur3D{2499, 0, 0}));

    // Quiet: no line, the same turns.
    ui.yields = 0;
    app.message_log.clear();
    Maillage quiet;
    ASSERT_EQ(ChargeFichierBin(app, p, quiet, false), p);
    EXPECT_TRUE(app.message_log.lines().empty());
    EXPECT_EQ(ui.yields, 3);

    // Stop pressed during the second turn: the count stays, what was not read is zero.
    AppState* target = nullptr;
    StopAtTurn stop(target, 2);
    AppState app2(stop);
    app2.user_settings.MYLangId = kLanguageFrench;
    app2.catalogue = Charger_Catalogue(kLanguageFrench);
    target = &app2;
    Maillage cut;
    EXPECT_EQ(ChargeFichierBin(app2, p, cut, true), p);
    EXPECT_EQ(cut.NbFacettes, 2500);
    EXPECT_EQ(cut.NbVertex, 7500);
    ASSERT_EQ(cut.Vertex.size(), 7501u);
    EXPECT_EQ(cut.Vertex[3 * 1999], (Vecteur3D{1999, 0, 0}));
    EXPECT_EQ(cut.Vertex[3 * 2000], Vecteur3D{});
    EXPECT_EQ(cut.Vertex[3 * 2499], Vecteur3D{});
    EXPECT_EQ(cut.Normales[2000], Vecteur3D{});
    EXPECT_TRUE(app2.Demande_Arret);
    EXPECT_EQ(app2.message_log.lines().back().text, "Maillage de 2500 Facettes");

    // A stop left over from an earlier run does not cut a new read short, and is still there after.
    Maillage integer;
    app.Demande_Arret = true;
    ASSERT_EQ(ChargeFichierBin(app, p, integer, false), p);
    EXPECT_EQ(integer.Vertex[3 * 2499], (Vecteur3D{2499, 0, 0}));
    EXPECT_TRUE(app.Demande_Arret);
}

TEST_F(ImportStl, TooManyFacetsForThisProgramIsRefusedBeforeAllocating) {
    // Only the header and the size matter to the check: a sparse file of the right length.
    const auto p = dir / "huge.stl";
    std::string entete(80, '\0');
    testing::append_u32(entete, kMaxStlFacets + 1);
    write_file(p, entete);
    std::filesystem::resize_file(p, 84 + 50ull * (kMaxStlFacets + 1));
    m = testing::mesh_of(cube());
    EXPECT_EQ(LireFichierSTL(app, p.string(), m), "");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "ERROR Subroutine ChargeFichierBin in Module Import_STL");
    EXPECT_EQ(m.NbFacettes, 12);
}

TEST_F(ImportStl, RandomBytesNeverCrash) {
    // Mutations of both cube forms, read from memory: any answer, never a crash or an overrun.
    std::mt19937 rng(12345);
    const std::string sources[] = {stl_ascii(cube()), binary_stl(cube())};
    for (int essai = 0; essai < 400; ++essai) {
        std::string bytes = sources[essai % 2];
        const int mutations = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < mutations; ++k) {
            const std::size_t pos = rng() % (bytes.size() + 1);
            switch (rng() % 3) {
                case 0:
                    if (pos < bytes.size()) bytes[pos] = static_cast<char>(rng());
                    break;
                case 1: bytes.erase(pos, rng() % 64); break;
                case 2: bytes.insert(pos, std::string(rng() % 16, static_cast<char>(rng()))); break;
            }
        }
        Maillage lu;
        read_stl_memory(app, bytes, "mem", lu);
        EXPECT_EQ(lu.Normales.size(), static_cast<std::size_t>(lu.NbFacettes) + 1);
        EXPECT_EQ(lu.Vertex.size(), static_cast<std::size_t>(lu.NbVertex) + 1);
    }
}

}  // namespace
}  // namespace kestrel
