// The project file on the demo 3-axis centre, copied into a temporary home: what a save writes and
// in which order, what a restore brings back, when it loads the machine and the workpiece again,
// and that a damaged project loses nothing of the current state.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "base/ini_file.h"
#include "collision/piece.h"
#include "machine/kinematics.h"
#include "session/app_state.h"
#include "session/project_file.h"
#include "simulation/charger_machine.h"
#include "simulation/driver.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// The build's demo home. Each fixture test copies its 3-axis centre and its block from here, and
// SetUp skips the test when that centre folder is absent.
const fs::path kDemo = KESTREL_SAMPLES_DIR;

// Everything a restore may bring back, as text, so that a difference shows in the failure.
std::string decrire(const AppState& app) {
    // The description is one string, so that EXPECT_EQ on two snapshots fails with every field of
    // both states shown side by side.
    std::ostringstream s;
    // 17 significant digits is enough to tell apart any two different doubles, so values that
    // differ only in their last bits still print differently.
    s.precision(17);
    const ViewState& v = app.view;
    s << "machine " << app.machine_file.generic_string() << " gen " << app.machine_generation << " ref "
      << app.current_machine << " outil " << app.machine.Outil_Courant << "\naxes";
    // Starts at element 1; element 0 is left out, and the axis test below checks separately that a
    // restore leaves it at 0.
    for (std::size_t i = 1; i < app.machine.Elements.size(); ++i) s << ' ' << app.machine.Elements[i].Valeur;
    s << "\nvue " << v.Xm << ' ' << v.Ym << ' ' << v.Zm << ' ' << v.Zoom << ' ' << v.PosX << ' ' << v.PosY << ' '
      << v.PosZ << "\norigine piece " << app.workpiece.Origine_Piece.X << ' ' << app.workpiece.Origine_Piece.Y << ' '
      << app.workpiece.Origine_Piece.Z << ' ' << app.workpiece.Valeur;
    // The program frame is read once here; its origin and angle are what AxeOrigine* and
    // AxeRotation must bring back.
    const Repere_Programme& r = app.program_state.Origine_Programme;
    // The collision switch is left out on purpose: every restore turns it off, so the tests check
    // it on its own rather than through the snapshot.
    s << "\norigine programme " << r.origin.X << ' ' << r.origin.Y << ' ' << r.origin.Z << ' ' << r.angle_deg
      << "\ninterrupteurs repere " << v.show_frame << " parcours " << app.program_state.Voir_Parcours << " rtcp "
      << app.kinematics.RTCP << " exacte " << app.program_state.VisuExacte << " manuel " << app.program_state.VisuManuel
      << " visible " << v.PieceVisible << "\ncurseurs pas " << app.axis_panel.step_slider.value << " ("
      << app.program_state.simulation_step << ") mandrin " << app.axis_panel.Mandrin.value << "\nlumieres "
      << app.machine_settings.lights.DefinitionLumieres;
    // Lights are indexed from 1, matching the key suffixes aflLight…1 and aflLight…2; index 0 is
    // never described.
    for (int n = 1; n <= 2; ++n) {
        const Light& l = app.machine_settings.lights.Lumieres[static_cast<std::size_t>(n)];
        // Only the first three components of each four-value array are printed, so a change in the
        // fourth alone would not show here.
        for (const auto* p : {&l.Ambient, &l.Diffuse, &l.Position, &l.Specular})
            s << " (" << (*p)[0] << ',' << (*p)[1] << ',' << (*p)[2] << ')';
    }
    // The workpiece path and program path come last; a restore that reloads or drops either file
    // changes these lines.
    s << "\npiece " << app.workpiece.file_path.generic_string() << " nom " << app.workpiece.Nom << " couleur "
      << app.workpiece.Couleur.R << ',' << app.workpiece.Couleur.G << ',' << app.workpiece.Couleur.B << " transparence "
      << app.workpiece.Transparence << "\nprogramme " << app.program_file.generic_string();
    return s.str();
}

// A point as text, so that a difference shows in the failure.
std::string text(const Vecteur3D& v) {
    // Points are compared through this text rather than with EXPECT_EQ on the struct, so a failure
    // prints the three coordinates.
    std::ostringstream s;
    // The same 17 digits as decrire, so two points print the same only when their doubles are
    // equal.
    s.precision(17);
    s << '(' << v.X << ", " << v.Y << ", " << v.Z << ')';
    return s.str();
}

// The section headers and key names of a file, in file order ("[Machine]", "Fichier_Machine", ...).
std::vector<std::string> key_lines(const fs::path& f) {
    // Gives the layout of a file without its values, which lets a test check key order
    // independently of the numbers written.
    std::vector<std::string> r;
    std::istringstream s(read_text_file(f));
    std::string line;
    // getline splits on '\n' only, so the CR of each CR LF line is still attached and is dropped
    // on the next line.
    while (std::getline(s, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines separate sections in the written file and carry no key, so they are skipped.
        if (line.empty()) continue;
        // A line without '=' is kept whole, because find returns npos and substr(0, npos) takes
        // everything; that is how the leading comment line of an older project shows up.
        r.push_back(line.front() == '[' ? line : line.substr(0, line.find('=')));
    }
    return r;
}

// Each test gets a temporary home holding a copy of the demo 3-axis centre, the demo block beside
// the home rather than in it, a four-line program, and that machine already loaded as reference 1.
class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the test body as well, so no test below runs without the demo
        // machine.
        if (!fs::exists(kDemo / "Machine_def" / "Centre_3X")) GTEST_SKIP() << "no demo home at " << kDemo;
        // A French catalogue, the language in which the expected log lines below are written.
        app.catalogue = Charger_Catalogue(kLanguageFrench);
        app.home = folder / "home";
        fs::create_directories(app.home / "Machine_def");
        // The copy lands at the path held in machine, that is home/Machine_def/Centre_3X.
        fs::copy(kDemo / "Machine_def" / "Centre_3X", machine, fs::copy_options::recursive);
        fs::copy(kDemo / "Pieces" / "Bloc_100x80x40.stl", block);
        // A program with a start line, a rapid move, a feed move to Z-5 and an end, small enough
        // to load quickly in the round-trip tests.
        write_text_file_cp1252(program, "%1\nG0 X10 Y10\nG1 Z-5 F500\nM30\n");
        // Loads the copied definition as reference 1; that is why a fresh save writes
        // Ref_Machine=1 and a restore to the same file sees no machine change.
        Charger_Machine(app, 1, machine, machine / "Centre_3X.dat");
        // Every test depends on a loaded machine, so a failed load stops the test here instead of
        // letting it fail later for an unrelated reason.
        ASSERT_TRUE(app.machine_loaded);
    }

    // Loads the block with the current program frame. An ASSERT inside a helper returns only from
    // the helper, so a caller carries on after a failed load.
    void load_workpiece() {
        ASSERT_TRUE(Load_Piece(app.workpiece_environment(), app.workpiece, block, app.program_state.Origine_Programme));
    }

    // Sets only elements 1 to 3; element 4, the spindle, keeps its value. Placer_Elements
    // recomputes the kinematic state, so the pilot point agrees with the new axis values.
    void poser_axes(float x, float y, float z) {
        app.machine.Elements[1].Valeur = x;
        app.machine.Elements[2].Valeur = y;
        app.machine.Elements[3].Valeur = z;
        Placer_Elements(app.machine, app.kinematics);
    }

    // Declared before the paths below, so it is built before their initialisers use it; its
    // destructor removes everything the test wrote.
    testing::TempDir folder;
    testing::RecordingUi ui;
    // ui is declared above app, so it already exists when app is constructed with it.
    AppState app{ui};
    fs::path machine = folder / "home/Machine_def/Centre_3X";
    fs::path block = folder / "Bloc_100x80x40.stl";
    fs::path program = folder / "Essai.nc";
    fs::path project = folder / "essai.prj";
};

TEST_F(ProjectTest, ANewFileGetsEveryKeyInTheTableOrder) {
    // An empty layout; the file did not exist before, so every key comes from the writer's own
    // table.
    ASSERT_TRUE(Sauver_Projet(app, project, {}));
    const std::vector<std::string> expected = {"[Machine]",
                                               "Fichier_Machine",
                                               "Repertoire",
                                               "Ref_Machine",
                                               "Outil_Courant",
                                               "Position_Actuelle",
                                               "[Kestrel]",
                                               "Xm",
                                               "Ym",
                                               "Zm",
                                               "Zoom",
                                               "PosX",
                                               "PosY",
                                               "PosZ",
                                               "Outil",
                                               "Transparence",
                                               "Grille",
                                               "Collision",
                                               "Distance_Approche",
                                               "Collision_Continue",
                                               "Voir_Parcours",
                                               "RTCP",
                                               "VisuExacte",
                                               "VisuManuel",
                                               "PieceVisible",
                                               "Increment",
                                               "Mandrin",
                                               "AxeOrigineX",
                                               "AxeOrigineY",
                                               "AxeOrigineZ",
                                               "AxeRotation",
                                               "ParcoursOrigineX",
                                               "ParcoursOrigineY",
                                               "ParcoursOrigineZ",
                                               "RotationParcours",
                                               "resize_shape_H",
                                               "resize_shape_H2",
                                               "resize_shape_V",
                                               "WindowState",
                                               "[Piece]",
                                               "Fichier_Piece",
                                               "Couleur_Piece_Rouge",
                                               "Couleur_Piece_Vert",
                                               "Couleur_Piece_Bleu",
                                               "Transparence_Piece",
                                               "[Iso]",
                                               "Fichier_Iso",
                                               "[COULEUR_OPENGL]",
                                               "DéfinitionLumières",
                                               "aflLightAmbient1",
                                               "aflLightDiffuse1",
                                               "aflLightPosition1",
                                               "aflLightSpecular1",
                                               "aflLightAmbient2",
                                               "aflLightDiffuse2",
                                               "aflLightPosition2",
                                               "aflLightSpecular2"};
    // Compares names and order only, so the test stays valid when the demo machine's values
    // change.
    EXPECT_EQ(key_lines(project), expected);

    // Windows-1252 with CR LF, as the other INI files.
    const std::string bytes = read_file(project);
    // The first key following the header, with a CR LF between them, shows both the line ending
    // and that Fichier_Machine comes first.
    EXPECT_NE(bytes.find("[Machine]\r\nFichier_Machine="), std::string::npos);
    // The literal is split after \xE9 because a hex escape takes every following hex digit, and
    // "f" would be read as part of it; \xE8 is followed by 'r', so it needs no split.
    EXPECT_NE(bytes.find("D\xE9"
                         "finitionLumi\xE8res="),
              std::string::npos);
}

TEST_F(ProjectTest, NumbersAreWrittenAsPlainDecimalText) {
    // Element 4 keeps the value SetUp gave it, yet Position_Actuelle below holds only three
    // values.
    poser_axes(12.5f, -3.0f, 0.0f);
    // One third as a float prints as 0.3333333, and 1e-5 as 1E-05 in exponent form, as the table
    // expects.
    app.view.Xm = 1.0f / 3.0f;
    app.view.Zoom = 1e-5f;
    app.view.show_frame = false;
    // The same third as a double prints with 15 digits, 0.333333333333333.
    app.workpiece.Origine_Piece = {1.0 / 3.0, 0.0, 0.0};
    app.program_state.Origine_Programme.origin = {0.0, -12.5, 0.0};
    app.program_state.Origine_Programme.angle_deg = 90.0;
    // The second and fourth members of the layout are the ones checked below, as
    // resize_shape_H2=200 and WindowState=2.
    ASSERT_TRUE(Sauver_Projet(app, project, {640, 200, 480, 2}));

    const IniDocument doc = IniDocument::load(project);
    // Section, key and expected text. Values not set above come from the state SetUp leaves, such
    // as tool 0 and increment 10.
    const struct {
        const char *section, *key, *value;
    } cas[] = {
        {"Machine", "Ref_Machine", "1"},
        {"Machine", "Outil_Courant", "0"},
        {"Machine", "Position_Actuelle", "12.5,-3,0"},  // the three axes, not the spindle
        {"Kestrel", "Xm", "0.3333333"},                 // 32-bit: 7 significant digits
        {"Kestrel", "Zoom", "1E-05"},
        {"Kestrel", "AxeOrigineX", "0.333333333333333"},  // 64-bit: 15
        {"Kestrel", "ParcoursOrigineY", "-12.5"},
        {"Kestrel", "RotationParcours", "90"},
        {"Kestrel", "Grille", "0"},
        {"Kestrel", "PieceVisible", "1"},
        {"Kestrel", "Increment", "10"},
        {"Kestrel", "Transparence", "1"},
        {"Kestrel", "resize_shape_H2", "200"},
        {"Kestrel", "WindowState", "2"},
        {"COULEUR_OPENGL", "aflLightPosition1", "3000,-4000,8000"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.key);
        // value_or turns a missing key into "<absent>", so the failure names the problem instead
        // of failing on an empty optional.
        EXPECT_EQ(doc.get(c.section, c.key).value_or("<absent>"), c.value);
    }
}

TEST_F(ProjectTest, SavingOverAnOlderProjectKeepsItsOtherKeys) {
    // A leading comment, a key the writer does not know, a blank line and a foreign section. All
    // must survive a save that only updates Zoom.
    write_text_file_cp1252(project,
                           "; projet de l'atelier\n[Kestrel]\nZoom=5\nRemarque=garder\n\n[Atelier]\nPoste=3\n");
    app.view.Zoom = 0.25f;
    ASSERT_TRUE(Sauver_Projet(app, project, {}));

    const IniDocument doc = IniDocument::load(project);
    // The float 0.25 is written as 0.25, replacing the old 5 in place.
    EXPECT_EQ(doc.get("Kestrel", "Zoom"), "0.25");
    EXPECT_EQ(doc.get("Kestrel", "Remarque"), "garder");
    EXPECT_EQ(doc.get("Atelier", "Poste"), "3");
    const std::vector<std::string> cles = key_lines(project);
    // Guards the indexing below; fewer than four entries means the file was rewritten rather than
    // updated.
    ASSERT_GE(cles.size(), 4u);
    // Updated in place: the comment, then Zoom still first in its section.
    EXPECT_EQ(cles[0], "; projet de l'atelier");
    EXPECT_EQ(cles[1], "[Kestrel]");
    EXPECT_EQ(cles[2], "Zoom");
    EXPECT_EQ(cles[3], "Remarque");
}

TEST_F(ProjectTest, ARoundTripBringsBackTheViewOriginsSwitchesSlidersAndLights) {
    // A state unlike the defaults in every restorable field.
    load_workpiece();
    // Sets program_file, so the saved Fichier_Iso names a real program and the restore reports
    // program_loaded.
    ASSERT_TRUE(Load_ISO(app, program));
    poser_axes(100.0f, -50.0f, -120.0f);
    // The view is reset first, so the fields not set on the next lines hold their defaults in both
    // snapshots.
    app.view = {};
    // Comma-separated assignments, one field each, all on the view.
    app.view.Xm = 12.5f, app.view.Ym = -33.25f, app.view.Zm = 270.0f, app.view.Zoom = 0.0125f;
    app.view.PosX = 10.0f, app.view.PosY = -20.0f, app.view.PosZ = 30.5f;
    app.view.show_frame = false;
    app.view.PieceVisible = false;
    // Gives the workpiece an origin and an angle of 15; decrire prints both, through Origine_Piece
    // and Valeur.
    Placer_Piece(app.workpiece_environment(), app.workpiece, {11.125, -22.5, 3.0}, 15.0);
    set_program_frame(app.program_state.Origine_Programme, {-5.0, 6.0, -7.25}, -30.0);
    app.program_state.Voir_Parcours = false;
    app.program_state.VisuExacte = false;
    app.program_state.VisuManuel = false;
    app.kinematics.RTCP = true;
    app.collision.Test_Collision_Actif = true;
    // The slider and the simulation step are set together, because decrire prints both and a
    // restore must set both.
    app.axis_panel.step_slider.value = 20;
    app.program_state.simulation_step = 20;
    // Only the value of this aggregate is described by decrire and later changed to tell the two
    // states apart.
    app.axis_panel.Mandrin = {0, 100, 10, 40};
    app.machine_settings.lights.DefinitionLumieres = 2;
    app.machine_settings.lights.Lumieres[2].Diffuse = {0.25f, 0.5f, 0.75f, 1.0f};
    app.machine_settings.lights.Lumieres[1].Position = {-100.0f, 200.0f, 3000.0f, 1.0f};
    // The snapshot taken just before saving is what the restore must reproduce exactly.
    const std::string before = decrire(app);
    const WindowLayout disposition{640, 200, 480, 2};
    ASSERT_TRUE(Sauver_Projet(app, project, disposition));

    // Another state: another tool (its change moves the axes), other values everywhere.
    ASSERT_TRUE(Changer_Outil(app, 2));
    ASSERT_EQ(app.machine.Outil_Courant, 2);
    poser_axes(1.0f, 2.0f, -3.0f);
    app.view = {};
    Placer_Piece(app.workpiece_environment(), app.workpiece, {}, 0.0);
    set_program_frame(app.program_state.Origine_Programme, {}, 0.0);
    // Chained assignment: all three switches become true, opposite to the saved state.
    app.program_state.Voir_Parcours = app.program_state.VisuExacte = app.program_state.VisuManuel = true;
    app.kinematics.RTCP = false;
    app.collision.Test_Collision_Actif = false;
    app.axis_panel.step_slider.value = 5;
    app.program_state.simulation_step = 5;
    app.axis_panel.Mandrin.value = 0;
    app.machine_settings.lights.DefinitionLumieres = 1;
    app.machine_settings.lights.Lumieres[2].Diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    app.machine_settings.lights.Lumieres[1].Position = {0.0f, 0.0f, 0.0f, 1.0f};
    // Makes sure the second state really differs, so the equality after the restore cannot come
    // from a restore that did nothing.
    ASSERT_NE(decrire(app), before);

    // Counted before the restore, so that at least one redraw can be shown to come from it.
    const int redraws = ui.redraws;
    const ProjectLoadResult r = Charger_Projet(app, project);
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(decrire(app), before);
    EXPECT_TRUE(app.collision.Test_Collision_Actif);
    EXPECT_EQ(r.layout, disposition);
    // The saved layout carried splitter positions, so the caller is told to place them; a project
    // without those keys gets false.
    EXPECT_TRUE(r.place_splitters);
    // The project names the machine file that is already loaded, so the restore keeps it.
    EXPECT_FALSE(r.machine_changed);
    EXPECT_TRUE(r.program_loaded);
    EXPECT_GT(ui.redraws, redraws);
    // A successful restore shows no message box.
    EXPECT_TRUE(ui.boxes.empty());
}

// Saving and restoring in the same run keeps the loaded machine and the workpiece, however the
// project spells the machine's path.
TEST_F(ProjectTest, TheSameMachineAndWorkpieceFilesAreNotLoadedAgain) {
    load_workpiece();
    ASSERT_TRUE(Sauver_Projet(app, project, {}));
    // The same path with backslashes, as a project written on Windows would spell it.
    std::string oblique = (machine / "Centre_3X.dat").generic_string();
    for (char& c : oblique)
        if (c == '/') c = '\\';
    // Four spellings of one file: plain, backslashes, through "." and through "..". Each must be
    // recognised as the loaded machine.
    const std::string orthographes[] = {
        (machine / "Centre_3X.dat").generic_string(),
        oblique,
        (machine / "." / "Centre_3X.dat").generic_string(),
        (machine / ".." / "Centre_3X" / "Centre_3X.dat").generic_string(),
    };
    for (const std::string& path : orthographes) {
        SCOPED_TRACE(path);
        // Only this one key is rewritten; the rest of the project stays as saved.
        ASSERT_TRUE(Ecrire_Ini("Machine", "Fichier_Machine", path, project));
        // Marker names: a reload from the files would replace them, so finding them unchanged
        // after the restore proves nothing was loaded again.
        app.machine.Nom = "machine en memoire";
        app.workpiece.Nom = "piece en memoire";
        // A machine load raises the generation, so an unchanged value is a second proof that no
        // load took place.
        const std::uint64_t generation = app.machine_generation;

        const ProjectLoadResult r = Charger_Projet(app, project);
        EXPECT_FALSE(r.machine_changed);
        EXPECT_FALSE(r.Piece_Chargee);
        EXPECT_EQ(app.machine_generation, generation);
        EXPECT_EQ(app.machine.Nom, "machine en memoire");
        EXPECT_EQ(app.workpiece.Nom, "piece en memoire");
    }
}

// Another definition file loads that machine, and then the workpiece again (the new machine has
// its own decomposition and axis), even though the workpiece file is the same. The workpiece keeps
// the project's colour and its own origin, not the program origin a load gives it.
TEST_F(ProjectTest, AnotherMachineFileReloadsTheWorkpieceWithTheSameName) {
    // A copy with identical content; only its name differs, which is enough for the restore to
    // treat it as another machine.
    fs::copy_file(machine / "Centre_3X.dat", machine / "Centre_3X_bis.dat");
    load_workpiece();
    const std::string nom_piece = app.workpiece.Nom;
    // Origin (40, -30, 5) and angle 10, distinct from the program frame (1, 2, 3), so the test can
    // tell which origin the reloaded workpiece took.
    Placer_Piece(app.workpiece_environment(), app.workpiece, {40.0, -30.0, 5.0}, 10.0);
    set_program_frame(app.program_state.Origine_Programme, {1.0, 2.0, 3.0}, 0.0);
    app.workpiece.Couleur = {0.25f, 0.5f, 0.125f};
    app.workpiece.Transparence = 30;
    ASSERT_TRUE(Sauver_Projet(app, project, {}));
    // The project now names the copy and reference 3, so the restore must load that machine.
    ASSERT_TRUE(Ecrire_Ini("Machine", "Fichier_Machine", (machine / "Centre_3X_bis.dat").generic_string(), project));
    ASSERT_TRUE(Ecrire_Ini("Machine", "Ref_Machine", "3", project));
    // Marker name, white colour and no transparency: after the reload the project's colour must
    // return, and the name must come from the file.
    app.workpiece.Nom = "piece en memoire";
    app.workpiece.Couleur = {1.0f, 1.0f, 1.0f};
    app.workpiece.Transparence = 0;
    const std::uint64_t generation = app.machine_generation;

    const ProjectLoadResult r = Charger_Projet(app, project);
    EXPECT_TRUE(r.machine_changed);
    EXPECT_EQ(app.machine_file, machine / "Centre_3X_bis.dat");
    EXPECT_EQ(app.machine_dir, machine);
    EXPECT_EQ(app.current_machine, 3);
    EXPECT_GT(app.machine_generation, generation);
    // The status lamp shows success after the other machine loaded.
    EXPECT_EQ(app.program_state.Voyant, kLampSuccess);

    EXPECT_TRUE(r.Piece_Chargee);
    EXPECT_EQ(app.workpiece.Nom, nom_piece);
    EXPECT_EQ(app.workpiece.Couleur.R, 0.25f);
    EXPECT_EQ(app.workpiece.Couleur.G, 0.5f);
    EXPECT_EQ(app.workpiece.Couleur.B, 0.125f);
    EXPECT_EQ(app.workpiece.Transparence, 30);
    // The reload puts the workpiece at the program origin, but the restore then moves it to the
    // saved origin.
    EXPECT_EQ(text(app.workpiece.Origine_Piece), text({40.0, -30.0, 5.0}));
    EXPECT_FLOAT_EQ(app.workpiece.Valeur, 10.0f);
    EXPECT_EQ(text(app.program_state.Origine_Programme.origin), text({1.0, 2.0, 3.0}));
}

// A restore step whose operation fails (here the window fails while the other machine loads) is
// skipped with a log line naming it and the reason, and the steps after it still run.
class FailingYieldUi : public testing::RecordingUi {
public:
    // Throws whenever the restore yields to the window while failing is set; otherwise it behaves
    // as the recording ui.
    void yield() override {
        if (failing) throw std::runtime_error("fenêtre en panne");
    }
    // Off by default, so the fixture can install this ui before arming it.
    bool failing = false;
};

TEST_F(ProjectTest, AFailedStepIsLoggedWithItsNumberAndReason) {
    fs::copy_file(machine / "Centre_3X.dat", machine / "Centre_3X_bis.dat");
    // The saved program origin is (1, 2, 3); it is reset to zero after the save, so only a restore
    // that runs step 5 brings it back.
    set_program_frame(app.program_state.Origine_Programme, {1.0, 2.0, 3.0}, 0.0);
    ASSERT_TRUE(Sauver_Projet(app, project, {}));
    // Points the project at the copy, so the restore must load another machine, which is where
    // yield is reached.
    ASSERT_TRUE(Ecrire_Ini("Machine", "Fichier_Machine", (machine / "Centre_3X_bis.dat").generic_string(), project));
    set_program_frame(app.program_state.Origine_Programme, {0.0, 0.0, 0.0}, 0.0);
    FailingYieldUi panne;
    app.set_ui(panne);
    panne.failing = true;
    // The result is ignored; the test judges the restore by its log and by the state it leaves.
    Charger_Projet(app, project);
    app.set_ui(ui);
    const auto& l = app.message_log.lines();
    // The warning must name step 3 and carry the exception's own message as the reason.
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const LogLine& x) {
        return x.type == LogKind::Warning &&
               x.text == "Projet : l'étape 3 de la restauration n'a pas été faite : fenêtre en panne";
    }));
    // Step 5, after it, restored the program origin.
    EXPECT_EQ(text(app.program_state.Origine_Programme.origin), text({1.0, 2.0, 3.0}));
}

// Value k goes to element k; values past the last element are ignored, elements without a value
// (or with one that is not a number) keep theirs, and the placement follows.
TEST_F(ProjectTest, AxisValuesGoToTheirElementsUpToTheLastOne) {
    // Four elements, so the cases below cover a list longer than the element count, a shorter one,
    // and empty entries.
    ASSERT_EQ(app.machine.Element, 4);  // X, Y, Z and the spindle after the table
    const struct {
        const char* value;
        std::vector<float> expected;  // elements 1..4
    } cas[] = {
        {"10,20,-30,0.5,99", {10, 20, -30, 0.5f}},
        {"7", {7, 2, -3, 0}},
        {"1,,abc,4", {1, 2, -3, 4}},
        {"", {1, 2, -3, 0}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.value);
        // Every case starts from X 1, Y 2, Z -3 and spindle 0, the values the expected rows keep
        // where nothing is written.
        poser_axes(1.0f, 2.0f, -3.0f);
        app.machine.Elements[4].Valeur = 0.0f;
        // The project holds only this key, so every other restore step finds nothing and leaves
        // its part of the state alone.
        write_text_file_cp1252(project, std::string("[Machine]\nPosition_Actuelle=") + c.value + "\n");

        // The result is not checked; the test looks only at the elements and the placement.
        Charger_Projet(app, project);
        // Element 0 is never written by a restore.
        EXPECT_EQ(app.machine.Elements[0].Valeur, 0.0f);
        for (std::size_t k = 1; k <= 4; ++k) EXPECT_EQ(app.machine.Elements[k].Valeur, c.expected[k - 1]) << k;
        // The placement is recomputed on copies from the restored values; an equal pilot point
        // shows the restore placed the elements after setting them.
        Definition_Machine attendue = app.machine;
        KinematicsState engine_state = app.kinematics;
        Placer_Elements(attendue, engine_state);
        EXPECT_EQ(text(app.kinematics.Point_Pilote), text(engine_state.Point_Pilote));
    }
}

// A missing key leaves its switch as it was; the collision test alone is switched off by every
// restore and comes back only from the project.
TEST_F(ProjectTest, AMissingSwitchKeyLeavesTheSwitch) {
    // The only key is Voir_Parcours=0, so its switch must change while every other switch stays as
    // it was.
    write_text_file_cp1252(project, "[Kestrel]\nVoir_Parcours=0\n");
    // Both starting values are tried, so a restore that forces a switch to true or to false
    // instead of leaving it would fail one of the two runs.
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before);
        app.view.show_frame = before;
        app.kinematics.RTCP = before;
        // Set on every pass to show the restore turns the collision test off even though the
        // project has no Collision key.
        app.collision.Test_Collision_Actif = true;
        app.program_state.Voir_Parcours = true;
        const ProjectLoadResult r = Charger_Projet(app, project);
        EXPECT_EQ(app.view.show_frame, before);
        EXPECT_EQ(app.kinematics.RTCP, before);
        EXPECT_FALSE(app.collision.Test_Collision_Actif);
        EXPECT_FALSE(app.program_state.Voir_Parcours);
        // No layout keys gives an empty layout and no splitter placement.
        EXPECT_EQ(r.layout, WindowLayout{});
        EXPECT_FALSE(r.place_splitters);
    }
}

// The clearance check's two settings come back from a project; a project without them (older
// than both) leaves the check and the continuous mode off, whatever the session had.
TEST_F(ProjectTest, TheClearanceSettingsComeBackAndOlderProjectsLeaveThemOff) {
    // 0.1 as a double is written back as 0.1, and the true flag as 1.
    app.collision.clearance_setting = 0.1;
    app.collision.continuous = true;
    ASSERT_TRUE(Sauver_Projet(app, project, {}));
    const IniDocument doc = IniDocument::load(project);
    EXPECT_EQ(doc.get("Kestrel", "Distance_Approche").value_or("<absent>"), "0.1");
    EXPECT_EQ(doc.get("Kestrel", "Collision_Continue").value_or("<absent>"), "1");

    // Both are cleared before the restore, so the values checked next can only come from the
    // project.
    app.collision.clearance_setting = 0.0;
    app.collision.continuous = false;
    ASSERT_TRUE(Charger_Projet(app, project).loaded);
    EXPECT_EQ(app.collision.clearance_setting, 0.1);
    EXPECT_TRUE(app.collision.continuous);

    // The same project written before the clearance check existed.
    std::istringstream lines(read_text_file(project));
    std::string older, line;
    while (std::getline(lines, line))
        if (line.rfind("Distance_Approche=", 0) != 0 && line.rfind("Collision_Continue=", 0) != 0) older += line + "\n";
    write_text_file_cp1252(project, older);
    // Confirms the key really left the file before the restore is tested.
    ASSERT_EQ(IniDocument::load(project).get("Kestrel", "Distance_Approche"), std::nullopt);
    // Only log lines added by the next restore are inspected.
    const std::size_t log_line_count = app.message_log.lines().size();
    ASSERT_TRUE(Charger_Projet(app, project).loaded);
    EXPECT_EQ(app.collision.clearance_setting, 0.0);
    EXPECT_FALSE(app.collision.continuous);
    // Nothing is said of keys the project does not have (the tool change says the tool is the same).
    const auto& log = app.message_log.lines();
    // Absent keys switch the check off silently; only a present but unusable value is logged, as
    // in the next test.
    EXPECT_TRUE(
        std::none_of(log.begin() + static_cast<std::ptrdiff_t>(log_line_count), log.end(), [](const LogLine& l) {
            return l.text.find("Distance_Approche") != std::string::npos ||
                   l.text.find("Collision_Continue") != std::string::npos;
        }));
}

// A value of either key that the check cannot take is named in the log and leaves the check off;
// the distance is read by the file's leading-number rule, the flag as the other switches.
TEST_F(ProjectTest, AClearanceSettingThatIsNoDistanceIsLoggedAndLeavesTheCheckOff) {
    // One restore per row: the key under test, its raw text, and what the two settings and the log
    // must be afterwards.
    struct Case {
        const char* key;
        const char* value;
        double clearance;  // after the restore
        bool continuous;
        const char* log;  // the warning, or nullptr for none
    };
    // Accepted range 0 to 10000 inclusive: 10000 passes and 10000.5 does not. "7.5 mm" reads as
    // 7.5 by the leading number. "2" switches the continuous mode on like 1, but "nan" and "oui"
    // are refused. In each row the other key is absent, which leaves its own setting off.
    const Case cases[] = {
        {"Distance_Approche", "2.5", 2.5, false, nullptr},
        {"Distance_Approche", "10000", 10000.0, false, nullptr},
        {"Distance_Approche", "7.5 mm", 7.5, false, nullptr},
        {"Distance_Approche", "0", 0.0, false, nullptr},
        {"Distance_Approche", "-1", 0.0, false,
         "Projet : Distance_Approche « -1 » ignoré : une distance de 0 à 10000 mm est attendue"},
        {"Distance_Approche", "10000.5", 0.0, false,
         "Projet : Distance_Approche « 10000.5 » ignoré : une distance de 0 à 10000 mm est attendue"},
        {"Distance_Approche", "nan", 0.0, false,
         "Projet : Distance_Approche « nan » ignoré : une distance de 0 à 10000 mm est attendue"},
        {"Distance_Approche", "1e999", 0.0, false,
         "Projet : Distance_Approche « 1e999 » ignoré : une distance de 0 à 10000 mm est attendue"},
        {"Distance_Approche", "deux", 0.0, false,
         "Projet : Distance_Approche « deux » ignoré : une distance de 0 à 10000 mm est attendue"},
        {"Distance_Approche", "", 0.0, false,
         "Projet : Distance_Approche «  » ignoré : une distance de 0 à 10000 mm est attendue"},
        {"Collision_Continue", "1", 0.0, true, nullptr},
        {"Collision_Continue", "2", 0.0, true, nullptr},
        {"Collision_Continue", "0", 0.0, false, nullptr},
        {"Collision_Continue", "oui", 0.0, false,
         "Projet : Collision_Continue « oui » ignoré : 0 (arrêt) ou 1 (marche) est attendu"},
        {"Collision_Continue", "nan", 0.0, false,
         "Projet : Collision_Continue « nan » ignoré : 0 (arrêt) ou 1 (marche) est attendu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Collision=1 sits beside the key under test, to show the switch is restored whatever
        // happens to the clearance settings.
        write_text_file_cp1252(project, std::string("[Kestrel]\nCollision=1\n") + c.key + "=" + c.value + "\n");
        // Non-default starting values, so each expected clearance and flag must come from the
        // restore itself.
        app.collision.clearance_setting = 5.0;
        app.collision.continuous = true;
        // Cleared so that the warning count covers this restore only.
        app.message_log.clear();

        ASSERT_TRUE(Charger_Projet(app, project).loaded);
        EXPECT_EQ(app.collision.clearance_setting, c.clearance);
        EXPECT_EQ(app.collision.continuous, c.continuous);
        // The collision switch beside them is restored either way.
        EXPECT_TRUE(app.collision.Test_Collision_Actif);
        const auto& log = app.message_log.lines();
        // Counted rather than just searched, so a second warning for the same key would also fail.
        const auto warnings =
            std::count_if(log.begin(), log.end(), [](const LogLine& l) { return l.type == LogKind::Warning; });
        if (c.log == nullptr) {
            EXPECT_EQ(warnings, 0);
        } else {
            EXPECT_EQ(warnings, 1);
            EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                                    [&](const LogLine& l) { return l.type == LogKind::Warning && l.text == c.log; }));
        }
        // A refused value is only logged; no message box is shown.
        EXPECT_TRUE(ui.boxes.empty());
    }
}

// Values are read as INI reads give them: at most 254 characters. A longer path is written whole
// but read back cut, here to the name of another program file.
TEST_F(ProjectTest, AValueOf300CharactersIsReadBackCutTo254) {
    // The temporary folder path with a trailing slash, so the names below are built in that
    // folder.
    const std::string base = folder.path().generic_string() + "/";
    // Leaves room for ".nc" and at least seven padding letters within 254 characters.
    ASSERT_LT(base.size() + 10, 254u);
    // Traced: with a base of B characters, the name has 254 - B - 3 letters p, and with ".nc" the
    // path is exactly 254 characters.
    const std::string court = base + std::string(254 - base.size() - 3, 'p') + ".nc";
    ASSERT_EQ(court.size(), 254u);
    // The cut path is created as a real program, so reading back the cut value loads a file.
    write_text_file_cp1252(court, "G0 X1\n");
    // Adding 46 letters x gives 300 characters; the first 254 of them are exactly court.
    const std::string long_ = court + std::string(46, 'x');
    ASSERT_EQ(long_.size(), 300u);

    app.program_file = long_;
    ASSERT_TRUE(Sauver_Projet(app, project, {}));
    // The save writes all 300 characters, followed by CR LF.
    EXPECT_NE(read_text_file(project).find("Fichier_Iso=" + long_ + "\r\n"), std::string::npos);

    // Cleared so that the program path after the restore can only come from the project.
    app.program_file.clear();
    const ProjectLoadResult r = Charger_Projet(app, project);
    EXPECT_TRUE(r.program_loaded);
    // The restore loaded the 254-character path, the other program, not the one saved.
    EXPECT_EQ(app.program_file.generic_string(), court);
}

// Every value damaged: text, overflow, NaN, a zero zoom, slider positions out of range, missing
// files. Nothing of the state is lost, no box is shown.
TEST_F(ProjectTest, AHostileProjectLosesNothing) {
    load_workpiece();
    ASSERT_TRUE(Load_ISO(app, program));
    poser_axes(100.0f, -50.0f, -120.0f);
    app.view.Xm = 12.5f, app.view.Zoom = 0.0125f, app.view.PosX = 10.0f;
    app.view.show_frame = false;
    Placer_Piece(app.workpiece_environment(), app.workpiece, {11.0, -22.0, 3.0}, 15.0);
    set_program_frame(app.program_state.Origine_Programme, {-5.0, 6.0, -7.0}, -30.0);
    app.kinematics.RTCP = true;
    app.axis_panel.Mandrin = {0, 100, 10, 40};
    app.collision.Test_Collision_Actif = true;
    // The snapshot before the restore: every damaged key must leave its part of this description
    // as it was.
    const std::string before = decrire(app);
    // Counted before the restore, to check later that the damaged keys add no log line.
    const std::size_t log_line_count = app.message_log.lines().size();

    // Each key holds a value that is refused: text, empty, bare signs, overflow, infinities, NaN,
    // a zero zoom, an out-of-range increment and window state, a file that does not exist, and an
    // empty program path.
    std::string text = R"([Machine]
Fichier_Machine=pas un fichier
Repertoire=???
Ref_Machine=abc
Outil_Courant=-3
Position_Actuelle=,x,1e999,nan,inf
[Kestrel]
Xm=abc
Ym=1e999
Zm=-
Zoom=0
PosX=.
PosY=inf
PosZ=nan
Grille=oui
Collision=non
Voir_Parcours=
RTCP=-e5
VisuExacte=x1
VisuManuel=--1
PieceVisible=+
Increment=99999
Mandrin=1e300
AxeOrigineX=1e999
AxeOrigineY=abc
AxeOrigineZ=
AxeRotation=1e39
ParcoursOrigineX=-1e999
ParcoursOrigineY=E5
ParcoursOrigineZ=,5
RotationParcours=NaN
resize_shape_H=abc
resize_shape_H2=
resize_shape_V=-
WindowState=7
[Piece]
Fichier_Piece=/pas/de/piece.stl
Couleur_Piece_Rouge=2
Transparence_Piece=500
[Iso]
Fichier_Iso=
[COULEUR_OPENGL]
DéfinitionLumières=@DEF@
aflLightAmbient1=a,b,c
aflLightDiffuse1=1e999,,
aflLightPosition1=
aflLightSpecular1=x
aflLightAmbient2=;;;
aflLightDiffuse2=nan,inf,-inf
)";
    // The definition key gets the session's own value, so decrire still matches and only the
    // damaged light arrays below are tested; 5 is the length of "@DEF@".
    text.replace(text.find("@DEF@"), 5, std::to_string(app.machine_settings.lights.DefinitionLumieres));
    write_text_file_cp1252(project, text);

    const ProjectLoadResult r = Charger_Projet(app, project);
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(decrire(app), before);
    // "non" is not a true value, and every restore turns the collision test off, so it stays off.
    EXPECT_FALSE(app.collision.Test_Collision_Actif);
    EXPECT_EQ(r.layout, WindowLayout{});
    EXPECT_FALSE(r.place_splitters);
    EXPECT_FALSE(r.machine_changed);
    EXPECT_FALSE(r.Piece_Chargee);
    EXPECT_FALSE(r.program_loaded);
    EXPECT_TRUE(ui.boxes.empty());
    // Unlike the two clearance keys, none of these refused values writes a log line.
    EXPECT_EQ(app.message_log.lines().size(), log_line_count);
}

// A path that is not a readable file is not a project: nothing changes, not even the collision
// test.
TEST_F(ProjectTest, AFileThatCannotBeReadRestoresNothing) {
    // Switched on first: a file that cannot be read must not even turn it off, as a successful
    // restore would.
    app.collision.Test_Collision_Actif = true;
    // A path that does not exist, and a folder.
    for (const fs::path& f : {folder / "absent.prj", folder.path()}) {
        SCOPED_TRACE(f.string());
        const ProjectLoadResult r = Charger_Projet(app, f);
        EXPECT_FALSE(r.loaded);
        EXPECT_TRUE(app.collision.Test_Collision_Actif);
    }
    // Nor is a save into a folder possible.
    EXPECT_FALSE(Sauver_Projet(app, folder.path(), {}));
}

}  // namespace
}  // namespace kestrel
