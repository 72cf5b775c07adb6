/*
 * Checks the XML library writer: library_text must produce an exact CRLF layout, survive
 * write-read-write unchanged, convert inch items, remap magazine addresses, encode holder
 * profiles, and choose cutter elements by type number. small_library builds the shared fixture,
 * and expected turns the readable LF and "|" notation into the bytes the writer emits. The later
 * tests write through Ecrire_Bibliotheque to a temporary folder and check messages, selection
 * exports and a failed write.
 */
#include "toollib/ecriture_xml.h"

#include <gtest/gtest.h>

#include <string>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "base/text.h"
#include "session/app_state.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "toollib/cutting_conditions.h"
#include "toollib/lecture_xml.h"

namespace kestrel {
namespace {

// Expected texts are written with LF and "|" for the five blanks that end every profile line.
std::string expected(std::string_view text) {
    std::string r;
    for (const char c : text) {
        // The "|" check comes first so a bar is never copied through as a literal character.
        if (c == '|')
            r += "     ";
        else if (c == '\n')
            r += "\r\n";
        else
            r += c;
    }
    return r;
}

// A cone with a profile, a millimetre end mill with cutting data, and an inch assembly (a drill
// with a one-facet mesh in a collet holder) in place 1; the end mill sits in place 3.
Bibliotheque_Outils small_library() {
    Bibliotheque_Outils lib;
    // Ident, Version and Date are copied as they are into the General block.
    lib.Ident = "/m/Tool.xml";
    lib.Version = "1.0";
    lib.Date = "13/12/2024";

    Holder& cone = lib.Holders.emplace_back();
    cone.Numero_Type = 1;
    cone.Type = "BASICHOLDER";
    // Characters outside ASCII are written as hexadecimal character references, which is why the
    // expected text shows C&#xF4;ne.
    cone.Ident = "HSK63 Cône";
    cone.Unit = "MM";
    cone.Length = 35.5f;
    cone.Profil.push_back({0, 0, "C"});
    cone.Profil.push_back({20, 0, "C"});
    // A point of kind "M" is a centre: together with the next point it is written as a single
    // Circle element, end point first and centre second, giving 30,10,20,10.
    cone.Profil.push_back({20, 10, "M"});
    cone.Profil.push_back({30, 10, "C"});
    cone.Profil.push_back({0, 35.5, "C"});
    cone.Couplage_Haut = {"FORM", "HSK63", 63, 0, 0};
    cone.Couplage_Bas = {"CLAMP", "ER32", 32, 3, 20};

    Cutter& cutter_element = lib.Cutters.emplace_back();
    cutter_element.Numero_Type = 2;
    // Cutter types come out in lower case (endcutter), while holder types keep their case.
    cutter_element.Type = "ENDCUTTER";
    // The writer escapes <, & and > in element text but leaves the double quote as it is.
    cutter_element.Ident = "D10 <R&D> \"x\"";
    cutter_element.Number = 3;
    cutter_element.Unit = "MM";
    cutter_element.Length = 75;
    cutter_element.Diameter = 10;
    cutter_element.ShankDiam = 10;
    cutter_element.CutEdgeLen = 22;
    cutter_element.UseableLen = 30;
    cutter_element.TotalLen = 75;
    cutter_element.EdgeNr = 4;
    cutter_element.Radius = 0.5f;
    Param& p = cutter_element.Params.emplace_back();
    // The blanks around the work method are trimmed when written.
    p.WorkMethod = " Ebauche ";
    p.WorkMat = "Acier";
    p.Vc = 200;
    p.Fz = 0.05;
    p.Pc_F2 = 0.5;
    p.Pc_F3 = 1;
    p.Pc_F4 = 0.25;
    // Feeds and speed are left unset here; compute_library_cutting_conditions at the end fills
    // them, so the expected text carries 1273, 636, 1273, 318 and 6366.
    p.Lubrif = 1;

    Cutter& foret = lib.Cutters.emplace_back();
    // Being in an assembly, the drill is written inside the Tool element and not among the
    // standalone cutters.
    foret.Dans_Assemblage = 1;
    foret.Numero_Type = 7;
    foret.Type = "TWISTCUTTER";
    foret.Ident = "Foret 6.35";
    foret.Unit = "IN";
    // Inch items hold millimetres in memory and are written divided by 25.4 with four decimals:
    // 50.8 becomes 2.0000 and 6.35 becomes 0.2500.
    foret.Length = 50.8f;
    foret.Diameter = 6.35f;
    foret.CutEdgeLen = 25.4f;
    foret.UseableLen = 38.1f;
    foret.TotalLen = 50.8f;
    foret.SettingLen = 50.8;
    foret.EdgeNr = 2;
    foret.RotDir = "M3";
    foret.PointAng = 118;
    foret.Solide.NbFacettes = 1;
    foret.Solide.NbVertex = 3;
    // The normal is scaled like the lengths: 1 / 25.4 = 0.03937 is written as 0.0394.
    foret.Solide.Normales = {{0, 0, 1}, {}};
    foret.Solide.Vertex = {{0, 0, 0}, {25.4, 0, 0}, {0, 25.4, 0}, {}};

    Holder& pince = lib.Holders.emplace_back();
    pince.Dans_Assemblage = 1;
    pince.Numero_Type = 3;
    pince.Type = "TOOLHOLDER";
    pince.Ident = "ER32";
    pince.Remark = "collet";
    pince.Unit = "IN";
    // The coupling diameters convert the same way: 63 → 2.4803, 32 → 1.2598, 3 → 0.1181, 20 →
    // 0.7874.
    pince.Length = 25.4f;
    pince.Couplage_Haut = {"FORM", "HSK63", 63, 0, 0};
    pince.Couplage_Bas = {"CLAMP", "ER32", 32, 3, 20};

    Tool& a = lib.Tools.emplace_back();
    a.Ident = "Foret 1/4";
    a.NumType = 7;
    a.Number = 1;
    a.Unit = "IN";
    a.Length = 101.6f;
    a.UseableLen = 50.8f;
    a.LengthToolHolder = 50.8;
    a.LengthOuput = 50.8;
    // Cutter and Composants are indexes: 2 picks the drill among the cutters and the collet among
    // the holders, and both are written inside the Tool block.
    a.Cutter = 2;
    a.Composants = {2};

    // Tsets is sized to NB_Tset + 1 so places 1 to 3 exist; the untouched place 2 is written with
    // empty text and zeros.
    lib.NB_Tset = 3;
    lib.Tsets.resize(4);
    lib.Tsets[1] = {"Foret 1/4", "", 7, 1, 1, 1, 1, 0, 101.6f};
    // Remark and TwinNumber appear in the output only for this place, where they are set, while
    // SettingLen stays in millimetres with three decimals, even for the inch assembly.
    lib.Tsets[3] = {"D10", "rack A", 2, 0, 3, 1, 1, 4, 75};
    compute_library_cutting_conditions(lib);
    return lib;
}

// In the General block, Nb_tool counts the two standalone items (the cone and the end mill) and
// Nb_tool_assembly counts the one assembly. In the stylesheet href, & and " are written as
// entities.
constexpr std::string_view kPetiteBibliotheque = R"(<?xml-stylesheet type="text/xsl"?>
<!-- externe XSL -->
<?xml-stylesheet type="text/xsl" href="C:\Kestrel\Outils &amp; &quot;XSL&quot;.xsl" ?>
<ToolListe>
    <General>
            <Ident>/m/Tool.xml</Ident>
            <Version>1.0</Version>
            <Date>13/12/2024</Date>
            <Nb_Tset>3</Nb_Tset>
            <Nb_tool>2</Nb_tool>
            <Nb_tool_assembly>1</Nb_tool_assembly>
    </General>

           <Holder>
                 <Type>BASICHOLDER</Type>
                 <NumTyp>1</NumTyp>
                 <Ident>HSK63 C&#xF4;ne</Ident>
                 <Remark></Remark>
                 <Unit>MM</Unit>
                 <Length>35.500</Length>
                 <Profil>
                 <Line>0.000,0.000</Line>|
                 <Line>20.000,0.000</Line>|
                 <Circle>30.000,10.000,20.000,10.000</Circle>|
                 <Line>0.000,35.500</Line>|
                 </Profil>
                 <CouplingUpType>FORM</CouplingUpType>
                 <CouplingUpName>HSK63</CouplingUpName>
                 <CouplingUpDiameter>63.000</CouplingUpDiameter>
                 <CouplingUpMinDiam>0.000</CouplingUpMinDiam>
                 <CouplingUpMaxDiam>0.000</CouplingUpMaxDiam>
                 <CouplingDnType>CLAMP</CouplingDnType>
                 <CouplingDnName>ER32</CouplingDnName>
                 <CouplingDnDiameter>32.000</CouplingDnDiameter>
                 <CouplingDnMinDiam>3.000</CouplingDnMinDiam>
                 <CouplingDnMaxDiam>20.000</CouplingDnMaxDiam>
           </Holder>
           <Cutter>
                 <Type>endcutter</Type>
                 <Ident>D10 &lt;R&amp;D&gt; "x"</Ident>
                 <Number>3</Number>
                 <Unit>MM</Unit>
                 <Length>75.000</Length>
                 <Diameter>10.000</Diameter>
                 <ShankDiam>10.000</ShankDiam>
                 <CutEdgeLen>22.000</CutEdgeLen>
                 <UseableLen>30.000</UseableLen>
                 <TotalLen>75.000</TotalLen>
                 <EdgeNr>4</EdgeNr>
                 <Radius>0.500</Radius>
                 <NbCutParam>1</NbCutParam>
                      <Param>
                             <WorkMethod>Ebauche</WorkMethod>
                             <WorkMat>Acier</WorkMat>
                             <Vc>200.000</Vc>
                             <Fz>0.050</Fz>
                             <Pc_F2>0.50</Pc_F2>
                             <Pc_F3>1.00</Pc_F3>
                             <Pc_F4>0.25</Pc_F4>
                             <Feed1>1273.000</Feed1>
                             <Feed2>636.000</Feed2>
                             <Feed3>1273.000</Feed3>
                             <Feed4>318.000</Feed4>
                             <Speed>6366.00</Speed>
                             <Lubrif>1</Lubrif>
                      </Param>
           </Cutter>
    <Tool>
           <Ident>Foret 1/4</Ident>
           <NumType>7</NumType>
           <Number>1</Number>
           <Unit>IN</Unit>
           <Length>4.0000</Length>
           <UseableLen>2.0000</UseableLen>
           <LengthToolHolder>2.0000</LengthToolHolder>
           <LengthOuput>2.0000</LengthOuput>
           <Cutter>
                 <Type>twistcutter</Type>
                 <Ident>Foret 6.35</Ident>
                 <Unit>IN</Unit>
                 <Length>2.0000</Length>
                 <Diameter>0.2500</Diameter>
                 <CutEdgeLen>1.0000</CutEdgeLen>
                 <UseableLen>1.5000</UseableLen>
                 <TotalLen>2.0000</TotalLen>
                 <SettingLen>2.0000</SettingLen>
                 <EdgeNr>2</EdgeNr>
                 <RotDir>M3</RotDir>
                 <PointAng>118.000</PointAng>
                      <Solid>
                             <NbTriangle>0</NbTriangle>
                             <Facet>
                                 <Normal>0.0000,0.0000,0.0394</Normal>
                                 <P1>0.0000,0.0000,0.0000</P1>
                                 <P2>1.0000,0.0000,0.0000</P2>
                                 <P3>0.0000,1.0000,0.0000</P3>
                             </Facet>
                      </Solid>
           </Cutter>
           <Holder>
                 <Type>TOOLHOLDER</Type>
                 <NumTyp>3</NumTyp>
                 <Ident>ER32</Ident>
                 <Remark>collet</Remark>
                 <Unit>IN</Unit>
                 <Length>1.0000</Length>
                 <CouplingUpType>FORM</CouplingUpType>
                 <CouplingUpName>HSK63</CouplingUpName>
                 <CouplingUpDiameter>2.4803</CouplingUpDiameter>
                 <CouplingUpMinDiam>0.0000</CouplingUpMinDiam>
                 <CouplingUpMaxDiam>0.0000</CouplingUpMaxDiam>
                 <CouplingDnType>CLAMP</CouplingDnType>
                 <CouplingDnName>ER32</CouplingDnName>
                 <CouplingDnDiameter>1.2598</CouplingDnDiameter>
                 <CouplingDnMinDiam>0.1181</CouplingDnMinDiam>
                 <CouplingDnMaxDiam>0.7874</CouplingDnMaxDiam>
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
           <SettingLen>101.600</SettingLen>
    </Tset>
    <Tset>
           <Ident></Ident>
           <NumTyp>0</NumTyp>
           <Number>0</Number>
           <TypeAssembly>0</TypeAssembly>
           <Adresse>0</Adresse>
           <SettingLen>0.000</SettingLen>
    </Tset>
    <Tset>
           <Ident>D10</Ident>
           <NumTyp>2</NumTyp>
           <Remark>rack A</Remark>
           <Number>3</Number>
           <TypeAssembly>0</TypeAssembly>
           <Adresse>1</Adresse>
           <TwinNumber>4</TwinNumber>
           <SettingLen>75.000</SettingLen>
    </Tset>
</ToolSet>

</ToolListe>
)";

TEST(WriteLibrary, WritesTheExactLayout) {
    // The second argument asks for the whole library, and the fourth is the stylesheet path placed
    // in the header.
    const std::string text = library_text(small_library(), true, "C:\\Kestrel\\Outils & \"XSL\".xsl");
    EXPECT_EQ(text, expected(kPetiteBibliotheque));
}

TEST(WriteLibrary, WriteReadWriteGivesTheSameBytes) {
    testing::RecordingUi ui;
    AppState app(ui);
    // What the reader makes of the first text (setting lengths filled in, a place for each
    // numbered item) is what a second writing must give back byte for byte.
    Bibliotheque_Outils lu;
    // The first read can change what is in memory, so the comparison is between the second and
    // third writings, not the first.
    ASSERT_EQ(read_library_text(app, lu, library_text(small_library(), true, "t.xsl"), "/m/Tool.xml", true, ""), 5);
    const std::string first = library_text(lu, true, "t.xsl");
    Bibliotheque_Outils relu;
    ASSERT_EQ(read_library_text(app, relu, first, "/m/Tool.xml", true, ""), 5);
    EXPECT_EQ(library_text(relu, true, "t.xsl"), first);

    // The escaped, non-ASCII and inch-converted values must come back exactly as they were built.
    EXPECT_EQ(relu.Cutters[1].Ident, "D10 <R&D> \"x\"");
    EXPECT_EQ(relu.Holders[1].Ident, "HSK63 Cône");
    EXPECT_FLOAT_EQ(relu.Cutters[2].Diameter, 6.35f);
    // A normal round trip opens no message box.
    EXPECT_TRUE(ui.boxes.empty());
}

TEST(WriteLibrary, InchPitchAndToleranceSurviveSaveAndLoad) {
    // Pitch and ReamerTol of an inch item are lengths like the others: the reader takes them to
    // millimetres, the writer back to inches, so saving and loading again changes nothing.
    Bibliotheque_Outils lib;
    lib.Ident = "t.xml";
    Cutter& taraud = lib.Cutters.emplace_back();
    taraud.Numero_Type = 9;
    taraud.Type = "TAPCUTTER";
    taraud.Unit = "IN";
    taraud.ThreadType = "1/4-20 UNC";
    taraud.Pitch = 1.27f;  // 20 threads per inch
    Cutter& alesoir = lib.Cutters.emplace_back();
    alesoir.Numero_Type = 10;
    alesoir.Type = "REAMERCUTTER";
    alesoir.Unit = "IN";
    alesoir.ReamerTol = "0.0127";

    const std::string text = library_text(lib, true, "");
    // 1.27 / 25.4 = 0.05 and 0.0127 / 25.4 = 0.0005, each written with four decimals.
    EXPECT_NE(text.find("<Pitch>0.0500</Pitch>"), std::string::npos);
    EXPECT_NE(text.find("<ReamerTol>0.0005</ReamerTol>"), std::string::npos);
    testing::RecordingUi ui;
    AppState app(ui);
    Bibliotheque_Outils lu = lib;
    // Three rounds show that the conversion does not drift from one cycle to the next.
    for (int fois = 0; fois < 3; ++fois) {
        read_library_text(app, lu, library_text(lu, true, ""), "t.xml", true, "");
        EXPECT_FLOAT_EQ(lu.Cutters[1].Pitch, 1.27f);
        // ReamerTol is held as text but is converted as a number, so it is compared after
        // std::stod with a tolerance.
        EXPECT_NEAR(std::stod(lu.Cutters[2].ReamerTol), 0.0127, 1e-12);
    }
    EXPECT_EQ(library_text(lu, true, ""), text);
}

TEST(WriteLibrary, PlacesFollowTheCuttersToTheirIndexOnReload) {
    // After an edit the cutter of an assembly can come before a standalone one in memory; the file
    // lists standalone cutters first, so the place's address is written as the index the cutter
    // will have when the file is read back.
    Bibliotheque_Outils lib;
    Cutter& dans_assemblage = lib.Cutters.emplace_back();
    dans_assemblage.Dans_Assemblage = 1;
    dans_assemblage.Numero_Type = 7;
    dans_assemblage.Ident = "in assembly";
    Cutter& retire = lib.Cutters.emplace_back();
    retire.Numero_Type = -1;  // removed in the editor: not written
    Cutter& seule = lib.Cutters.emplace_back();
    seule.Numero_Type = 6;
    seule.Ident = "standalone";
    seule.Number = 1;
    // The tool points at index 1, the cutter that belongs to an assembly.
    lib.Tools.emplace_back().Cutter = 1;
    lib.NB_Tset = 1;
    lib.Tsets.resize(2);
    // The place's address is 3, the standalone cutter's index in memory before writing.
    lib.Tsets[1] = {"standalone", "", 6, 0, 1, 3, 1, 0, 0};

    testing::RecordingUi ui;
    AppState app(ui);
    Bibliotheque_Outils lu;
    read_library_text(app, lu, library_text(lib, true, ""), "t.xml", true, "");
    // The removed cutter is not written, so only two cutters come back.
    ASSERT_EQ(item_count(lu.Cutters), 2);
    // The standalone cutter is written first among the cutters, so its place now points at 1.
    ASSERT_EQ(lu.Tsets[1].Adresse, 1);
    EXPECT_EQ(lu.Cutters[1].Ident, "standalone");
    // The tool's cutter index is rewritten too, so it still reaches its own cutter after the
    // reload.
    EXPECT_EQ(lu.Cutters[lu.Tools[1].Cutter].Ident, "in assembly");
}

TEST(WriteLibrary, ProfilesWrittenAsTheyAreRead) {
    struct Case {
        const char* name;
        std::vector<Point_Profil> points;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"start point of another kind opens an arc",
         {{1, 0, "M"}, {2, 1, "C"}, {2, 3, "C"}, {0, 3, "C"}},
         {"<Circle>2.000,1.000,1.000,0.000</Circle>", "<Line>2.000,3.000</Line>", "<Line>0.000,3.000</Line>"}},
        {"a centre at the end has no arc: its kind is kept",
         {{0, 0, "C"}, {5, 0, "C"}, {5, 5, "C"}, {6, 6, "M"}},
         {"<Line>0.000,0.000</Line>", "<Line>5.000,0.000</Line>", "<Line>5.000,5.000</Line>",
          "<Contour>M,6.000,6.000</Contour>"}},
    };
    testing::RecordingUi ui;
    AppState app(ui);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bibliotheque_Outils lib;
        Holder& h = lib.Holders.emplace_back();
        h.Numero_Type = 2;
        h.Profil.insert(h.Profil.end(), c.points.begin(), c.points.end());
        const std::string text = library_text(lib, true, "");
        std::string block;
        // Each profile line is indented by 17 blanks and ends with five blanks and CRLF.
        for (const auto& l : c.lines) block += std::string(17, ' ') + l + "     \r\n";
        EXPECT_NE(text.find("<Profil>\r\n" + block + std::string(17, ' ') + "</Profil>"), std::string::npos) << text;

        Bibliotheque_Outils lu;
        // Reading the text back must restore the same number of points, with the same coordinates
        // and kinds.
        read_library_text(app, lu, text, "t.xml", true, "");
        const auto& p = lu.Holders[1].Profil;
        ASSERT_EQ(p.size(), h.Profil.size());
        for (std::size_t i = 1; i < p.size(); ++i) {
            EXPECT_EQ(p[i].X, h.Profil[i].X);
            EXPECT_EQ(p[i].Y, h.Profil[i].Y);
            EXPECT_EQ(p[i].Genre, h.Profil[i].Genre);
        }
    }
}

TEST(WriteLibrary, TypeElementsByCutterType) {
    struct Case {
        std::int16_t type;
        // Each entry lists the opening tags that follow EdgeNr up to the end of the Cutter block.
        const char* elements;  // the element names after EdgeNr, in order
    };
    const Case cases[] = {
        {1, ""},
        {2, "Radius"},
        {3, "PointAng PointDiam Radius"},
        {4, "ThreadType Pitch ChamferLen"},
        {5, "DrillDiam DrillLen PointAng ChamferAng"},
        {6, "PointAng"},
        {7, "PointAng"},
        {8, "PointDiam PointAng"},
        {9, "ThreadType Pitch ChamferLen"},
        {10, "ChamferLen ReamerTol"},
        {11, "DiamL DiamH"},
        {13, "LargeDiam StepLen StepAng PointAng"},
        {14, "Radius"},
        {15, ""},
        {16, ""},
        {17, "PointAng PointDiam Radius CornerRadius"},
        {18, "Radius CornerRadius"},
        {19, "Radius CornerRadius PointDiam"},
        {20, "Radius"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Bibliotheque_Outils lib;
        Cutter& f = lib.Cutters.emplace_back();
        f.Numero_Type = c.type;
        std::vector<std::string> types;
        // The fourth argument gathers the types the writer reports; for every type in the table it
        // stays empty.
        const std::string text = library_text(lib, true, "", &types);
        EXPECT_TRUE(types.empty());
        std::string noms;
        std::size_t pos = text.find("</EdgeNr>");
        ASSERT_NE(pos, std::string::npos);
        // The scan walks from tag to tag after EdgeNr until </Cutter>, skipping closing tags and
        // keeping each opening tag's name.
        for (pos = text.find('<', pos + 1); text.compare(pos, 9, "</Cutter>") != 0; pos = text.find('<', pos + 1)) {
            if (text[pos + 1] == '/') continue;
            noms += (noms.empty() ? "" : " ") + text.substr(pos + 1, text.find('>', pos) - pos - 1);
        }
        EXPECT_EQ(noms, c.elements);
        // f.Type is empty here, so the Type element text must come from the type number through
        // cutter_keyword, written in lower case.
        EXPECT_NE(text.find("<Type>" + std::string(to_lower_ascii(cutter_keyword(c.type))) + "</Type>"),
                  std::string::npos);
    }

    // CoreDiam, CoreDepth and PlungeAng appear only when set.
    Bibliotheque_Outils lib;
    Cutter& f = lib.Cutters.emplace_back();
    f.Numero_Type = 2;
    f.CoreDepth = 3;
    f.PlungeAng = 2.5f;
    const std::string text = library_text(lib, true, "");
    // CoreDiam is still zero, so it is left out, while the CoreDepth and PlungeAng that were set
    // sit next to each other.
    EXPECT_EQ(text.find("<CoreDiam>"), std::string::npos);
    EXPECT_NE(text.find("<CoreDepth>3.000</CoreDepth>\r\n" + std::string(17, ' ') + "<PlungeAng>2.500</PlungeAng>"),
              std::string::npos);
}

TEST(WriteLibrary, SpecialCuttersAreWrittenWithAMessage) {
    testing::RecordingUi ui;
    AppState app(ui);
    testing::TempDir dir;
    Bibliotheque_Outils lib;
    Cutter& f = lib.Cutters.emplace_back();
    f.Numero_Type = kSpecialCutterType;
    f.Type = "SPECIALCUTTER";
    Cutter& g = lib.Cutters.emplace_back();
    g.Numero_Type = 12;
    g.Type = "MYSTERYCUTTER";
    // The write still succeeds and returns 0, even with these two cutters.
    EXPECT_EQ(Ecrire_Bibliotheque(app, lib, dir / "Tool.xml", true, app.user_settings.Fichier_XSL), 0);
    // Each of the two cutters brings up a box with resource string 7070 followed by its Type text.
    EXPECT_EQ(ui.box_texts(), (std::vector<std::string>{MyLoadResString(app, 7070) + "SPECIALCUTTER",
                                                        MyLoadResString(app, 7070) + "MYSTERYCUTTER"}));
    // The unknown type is written anyway, in lower case.
    EXPECT_NE(read_file(dir / "Tool.xml").find("<Type>mysterycutter</Type>"), std::string::npos);
}

TEST(WriteLibrary, SelectionExportAndFailures) {
    testing::RecordingUi ui;
    AppState app(ui);
    app.user_settings.Fichier_XSL = "Outils.xsl";
    testing::TempDir dir;
    Bibliotheque_Outils lib = small_library();

    // The current cutter alone: header, that cutter, no magazine.
    lib.Cutter_Courant = 1;
    // With false, only the current selection is written; Cutter_Courant 1 picks the end mill.
    ASSERT_EQ(Ecrire_Bibliotheque(app, lib, dir / "export.xml", false, app.user_settings.Fichier_XSL), 0);
    const std::string text = read_file(dir / "export.xml");
    // The header takes its stylesheet from the user settings.
    EXPECT_NE(text.find("href=\"Outils.xsl\""), std::string::npos);
    EXPECT_EQ(text.find("<Holder>"), std::string::npos);
    EXPECT_EQ(text.find("<Tool>"), std::string::npos);
    EXPECT_EQ(text.find("<ToolSet>"), std::string::npos);
    Bibliotheque_Outils importe;
    EXPECT_EQ(Lire_Bibliotheque(app, importe, dir / "export.xml", true, "export.xml"), 1);
    EXPECT_EQ(importe.Cutters[1].Ident, lib.Cutters[1].Ident);
    // On import the cutter goes into the place given by its Number, 3.
    EXPECT_EQ(importe.Tsets[3].Ident, lib.Cutters[1].Ident);  // the cutter takes its place

    // The current assembly carries its cutter and holders.
    lib.Cutter_Courant = 0;
    lib.Tool_Courant = 1;
    ASSERT_EQ(Ecrire_Bibliotheque(app, lib, dir / "export.xml", false, app.user_settings.Fichier_XSL), 0);
    EXPECT_EQ(Lire_Bibliotheque(app, importe, dir / "export.xml", true, ""), 3);

    // A folder that does not exist: an error number, a red log line, nothing written.
    EXPECT_EQ(Ecrire_Bibliotheque(app, lib, dir / "absent" / "Tool.xml", true, app.user_settings.Fichier_XSL), 75);
    ASSERT_FALSE(app.message_log.lines().empty());
    EXPECT_EQ(app.message_log.lines().back().type, LogKind::Error);
    EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
}

}  // namespace
}  // namespace kestrel
