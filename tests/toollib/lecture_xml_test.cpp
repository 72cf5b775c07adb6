#include "toollib/lecture_xml.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <random>
#include <string>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "session/app_state.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

// A library read from text that follows the style-sheet line.
struct Reading {
    Reading() { app.catalogue = Charger_Catalogue(kLanguageFrench); }  // the faults below are the French ones

    testing::RecordingUi ui;
    AppState app{ui};
    Bibliotheque_Outils lib;

    std::int16_t read(std::string_view corps, bool replace = true, std::string_view origin = "") {
        return read_library_text(app, lib, std::string(kStylesheetLine) + "\n" + std::string(corps),
                                 "/machines/M1/Tool.xml", replace, origin);
    }
    // The warnings the reading logged.
    std::vector<std::string> avertissements() const {
        std::vector<std::string> r;
        for (const auto& l : app.message_log.lines())
            if (l.type == LogKind::Warning) r.push_back(l.text);
        return r;
    }
};

// One item of each kind, the way the writer lays them out (tabs and CR LF mixed in on purpose).
constexpr std::string_view kBibliotheque = R"(<!-- externe XSL -->
<?xml-stylesheet type="text/xsl" href="Outils.xsl" ?>
<ToolListe>
    <General>
            <Ident>C:\ancien\Tool.xml</Ident>
            <Version>2.1</Version>
            <Date>13/12/2024</Date>
            <Time>10:42</Time>
            <Folder>Fraises</Folder>
            <Folder>Acier</Folder>
    </General>

           <Holder>
                 <Type>basicholder</Type>
                 <NumTyp>1</NumTyp>
                 <Ident>C&#xF4;ne HSK63</Ident>
                 <Remark></Remark>
                 <Unit>MM</Unit>
                 <Length>35.500</Length>
                 <CouplingUpType>FORM</CouplingUpType>
                 <CouplingUpName>HSK63</CouplingUpName>
                 <CouplingUpDiameter>63.000</CouplingUpDiameter>
                 <CouplingDnType>CLAMP</CouplingDnType>
                 <CouplingDnName>ER32</CouplingDnName>
                 <CouplingDnMinDiam>3.000</CouplingDnMinDiam>
                 <CouplingDnMaxDiam>20.000</CouplingDnMaxDiam>
           </Holder>
	<Cutter>
		<Type>endcutter</Type>
		<Ident>Fraise D10</Ident>
		<Remark>carbure</Remark>
		<Number>3</Number>
		<Unit>MM</Unit>
		<Length>75.000</Length>
		<Diameter>10.000</Diameter>
		<EdgeNr>4</EdgeNr>
		<CornerRad>0.500</CornerRad>
		<CutRef>1,2,3.5,4,5,6,7,8</CutRef>
		<RotDir>M3</RotDir>
	</Cutter>
    <Tool>
           <Ident>Foret 1/4</Ident>
           <NumType>1</NumType>
           <Number>2</Number>
           <Unit>IN</Unit>
           <Length>4.0000</Length>
           <LengthToolHolder>2.0000</LengthToolHolder>
           <Cutmat>HSS</Cutmat>
           <Cutter>
                 <Type>TWISTCUTTER</Type>
                 <Ident>Foret</Ident>
                 <Number>9</Number>
                 <Unit>IN</Unit>
                 <Length>2.0000</Length>
                 <Diameter>0.2500</Diameter>
                 <PointAng>118.000</PointAng>
           </Cutter>
           <Holder>
                 <Type>TOOLHOLDER</Type>
                 <NumTyp>3</NumTyp>
                 <Ident>ER32</Ident>
                 <Unit>MM</Unit>
                 <Length>40.000</Length>
           </Holder>
    </Tool>
<ToolSet>
    <NB_Tset>3</NB_Tset>
    <Tset>
           <Ident>Foret 1/4</Ident>
           <NumTyp>7</NumTyp>
           <Number>1</Number>
           <TypeAssembly>1</TypeAssembly>
           <Adresse>1</Adresse>
           <TwinNumber>3</TwinNumber>
           <SettingLen>101.600</SettingLen>
    </Tset>
</ToolSet>

</ToolListe>
)";

TEST(ReadLibrary, ReadsEveryKindOfItem) {
    Reading t;
    EXPECT_EQ(t.read(kBibliotheque, true, "import.xml"), 5);  // 1 tool, 2 cutters, 2 holders
    const Bibliotheque_Outils& lib = t.lib;

    EXPECT_EQ(lib.Ident, "/machines/M1/Tool.xml");  // the path read, not the value
    EXPECT_EQ(lib.Version, "2.1");
    EXPECT_EQ(lib.Date, "13/12/2024");
    EXPECT_EQ(lib.Time, "10:42");

    ASSERT_EQ(item_count(lib.Holders), 2);
    const Holder& cone = lib.Holders[1];
    EXPECT_EQ(cone.Dans_Assemblage, 0);
    EXPECT_EQ(cone.Type, "BASICHOLDER");
    EXPECT_EQ(cone.Numero_Type, 1);
    EXPECT_EQ(cone.Ident, "Cône HSK63");
    EXPECT_EQ(cone.Dossier, "Fraises/Acier");
    EXPECT_EQ(cone.Origine_Fichier, "import.xml");
    EXPECT_FLOAT_EQ(cone.Length, 35.5f);
    EXPECT_EQ(cone.Couplage_Haut.Type, "FORM");
    EXPECT_EQ(cone.Couplage_Haut.Name, "HSK63");
    EXPECT_FLOAT_EQ(cone.Couplage_Haut.Diameter, 63.0f);
    EXPECT_EQ(cone.Couplage_Bas.Name, "ER32");
    EXPECT_FLOAT_EQ(cone.Couplage_Bas.MinDiam, 3.0f);
    EXPECT_FLOAT_EQ(cone.Couplage_Bas.MaxDiam, 20.0f);

    ASSERT_EQ(item_count(lib.Cutters), 2);
    const Cutter& cutter_element = lib.Cutters[1];
    EXPECT_EQ(cutter_element.Dans_Assemblage, 0);
    EXPECT_EQ(cutter_element.Type, "ENDCUTTER");
    EXPECT_EQ(cutter_element.Numero_Type, 2);
    EXPECT_EQ(cutter_element.Remark, "carbure");
    EXPECT_EQ(cutter_element.RotDir, "M3");
    EXPECT_EQ(cutter_element.Number, 3);
    EXPECT_FLOAT_EQ(cutter_element.Radius, 0.5f);       // CornerRad goes into Radius
    EXPECT_DOUBLE_EQ(cutter_element.SettingLen, 75.0);  // 0 at the end becomes Length
    EXPECT_EQ(cutter_element.CutRef, (std::array<double, 8>{1, 2, 3.5, 4, 5, 6, 7, 8}));
    EXPECT_EQ(cutter_element.Dossier, "Fraises/Acier");
    EXPECT_EQ(lib.Liste_LIB_TOOL, std::vector<std::int16_t>{1});
    EXPECT_EQ(lib.Liste_LIB_CMP, std::vector<std::int16_t>{1});

    ASSERT_EQ(item_count(lib.Tools), 1);
    const Tool& a = lib.Tools[1];
    EXPECT_EQ(a.Ident, "Foret 1/4");
    EXPECT_EQ(a.Cutmat, "HSS");
    EXPECT_EQ(a.NumType, 7);  // replaced by its cutter's type
    EXPECT_FLOAT_EQ(a.Length, 101.6f);
    EXPECT_DOUBLE_EQ(a.LengthToolHolder, 50.8);
    EXPECT_DOUBLE_EQ(a.SettingLen, a.Length);
    ASSERT_EQ(a.Cutter, 2);
    const Cutter& foret = lib.Cutters[2];
    EXPECT_EQ(foret.Dans_Assemblage, 1);
    EXPECT_EQ(foret.Dossier, "");  // only standalone items take the folder
    EXPECT_EQ(foret.Origine_Fichier, "import.xml");
    EXPECT_FLOAT_EQ(foret.Diameter, 6.35f);
    EXPECT_FLOAT_EQ(foret.PointAng, 118.0f);  // angles are not converted
    EXPECT_EQ(a.Composants, std::vector<std::int16_t>{2});
    EXPECT_EQ(lib.Holders[2].Dans_Assemblage, 1);
    EXPECT_EQ(lib.Holders[2].Numero_Type, 3);

    // Places: the assembly and the standalone cutter took theirs, the magazine block then set
    // place 1 again; the assembly's cutter (Number 9) took none.
    EXPECT_EQ(lib.NB_Tset, 3);
    ASSERT_EQ(lib.Tsets.size(), 4u);
    EXPECT_EQ(lib.Tsets[1].Ident, "Foret 1/4");
    EXPECT_EQ(lib.Tsets[1].NumTyp, 7);
    EXPECT_EQ(lib.Tsets[1].TwinNumber, 3);
    EXPECT_FLOAT_EQ(lib.Tsets[1].SettingLen, 101.6f);  // never converted
    const Tset& p2 = lib.Tsets[2];
    EXPECT_EQ(p2.Ident, "Foret 1/4");
    EXPECT_EQ(p2.NumTyp, 1);  // the assembly's NumType as read when its Number came
    EXPECT_EQ(p2.TypeAssembly, 1);
    EXPECT_EQ(p2.Adresse, 1);
    EXPECT_EQ(p2.En_Place, 1);
    const Tset& p3 = lib.Tsets[3];
    EXPECT_EQ(p3.Ident, "Fraise D10");
    EXPECT_EQ(p3.NumTyp, 2);
    EXPECT_EQ(p3.TypeAssembly, 0);
    EXPECT_EQ(p3.Adresse, 1);

    // The last item completed is the current one.
    EXPECT_EQ(lib.Tool_Courant, 1);
    EXPECT_EQ(lib.Cutter_Courant, 0);
    EXPECT_EQ(lib.Holder_Courant, 0);
    EXPECT_TRUE(t.avertissements().empty());
    EXPECT_TRUE(t.ui.boxes.empty());
}

TEST(ReadLibrary, FirstLineAndMissingFiles) {
    Reading t;
    t.read("<ToolListe>\n<Cutter>\n<Type>endcutter</Type>\n</Cutter>\n");
    ASSERT_EQ(item_count(t.lib.Cutters), 1);

    // A wrong first line reads nothing and, even with the replace flag, empties nothing.
    for (const char* text :
         {"", "<?xml version=\"1.0\"?>\n<ToolListe>\n", "<ToolListe>\n", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(read_library_text(t.app, t.lib, text, "x.xml", true, ""), -1);
        EXPECT_EQ(item_count(t.lib.Cutters), 1);
    }
    // Blanks around the first line and a byte-order mark do not matter.
    EXPECT_EQ(read_library_text(t.app, t.lib, "  <?xml-stylesheet type=\"text/xsl\"?>\t\r\n", "x.xml", true, ""), 0);
    EXPECT_EQ(item_count(t.lib.Cutters), 0);

    testing::TempDir dir;
    EXPECT_EQ(Lire_Bibliotheque(t.app, t.lib, "", true, ""), 1);
    EXPECT_EQ(Lire_Bibliotheque(t.app, t.lib, dir / "absent.xml", true, ""), 1);
    EXPECT_EQ(Lire_Bibliotheque(t.app, t.lib, dir.path(), true, ""), 1);  // a folder is no file

    // Files from disk: with a byte-order mark and LF line ends, then with CR LF and a raw
    // Windows-1252 "è".
    write_file_atomic(dir / "Tool.xml",
                      "\xEF\xBB\xBF<?xml-stylesheet type=\"text/xsl\"?>\n<ToolListe>\n<Holder>\n"
                      "<Ident>Pi\xE8"
                      "ce</Ident>\n</Holder>\n</ToolListe>\n");
    EXPECT_EQ(Lire_Bibliotheque(t.app, t.lib, dir / "Tool.xml", true, ""), 1);
    write_file_atomic(dir / "Tool.xml",
                      "<?xml-stylesheet type=\"text/xsl\"?>\r\n<ToolListe>\r\n<General>\r\n"
                      "<Ident>old</Ident>\r\n</General>\r\n<Holder>\r\n"
                      "<Ident>Pi\xE8"
                      "ce</Ident>\r\n</Holder>\r\n</ToolListe>\r\n");
    EXPECT_EQ(Lire_Bibliotheque(t.app, t.lib, dir / "Tool.xml", true, ""), 1);
    EXPECT_EQ(t.lib.Holders[1].Ident, "Pièce");
    EXPECT_EQ(t.lib.Ident, (dir / "Tool.xml").string());
}

TEST(ReadLibrary, UnitFactorAppliesFromTheUnitLineToTheEndOfTheItem) {
    Reading t;
    t.read(R"(<ToolListe>
<Cutter>
<Length>2.0000</Length>
<Unit>IN</Unit>
<Diameter>0.5000</Diameter>
<ShankDiam>0.5</ShankDiam>
<PointAng>90</PointAng>
<SettingLen>3</SettingLen>
<Pitch>0.0625</Pitch>
<ReamerTol>0.0005</ReamerTol>
<Line>0.25,1</Line>
</Cutter>
<Cutter>
<Length>2.0000</Length>
</Cutter>
</ToolListe>
)");
    const Cutter& c = t.lib.Cutters[1];
    EXPECT_EQ(c.Unit, "IN");
    EXPECT_FLOAT_EQ(c.Length, 2.0f);  // read before the Unit line: not converted
    EXPECT_FLOAT_EQ(c.Diameter, 12.7f);
    EXPECT_FLOAT_EQ(c.ShankDiam, 12.7f);
    EXPECT_FLOAT_EQ(c.PointAng, 90.0f);
    EXPECT_DOUBLE_EQ(c.SettingLen, 76.2);
    EXPECT_FLOAT_EQ(c.Pitch, 1.5875f);
    EXPECT_NEAR(std::stod(c.ReamerTol), 0.0127, 1e-12);
    EXPECT_DOUBLE_EQ(c.Profil[1].X, 6.35);
    EXPECT_DOUBLE_EQ(c.Profil[1].Y, 25.4);
    // The factor ends with the item.
    EXPECT_FLOAT_EQ(t.lib.Cutters[2].Length, 2.0f);
}

TEST(ReadLibrary, ProfilesCirclesAndTheClosingRule) {
    Reading t;
    t.read(R"(<ToolListe>
<Holder>
<Line>0,0</Line>
<Line>20,0</Line>
<Line>20,35</Line>
</Holder>
<Cutter>
<Line>0.000,0.000</Line>
<Circle>10.000,5.000,8.000,5.000</Circle>
<Contour> X ,3,4</Contour>
</Cutter>
<Cutter>
<Line>0,0</Line>
<Circle>1,1,0,1</Circle>
<Line>1,2</Line>
<Line>0,2</Line>
</Cutter>
</ToolListe>
)");
    // Three points get a fourth: the third one on the axis.
    const auto& h = t.lib.Holders[1].Profil;
    ASSERT_EQ(item_count(h), 4);
    EXPECT_EQ(h[4].X, 0);
    EXPECT_EQ(h[4].Y, 35);
    EXPECT_EQ(h[4].Genre, "C");

    // A circle gives its centre ("M") then its end ("C"); 1 + 2 + 1 points is four: not closed.
    const auto& c = t.lib.Cutters[1].Profil;
    ASSERT_EQ(item_count(c), 4);
    EXPECT_EQ(c[2].X, 8);
    EXPECT_EQ(c[2].Y, 5);
    EXPECT_EQ(c[2].Genre, "M");
    EXPECT_EQ(c[3].X, 10);
    EXPECT_EQ(c[3].Genre, "C");
    EXPECT_EQ(c[4].Genre, "X");
    EXPECT_EQ(c[4].X, 3);
    EXPECT_EQ(c[4].Y, 4);
    EXPECT_EQ(item_count(t.lib.Cutters[2].Profil), 5);
}

TEST(ReadLibrary, SolidsHoldTheCountPlusOneFacets) {
    Reading t;
    std::string corps = "<ToolListe>\n<Cutter>\n<Unit>IN</Unit>\n<Solid>\n<NbTriangle>11</NbTriangle>\n";
    for (int f = 0; f < 3; ++f)
        corps += "<Facet>\n<Normal>0,0,1</Normal>\n<P1>" + std::to_string(f) +
                 ",0,0</P1>\n<P2>0,1,0</P2>\n"
                 "<P3>0,0,1</P3>\n</Facet>\n";
    corps += "</Solid>\n</Cutter>\n<Holder>\n<Solid>\n<NbTriangle>0</NbTriangle>\n";
    for (int f = 0; f < 3; ++f) corps += "<Facet>\n<P1>1,2,3</P1>\n</Facet>\n";
    corps += "</Solid>\n<Ident>after</Ident>\n</Holder>\n</ToolListe>\n";
    t.read(corps);

    const Maillage& m = t.lib.Cutters[1].Solide;
    EXPECT_EQ(m.NbFacettes, 12);
    EXPECT_EQ(m.NbVertex, 36);
    EXPECT_EQ(m.Normales.size(), 13u);  // one more entry: the origin
    EXPECT_EQ(m.Vertex.size(), 37u);
    EXPECT_EQ(m.Vertex[6], (Vecteur3D{2 * 25.4, 0, 0}));
    EXPECT_EQ(m.Normales[2], (Vecteur3D{0, 0, 25.4}));  // normals take the unit factor too
    EXPECT_EQ(m.Vertex[9], Vecteur3D{});                // announced but absent facets stay zero

    // Facets past the announced count are kept.
    const Maillage& h = t.lib.Holders[1].Solide;
    EXPECT_EQ(h.NbFacettes, 3);
    EXPECT_EQ(h.Vertex.size(), 10u);
    EXPECT_EQ(h.Vertex[6], (Vecteur3D{1, 2, 3}));
    EXPECT_EQ(h.Vertex[9], Vecteur3D{});
    EXPECT_EQ(t.lib.Holders[1].Ident, "after");  // back in the holder after </Solid>
}

TEST(ReadLibrary, CuttingDataAreCarriedOverAndDerived) {
    Reading t;
    t.read(R"(<ToolListe>
<Cutter>
<Diameter>10</Diameter>
<EdgeNr>4</EdgeNr>
<NbCutParam>3</NbCutParam>
<Param>
<WorkMat>Acier</WorkMat>
<WorkMethod>Ebauche</WorkMethod>
<Vc>200</Vc>
<Fz>0.05</Fz>
<Pc_F2>0.5</Pc_F2>
<Speed>1</Speed>
<Feed1>2</Feed1>
<Lubrif>1</Lubrif>
</Param>
<Param>
<WorkMethod>Finition</WorkMethod>
</Param>
</Cutter>
<Cutter>
<Param>
<WorkMethod>Seul</WorkMethod>
</Param>
</Cutter>
<Tool>
<Param>
<Vc>100</Vc>
</Param>
<Cutter>
<Diameter>0</Diameter>
</Cutter>
</Tool>
</ToolListe>
)");
    const auto& p = t.lib.Cutters[1].Params;
    ASSERT_EQ(item_count(p), 3);  // sized by NbCutParam; the third was never given
    EXPECT_EQ(p[1].Speed, 6366);  // 200000 / (10 π) = 6366.2; the file's 1 is replaced
    EXPECT_EQ(p[1].Feed1, 1273);  // 0.05 · 6366 · 4 = 1273.2
    EXPECT_EQ(p[1].Feed2, 636);   // 636.5 goes to the even neighbour
    EXPECT_EQ(p[1].Lubrif, 1);
    // The second Param omits WorkMat, Vc ...: it keeps the first one's.
    EXPECT_EQ(p[2].WorkMethod, "Finition");
    EXPECT_EQ(p[2].WorkMat, "Acier");
    EXPECT_EQ(p[2].Speed, 6366);
    EXPECT_EQ(p[3].WorkMat, "");
    EXPECT_EQ(p[3].Speed, 0);

    // Without NbCutParam the data of the next cutter still start at entry 1.
    const auto& seul = t.lib.Cutters[2].Params;
    ASSERT_EQ(item_count(seul), 1);
    EXPECT_EQ(seul[1].WorkMethod, "Seul");

    // An assembly's data are derived with its cutter; a diameter of 0 gives no speed, not a crash
    // or an infinity. The Param counter restarts with each item.
    const auto& q = t.lib.Tools[1].Params;
    ASSERT_EQ(item_count(q), 1);
    EXPECT_EQ(q[1].Vc, 100);
    EXPECT_EQ(q[1].Speed, 0);
    EXPECT_EQ(q[1].Feed1, 0);
    EXPECT_EQ(q[1].Feed2, 0);
}

TEST(ReadLibrary, PlacesFollowNumbersAndTheMagazineBlock) {
    Reading t;
    t.lib.NB_Tset = 8;  // places of a previous library: the replace flag empties them
    t.lib.Tsets.resize(9);
    t.read(R"(<ToolListe>
<Cutter>
<Ident>A</Ident>
<Type>spotcutter</Type>
<Number>5</Number>
</Cutter>
<Cutter>
<Ident>negative</Ident>
<Number>-4</Number>
</Cutter>
<Tool>
<Ident>T</Ident>
<NumType>12</NumType>
<Number>2</Number>
<Cutter>
<Number>7</Number>
</Cutter>
</Tool>
<ToolSet>
<Tset>
<Ident>one</Ident>
<Adresse>70000</Adresse>
</Tset>
</ToolSet>
</ToolListe>
)");
    const Bibliotheque_Outils& lib = t.lib;
    EXPECT_EQ(lib.NB_Tset, 5);
    ASSERT_EQ(lib.Tsets.size(), 6u);
    EXPECT_EQ(lib.Tsets[5].Ident, "A");
    EXPECT_EQ(lib.Tsets[5].NumTyp, 6);
    EXPECT_EQ(lib.Tsets[5].Adresse, 1);
    EXPECT_EQ(lib.Tsets[5].TypeAssembly, 0);
    EXPECT_EQ(lib.Tsets[2].Ident, "T");
    EXPECT_EQ(lib.Tsets[2].NumTyp, 12);
    EXPECT_EQ(lib.Tsets[2].TypeAssembly, 1);
    EXPECT_EQ(lib.Tsets[2].Adresse, 1);
    EXPECT_EQ(lib.Tsets[4].En_Place, 0);   // the negative number took nothing
    EXPECT_EQ(lib.Tsets[1].Ident, "one");  // the magazine block counts its places from 1
    EXPECT_EQ(lib.Tsets[1].Adresse, 70000);

    // More <Tset> blocks than NB_Tset says: every block is kept.
    Reading u;
    u.read(
        "<ToolListe>\n<ToolSet>\n<NB_Tset>1</NB_Tset>\n<Tset>\n<Ident>a</Ident>\n</Tset>\n<Tset>\n"
        "<Ident>b</Ident>\n</Tset>\n</ToolSet>\n");
    EXPECT_EQ(u.lib.NB_Tset, 2);
    ASSERT_EQ(u.lib.Tsets.size(), 3u);
    EXPECT_EQ(u.lib.Tsets[2].Ident, "b");
}

TEST(ReadLibrary, AppendingKeepsTheLibraryAndNumbersOn) {
    Reading t;
    t.read("<ToolListe>\n<Holder>\n<Ident>h1</Ident>\n</Holder>\n<Cutter>\n<Ident>c1</Ident>\n</Cutter>\n");
    EXPECT_EQ(t.read("<ToolListe>\n<Cutter>\n<Ident>c2</Ident>\n<Number>4</Number>\n</Cutter>\n", false, "b.xml"), 1);
    ASSERT_EQ(item_count(t.lib.Cutters), 2);
    EXPECT_EQ(t.lib.Cutters[2].Ident, "c2");
    EXPECT_EQ(t.lib.Cutters[2].Origine_Fichier, "b.xml");
    EXPECT_EQ(t.lib.Liste_LIB_TOOL, (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(item_count(t.lib.Holders), 1);
    EXPECT_EQ(t.lib.Tsets[4].Adresse, 2);
    EXPECT_EQ(t.lib.Cutter_Courant, 2);
}

TEST(ReadLibrary, LinesCommentsAndValues) {
    Reading t;
    t.read(
        "<ToolListe>\r\n"
        "<!-- <Cutter> on one line is skipped -->\r\n"
        "<!-- a comment over\r\n"
        "     <Cutter>\r\n"  // read like any line: it opens a cutter
        "-->\r\n"
        "<Ident>  two  blanks  </Ident>\r"
        "<Remark>a&#xE9;&#x80;&#x2192;&amp;&lt;&#233;&#xZZ;&bogus;</Remark>\n"
        "text without a tag\n"
        "<RotDir>cut <here</RotDir>\n"
        "<ThreadType>no end\n"
        "<CutMat\n"
        "</Cutter>\n");
    ASSERT_EQ(item_count(t.lib.Cutters), 1);
    const Cutter& c = t.lib.Cutters[1];
    EXPECT_EQ(c.Ident, "  two  blanks  ");
    EXPECT_EQ(c.Remark, "aé€→&<é&#xZZ;&bogus;");
    EXPECT_EQ(c.RotDir, "cut ");
    EXPECT_EQ(c.ThreadType, "no end");
    EXPECT_EQ(t.lib.Cutter_Courant, 1);
}

// The element structure is followed beside the line reader: a closing tag that does not match
// (which makes the reader pass over what follows), one that closes nothing, an element left open
// or a tag cut by the line end is a fault with its line, logged as an error.
TEST(ReadLibrary, StructureFaultsAreFoundWithTheirLines) {
    struct CaseRow {
        const char* name;
        const char* corps;  // after the style-sheet line, which is line 1
        std::vector<std::string> defauts;
    };
    const CaseRow cas[] = {
        {"well formed, comments over lines and empty elements",
         "<ToolListe>\n<!-- a comment\n <Holder> inside it\n-->\n<Holder>\n<Ident>a</Ident>\n<Remark/>\n"
         "</Holder>\n</ToolListe>\n",
         {}},
        {"a holder closed as a cutter",
         "<ToolListe>\n<Holder>\n<Ident>a</Ident>\n</Cutter>\n<Holder>\n<Ident>b</Ident>\n</Holder>\n</ToolListe>\n",
         {"ligne 5 : </Cutter> ferme <Holder> ouvert ligne 3", "ligne 9 : </ToolListe> ferme <Holder> ouvert ligne 3",
          "ligne 9 : 1 élément(s) <Tool>, <Cutter> ou <Holder> non lu(s) : placés où le format n'en attend pas"}},
        {"a holder inside a cutter's solid, one before the list, one behind another tag",
         "<Holder>\n</Holder>\n<ToolListe>\n<Cutter>\n<Solid>\n<Holder>\n</Holder>\n</Solid>\n</Cutter>\n"
         "<Ident>x</Ident><Holder>\n</Holder>\n</ToolListe>\n",
         {"ligne 13 : 3 élément(s) <Tool>, <Cutter> ou <Holder> non lu(s) : placés où le format n'en attend pas"}},
        {"a closing tag that closes nothing",
         "<ToolListe>\n</ToolListe>\n</Holder>\n",
         {"ligne 4 : </Holder> ne ferme aucun élément ouvert"}},
        {"a value element closed by another name",
         "<ToolListe>\n<Holder>\n<Ident>a</Length>\n</Holder>\n</ToolListe>\n",
         {"ligne 4 : </Length> ferme <Ident> ouvert ligne 4", "ligne 5 : </Holder> ferme <Ident> ouvert ligne 4"}},
        {"the file ends inside an element",
         "<ToolListe>\n<Cutter>\n<Ident>a</Ident>\n",
         {"ligne 4 : <Cutter> ouvert ligne 3 n'est jamais fermé",
          "ligne 4 : <ToolListe> ouvert ligne 2 n'est jamais fermé"}},
        {"a tag cut by the line end",
         "<ToolListe>\n<Cutter\n</ToolListe>\n",
         {"ligne 3 : « <Cutter » : balise non fermée"}},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        Reading t;
        ToolLibraryReadReport bilan;
        read_library_text(t.app, t.lib, std::string(kStylesheetLine) + "\n" + c.corps, "Tool.xml", true, "", &bilan);
        EXPECT_EQ(bilan.structure_faults, c.defauts);
        EXPECT_EQ(bilan.fault_count, static_cast<int>(c.defauts.size()));
        EXPECT_EQ(bilan.whole(), c.defauts.empty());
        std::vector<std::string> erreurs;
        for (const auto& l : t.app.message_log.lines())
            if (l.type == LogKind::Error) erreurs.push_back(l.text);
        ASSERT_EQ(erreurs.size(), c.defauts.size());
        for (std::size_t k = 0; k < erreurs.size(); ++k) EXPECT_EQ(erreurs[k], "Tool.xml, " + c.defauts[k]);
    }
}

// The demo libraries, as the writer made them, read whole.
TEST(ReadLibrary, DemoLibrariesReadWhole) {
    for (const char* machine : {"Centre_3X", "Portique_5X", "Montant_Mandrin"}) {
        SCOPED_TRACE(machine);
        Reading t;
        ToolLibraryReadReport bilan;
        const auto path = std::filesystem::path(KESTREL_SAMPLES_DIR) / "Machine_def" / machine / "Tool.xml";
        EXPECT_GT(Lire_Bibliotheque(t.app, t.lib, path, true, "", &bilan), 0);
        EXPECT_TRUE(bilan.whole()) << (bilan.structure_faults.empty() ? "" : bilan.structure_faults[0]);
    }
}

}  // namespace
}  // namespace kestrel
