#include "nc/block_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/number_text.h"
#include "nc/bloc_iso.h"
#include "nc/variables.h"
#include "session/app_state.h"
#include "support/recording_ui.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Normalisation
// ---------------------------------------------------------------------------------------------

TEST(NormaliseBlock, Table) {
    struct CaseRow {
        std::string line, block;
    };
    const std::vector<CaseRow> cas = {
        {"N10G1X10.5Y-3", "N10 G1 X10.5 Y-3"},
        {"G0X5", "G00 X5"},
        {"G0", "G00"},
        {"X1 G0", "X1 G00"},
        {"G01X1", "G01 X1"},
        {"G00X1", "G00 X1"},
        // Only the first "G0" of the line is looked at.
        {"G05 G0 X1", "G05 G0 X1"},
        // The G0 rule looks at the text as written, before it is made upper case.
        {"g0x5", "G0 X5"},
        {"T1M6", "T1 M6"},
        {"x10.5y-3 (long y5)", "X10.5 Y-3 (LONG Y5)"},
        // Characters that continue a number get no space before them.
        {"$#1=2,3[4]5)", "$#1=2,3[4]5)"},
        {"X1.5)", "X1.5)"},
        {"X1(C)", "X1 (C)"},
        {"X1;C", "X1 ;C"},
        // An exponent is cut from its mantissa, as the rule says.
        {"X1E5", "X1 E5"},
        // Tabs become spaces, line breaks go wherever they are, trailing blanks go, leading ones stay.
        {"N10\tG1\tX5\r\n", "N10 G1 X5"},
        {"G\r0X1\n", "G00 X1"},
        {"  G1 X1  \t ", "  G1 X1"},
        {"", ""},
        {"\r\n", ""},
        {"   ", ""},
        // Bytes beyond ASCII are kept as they are (UTF-8 stays valid): only ASCII letters change.
        {"(pièce 1é)", "(PIèCE 1 é)"},
    };
    std::string block = "previous content";
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.line);
        Normaliser_Bloc(c.line, block);
        EXPECT_EQ(block, c.block);
        EXPECT_EQ(Normaliser_Bloc(c.line), c.block);
    }
    // The buffer may be given its own text.
    block = "n10g0x1.5(a)";
    Normaliser_Bloc(block, block);
    EXPECT_EQ(block, "N10 G0 X1.5 (A)");
}

TEST(NormaliseBlock, GarbageBytesGiveABoundedCleanText) {
    std::mt19937 rng(12345);
    std::string line, block;
    for (int essai = 0; essai < 2000; ++essai) {
        line.resize(rng() % 200);
        for (char& c : line) c = static_cast<char>(rng() & 0xFF);
        Normaliser_Bloc(line, block);
        SCOPED_TRACE(essai);
        ASSERT_LE(block.size(), 2 * line.size() + 1);
        for (const char c : block) {
            ASSERT_NE(c, '\r');
            ASSERT_NE(c, '\n');
            ASSERT_NE(c, '\t');
            ASSERT_FALSE(c >= 'a' && c <= 'z');
        }
        ASSERT_TRUE(block.empty() || block.back() != ' ');
    }
}

// ---------------------------------------------------------------------------------------------
// Reading blocks
// ---------------------------------------------------------------------------------------------

class BlockReaderTest : public ::testing::Test {
protected:
    BlockReaderTest() {
        // Each class gets its own colour, so that the colour shows which class was chosen.
        for (int k = 0; k < kLineColourClassCount; ++k)
            app.machine_settings.line_colours[static_cast<std::size_t>(k)] = 1000 + k;
        app.machine_settings.CodeIso.Code_NumProg = "%";
        app.machine_settings.CodeIso.Code_Commentaire_Debut = "(";
        app.user_settings.UniteTravail = "MM";
        reset_block_reader(reader, app.user_settings);
        // The messages are compared in French, whatever the machine's language.
        app.catalogue = Charger_Catalogue(kLanguageFrench);
    }

    BlockColour read(std::string_view line) {
        Normaliser_Bloc(line, block);
        return Lire_Bloc(app.nc_environment(), reader, block, position, aux);
    }

    testing::RecordingUi ui;
    AppState app{ui};
    BlockReader reader;
    std::string block;
    Position_Programme position;
    Position_Auxiliaire aux;
};

std::optional<LineColourClass> classe_nommee(std::string_view name) {
    if (name == "none") return std::nullopt;
    for (int k = 0; k < kLineColourClassCount; ++k)
        if (kLineColourKeys[static_cast<std::size_t>(k)] == "COULEUR_" + std::string(name))
            return static_cast<LineColourClass>(k);
    ADD_FAILURE() << "unknown colour class " << name;
    return std::nullopt;
}

std::string drapeaux(const WordPresence& p) {
    std::string r;
    const std::pair<bool, const char*> tous[] = {
        {p.N, "N"},
        {p.G, "G"},
        {p.motion_g, "motion"},
        {p.M, "M"},
        {p.T, "T"},
        {p.F, "F"},
        {p.S, "S"},
        {p.H, "H"},
        {p.X, "X"},
        {p.Y, "Y"},
        {p.Z, "Z"},
        {p.A, "A"},
        {p.B, "B"},
        {p.C, "C"},
        {p.I, "I"},
        {p.J, "J"},
        {p.K, "K"},
        {p.R, "R"},
        {p.U, "U"},
        {p.V, "V"},
        {p.W, "W"},
        {p.axis_word, "axis"},
    };
    for (const auto& [present, name] : tous)
        if (present) r += std::string(r.empty() ? "" : ",") + name;
    return r.empty() ? "-" : r;
}

// Checks the expectations written as "key=value" words; keys not given are not checked.
//   N M T Tn(next tool) S H F X Y Z A B C I J K R U V W: block fields
//   motion plane inc rel units origin sub rtcp over comp mc display: modal state
//   flags: the exact set of presence flags ("-" for none); classe: colour class ("none" for none)
//   unit: program unit; rot: the rotary-axis-programmed mark
void check(const BlockReader& l, const BlockColour& colour, std::string_view expected) {
    const Bloc_ISO& b = l.block;
    const Etat_Modal& e = l.modal;
    const std::map<std::string, double> values = {
        {"N", b.N},
        {"M", b.M},
        {"T", b.T},
        {"Tn", e.tool_next},
        {"S", b.S},
        {"H", b.H},
        {"X", b.position.X},
        {"Y", b.position.Y},
        {"Z", b.position.Z},
        {"A", b.position.A},
        {"B", b.position.B},
        {"C", b.position.C},
        {"I", b.ijk.X},
        {"J", b.ijk.Y},
        {"K", b.ijk.Z},
        {"R", b.R},
        {"U", b.auxiliary.U},
        {"V", b.auxiliary.V},
        {"W", b.auxiliary.W},
        {"motion", e.motion_code},
        {"plane", e.plane},
        {"inc", e.incremental},
        {"rel", e.relative_this_block},
        {"units", e.units_code},
        {"origin", e.origin_code},
        {"sub", e.subprogram_code},
        {"rtcp", e.rtcp_request},
        {"over", e.overtravel_request},
        {"comp", e.compensation_code},
        {"mc", e.machine_coordinates},
        {"display", e.positioning_display},
        {"rot", l.rotary_axis_programmed},
        {"factor", l.Facteur_Unite},
    };
    std::istringstream mots{std::string(expected)};
    std::string mot;
    while (mots >> mot) {
        const auto egal = mot.find('=');
        ASSERT_NE(egal, std::string::npos) << mot;
        const std::string key = mot.substr(0, egal), value = mot.substr(egal + 1);
        if (key == "flags") {
            EXPECT_EQ(drapeaux(b.present), value);
        } else if (key == "classe") {
            const auto c = classe_nommee(value);
            EXPECT_EQ(colour.colour_class, c) << "classe";
            EXPECT_EQ(colour.colour, c ? 1000 + *c : 0) << "colour";
        } else if (key == "F") {
            EXPECT_EQ(b.F, value);
        } else if (key == "unit") {
            EXPECT_EQ(l.program_unit, value);
        } else {
            const auto it = values.find(key);
            ASSERT_NE(it, values.end()) << "unknown key " << key;
            EXPECT_DOUBLE_EQ(it->second, parse_number(value)) << key;
        }
    }
}

struct BlockCase {
    std::vector<std::string> before;  // lines read first, on the same state
    std::string line;
    std::string expected;
};

TEST_F(BlockReaderTest, Table) {
    const std::vector<BlockCase> cas = {
        // Words and their values.
        {{}, "N10G1X10Y5", "N=10 motion=1 X=10 Y=5 Z=0 flags=N,G,motion,X,Y,axis classe=G01"},
        {{}, "G0X5", "motion=0 X=5 flags=G,motion,X,axis classe=G00"},
        {{}, "G1 X-1.5 Y+2 Z.25 A90 B-45 C10", "X=-1.5 Y=2 Z=0.25 A=90 B=-45 C=10 rot=1 classe=G01"},
        {{}, "G1 U1 V2 W3 X1", "U=1 V=2 W=3 flags=G,motion,X,U,V,W,axis rot=0"},
        {{}, "G2 X10 Y0 I5 J0 K1 R7", "motion=2 I=5 J=0 K=1 R=7 flags=G,motion,X,Y,I,J,K,R,axis classe=G02"},
        // A letter inside a comment is found by the search all the same: Y 5, and the G of LONG,
        // which has no number after it, reads G0.
        {{}, "G1 X10 (LONG Y5)", "X=10 Y=5 motion=0 flags=G,motion,X,Y,axis classe=G00"},
        // A word that occurs twice is read at its first occurrence.
        {{}, "G1 X1 X2", "X=1"},
        // Bare coordinates repeat the modal motion, with its colour.
        {{"G2 X1 Y1 I1 J0"}, "X20", "motion=2 X=20 flags=motion,X,axis classe=G02"},
        {{"G3 X1 Y1 R5"}, "Y2", "motion=3 R=5 classe=G03"},
        {{"CIP X1 Y1 I1=1 J1=1"}, "X2", "motion=23 classe=G23"},
        // ... but not the motions that are not modal repeats.
        {{"G24 X1"}, "X2", "motion=24 flags=X,axis classe=none rel=0"},
        // N, F, S, T, H and R keep their values, the others read 0 and M reads 99.
        {{"N5 G1 X1 Y2 F100 S200 T3 H4 R6 M8"}, "Y7", "N=5 X=0 Y=7 F=100 S=200 T=3 H=4 R=6 M=99 flags=motion,Y,axis"},
        {{}, "/N10 G1 X1", "N=10 flags=N,G,motion,X,axis"},
        // N counts only in the first two places.
        {{"N7"}, "G1 N20 X1", "N=7 flags=G,motion,X,axis"},
        {{}, "N99999999999 X1", "N=0 flags=N,motion,X,axis classe=G01"},
        // T: tool before the point, next tool after it.
        {{}, "T5.12", "T=5 Tn=12 flags=T classe=none"},
        {{}, "T7", "T=7 Tn=0 flags=T"},
        {{}, "T5.05", "T=5 Tn=5"},
        {{}, "T5.10", "T=5 Tn=10"},
        {{"T3"}, "T99999", "T=3 flags=-"},
        {{"T3"}, "T5.99999", "T=3 Tn=0 flags=-"},
        {{"T3"}, "(TOOL) X1", "T=3 classe=COMMENTAIRE"},
        // F is the text of its number; S is rounded half to even and may pass 16 bits.
        {{}, "F1200.", "F=1200 flags=F"},
        {{}, "F.5", "F=0.5"},
        {{"F100"}, "G0 X0 FMAX", "F=100 flags=G,motion,X,A,axis"},  // A from FMAX
        {{}, "S40000", "S=40000 flags=S"},
        {{}, "S1000.5", "S=1000"},
        {{}, "S1001.5", "S=1002"},
        // M: the integer after the last M; M66 is M6.
        {{}, "M6", "M=6 flags=M classe=M06"},
        {{}, "M66", "M=6 classe=M06"},
        {{}, "M3 M6", "M=6 classe=M06"},
        {{}, "T1M6", "T=1 M=6 flags=M,T classe=M06"},
        {{}, "N10 M30", "M=30 classe=M30"},
        {{}, "M0", "M=0 classe=M00"},
        {{}, "M02", "M=2 classe=M02"},
        {{}, "M20", "classe=M20"},
        {{}, "M21", "classe=M21"},
        {{}, "M5 S1000", "M=5 S=1000 classe=AUTRES"},
        {{}, "M99999", "M=99 flags=- classe=none"},
        {{}, "G1 X5 M8", "M=8 classe=G01"},
        // M91 moves in machine values; M128 / M129 ask for RTCP and read no G or axis word.
        {{}, "M91", "M=91 mc=1 motion=52 classe=G52"},
        {{}, "G0 X0 M91", "mc=1 motion=0 classe=G00"},
        {{}, "M128 G0 X5", "M=128 rtcp=150 motion=1 X=0 flags=M classe=RTCP_ON"},
        {{}, "M129", "rtcp=151 classe=RTCP_OFF"},
        // G codes.
        {{}, "G-17", "plane=-17 classe=PLAN flags=G"},
        {{}, "G17.5", "plane=18 classe=PLAN"},
        {{}, "G1.5 X1", "motion=2"},
        {{"G3"}, "G2.5 X1", "motion=2"},
        {{}, "G19 G18", "plane=18"},
        {{}, "G24 X5", "motion=24 rel=1 inc=0 flags=G,motion,X,axis classe=CYCLE_MESURE"},
        {{"G24 X5"}, "G1 X1", "rel=0"},
        {{}, "G52 X0", "motion=52 mc=1 inc=0 classe=G52"},
        {{"G91"}, "G53 X0", "origin=53 inc=0 classe=G59"},
        {{}, "G54 X10", "origin=54 inc=0 classe=G54"},
        {{}, "G59 X10", "origin=59 classe=G59"},
        {{}, "G74 X10", "motion=74 inc=1 rel=0 classe=G74"},
        // After a G74 block a block with X10 is incremental until G90.
        {{"G74 X10"}, "X10", "inc=1 flags=X,axis"},
        {{"G74 X10", "X10"}, "G90", "inc=0 classe=G90 display=0"},
        {{}, "G77 H12", "sub=77 H=12 flags=G,H classe=G77"},
        {{}, "G1 G77 X1", "sub=77 flags=G,X,axis classe=G77"},
        {{}, "G79 N20", "sub=79 N=0 flags=G classe=G79"},
        {{}, "G91 X1", "inc=1 display=0 classe=G91"},
        {{"G91 X1"}, "X1", "inc=1 classe=G01"},
        {{}, "G150", "rtcp=150 classe=RTCP_ON"},
        {{}, "G151", "rtcp=151 classe=RTCP_OFF"},
        {{}, "G152", "over=152 classe=none"},
        {{}, "G153", "over=153"},
        {{}, "G42", "comp=42 classe=none"},
        {{}, "G70", "units=70 unit=IN factor=25.4"},
        {{"G70"}, "G71", "units=71 unit=MM factor=1"},
        {{}, "G99 G4000000000", "flags=G classe=none motion=1"},
        // Keywords of five-axis programs.
        {{}, "TRAORI", "rtcp=150 classe=RTCP_ON"},
        {{}, "TRAORI X5", "X=0 flags=- rtcp=150"},
        {{}, "TRAFOOF", "rtcp=151 classe=RTCP_OFF"},
        {{},
         "CIP X1 Y2 Z3 I1=4 J1=5 K1=6",
         "motion=23 X=1 Y=2 Z=3 I=4 J=5 K=6 C=0 flags=motion,X,Y,Z,I,J,K,axis classe=G23"},
        // The A and C of "AC(" are words too.
        {{}, "G2 X1 I=AC(5) J=AC(-6.5) K7", "I=5 J=-6.5 K=7 A=0 C=0 flags=G,motion,X,A,C,I,J,K,axis"},
        {{}, "G1 X1 C5 $C1", "C=0 flags=G,motion,X,axis"},
        // Program-number, comment and variable lines.
        {{}, "%", "flags=- classe=NUM_PROG"},
        {{}, "% G18 X5", "plane=18 X=0 flags=G classe=PLAN"},
        {{}, "(TEXT)", "flags=- classe=COMMENTAIRE"},
        {{}, "N10 ;TEXT", "N=10 flags=N classe=COMMENTAIRE"},
        {{}, "N10 (TEXT G0)", "N=10 motion=1 classe=COMMENTAIRE"},
        {{}, "G0 X1 MSG(HELLO)", "motion=1 X=0 flags=- classe=COMMENTAIRE"},
        // Only the body of a numbered line may start with ";": this line is read as words.
        {{}, ";MOVE X5", "X=5 V=0 flags=motion,X,V,axis classe=G01"},
        // Words from # variables; what is not a number reads 0.
        {{"$#5=2.5"}, "G1 X#5 Y#200 Z#", "X=2.5 Y=0 Z=0"},
        {{}, "G1 XABC", "X=0 flags=G,motion,X,A,B,C,axis"},
        // A B C U V W are 32-bit: a value beyond that range overflows and reads 0.
        {{},
         "G1 A" + std::string(40, '9') + " B-1 W-" + std::string(40, '9'),
         "A=0 B=-1 W=0 flags=G,motion,A,B,W,axis"},
        // Nothing to read.
        {{}, "", "flags=- classe=none"},
        {{}, "G1", "flags=G,motion classe=G01"},
        {{}, "F100", "classe=none"},
    };
    for (const BlockCase& c : cas) {
        SCOPED_TRACE(c.line);
        reset_block_reader(reader, app.user_settings);
        for (const std::string& before : c.before) read(before);
        const BlockColour colour = read(c.line);
        check(reader, colour, c.expected);
    }
}

TEST_F(BlockReaderTest, ProgramNumberAndCommentCodesComeFromTheMachine) {
    app.machine_settings.CodeIso.Code_NumProg = "o";  // compared in upper case
    app.machine_settings.CodeIso.Code_Commentaire_Debut = ";";
    // A program-number line applies its G words and nothing else: the G90 colour waits for the
    // next line that reaches the colour rules.
    check(reader, read("O1234 G90"), "classe=NUM_PROG flags=G inc=0 display=90");
    check(reader, read("%"), "classe=G90 display=0");
    check(reader, read("; G0 RAPID"), "motion=1 classe=COMMENTAIRE");
    // Every line holding the program-number code is one, even inside a comment.
    check(reader, read("(G0 TO ORIGIN)"), "motion=0 classe=NUM_PROG");
    reader.modal.motion_code = 1;
    check(reader, read("N5 ; G0"), "classe=COMMENTAIRE");
    // "(" stays a comment start whatever the dialect says.
    check(reader, read("(G0)"), "motion=1 classe=COMMENTAIRE");

    // A machine without the settings behaves as the defaults "%" and "(".
    app.machine_settings.CodeIso = {};
    check(reader, read("%"), "classe=NUM_PROG");
}

TEST_F(BlockReaderTest, UnitsFollowTheWorkingUnitForG72AndAtStart) {
    app.user_settings.UniteTravail = "IN";
    reset_block_reader(reader, app.user_settings);
    check(reader, read("X1"), "units=70 unit=IN factor=25.4");
    check(reader, read("G71"), "units=71 unit=MM factor=1");
    check(reader, read("G72"), "units=72 unit=IN factor=25.4");
    app.user_settings.UniteTravail = "MM";
    check(reader, read("G72"), "units=72 unit=MM factor=1");
    EXPECT_EQ(initial_modal_state(app.user_settings), Etat_Modal{});
}

TEST_F(BlockReaderTest, RequestsStayUntilTheDriverClearsThem) {
    // The origin, sub-program and RTCP requests are modal until executed: a later line with a G
    // word still shows them.
    read("G54 X1");
    check(reader, read("G1 X2"), "origin=54 classe=G54");
    reader.modal.origin_code = 0;
    check(reader, read("G1 X2"), "classe=G01");
}

// ---------------------------------------------------------------------------------------------
// Variables and point lists
// ---------------------------------------------------------------------------------------------

TEST_F(BlockReaderTest, LAssignmentSetsTheVariableTheNameAndTheLog) {
    const BlockColour c = read("$L5=2*3");
    EXPECT_EQ(app.variables.L[5], 6.0);
    EXPECT_EQ(app.variables.Table_Noms.Item("L5")->Valeur, 6.0);
    EXPECT_EQ(reader.block.Indice_Variable, -5);
    EXPECT_EQ(reader.block.assignment_kind, AssignmentKind::L);
    EXPECT_EQ(c.colour_class, COULEUR_AFFECTATION_VARIABLE_L);
    ASSERT_FALSE(app.message_log.lines().empty());
    EXPECT_EQ(app.message_log.lines().back().text, MyLoadResString(app, 1681) + "5=6");
    EXPECT_EQ(app.message_log.lines().back().type, LogKind::Normal);

    // L0 is an assignment too, though its index reads 0.
    read("$L0=1.5");
    EXPECT_EQ(app.variables.L[0], 1.5);
    EXPECT_EQ(reader.block.Indice_Variable, 0);
    EXPECT_EQ(reader.block.assignment_kind, AssignmentKind::L);

    // The number follows the first "L"; a later line reads the name.
    read("$L7=L5+1");
    EXPECT_EQ(app.variables.L[7], 7.0);
}

TEST_F(BlockReaderTest, DieseAssignmentSeesTheMachineState) {
    position.X = 10;
    aux.W = 2;
    app.machine.NB_axe = 2;
    app.machine.Element = 2;
    app.machine.Elements.resize(3);
    app.machine.Elements[1].Nom = "X";
    app.machine.Elements[1].Valeur = 110;
    app.machine.Elements[2].Nom = "Y";
    app.machine.Elements[2].Valeur = 7;
    app.machine.Elements[2].Type_axe = kAxisAuxMagazine;
    read("T4.9 F250 S1000 G2 I1.5 J2 K3");
    read("G1 X0");  // I J K read 0 here, but the names keep the last programmed values

    const BlockColour c = read("$#3=X+W+XM+TCUR+TCHANGE+F+S+I+J+K+TOOLK");
    EXPECT_EQ(app.variables.hash[3], 10 + 2 + 110 + 4 + 9 + 250 + 1000 + 1.5 + 2 + 3 + 1);
    EXPECT_EQ(reader.block.Indice_Variable, 3);
    EXPECT_EQ(reader.block.assignment_kind, AssignmentKind::Hash);
    EXPECT_EQ(c.colour_class, COULEUR_AFFECTATION_VARIABLE);
    EXPECT_EQ(app.message_log.lines().back().text, MyLoadResString(app, 1680) + "3=1392.5");
    EXPECT_TRUE(ui.boxes.empty());
    // A magazine axis gives no name.
    EXPECT_FALSE(app.variables.Table_Noms.Existe("YM"));

    // The number is the one after the last "#".
    read("$#4=#3");
    EXPECT_EQ(app.variables.hash[3], 0.0);
}

TEST_F(BlockReaderTest, MagazineNamesGiveThePlacesOfTheCurrentAndNextTool) {
    app.machine.PositionMagasin = 1;
    app.machine.Magasin.Origine = {100, 200, 300};
    app.machine.Emplacements_Magasin = {{}, {1, 2, 3}, {4, 5, 6}};
    read("T2.1");
    read("$#1=TOX+TOY*0+TNZ*1000");
    EXPECT_EQ(app.variables.hash[1], 104 + 303 * 1000);
    // A tool number without a place reads as the origin.
    read("T9");
    read("$#1=TOZ");
    EXPECT_EQ(app.variables.hash[1], 300);
}

TEST_F(BlockReaderTest, PointListsRecordAndAverage) {
    position = {1, 10, 0, 0, 0, 0};
    const BlockColour c = read("$P3");
    EXPECT_EQ(c.colour_class, COULEUR_VARIABLE_POINT);
    position = {3, 20, 0, 0, 0, 0};
    aux.W = 4;
    read("N10 $P3");
    ASSERT_EQ(reader.point_lists[3].points.size(), 2u);
    EXPECT_EQ(reader.point_lists[3].points[1].Position.X, 3);
    EXPECT_EQ(reader.point_lists[3].points[1].Auxiliary.W, 4);

    struct CaseRow {
        std::string line;
        double value;
    };
    const std::vector<CaseRow> cas = {
        {"$#1=P3 X+2.5", 2 + 2.5},
        {"$#1=P3 X-1", 2 - 1},
        {"$#1=P3X+1", 2 + 1},
        {"$#1=P3 Y", 15},
        {"$#1=P3 W+0", 2},
        // An "E" before the sign: the whole text after the letter is one number (here "1 E+5": 1).
        {"$#1=P3 X1E+5", 2 + 1},
        {"$#1=P4 X+1", 0},  // empty list
        {"$#1=P3 Q+1", 0},  // not an axis
        {"$#1=P101 X", 0},  // no such list
        {"$#1=P3", 0},      // no axis at all
    };
    for (const CaseRow& k : cas) {
        SCOPED_TRACE(k.line);
        app.variables.hash[1] = -99;
        read(k.line);
        EXPECT_DOUBLE_EQ(app.variables.hash[1], k.value);
    }
    EXPECT_TRUE(ui.boxes.empty());

    clear_point_lists(reader);
    EXPECT_EQ(reader.point_lists[3].count, 0u);
    read("$#1=P3 X");
    EXPECT_EQ(app.variables.hash[1], 0);
}

TEST_F(BlockReaderTest, PointListStorageIsCappedButTheAverageCountsEveryPoint) {
    const std::size_t n = kMaxPointsPerList + 10;
    for (std::size_t i = 0; i < n; ++i) {
        position.X = static_cast<double>(i);
        read("$P0");
    }
    EXPECT_EQ(reader.point_lists[0].points.size(), kMaxPointsPerList);
    EXPECT_EQ(reader.point_lists[0].count, n);
    read("$#1=P0 X");
    EXPECT_DOUBLE_EQ(app.variables.hash[1], static_cast<double>(n - 1) / 2);
}

TEST_F(BlockReaderTest, NumbersOutsideTheRangesAssignNothing) {
    app.variables.hash.fill(1);
    app.variables.L.fill(1);
    struct CaseRow {
        std::string line;
        std::optional<LineColourClass> classe;
    };
    const std::vector<CaseRow> cas = {
        {"$#101=5", COULEUR_AFFECTATION_VARIABLE},
        {"$#-1=5", COULEUR_AFFECTATION_VARIABLE},
        {"$#99999999999=5", COULEUR_AFFECTATION_VARIABLE},
        {"$L1125=5", COULEUR_AFFECTATION_VARIABLE_L},
        {"$L-3=5", COULEUR_AFFECTATION_VARIABLE_L},
        {"$P101", COULEUR_VARIABLE_POINT},
        {"$P-1", COULEUR_VARIABLE_POINT},
        {"$P99999999999999999999", COULEUR_VARIABLE_POINT},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.line);
        const std::size_t lines = app.message_log.lines().size();
        const BlockColour colour = read(c.line);
        EXPECT_EQ(colour.colour_class, c.classe);
        EXPECT_EQ(reader.block.Indice_Variable, 0);
        EXPECT_EQ(reader.block.assignment_kind, AssignmentKind::None);
        ASSERT_EQ(app.message_log.lines().size(), lines + 1);
        EXPECT_EQ(app.message_log.lines().back().type, LogKind::Warning);
    }
    read("$#101=5");
    EXPECT_EQ(app.message_log.lines().back().text,
              MyLoadResString(app, 1680) + "101 : hors limites #0..#100, ligne ignorée");
    for (double v : app.variables.hash) EXPECT_EQ(v, 1);
    for (double v : app.variables.L) EXPECT_EQ(v, 1);
    for (const Liste_Points& l : reader.point_lists) EXPECT_EQ(l.count, 0u);
    EXPECT_FALSE(app.variables.Table_Noms.Existe("L1125"));
}

TEST_F(BlockReaderTest, NonFiniteVariablesReadAsZeroInWords) {
    read("$#1=(0-8)^0.5");
    EXPECT_TRUE(std::isnan(app.variables.hash[1]));
    EXPECT_NE(app.message_log.lines().back().text.find("=NaN"), std::string::npos);
    read("$#2=10^400");
    EXPECT_TRUE(std::isinf(app.variables.hash[2]));
    read("$L3=10^400");
    EXPECT_TRUE(std::isinf(app.variables.L[3]));

    check(reader, read("G1 X#1 Y#2 A#2 H#2"), "X=0 Y=0 A=0 H=0 flags=G,motion,H,X,Y,A,axis");
    check(reader, read("G#1 X1"), "motion=0");
}

TEST(WordValue, Table) {
    NcVariables v;
    init_variables(v);
    v.hash[5] = -2.25;
    v.hash[6] = std::nan("");
    struct CaseRow {
        std::string text, adresse;
        double value;
    };
    const std::vector<CaseRow> cas = {
        {"G1 X10.5 Y2", "X", 10.5},
        {"G1 X 10.5", "X", 10.5},
        {"G1 X-1E-3", "X", -0.001},
        {"G1 X1E", "X", 1},
        {"G1 X.5", "X", 0.5},
        {"G1 X#5", "X", -2.25},
        {"G1 X# 5", "X", -2.25},
        {"G1 X#6", "X", 0},
        {"G1 X#101", "X", 0},
        {"G1 X#", "X", 0},
        {"G1 XABC", "X", 0},
        {"G1 X", "X", 0},
        {"G1 Y2", "X", 0},
        {"G1 X1 X2", "X", 1},
        {"G1 X1e400", "X", 1.7976931348623157e308},
        {"CIP I1=4.5 J1=2", "I1=", 4.5},
        {"G2 I=AC(5.5) J0", "I=AC(", 5.5},
        {"G2 I=AC( -1)", "I=AC(", -1},
        {"X1", "", 0},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.text + " / " + c.adresse);
        EXPECT_EQ(Valeur_Mot(v, c.text, c.adresse), c.value);
    }
}

// ---------------------------------------------------------------------------------------------
// Hostile input
// ---------------------------------------------------------------------------------------------

TEST_F(BlockReaderTest, HostileLinesGiveADefinedResult) {
    // 1 MB lines of several shapes: each is read in one pass (a quadratic reader would take minutes).
    const std::size_t mega = 1 << 20;
    std::string chiffres_lettres;
    for (std::size_t i = 0; chiffres_lettres.size() < mega; ++i) chiffres_lettres += "X1Y2.5G";
    const std::vector<std::string> lines = {
        std::string(mega, 'G'),
        std::string(mega, 'X'),
        std::string(mega, '9'),
        std::string(mega, ' ') + "G1 X1",
        std::string(mega, '('),
        "$#1=" + std::string(mega, '('),
        "$L1=" + std::string(mega / 2, '1') + std::string(mega / 2, '+'),
        "$P" + std::string(mega, '1'),
        "T" + std::string(mega, '5') + ".1",
        "M3 " + std::string(mega, 'M'),
        chiffres_lettres,
    };
    ui.answers.clear();
    for (const std::string& line : lines) {
        SCOPED_TRACE(line.substr(0, 12));
        read(line);
    }
    // The alternation above read X 1, Y 2.5 and many G0 words.
    check(reader, read(chiffres_lettres), "X=1 Y=2.5 motion=0 flags=G,motion,X,Y,axis");
    // Error boxes of the evaluator are bounded per expression.
    EXPECT_LT(ui.boxes.size(), 100u);
}

TEST_F(BlockReaderTest, TenThousandGWordsAreAllApplied) {
    std::string line;
    for (int i = 0; i < 10000; ++i) line += i % 2 ? "G3 " : "G18 ";
    line += "G2 G17 X1";
    check(reader, read(line), "motion=2 plane=17 X=1 flags=G,motion,X,axis classe=G02");
}

TEST_F(BlockReaderTest, GarbageAndUtf8LinesKeepTheStateSane) {
    std::mt19937 rng(777);
    std::string line;
    const std::string alphabet = "GXYZABCIJKRUVWNMTFSHPL$#=()%;.+-E0123456789 \t\r\xC3\xA9";
    for (int essai = 0; essai < 20000; ++essai) {
        line.resize(rng() % 60);
        for (char& c : line) c = rng() % 4 ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() & 0xFF);
        read(line);
        const Etat_Modal& e = reader.modal;
        ASSERT_TRUE(e.motion_code == 0 || e.motion_code == 1 || e.motion_code == 2 || e.motion_code == 3 ||
                    e.motion_code == 23 || e.motion_code == 24 || e.motion_code == 52 || e.motion_code == 74)
            << line;
        ASSERT_TRUE(std::abs(e.plane) >= 17 && std::abs(e.plane) <= 19) << line;
        ASSERT_TRUE(std::isfinite(reader.block.position.X) && std::isfinite(reader.block.R)) << line;
        // Bounded by the lines read, far below the storage cap here.
        ASSERT_LE(app.message_log.lines().size(), static_cast<std::size_t>(essai + 1));
    }
    read("(ÉBAUCHE – outil Ø6) G1 X5");
    EXPECT_EQ(reader.block.present.X, false);
    check(reader, read("G1 X5 (ÉBAUCHE Ø6)"), "X=5 motion=1");
}

// ---------------------------------------------------------------------------------------------
// Real programs
// ---------------------------------------------------------------------------------------------

// A line whose words are all a letter and a number, with exactly one G word, a motion G0 to G3,
// an X word and no M word: a plain move whatever the dialect. Gives that motion code, or -1.
int simple_motion(std::string_view block, double& x) {
    int nb_g = 0, g = -1;
    bool a_x = false;
    std::istringstream mots{std::string(block)};
    std::string mot;
    while (mots >> mot) {
        if (mot.size() < 2 || mot[0] < 'A' || mot[0] > 'Z') return -1;
        const std::string value_text = mot.substr(1);
        if (value_text.find_first_not_of("0123456789.-+") != std::string::npos) return -1;
        if (mot[0] == 'M') return -1;
        if (mot[0] == 'G') {
            ++nb_g;
            for (int code = 0; code <= 3; ++code)
                if (value_text == std::to_string(code) || value_text == "0" + std::to_string(code)) g = code;
        }
        if (mot[0] == 'X' && !a_x) {
            a_x = true;
            x = parse_number(value_text);
        }
    }
    return nb_g == 1 && a_x ? g : -1;
}

TEST_F(BlockReaderTest, CorpusProgramsAreReadLineByLine) {
    const fs::path folder = fs::path(KESTREL_SHARED_DIR) / "corpus" / "nc";
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no shared corpus at " << folder;

    std::size_t files = 0, lines = 0, verifiees = 0;
    double secondes = 0;
    for (const auto& entree : fs::directory_iterator(folder)) {
        if (!entree.is_regular_file()) continue;
        SCOPED_TRACE(entree.path().filename().string());
        std::ifstream in(entree.path(), std::ios::binary);
        const std::string contenu((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++files;
        reset_block_reader(reader, app.user_settings);
        init_variables(app.variables);

        std::vector<std::string_view> lignes_fichier;
        for (std::string_view reste = contenu; !reste.empty();) {
            const std::size_t end = reste.find('\n');
            lignes_fichier.push_back(reste.substr(0, end));
            reste = end == std::string_view::npos ? std::string_view{} : reste.substr(end + 1);
        }

        // Timed pass: what the file analysis does.
        const auto start = std::chrono::steady_clock::now();
        for (const std::string_view line : lignes_fichier) {
            Normaliser_Bloc(line, block);
            if (!block.empty()) Lire_Bloc(app.nc_environment(), reader, block, position, aux);
        }
        secondes += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        lines += lignes_fichier.size();

        // Checked pass, from a fresh state.
        reset_block_reader(reader, app.user_settings);
        init_variables(app.variables);
        for (const std::string_view line : lignes_fichier) {
            Normaliser_Bloc(line, block);
            if (block.empty()) continue;
            const BlockColour colour = Lire_Bloc(app.nc_environment(), reader, block, position, aux);
            SCOPED_TRACE(block);
            double x = 0;
            if (const int g = simple_motion(block, x); g >= 0) {
                ASSERT_EQ(reader.modal.motion_code, g);
                ASSERT_EQ(colour.colour_class, (std::array{COULEUR_G00, COULEUR_G01, COULEUR_G02, COULEUR_G03}[g]));
                ASSERT_TRUE(reader.block.present.X);
                ASSERT_TRUE(reader.block.present.motion_g);
                ASSERT_EQ(reader.block.position.X, x);
                ++verifiees;
            }
            if (block.front() == '(' && block.find('%') == std::string::npos) {
                ASSERT_EQ(colour.colour_class, COULEUR_COMMENTAIRE);
            }
            Etat_Modal& e = reader.modal;
            ASSERT_TRUE(std::abs(e.plane) >= 17 && std::abs(e.plane) <= 19);
            ASSERT_TRUE(e.units_code >= 70 && e.units_code <= 72);
            // The driver clears the one-line requests once it has executed them.
            e.origin_code = e.subprogram_code = e.rtcp_request = e.overtravel_request = 0;
            e.machine_coordinates = false;
            ASSERT_TRUE(std::isfinite(reader.block.position.Y) && std::isfinite(reader.block.position.Z));
        }
    }
    EXPECT_GT(files, 0u);
    EXPECT_GT(verifiees, 1000u);
    std::printf("[ corpus ] %zu files, %zu lines, %zu G0-G3 X lines checked, %.0f lines/s (information)\n", files,
                lines, verifiees, secondes > 0 ? static_cast<double>(lines) / secondes : 0.0);
}

}  // namespace
}  // namespace kestrel
