#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "machine/machine_check.h"
#include "machine/machine_list.h"
#include "session/app_state.h"
#include "simulation/charger_machine.h"
#include "support/recording_ui.h"
#include "support/stl_fixtures.h"
#include "support/temp_dir.h"
#include "support/tool_library.h"
#include "toollib/ecriture_xml.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::cube;
using testing::stl_ascii;

// A 3-axis mill with a moving table (table, X slide, bed and column, Z head, spindle), a straight
// rack of three places riding on the bed, and a start line. With every axis at 0 the spindle nose
// sits at (0, 0, 650 - 40 - 200 - 80) = (0, 0, 330) in the table's frame. The X slide's mesh sits
// in a sub-folder and is named in another letter case, with a backslash.
constexpr const char* kMachine = R"([Machine]
Nom=Essai
Element=4
NB_Axe=3
Element_Fixe =2
Element_Piloté =4
Element_Principaux=4
Niveau_Decomposition=1
NB_Outil=3
MultiBroche=@MULTI@
GrilleX=0
GrilleY=0
Increment_Simulation_Mini=2
Increment_Simulation_Maxi=42
Increment_Simulation=10
Position_Origine=@POSITION@

[Element0]
Nom=Table
Fichier=table.stl
Type_axe=0
Vecteur_Z=1
TesteCollision=1

[Element1]
Nom=X
Fichier=@FICHIER1@
Type_axe=2
Origine_Z=-40
Vecteur_X=1
Mini_axe=-300
Maxi_axe=300

[Element2]
Nom=Y
Fichier=bati.stl
Type_axe=2
Origine_Z=-200
Vecteur_Y=1
Mini_axe=-200
Maxi_axe=200

[Element3]
Nom=Z
Fichier=tete.stl
Type_axe=2
Origine_Z=650
Vecteur_Z=1
Mini_axe=-500
Maxi_axe=0
TesteCollision=1

[Element4]
Nom=Broche
Fichier=broche.stl
Type_axe=0
Origine_Z=-80
Vecteur_Z=1

[Magasin]
PositionMagasin=3
Nom=Ratelier
Fichier=ratelier.stl
Type_axe=0
Vecteur_X=100
Maxi_axe=3
)";

std::string replace(std::string text, const std::string& key, const std::string& value) {
    for (std::size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + value.size()))
        text.replace(p, key.size(), value);
    return text;
}

void expect_point(const Vecteur3D& expected, const Vecteur3D& obtenu, double tol = 1e-9) {
    EXPECT_NEAR(expected.X, obtenu.X, tol);
    EXPECT_NEAR(expected.Y, obtenu.Y, tol);
    EXPECT_NEAR(expected.Z, obtenu.Z, tol);
}

class LoadMachineTest : public ::testing::Test {
protected:
    LoadMachineTest() : app(ui) {
        app.user_settings.MYLangId = kLanguageFrench;
        app.catalogue = Charger_Catalogue(kLanguageFrench);
        fs::create_directories(folder / "meshes");
        // The table spans X -200..200 and Y -100..100: a grid of 20 by 10 cells of 10 mm.
        write_mesh("table.stl", {-200, -100, -10}, {200, 100, 0});
        write_mesh("meshes/chariot.stl", {-150, -80, -30}, {150, 80, 0});
        write_mesh("bati.stl", {-300, -300, -100}, {300, 300, 0});
        write_mesh("tete.stl", {-50, -50, 0}, {50, 50, 200});
        write_mesh("broche.stl", {-20, -20, 0}, {20, 20, 60});
        write_mesh("ratelier.stl", {0, -10, 0}, {300, 10, 20});
        write_library();
    }

    void write_mesh(const std::string& name, Vecteur3D lo, Vecteur3D hi) {
        write_file_atomic(folder / name, stl_ascii(cube(lo, hi), "m"));
    }

    // Two end mills, one of them on place 1; place 2 exists and is empty (the library has 2
    // places, the machine 3).
    void write_library() { testing::write_tool_library(folder.path(), testing::end_mill_library({{1, 120}, {}}, 0)); }

    fs::path write_definition(const std::string& position = "G0 X10 Y-20 Z-50", int multi = 0,
                              const std::string& fichier1 = "meshes\\Chariot.STL") {
        std::string text = replace(kMachine, "@POSITION@", position);
        text = replace(text, "@MULTI@", std::to_string(multi));
        text = replace(text, "@FICHIER1@", fichier1);
        const fs::path path = folder / "essai.dat";
        write_text_file_cp1252(path, text);
        return path;
    }

    MachineLoadReport load(const fs::path& file_path, MachineLoadOptions options = {}) {
        return Charger_Machine(app, 7, folder.path(), file_path, options);
    }

    bool log_contains(const std::string& morceau) const {
        const auto& l = app.message_log.lines();
        return std::any_of(l.begin(), l.end(),
                           [&](const LogLine& x) { return x.text.find(morceau) != std::string::npos; });
    }

    testing::RecordingUi ui;
    AppState app;
    testing::TempDir folder;
};

TEST_F(LoadMachineTest, LoadsEveryMeshWithItsBoxesAndTheToolLibrary) {
    const MachineLoadReport b = load(write_definition());
    const Definition_Machine& m = app.machine;

    EXPECT_TRUE(b.definition_exists);
    EXPECT_TRUE(app.machine_loaded);
    EXPECT_EQ(app.current_machine, 7);
    EXPECT_EQ(app.machine_file, folder / "essai.dat");
    EXPECT_EQ(app.machine_dir, folder.path());
    EXPECT_EQ(m.Nom, "Essai");
    ASSERT_EQ(m.Elements.size(), 5u);
    ASSERT_EQ(b.Elements.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.Numero, i + 1);
        EXPECT_EQ(b.Elements[static_cast<std::size_t>(i)].status, MeshLoadStatus::Read);
        EXPECT_EQ(e.Maillage.NbFacettes, 12);
        // Boxes only for the elements that take part in collision tests.
        if (e.TesteCollision != 0) {
            ASSERT_GT(e.Boites.size(), 2u);
            EXPECT_EQ(e.Boites[0].Parent, -1);
            EXPECT_GT(e.Boites[0].NbFils, 0);
        } else {
            EXPECT_TRUE(e.Boites.empty());
        }
    }
    // The sub-folder name with a backslash and another letter case finds meshes/chariot.stl.
    EXPECT_EQ(b.Elements[1].path, folder / "meshes" / "chariot.stl");
    EXPECT_FALSE(b.has_mesh_fault());
    EXPECT_FALSE(m.Avec_Mandrin);

    // Grid from the table's root box: half extents 200 and 100 over cells of 10 mm.
    EXPECT_EQ(app.machine_settings.PasGrille, 10);
    EXPECT_EQ(app.machine_settings.GrilleX, 20);
    EXPECT_EQ(app.machine_settings.GrilleY, 10);

    // The library: two cutters, its places sized to the machine's three.
    EXPECT_TRUE(b.tool_file_exists);
    EXPECT_EQ(b.tool_read_result, 2);
    EXPECT_EQ(item_count(app.tool_library.Cutters), 2);
    EXPECT_EQ(app.tool_library.NB_Tset, 2);
    EXPECT_GE(app.tool_library.Tsets.size(), 4u);
    EXPECT_EQ(app.tool_library.Tsets[1].NumTyp, 2);

    // The rack: place 1 at its origin, then one Vecteur (100 along X) per place; its mesh read
    // and its first place facing.
    ASSERT_EQ(m.Emplacements_Magasin.size(), 4u);
    expect_point({0, 0, 0}, m.Emplacements_Magasin[1]);
    expect_point({100, 0, 0}, m.Emplacements_Magasin[2]);
    expect_point({200, 0, 0}, m.Emplacements_Magasin[3]);
    EXPECT_EQ(b.Magasin.status, MeshLoadStatus::Read);
    EXPECT_EQ(m.Magasin.Maillage.NbFacettes, 12);
    EXPECT_EQ(m.Magasin.Valeur, 1.0f);

    // The tool-change point: the origins of elements 4..4.
    expect_point({0, 0, -80}, m.Point_Porte_Outil);

    // The definition file was stamped with the version.
    EXPECT_NE(read_file(folder / "essai.dat").find("Version=" + version_text()), std::string::npos);
}

// A load starts without the previous machine's run: its events, tool calls, path and movement time
// would otherwise show in the new machine's report tree and report.
TEST_F(LoadMachineTest, ForgetsThePreviousRun) {
    ProgramState& p = app.program_state;
    p.Evenements.push_back(Evenement{});
    p.Liste_Outils_Utilises.push_back({"T1", 1, "T1", 1});
    p.Parcours_Outil.push_back({});
    p.report.Temps_Deplacement = 12.0f;
    load(write_definition());
    EXPECT_TRUE(p.Evenements.empty());
    EXPECT_TRUE(p.Liste_Outils_Utilises.empty());
    EXPECT_TRUE(p.Parcours_Outil.empty());
    EXPECT_EQ(p.report.Temps_Deplacement, 0.0f);
}

TEST_F(LoadMachineTest, ShowsProgressWithTwoDotsPerElement) {
    load(write_definition());
    ASSERT_FALSE(ui.progress_texts.empty());
    EXPECT_EQ(ui.progress_texts.front(), "Chargement Essai");
    EXPECT_EQ(ui.progress_texts.back(), "Chargement Essai" + std::string(10, '.'));
    EXPECT_GE(ui.yields, 5);
}

TEST_F(LoadMachineTest, DescribesTheAxisPanel) {
    load(write_definition());
    const AxisPanelDescription& p = app.axis_panel;
    EXPECT_EQ(p.title, "Kestrel - Essai");
    ASSERT_EQ(p.Axes.size(), 3u);
    const char* noms[] = {"X", "Y", "Z"};
    // Linear sliders over the travel, tick a tenth of it; values of the start position.
    const SliderRange attendus[] = {{-300, 300, 60, 10}, {-200, 200, 40, -20}, {-500, 0, 50, -380}};
    for (std::size_t a = 0; a < 3; ++a) {
        SCOPED_TRACE(noms[a]);
        EXPECT_EQ(p.Axes[a].Element, static_cast<int>(a) + 1);
        EXPECT_EQ(p.Axes[a].Nom, noms[a]);
        EXPECT_EQ(p.Axes[a].Image, AxisImage::Translation);
        EXPECT_EQ(p.Axes[a].slider.min, attendus[a].min);
        EXPECT_EQ(p.Axes[a].slider.max, attendus[a].max);
        EXPECT_EQ(p.Axes[a].slider.tick, attendus[a].tick);
        EXPECT_NEAR(p.Axes[a].slider.value, attendus[a].value, 1e-4);
    }
    EXPECT_EQ(p.destination_letters, "XYZ");
    EXPECT_FALSE(p.Avec_Mandrin);
    // Step slider 2..42, tick (42 - 2) / 10 + 1 = 5, value 10.
    EXPECT_EQ(p.step_slider, (SliderRange{2, 42, 5, 10}));
}

TEST_F(LoadMachineTest, BringsTheMachineToItsStartPosition) {
    const MachineLoadReport b = load(write_definition("G0 X10 Y-20 Z-50"));
    // The driven point goes from (0, 0, 330) to the programmed (10, -20, -50): X 10, Y -20,
    // Z -50 - 330 = -380.
    EXPECT_TRUE(b.Position_Origine.moved);
    EXPECT_NEAR(app.machine.Elements[1].Valeur, 10, 1e-4);
    EXPECT_NEAR(app.machine.Elements[2].Valeur, -20, 1e-4);
    EXPECT_NEAR(app.machine.Elements[3].Valeur, -380, 1e-4);
    expect_point({10, -20, -50}, app.kinematics.Point_Pilote, 1e-4);
    EXPECT_DOUBLE_EQ(app.program_state.position.X, 10);
    EXPECT_DOUBLE_EQ(app.program_state.position.Y, -20);
    EXPECT_DOUBLE_EQ(app.program_state.position.Z, -50);
    // The workpiece takes element 0's axis.
    expect_point({0, 0, 1}, app.workpiece.Vecteur);
}

TEST_F(LoadMachineTest, StartLineVariants) {
    struct CaseRow {
        const char* line;
        bool moved;
        bool out_of_travel;
        double x, y, z;  // axis values afterwards
        int tool;        // mounted tool afterwards
    } cas[] = {
        {"", false, false, 0, 0, 0, 0},
        {"G1 X1 Y2 Z3", true, false, 1, 2, 3 - 330, 0},
        {"G91 G0 X5", true, false, 5, 0, -330, 0},  // from the reset position (0, 0, 0)
        // Machine axis values: each named axis takes its word, no travel test.
        {"G52 X-7 Z-100", true, false, -7, 0, -100, 0},
        // Z -600 needs the Z axis at -930, below its -500 limit: nothing moves.
        {"G0 Z-600", false, true, 0, 0, 0, 0},
        // A tool change ends the line, as in a program; an empty place mounts nothing.
        {"G0 X10 T1 M6", false, false, 0, 0, 0, 1},
        {"T3", false, false, 0, 0, 0, 0},
        // Probing without a workpiece goes and comes back to where it started: the programmed
        // (0, 0, 0) of the reset, 330 below the start position.
        {"G24 X5", true, false, 0, 0, -330, 0},
        // The origin shift takes effect before the move: X4 from an origin at X4.
        {"G54 X4 G0", true, false, 8, 0, -330, 0},
        {"G0 X6 M30", false, false, 0, 0, 0, 0},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.line);
        app.message_log = MessageLog{};
        app.program_state = ProgramState{};
        const MachineLoadReport b = load(write_definition(c.line));
        EXPECT_EQ(b.Position_Origine.empty_line, std::string(c.line).empty());
        EXPECT_EQ(b.Position_Origine.moved, c.moved);
        EXPECT_EQ(b.Position_Origine.out_of_travel, c.out_of_travel);
        EXPECT_NEAR(app.machine.Elements[1].Valeur, c.x, 1e-4);
        EXPECT_NEAR(app.machine.Elements[2].Valeur, c.y, 1e-4);
        EXPECT_NEAR(app.machine.Elements[3].Valeur, c.z, 1e-4);
        EXPECT_EQ(app.machine.Outil_Courant, c.tool);
        EXPECT_EQ(log_contains(" Attention Axe  3 Hors Course"), c.out_of_travel);
        EXPECT_TRUE(app.machine_loaded);
    }
}

TEST_F(LoadMachineTest, MachineCoordinatesBringTheProgrammedPositionBack) {
    load(write_definition("G52 X-7 Z-100"));
    // The chain end with X at -7 and Z at -100: (-7, 0, 330 - 100) in program coordinates.
    EXPECT_NEAR(app.program_state.position.X, -7, 1e-9);
    EXPECT_NEAR(app.program_state.position.Y, 0, 1e-9);
    EXPECT_NEAR(app.program_state.position.Z, 230, 1e-9);
    EXPECT_FALSE(app.kinematics.machine_coordinates);
    EXPECT_FALSE(app.block_reader.modal.machine_coordinates);
}

TEST_F(LoadMachineTest, AMissingMeshIsReportedAndTheLoadGoesOn) {
    fs::remove(folder / "bati.stl");
    const MachineLoadReport b = load(write_definition());
    EXPECT_EQ(b.Elements[2].status, MeshLoadStatus::Missing);
    EXPECT_EQ(app.machine.Elements[2].Maillage.NbFacettes, 0);
    EXPECT_TRUE(b.has_mesh_fault());
    EXPECT_TRUE(log_contains("ATTENTION FICHIER STL INEXISTANT !!!"));
    // The other elements, the magazine and the start position are there all the same.
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(b.Elements[static_cast<std::size_t>(i)].status, MeshLoadStatus::Read) << i;
    EXPECT_EQ(b.Magasin.status, MeshLoadStatus::Read);
    EXPECT_TRUE(b.Position_Origine.moved);
    EXPECT_TRUE(app.machine_loaded);
}

TEST_F(LoadMachineTest, FileNamesLeavingTheMachineFolderAreRefused) {
    // Each of these names an existing STL file outside the machine folder.
    const fs::path dehors = folder.path().parent_path() / (folder.path().filename().string() + "-dehors.stl");
    write_file_atomic(dehors, stl_ascii(cube(), "dehors"));
    const std::string nom_dehors = dehors.filename().string();
    const std::string noms[] = {
        "../" + nom_dehors, "..\\" + nom_dehors, "meshes/../../" + nom_dehors,
        dehors.string(),  // absolute
        "C:" + nom_dehors,  "meshes/\x01.stl",
    };
    for (const std::string& name : noms) {
        SCOPED_TRACE(name);
        app.message_log = MessageLog{};
        const MachineLoadReport b = load(write_definition("", 0, name));
        EXPECT_EQ(b.Elements[1].status, MeshLoadStatus::Refused);
        EXPECT_TRUE(b.Elements[1].path.empty());
        EXPECT_EQ(app.machine.Elements[1].Maillage.NbFacettes, 0);
        EXPECT_TRUE(log_contains("Element1 : fichier de maillage refusé"));
        EXPECT_EQ(b.Elements[0].status, MeshLoadStatus::Read);
        EXPECT_TRUE(app.machine_loaded);
    }
    fs::remove(dehors);
}

TEST_F(LoadMachineTest, ACheckWritesNothing) {
    const fs::path file_path = write_definition();
    const std::string before = read_file(file_path);
    MachineLoadOptions options;
    options.write_version = false;
    load(file_path, options);
    EXPECT_EQ(read_file(file_path), before);

    // A missing definition stays missing.
    const MachineLoadReport b = load(folder / "absente.dat", options);
    EXPECT_FALSE(b.definition_exists);
    EXPECT_FALSE(fs::exists(folder / "absente.dat"));
}

TEST_F(LoadMachineTest, AMultiSpindleMachineStartsWithToolOne) {
    const MachineLoadReport b = load(write_definition("", 1));
    EXPECT_EQ(app.machine.Outil_Courant, 1);
    EXPECT_FLOAT_EQ(app.machine.Longueur_Outil_Courant, 120.0f);
    EXPECT_TRUE(log_contains("Chargement outil N°1 Réglage outil=120"));
    // The programmed Z drops by L; the driven point hangs L below the nose at (0, 0, 330).
    EXPECT_DOUBLE_EQ(app.program_state.position.Z, -120);
    expect_point({0, 0, 210}, app.kinematics.Point_Pilote);
    EXPECT_FALSE(b.Position_Origine.moved);
}

TEST_F(LoadMachineTest, AMultiSpindleMachineWithAnEmptyFirstPlaceMountsNothing) {
    Bibliotheque_Outils lib;
    lib.NB_Tset = 1;
    lib.Tsets.resize(2);
    lib.Tsets[1].Number = 1;
    write_file_atomic(folder / "Tool.xml", library_text(lib, true, ""));
    load(write_definition("", 1));
    EXPECT_EQ(app.machine.Outil_Courant, 0);
    EXPECT_TRUE(log_contains("Pas d'outil dans le magasin !!!!!"));
}

TEST_F(LoadMachineTest, AChuckShowsItsSliderAndAMissingLibraryIsReported) {
    std::string text = replace(kMachine, "@POSITION@", "");
    text = replace(text, "@MULTI@", "0");
    text = replace(text, "@FICHIER1@", "meshes/chariot.stl");
    text = replace(text, "[Element0]\nNom=Table\nFichier=table.stl\nType_axe=0",
                   "[Element0]\nNom=Mandrin\nFichier=table.stl\nType_axe=9\nMini_axe=5\nMaxi_axe=60");
    write_text_file_cp1252(folder / "mandrin.dat", text);
    fs::remove(folder / "Tool.xml");
    const MachineLoadReport b = load(folder / "mandrin.dat");
    EXPECT_TRUE(app.machine.Avec_Mandrin);
    EXPECT_TRUE(app.axis_panel.Avec_Mandrin);
    EXPECT_EQ(app.axis_panel.Mandrin.min, 5);
    EXPECT_EQ(app.axis_panel.Mandrin.max, 60);
    EXPECT_FALSE(b.tool_file_exists);
    // The magazine places are sized all the same.
    EXPECT_GE(app.tool_library.Tsets.size(), 4u);
}

TEST_F(LoadMachineTest, ALoadReplacesThePreviousMachineWhole) {
    load(write_definition("", 1));
    ASSERT_EQ(item_count(app.tool_library.Cutters), 2);
    ASSERT_EQ(app.machine.Outil_Courant, 1);

    // The next machine has no tool library, no magazine, no tool: none of the first one's stay.
    fs::remove(folder / "Tool.xml");
    std::string text = replace(kMachine, "@POSITION@", "");
    text = replace(text, "@MULTI@", "0");
    text = replace(text, "@FICHIER1@", "x.stl");
    text = replace(text, "PositionMagasin=3", "PositionMagasin=0");
    write_text_file_cp1252(folder / "autre.dat", text);
    const MachineLoadReport b = load(folder / "autre.dat");
    EXPECT_FALSE(b.tool_file_exists);
    EXPECT_EQ(item_count(app.tool_library.Cutters), 0);
    EXPECT_EQ(app.tool_library.NB_Tset, 0);
    EXPECT_EQ(app.machine.Outil_Courant, 0);
    EXPECT_EQ(app.machine.Magasin.Maillage.NbFacettes, 0);
    EXPECT_EQ(b.Magasin.status, MeshLoadStatus::NoFile);
    for (const Vecteur3D& p : app.machine.Emplacements_Magasin) expect_point({0, 0, 0}, p);
}

TEST_F(LoadMachineTest, AGridGivenByTheFileIsKept) {
    std::string text = replace(kMachine, "@POSITION@", "");
    text = replace(text, "@MULTI@", "0");
    text = replace(text, "@FICHIER1@", "x.stl");
    text = replace(text, "GrilleX=0\nGrilleY=0", "GrilleX=7\nGrilleY=0\nPasGrille=25");
    write_text_file_cp1252(folder / "grille.dat", text);
    load(folder / "grille.dat");
    EXPECT_EQ(app.machine_settings.GrilleX, 7);
    EXPECT_EQ(app.machine_settings.GrilleY, 0);
    EXPECT_EQ(app.machine_settings.PasGrille, 25);
}

TEST(MagazinePlaces, RackCarouselAndNone) {
    Definition_Machine m;
    m.NB_outil = 24;
    m.PositionMagasin = 2;

    // A carousel of 24 places: every 15 degrees on a circle of 280 mm, place 1 on +Y.
    m.Magasin.Type_axe = 1;
    m.Magasin.Maxi_axe = 24;
    auto p = compute_magazine_places(m);
    ASSERT_EQ(p.size(), 25u);
    expect_point({0, 0, 0}, p[0]);
    expect_point({0, 280, 0}, p[1], 1e-12);
    expect_point({280 * std::sin(15 * std::numbers::pi / 180), 280 * std::cos(15 * std::numbers::pi / 180), 0}, p[2],
                 1e-12);
    expect_point({280, 0, 0}, p[7], 1e-12);    // 90 degrees
    expect_point({0, -280, 0}, p[13], 1e-12);  // 180 degrees
    for (std::size_t i = 1; i < p.size(); ++i) EXPECT_NEAR(length(p[i]), 280, 1e-9);

    // A straight rack: place i at (i - 1) Vecteur.
    m.Magasin.Type_axe = 0;
    m.Magasin.Vecteur = {0, -80, 5};
    p = compute_magazine_places(m);
    expect_point({0, 0, 0}, p[1]);
    expect_point({0, -80 * 23, 5 * 23}, p[24]);

    // No magazine, an unknown kind, or a carousel without places: every place at 0.
    for (auto [position, type, places] : {std::tuple{0, 0, 24.0f}, std::tuple{2, 5, 24.0f}, std::tuple{2, 1, 0.0f}}) {
        m.PositionMagasin = static_cast<std::int16_t>(position);
        m.Magasin.Type_axe = static_cast<std::int16_t>(type);
        m.Magasin.Maxi_axe = places;
        p = compute_magazine_places(m);
        ASSERT_EQ(p.size(), 25u);
        for (const Vecteur3D& v : p) expect_point({0, 0, 0}, v);
    }
}

TEST(AxisCursor, RotaryLimitsFoldAndLinearOnesFollowTheUnit) {
    struct CaseRow {
        const char* name;
        std::int16_t type;
        float minimum, maximum, value;
        double facteur;
        SliderRange expected;
    } cas[] = {
        {"rotary far beyond two turns", kAxisRotary, -99999, 99999, 30, 1, {-360, 360, 72, 30}},
        {"rotary at exactly two turns stays", kAxisRotaryModulo, -720, 720, 0, 1, {-720, 720, 144, 0}},
        {"roll-over just beyond", kAxisRotaryRollOver, -721, 100, 0, 25.4, {-360, 100, 46, 0}},
        {"linear in millimetres", kAxisLinear, -500, 0, -380, 1, {-500, 0, 50, -380}},
        {"linear in inches", kAxisLinear, -508, 254, 25.4, 25.4, {-20, 10, 3, 1}},
        {"auxiliary rotation stays in degrees", kAxisAuxRotary, 0, 254, 90, 25.4, {0, 254, 25, 90}},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        Element_Machine e;
        e.Type_axe = c.type;
        e.Mini_axe = c.minimum;
        e.Maxi_axe = c.maximum;
        e.Valeur = c.value;
        const SliderRange r = axis_slider_range(e, c.facteur);
        EXPECT_EQ(r.min, c.expected.min);
        EXPECT_EQ(r.max, c.expected.max);
        EXPECT_EQ(r.tick, c.expected.tick);
        EXPECT_NEAR(r.value, c.expected.value, 1e-5);
    }
}

TEST(MeshPath, StaysInsideTheMachineFolder) {
    testing::TempDir d;
    fs::create_directories(d / "Sous");
    write_file_atomic(d / "Sous" / "Piece.stl", "solid\nendsolid\n");
    EXPECT_EQ(mesh_path(d.path(), "sous\\PIECE.STL"), d / "Sous" / "Piece.stl");
    EXPECT_EQ(mesh_path(d.path(), "autre/x.stl"), d / "autre" / "x.stl");
    for (const char* refuse :
         {"", "..", "../x.stl", "a/../../x.stl", "/etc/x.stl", "\\x.stl", "D:\\x.stl", "a\tb.stl"}) {
        SCOPED_TRACE(refuse);
        EXPECT_FALSE(mesh_path(d.path(), refuse).has_value());
    }
}

// Every demo machine of the generated home loads whole: every mesh the definition names, with the
// facet count the generator wrote, the tool library, the start position, and no structural
// problem.
TEST(MachinesDemo, EveryDemoMachineLoadsWithEveryMesh) {
    const fs::path home = KESTREL_SAMPLES_DIR;
    if (home.empty() || !fs::exists(home / "Kestrel.ini")) GTEST_SKIP() << "no demo home at " << home;

    // Facet counts of the generated meshes, by path relative to the home.
    std::map<std::string, int> facets;
    {
        std::ifstream f(KESTREL_SAMPLES_MANIFEST);
        std::string line;
        while (std::getline(f, line)) {
            std::istringstream l(line);
            std::string path;
            int n = 0;
            if (std::getline(l, path, '\t') && l >> n) facets[path] = n;
        }
    }

    testing::RecordingUi ui;
    AppState app(ui);
    app.home = home;
    const MachineList liste = read_machine_list(app, machine_list_file(app.home));
    ASSERT_GE(liste.NB_machine, 1);
    for (int n = 1; n <= liste.NB_machine; ++n) {
        const MachineEntry& entree = liste.machines[static_cast<std::size_t>(n)];
        SCOPED_TRACE(entree.Repertoire);
        const auto chemins = machine_paths(app, app.home, entree);
        ASSERT_TRUE(chemins.has_value());
        MachineLoadOptions options;
        options.write_version = false;  // the demo home is shared: read only
        const MachineLoadReport b =
            Charger_Machine(app, n, chemins->Dossier_Machine, chemins->Fichier_Machine, options);
        EXPECT_TRUE(b.definition_exists);
        EXPECT_FALSE(b.has_mesh_fault());
        const Definition_Machine& m = app.machine;
        int avec_maillage = 0;
        for (std::size_t i = 0; i < m.Elements.size(); ++i) {
            const MeshLoadReport& bm = b.Elements[i];
            if (bm.status == MeshLoadStatus::NoFile) continue;
            ++avec_maillage;
            EXPECT_EQ(bm.status, MeshLoadStatus::Read) << bm.Fichier;
            const std::string relatif = fs::relative(bm.path, home).generic_string();
            ASSERT_TRUE(facets.count(relatif)) << relatif;
            EXPECT_EQ(m.Elements[i].Maillage.NbFacettes, facets[relatif]) << relatif;
            if (m.Elements[i].TesteCollision != 0) {
                EXPECT_GT(m.Elements[i].Boites.size(), 2u) << relatif;
            }
        }
        EXPECT_GT(avec_maillage, 0);
        if (m.PositionMagasin != 0 && !b.Magasin.Fichier.empty()) {
            EXPECT_EQ(b.Magasin.status, MeshLoadStatus::Read);
            const std::string relatif = fs::relative(b.Magasin.path, home).generic_string();
            EXPECT_EQ(m.Magasin.Maillage.NbFacettes, facets[relatif]) << relatif;
        }
        EXPECT_TRUE(b.tool_file_exists);
        EXPECT_GT(b.tool_read_result, 0);
        EXPECT_FALSE(b.Position_Origine.out_of_travel);
        EXPECT_EQ(app.axis_panel.Axes.size(), static_cast<std::size_t>(m.NB_axe));
        for (const Finding& c : check_machine(app, m)) EXPECT_NE(c.severity, Severity::Problem) << c.text;
        EXPECT_TRUE(app.machine_loaded);
    }
}

}  // namespace
}  // namespace kestrel
