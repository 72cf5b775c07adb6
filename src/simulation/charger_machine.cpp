// The machine load sequence, in the order the rest of the system relies on.

#include "simulation/charger_machine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <numbers>

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/error_box.h"
#include "base/file_names.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "collision/controle_collision.h"
#include "machine/kinematics.h"
#include "machine/machine_file.h"
#include "mesh/decomposition.h"
#include "mesh/import_stl.h"
#include "nc/block_reader.h"
#include "simulation/block_target.h"
#include "simulation/deplacement.h"
#include "simulation/driver.h"
#include "simulation/simulation_state.h"
#include "toollib/lecture_xml.h"

namespace kestrel {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kModule = "ChargerMachine";
// The radius of a carousel magazine, mm.
constexpr double kRayonCarrousel = 280.0;

bool rotation_panneau(int type) {
    return type == kAxisRotary || type == kAxisRotaryRollOver || type == kAxisRotaryModulo;
}
// Kinds whose value is an angle, shown as it is whatever the unit.
bool angle_affiche(int type) { return rotation_panneau(type) || type == kAxisAuxRotary; }

// A slider end: the nearest integer (halves to even), within the int range; NaN gives 0.
int slider_integer(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX))));
}

SliderRange slider(double minimum, double maximum, double graduation, double value) {
    SliderRange c;
    c.min = slider_integer(minimum);
    c.max = slider_integer(maximum);
    c.tick = slider_integer(graduation);
    c.value = std::isfinite(value) ? value : 0.0;
    return c;
}

// One path component matched without regard to case when the exact name is not there.
fs::path find_component_ignoring_case(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return folder / std::string(name);
    return find_file_ignoring_case(folder, name);
}

// --- Position_Origine ---

// Mounting tool 1 on a multi-spindle machine, without the tool-change macro: the place must exist
// and hold a tool; the set length L becomes the current tool length and the programmed Z drops
// by L, as a direct tool change does.
void mount_first_tool(SimulationState& app) {
    const Bibliotheque_Outils& lib = app.tool_library;
    Definition_Machine& m = app.machine;
    if (lib.NB_Tset < 1 || lib.Tsets.size() < 2) {
        Ecrire_Journal(app, MyLoadResString(app, 1621), LogKind::Error);
        return;
    }
    const Tset& place = lib.Tsets[1];
    if (place.NumTyp == 0) {
        Ecrire_Journal(app, MyLoadResString(app, 1622), LogKind::Error);
        return;
    }
    const float L = std::isfinite(place.SettingLen) ? place.SettingLen : 0.0f;
    m.Outil_Courant = 1;
    m.Longueur_Outil_Courant = L;
    app.program_state.position.Z -= L;
    Ecrire_Journal(app, MyLoadResString(app, 1630) + "1" + MyLoadResString(app, 1631) + format_general(L, 7),
                   LogKind::Normal);
}

}  // namespace

// --- Axis panel ---

AxisImage axis_image(int type_axe) {
    switch (type_axe) {
        case kAxisLinear: return AxisImage::Translation;
        case kAxisRotary:
        case kAxisRotaryRollOver:
        case kAxisRotaryModulo: return AxisImage::Rotation;
        case kAxisAuxMagazine:
        case kAxisAuxRotary:
        case kAxisAuxLinear: return AxisImage::Auxiliary;
        default: return AxisImage::Other;
    }
}

SliderRange axis_slider_range(const Element_Machine& e, double facteur_unite) {
    // Lengths follow the program unit; angles (the auxiliary rotation too) stay in degrees.
    const double f =
        (std::isfinite(facteur_unite) && facteur_unite != 0.0 && !angle_affiche(e.Type_axe)) ? facteur_unite : 1.0;
    double bottom = e.Mini_axe / f, top = e.Maxi_axe / f;
    if (rotation_panneau(e.Type_axe)) {
        if (bottom < -720.0) bottom = -360.0;
        if (top > 720.0) top = 360.0;
    }
    SliderRange c = slider(bottom, top, 0.0, e.Valeur / f);
    c.tick = slider_integer((static_cast<double>(c.max) - c.min) / 10.0);
    return c;
}

AxisPanelDescription describe_axis_panel(const SimulationState& app, const Definition_Machine& m,
                                         double facteur_unite) {
    AxisPanelDescription p;
    p.title = MyLoadResString(app, 2) + " - " + m.Nom;

    // One row per axis element, and the destination fields of the letters they answer to.
    const int nb = std::min<int>(m.NB_axe, static_cast<int>(m.Elements.size()) - 1);
    bool lettre_vue[128] = {};
    for (int i = 1; i <= nb; ++i) {
        const Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
        p.Axes.push_back({i, e.Nom, e.Type_axe, axis_image(e.Type_axe), axis_slider_range(e, facteur_unite)});
        if (const char c = axis_letter(e); c != 0) lettre_vue[static_cast<unsigned char>(c)] = true;
    }
    for (const char c : std::string_view("XYZABCUVW"))
        if (lettre_vue[static_cast<unsigned char>(c)]) p.destination_letters += c;

    // The chuck slider over element 0's travel, and the simulation-step slider.
    p.Avec_Mandrin = m.Avec_Mandrin;
    if (m.Avec_Mandrin && !m.Elements.empty()) {
        const Element_Machine& e0 = m.Elements[0];
        p.Mandrin = slider(e0.Mini_axe, e0.Maxi_axe, 0.0, e0.Valeur);
        p.Mandrin.tick = slider_integer((static_cast<double>(p.Mandrin.max) - p.Mandrin.min) / 10.0);
    }
    const double minimum = m.Increment_Simulation_Mini, maximum = m.Increment_Simulation_Maxi;
    p.step_slider = slider(minimum, maximum, (maximum - minimum) / 10.0 + 1.0, m.Increment_Simulation);
    return p;
}

// --- Meshes and magazine ---

std::optional<fs::path> mesh_path(const fs::path& folder, std::string_view file_path) {
    if (!is_safe_relative_path(file_path)) return std::nullopt;
    fs::path path = folder;
    std::size_t start = 0;
    while (start <= file_path.size()) {
        const std::size_t end = file_path.find_first_of("/\\", start);
        const std::string_view partie =
            file_path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!partie.empty()) path = find_component_ignoring_case(path, partie);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return path;
}

MeshLoadReport read_machine_mesh(SimulationState& app, const fs::path& folder, std::string_view file_path,
                                 Maillage& mesh, std::string_view element) {
    MeshLoadReport b;
    b.Fichier = std::string(file_path);
    Vider_Maillage(mesh);
    if (trim(file_path).empty()) return b;

    // A name that would leave the machine folder is not followed.
    const std::optional<fs::path> path = mesh_path(folder, trim(file_path));
    if (!path) {
        b.status = MeshLoadStatus::Refused;
        Ecrire_Journal(app, Format_Catalogue(app, 8220, element, file_path), LogKind::Error);
        return b;
    }
    b.path = *path;
    std::error_code ec;
    if (!fs::is_regular_file(*path, ec)) {
        b.status = MeshLoadStatus::Missing;
        Ecrire_Journal(app, MyLoadResString(app, 2019), LogKind::Error);
        Ecrire_Journal(app, path->string(), LogKind::Normal);
        return b;
    }
    StlReadReport lecture;
    LireFichierSTL(app, path->string(), mesh, &lecture);
    b.dropped_facets = lecture.dropped_facets;
    b.status = mesh.NbFacettes > 0 ? MeshLoadStatus::Read : MeshLoadStatus::Empty;
    return b;
}

std::vector<Vecteur3D> compute_magazine_places(const Definition_Machine& m) {
    const int n = std::max<int>(m.NB_outil, 0);
    std::vector<Vecteur3D> places(static_cast<std::size_t>(n) + 1);
    if (m.PositionMagasin == 0) return places;
    const Element_Machine& g = m.Magasin;
    if (g.Type_axe == 0) {
        // A straight rack: one Vecteur between neighbouring places, place 1 at the origin.
        for (int i = 2; i <= n; ++i)
            places[static_cast<std::size_t>(i)] = places[static_cast<std::size_t>(i) - 1] + g.Vecteur;
    } else if (g.Type_axe == 1 && std::isfinite(g.Maxi_axe) && g.Maxi_axe > 0.0f) {
        // A carousel: places evenly round a circle in the magazine's XY plane, place 1 on +Y.
        const double step_deg = 360.0 / static_cast<double>(g.Maxi_axe);
        for (int i = 1; i <= n; ++i) {
            const double t = step_deg * (i - 1) * std::numbers::pi / 180.0;
            places[static_cast<std::size_t>(i)] = {kRayonCarrousel * std::sin(t), kRayonCarrousel * std::cos(t), 0.0};
        }
    }
    return places;
}

bool MachineLoadReport::has_mesh_fault() const {
    auto defaut = [](const MeshLoadReport& b) {
        return b.status != MeshLoadStatus::Read && b.status != MeshLoadStatus::NoFile;
    };
    return std::any_of(Elements.begin(), Elements.end(), defaut) || defaut(Magasin);
}

// --- The start position ---

// The start line is executed as a program line (the driver's Executer_Ligne, no redraw): moves,
// tool calls, origin shifts, macros and everything else it holds take effect.
StartPositionReport run_start_position(SimulationState& app) {
    StartPositionReport b;
    const Definition_Machine& m = app.machine;
    if (trim(Normaliser_Bloc(m.Position_Origine)).empty()) return b;
    b.empty_line = false;
    auto values = [&] {
        std::vector<float> v;
        for (const Element_Machine& e : m.Elements) v.push_back(e.Valeur);
        return v;
    };
    const std::vector<float> before = values();
    const LineResult r = Executer_Ligne(app, m.Position_Origine, -1, false);
    b.out_of_travel = r.code == kCodeLimit;
    b.moved = values() != before;
    return b;
}

void reset_to_zero(SimulationState& app) {
    Definition_Machine& m = app.machine;
    m.Outil_Courant = 0;
    m.Longueur_Outil_Courant = 0.0f;
    m.tool_3d_active = false;
    app.program_state.position = {};
    app.program_state.auxiliary = {};
    reset_block_reader(app.block_reader, app.user_settings);
    for (Element_Machine& e : m.Elements) e.Valeur = 0.0f;
    app.kinematics.machine_coordinates = false;
    app.kinematics.tool_solid_length = 0.0;
    if (m.MultiBroche != 0) mount_first_tool(app);
    Placer_Elements(m, app.kinematics);
}

void return_to_start(SimulationState& app) {
    if (!app.machine_loaded) return;
    reset_to_zero(app);
    run_start_position(app);
    clear_point_lists(app.block_reader);
}

// --- The load ---

MachineLoadReport Charger_Machine(SimulationState& app, int number, const fs::path& dossier_machine,
                                  const fs::path& fichier_machine, const MachineLoadOptions& options) {
    MachineLoadReport bilan;
    Definition_Machine& m = app.machine;

    // 1. No tool, no chuck, no tool-change point; the axis panel is hidden while loading.
    m.Outil_Courant = 0;
    m.Avec_Mandrin = false;
    m.Point_Porte_Outil = {};
    app.axis_panel = {};
    app.machine_loaded = false;
    ++app.machine_generation;
    // The collision buffers mirror the old machine's hierarchies.
    forget_placements(app.collision);
    Effacer_Collision(app, app.collision);

    // 2. The definition file.
    std::error_code ec;
    bilan.definition_exists = fs::is_regular_file(fichier_machine, ec);
    Lire_Definition_Machine(app, fichier_machine, m, app.machine_settings, options.write_version);
    app.machine_file = fichier_machine;
    app.machine_dir = dossier_machine;
    std::string progression = MyLoadResString(app, 1801) + " " + m.Nom;
    app.ui().progress(progression, 0.0);

    // 3. Every element's mesh, and its boxes when it takes part in collision tests. A failure in
    // one step skips that step only.
    const int nb = static_cast<int>(m.Elements.size());
    bilan.Elements.resize(static_cast<std::size_t>(nb));
    for (int i = 0; i < nb; ++i) {
        Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
        const std::string element_name = "Element" + std::to_string(i);
        e.Numero = static_cast<std::int16_t>(i + 1);
        try {
            bilan.Elements[static_cast<std::size_t>(i)] =
                read_machine_mesh(app, dossier_machine, e.Fichier, e.Maillage, element_name);
        } catch (const std::exception& x) {
            Vider_Maillage(e.Maillage);
            bilan.Elements[static_cast<std::size_t>(i)] = {MeshLoadStatus::Empty, e.Fichier, {}};
            show_error_box(app, ProcedureKind::Subroutine, "Charger_Machine", kModule, 0, x.what());
        }
        progression += ".";
        app.ui().progress(progression, (i + 0.5) / nb);
        e.Boites.clear();
        if (e.TesteCollision != 0) {
            try {
                Decomposer_Maillage(app, app.mesh_statistics, e.Maillage, e.Boites, e.Nom, m.Niveau_Decomposition);
            } catch (const std::exception& x) {
                e.Boites.clear();
                show_error_box(app, ProcedureKind::Subroutine, "Charger_Machine", kModule, 0, x.what());
            }
        }
        if (e.Type_axe == kAxisChuck) m.Avec_Mandrin = true;
        progression += ".";
        app.ui().progress(progression, (i + 1.0) / nb);
        app.ui().yield();
    }

    // 4. A floor grid of 10 mm cells over half element 0's extent, when the file gives none.
    MachineFileSettings& r = app.machine_settings;
    if (r.GrilleX == 0 && r.GrilleY == 0 && !m.Elements.empty()) {
        const Boite_Decomposition box = Boite_Englobante(app, m.Elements[0].Maillage);
        r.PasGrille = 10;
        auto cellules = [&](double half) {
            return static_cast<std::int16_t>(std::clamp(std::nearbyint(half / r.PasGrille), 0.0, 32767.0));
        };
        r.GrilleX = cellules(box.DemiTailles[0]);
        r.GrilleY = cellules(box.DemiTailles[1]);
    }

    // 5. The tool library; every magazine place 1..NB_outil gets an entry (places the library
    // holds beyond them are kept).
    bilan.tool_file = find_component_ignoring_case(dossier_machine, "Tool.xml");
    bilan.tool_file_exists = fs::is_regular_file(bilan.tool_file, ec);
    // The reader leaves the library as it was when the file is missing or is not a library: the
    // previous machine's tools must not stay behind.
    app.tool_library = Bibliotheque_Outils{};
    bilan.tool_read_result = Lire_Bibliotheque(app, app.tool_library, bilan.tool_file, true, bilan.tool_file.string(),
                                               &bilan.tool_read_report);
    if (app.tool_library.Tsets.size() < static_cast<std::size_t>(std::max<int>(m.NB_outil, 0)) + 1)
        app.tool_library.Tsets.resize(static_cast<std::size_t>(m.NB_outil) + 1);

    // 6. The magazine: its places, its mesh, its first place facing.
    Vider_Maillage(m.Magasin.Maillage);
    m.Emplacements_Magasin = compute_magazine_places(m);
    if (m.PositionMagasin != 0) {
        if (m.Magasin.Type_axe == 1 && !(m.Magasin.Maxi_axe > 0.0f))
            Ecrire_Journal(app, MyLoadResString(app, 8221), LogKind::Warning);
        bilan.Magasin = read_machine_mesh(app, dossier_machine, m.Magasin.Fichier, m.Magasin.Maillage, "Magasin");
        m.Magasin.Valeur = 1.0f;
    }

    // 7. The axis panel (described again once the start position is reached).
    app.axis_panel = describe_axis_panel(app, m, app.block_reader.Facteur_Unite);

    // 8. The tool-change reference point.
    m.Point_Porte_Outil = {};
    for (int i = std::max<int>(m.Element_Principaux, 0); i < nb; ++i)
        m.Point_Porte_Outil = m.Point_Porte_Outil + m.Elements[static_cast<std::size_t>(i)].Origine;

    // 9. The program state from zero; a multi-spindle machine starts with tool 1.
    reset_to_zero(app);
    app.program_state.simulation_step = m.Increment_Simulation > 0.0f ? m.Increment_Simulation : 1.0;

    // 10. The workpiece rides on element 0: its axis is element 0's. Its placement is built the
    // way every later move of the workpiece builds it (origin, then angle in element 0's frame),
    // so a workpiece already loaded keeps its origin on the new machine.
    app.workpiece.Vecteur = workpiece_axis(m);
    Placer_Piece(app.workpiece_environment(), app.workpiece);

    // 11. The start position.
    // The panel again: the axis values of the start position, in the program unit the reader
    // started with.
    bilan.Position_Origine = run_start_position(app);
    app.axis_panel = describe_axis_panel(app, m, app.block_reader.Facteur_Unite);

    // 12. Fresh point lists, and nothing of the previous machine's run (its events, tool calls,
    // path and movement time would otherwise show in the new machine's report); this machine is
    // the current one.
    clear_point_lists(app.block_reader);
    app.program_state.clear_events();
    app.program_state.clear_paths();
    app.program_state.report.Temps_Deplacement = 0.0f;
    clear_collision_marks(app.collision);
    app.current_machine = number;
    app.machine_loaded = true;
    app.ui().progress(progression, 1.0);
    app.ui().redraw();
    return bilan;
}

}  // namespace kestrel
