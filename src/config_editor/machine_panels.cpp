/*
 * Applies the machine page's edits straight to the live model in SimulationState. Each setter
 * checks its input, writes the Definition_Machine or the machine settings, and most then call
 * machine_changed so the view uploads meshes again and the elements are placed anew. A refused
 * edit leaves the model untouched and carries a catalogue message from MyLoadResString or
 * Format_Catalogue. Element edits reach their target through edited_element, which maps a negative
 * index to the magazine. Lengths cross between the program unit and millimetres through
 * Facteur_Unite.
 */
#include "config_editor/machine_panels.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "base/catalogue.h"
#include "base/file_names.h"
#include "base/number_text.h"
#include "collision/controle_collision.h"
#include "geometry/rounding.h"
#include "machine/definition_machine.h"
#include "machine/kinematics.h"
#include "machine/machine_file.h"
#include "mesh/decomposition.h"
#include "simulation/charger_machine.h"
#include "simulation/simulation_state.h"
#include "view/view_state.h"

namespace kestrel {

namespace fs = std::filesystem;

namespace {

// The editor offers 0..20 elements and axes.
constexpr int kMaxEditorCount = 20;

// A default-built EditOutcome{} means accepted with no message; only this helper produces a
// refusal.
EditOutcome refused(std::string message) { return {false, std::move(message)}; }

// Typed lengths are multiplied by this factor and shown lengths divided by it; with a factor of
// 25.4, typing 2 stores 50.8.
double unit_factor(const SimulationState& app) { return app.user_settings.Facteur_Unite; }

// After an edit the view draws the machine from its model again: meshes and colours are uploaded
// anew and the placements follow the new origins and vectors at the current axis values.
void machine_changed(SimulationState& app) {
    // Bumping the generation is what makes the view upload meshes and colours again.
    ++app.machine_generation;
    // An edited mesh may keep its box count: nothing the collision test kept of the old one holds.
    forget_placements(app.collision);
    // Without a loaded machine only the generation and the collision cache change; no placement is
    // computed.
    if (app.machine_loaded) Placer_Elements(app.machine, current_axis_values(app.machine), app.kinematics);
}

// The boxes of a collision-tested element's mesh, built when they are missing.
void decompose_if_tested(SimulationState& app, Element_Machine& e) {
    // An untested element loses its boxes so none go stale; a tested element with no facets keeps
    // whatever boxes it has.
    if (e.TesteCollision == 0 || e.Maillage.NbFacettes == 0) {
        if (e.TesteCollision == 0) e.Boites = {};
        return;
    }
    // Existing boxes are reused, so a caller that replaces the mesh must clear Boites first, as
    // set_element_mesh does.
    if (!e.Boites.empty()) return;
    Decomposer_Maillage(app, app.mesh_statistics, e.Maillage, e.Boites, e.Nom, app.machine.Niveau_Decomposition);
}

// Cell text to a 16-bit value: non-finite gives 0, halves round to even and the result is clamped,
// so 2.5 gives 2, 3.5 gives 4 and 40000 gives 32767.
std::int16_t to_int16(double v) {
    if (!std::isfinite(v)) return 0;
    const double r = round_half_even(v);
    return static_cast<std::int16_t>(std::clamp(r, double{std::numeric_limits<std::int16_t>::min()},
                                                double{std::numeric_limits<std::int16_t>::max()}));
}

// A length typed in the program unit, in millimetres; float fields keep what a float can.
float typed_length(const SimulationState& app, double typed) { return static_cast<float>(typed * unit_factor(app)); }

// Any negative index, not only -1, designates the magazine.
bool is_magazine(int element) { return element < 0; }

// With Element 3, an index of 7 becomes 3 and -2 becomes 0.
std::int16_t within_elements(const Definition_Machine& m, std::int16_t index) {
    return std::clamp<std::int16_t>(index, 0, m.Element);
}

}  // namespace

// Null for an index past Element or past the list; the setters treat null as an accepted edit that
// changes nothing.
Element_Machine* edited_element(SimulationState& app, int element) {
    Definition_Machine& m = app.machine;
    if (is_magazine(element)) return &m.Magasin;
    if (element > m.Element || element >= static_cast<int>(m.Elements.size())) return nullptr;
    return &m.Elements[static_cast<std::size_t>(element)];
}

// --- Machine panel ---

EditOutcome set_element_count(SimulationState& app, int count) {
    if (count < 0 || count > kMaxEditorCount) return refused(Format_Catalogue(app, 8606, kMaxEditorCount));
    Definition_Machine& m = app.machine;
    // Element is the last index, so the list holds count + 1 entries, 0..count.
    m.Element = static_cast<std::int16_t>(count);
    // New elements are fixed and bare, in the form the reader gives a bare element (a fixed kind
    // stored as 99, a travel below 0), so that a saved machine reads back to the same model.
    Element_Machine bare;
    bare.Type_axe = kAxisFixedAsRead;
    bare.Mini_axe = -1.0f;
    bare.Vecteur = {};
    // resize fills only the new slots with the bare element; existing ones are kept and trailing
    // ones are dropped when shrinking.
    m.Elements.resize(static_cast<std::size_t>(count) + 1, bare);
    // Every element is renumbered 1-based by its position after the resize.
    for (std::size_t i = 0; i < m.Elements.size(); ++i) m.Elements[i].Numero = static_cast<std::int16_t>(i + 1);
    m.Table_Collision.resize_keeping(count);
    // Indices into the element list stay inside it (the reader brings a file's indices in the same way).
    m.Element_Pilote = within_elements(m, m.Element_Pilote);
    m.Element_Pivot = within_elements(m, m.Element_Pivot);
    m.Element_Fixe = within_elements(m, m.Element_Fixe);
    m.Element_Principaux = within_elements(m, m.Element_Principaux);
    // The axis count cannot exceed the new last element index.
    m.NB_axe = std::min(m.NB_axe, m.Element);
    // Associated-element indices are brought inside the list as well, so none points at a dropped
    // element.
    for (Element_Machine& e : m.Elements) e.ElementAssocie = within_elements(m, e.ElementAssocie);
    machine_changed(app);
    return {};
}

EditOutcome set_main_elements(SimulationState& app, int index) {
    if (index < 0 || index > app.machine.Element) return refused(MyLoadResString(app, 2008));
    app.machine.Element_Principaux = static_cast<std::int16_t>(index);
    machine_changed(app);
    return {};
}

EditOutcome set_piloted_element(SimulationState& app, int index) {
    if (index < 0 || index > app.machine.Element) return refused(MyLoadResString(app, 2032));
    app.machine.Element_Pilote = static_cast<std::int16_t>(index);
    machine_changed(app);
    return {};
}

EditOutcome set_pivot_element(SimulationState& app, int index) {
    if (index < 0 || index > app.machine.Element) return refused(MyLoadResString(app, 2032));
    app.machine.Element_Pivot = static_cast<std::int16_t>(index);
    // Only the index is stored; no redraw or new placement is requested here.
    return {};
}

EditOutcome set_fixed_element(SimulationState& app, int index) {
    if (index < 0 || index > app.machine.Element) return refused(MyLoadResString(app, 2032));
    app.machine.Element_Fixe = static_cast<std::int16_t>(index);
    machine_changed(app);
    return {};
}

EditOutcome set_axis_count(SimulationState& app, int count) {
    if (count < 0 || count > kMaxEditorCount) return refused(Format_Catalogue(app, 8606, kMaxEditorCount));
    // Checked after the 0..20 range, so a count above the last element gets message 8608 with both
    // numbers.
    if (count > app.machine.Element) return refused(Format_Catalogue(app, 8608, count, app.machine.Element));
    app.machine.NB_axe = static_cast<std::int16_t>(count);
    machine_changed(app);
    return {};
}

EditOutcome set_decomposition_level(SimulationState& app, int level) {
    // A level outside 0..kMaxDecompositionLevel is ignored and still reported as accepted.
    if (level < 0 || level > kMaxDecompositionLevel) return {};
    app.machine.Niveau_Decomposition = static_cast<std::int16_t>(level);
    return {};
}

double set_increment_min(SimulationState& app, double typed) {
    float mm = typed_length(app, typed);
    // The negated test also catches NaN; with a factor of 1, typing 0.2 stores 1.
    if (!(mm >= 1.0f)) mm = 1.0f;
    app.machine.Increment_Simulation_Mini = mm;
    // The box shows the stored float converted back, so it reflects float rounding and the 1 mm
    // floor.
    return mm / unit_factor(app);
}

double set_increment_max(SimulationState& app, double typed) {
    float mm = typed_length(app, typed);
    // NaN, infinities and negatives all store 0.
    if (!std::isfinite(mm) || mm < 0.0f) mm = 0.0f;
    app.machine.Increment_Simulation_Maxi = mm;
    return mm / unit_factor(app);
}

void set_workpiece_colour(SimulationState& app, std::int32_t colour) {
    app.machine.Couleur_Piece = colour;
    app.workpiece.Couleur = unpack_colour(colour);
    // The workpiece's own revisions make it redraw; the machine generation is left alone.
    ++app.workpiece.revision;
    ++app.workpiece.mesh_revision;
}

// --- Element and magazine panel ---

bool is_degree_axis(int type_axe) {
    return type_axe == kAxisRotary || type_axe == kAxisRotaryRollOver || type_axe == kAxisRotaryModulo ||
           type_axe == kAxisAuxRotary;
}

double shown_length(const SimulationState& app, int element, double stored, bool limit_or_offset) {
    // Every magazine value is shown as stored, whatever limit_or_offset says.
    if (is_magazine(element)) return stored;
    // The cast only serves the non-const lookup; nothing is written through e.
    const Element_Machine* e = edited_element(const_cast<SimulationState&>(app), element);
    // A null element falls through to the unit division.
    if (limit_or_offset && e != nullptr && is_degree_axis(e->Type_axe)) return stored;
    return stored / unit_factor(app);
}

EditOutcome set_element_name(SimulationState& app, int element, std::string_view name) {
    Element_Machine* e = edited_element(app, element);
    if (e == nullptr) return {};
    e->Nom = std::string(name);
    machine_changed(app);
    return {};
}

EditOutcome set_element_flags(SimulationState& app, int element, bool visible, bool wireframe, bool collision_tested) {
    Element_Machine* e = edited_element(app, element);
    if (e == nullptr) return {};
    e->Visible = visible ? 1 : 0;
    e->Filaire = wireframe ? 1 : 0;
    e->TesteCollision = collision_tested ? 1 : 0;
    // Turning the test on builds missing boxes; turning it off clears them.
    decompose_if_tested(app, *e);
    machine_changed(app);
    return {};
}

EditOutcome set_element_transparency(SimulationState& app, int element, int percent) {
    Element_Machine* e = edited_element(app, element);
    if (e == nullptr) return {};
    e->Transparence = static_cast<std::int16_t>(std::clamp(percent, 0, 100));
    machine_changed(app);
    return {};
}

EditOutcome set_element_colour(SimulationState& app, int element, std::int32_t colour) {
    Element_Machine* e = edited_element(app, element);
    if (e == nullptr) return {};
    e->Couleur = unpack_colour(colour);
    machine_changed(app);
    return {};
}

EditOutcome set_element_type(SimulationState& app, int element, int type_axe) {
    Element_Machine* e = edited_element(app, element);
    // A type outside 0..kAxisChuck is ignored and reported as accepted.
    if (e == nullptr || type_axe < 0 || type_axe > kAxisChuck) return {};
    // A moving type needs the vector already stored to be non-zero, so the vector must be set
    // before the type.
    if (type_axe != kAxisFixed && length(e->Vecteur) == 0.0) return refused(MyLoadResString(app, 8600));
    // "Fixe" is stored as the reader stores it.
    e->Type_axe =
        type_axe == kAxisFixed && !is_magazine(element) ? kAxisFixedAsRead : static_cast<std::int16_t>(type_axe);
    machine_changed(app);
    return {};
}

EditOutcome set_element_origin(SimulationState& app, int element, int component, double typed) {
    Element_Machine* e = edited_element(app, element);
    if (e == nullptr || component < 0 || component > 2) return {};
    // The magazine origin is stored as typed; a non-finite result stores 0.
    const double v = is_magazine(element) ? typed : typed * unit_factor(app);
    (component == 0 ? e->Origine.X : component == 1 ? e->Origine.Y : e->Origine.Z) = std::isfinite(v) ? v : 0.0;
    machine_changed(app);
    return {};
}

EditOutcome set_element_vector(SimulationState& app, int element, const Vecteur3D& vector) {
    Element_Machine* e = edited_element(app, element);
    if (e == nullptr) return {};
    const bool finite = std::isfinite(vector.X) && std::isfinite(vector.Y) && std::isfinite(vector.Z);
    // Both fixed codes count as not moving, so fixed elements accept a zero vector; non-finite
    // components are refused for every type.
    const bool moves = e->Type_axe != kAxisFixed && e->Type_axe != kAxisFixedAsRead;
    if (!finite || (moves && length(vector) == 0.0)) return refused(MyLoadResString(app, 8600));
    e->Vecteur = vector;
    machine_changed(app);
    return {};
}

namespace {

// A limit as stored: degrees for rotary axes, millimetres otherwise, as typed for the magazine.
float stored_limit(const SimulationState& app, int element, const Element_Machine& e, double typed) {
    // Rotary limits are degrees and magazine limits are place numbers, so neither is scaled.
    if (is_magazine(element) || is_degree_axis(e.Type_axe)) return static_cast<float>(typed);
    return typed_length(app, typed);
}

// An axis travels from its minimum to a larger maximum (the reader brings an equal or larger
// minimum below the maximum); the magazine's limits are place numbers and may be equal.
EditOutcome check_limits(SimulationState& app, int element, float mini, float maxi) {
    if (!std::isfinite(mini) || !std::isfinite(maxi)) return refused(MyLoadResString(app, 8609));
    // The magazine accepts equal limits; an axis needs the minimum strictly below the maximum.
    if (is_magazine(element) ? mini > maxi : mini >= maxi)
        return refused(Format_Catalogue(app, 8601, format_general(mini, 7), format_general(maxi, 7)));
    return {};
}

}  // namespace

EditOutcome set_element_min(SimulationState& app, int element, double typed) {
    Element_Machine* e = edited_element(app, element);
    if (e == nullptr) return {};
    const float mini = stored_limit(app, element, *e, typed);
    // The new minimum is checked against the maximum already stored.
    if (EditOutcome r = check_limits(app, element, mini, e->Maxi_axe); !r.accepted) return r;
    e->Mini_axe = mini;
    return {};
}

EditOutcome set_element_max(SimulationState& app, int element, double typed) {
    Element_Machine* e = edited_element(app, element);
    if (e == nullptr) return {};
    const float maxi = stored_limit(app, element, *e, typed);
    if (EditOutcome r = check_limits(app, element, e->Mini_axe, maxi); !r.accepted) return r;
    Definition_Machine& m = app.machine;
    if (is_magazine(element)) {
        // The place count rounds halves to even, so a maximum of 12.5 gives 12 places.
        const double places = round_half_even(maxi);
        if (places < 0 || places > kMaxMagazinePlaces)
            return refused(Format_Catalogue(app, 8610, format_general(maxi, 7), kMaxMagazinePlaces));
        e->Maxi_axe = maxi;
        m.NB_outil = static_cast<std::int16_t>(places);
        // The places are laid out again from the machine with the new NB_outil.
        m.Emplacements_Magasin = compute_magazine_places(m);
        machine_changed(app);
        return {};
    }
    // An axis maximum is stored without a redraw.
    e->Maxi_axe = maxi;
    return {};
}

EditOutcome set_element_offset(SimulationState& app, int element, double typed) {
    Element_Machine* e = edited_element(app, element);
    if (e == nullptr) return {};
    const float v = stored_limit(app, element, *e, typed);
    if (!std::isfinite(v)) return refused(MyLoadResString(app, 8609));
    e->OffsetAxe = v;
    machine_changed(app);
    return {};
}

EditOutcome set_element_association(SimulationState& app, int element, int index) {
    Definition_Machine& m = app.machine;
    if (is_magazine(element)) {
        // For the magazine the index goes to PositionMagasin rather than to the magazine's
        // ElementAssocie.
        if (index < 0 || index > m.Element) return refused(MyLoadResString(app, 2032));
        m.PositionMagasin = static_cast<std::int16_t>(index);
        machine_changed(app);
        return {};
    }
    Element_Machine* e = edited_element(app, element);
    if (e == nullptr) return {};
    if (index < 0 || index > m.Element) return refused(MyLoadResString(app, 2032));
    e->ElementAssocie = static_cast<std::int16_t>(index);
    machine_changed(app);
    return {};
}

EditOutcome set_element_mesh(SimulationState& app, int element, std::string_view chosen_file) {
    Element_Machine* e = edited_element(app, element);
    if (e == nullptr) return {};
    // Only the file name is kept; the mesh is always read from the machine folder.
    const std::string name = fs::path(std::string(chosen_file)).filename().string();
    if (!is_plain_file_name(name)) return refused(Format_Catalogue(app, 8603, name));
    // Read into a mesh of its own first: a file that does not read leaves the element as it was.
    Maillage mesh;
    // The file is read into a separate mesh, so a failed read changes nothing on the element.
    const MeshLoadReport report = read_machine_mesh(app, app.machine_dir, name, mesh, e->Nom);
    if (report.status != MeshLoadStatus::Read) {
        // The message names the path the reader reports, or the machine folder joined with the
        // name when it gives none.
        const std::string where = report.path.empty() ? (app.machine_dir / name).string() : report.path.string();
        return refused(Format_Catalogue(app, 8602, where));
    }
    e->Fichier = name;
    e->Maillage = std::move(mesh);
    // The boxes are cleared so decompose_if_tested builds them for the new mesh.
    e->Boites = {};
    decompose_if_tested(app, *e);
    machine_changed(app);
    return {};
}

// --- ISO-code panel ---

void set_arc_convention(SimulationState& app, int list_index) {
    // A negative index, such as a list with no selection, changes nothing.
    if (list_index < 0) return;
    app.machine_settings.CodeIso.Type_G02G03 = static_cast<std::int16_t>(list_index + 1);
}

// --- Colours and lights ---

EditOutcome set_line_colour(SimulationState& app, int line_class, std::int32_t colour) {
    if (line_class < 0 || line_class >= kLineColourClassCount) return {};
    // The two catalogue messages are joined with a newline.
    if (colour == 255) return refused(MyLoadResString(app, 8611) + "\n" + MyLoadResString(app, 8613));
    app.machine_settings.line_colours[static_cast<std::size_t>(line_class)] = colour;
    return {};
}

std::array<double, 24> light_values(const Eclairage& lights) {
    std::array<double, 24> v{};
    std::size_t k = 0;
    for (int l = 1; l <= 2; ++l) {
        // Only lights 1 and 2 are read; entry 0 of Lumieres is not touched here.
        const Light& light = lights.Lumieres[static_cast<std::size_t>(l)];
        for (const auto* p : {&light.Position, &light.Ambient, &light.Diffuse, &light.Specular})
            for (int c = 0; c < 3; ++c) v[k++] = (*p)[static_cast<std::size_t>(c)];
    }
    return v;
}

void set_lights(SimulationState& app, const std::array<std::string, 24>& boxes, bool lamp_2) {
    Eclairage& lights = app.machine_settings.lights;
    std::size_t k = 0;
    for (int l = 1; l <= 2; ++l) {
        Light& light = lights.Lumieres[static_cast<std::size_t>(l)];
        for (auto* p : {&light.Position, &light.Ambient, &light.Diffuse, &light.Specular})
            for (int c = 0; c < 3; ++c) {
                // Boxes are read in the same order light_values fills them; a non-finite value
                // stores 0.
                const double v = parse_number(boxes[k++]);
                (*p)[static_cast<std::size_t>(c)] = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
            }
    }
    lights.DefinitionLumieres = lamp_2 ? 2 : 1;
    // Only the generation is bumped, which is enough for the view to pick up the lights.
    ++app.machine_generation;
}

void set_global_transparency(ViewState& view, int value) {
    // A value of 30 gives an alpha of 0.7; values outside 0..100 are clamped first.
    view.Alpha_Global = static_cast<float>(100 - std::clamp(value, 0, 100)) / 100.0f;
}

// --- Collision grid ---

std::vector<std::vector<std::string>> collision_grid(const SimulationState& app) {
    const Table_Collision& t = app.machine.Table_Collision;
    std::vector<std::vector<std::string>> grid(static_cast<std::size_t>(t.row_count()));
    for (int r = 0; r < t.row_count(); ++r)
        for (int c = 0; c < t.column_count(); ++c)
            grid[static_cast<std::size_t>(r)].push_back(std::to_string(t.cell(r, c)));
    return grid;
}

void apply_collision_grid(SimulationState& app, const std::vector<std::vector<std::string>>& cells) {
    Definition_Machine& m = app.machine;
    Table_Collision& t = m.Table_Collision;
    // Only cells present both in the table and in the given rows are written.
    for (int r = 0; r < t.row_count() && r < static_cast<int>(cells.size()); ++r) {
        const auto& row = cells[static_cast<std::size_t>(r)];
        for (int c = 0; c < t.column_count() && c < static_cast<int>(row.size()); ++c)
            t.set_cell(r, c, to_int16(parse_number(row[static_cast<std::size_t>(c)])));
    }
    // An element with a test in its column, or whose row asks for tests, is tested.
    const int elements = std::min<int>(m.Element + 1, static_cast<int>(m.Elements.size()));
    for (int i = 0; i < elements; ++i) {
        bool in_column = false;
        // A single positive cell anywhere in column i is enough.
        for (int r = 0; r < t.row_count(); ++r) in_column = in_column || t.cell(r, i) > 0;
        long row_sum = 0;
        // Column i is summed as a row only when the table has a row i.
        if (i < t.row_count())
            for (int c = 0; c < t.column_count(); ++c) row_sum += t.cell(i, c);
        Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
        // This only switches tests on; an element already tested, or with no positive cells, keeps
        // its flag.
        if ((in_column || row_sum > 0) && e.TesteCollision == 0) {
            e.TesteCollision = 1;
            decompose_if_tested(app, e);
        }
    }
    // The placements are not recomputed here; only the generation changes.
    ++app.machine_generation;
}

// --- Sauver ---

bool save_machine(SimulationState& app) {
    // The model, its settings and the tool library are written in one call, with the user's XSL
    // file name passed along.
    return Ecrire_Definition_Machine(app, app.machine_file, app.machine, app.machine_settings, app.tool_library,
                                     app.user_settings.Fichier_XSL);
}

}  // namespace kestrel
