// Hostile and broken library files: the reader must keep what it can, say what it cut, and never
// crash, hang or allocate more than the file can hold.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "session/app_state.h"
#include "support/recording_ui.h"
#include "toollib/lecture_xml.h"

namespace kestrel {
namespace {

// Test fixture that reads one library text into a fresh library. Members are built in declaration
// order, so `ui` must stay above `app`, which is constructed with it.
struct Reading {
    testing::RecordingUi ui;
    AppState app{ui};
    Bibliotheque_Outils lib;

    // The style-sheet line and a newline are put in front so the reader accepts the first line.
    // The whole text is kept in `text` so tests can weigh what was reserved against the file size.
    // "bad.xml" is the name the warnings quote, and `true` is the replace flag.
    std::int16_t read(std::string_view corps) {
        text = std::string(kStylesheetLine) + "\n" + std::string(corps);
        return read_library_text(app, lib, text, "bad.xml", true, "");
    }
    // Keeps only Warning lines, in the order they were logged.
    std::vector<std::string> avertissements() const {
        std::vector<std::string> r;
        for (const auto& l : app.message_log.lines())
            if (l.type == LogKind::Warning) r.push_back(l.text);
        return r;
    }
    std::string text;
};

TEST(ReadLibraryBadInput, HugeCountsReserveNoMoreThanTheFileCanHold) {
    struct Case {
        const char* name;
        const char* corps;
        const char* line;  // where the count stands
    };
    const Case cases[] = {
        {"facets",
         "<ToolListe>\n<Cutter>\n<Solid>\n<NbTriangle>2000000000</NbTriangle>\n<Facet>\n"
         "<P1>1,2,3</P1>\n</Facet>\n</Solid>\n<Ident>next</Ident>\n</Cutter>\n",
         "bad.xml, line 5:"},
        {"facets in every cutter",
         "<ToolListe>\n<Cutter>\n<Solid>\n<NbTriangle>1e300</NbTriangle>\n</Solid>\n"
         "</Cutter>\n<Cutter>\n<Solid>\n<NbTriangle>99999999</NbTriangle>\n</Solid>\n"
         "<Ident>next</Ident>\n</Cutter>\n",
         "bad.xml, line 5:"},
        {"cutting data",
         "<ToolListe>\n<Cutter>\n<NbCutParam>2000000000</NbCutParam>\n<Param>\n<Vc>1</Vc>\n"
         "</Param>\n<Ident>next</Ident>\n</Cutter>\n",
         "bad.xml, line 4:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reading t;
        t.read(c.corps);
        // For example, a 150-byte text allows at most 10 facets plus data entries in all.
        const std::size_t plafond = t.text.size() / 15;  // one entry per 15 bytes of file at most
        std::size_t reserve = 0;
        // Index 0 is skipped because every list keeps a slot ahead of its items, with Cutters[1]
        // as the first cutter. Params.size() - 1 leaves out that slot in the same way.
        for (std::size_t i = 1; i < t.lib.Cutters.size(); ++i)
            reserve += t.lib.Cutters[i].Solide.NbFacettes + t.lib.Cutters[i].Params.size() - 1;
        EXPECT_LE(reserve, plafond);
        // "next" comes after the bad count, so finding it proves the reader did not stop there.
        EXPECT_EQ(t.lib.Cutters.back().Ident, "next");  // the reading went on
        ASSERT_FALSE(t.avertissements().empty());
        EXPECT_NE(t.avertissements()[0].find(c.line), std::string::npos) << t.avertissements()[0];
    }

    // The facet and data blocks that are really there are all kept.
    Reading t;
    // However large the announced count, the one facet that is actually present must survive. Its
    // P1 lands in Vertex[0].
    t.read(
        "<ToolListe>\n<Cutter>\n<Solid>\n<NbTriangle>2000000000</NbTriangle>\n<Facet>\n"
        "<P1>1,2,3</P1>\n</Facet>\n</Solid>\n</Cutter>\n");
    EXPECT_EQ(t.lib.Cutters[1].Solide.Vertex[0], (Vecteur3D{1, 2, 3}));
}

TEST(ReadLibraryBadInput, NegativeAndOutOfRangeNumbers) {
    Reading t;
    t.read(R"(<ToolListe>
<Cutter>
<Solid>
<NbTriangle>-7</NbTriangle>
</Solid>
<NbCutParam>-3</NbCutParam>
<EdgeNr>99999999</EdgeNr>
<Number>40000</Number>
<Length>1e999</Length>
<Diameter>-1e999</Diameter>
<SettingLen>nan</SettingLen>
<Param>
<Vc>1e308</Vc>
<Fz>1e308</Fz>
<Feed1>-1e20</Feed1>
</Param>
</Cutter>
<NB_Tset>-5</NB_Tset>
</ToolListe>
)");
    const Cutter& c = t.lib.Cutters[1];
    // A count of -7 becomes zero facets, leaving only the extra entry in Normales.
    EXPECT_EQ(c.Solide.NbFacettes, 0);
    EXPECT_EQ(c.Solide.Normales.size(), 1u);
    // 99999999 and 40000 are both held to 32767, the largest 16-bit value.
    EXPECT_EQ(c.EdgeNr, 32767);
    EXPECT_EQ(c.Number, 32767);
    // Infinite and nan inputs must come out finite; the test does not pin which value replaces
    // them.
    EXPECT_TRUE(std::isfinite(c.Length));
    EXPECT_TRUE(std::isfinite(c.Diameter));
    EXPECT_TRUE(std::isfinite(c.SettingLen));
    // NbCutParam -3 reserves nothing, so only the one Param actually given is counted.
    ASSERT_EQ(item_count(c.Params), 1);
    EXPECT_TRUE(std::isfinite(c.Params[1].Vc));
    EXPECT_EQ(t.lib.NB_Tset, 0);  // the block set it last; a negative count is no places
    // Only slot 0 remains, matching NB_Tset 0.
    EXPECT_EQ(t.lib.Tsets.size(), 1u);
}

TEST(ReadLibraryBadInput, BrokenNestingAndMissingClosingTags) {
    Reading t;
    // Two closing tags that close nothing come before any item opens.
    std::string corps = "<ToolListe>\n</Tool>\n</Cutter>\n<Tool>\n";
    // Ten thousand nested openings: inside an assembly "Tool" means nothing, so it stays one.
    for (int i = 0; i < 10000; ++i) corps += "<Tool>\n<Param>\n";
    corps += "<Cutter>\n<Holder>\n<Ident>deep</Ident>\n";
    EXPECT_EQ(t.read(corps), 1);
    EXPECT_EQ(item_count(t.lib.Tools), 1);
    EXPECT_EQ(item_count(t.lib.Cutters), 0);
    ASSERT_EQ(t.avertissements().size(), 1u);
    // The count of the opening line runs: style-sheet 1, ToolListe 2, the stray closers 3 and 4,
    // the outer Tool 5, the first nested Tool 6 and its Param 7. Ten thousand open elements give
    // one warning, not ten thousand.
    EXPECT_EQ(t.avertissements()[0], "bad.xml: the file ends inside <Param> (line 7); what was read is kept");

    Reading u;
    // An unclosed cutter is still kept and counted in the return value.
    EXPECT_EQ(u.read("<ToolListe>\n<Cutter>\n<Ident>open</Ident>\n"), 1);
    EXPECT_EQ(u.lib.Cutters[1].Ident, "open");
    ASSERT_EQ(u.avertissements().size(), 1u);
    EXPECT_NE(u.avertissements()[0].find("<Cutter> (line 3)"), std::string::npos);
}

TEST(ReadLibraryBadInput, TooManyItemsEndTheReadingWithTheErrorBox) {
    Reading t;
    std::string corps = "<ToolListe>\n";
    // The loop is inclusive, so it writes one cutter more than the limit.
    for (int i = 0; i <= kMaxLibraryItems; ++i) corps += "<Cutter>\n</Cutter>\n";
    corps += "<Holder>\n</Holder>\n";
    EXPECT_EQ(t.read(corps), kMaxLibraryItems);
    EXPECT_EQ(item_count(t.lib.Cutters), kMaxLibraryItems);
    // The holder after the overflow is never reached.
    EXPECT_EQ(item_count(t.lib.Holders), 0);  // the reading ended there
    ASSERT_EQ(t.ui.boxes.size(), 1u);
    EXPECT_EQ(t.ui.boxes[0].title, "ERROR Function Lire_Bibliotheque in Module LECTURE_XML");
    EXPECT_NE(t.ui.boxes[0].text.find("(9) -bad.xml, line 65537: more than 32767 cutters"), std::string::npos)
        << t.ui.boxes[0].text;
    EXPECT_EQ(t.ui.boxes[0].icon, MessageIcon::Error);
}

// What every reader of the library relies on, whatever the file held.
void check_consistency(const Bibliotheque_Outils& lib) {
    // Each list must still hold its slot 0, whatever the file did.
    ASSERT_FALSE(lib.Cutters.empty());
    ASSERT_FALSE(lib.Holders.empty());
    ASSERT_FALSE(lib.Tools.empty());
    EXPECT_GE(lib.NB_Tset, 0);
    // The places are NB_Tset entries plus slot 0.
    EXPECT_EQ(lib.Tsets.size(), static_cast<std::size_t>(lib.NB_Tset) + 1);
    // A mesh has three vertices per facet, and each array holds its count plus one.
    const auto mesh = [](const Maillage& m) {
        EXPECT_GE(m.NbFacettes, 0);
        EXPECT_EQ(m.NbVertex, 3 * m.NbFacettes);
        EXPECT_EQ(m.Normales.size(), static_cast<std::size_t>(m.NbFacettes) + 1);
        EXPECT_EQ(m.Vertex.size(), static_cast<std::size_t>(m.NbVertex) + 1);
    };
    for (const Cutter& c : lib.Cutters) {
        EXPECT_FALSE(c.Params.empty());
        EXPECT_FALSE(c.Profil.empty());
        mesh(c.Solide);
        for (const Param& p : c.Params) EXPECT_TRUE(std::isfinite(p.Vc) && std::isfinite(p.Fz));
    }
    for (const Holder& h : lib.Holders) mesh(h.Solide);
    for (const Tool& a : lib.Tools) {
        EXPECT_FALSE(a.Params.empty());
        // An assembly's cutter may be 0 but must lie inside the list. The holder and list
        // references below must point at real items, never at slot 0.
        EXPECT_GE(a.Cutter, 0);
        EXPECT_LT(a.Cutter, static_cast<int>(lib.Cutters.size()));
        for (const auto h : a.Composants) EXPECT_TRUE(h > 0 && h < static_cast<int>(lib.Holders.size()));
    }
    for (const auto c : lib.Liste_LIB_TOOL) EXPECT_TRUE(c > 0 && c < static_cast<int>(lib.Cutters.size()));
    for (const auto h : lib.Liste_LIB_CMP) EXPECT_TRUE(h > 0 && h < static_cast<int>(lib.Holders.size()));
}

TEST(ReadLibraryBadInput, ScrambledFilesKeepTheLibraryWhole) {
    // Lines drawn at random from the names the states know, with hostile values, and raw bytes.
    static const char* const kNoms[] = {
        "ToolListe", "/ToolListe", "ToolSet", "/ToolSet", "General",    "/General",   "Tool",      "/Tool",
        "Cutter",    "/Cutter",    "Holder",  "/Holder",  "Solid",      "/Solid",     "Facet",     "/Facet",
        "Param",     "/Param",     "Tset",    "/Tset",    "NbTriangle", "NbCutParam", "Number",    "NB_Tset",
        "Unit",      "Line",       "Circle",  "Contour",  "Type",       "NumTyp",     "P1",        "Normal",
        "Vc",        "Diameter",   "Length",  "Folder",   "Ident",      "CutRef",     "ReamerTol", "Adresse"};
    static const char* const kValeurs[] = {"",           "0",          "1",         "-1",       "3",   "IN",
                                           "32768",      "2000000000", "-2e9",      "1e999",    "nan", "1,2,3,4",
                                           "&#x110000;", "&#xE9;",     "endcutter", ",,,,,,,,,"};
    // The fixed seed makes every run produce the same texts, so the try number printed by
    // SCOPED_TRACE reproduces a failure.
    std::mt19937 rng(7);
    const auto au_hasard = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int essai = 0; essai < 30; ++essai) {
        SCOPED_TRACE(essai);
        std::string corps;
        for (int i = 0; i < 3000; ++i) {
            // About one line in twenty is 0 to 39 raw bytes of any value, NUL included.
            if (au_hasard(20) == 0) {
                for (int k = au_hasard(40); k > 0; --k) corps += static_cast<char>(au_hasard(256));
            } else {
                const std::string name = kNoms[au_hasard(std::size(kNoms))];
                corps += "<" + name + ">" + kValeurs[au_hasard(std::size(kValeurs))];
                // Half the opening tags get their closing tag on the same line.
                if (name[0] != '/' && au_hasard(2) == 0) corps += "</" + name + ">";
            }
            // About one line in three ends with CR LF; the others end with LF.
            corps += au_hasard(3) == 0 ? "\r\n" : "\n";
        }
        Reading t;
        t.read(corps);
        check_consistency(t.lib);
    }
}

TEST(ReadLibraryBadInput, LongLines) {
    // A 1 MB value, a 1 MB line of ampersands and a 1 MB line of "<" are read in one pass each.
    Reading t;
    // The `<Remark>` value is a million "<" characters, and `<Remark>` is never closed.
    t.read("<ToolListe>\n<Cutter>\n<Ident>" + std::string(1 << 20, 'x') + "</Ident>\n" + std::string(1 << 20, '&') +
           "\n<Remark>" + std::string(1 << 20, '<') + "\n</Cutter>\n");
    // The 1 << 20 = 1,048,576-character value is kept whole.
    EXPECT_EQ(t.lib.Cutters[1].Ident.size(), std::size_t{1} << 20);
    EXPECT_EQ(t.lib.Cutters[1].Remark, "");
    // The cutter was still completed, so it became the current one.
    EXPECT_EQ(t.lib.Cutter_Courant, 1);
}

}  // namespace
}  // namespace kestrel
