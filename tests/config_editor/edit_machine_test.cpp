// The configuration editor's operations on a live machine: the tree, frames and macros (with the
// keys written at once), the panels' refusals and conversions, the collision grid, the texts and
// Sauver, on a copy of the 3-axis demo machine.

#include "config_editor/edit_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "base/ini_file.h"
#include "config_editor/machine_panels.h"
#include "config_editor/machine_problems.h"
#include "config_editor/machine_texts.h"
#include "machine/machine_file.h"
#include "simulation/charger_machine.h"
#include "simulation/simulation_state.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "view/view_state.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::RecordingUi;
using testing::TempDir;

class EditMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.catalogue = Charger_Catalogue(1036);
        // Copies the whole sample folder, not just the .dat, so the meshes and texts it names sit
        // beside the copy; later tests read meshes and M06.TXT from this folder, and edits written
        // at once never touch the samples.
        fs::copy(fs::path(KESTREL_SAMPLES_DIR) / "Machine_def" / "Centre_3X", dir.path(), fs::copy_options::recursive);
        file = dir / "Centre_3X.dat";
        MachineLoadOptions options;
        // Default options; the assertion below ends the test at once if the machine did not load,
        // since every test works on app.machine.
        Charger_Machine(app, 1, dir.path(), file, options);
        ASSERT_TRUE(app.machine_loaded);
    }

    // Re-parses the file on disk on every call, so it shows what the editor wrote rather than what
    // is in memory; an absent section or key gives "<missing>", which fails a comparison instead
    // of matching an empty value.
    std::string key_in_file(const std::string& section, const std::string& key) {
        return IniDocument::parse(read_text_file(file)).get(section, key).value_or("<missing>");
    }

    // ui is declared before app because app is built with ui; members are initialised in
    // declaration order, so moving ui below app would hand app an object not yet constructed.
    RecordingUi ui;
    SimulationState app{ui};
    TempDir dir;
    // Set in SetUp to the copied Centre_3X.dat inside dir.
    fs::path file;
};

TEST_F(EditMachineTest, TheTreeNamesEveryElementMacroAndMCode) {
    // A macro is added first so the MACRO group holds at least one user macro to look for below.
    Ajouter_Noeud(app, "MACRO");
    const std::vector<MachineTreeNode> nodes = Remplir_Arbre_Machine(app, app.machine);
    ASSERT_GE(nodes.size(), 3u);
    EXPECT_EQ(nodes[0], (MachineTreeNode{"MACHINE", "", app.machine.Nom, -1, true}));
    int elements = 0;
    for (const MachineTreeNode& n : nodes) {
        if (n.parent != "ELEMENT") continue;
        EXPECT_EQ(n.key, "Element_" + std::to_string(elements));
        EXPECT_EQ(n.label, "(" + n.key + ") " + app.machine.Elements[static_cast<std::size_t>(elements)].Nom);
        ++elements;
    }
    // Element is the last element's index, not the count: a machine with elements 0 to 4 has
    // Element 4, hence the +1.
    EXPECT_EQ(elements, app.machine.Element + 1);
    const auto has = [&](const std::string& key, const std::string& parent) {
        return std::any_of(nodes.begin(), nodes.end(),
                           [&](const MachineTreeNode& n) { return n.key == key && n.parent == parent; });
    };
    for (const char* m : {"M00", "M02", "M06", "M30"}) EXPECT_TRUE(has(m, "MOUVEMENT")) << m;
    // User macro keys are numbered from 1, so with n macros before the add, the new one's key is
    // MACRO_USER_(n+1), which equals the count after it.
    EXPECT_TRUE(has("MACRO_USER_" + std::to_string(macro_count(app.machine)), "MACRO"));

    // What each kind of node shows.
    EXPECT_EQ(Afficher_Detail(app, app.machine, "Element_2").panel, MachinePanel::Element);
    EXPECT_EQ(Afficher_Detail(app, app.machine, "Element_2").element, 2);
    // "MAGASIN" gives element -1, the same index the panel setters below take for the magazine.
    EXPECT_EQ(Afficher_Detail(app, app.machine, "MAGASIN").element, -1);
    EXPECT_EQ(Afficher_Detail(app, app.machine, "M06").text_name, "M06");
    // Element_99 lies beyond the list and Element_2x has trailing characters after its number;
    // both give no panel.
    EXPECT_EQ(Afficher_Detail(app, app.machine, "Element_99").panel, MachinePanel::None);
    EXPECT_EQ(Afficher_Detail(app, app.machine, "Element_2x").panel, MachinePanel::None);
}

TEST_F(EditMachineTest, FramesAreAddedDeletedRenamedAndUpdatedInTheFileAtOnce) {
    while (frame_count(app.machine) > 0) Supprimer_Noeud(app, "REPERE_MACHINE");
    for (int i = 0; i < 3; ++i) {
        // A frame takes the workpiece origin current when it is added: the third gets X = 10 × 3 =
        // 30.
        app.workpiece.Origine_Piece = {10.0 * (i + 1), 0, 0};
        ASSERT_TRUE(Ajouter_Noeud(app, "REPERE_MACHINE"));
    }
    EXPECT_EQ(app.machine.Reperes[3].Nom, "3 Repere Machine");
    EXPECT_EQ(app.machine.Reperes[3].X, 30.0);
    EXPECT_EQ(key_in_file("REPERE_MACHINE", "NB_REPERE_MACHINE"), "3");
    // Only the group key adds.
    EXPECT_FALSE(Ajouter_Noeud(app, "Repere_1"));
    EXPECT_FALSE(Ajouter_Noeud(app, "MACRO_USER_1"));
    EXPECT_EQ(frame_count(app.machine), 3);

    // Deleting frame 2 of 3: frame 1's key unchanged, frame 2's key holds the former third, the
    // third key stays beyond the count.
    const std::string first = key_in_file("REPERE_MACHINE", "REPERE_MACHINE_1");
    const std::string third = key_in_file("REPERE_MACHINE", "REPERE_MACHINE_3");
    ASSERT_TRUE(Supprimer_Noeud(app, "Repere_2"));
    EXPECT_EQ(key_in_file("REPERE_MACHINE", "NB_REPERE_MACHINE"), "2");
    EXPECT_EQ(key_in_file("REPERE_MACHINE", "REPERE_MACHINE_1"), first);
    EXPECT_EQ(key_in_file("REPERE_MACHINE", "REPERE_MACHINE_2"), third);
    // The stale third key stays in the file, so a reader must go by NB_REPERE_MACHINE, not by
    // which keys exist.
    EXPECT_EQ(key_in_file("REPERE_MACHINE", "REPERE_MACHINE_3"), third);

    app.workpiece.Origine_Piece = {1, 2, 3};
    app.workpiece.Valeur = 45.0f;
    // Updating copies the workpiece origin and Valeur (45) into frame 1 while keeping its name;
    // the group key and a frame beyond the count are refused.
    ASSERT_TRUE(Mettre_A_Jour_Repere(app, "Repere_1"));
    EXPECT_EQ(app.machine.Reperes[1], (Repere_Machine{"1 Repere Machine", 1, 2, 3, 45}));
    EXPECT_FALSE(Mettre_A_Jour_Repere(app, "REPERE_MACHINE"));
    EXPECT_FALSE(Mettre_A_Jour_Repere(app, "Repere_9"));

    ASSERT_TRUE(Renommer_Noeud(app, "Repere_1", "Bride; face A"));
    // The stored line parses back with the semicolon of the name turned into a comma.
    EXPECT_EQ(parse_frame(key_in_file("REPERE_MACHINE", "REPERE_MACHINE_1")).Nom, "Bride, face A");
    // The collision node has no name to change.
    EXPECT_FALSE(Renommer_Noeud(app, "COLLISION", "x"));
}

TEST_F(EditMachineTest, MacrosAreListEditsAndTheirNamesStayPlainFileNames) {
    const int n = macro_count(app.machine);
    ASSERT_TRUE(Ajouter_Noeud(app, "MACRO"));
    ASSERT_TRUE(Ajouter_Noeud(app, "MACRO"));
    // Two adds after n macros: the last is named from its number, n + 2.
    EXPECT_EQ(app.machine.Macros.back(), std::to_string(n + 2) + " Macro Utilisateur");
    ASSERT_TRUE(Renommer_Noeud(app, "MACRO_USER_" + std::to_string(n + 1), "Palpage"));

    // Each name that leaves the folder or is empty is refused with exactly one message box, and
    // the earlier name "Palpage" stays; MACRO_USER_k maps to Macros[k].
    for (const char* bad : {"../evil", "a/b", "c:\\x", ""}) {
        ui.boxes.clear();
        EXPECT_FALSE(Renommer_Noeud(app, "MACRO_USER_" + std::to_string(n + 1), bad)) << bad;
        EXPECT_EQ(ui.boxes.size(), 1u) << bad;
    }
    EXPECT_EQ(app.machine.Macros[static_cast<std::size_t>(n + 1)], "Palpage");

    ASSERT_TRUE(Supprimer_Noeud(app, "MACRO_USER_" + std::to_string(n + 1)));
    // Deleting macro n+1 does not rename the ones after it: the last keeps the name "n+2 Macro
    // Utilisateur".
    EXPECT_EQ(app.machine.Macros.back(), std::to_string(n + 2) + " Macro Utilisateur");
    // Deleting on the group key removes one macro, bringing the count back to n.
    ASSERT_TRUE(Supprimer_Noeud(app, "MACRO"));
    EXPECT_EQ(macro_count(app.machine), n);
}

TEST_F(EditMachineTest, MachinePanelRefusesIndicesBeyondTheLastElement) {
    const int last = app.machine.Element;
    const std::int16_t principaux = app.machine.Element_Principaux;
    // last + 2 is refused with message 2008 and the main-element count is left as it was; last + 1
    // for the piloted element gives message 2032, while last itself is a valid index.
    EditOutcome r = set_main_elements(app, last + 2);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.message, MyLoadResString(app, 2008));
    EXPECT_EQ(app.machine.Element_Principaux, principaux);
    r = set_piloted_element(app, last + 1);
    EXPECT_EQ(r.message, MyLoadResString(app, 2032));
    EXPECT_FALSE(set_pivot_element(app, last + 1).accepted);
    EXPECT_TRUE(set_piloted_element(app, last).accepted);

    // Minimum increment: 0.5 becomes 1 mm, shown as 1 in millimetres and 1 / 25.4 in inches.
    EXPECT_EQ(set_increment_min(app, 0.5), 1.0);
    EXPECT_EQ(app.machine.Increment_Simulation_Mini, 1.0f);
    app.user_settings.Facteur_Unite = 25.4;
    // In inches, 0.01 is 0.254 mm, raised to the 1 mm floor and shown as 1 / 25.4; a maximum of
    // 2.0 inches is stored as 50.8 mm and shown as 2.0.
    EXPECT_NEAR(set_increment_min(app, 0.01), 1.0 / 25.4, 1e-7);
    EXPECT_NEAR(set_increment_max(app, 2.0), 2.0, 1e-6);
    EXPECT_NEAR(app.machine.Increment_Simulation_Maxi, 50.8f, 1e-4);

    set_arc_convention(app, 3);  // "Inconnu"
    // Choice 3 is stored as code 4, so the list position and the stored code differ here.
    EXPECT_EQ(app.machine_settings.CodeIso.Type_G02G03, 4);
}

TEST_F(EditMachineTest, ElementCountKeepsElementsAndCollisionCells) {
    Definition_Machine& m = app.machine;
    const int last = m.Element;
    m.Table_Collision.set_cell(1, 2, 3);
    const std::string first_name = m.Elements[1].Nom;
    // Growing by two keeps every existing element; the new one has no name, no facets and the
    // fixed type as the reader stores it, and the collision table gains rows to match while
    // keeping set cells.
    ASSERT_TRUE(set_element_count(app, last + 2).accepted);
    EXPECT_EQ(m.Element, last + 2);
    EXPECT_EQ(m.Elements.size(), static_cast<std::size_t>(last + 3));
    EXPECT_EQ(m.Elements[1].Nom, first_name);
    const Element_Machine& added = m.Elements.back();
    EXPECT_EQ(added.Nom, "");
    EXPECT_EQ(added.Type_axe, kAxisFixedAsRead);  // "Fixe", as the reader stores it
    EXPECT_EQ(added.Maillage.NbFacettes, 0);
    EXPECT_EQ(m.Table_Collision.cell(1, 2), 3);
    EXPECT_EQ(m.Table_Collision.row_count(), last + 3);

    // Fewer elements: the indices into the list stay inside it.
    ASSERT_TRUE(set_element_count(app, 1).accepted);
    EXPECT_LE(m.Element_Pilote, 1);
    EXPECT_LE(m.Element_Principaux, 1);
    EXPECT_LE(m.NB_axe, 1);
    EXPECT_FALSE(set_element_count(app, 21).accepted);
    EXPECT_FALSE(set_axis_count(app, 3).accepted);
}

TEST_F(EditMachineTest, ElementPanelConvertsUnitsAndRefusesWhatTheModelCannotTake) {
    app.user_settings.Facteur_Unite = 25.4;
    const int axis = 1;  // the X axis of the demo machine: linear
    ASSERT_EQ(app.machine.Elements[axis].Type_axe, kAxisLinear);
    const std::uint64_t generation = app.machine_generation;
    // At 25.4 mm per inch, 2.0 is stored as 50.8 mm; the generation rises so anything built from
    // the machine sees the change, and shown_length converts back to 2.0.
    ASSERT_TRUE(set_element_origin(app, axis, 2, 2.0).accepted);
    EXPECT_DOUBLE_EQ(app.machine.Elements[axis].Origine.Z, 50.8);
    EXPECT_GT(app.machine_generation, generation);
    EXPECT_DOUBLE_EQ(shown_length(app, axis, app.machine.Elements[axis].Origine.Z, false), 2.0);

    // A magazine value is never converted.
    ASSERT_TRUE(set_element_origin(app, -1, 0, 2.0).accepted);
    EXPECT_DOUBLE_EQ(app.machine.Magasin.Origine.X, 2.0);

    const Vecteur3D vector = app.machine.Elements[axis].Vecteur;
    // A zero vector gives no direction, so it is refused with a message and the previous vector is
    // kept.
    EditOutcome r = set_element_vector(app, axis, {0, 0, 0});
    EXPECT_FALSE(r.accepted);
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(app.machine.Elements[axis].Vecteur, vector);
    EXPECT_TRUE(set_element_vector(app, axis, {0, 1, 0}).accepted);

    const float maxi = app.machine.Elements[axis].Maxi_axe;
    // Inputs are in inches: a minimum just above the stored maximum, or a maximum just below the
    // stored minimum, is refused and the limit kept; 10 inches is then stored as 254 mm.
    EXPECT_FALSE(set_element_min(app, axis, maxi / 25.4 + 1.0).accepted);
    EXPECT_FALSE(set_element_max(app, axis, app.machine.Elements[axis].Mini_axe / 25.4 - 1.0).accepted);
    EXPECT_EQ(app.machine.Elements[axis].Maxi_axe, maxi);
    ASSERT_TRUE(set_element_max(app, axis, 10.0).accepted);
    EXPECT_NEAR(app.machine.Elements[axis].Maxi_axe, 254.0f, 1e-4);

    // Rotary limits are degrees whatever the unit.
    ASSERT_TRUE(set_element_type(app, axis, kAxisRotary).accepted);
    ASSERT_TRUE(set_element_max(app, axis, 90.0).accepted);
    EXPECT_EQ(app.machine.Elements[axis].Maxi_axe, 90.0f);

    // The magazine's maximum is its number of places, halves to even.
    ASSERT_TRUE(set_element_max(app, -1, 12.5).accepted);
    // 12.5 rounds to 12, and the place list holds one more entry than NB_outil; 1e9 places is
    // refused and the count stays 12.
    EXPECT_EQ(app.machine.NB_outil, 12);
    EXPECT_EQ(app.machine.Emplacements_Magasin.size(), 13u);
    EXPECT_FALSE(set_element_max(app, -1, 1e9).accepted);
    EXPECT_EQ(app.machine.NB_outil, 12);

    // 255 is refused while 254 is stored as given.
    EXPECT_FALSE(set_line_colour(app, COULEUR_G01, 255).accepted);
    EXPECT_TRUE(set_line_colour(app, COULEUR_G01, 254).accepted);
    EXPECT_EQ(app.machine_settings.line_colours[COULEUR_G01], 254);
}

TEST_F(EditMachineTest, AMeshThatDoesNotReadLeavesTheElementAsItWas) {
    const int e = 1;
    const Element_Machine before = app.machine.Elements[e];
    ASSERT_GT(before.Maillage.NbFacettes, 0);
    write_file_atomic(dir / "Vide.stl", "solid vide\nendsolid vide\n");
    // 84 bytes: an 80-byte binary STL header and a triangle count of 5, with no triangles after
    // it.
    write_file_atomic(dir / "Tronque.stl", std::string(84, '\0').replace(80, 1, "\x05"));
    // A missing file, an ASCII STL with no facet, the truncated binary file and a path leading out
    // of the folder are each refused with a message, leaving both the file name and the mesh as
    // they were.
    for (const char* name : {"Absent.stl", "Vide.stl", "Tronque.stl", "../Centre_3X.dat"}) {
        EditOutcome r = set_element_mesh(app, e, name);
        EXPECT_FALSE(r.accepted) << name;
        EXPECT_FALSE(r.message.empty()) << name;
        EXPECT_EQ(app.machine.Elements[e].Fichier, before.Fichier) << name;
        EXPECT_EQ(app.machine.Elements[e].Maillage.NbFacettes, before.Maillage.NbFacettes) << name;
    }
    // Another element's mesh, chosen from elsewhere: only its name counts, read in the machine folder.
    const std::string other = app.machine.Elements[2].Fichier;
    // The directory part is dropped and the name is read in the machine folder, so element 1 ends
    // with element 2's file and facet count.
    ASSERT_TRUE(set_element_mesh(app, e, "/somewhere/else/" + other).accepted);
    EXPECT_EQ(app.machine.Elements[e].Fichier, other);
    EXPECT_EQ(app.machine.Elements[e].Maillage.NbFacettes, app.machine.Elements[2].Maillage.NbFacettes);
}

TEST_F(EditMachineTest, CollisionGridSetsTestedElementsFromColumnsAndRowSums) {
    Definition_Machine& m = app.machine;
    ASSERT_GE(m.Element, 4);
    for (Element_Machine& e : m.Elements) e.TesteCollision = 0;
    // The grid is indexed row first: grid[r][c] is the cell of row r and column c.
    std::vector<std::vector<std::string>> grid = collision_grid(app);
    for (auto& row : grid)
        for (auto& cell : row) cell = "0";
    grid[1][4] = "2";   // column of element 4, row of element 1
    grid[3][0] = "2";   // row 3 adds 2 and -2: nothing by its sum
    grid[3][1] = "-2";  // ... but element 0's column holds 2
    // Only the leading number counts; the trailing text is ignored.
    grid[2][2] = "1.5abc";
    apply_collision_grid(app, grid);
    // Element 4 is tested through its column, element 1 through its row sum of 2; row 3 sums to 0,
    // so element 3 stays untested.
    EXPECT_EQ(m.Elements[4].TesteCollision, 1);
    EXPECT_EQ(m.Elements[1].TesteCollision, 1);
    EXPECT_EQ(m.Elements[0].TesteCollision, 1);
    EXPECT_EQ(m.Elements[3].TesteCollision, 0);
    EXPECT_EQ(m.Table_Collision.cell(2, 2), 2);  // 1.5 to the nearest even
    EXPECT_EQ(m.Elements[2].TesteCollision, 1);
    EXPECT_FALSE(m.Elements[1].Boites.empty());  // decomposed when it became tested
}

TEST_F(EditMachineTest, TextsAreSavedWholeAndBoundedAndSauverRoundTrips) {
    ASSERT_TRUE(save_machine_text(app, "M06", "G0 Z100\nM5\n").accepted);
    // The lowercase name still finds M06.TXT, and the text comes back with plain line feeds
    // although the file holds CR LF.
    EXPECT_EQ(load_machine_text(app, "m06").text, "G0 Z100\nM5\n");
    EXPECT_EQ(read_file(dir / "M06.TXT"), "G0 Z100\r\nM5\r\n");
    const std::string big(kMaxMachineTextBytes + 1, 'G');
    // Both a text one byte over kMaxMachineTextBytes and a name leaving the folder are refused,
    // and the file keeps its former bytes.
    EXPECT_FALSE(save_machine_text(app, "M06", big).accepted);
    EXPECT_FALSE(save_machine_text(app, "../M06", "x").accepted);
    EXPECT_EQ(read_file(dir / "M06.TXT"), "G0 Z100\r\nM5\r\n");
    // A text file too large to be a macro is not shown, and says why.
    write_file_atomic(dir / "M02.TXT", std::string(16u << 20, 'G'));
    const MachineText huge = load_machine_text(app, "M02");
    EXPECT_TRUE(huge.text.empty());
    EXPECT_FALSE(huge.message.empty());

    // A non-ASCII name and an added element must survive the save: the file is read back into a
    // fresh state and both definitions must render to the same text.
    ASSERT_TRUE(set_element_name(app, 1, "X modifié").accepted);
    ASSERT_TRUE(set_element_count(app, app.machine.Element + 1).accepted);
    ASSERT_TRUE(save_machine(app));
    SimulationState reread{ui};
    Definition_Machine m;
    MachineFileSettings settings;
    Lire_Definition_Machine(reread, file, m, settings, false);
    const Vue_Machine none;
    EXPECT_EQ(machine_definition_text(m, settings, none, none),
              machine_definition_text(app.machine, app.machine_settings, none, none));
    EXPECT_TRUE(fs::exists(dir / "Tool.xml"));
}

TEST_F(EditMachineTest, ASaveThatFailsSaysSoAndLeavesTheFileWhole) {
    const std::string before = read_file(file);
    // The target lies under a regular file, so it cannot be created; save_machine returns false,
    // shows a message box, and the existing file keeps its bytes.
    app.machine_file = dir / "Centre_3X.dat" / "impossible.dat";  // a folder below a file
    ui.boxes.clear();
    EXPECT_FALSE(save_machine(app));
    EXPECT_FALSE(ui.boxes.empty());
    EXPECT_EQ(read_file(file), before);
}

TEST(GlobalTransparency, SetsTheDrawingAlpha) {
    ViewState view;
    // 25 gives an alpha of 1 − 25 / 100 = 0.75; 300 would give −2 and is held at 0.
    set_global_transparency(view, 25);
    EXPECT_FLOAT_EQ(view.Alpha_Global, 0.75f);
    set_global_transparency(view, 300);
    EXPECT_FLOAT_EQ(view.Alpha_Global, 0.0f);
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// Every section a problem points to is a heading of the machine guide, so the pointer never leads
// nowhere when the guide is edited.
TEST(MachineProblems, PointToSectionsOfTheGuide) {
    const std::string guide = read_text_file(fs::path(KESTREL_SOURCE_DIR) / "docs" / "machines.md");
    std::vector<std::string> sections = {"The definition file", "The collision table"};
    // Messages 8100 to 8122 each name a section; every name, like the two fixed ones, must stand
    // alone on a level-2 or level-3 heading line of the guide.
    for (int message = 8100; message <= 8122; ++message) sections.emplace_back(guide_section(message));
    for (const std::string& s : sections)
        EXPECT_TRUE(guide.find("\n## " + s + "\n") != std::string::npos ||
                    guide.find("\n### " + s + "\n") != std::string::npos)
            << s;
}

TEST_F(EditMachineTest, ProblemsListFollowsTheModel) {
    const auto has = [&](const std::string& needle) {
        // The list is rebuilt from app on each call, so every edit shows at once.
        for (const MachineProblem& p : machine_problems(app))
            if (p.text.find(needle) != std::string::npos) return true;
        return false;
    };
    EXPECT_FALSE(has("Q"));
    // Naming element 1 "Q" makes a problem appear whose text contains Q.
    ASSERT_TRUE(set_element_name(app, 1, "Q").accepted);
    EXPECT_TRUE(has("Q"));
    // A start line beyond an axis's travel.
    app.machine.Position_Origine = "G52 X0 Y9999 Z0";  // X was renamed Q above: Y
    // 9999 lies beyond the Y travel and is named in a problem; Y100 lies within it, and no problem
    // then mentions G52.
    EXPECT_TRUE(has("9999"));
    app.machine.Position_Origine = "G52 X0 Y100 Z0";
    EXPECT_FALSE(has("G52"));
    // A mesh the definition names but that gave no facet.
    app.machine.Elements[2].Maillage = {};
    EXPECT_TRUE(has(app.machine.Elements[2].Fichier));
}

}  // namespace
}  // namespace kestrel
