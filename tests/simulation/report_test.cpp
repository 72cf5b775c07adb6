/*
 * Checks the simulation report in its three forms against a prepared AppState. The first is the
 * tree of ReportNode entries that Remplir_Arbre_Rapport builds and Ajouter_Evenement_Arbre
 * extends. The second is the XML file that Ecrire_Rapport_XML writes, together with its picture.
 * The third is the HTML page that Afficher_Rapport_HTML makes from that file through an XSL sheet.
 * ReportTest owns a temporary home, a recording window whose picture saving can be switched off,
 * and the AppState bound to that window; simulate_pass fills the state as a run would, and each
 * test then builds its report. ClearanceReportTest adds the spindle-over-block setup for the
 * near-miss parts and reads the XML back through libxml2 using the children and value_at helpers.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "base/number_text.h"
#include "collision/controle_collision.h"
#include "session/app_state.h"
#include "simulation/near_misses.h"
#include "simulation/report_html.h"
#include "simulation/report_tree_nodes.h"
#include "simulation/report_xml.h"
#include "support/clearance_fixture.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// A window with a 3D view: saving the picture writes a few bytes where asked.
class ViewPictureUi : public testing::RecordingUi {
public:
    // Records every request, even when no view exists, so tests can check both the path asked for
    // and the quality. Returning false is how a test makes the report come out without a picture.
    bool save_view_picture(const fs::path& jpeg, int quality) override {
        demandes.emplace_back(jpeg, quality);
        if (!with_view) return false;
        // Writes a few bytes so that the file really exists afterwards, which
        // PictureIsNamedAfterTheProgramInTheReportsImageFolder checks with is_regular_file.
        write_file_atomic(jpeg, "\xFF\xD8\xFF\xD9");
        return true;
    }
    // Cleared by the tests that need a report or page with no picture.
    bool with_view = true;
    // Each (path, quality) pair passed to save_view_picture, in call order; an empty vector means
    // the report never asked for a picture.
    std::vector<std::pair<fs::path, int>> demandes;
};

// Sets only the type, message and program line. Position, the G77 flag, the repetition and the
// calling line keep their defaults, so the caller sets them when a test needs them.
Evenement event(std::int16_t type, std::string text, std::string line) {
    Evenement e;
    e.Type = type;
    e.Texte = std::move(text);
    e.Ligne = std::move(line);
    return e;
}

// Today's date as YYYY-MM-DD in local time, which is the date the XML report carries when neither
// the report nor SOURCE_DATE_EPOCH gives one.
std::string aujourdhui() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's tm rather than a shared static buffer.
    localtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// Returns the first node whose key matches exactly, or nullptr. Callers that dereference the
// result directly rely on the tree holding that key.
const ReportNode* noeud(const std::vector<ReportNode>& arbre, const std::string& key) {
    const auto it = std::find_if(arbre.begin(), arbre.end(), [&](const ReportNode& n) { return n.key == key; });
    return it == arbre.end() ? nullptr : &*it;
}

// Gives each test a fresh temporary home, the French catalogue and an AppState wired to the
// recording window.
class ReportTest : public ::testing::Test {
protected:
    // app is constructed from ui, so ui must be declared before app, since members are initialised
    // in declaration order. Pointing home at the temporary folder makes the default style sheet
    // path and relative settings resolve inside it.
    ReportTest() : app(ui) {
        app.user_settings.MYLangId = kLanguageFrench;
        app.catalogue = Charger_Catalogue(kLanguageFrench);
        app.home = dir.path();
    }

    // A loaded program with a run behind it: 2 tool calls, a collision and an assignment made
    // inside a G77 repetition.
    void simulate_pass() {
        // The program name holds a non-ASCII letter so that the picture name and the XML escaping
        // show how they treat it.
        app.program_file = dir / "Pièce.nc";
        app.program_state.report.Fichier = "Pièce.nc";
        app.program_state.Liste_Outils_Utilises = {{"T1 - (Fraise D10)", 1, "N10 T1 M6", 1},
                                                   {"T2 - (Foret D5)", 2, "N50 T2 M6", 5}};
        // The line mixes markup characters with a non-ASCII letter. The tree keeps it as is, while
        // the XML must write it as &lt;b&gt;&amp;&#xE9;.
        Evenement collision = event(1, "Collision sur G1", "N20 G1 X<b>&é");
        // The values show the rounding in the tree: 1.23456 gives X1.235, -3.14159 gives Y-3.142,
        // 0.0001 gives Z0 and 90 gives A90.
        collision.position = {1.23456, -3.14159, 0.0001, 90.0f, 0.0f, 12.5f};
        Evenement affectation = event(4, "Affectation Variable #1=2", "N110 #1=2");
        // Only an event flagged in_g77 gets the repetition node (Cpt) and the calling-line node
        // (LigneAppel) in the tree.
        affectation.in_g77 = true;
        affectation.repetition = 2;
        affectation.g77_line = "N30 G77 N100 N120 S3";
        app.program_state.Evenements = {collision, affectation};
    }

    testing::TempDir dir;
    ViewPictureUi ui;
    AppState app;
};

// ---------------------------------------------------------------------------------------------
// The report tree

TEST_F(ReportTest, TreeOfARunHasEveryKeyUnderItsParent) {
    // Three machine places against a three-entry library. Only entry 1 gets a type and a name, so
    // places 2 and 3 are the empty ones checked at the end.
    app.machine.Nom = "Fraiseuse";
    app.machine.NB_outil = 3;
    app.tool_library.Tsets.resize(3);  // places 1 and 2 in the library, place 3 beyond it
    app.tool_library.Tsets[1].NumTyp = 2;
    app.tool_library.Tsets[1].Ident = "Fraise D10";
    // No node is expected for index 0 of Macros or of Reperes: the expected keys start at
    // Macro_Utilisateur_1 and Repere_1.
    app.machine.Macros = {"", "Palpage", "Nettoyage"};
    app.machine.Reperes.resize(2);
    app.machine.Reperes[1].Nom = "Etau";
    // A loaded workpiece adds the FICHIER_STL node; TreeTexts leaves it unloaded and finds no such
    // node.
    app.workpiece.Piece_Chargee = true;
    app.workpiece.Fichier = "Bloc.stl";
    simulate_pass();

    // The tree is a flat vector in which each node names its parent by key.
    const std::vector<ReportNode> arbre = Remplir_Arbre_Rapport(app);
    std::vector<std::pair<std::string, std::string>> cles;
    for (const ReportNode& n : arbre) cles.emplace_back(n.key, n.Parent);
    // The whole sequence is compared, so the test also fixes that every parent comes before its
    // children and the order of the groups from MACHINE down to ZONE.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"MACHINE", ""},
        {"OriginePièce", "MACHINE"},
        {"OrigineProgramme", "MACHINE"},
        {"Position0", "MACHINE"},
        {"FICHIER_ISO", ""},
        {"FICHIER_STL", ""},
        {"LISTE_OUTIL", ""},
        {"Outil_Machine_1", "LISTE_OUTIL"},
        {"Outil_Machine_2", "LISTE_OUTIL"},
        {"Outil_Machine_3", "LISTE_OUTIL"},
        {"MACRO_UTILISATEUR", ""},
        {"Macro_Utilisateur_1", "MACRO_UTILISATEUR"},
        {"Macro_Utilisateur_2", "MACRO_UTILISATEUR"},
        {"REPERE_MACHINE", ""},
        {"Repere_1", "REPERE_MACHINE"},
        {"EVENEMENT", ""},
        {"EVENEMENTOutil_", "EVENEMENT"},
        {"Outil_1", "EVENEMENTOutil_"},
        {"Outil_1_Ligne", "Outil_1"},
        {"Outil_2", "EVENEMENTOutil_"},
        {"Outil_2_Ligne", "Outil_2"},
        {"EVENEMENTEvent_", "EVENEMENT"},
        {"Pt_Event_1", "EVENEMENTEvent_"},
        {"Pt_Event_1_LPoint", "Pt_Event_1"},
        {"Pt_Event_1_Ligne", "Pt_Event_1"},
        // An assignment has no position line; made inside G77 it has the repetition and the call.
        {"Pt_Event_2", "EVENEMENTEvent_"},
        {"Pt_Event_2_Ligne", "Pt_Event_2"},
        {"Pt_Event_2_Cpt", "Pt_Event_2"},
        {"Pt_Event_2_LigneAppel", "Pt_Event_2"},
        {"TEMPS", ""},
        {"TEMPS_DEPLACEMENT", "TEMPS"},
        {"ZONE", ""},
        {"PT_Mini", "ZONE"},
        {"PT_Mini_X", "PT_Mini"},
        {"PT_Mini_Y", "PT_Mini"},
        {"PT_Mini_Z", "PT_Mini"},
        {"PT_Maxi", "ZONE"},
        {"PT_Maxi_X", "PT_Maxi"},
        {"PT_Maxi_Y", "PT_Maxi"},
        {"PT_Maxi_Z", "PT_Maxi"},
    };
    EXPECT_EQ(cles, expected);

    // Images of the event nodes, by type; the marks of the machine node and of the empty places.
    EXPECT_EQ(noeud(arbre, "Pt_Event_1")->Image, 21);
    // The image depends on the event type alone; EventImageByType gives the whole table.
    EXPECT_EQ(noeud(arbre, "Pt_Event_2")->Image, 20);
    EXPECT_TRUE(noeud(arbre, "MACHINE")->bold);
    const ReportNode* occupee = noeud(arbre, "Outil_Machine_1");
    EXPECT_FALSE(occupee->bold);
    EXPECT_EQ(occupee->Couleur_Fond, -1);
    // Place 2 has a library entry with no type set and place 3 lies past the library; both are
    // shown the same way, bold on background 16761024, while the filled place keeps -1 and is not
    // bold.
    for (const char* empty : {"Outil_Machine_2", "Outil_Machine_3"}) {
        SCOPED_TRACE(empty);
        EXPECT_TRUE(noeud(arbre, empty)->bold);
        EXPECT_EQ(noeud(arbre, empty)->Couleur_Fond, 16761024);
    }
}

TEST_F(ReportTest, TreeTexts) {
    app.machine.Nom = "Fraiseuse";
    app.machine.NB_outil = 2;
    // Here the machine has two places, so only Outil_Machine_1 and Outil_Machine_2 are checked.
    app.tool_library.Tsets.resize(3);
    app.tool_library.Tsets[1].NumTyp = 2;
    app.tool_library.Tsets[1].Ident = "Fraise D10";
    // Four Reperes entries give the count 3 in the REPERE_MACHINE text, which fits keys that start
    // at index 1.
    app.machine.Reperes.resize(4);
    // The origin goes through the same number formatting: -3.14159 gives -3.142, and Valeur
    // follows as ED45.
    app.workpiece.Origine_Piece = {12.5, 0.0, -3.14159};
    app.workpiece.Valeur = 45.0;
    // These values sit near whole thousandths to show the rounding going both ways: 100.0004 gives
    // 100, -0.0006 gives -0.001 and 2.0006 gives 2.001; the angle -90 is written as ED-90.
    set_program_frame(app.program_state.Origine_Programme, {100.0004, -0.0006, 2.0006}, -90.0);
    app.kinematics.Point_Pilote = {1.5, -0.0006, 100.0004};
    // 125 seconds is shown as 2mn 5s, since 2 × 60 + 5 = 125.
    app.program_state.report.Temps_Deplacement = 125.0f;
    // Only some axes of the zone are checked below; -10.12345 is rounded to -10.123 and 250.0
    // loses its decimals.
    app.program_state.report.min_corner = {-1.0, -2.5, -10.12345};
    app.program_state.report.max_corner = {250.0, 0.0, 1.0};
    simulate_pass();

    const std::vector<ReportNode> arbre = Remplir_Arbre_Rapport(app);
    // Each entry is a key and its exact text. A key missing from the tree fails the ASSERT before
    // its text is read.
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"MACHINE", "Fraiseuse"},
        {"OriginePièce", "Origine Pièce : X12.5 Y0 Z-3.142 ED45"},
        {"OrigineProgramme", "Origine Prog   : X100 Y-0.001 Z2.001 ED-90"},
        {"Position0", "Reférence : X1.5 Y-0.001 Z100"},
        {"FICHIER_ISO", "Pièce.nc"},
        {"LISTE_OUTIL", "Machine 2 Outil(s)"},
        {"Outil_Machine_1", "(1) Fraise D10"},
        {"Outil_Machine_2", "Emplacement vide(2) "},
        {"MACRO_UTILISATEUR", "Macro Utilisateur 0 Macro(s)"},
        {"REPERE_MACHINE", "Repère(s) (3)"},
        {"EVENEMENT", "Evenement(s)"},
        {"EVENEMENTOutil_", "Outil(s)"},
        {"Outil_2", "T2 - (Foret D5)"},
        {"Outil_2_Ligne", "N50 T2 M6"},
        {"EVENEMENTEvent_", "Evénement(s)"},
        {"Pt_Event_1", "Collision sur G1"},
        {"Pt_Event_1_LPoint", "X1.235 Y-3.142 Z0 A90 B0 C12.5"},
        {"Pt_Event_1_Ligne", "N20 G1 X<b>&é"},
        {"Pt_Event_2_Cpt", "A la boucle 2"},
        {"Pt_Event_2_LigneAppel", "N30 G77 N100 N120 S3"},
        {"TEMPS", "Temps Execution"},
        {"TEMPS_DEPLACEMENT", "Temps Déplacement : 2mn 5s"},
        {"ZONE", "Zone Parcours"},
        {"PT_Mini", "Point Mini"},
        {"PT_Mini_Y", "Y -2.5"},
        {"PT_Mini_Z", "Z -10.123"},
        {"PT_Maxi", "Point Maxi"},
        {"PT_Maxi_X", "X 250"},
    };
    for (const auto& [key, text] : cas) {
        SCOPED_TRACE(key);
        const ReportNode* n = noeud(arbre, key);
        // ASSERT_NE ends the test at the first missing key, so the next line never dereferences
        // nullptr.
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->Texte, text);
    }
    // position0_text gives the Position0 text without building the whole tree.
    EXPECT_EQ(position0_text(app), "Reférence : X1.5 Y-0.001 Z100");
    // Nothing loaded: no file nodes.
    EXPECT_EQ(noeud(arbre, "FICHIER_STL"), nullptr);
}

TEST(ReportTree, NumbersAreRoundedToThreeDecimalsWithoutTrailingZeros) {
    // Results are rounded to three decimals with trailing zeros dropped. -0.0004 gives 0, not -0;
    // 0.1 + 0.2 gives 0.3 despite its binary error; 1e-9 gives 0; and a large value keeps all its
    // integer digits.
    const std::vector<std::pair<double, std::string>> cas = {
        {12.5, "12.5"},    {0.0, "0"},         {-3.14159, "-3.142"},           {-0.0004, "0"},
        {2.0006, "2.001"}, {0.1 + 0.2, "0.3"}, {1234567.12345, "1234567.123"}, {-1.0, "-1"},
        {1e-9, "0"},
    };
    for (const auto& [value, text] : cas) {
        SCOPED_TRACE(text);
        EXPECT_EQ(report_number_text(value), text);
    }
}

TEST(ReportTree, EventImageByType) {
    // Types 0, 7 and -1 all give image 18, so in these cases a type outside 1..6 gets the same
    // image as type 0.
    const std::vector<std::pair<int, int>> cas = {{0, 18}, {1, 21}, {2, 19}, {3, 14}, {4, 20},
                                                  {5, 35}, {6, 17}, {7, 18}, {-1, 18}};
    for (const auto& [type, image] : cas) EXPECT_EQ(event_image(type), image) << "type " << type;
}

// Sorted (key, parent, text, image) of the nodes, to compare trees built in different orders.
std::vector<std::tuple<std::string, std::string, std::string, int>> contenu(const std::vector<ReportNode>& arbre) {
    // Only key, parent, text and image are compared; the bold mark and the background colour are
    // left out.
    std::vector<std::tuple<std::string, std::string, std::string, int>> r;
    for (const ReportNode& n : arbre) r.emplace_back(n.key, n.Parent, n.Texte, n.Image);
    // Sorting takes node order out of the comparison, so a tree extended in place and one rebuilt
    // from scratch match when they hold the same nodes.
    std::sort(r.begin(), r.end());
    return r;
}

TEST_F(ReportTest, AddingTheLastEventGivesTheNodesOfAFullRebuild) {
    simulate_pass();
    std::vector<Evenement> tous = app.program_state.Evenements;
    // The tree starts from a run holding only the collision, as if the assignment had not happened
    // yet.
    app.program_state.Evenements.resize(1);
    std::vector<ReportNode> arbre = Remplir_Arbre_Rapport(app);

    // The G77 repetition records the event, then marks it; the tree is refreshed after each.
    Evenement deuxieme = tous[1];
    // The first refresh sees the event before it is marked as G77, so no repetition node may exist
    // yet.
    deuxieme.in_g77 = false;
    app.program_state.Evenements.push_back(deuxieme);
    Ajouter_Evenement_Arbre(app, arbre);
    EXPECT_EQ(noeud(arbre, "Pt_Event_2_Cpt"), nullptr);
    // The same last event now carries the G77 data. The second refresh must replace that event's
    // nodes rather than add a second Pt_Event_2, or the sorted comparison below would find
    // duplicates.
    app.program_state.Evenements.back() = tous[1];
    Ajouter_Evenement_Arbre(app, arbre);

    // The incrementally built tree must equal a full rebuild from the same events.
    EXPECT_EQ(contenu(arbre), contenu(Remplir_Arbre_Rapport(app)));

    // Without any event there is nothing to add.
    app.program_state.Evenements.clear();
    // A copy taken to show that Ajouter_Evenement_Arbre leaves the tree unchanged when the event
    // list is empty.
    const std::vector<ReportNode> before = arbre;
    Ajouter_Evenement_Arbre(app, arbre);
    EXPECT_EQ(contenu(arbre), contenu(before));
}

// ---------------------------------------------------------------------------------------------
// The XML report

TEST_F(ReportTest, ReportWithoutEventHasNoEventElement) {
    app.program_file = dir / "Essai.nc";
    app.program_state.report.Fichier = "Essai.nc";
    app.program_state.Liste_Outils_Utilises = {{"T1 - (Fraise D10)", 1, "T1", 1}};
    // An absolute setting goes verbatim into the href of the second stylesheet instruction.
    app.user_settings.Fichier_XSL = "/opt/kestrel/Config/fiche_ref.xsl";
    app.machine.Nom = "Fraiseuse";
    app.program_state.report.Temps_Deplacement = 12.5f;
    // min_corner is left untouched; the expected text shows it written as -1 on each axis, while
    // the max values lose their trailing zeros.
    app.program_state.report.max_corner = {120.5, 1.0, 1.0};
    const fs::path xml = dir / "Rapport.xml";

    // With a program and one tool call there is something to write even without events.
    ASSERT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);
    // The whole file is compared byte for byte: CRLF line ends, fixed indentation, both stylesheet
    // instructions, and the two empty lines where events would go.
    const std::string expected =
        "<?xml-stylesheet type=\"text/xsl\"?>\r\n"
        "<!-- externe XSL -->\r\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"/opt/kestrel/Config/fiche_ref.xsl\" ?>\r\n"
        "<Simulation>\r\n"
        "    <General>\r\n"
        "                 <Fichier>Essai.nc</Fichier>\r\n"
        "                 <Remarque></Remarque>\r\n"
        "                 <Image>" +
        (dir / "Rapport_Image" / "Essai.jpg").string() +
        "</Image>\r\n"
        "                 <Date>" +
        aujourdhui() +
        "</Date>\r\n"
        "                 <NB_Outil>1</NB_Outil>\r\n"
        "                 <NB_Evenement>0</NB_Evenement>\r\n"
        "                 <Temps_Deplacement>12.5</Temps_Deplacement>\r\n"
        "                 <Image_Machine></Image_Machine>\r\n"
        "                 <Nom_Machine>Fraiseuse</Nom_Machine>\r\n"
        "                 <P_Mini_X>-1</P_Mini_X>\r\n"
        "                 <P_Mini_Y>-1</P_Mini_Y>\r\n"
        "                 <P_Mini_Z>-1</P_Mini_Z>\r\n"
        "                 <P_Maxi_X>120.5</P_Maxi_X>\r\n"
        "                 <P_Maxi_Y>1</P_Maxi_Y>\r\n"
        "                 <P_Maxi_Z>1</P_Maxi_Z>\r\n"
        "    </General>\r\n"
        "\r\n"
        "\r\n"
        "</Simulation>\r\n";
    EXPECT_EQ(read_file(xml), expected);
}

// The report's date: the one set for it, else the day of SOURCE_DATE_EPOCH (UTC), else today.
TEST_F(ReportTest, TheDateIsTheOneSetThenSourceDateEpochThenToday) {
    app.program_file = dir / "Essai.nc";
    app.program_state.report.Fichier = "Essai.nc";
    const fs::path xml = dir / "Rapport.xml";
    // Writes the report again and takes the ten characters after <Date>. When the element is
    // missing the empty string makes the comparisons fail.
    const auto date = [&] {
        EXPECT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);
        const std::string text = read_file(xml);
        const std::size_t at = text.find("<Date>");
        return at == std::string::npos ? std::string() : text.substr(at + 6, 10);
    };
    // The variable is restored at the end so that later tests in the same process see it as
    // before.
    const char* saved = std::getenv("SOURCE_DATE_EPOCH");
    const std::string before = saved ? saved : "";
    ::setenv("SOURCE_DATE_EPOCH", "86399", 1);  // 1970-01-01 23:59:59 UTC
    // 86399 is the last second of the epoch's first day, so taken in UTC the day must not roll
    // over.
    EXPECT_EQ(date(), "1970-01-01");
    ::setenv("SOURCE_DATE_EPOCH", "1767312000", 1);
    EXPECT_EQ(date(), "2026-01-02");
    // A date set on the report wins even while SOURCE_DATE_EPOCH is still set.
    app.program_state.report.date = "2030-06-15";
    EXPECT_EQ(date(), "2030-06-15");
    // With both sources gone the date is today's; only its length is checked, since the day
    // depends on the clock.
    app.program_state.report.date.clear();
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(date().size(), 10u);
    if (saved) ::setenv("SOURCE_DATE_EPOCH", before.c_str(), 1);
}

TEST_F(ReportTest, EventsAreNumberedFromOneInRecordingOrder) {
    simulate_pass();
    const fs::path xml = dir / "Rapport.xml";
    ASSERT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);
    const std::string text = read_file(xml);
    // Events follow </General> in recording order, numbered from 1, each giving type, text and the
    // escaped program line. The assignment's G77 data does not appear in the XML.
    const std::string evenements =
        "    </General>\r\n"
        "\r\n"
        "    <Evenement>\r\n"
        "         <Numero>1</Numero>\r\n"
        "         <Type>1</Type>\r\n"
        "         <Texte>Collision sur G1</Texte>\r\n"
        "         <Ligne>N20 G1 X&lt;b&gt;&amp;&#xE9;</Ligne>\r\n"
        "    </Evenement>\r\n"
        "    <Evenement>\r\n"
        "         <Numero>2</Numero>\r\n"
        "         <Type>4</Type>\r\n"
        "         <Texte>Affectation Variable #1=2</Texte>\r\n"
        "         <Ligne>N110 #1=2</Ligne>\r\n"
        "    </Evenement>\r\n"
        "\r\n"
        "</Simulation>\r\n";
    EXPECT_NE(text.find(evenements), std::string::npos) << text;
    // NB_Evenement counts the events, and NB_Outil counts the entries of Liste_Outils_Utilises.
    EXPECT_NE(text.find("<NB_Evenement>2</NB_Evenement>"), std::string::npos);
    EXPECT_NE(text.find("<NB_Outil>2</NB_Outil>"), std::string::npos);
    // Pure ASCII whatever the texts hold.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST_F(ReportTest, PictureIsNamedAfterTheProgramInTheReportsImageFolder) {
    simulate_pass();  // the program Pièce.nc
    const fs::path xml = dir / "Rapport.xml";
    ASSERT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);

    // The è becomes a single underscore, and the picture sits in Rapport_Image beside the XML
    // file.
    const fs::path jpeg = dir / "Rapport_Image" / "Pi_ce.jpg";
    ASSERT_EQ(ui.demandes.size(), 1u);
    EXPECT_EQ(ui.demandes[0].first, jpeg);
    EXPECT_EQ(ui.demandes[0].second, 75);
    EXPECT_TRUE(fs::is_regular_file(jpeg));
    // The picture path is also kept in the report state and written as the <Image> value.
    EXPECT_EQ(app.program_state.report.Image, jpeg.string());
    EXPECT_NE(read_file(xml).find("<Image>" + jpeg.string() + "</Image>"), std::string::npos);
}

TEST_F(ReportTest, WithoutAViewTheReportHasNoPicture) {
    simulate_pass();
    // A stale path from an earlier report must be cleared when no picture is made.
    app.program_state.report.Image = "/ancienne/image.jpg";
    ui.with_view = false;
    const fs::path xml = dir / "Rapport.xml";
    ASSERT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);
    // The folder is created before the window is asked, so it exists even though no picture was
    // saved.
    EXPECT_TRUE(fs::is_directory(dir / "Rapport_Image"));
    EXPECT_EQ(app.program_state.report.Image, "");
    EXPECT_NE(read_file(xml).find("<Image></Image>"), std::string::npos);
}

TEST_F(ReportTest, PictureFolderThatCannotBeCreatedIsReportedAndTheReportStillWritten) {
    simulate_pass();
    // A plain file where the folder should be makes its creation fail with ENOTDIR.
    write_file_atomic(dir / "Rapport_Image", "un fichier, pas un dossier");
    const fs::path xml = dir / "Rapport.xml";
    ASSERT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);
    // Exactly one error box is shown, and the report carries on without a picture.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Error);
    // The system's reason follows the catalogue's text.
    EXPECT_EQ(ui.boxes[0].text,
              (dir / "Rapport_Image").string() + "\n" + MyLoadResString(app, 6004) + std::strerror(ENOTDIR));
    // Once the folder has failed, the window is never asked for a picture.
    EXPECT_TRUE(ui.demandes.empty());
    EXPECT_NE(read_file(xml).find("<Image></Image>"), std::string::npos);
}

TEST_F(ReportTest, OutcomeWhenThereIsNothingToWriteOrTheFileCannotBeWritten) {
    // No program, no tool call, no event: nothing is written, not even the picture folder.
    EXPECT_EQ(Ecrire_Rapport_XML(app, dir / "Rapport.xml"), kReportEmpty);
    // With kReportEmpty neither the report nor the picture folder exists afterwards.
    EXPECT_FALSE(fs::exists(dir / "Rapport.xml"));
    EXPECT_FALSE(fs::exists(dir / "Rapport_Image"));

    // A report in a "folder" that is a file: the reason names the path and the system's cause.
    simulate_pass();
    // A file used as a folder, so that writing below it fails with ENOTDIR.
    write_file_atomic(dir / "fichier", "x");
    std::string reason;
    // The optional third argument receives the reason, which must name both the target path and
    // the system's message.
    EXPECT_EQ(Ecrire_Rapport_XML(app, dir / "fichier" / "Rapport.xml", &reason), kReportFileError);
    EXPECT_NE(reason.find((dir / "fichier" / "Rapport.xml").string()), std::string::npos) << reason;
    EXPECT_NE(reason.find(std::strerror(ENOTDIR)), std::string::npos) << reason;

    // Result codes 0, 1 and 4 each have their own message; -1 and 75 fall back to the
    // unknown-error text.
    const std::vector<std::pair<int, std::string>> messages = {
        {0, "Géneration du fichier XML ok!"}, {1, "Il n'y a rien à écrire"}, {4, "Le fichier n'existe pas."},
        {-1, "Erreur inconnue!!!!!"},         {75, "Erreur inconnue!!!!!"},
    };
    for (const auto& [result, text] : messages) EXPECT_EQ(xml_report_message(app, result), text) << result;
}

TEST(XmlReport, PictureFileName) {
    // Only the last extension is dropped (a.b.nc gives a.b.jpg). Each non-ASCII character becomes
    // one underscore, so 日本 gives two, and each byte that is not UTF-8 also becomes one. An empty
    // program name gives an empty picture name.
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"Pièce.nc", "Pi_ce.jpg"},
        {"a.b.nc", "a.b.jpg"},
        {"SANS_EXTENSION", "SANS_EXTENSION.jpg"},
        {"日本.nc", "__.jpg"},
        {"\xE9t\xE9.nc", "_t_.jpg"},  // Windows-1252 bytes that are not UTF-8: one "_" each
        {"", ""},
    };
    for (const auto& [program, image] : cas) EXPECT_EQ(report_image_name(program), image) << program;
    // The folder is the report's stem plus _Image, whether or not the report name has an
    // extension.
    EXPECT_EQ(report_image_dir("/x/Rapport.xml"), fs::path("/x/Rapport_Image"));
    EXPECT_EQ(report_image_dir("/x/Rapport"), fs::path("/x/Rapport_Image"));
}

TEST(XmlReport, ValuesAreEscapedToAscii) {
    // Markup characters and both quotes become named entities. é, € and 𝄞 become hexadecimal
    // references of their code points, as do tab, CR and LF. A control character XML cannot hold,
    // a stray byte and U+FFFE each become &#xFFFD;.
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"G1 X10", "G1 X10"},
        {"<b>&\"'", "&lt;b&gt;&amp;&quot;&apos;"},
        {"é", "&#xE9;"},
        {"€", "&#x20AC;"},
        {"𝄞", "&#x1D11E;"},
        {"a\tb\r\n", "a&#x9;b&#xD;&#xA;"},
        {std::string("\x01\x7F", 2), "&#xFFFD;&#x7F;"},  // a control XML cannot hold; DEL it can
        {"\xFF", "&#xFFFD;"},                            // not UTF-8
        {"\xEF\xBF\xBE", "&#xFFFD;"},                    // U+FFFE is no XML character
    };
    for (const auto& [text, expected] : cas) EXPECT_EQ(report_xml_text(text), expected) << expected;
}

// ---------------------------------------------------------------------------------------------
// The clearance check in the tree and the XML report

// The spindle passes 1.5 mm over the stop block in two blocks, with the clearance check at 2 mm
// (support/clearance_fixture.h).
class ClearanceReportTest : public ReportTest {
protected:
    ClearanceReportTest() {
        // The shared fixture places the spindle and the stop block; the program name is set so
        // that the report has something to write.
        testing::spindle_over_stop_block(app);
        app.program_file = dir / "Passe.nc";
        app.program_state.report.Fichier = "Passe.nc";
    }

    // What a run leaves of the check: nothing recorded, no least distance known.
    void forget_the_run() {
        // Both resets are needed, so that each case of TheCheckShowsWhenItIsOnOrFoundNearMisses
        // counts only the near misses and least distances of its own run.
        app.program_state.clear_events();
        reset_clearance(app.collision);
    }

    // Uses EXPECT rather than ASSERT, so a failed write still returns whatever the file holds and
    // the case goes on reporting.
    std::string write_report() {
        const fs::path xml = dir / "Rapport.xml";
        EXPECT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);
        return read_file(xml);
    }
};

// The elements of an XML element, in order.
std::vector<xmlNode*> children(xmlNode* parent, const char* name = nullptr) {
    // A null name takes every element child; text and comment nodes are skipped in every case.
    std::vector<xmlNode*> r;
    for (xmlNode* n = parent->children; n != nullptr; n = n->next)
        if (n->type == XML_ELEMENT_NODE && (name == nullptr || xmlStrcmp(n->name, BAD_CAST name) == 0)) r.push_back(n);
    return r;
}

// The text of the element at `path` below `parent` ("Solide_1/Nom"); "(absent)" when there is none.
std::string value_at(xmlNode* parent, const std::string& path) {
    xmlNode* n = parent;
    std::size_t from = 0;
    // Takes one path segment per turn. For Solide_1/Nom, the first turn takes 0..8 and picks
    // Solide_1; then find returns npos, min clamps it to 12 and Nom is picked; from becomes 13,
    // past the size, and the loop ends.
    while (n != nullptr && from <= path.size()) {
        // std::min turns npos into the end of the path, so the last segment needs no special case.
        const std::size_t slash = std::min(path.find('/', from), path.size());
        const std::vector<xmlNode*> c = children(n, path.substr(from, slash - from).c_str());
        // Only the first child with that name is followed.
        n = c.empty() ? nullptr : c.front();
        from = slash + 1;
    }
    // A missing element at any step gives the marker instead of failing, so tests can assert that
    // an element is absent.
    if (n == nullptr) return "(absent)";
    // xmlNodeGetContent returns a buffer that the caller frees, hence the copy followed by
    // xmlFree.
    xmlChar* c = xmlNodeGetContent(n);
    std::string r(reinterpret_cast<const char*>(c));
    xmlFree(c);
    return r;
}

// Element names in order, so that a whole layout can be compared at once.
std::vector<std::string> names(const std::vector<xmlNode*>& nodes) {
    std::vector<std::string> r;
    for (const xmlNode* n : nodes) r.emplace_back(reinterpret_cast<const char*>(n->name));
    return r;
}

// Each near miss is a node of its own group beside the events, with its distance, then its line
// and pair as a collision's node gives them, and the closest points: the spindle's bottom at Z 6.5,
// the block's top at Z 5.
TEST_F(ClearanceReportTest, TreeShowsEachNearMissWithItsDistanceLinePairAndPoints) {
    // Each of the two blocks passes 1.5 mm from the block, inside the 2 mm setting, so two near
    // misses are recorded.
    testing::run_clearance_pass(app);
    ASSERT_EQ(app.program_state.near_misses.size(), 2u);
    const std::vector<ReportNode> arbre = Remplir_Arbre_Rapport(app);

    // The group follows the events' and comes before the movement time.
    const auto at = [&](const std::string& key) {
        // Returns end() when the key is missing; the ASSERT below guards the walk that starts from
        // the group.
        return std::find_if(arbre.begin(), arbre.end(), [&](const ReportNode& n) { return n.key == key; });
    };
    ASSERT_NE(at("EVENEMENTApproche_"), arbre.end());
    std::vector<std::pair<std::string, std::string>> cles;
    // Collects from the group node up to TEMPS, which relies on TEMPS coming after the group.
    for (auto it = at("EVENEMENTApproche_"); it != at("TEMPS"); ++it) cles.emplace_back(it->key, it->Parent);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"EVENEMENTApproche_", "EVENEMENT"},       {"Pt_Approche_1", "EVENEMENTApproche_"},
        {"Pt_Approche_1_Ligne", "Pt_Approche_1"},  {"Pt_Approche_1_Paire", "Pt_Approche_1"},
        {"Pt_Approche_1_Points", "Pt_Approche_1"}, {"Pt_Approche_2", "EVENEMENTApproche_"},
        {"Pt_Approche_2_Ligne", "Pt_Approche_2"},  {"Pt_Approche_2_Paire", "Pt_Approche_2"},
        {"Pt_Approche_2_Points", "Pt_Approche_2"},
    };
    EXPECT_EQ(cles, expected);
    // Iterator order is tree order, so the near-miss group comes after the event group.
    EXPECT_LT(at("EVENEMENTEvent_"), at("EVENEMENTApproche_"));

    const std::vector<std::pair<std::string, std::string>> texts = {
        {"EVENEMENTApproche_", "Approche(s)"},
        {"Pt_Approche_1", "Approche à 1.5 mm"},
        {"Pt_Approche_1_Ligne", "G1 Z6.5 F1000"},
        {"Pt_Approche_1_Paire", "Solides : Elément 4 (Broche) / Elément 0 (Butee)"},
        {"Pt_Approche_2", "Approche à 1.5 mm"},
        {"Pt_Approche_2_Ligne", "G1 X0"},
        {"Pt_Approche_2_Paire", "Solides : Elément 4 (Broche) / Elément 0 (Butee)"},
    };
    for (const auto& [key, text] : texts) {
        SCOPED_TRACE(key);
        EXPECT_EQ(at(key)->Texte, text);
    }
    // Where on the faces they came closest is any point both faces cover; its height is known.
    for (const char* key : {"Pt_Approche_1_Points", "Pt_Approche_2_Points"}) {
        SCOPED_TRACE(key);
        const std::string& t = at(key)->Texte;
        // rfind at position 0 tests that the text starts with the prefix.
        EXPECT_EQ(t.rfind("Points les plus proches : X", 0), 0u) << t;
        // X and Y are not fixed, since any point both faces cover will do; only the heights are
        // pinned: 6.5 in the middle for the spindle and 5 at the very end for the block.
        EXPECT_NE(t.find(" Z6.5 / X"), std::string::npos) << t;
        EXPECT_EQ(t.substr(t.size() - 3), " Z5") << t;
    }

    // In English.
    app.catalogue = Charger_Catalogue(kLanguageEnglish);
    // Both the catalogue and the language setting switch, and the tree is rebuilt from the same
    // run.
    app.user_settings.MYLangId = kLanguageEnglish;
    const std::vector<ReportNode> en = Remplir_Arbre_Rapport(app);
    EXPECT_EQ(noeud(en, "EVENEMENTApproche_")->Texte, "Near miss(es)");
    EXPECT_EQ(noeud(en, "Pt_Approche_1")->Texte, "Near miss at 1.5 mm");
    EXPECT_EQ(noeud(en, "Pt_Approche_1_Points")->Texte.rfind("Closest points: X", 0), 0u);
}

// The XML report: the check's setting and count in <General>, one <Approche> per near miss after
// the events, then each measured pair's least distance, the solids named as a collision names them.
TEST_F(ClearanceReportTest, XmlReportHasEachNearMissAndEachPairsLeastDistance) {
    testing::run_clearance_pass(app);
    const std::string text = write_report();
    // Parsed with network access off and messages silenced; a null document means the text is not
    // well-formed.
    xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "Rapport.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ASSERT_NE(doc, nullptr) << "not well-formed:\n" << text;
    xmlNode* racine = xmlDocGetRootElement(doc);

    xmlNode* general = children(racine, "General").front();
    EXPECT_EQ(value_at(general, "Distance_Approche"), "2");
    EXPECT_EQ(value_at(general, "Limite_Recherche_Approche"), "50");
    EXPECT_EQ(value_at(general, "NB_Approche"), "2");
    // The element is absent when no near miss was dropped.
    EXPECT_EQ(value_at(general, "Approches_Non_Conservees"), "(absent)");
    // After the elements every report has.
    EXPECT_EQ(names(children(general)).back(), "NB_Approche");

    const std::vector<xmlNode*> approches = children(racine, "Approche");
    ASSERT_EQ(approches.size(), 2u);
    // The exact child order of each Approche element.
    const std::vector<std::string> layout = {"Numero",   "Distance", "Ligne",   "Numero_Ligne",
                                             "Solide_1", "Solide_2", "Point_1", "Point_2"};
    for (std::size_t k = 0; k < approches.size(); ++k) {
        SCOPED_TRACE(k);
        xmlNode* a = approches[k];
        EXPECT_EQ(names(children(a)), layout);
        EXPECT_EQ(value_at(a, "Numero"), std::to_string(k + 1));
        // Distances are compared within 1e-6 because they come back as text.
        EXPECT_NEAR(parse_number(value_at(a, "Distance")), 1.5, 1e-6);
        EXPECT_EQ(value_at(a, "Ligne"), testing::kClearancePass[k]);
        EXPECT_EQ(value_at(a, "Numero_Ligne"), std::to_string(k + 1));
        EXPECT_EQ(value_at(a, "Solide_1/Genre"), "element");
        EXPECT_EQ(value_at(a, "Solide_1/Numero"), "4");
        EXPECT_EQ(value_at(a, "Solide_1/Nom"), "Broche");
        EXPECT_EQ(value_at(a, "Solide_2/Numero"), "0");
        EXPECT_EQ(value_at(a, "Solide_2/Nom"), "Butee");
        EXPECT_NEAR(parse_number(value_at(a, "Point_1/Z")), 6.5, 1e-6);
        EXPECT_NEAR(parse_number(value_at(a, "Point_2/Z")), 5.0, 1e-6);
        // The closest points lie on both faces: over the block, under the spindle.
        const double x = parse_number(value_at(a, "Point_1/X"));
        // Both points share the same X, one above the other.
        EXPECT_NEAR(parse_number(value_at(a, "Point_2/X")), x, 1e-6);
        // The X must lie between 40 and 50, where the spindle and the block overlap.
        EXPECT_GE(x, 40.0 - 1e-6);
        EXPECT_LE(x, 50.0 + 1e-6);
    }

    // Each pair's least distance over the run, to within the check's resolution, in the collision
    // table's order: the block's, then the workpiece's from above.
    const std::vector<xmlNode*> paires = children(racine, "Distance_Paire");
    // There is one entry per measured pair, including the workpiece pair that never came within
    // the 2 mm setting.
    ASSERT_EQ(paires.size(), 2u);
    EXPECT_EQ(names(children(paires[0])), (std::vector<std::string>{"Distance", "Solide_1", "Solide_2"}));
    const double bloc = parse_number(value_at(paires[0], "Distance"));
    EXPECT_GE(bloc, 1.5 - 1e-9);
    // The recorded least distance may exceed the true 1.5 mm by at most kClearanceResolution.
    EXPECT_LE(bloc, 1.5 + kClearanceResolution);
    EXPECT_EQ(value_at(paires[0], "Solide_2/Nom"), "Butee");
    const double piece = parse_number(value_at(paires[1], "Distance"));
    EXPECT_GE(piece, 6.5 - 1e-9);
    EXPECT_LE(piece, 6.5 + kClearanceResolution);
    EXPECT_EQ(value_at(paires[1], "Solide_1/Nom"), "Broche");
    EXPECT_EQ(value_at(paires[1], "Solide_2/Genre"), "workpiece");
    // A workpiece solid has no Numero element, unlike an element solid.
    EXPECT_EQ(value_at(paires[1], "Solide_2/Numero"), "(absent)");
    EXPECT_EQ(value_at(paires[1], "Solide_2/Nom"), "Bloc.stl");
    // The document is freed before the checks that follow, which read only the raw string.
    xmlFreeDoc(doc);

    // The solids are written line for line as a collision's, after the events.
    EXPECT_NE(text.find("    <Approche>\r\n"
                        "         <Numero>2</Numero>\r\n"),
              std::string::npos);
    // Fixes the nesting: 9 spaces for the fields of an Approche and 13 spaces inside a solid.
    EXPECT_NE(text.find("         <Ligne>G1 X0</Ligne>\r\n"
                        "         <Numero_Ligne>2</Numero_Ligne>\r\n"
                        "         <Solide_1>\r\n"
                        "             <Genre>element</Genre>\r\n"
                        "             <Numero>4</Numero>\r\n"
                        "             <Nom>Broche</Nom>\r\n"
                        "         </Solide_1>\r\n"),
              std::string::npos)
        << text;
    // Near misses come after </General>, and every pair distance comes after the last near miss.
    EXPECT_LT(text.find("</General>"), text.find("<Approche>"));
    EXPECT_LT(text.rfind("</Approche>"), text.find("<Distance_Paire>"));
}

// Whether the tree and the report hold the check's part, by what the run did: nothing at all for a
// run without it, so that such reports stay as they were. The setting changed after the run
// changes nothing: the report gives the one the run was checked with.
TEST_F(ClearanceReportTest, TheCheckShowsWhenItIsOnOrFoundNearMisses) {
    // One run and its expected report; each field states what a case feeds in or expects to see.
    struct Case {
        const char* name;
        double setting;        // during the pass
        double setting_after;  // when the tree and the report are made
        std::size_t limit;     // near misses a run keeps
        std::size_t kept;
        std::int64_t dropped;
        bool shown;  // the group, <NB_Approche>
        bool pairs;  // <Distance_Paire>, <Distance_Approche>
    };
    // A setting of 0 turns the check off. At 1 mm neither 1.5 mm pass counts, so the check shows
    // but finds nothing. A limit of 1 keeps the first near miss and counts the second as dropped.
    const Case cases[] = {
        {"off", 0.0, 0.0, 10000, 0, 0, false, false},
        {"on", 2.0, 2.0, 10000, 2, 0, true, true},
        {"on, nothing closer", 1.0, 1.0, 10000, 0, 0, true, true},
        {"a near miss left out", 2.0, 2.0, 1, 1, 1, true, true},
        {"switched off after the run", 2.0, 0.0, 10000, 2, 0, true, true},
        {"changed after the run", 2.0, 5.0, 10000, 2, 0, true, true},
        {"switched on after the run", 0.0, 2.0, 10000, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget_the_run();
        // The event limit also caps kept near misses, as the limit-1 case shows.
        app.program_state.record_limits.events = c.limit;
        testing::run_clearance_pass(app, c.setting);
        // Changed only after the run, to show that the report follows the setting the run used.
        app.collision.clearance_setting = c.setting_after;
        ASSERT_EQ(app.program_state.near_misses.size(), c.kept);
        ASSERT_EQ(app.program_state.near_misses_dropped, c.dropped);

        const std::vector<ReportNode> arbre = Remplir_Arbre_Rapport(app);
        EXPECT_EQ(noeud(arbre, "EVENEMENTApproche_") != nullptr, c.shown);
        // There must be exactly one child under the group for each kept near miss.
        EXPECT_EQ(std::count_if(arbre.begin(), arbre.end(),
                                [](const ReportNode& n) { return n.Parent == "EVENEMENTApproche_"; }),
                  static_cast<std::ptrdiff_t>(c.kept));
        // The dropped-count node hangs from EVENEMENT directly, not from the near-miss group.
        const ReportNode* non_conservees = noeud(arbre, "APPROCHES_NON_CONSERVEES");
        if (c.dropped > 0) {
            ASSERT_NE(non_conservees, nullptr);
            EXPECT_EQ(non_conservees->Parent, "EVENEMENT");
            EXPECT_EQ(non_conservees->Texte, "1 approche(s) non conservée(s) (limite atteinte)");
        } else {
            EXPECT_EQ(non_conservees, nullptr);
        }

        const std::string text = write_report();
        EXPECT_EQ(text.find("<NB_Approche>") != std::string::npos, c.shown);
        if (c.shown)
            EXPECT_NE(text.find("<NB_Approche>" + std::to_string(c.kept) + "</NB_Approche>"), std::string::npos);
        EXPECT_EQ(text.find("<Distance_Approche>") != std::string::npos, c.pairs);
        // The setting written is the one used during the pass, formatted by format_general with 15
        // digits.
        if (c.pairs)
            EXPECT_NE(text.find("<Distance_Approche>" + format_general(c.setting, 15) + "</Distance_Approche>"),
                      std::string::npos);
        EXPECT_EQ(text.find("<Distance_Paire>") != std::string::npos, c.pairs);
        // Approche elements appear only when at least one near miss was kept.
        EXPECT_EQ(text.find("<Approche>") != std::string::npos, c.kept > 0);
        EXPECT_EQ(text.find("<Approches_Non_Conservees>1</Approches_Non_Conservees>") != std::string::npos,
                  c.dropped > 0);
        // With the check off no text containing Approche is written at all, so such reports are
        // unchanged.
        EXPECT_EQ(text.find("Approche") != std::string::npos, c.shown);
    }
}

// ---------------------------------------------------------------------------------------------
// Well-formedness and the HTML page

std::string contenu_element(xmlDoc* doc, const char* name) {
    // Searches only inside Evenement elements and returns the decoded content of the first
    // matching child, or the marker when there is none.
    for (xmlNode* n = xmlDocGetRootElement(doc)->children; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || xmlStrcmp(n->name, BAD_CAST "Evenement") != 0) continue;
        for (xmlNode* e = n->children; e != nullptr; e = e->next) {
            if (e->type != XML_ELEMENT_NODE || xmlStrcmp(e->name, BAD_CAST name) != 0) continue;
            xmlChar* c = xmlNodeGetContent(e);
            std::string r(reinterpret_cast<const char*>(c));
            xmlFree(c);
            return r;
        }
    }
    return "(absent)";
}

TEST_F(ReportTest, MarkupInAProgramLineGivesAWellFormedReportAndAPageThatShowsItAsText) {
    simulate_pass();  // event 1 on the line "N20 G1 X<b>&é"
    // A style sheet path with markup characters must still leave the stylesheet instruction
    // well-formed.
    app.user_settings.Fichier_XSL = "fiche <&> é.xsl";
    const fs::path xml = dir / "Rapport.xml";
    ASSERT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);

    const std::string text = read_file(xml);
    xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "Rapport.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ASSERT_NE(doc, nullptr) << "not well-formed:\n" << text;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(xmlDocGetRootElement(doc)->name)), "Simulation");
    // Read back, the escaped line gives the original text, so the escaping loses nothing.
    EXPECT_EQ(contenu_element(doc, "Ligne"), "N20 G1 X<b>&é");
    xmlFreeDoc(doc);

    // Uses the sample sheet under the source tree.
    const fs::path xsl = fs::path(KESTREL_SOURCE_DIR) / "samples" / "Config" / "fiche_ref.xsl";
    ASSERT_TRUE(Afficher_Rapport_HTML(app.home, xml, xsl));
    const std::string page = read_file(dir / "Rapport.html");
    // In the page the line appears as HTML-escaped text; the absence of a raw X<b> means no markup
    // came from it.
    EXPECT_NE(page.find("N20 G1 X&lt;b&gt;&amp;é"), std::string::npos) << page;
    EXPECT_EQ(page.find("X<b>"), std::string::npos);
    // What the page is made of: the program, the event as words, the picture.
    EXPECT_NE(page.find("Pièce.nc"), std::string::npos);
    EXPECT_NE(page.find("Collision"), std::string::npos);
    EXPECT_NE(page.find("Affectation"), std::string::npos);
    EXPECT_NE(page.find("src=\"" + (dir / "Rapport_Image" / "Pi_ce.jpg").string() + "\""), std::string::npos);
}

TEST_F(ReportTest, PageOfAReportWithoutEventOrPicture) {
    app.program_file = dir / "Essai.nc";
    app.program_state.report.Fichier = "Essai.nc";
    // Without a view the report's Image is empty, so the page must contain no img element.
    ui.with_view = false;
    const fs::path xml = dir / "Rapport.xml";
    ASSERT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);
    const fs::path xsl = fs::path(KESTREL_SOURCE_DIR) / "samples" / "Config" / "fiche_ref.xsl";
    ASSERT_TRUE(Afficher_Rapport_HTML(app.home, xml, xsl));
    const std::string page = read_file(dir / "Rapport.html");
    // The sheet prints this text when the report has no events.
    EXPECT_NE(page.find("Aucun événement"), std::string::npos) << page;
    EXPECT_EQ(page.find("<img"), std::string::npos);
}

// The check's card in the sheet's two languages: the setting and the search limit, each near miss
// with its distance, solids, line and closest points, and each pair's least distance. A report of
// a run without the check has no such card.
TEST_F(ClearanceReportTest, PageShowsTheNearMissesInBothLanguages) {
    testing::run_clearance_pass(app);
    const fs::path xml = dir / "Rapport.xml";
    ASSERT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);
    const fs::path xsl = fs::path(KESTREL_SOURCE_DIR) / "samples" / "Config" / "fiche_ref.xsl";
    struct Case {
        const char* lang;
        std::vector<std::string> texts;
    };
    // Numbers on the page carry three decimals, so 2 appears as 2.000 and 1.5 as 1.500; the
    // surrounding angle brackets show the value stands alone between tags.
    const Case cases[] = {
        {"fr",
         {"Approches", "Distance d'approche : 2.000 mm", "Limite de recherche : 50.000 mm", ">1.500<",
          "Elément 4 (Broche) / Elément 0 (Butee)", "G1 Z6.5 F1000", "Z6.500 / X", "Z5.000<",
          "Distance minimale de chaque paire", "Elément 4 (Broche) / Pièce (Bloc.stl)"}},
        {"en",
         {"Near misses", "Clearance: 2.000 mm", "Search limit: 50.000 mm", ">1.500<",
          "Element 4 (Broche) / Element 0 (Butee)", "G1 X0", "Least distance of each pair",
          "Element 4 (Broche) / Workpiece (Bloc.stl)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        // The optional fourth argument picks the sheet's language.
        ASSERT_TRUE(Afficher_Rapport_HTML(app.home, xml, xsl, c.lang));
        const std::string page = read_file(dir / "Rapport.html");
        for (const std::string& t : c.texts) EXPECT_NE(page.find(t), std::string::npos) << t << "\n" << page;
    }

    // A run with the check off is written over the same report, and its page must then contain no
    // Approche text.
    forget_the_run();
    app.collision.clearance_setting = 0.0;
    testing::run_clearance_pass(app, 0.0);
    ASSERT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);
    ASSERT_TRUE(Afficher_Rapport_HTML(app.home, xml, xsl, "fr"));
    EXPECT_EQ(read_file(dir / "Rapport.html").find("Approche"), std::string::npos);
}

TEST_F(ReportTest, PageIsNotWrittenWhenTheTransformationFails) {
    simulate_pass();
    const fs::path xml = dir / "Rapport.xml";
    ASSERT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);
    const fs::path html = dir / "Rapport.html";

    // The older page stays whole: only a complete new page replaces it.
    write_file_atomic(html, "ancienne page");
    // An unfinished opening tag, so the sheet cannot be parsed and the transformation fails.
    write_file_atomic(dir / "casse.xsl", "<xsl:stylesheet");
    // On failure the older page is left in place.
    EXPECT_FALSE(Afficher_Rapport_HTML(app.home, xml, dir / "casse.xsl"));
    EXPECT_EQ(read_file(html), "ancienne page");
    // A missing XML input and a missing sheet both fail as well.
    EXPECT_FALSE(Afficher_Rapport_HTML(app.home, dir / "absent.xml",
                                       fs::path(KESTREL_SOURCE_DIR) / "samples/Config/fiche_ref.xsl"));
    EXPECT_FALSE(Afficher_Rapport_HTML(app.home, xml, dir / "absente.xsl"));

    // A style sheet may not write files.
    const fs::path target = dir / "ecrit.txt";
    // The sheet tries to write a file with xsl:document; the call must fail and no file may
    // appear.
    write_file_atomic(
        dir / "ecrit.xsl", R"(<xsl:stylesheet version="1.1" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/">
    <xsl:document href=")" + target.string() +
                               R"(" method="text">contenu</xsl:document>
    <html><body>page</body></html>
  </xsl:template>
</xsl:stylesheet>)");
    EXPECT_FALSE(Afficher_Rapport_HTML(app.home, xml, dir / "ecrit.xsl"));
    EXPECT_FALSE(fs::exists(target));
}

// document() reads files only inside the Kestrel home, the report's folder and the style sheet's
// folder: a style sheet cannot put another file of the machine into the page.
TEST_F(ReportTest, StyleSheetReadsLocalFilesOnlyInItsFolders) {
    simulate_pass();
    // The report lives outside the home, so its folder is an allowed place distinct from the home.
    testing::TempDir ailleurs;
    const fs::path xml = ailleurs / "rapports" / "Rapport.xml";
    fs::create_directories(xml.parent_path());
    ASSERT_EQ(Ecrire_Rapport_XML(app, xml), kReportWritten);
    testing::TempDir secret;
    // Each file holds a marker; finding the marker in the page proves the file was read.
    write_file_atomic(secret / "secret.xml", "<s>CONTENU-SECRET</s>");
    write_file_atomic(xml.parent_path() / "voisin.xml", "<s>CONTENU-VOISIN</s>");
    write_file_atomic(dir / "maison.xml", "<s>CONTENU-MAISON</s>");
    // A link inside an allowed folder to a file outside is followed before the check.
    fs::create_symlink(secret / "secret.xml", xml.parent_path() / "lien.xml");

    // Writes a sheet that pulls /s from the given file through document(), removes any old page,
    // and returns the new page, or an empty string when none was written.
    const auto feuille = [&](const fs::path& lu) {
        const fs::path xsl = ailleurs / "styles" / "lit.xsl";
        fs::create_directories(xsl.parent_path());
        write_file_atomic(xsl, R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/"><html><body>page <xsl:value-of select="document(')" +
                                   lu.string() + R"(')/s"/></body></html></xsl:template>
</xsl:stylesheet>)");
        // Removing the page first keeps a page from an earlier call from passing for this one.
        fs::remove(report_page_path(xml));
        Afficher_Rapport_HTML(app.home, xml, xsl);
        // The result of Afficher_Rapport_HTML is ignored here; only what reaches the page counts.
        return fs::exists(report_page_path(xml)) ? read_file(report_page_path(xml)) : std::string();
    };
    // Files beside the report and in the home may be read.
    EXPECT_NE(feuille(xml.parent_path() / "voisin.xml").find("CONTENU-VOISIN"), std::string::npos);
    EXPECT_NE(feuille(dir / "maison.xml").find("CONTENU-MAISON"), std::string::npos);
    EXPECT_EQ(feuille(secret / "secret.xml").find("CONTENU-SECRET"), std::string::npos);
    // The link sits in an allowed folder but resolves to the secret file, and the read is refused.
    EXPECT_EQ(feuille(xml.parent_path() / "lien.xml").find("CONTENU-SECRET"), std::string::npos);
    // A path that leaves the allowed folders through .. is refused as well.
    EXPECT_EQ(feuille(xml.parent_path() / ".." / ".." / secret.path().filename() / "secret.xml").find("CONTENU-SECRET"),
              std::string::npos);
}

TEST_F(ReportTest, StyleSheetOfTheSettings) {
    // An empty setting gives Config/fiche_ref.xsl under the home, an absolute setting is kept as
    // is, and a relative one is taken from the home.
    const std::vector<std::pair<std::string, fs::path>> cas = {
        {"", dir.path() / "Config" / "fiche_ref.xsl"},
        {"/opt/styles/rapport.xsl", "/opt/styles/rapport.xsl"},
        {"styles/rapport.xsl", dir.path() / "styles" / "rapport.xsl"},
    };
    for (const auto& [reglage, path] : cas) {
        app.user_settings.Fichier_XSL = reglage;
        EXPECT_EQ(xsl_file_path(app.home, app.user_settings.Fichier_XSL), path) << reglage;
    }
    // The page keeps the report's name with the extension .html.
    EXPECT_EQ(report_page_path("/x/Rapport.xml"), fs::path("/x/Rapport.html"));
}

// The tool libraries of the machines name the same style sheet: it shows them as well.
TEST_F(ReportTest, StyleSheetAlsoShowsADemoToolLibrary) {
    const fs::path library = dir / "Tool.xml";
    // The sample library is copied so that its page is written into the temporary folder rather
    // than among the samples.
    fs::copy_file(fs::path(KESTREL_SAMPLES_DIR) / "Machine_def/Centre_3X/Tool.xml", library);
    ASSERT_TRUE(
        Afficher_Rapport_HTML(app.home, library, fs::path(KESTREL_SOURCE_DIR) / "samples/Config/fiche_ref.xsl"));
    // The page is named after its input, so Tool.xml gives Tool.html.
    const std::string page = read_file(dir / "Tool.html");
    EXPECT_NE(page.find("Bibliothèque d'outils"), std::string::npos);
    EXPECT_NE(page.find("Fraise à surfacer D50"), std::string::npos) << page;
    // The sheet prints this text for a document it does not recognise, so its absence shows the
    // library was recognised.
    EXPECT_EQ(page.find("Document non reconnu"), std::string::npos);
}

// The style sheet installed with the demo home is the one of the sources.
TEST(XmlReport, DemoHomeHasTheStyleSheet) {
    const fs::path installee = fs::path(KESTREL_SAMPLES_DIR) / "Config" / "fiche_ref.xsl";
    ASSERT_TRUE(fs::is_regular_file(installee));
    // Byte-for-byte equality between the installed copy and the source sheet.
    EXPECT_EQ(read_file(installee), read_file(fs::path(KESTREL_SOURCE_DIR) / "samples/Config/fiche_ref.xsl"));
}

}  // namespace
}  // namespace kestrel
