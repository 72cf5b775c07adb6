// The demo Kestrel home the build generates (machine list, three machines, their tool libraries,
// meshes, workpieces, programs): everything reads back clean, in the writers' own layout, and the
// machines are built the way the kinematics expects.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/file_io.h"
#include "base/file_values.h"
#include "base/ini_file.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "collision/piece.h"
#include "geometry/matrices.h"
#include "geometry/repere_programme.h"
#include "machine/kinematics.h"
#include "machine/machine_file.h"
#include "machine/machine_list.h"
#include "mesh/import_stl.h"
#include "session/app_state.h"
#include "simulation/charger_machine.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "toollib/assemblies.h"
#include "toollib/ecriture_xml.h"
#include "toollib/lecture_xml.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

const fs::path kHome = KESTREL_SAMPLES_DIR;

// What each demo machine is meant to be, in the order of the machine list.
struct ExpectedMachine {
    const char* repertoire;
    const char* axes;   // the NC letters of the axes 1..NB_axe, in order
    int magazine_type;  // magazine Type_axe; -1 for a machine without magazine
    int places;
    const char* cone;  // the taper every holder's spindle side names
    bool chuck;
};
void PrintTo(const ExpectedMachine& a, std::ostream* os) { *os << a.repertoire; }

constexpr std::array<ExpectedMachine, 3> kAttendus = {{
    {"Centre_3X", "XYZ", 0, 12, "SK40", false},
    {"Portique_5X", "XYZCA", 1, 24, "HSK-A63", false},
    {"Montant_Mandrin", "XYZ", -1, 12, "BT40", true},
}};

// --- Reading the home ------------------------------------------------------------------------

// A text file as UTF-8 with "\n" line ends.
std::string lf_text(const fs::path& p) {
    std::string t = read_text_file(p);
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    return t;
}

struct ReadMachine {
    fs::path folder;
    fs::path file_path;
    Definition_Machine machine;
    MachineFileSettings settings;
    Vue_Machine aux, last;
    std::vector<LogLine> log;  // what the reader logged
};

// Reads a demo machine from its parsed file, so that the home is not written to.
ReadMachine read_machine(const std::string& repertoire) {
    testing::RecordingUi ui;
    AppState app(ui);
    app.home = kHome;
    const MachineList liste = read_machine_list(app, machine_list_file(app.home));
    ReadMachine m;
    for (int i = 1; i <= liste.NB_machine; ++i) {
        if (liste.machines[static_cast<std::size_t>(i)].Repertoire != repertoire) continue;
        const auto chemins = machine_paths(app, app.home, liste.machines[static_cast<std::size_t>(i)]);
        if (!chemins) break;
        m.folder = chemins->Dossier_Machine;
        m.file_path = chemins->Fichier_Machine;
    }
    const IniDocument doc = IniDocument::load(m.file_path);
    Lire_Definition_Machine(app, doc, m.file_path.string(), m.machine, m.settings);
    m.aux = read_machine_view(doc, "_Auxiliaire");
    m.last = read_machine_view(doc, "_Last");
    m.log = app.message_log.lines();
    return m;
}

Bibliotheque_Outils read_tools(const fs::path& folder, std::int16_t* result = nullptr) {
    testing::RecordingUi ui;
    AppState app(ui);
    Bibliotheque_Outils lib;
    const std::int16_t r = Lire_Bibliotheque(app, lib, folder / "Tool.xml", true, "");
    if (result != nullptr) *result = r;
    return lib;
}

// The generator's list of meshes: facets and the box of the vertices, by path in the home.
struct ManifestEntry {
    int facets = 0;
    Vecteur3D minimum, maximum;
};
std::map<std::string, ManifestEntry> manifest() {
    std::map<std::string, ManifestEntry> r;
    const std::string text = read_file(KESTREL_SAMPLES_MANIFEST);
    for (const std::string_view line : split_list(text, '\n')) {
        const auto champs = split_list(line, '\t');
        if (champs.size() != 3) continue;
        const auto n = split_list(champs[2], ' ');
        if (n.size() != 6) continue;
        ManifestEntry e;
        e.facets = static_cast<int>(parse_number(champs[1]));
        e.minimum = {parse_number(n[0]), parse_number(n[1]), parse_number(n[2])};
        e.maximum = {parse_number(n[3]), parse_number(n[4]), parse_number(n[5])};
        r[std::string(champs[0])] = e;
    }
    return r;
}

Maillage read_stl(const fs::path& p) {
    AppState app;
    Maillage m;
    ChargeFichierSTL(app, p.string(), m, false);
    return m;
}

// Every file the element list and the magazine name, relative to the machine folder.
std::vector<std::string> mesh_files(const Definition_Machine& m) {
    std::vector<std::string> r;
    for (const Element_Machine& e : m.Elements) r.push_back(e.Fichier);
    if (m.PositionMagasin != 0) r.push_back(m.Magasin.Fichier);
    return r;
}

// --- The machine list ------------------------------------------------------------------------

TEST(DemoHome, MachineListNamesTheThreeMachinesFirstOneCurrent) {
    testing::RecordingUi ui;
    AppState app(ui);
    app.home = kHome;
    const MachineList liste = read_machine_list(app, machine_list_file(app.home));
    ASSERT_EQ(liste.NB_machine, static_cast<int>(kAttendus.size()));
    EXPECT_EQ(liste.Machine_Act, 1);
    std::set<std::string> noms;
    for (std::size_t i = 0; i < kAttendus.size(); ++i) {
        const MachineEntry& e = liste.machines[i + 1];
        SCOPED_TRACE(e.Nom);
        EXPECT_EQ(e.Repertoire, kAttendus[i].repertoire);
        EXPECT_FALSE(e.Nom.empty());
        noms.insert(e.Nom);
        const auto chemins = machine_paths(app, app.home, e);
        ASSERT_TRUE(chemins.has_value());
        EXPECT_TRUE(fs::is_regular_file(chemins->Fichier_Machine));
        // The files every machine folder carries.
        for (const char* f : {"Tool.xml", "M06.TXT", "M02.TXT", "M30.TXT", "M00.TXT"})
            EXPECT_TRUE(fs::is_regular_file(chemins->Dossier_Machine / f)) << f;
    }
    EXPECT_EQ(noms.size(), kAttendus.size()) << "the machine menu shows each name once";
    EXPECT_TRUE(ui.boxes.empty());
}

// --- Definition files --------------------------------------------------------------------------

class DemoMachine : public ::testing::TestWithParam<ExpectedMachine> {};

// Read and written back, the definition file is the same text: the writer's layout, and no
// value the reader had to repair (a repaired value is written back in its repaired form).
TEST_P(DemoMachine, DefinitionFileIsTheWritersOwnTextWithNothingRepaired) {
    const ReadMachine m = read_machine(GetParam().repertoire);
    ASSERT_FALSE(m.file_path.empty());
    for (const LogLine& l : m.log) ADD_FAILURE() << "logged: " << l.text;

    std::string expected = lf_text(m.file_path);
    // The version stamp follows the program's version, which the reader writes in any case.
    const std::size_t start = expected.find("Version=") + 8;
    expected.replace(start, expected.find('\n', start) - start, version_text());
    EXPECT_EQ(machine_definition_text(m.machine, m.settings, m.aux, m.last), expected);
}

TEST_P(DemoMachine, DialectPathsAndViewsAreSetForUse) {
    const ExpectedMachine& a = GetParam();
    const ReadMachine m = read_machine(a.repertoire);
    const Definition_Machine& d = m.machine;
    // Arc centres relative to the start point, as today's CAM posts write them.
    EXPECT_EQ(m.settings.CodeIso.Type_G02G03, 2);
    EXPECT_EQ(d.Extension_ISO, "*.nc");
    // The start line sets the program origin on the top of the stock the demo programs machine,
    // so that a workpiece opened before any run stands where the programs expect it.
    EXPECT_EQ(d.Position_Origine.rfind("G59 X0 Y0 Z", 0), 0u) << d.Position_Origine;
    // The program folder is relative to the home and holds the demo programs.
    const fs::path programmes = kHome / d.Chemin_Iso;
    ASSERT_TRUE(fs::is_directory(programmes)) << d.Chemin_Iso;
    bool nc = false;
    for (const auto& f : fs::directory_iterator(programmes)) nc = nc || f.path().extension() == ".nc";
    EXPECT_TRUE(nc);
    // Views that show something: a zoom and a light.
    EXPECT_GT(m.settings.base_view.Zoom, 0.0005f);
    EXPECT_GT(m.aux.Zoom, m.settings.base_view.Zoom);
    EXPECT_EQ(m.last, m.settings.base_view);
    EXPECT_EQ(m.settings.lights.DefinitionLumieres, 2);
    // Both user macros and both stored frames are there, each macro with its text.
    ASSERT_EQ(macro_count(d), 1);
    EXPECT_TRUE(fs::is_regular_file(m.folder / (d.Macros[1] + ".txt")));
    EXPECT_EQ(frame_count(d), 2);
}

// Loading a demo machine puts the program origin where its first stored frame puts the stock, so a
// workpiece opened from the menu before any run stands there, not sunk into the table below it.
TEST_P(DemoMachine, LoadPutsTheProgramOriginOnTheFirstStoredFrame) {
    const ExpectedMachine& a = GetParam();
    testing::RecordingUi ui;
    AppState app{ui};
    app.home = kHome;
    const fs::path folder = kHome / "Machine_def" / a.repertoire;
    MachineLoadOptions options;
    options.write_version = false;
    Charger_Machine(app, 0, folder, folder / (std::string(a.repertoire) + ".dat"), options);
    ASSERT_TRUE(app.machine_loaded);
    ASSERT_GE(frame_count(app.machine), 1);
    const Repere_Machine& frame = app.machine.Reperes[1];
    const Vecteur3D& o = app.program_state.Origine_Programme.origin;
    EXPECT_EQ(o.X, frame.X);
    EXPECT_EQ(o.Y, frame.Y);
    EXPECT_EQ(o.Z, frame.Z);
    // The start line left no axis out of its travel.
    for (const Element_Machine& e : app.machine.Elements) EXPECT_EQ(e.Valeur, 0.0f) << e.Nom;

    ASSERT_TRUE(Load_Piece(app.workpiece_environment(), app.workpiece, kHome / "Pieces" / "Bloc_100x80x40.stl",
                           app.program_state.Origine_Programme));
    EXPECT_EQ(app.workpiece.Origine_Piece.Z, frame.Z);
}

// The axes are elements 1..NB_axe named after their letters; the chain's roles are in place.
TEST_P(DemoMachine, AxesAndChainRolesAreWhereTheKinematicsLooks) {
    const ExpectedMachine& a = GetParam();
    const Definition_Machine d = read_machine(a.repertoire).machine;
    const std::string axes = a.axes;
    ASSERT_EQ(d.NB_axe, static_cast<int>(axes.size()));
    for (int i = 1; i <= d.NB_axe; ++i) {
        SCOPED_TRACE(i);
        const Element_Machine& e = d.Elements[static_cast<std::size_t>(i)];
        EXPECT_EQ(axis_letter(e), axes[static_cast<std::size_t>(i - 1)]);
        EXPECT_LT(e.Mini_axe, e.Maxi_axe);
    }
    EXPECT_EQ(d.Element_Pilote, d.NB_axe + 1) << "the spindle follows the last axis";
    EXPECT_LE(d.Element_Principaux, d.Element_Pilote) << "nothing after the spindle is drawn on it";
    // Element_Fixe: the element held still, which every element 1..Element_Fixe leads to.
    EXPECT_LE(d.Element_Fixe, d.Element_Pilote);
}

// --- Meshes ------------------------------------------------------------------------------------

TEST_P(DemoMachine, EveryMeshIsAsciiAndReadsAsGenerated) {
    const ExpectedMachine& a = GetParam();
    const ReadMachine m = read_machine(a.repertoire);
    const auto liste = manifest();
    const std::string prefixe = std::string("Machine_def/") + a.repertoire + "/";
    std::set<std::string> utilises;
    for (const std::string& file_path : mesh_files(m.machine)) {
        SCOPED_TRACE(file_path);
        const fs::path p = m.folder / file_path;
        ASSERT_TRUE(fs::is_regular_file(p));
        // The machine loader reads element meshes as ASCII only.
        EXPECT_FALSE(is_binary_stl_file(p.string()));
        const auto it = liste.find(prefixe + file_path);
        ASSERT_NE(it, liste.end());
        utilises.insert(it->first);
        const Maillage lu = read_stl(p);
        EXPECT_EQ(lu.NbFacettes, it->second.facets);
        // Enough facets for rounded and turned parts to look like what they are.
        EXPECT_GE(lu.NbFacettes, 1000);
        Vecteur3D minimum = lu.Vertex[0], maximum = lu.Vertex[0];
        for (int i = 0; i < lu.NbVertex; ++i) {
            const Vecteur3D& v = lu.Vertex[static_cast<std::size_t>(i)];
            minimum = {std::min(minimum.X, v.X), std::min(minimum.Y, v.Y), std::min(minimum.Z, v.Z)};
            maximum = {std::max(maximum.X, v.X), std::max(maximum.Y, v.Y), std::max(maximum.Z, v.Z)};
        }
        EXPECT_LT(distance(minimum, it->second.minimum), 1e-9);
        EXPECT_LT(distance(maximum, it->second.maximum), 1e-9);
    }
    // No mesh in the folder that nothing draws.
    for (const auto& [path, entree] : liste) {
        if (path.rfind(prefixe, 0) == 0) {
            EXPECT_TRUE(utilises.count(path)) << path << " is drawn by nothing";
        }
    }
}

// --- Kinematics --------------------------------------------------------------------------------

// Every axis value of the machine at its load position (Position_Origine puts the axes at 0).
void axes_at_origin(Definition_Machine& d) {
    for (Element_Machine& e : d.Elements) e.Valeur = 0;
    d.Magasin.Valeur = 1;
}

// The chain describes the tool relative to the workpiece: a positive value of a linear axis
// moves the tool the positive way of that axis relative to the workpiece, whichever part moves.
TEST_P(DemoMachine, PositiveLinearWordMovesTheToolPositiveRelativeToTheWorkpiece) {
    Definition_Machine d = read_machine(GetParam().repertoire).machine;
    axes_at_origin(d);
    KinematicsState engine_state;
    Placer_Elements(d, engine_state);
    const Vecteur3D origin = engine_state.Point_Pilote;
    EXPECT_GT(origin.Z, 0) << "the spindle starts above the workpiece's base";
    for (const auto& [letter, direction] :
         {std::pair{'X', Vecteur3D{1, 0, 0}}, {'Y', Vecteur3D{0, 1, 0}}, {'Z', Vecteur3D{0, 0, 1}}}) {
        SCOPED_TRACE(letter);
        const int axis = axis_number(d, letter);
        ASSERT_GT(axis, 0);
        Element_Machine& e = d.Elements[static_cast<std::size_t>(axis)];
        e.Valeur = 10;
        Placer_Elements(d, engine_state);
        EXPECT_LT(distance(engine_state.Point_Pilote, origin + 10.0 * direction), 1e-9);
        EXPECT_LT(distance(engine_state.Axe_Outil, {0, 0, 1}), 1e-12);
        e.Valeur = 0;
    }
}

// Programmed points through the inverse and back: the tool tip lands on them, with a tool in
// the spindle and, on the 5-axis head, with RTCP on and the head turned.
TEST_P(DemoMachine, InverseBringsTheToolTipToProgrammedPoints) {
    Definition_Machine d = read_machine(GetParam().repertoire).machine;
    axes_at_origin(d);
    d.Outil_Courant = 3;
    d.Longueur_Outil_Courant = 120;
    KinematicsState engine_state;
    engine_state.RTCP = true;
    Repere_Programme repere;
    set_program_frame(repere, {0, 0, 40}, 0);
    const bool tete = axis_number(d, 'A') != 0;
    for (const auto& [x, y, z, a, c] : {std::tuple{0.0, 0.0, 5.0, 0.0, 0.0},
                                        {-45.0, 30.0, -10.0, 0.0, 0.0},
                                        {20.0, -35.0, 2.0, 30.0, 60.0},
                                        {-50.0, 40.0, -1.5, 45.0, 270.0},
                                        {10.0, 10.0, -14.9, -20.0, -135.0}}) {
        if (!tete && (a != 0 || c != 0)) continue;
        SCOPED_TRACE(::testing::Message() << x << " " << y << " " << z << " A" << a << " C" << c);
        Position_Programme target;
        target.X = x;
        target.Y = y;
        target.Z = z;
        target.A = static_cast<float>(a);
        target.C = static_cast<float>(c);
        const Valeurs_Axes v = Calculer_Axes(d, engine_state, repere, target, {});
        Placer_Elements(d, v, engine_state);
        EXPECT_LT(distance(engine_state.Point_Pilote, program_to_machine(repere, {x, y, z})), 1e-6);
        // The head turns the tool axis by A about X, then by C about Z.
        const double ar = a * 3.14159265358979323846 / 180, cr = c * 3.14159265358979323846 / 180;
        const Vecteur3D axis{std::sin(ar) * std::sin(cr), -std::sin(ar) * std::cos(cr), std::cos(ar)};
        EXPECT_LT(distance(engine_state.Axe_Outil, axis), 1e-6);
        for (int i = 1; i <= d.NB_axe; ++i) {
            const Element_Machine& e = d.Elements[static_cast<std::size_t>(i)];
            EXPECT_GE(v[i], e.Mini_axe) << e.Nom;
            EXPECT_LE(v[i], e.Maxi_axe) << e.Nom;
        }
    }
}

// The placed boxes of the pairs the collision table tests do not overlap with every axis at 0:
// a machine that loads in collision would stop at its first move.
TEST_P(DemoMachine, NoTestedPairOverlapsAtTheLoadPosition) {
    const ReadMachine m = read_machine(GetParam().repertoire);
    Definition_Machine d = m.machine;
    axes_at_origin(d);
    KinematicsState engine_state;
    Placer_Elements(d, engine_state);
    std::vector<std::pair<Vecteur3D, Vecteur3D>> boxes;
    for (const Element_Machine& e : d.Elements) {
        const Maillage mm = read_stl(m.folder / e.Fichier);
        Vecteur3D minimum{1e300, 1e300, 1e300}, maximum{-1e300, -1e300, -1e300};
        for (int i = 0; i < mm.NbVertex; ++i) {
            const Vecteur3D p = apply(e.Placement, mm.Vertex[static_cast<std::size_t>(i)]);
            minimum = {std::min(minimum.X, p.X), std::min(minimum.Y, p.Y), std::min(minimum.Z, p.Z)};
            maximum = {std::max(maximum.X, p.X), std::max(maximum.Y, p.Y), std::max(maximum.Z, p.Z)};
        }
        boxes.push_back({minimum, maximum});
    }
    int paires = 0;
    for (int j = 0; j <= d.Element; ++j) {
        for (int k = 0; k <= d.Element; ++k) {
            if (d.Table_Collision.cell(j, k) == 0) continue;
            ++paires;
            SCOPED_TRACE(d.Elements[static_cast<std::size_t>(j)].Nom + " / " +
                         d.Elements[static_cast<std::size_t>(k)].Nom);
            EXPECT_NE(j, k);
            EXPECT_NE(d.Elements[static_cast<std::size_t>(j)].TesteCollision, 0);
            EXPECT_NE(d.Elements[static_cast<std::size_t>(k)].TesteCollision, 0);
            const auto& [a0, a1] = boxes[static_cast<std::size_t>(j)];
            const auto& [b0, b1] = boxes[static_cast<std::size_t>(k)];
            const bool chevauche =
                a0.X < b1.X && b0.X < a1.X && a0.Y < b1.Y && b0.Y < a1.Y && a0.Z < b1.Z && b0.Z < a1.Z;
            EXPECT_FALSE(chevauche);
        }
        // The part column: kind 4 or nothing.
        const std::int16_t workpiece = d.Table_Collision.cell(j, d.Element + 1);
        EXPECT_TRUE(workpiece == 0 || workpiece == 4) << workpiece;
    }
    EXPECT_GE(paires, 2);
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoMachine, ::testing::ValuesIn(kAttendus),
                         [](const auto& info) { return std::string(info.param.repertoire); });

// --- The chuck -----------------------------------------------------------------------------------

// The chuck is element 0 (it carries the workpiece and its limits are the chuck control's
// range); its side chain starts at the first jaw, after the spindle, and every element from there
// is a jaw sliding radially on the chuck's face. A jaw's value is the radius of its gripping face,
// and the turned part's stored frame sets it on the jaws' step.
TEST(DemoChuck, JawsGripAtTheirValueAndCarryThePartOnTheirStep) {
    const ReadMachine m = read_machine("Montant_Mandrin");
    Definition_Machine d = m.machine;
    const Element_Machine& chuck = d.Elements[0];
    ASSERT_EQ(chuck.Type_axe, kAxisChuck);
    EXPECT_LT(chuck.Mini_axe, chuck.Maxi_axe);
    const int first = chuck.ElementAssocie;
    ASSERT_GT(first, d.Element_Pilote);
    ASSERT_EQ(d.Element - first + 1, 3);

    axes_at_origin(d);
    const double radius = 40;
    for (int j = first; j <= d.Element; ++j)
        d.Elements[static_cast<std::size_t>(j)].Valeur = static_cast<float>(radius);
    KinematicsState engine_state;
    Placer_Elements(d, engine_state);

    double hauteur_gradin = -1;
    std::vector<Vecteur3D> directions;
    for (int j = first; j <= d.Element; ++j) {
        const Element_Machine& mors = d.Elements[static_cast<std::size_t>(j)];
        SCOPED_TRACE(mors.Nom);
        // An auxiliary translation: drawn on the chuck, not on the jaw before it.
        EXPECT_EQ(mors.Type_axe, kAxisAuxLinear);
        EXPECT_EQ(mors.Origine, (Vecteur3D{0, 0, 0}));
        const Vecteur3D v = normalise(mors.Vecteur);
        EXPECT_NEAR(length(mors.Vecteur), 1.0, 1e-12);
        EXPECT_EQ(v.Z, 0.0);
        directions.push_back(v);
        // The gripping face: the nearest points along the jaw's direction above the step.
        const Maillage mm = read_stl(m.folder / mors.Fichier);
        double face = 1e300, gradin = 1e300, haut_gradin = -1e300;
        for (int i = 0; i < mm.NbVertex; ++i) {
            const Vecteur3D p = apply(mors.Placement, mm.Vertex[static_cast<std::size_t>(i)]);
            const double r = dot(p, v);
            if (p.Z > 12.5) face = std::min(face, r);
            gradin = std::min(gradin, r);
            if (r < radius - 1) haut_gradin = std::max(haut_gradin, p.Z);
        }
        EXPECT_NEAR(face, radius, 1e-9);
        EXPECT_LT(gradin, radius - 5) << "the step reaches in under the part";
        hauteur_gradin = haut_gradin;
    }
    // Three jaws 120° apart.
    for (std::size_t i = 0; i < directions.size(); ++i)
        EXPECT_NEAR(dot(directions[i], directions[(i + 1) % directions.size()]), -0.5, 1e-12);

    // The turned part (D80, origin at the centre of its top face) in the first stored frame
    // rests on the step, centred, gripped on its diameter.
    const Maillage workpiece = read_stl(kHome / "Pieces" / "Piece_Tournee_D80.stl");
    double r_max = 0, z_min = 1e300;
    for (int i = 0; i < workpiece.NbVertex; ++i) {
        const Vecteur3D& p = workpiece.Vertex[static_cast<std::size_t>(i)];
        r_max = std::max(r_max, std::hypot(p.X, p.Y));
        z_min = std::min(z_min, p.Z);
    }
    EXPECT_NEAR(r_max, radius, 1e-9);
    const Repere_Machine& repere = d.Reperes[1];
    EXPECT_EQ(repere.X, 0.0);
    EXPECT_EQ(repere.Y, 0.0);
    EXPECT_NEAR(repere.Z + z_min, hauteur_gradin, 1e-9);
}

// --- Tool libraries ----------------------------------------------------------------------------

// The connection types of Config/Connexion.xml, read by the editor's reader.
Liste_Connexions connexions() {
    Liste_Connexions list;
    EXPECT_EQ(Lire_Connexions(list, kHome / "Config" / "Connexion.xml"), 0);
    EXPECT_GT(item_count(list.Connexions), 10);
    return list;
}

class DemoTools : public ::testing::TestWithParam<ExpectedMachine> {};

TEST_P(DemoTools, LibraryHoldsEveryCutterKindTheMagazineAndCuttingData) {
    const ExpectedMachine& a = GetParam();
    const ReadMachine m = read_machine(a.repertoire);
    std::int16_t result = 0;
    const Bibliotheque_Outils lib = read_tools(m.folder, &result);
    ASSERT_GT(result, 0);

    // Ball, bull-nose, drill, tap, chamfer mill, step drill, touch probe, 3D cutter.
    std::set<int> types;
    bool torique = false;
    for (std::size_t i = 1; i < lib.Cutters.size(); ++i) {
        const Cutter& c = lib.Cutters[i];
        types.insert(c.Numero_Type);
        torique = torique || (c.Numero_Type == 2 && c.Radius > 0);
        if (c.Numero_Type == 15 || c.Numero_Type == 16) {
            SCOPED_TRACE(c.Ident);
            // Drawn and tested from their mesh alone.
            EXPECT_GT(c.Solide.NbFacettes, 100);
            EXPECT_EQ(item_count(c.Profil), 0);
        }
        if (c.Numero_Type != 16) {
            EXPECT_GT(item_count(c.Params), 0) << c.Ident;
        }
    }
    for (const int t : {1, 2, 7, 9, 8, 13, 16, 15}) EXPECT_TRUE(types.count(t)) << "cutter type " << t;
    EXPECT_TRUE(torique);

    // Places: as many as the machine counts, each holding what claims to sit there.
    EXPECT_EQ(lib.NB_Tset, a.places);
    EXPECT_EQ(m.machine.NB_outil, a.places);
    if (a.magazine_type < 0) {
        EXPECT_EQ(m.machine.PositionMagasin, 0);
    } else {
        EXPECT_NE(m.machine.PositionMagasin, 0);
        EXPECT_EQ(m.machine.Magasin.Type_axe, a.magazine_type);
        EXPECT_EQ(m.machine.Magasin.Maxi_axe, static_cast<float>(a.places));
    }
    int occupees = 0;
    for (int k = 1; k <= lib.NB_Tset; ++k) {
        const Tset& p = lib.Tsets[static_cast<std::size_t>(k)];
        SCOPED_TRACE(k);
        EXPECT_EQ(p.Number, k);
        if (p.NumTyp == 0) continue;
        ++occupees;
        if (p.TypeAssembly == 1) {
            ASSERT_GT(p.Adresse, 0);
            ASSERT_LT(p.Adresse, static_cast<int>(lib.Tools.size()));
            const Tool& t = lib.Tools[static_cast<std::size_t>(p.Adresse)];
            EXPECT_EQ(t.Number, k);
            EXPECT_EQ(t.NumType, p.NumTyp);
            EXPECT_EQ(t.Ident, p.Ident);
            EXPECT_EQ(p.SettingLen, static_cast<float>(t.SettingLen));
            EXPECT_GT(t.SettingLen, 0);
            // The assembly's length adds its holders to what stands out of them.
            double holders = 0;
            for (const std::int16_t h : t.Composants) holders += lib.Holders[static_cast<std::size_t>(h)].Length;
            EXPECT_DOUBLE_EQ(t.LengthToolHolder, holders);
            EXPECT_DOUBLE_EQ(t.Length, t.LengthToolHolder + t.LengthOuput);
            // Derived cutting data: the speed and feeds follow Vc and Fz.
            ASSERT_GT(item_count(t.Params), 0);
            EXPECT_GT(t.Params[1].Speed, 0);
            EXPECT_GT(t.Params[1].Feed1, 0);
        } else {
            ASSERT_GT(p.Adresse, 0);
            ASSERT_LT(p.Adresse, static_cast<int>(lib.Cutters.size()));
            const Cutter& c = lib.Cutters[static_cast<std::size_t>(p.Adresse)];
            EXPECT_EQ(c.Number, k);
            EXPECT_EQ(c.Numero_Type, p.NumTyp);
            EXPECT_EQ(c.Dans_Assemblage, 0);
        }
        if (p.TwinNumber != 0) {
            const Tset& jumelle = lib.Tsets[static_cast<std::size_t>(p.TwinNumber)];
            EXPECT_EQ(jumelle.TwinNumber, k);
            EXPECT_EQ(jumelle.NumTyp, p.NumTyp);
        }
    }
    EXPECT_GE(occupees, 12);
}

// Every assembly is a chain the couplings allow: the cutter held by form (same connection) or
// clamped by its shank within the collet's range, holders joined by form, a cone on the machine's
// taper at the top; every coupling names a connection of Config/Connexion.xml, with its genre and
// diameters.
TEST_P(DemoTools, AssembliesFollowTheCouplingRulesAndTheConnectionList) {
    const ExpectedMachine& a = GetParam();
    const ReadMachine m = read_machine(a.repertoire);
    const Bibliotheque_Outils lib = read_tools(m.folder);
    const Liste_Connexions liste = connexions();

    const auto connue = [&](const Couplage& c) {
        if (c.Type.empty()) return;
        SCOPED_TRACE(c.Name);
        const Connexion e = Chercher_Connexion(liste, c.Name);
        ASSERT_NE(e.Genre, 0) << "not in Connexion.xml";
        EXPECT_EQ(c.Type, e.Genre == 1 ? "FORM" : "CLAMP");
        EXPECT_FLOAT_EQ(c.Diameter, static_cast<float>(e.Diametre));
        EXPECT_FLOAT_EQ(c.MinDiam, static_cast<float>(e.Diam_Mini));
        EXPECT_FLOAT_EQ(c.MaxDiam, static_cast<float>(e.Diam_Maxi));
    };
    for (std::size_t i = 1; i < lib.Holders.size(); ++i) {
        connue(lib.Holders[i].Couplage_Haut);
        connue(lib.Holders[i].Couplage_Bas);
    }
    for (std::size_t i = 1; i < lib.Cutters.size(); ++i) connue(lib.Cutters[i].Couplage_Haut);

    bool forme = false, clamping = false;
    for (std::size_t t = 1; t < lib.Tools.size(); ++t) {
        const Tool& tool = lib.Tools[t];
        SCOPED_TRACE(tool.Ident);
        ASSERT_FALSE(tool.Composants.empty());
        const Cutter& c = lib.Cutters[static_cast<std::size_t>(tool.Cutter)];
        EXPECT_EQ(c.Dans_Assemblage, 1);
        const Holder& first = lib.Holders[static_cast<std::size_t>(tool.Composants.front())];
        if (c.Couplage_Haut.Type == "FORM") {
            EXPECT_EQ(first.Couplage_Bas.Type, "FORM");
            EXPECT_EQ(first.Couplage_Bas.Name, c.Couplage_Haut.Name);
        } else {
            const double queue = std::nearbyint(c.ShankDiam);
            EXPECT_EQ(first.Couplage_Bas.Type, "CLAMP");
            EXPECT_GE(queue, first.Couplage_Bas.MinDiam);
            EXPECT_LE(queue, first.Couplage_Bas.MaxDiam);
        }
        for (std::size_t h = 0; h + 1 < tool.Composants.size(); ++h) {
            const Holder& bottom = lib.Holders[static_cast<std::size_t>(tool.Composants[h])];
            const Holder& top = lib.Holders[static_cast<std::size_t>(tool.Composants[h + 1])];
            EXPECT_EQ(bottom.Couplage_Haut.Type, "FORM");
            EXPECT_EQ(top.Couplage_Bas.Type, "FORM");
            EXPECT_EQ(top.Couplage_Bas.Name, bottom.Couplage_Haut.Name);
        }
        const Holder& cone = lib.Holders[static_cast<std::size_t>(tool.Composants.back())];
        EXPECT_EQ(cone.Numero_Type, 1);
        EXPECT_EQ(cone.Couplage_Haut.Name, a.cone);
        forme = forme || first.Couplage_Bas.Type == "FORM";
        clamping = clamping || first.Couplage_Bas.Type == "CLAMP";
        // Holders are drawn from their profile.
        for (const std::int16_t h : tool.Composants)
            EXPECT_GE(item_count(lib.Holders[static_cast<std::size_t>(h)].Profil), 4);
    }
    EXPECT_TRUE(forme);
    EXPECT_TRUE(clamping);
}

// Read and written back, Tool.xml is the same text; the machine and its library written out and
// read again give the same model.
TEST_P(DemoTools, MachineAndToolLibraryRoundTrip) {
    const ExpectedMachine& a = GetParam();
    const ReadMachine m = read_machine(a.repertoire);
    const Bibliotheque_Outils lib = read_tools(m.folder);

    const std::string file_path = lf_text(m.folder / "Tool.xml");
    const std::string ligne_xsl = std::string(split_list(file_path, '\n').at(2));
    // The style sheet the file names on its third line, href="...".
    const std::size_t h = ligne_xsl.find("href=\"") + 6;
    const std::string xsl = ligne_xsl.substr(h, ligne_xsl.find('"', h) - h);
    Bibliotheque_Outils telle = lib;
    telle.Ident = "Tool.xml";
    std::string text = library_text(telle, true, xsl);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_EQ(text, file_path);

    // Out to a fresh folder with the machine writer, and back.
    testing::TempDir temp;
    testing::RecordingUi ui;
    AppState app(ui);
    const fs::path dat = temp / m.file_path.filename().string();
    ASSERT_TRUE(Ecrire_Definition_Machine(app, dat, m.machine, m.settings, lib, app.user_settings.Fichier_XSL));
    EXPECT_TRUE(ui.boxes.empty());
    Definition_Machine relu;
    MachineFileSettings reglages_relus;
    Lire_Definition_Machine(app, dat, relu, reglages_relus);
    const Bibliotheque_Outils lib_relue = read_tools(temp.path());

    EXPECT_EQ(machine_definition_text(relu, reglages_relus, {}, {}),
              machine_definition_text(m.machine, m.settings, {}, {}));
    ASSERT_EQ(relu.Elements.size(), m.machine.Elements.size());
    for (std::size_t i = 0; i < relu.Elements.size(); ++i) {
        const Element_Machine &x = relu.Elements[i], &y = m.machine.Elements[i];
        SCOPED_TRACE(x.Nom);
        EXPECT_EQ(x.Nom, y.Nom);
        EXPECT_EQ(x.Fichier, y.Fichier);
        EXPECT_EQ(x.Type_axe, y.Type_axe);
        EXPECT_EQ(x.Origine, y.Origine);
        EXPECT_EQ(x.Vecteur, y.Vecteur);
        EXPECT_EQ(x.Couleur, y.Couleur);
        EXPECT_EQ(x.ElementAssocie, y.ElementAssocie);
        EXPECT_EQ(x.Mini_axe, y.Mini_axe);
        EXPECT_EQ(x.Maxi_axe, y.Maxi_axe);
    }
    EXPECT_EQ(relu.Table_Collision, m.machine.Table_Collision);
    EXPECT_EQ(relu.Reperes, m.machine.Reperes);
    EXPECT_EQ(relu.Macros, m.machine.Macros);
    EXPECT_EQ(relu.Magasin.Origine, m.machine.Magasin.Origine);
    EXPECT_EQ(reglages_relus.CodeIso, m.settings.CodeIso);
    EXPECT_EQ(reglages_relus.lights, m.settings.lights);
    EXPECT_EQ(reglages_relus.base_view, m.settings.base_view);

    Bibliotheque_Outils l1 = lib, l2 = lib_relue;
    l1.Ident = l2.Ident = "Tool.xml";
    EXPECT_EQ(library_text(l2, true, xsl), library_text(l1, true, xsl));
    EXPECT_EQ(item_count(l2.Cutters), item_count(lib.Cutters));
    EXPECT_EQ(item_count(l2.Holders), item_count(lib.Holders));
    EXPECT_EQ(item_count(l2.Tools), item_count(lib.Tools));
    EXPECT_EQ(l2.NB_Tset, lib.NB_Tset);
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoTools, ::testing::ValuesIn(kAttendus),
                         [](const auto& info) { return std::string(info.param.repertoire); });

// --- Workpieces ----------------------------------------------------------------------------------

// Each workpiece is a closed surface (every edge shared by two facets, once each way), so that
// turning it over and cutting it behave; its origin is the centre of its top face, the datum of
// the demo programs.
TEST(DemoWorkpieces, ClosedWithTheirOriginAtTheTopCentre) {
    int pieces = 0;
    for (const auto& f : fs::directory_iterator(kHome / "Pieces")) {
        if (f.path().extension() != ".stl") continue;
        ++pieces;
        SCOPED_TRACE(f.path().filename().string());
        const Maillage m = read_stl(f.path());
        ASSERT_GT(m.NbFacettes, 0);
        using Point = std::tuple<double, double, double>;
        std::map<std::pair<Point, Point>, int> aretes;
        Vecteur3D minimum = m.Vertex[0], maximum = m.Vertex[0];
        for (int t = 0; t < m.NbFacettes; ++t) {
            for (int k = 0; k < 3; ++k) {
                const Vecteur3D& a = m.Vertex[static_cast<std::size_t>(3 * t + k)];
                const Vecteur3D& b = m.Vertex[static_cast<std::size_t>(3 * t + (k + 1) % 3)];
                ++aretes[{{a.X, a.Y, a.Z}, {b.X, b.Y, b.Z}}];
                minimum = {std::min(minimum.X, a.X), std::min(minimum.Y, a.Y), std::min(minimum.Z, a.Z)};
                maximum = {std::max(maximum.X, a.X), std::max(maximum.Y, a.Y), std::max(maximum.Z, a.Z)};
            }
        }
        int ouvertes = 0;
        for (const auto& [arete, n] : aretes) {
            const auto inverse = aretes.find({arete.second, arete.first});
            if (n != 1 || inverse == aretes.end() || inverse->second != 1) ++ouvertes;
        }
        EXPECT_EQ(ouvertes, 0);
        EXPECT_EQ(maximum.Z, 0.0);
        EXPECT_LT(minimum.Z, 0.0);
        EXPECT_NEAR(minimum.X + maximum.X, 0.0, 1e-9);
        EXPECT_NEAR(minimum.Y + maximum.Y, 0.0, 1e-9);
    }
    EXPECT_EQ(pieces, 3);
}

// --- NC texts --------------------------------------------------------------------------------------

// The demo programs keep clear of what this dialect reads differently from other controls: a
// comment is a whole line (letters inside a comment on a block would be read as words), a T word
// changes the tool at once unless M6 is on its line, and "%" anywhere makes a line the program
// number. Every tool they call sits in the same place on every demo machine.
TEST(DemoPrograms, KeepClearOfTheDialectsTrapsAndCallExistingTools) {
    std::vector<Bibliotheque_Outils> libs;
    for (const ExpectedMachine& a : kAttendus) libs.push_back(read_tools(kHome / "Machine_def" / a.repertoire));
    int programmes = 0;
    for (const auto& f : fs::directory_iterator(kHome / "Programmes")) {
        // Sub-program files (named by a number, no extension) are blocks called by G77 H.
        if (f.path().extension() != ".nc") continue;
        ++programmes;
        SCOPED_TRACE(f.path().filename().string());
        const std::string text = lf_text(f.path());
        ASSERT_FALSE(text.empty());
        const std::vector<std::string_view> lines = split_list(text, '\n');
        EXPECT_EQ(lines.front().substr(0, 1), "%");
        std::set<int> tools;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::string_view l = trim(lines[i]);
            if (l.empty() || l.front() == '(') continue;
            SCOPED_TRACE(std::string(l));
            EXPECT_EQ(l.find('('), std::string_view::npos);
            EXPECT_EQ(l.find('%'), std::string_view::npos);
            EXPECT_EQ(l.substr(0, 1), "N") << "every block is numbered";
            const std::size_t t = l.find('T');
            if (t != std::string_view::npos) {
                EXPECT_NE(l.find("M6"), std::string_view::npos);
                tools.insert(static_cast<int>(parse_number(l.substr(t + 1))));
            }
        }
        EXPECT_FALSE(tools.empty());
        for (const int t : tools)
            for (const Bibliotheque_Outils& lib : libs) {
                ASSERT_LE(t, lib.NB_Tset);
                EXPECT_NE(lib.Tsets[static_cast<std::size_t>(t)].NumTyp, 0) << "T" << t;
            }
        EXPECT_NE(text.find("M30"), std::string::npos);
    }
    EXPECT_EQ(programmes, 12);
}

// The tool-change macros: the lines the tool change acts on stand alone, every G79 jump lands on
// a numbered line of the same file, and a carousel is turned only on a machine that has one.
TEST(DemoPrograms, ToolChangeMacrosJumpToTheirOwnLines) {
    for (const ExpectedMachine& a : kAttendus) {
        SCOPED_TRACE(a.repertoire);
        const std::string text = lf_text(kHome / "Machine_def" / a.repertoire / "M06.TXT");
        std::set<int> numeros, cibles;
        bool monte = false, tourne = false;
        for (const std::string_view brute : split_list(text, '\n')) {
            const std::string_view l = trim(brute);
            if (l.empty() || l.front() == '(') continue;
            monte = monte || l == "M6";
            tourne = tourne || l == "TRA" || l == "TRC";
            if (l.front() == 'N') numeros.insert(static_cast<int>(parse_number(l.substr(1))));
            if (const std::size_t g = l.find("G79"); g != std::string_view::npos)
                cibles.insert(static_cast<int>(parse_number(after_first(l.substr(g), 'N'))));
            // A "M6" with anything else on its line would run as a program line instead.
            if (l.find("M6") != std::string_view::npos) {
                EXPECT_EQ(l, "M6");
            }
        }
        EXPECT_TRUE(monte);
        EXPECT_EQ(tourne, a.magazine_type == 1);
        for (const int c : cibles) EXPECT_TRUE(numeros.count(c)) << "G79 to N" << c;
    }
}

}  // namespace
}  // namespace kestrel
