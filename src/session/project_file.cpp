#include "session/project_file.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "base/file_paths.h"
#include "base/file_values.h"
#include "base/ini_file.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "collision/piece.h"
#include "geometry/rounding.h"
#include "machine/kinematics.h"
#include "session/app_state.h"
#include "simulation/charger_machine.h"
#include "simulation/driver.h"
#include "simulation/near_misses.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMachine = "Machine";
constexpr std::string_view kKestrel = "Kestrel";
constexpr std::string_view kPiece = "Piece";
constexpr std::string_view kIso = "Iso";
constexpr std::string_view kLumieres = "COULEUR_OPENGL";
constexpr std::string_view kCleDefinitionLumieres = "DéfinitionLumières";
// The clearance check's two settings, beside the collision switch.
constexpr std::string_view kCleDistanceApproche = "Distance_Approche";
constexpr std::string_view kCleCollisionContinue = "Collision_Continue";

// The four parameters of a light, in the order of the light keys: "aflLight" + name + number.
constexpr std::string_view kParametresLumiere[] = {"Ambient", "Diffuse", "Position", "Specular"};

template <class L>
auto& parametre(L& l, int k) {
    switch (k) {
        case 0: return l.Ambient;
        case 1: return l.Diffuse;
        case 2: return l.Position;
        default: return l.Specular;
    }
}

std::string light_key(int k, int n) { return "aflLight" + std::string(kParametresLumiere[k]) + std::to_string(n); }

// --- Writing -----------------------------------------------------------------------------------

std::string flag_text(bool b) { return b ? "1" : "0"; }

// A slider position: the nearest integer (0 for a value that is not finite).
std::string integer_text(double v) {
    if (!std::isfinite(v)) return "0";
    return std::to_string(static_cast<long long>(std::llround(std::clamp(v, double{INT_MIN}, double{INT_MAX}))));
}

std::string triplet_text(const std::array<float, 4>& v) {
    return single_text(v[0]) + "," + single_text(v[1]) + "," + single_text(v[2]);
}

std::string path_text(const fs::path& p) { return p.generic_string(); }

// --- Reading -----------------------------------------------------------------------------------

// A value that starts with a number (after blanks), by the leading-number rule; none for text that
// starts with no number, and for a number too large for a double.
std::optional<double> parse_value(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);
    if (number_length(text) == 0) return std::nullopt;
    const double v = parse_number(text);
    if (!std::isfinite(v) || std::fabs(v) >= DBL_MAX) return std::nullopt;
    return v;
}

std::optional<float> simple(std::string_view text) {
    const std::optional<double> v = parse_value(text);
    if (!v || std::fabs(*v) > FLT_MAX) return std::nullopt;
    return static_cast<float>(*v);
}

// An integer field: the number to the nearest integer (halves to the even one), when it lies
// within mini..maxi.
std::optional<int> integer(std::string_view text, int minimum, int maximum) {
    const std::optional<double> v = parse_value(text);
    if (!v) return std::nullopt;
    const double n = round_half_even(*v);
    if (n < minimum || n > maximum) return std::nullopt;
    return static_cast<int>(n);
}

// Typed reads of the parsed project.
class Reading {
public:
    explicit Reading(const IniDocument& doc) : doc_(doc) {}

    std::optional<std::string> text(std::string_view section, std::string_view key) const {
        return doc_.get(section, key);
    }
    std::optional<double> reel(std::string_view section, std::string_view key) const {
        const auto t = text(section, key);
        return t ? parse_value(*t) : std::nullopt;
    }
    std::optional<float> simple(std::string_view section, std::string_view key) const {
        const auto t = text(section, key);
        return t ? kestrel::simple(*t) : std::nullopt;
    }
    std::optional<int> integer(std::string_view section, std::string_view key, int minimum = INT_MIN,
                               int maximum = INT_MAX) const {
        const auto t = text(section, key);
        return t ? kestrel::integer(*t, minimum, maximum) : std::nullopt;
    }
    // "0" is false, any other number true.
    std::optional<bool> drapeau(std::string_view section, std::string_view key) const {
        const auto v = reel(section, key);
        if (!v) return std::nullopt;
        return *v != 0.0;
    }
    // A path as files from other systems write it ('\' taken as '/'); none when missing or empty.
    std::optional<fs::path> path(std::string_view section, std::string_view key) const {
        const auto t = text(section, key);
        if (!t || t->empty()) return std::nullopt;
        return fs::path(normalise_path(*t));
    }
    // A value the window reads with 0 for anything missing or not a number.
    int integer_or_zero(std::string_view section, std::string_view key) const {
        return parse_int32(text(section, key).value_or(std::string()));
    }

private:
    const IniDocument& doc_;
};

template <class T, class U>
bool read(const std::optional<U>& value, T& target) {
    if (!value) return false;
    target = static_cast<T>(*value);
    return true;
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The same file: the same path once normalised, or two names of one existing file.
bool same_file(const fs::path& a, const fs::path& b) {
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    if (a.lexically_normal() == b.lexically_normal()) return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// A slider takes a position within its range only (a slider cannot show another one).
bool set_slider(SliderRange& c, int position) {
    if (position < c.min || position > c.max) return false;
    c.value = position;
    return true;
}

// The clearance check's settings. Unlike the other values, one the project holds but that is not
// valid is named in the log (kind 2): dropped in silence, it would leave the user believing in a
// check that does not run. The setting is a distance of 0 to kMaxClearanceSetting mm; the
// continuous mode a flag, any number but 0 setting it.
void restore_clearance_settings(AppState& app, const Reading& l) {
    if (const std::optional<std::string> t = l.text(kKestrel, kCleDistanceApproche)) {
        const std::optional<double> v = parse_value(*t);
        if (v && *v >= 0.0 && *v <= kMaxClearanceSetting)
            app.collision.clearance_setting = *v + 0.0;  // -0 as 0
        else
            Ecrire_Journal(app, Format_Catalogue(app, 8769, kCleDistanceApproche, *t, kMaxClearanceSetting),
                           LogKind::Warning);
    }
    if (const std::optional<std::string> t = l.text(kKestrel, kCleCollisionContinue)) {
        if (const std::optional<double> v = parse_value(*t))
            app.collision.continuous = *v != 0.0;
        else
            Ecrire_Journal(app, Format_Catalogue(app, 8770, kCleCollisionContinue, *t), LogKind::Warning);
    }
}

// Runs restore step `number`; an operation that fails ends that step only, and the log says which
// step and why (kind 2).
template <class F>
void etape(AppState& app, int number, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Ecrire_Journal(app, MyLoadResString(app, 8012) + std::to_string(number) + MyLoadResString(app, 8013) + e.what(),
                       LogKind::Warning);
    }
}

}  // namespace

bool Sauver_Projet(const AppState& app, const fs::path& file_path, const WindowLayout& disposition) {
    try {
        // One read of the existing file, every key updated in place, one atomic write. A file that
        // exists but cannot be read is left alone.
        std::optional<IniDocument> doc = IniDocument::load_for_update(file_path);
        if (!doc) return false;
        const auto write = [&](std::string_view section, std::string_view key, const std::string& value) {
            doc->set(section, key, value);
        };
        const Definition_Machine& m = app.machine;

        // The machine, its tool and its axis values.
        write(kMachine, "Fichier_Machine", path_text(app.machine_file));
        write(kMachine, "Repertoire", path_text(app.machine_dir));
        write(kMachine, "Ref_Machine", std::to_string(app.current_machine));
        write(kMachine, "Outil_Courant", std::to_string(m.Outil_Courant));
        std::string position;
        const int nb_axes = std::min<int>(m.NB_axe, static_cast<int>(m.Elements.size()) - 1);
        for (int i = 1; i <= nb_axes; ++i) {
            if (i > 1) position += ',';
            position += single_text(m.Elements[static_cast<std::size_t>(i)].Valeur);
        }
        write(kMachine, "Position_Actuelle", position);

        // The view.
        const ViewState& v = app.view;
        write(kKestrel, "Xm", single_text(v.Xm));
        write(kKestrel, "Ym", single_text(v.Ym));
        write(kKestrel, "Zm", single_text(v.Zm));
        write(kKestrel, "Zoom", single_text(v.Zoom));
        write(kKestrel, "PosX", single_text(v.PosX));
        write(kKestrel, "PosY", single_text(v.PosY));
        write(kKestrel, "PosZ", single_text(v.PosZ));
        // For readers of the file only: the tool again, and the machine's drawing opacity.
        write(kKestrel, "Outil", std::to_string(m.Outil_Courant));
        write(kKestrel, "Transparence", single_text(v.Alpha_Global));

        // The switches and the sliders.
        write(kKestrel, "Grille", flag_text(v.show_frame));
        write(kKestrel, "Collision", flag_text(app.collision.Test_Collision_Actif));
        write(kKestrel, kCleDistanceApproche, double_text(app.collision.clearance_setting));
        write(kKestrel, kCleCollisionContinue, flag_text(app.collision.continuous));
        write(kKestrel, "Voir_Parcours", flag_text(app.program_state.Voir_Parcours));
        write(kKestrel, "RTCP", flag_text(app.kinematics.RTCP));
        write(kKestrel, "VisuExacte", flag_text(app.program_state.VisuExacte));
        write(kKestrel, "VisuManuel", flag_text(app.program_state.VisuManuel));
        write(kKestrel, "PieceVisible", flag_text(v.PieceVisible));
        write(kKestrel, "Increment", integer_text(app.axis_panel.step_slider.value));
        write(kKestrel, "Mandrin", integer_text(app.axis_panel.Mandrin.value));

        // Both origins.
        const Piece& workpiece = app.workpiece;
        write(kKestrel, "AxeOrigineX", double_text(workpiece.Origine_Piece.X));
        write(kKestrel, "AxeOrigineY", double_text(workpiece.Origine_Piece.Y));
        write(kKestrel, "AxeOrigineZ", double_text(workpiece.Origine_Piece.Z));
        write(kKestrel, "AxeRotation", single_text(workpiece.Valeur));
        const Repere_Programme& r = app.program_state.Origine_Programme;
        write(kKestrel, "ParcoursOrigineX", double_text(r.origin.X));
        write(kKestrel, "ParcoursOrigineY", double_text(r.origin.Y));
        write(kKestrel, "ParcoursOrigineZ", double_text(r.origin.Z));
        write(kKestrel, "RotationParcours", double_text(r.angle_deg));

        // The workpiece and the program.
        write(kPiece, "Fichier_Piece", path_text(workpiece.file_path));
        write(kPiece, "Couleur_Piece_Rouge", single_text(workpiece.Couleur.R));
        write(kPiece, "Couleur_Piece_Vert", single_text(workpiece.Couleur.G));
        write(kPiece, "Couleur_Piece_Bleu", single_text(workpiece.Couleur.B));
        write(kPiece, "Transparence_Piece", std::to_string(workpiece.Transparence));
        write(kIso, "Fichier_Iso", path_text(app.program_file));

        // The window's layout.
        write(kKestrel, "resize_shape_H", std::to_string(disposition.resize_shape_H));
        write(kKestrel, "resize_shape_H2", std::to_string(disposition.resize_shape_H2));
        write(kKestrel, "resize_shape_V", std::to_string(disposition.resize_shape_V));
        write(kKestrel, "WindowState", std::to_string(disposition.WindowState));

        // The lights.
        const Eclairage& e = app.machine_settings.lights;
        write(kLumieres, kCleDefinitionLumieres, std::to_string(e.DefinitionLumieres));
        for (int n = 1; n <= 2; ++n)
            for (int k = 0; k < 4; ++k)
                write(kLumieres, light_key(k, n), triplet_text(parametre(e.Lumieres[static_cast<std::size_t>(n)], k)));

        doc->save(file_path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

ProjectLoadResult Charger_Projet(AppState& app, const fs::path& file_path) {
    ProjectLoadResult result;

    // A file that cannot be read restores nothing: it is not a project.
    if (!is_file(file_path)) return result;
    IniDocument doc;
    try {
        doc = IniDocument::parse(read_text_file(file_path, kMaxIniFileBytes));
    } catch (const std::exception&) {
        return result;
    }
    result.loaded = true;
    const Reading l(doc);
    Definition_Machine& m = app.machine;

    // 1. The collision test off while the project comes in; the clearance check and the
    // continuous mode off unless the project sets them (projects older than both do not).
    app.collision.Test_Collision_Actif = false;
    app.collision.clearance_setting = 0.0;
    app.collision.continuous = false;

    // 2. The window's layout, for the window to apply.
    etape(app, 2, [&] {
        WindowLayout& d = result.layout;
        d.resize_shape_V = l.integer_or_zero(kKestrel, "resize_shape_V");
        d.resize_shape_H = l.integer_or_zero(kKestrel, "resize_shape_H");
        d.resize_shape_H2 = l.integer_or_zero(kKestrel, "resize_shape_H2");
        d.WindowState = l.integer_or_zero(kKestrel, "WindowState");
        if (d.WindowState < 0 || d.WindowState > 2) d.WindowState = 0;
        result.place_splitters = static_cast<long long>(d.resize_shape_H) + d.resize_shape_H2 + d.resize_shape_V > 0;
    });

    // 3. The machine, when the project names another definition file that exists.
    etape(app, 3, [&] {
        const std::optional<fs::path> f = l.path(kMachine, "Fichier_Machine");
        if (!f || same_file(*f, app.machine_file) || !is_file(*f)) return;
        const fs::path folder = l.path(kMachine, "Repertoire").value_or(f->parent_path());
        clear_log(app);
        const int number = l.integer(kMachine, "Ref_Machine", 0, INT_MAX).value_or(0);
        result.machine_changed = true;
        Charger_Machine(app, number, folder, *f);
        app.program_state.Voyant = kLampSuccess;
    });

    // 4. The workpiece origin. A workpiece loaded in step 12 is placed there again.
    std::optional<std::pair<Vecteur3D, double>> origine_piece;
    etape(app, 4, [&] {
        Piece& p = app.workpiece;
        Vecteur3D o = p.Origine_Piece;
        double angle = p.Valeur;
        bool lu = read(l.reel(kKestrel, "AxeOrigineX"), o.X);
        lu |= read(l.reel(kKestrel, "AxeOrigineY"), o.Y);
        lu |= read(l.reel(kKestrel, "AxeOrigineZ"), o.Z);
        lu |= read(l.simple(kKestrel, "AxeRotation"), angle);
        if (!lu) return;
        Placer_Piece(app.workpiece_environment(), p, o, angle);
        origine_piece = {{o, angle}};
    });

    // 5. The program origin.
    etape(app, 5, [&] {
        Repere_Programme& r = app.program_state.Origine_Programme;
        Vecteur3D o = r.origin;
        double angle = r.angle_deg;
        bool lu = read(l.reel(kKestrel, "ParcoursOrigineX"), o.X);
        lu |= read(l.reel(kKestrel, "ParcoursOrigineY"), o.Y);
        lu |= read(l.reel(kKestrel, "ParcoursOrigineZ"), o.Z);
        lu |= read(l.reel(kKestrel, "RotationParcours"), angle);
        if (lu) set_program_frame(r, o, angle);
    });

    // 6. The tool in the spindle, through the machine's tool change.
    etape(app, 6, [&] {
        if (const auto tool = l.integer(kMachine, "Outil_Courant", 0, 32767)) Changer_Outil(app, *tool);
    });

    // 7. The axis values, value k to element k; values past the last element are ignored.
    etape(app, 7, [&] {
        const std::optional<std::string> t = l.text(kMachine, "Position_Actuelle");
        if (!t) return;
        const auto values = split_list(*t, ',');
        const std::size_t n = std::min(values.size(), m.Elements.empty() ? 0 : m.Elements.size() - 1);
        bool change = false;
        for (std::size_t k = 1; k <= n; ++k) change |= read(simple(values[k - 1]), m.Elements[k].Valeur);
        if (change) Placer_Elements(m, app.kinematics);
    });

    // 8. The view. A zoom must stay above 0: the view scales by it.
    etape(app, 8, [&] {
        ViewState& v = app.view;
        read(l.simple(kKestrel, "Xm"), v.Xm);
        read(l.simple(kKestrel, "Ym"), v.Ym);
        read(l.simple(kKestrel, "Zm"), v.Zm);
        if (const auto zoom = l.simple(kKestrel, "Zoom"); zoom && *zoom > 0.0f) v.Zoom = *zoom;
        read(l.simple(kKestrel, "PosX"), v.PosX);
        read(l.simple(kKestrel, "PosY"), v.PosY);
        read(l.simple(kKestrel, "PosZ"), v.PosZ);
    });

    // 9. The switches; the window sets the check marks from them.
    etape(app, 9, [&] {
        read(l.drapeau(kKestrel, "Collision"), app.collision.Test_Collision_Actif);
        read(l.drapeau(kKestrel, "Voir_Parcours"), app.program_state.Voir_Parcours);
        read(l.drapeau(kKestrel, "Grille"), app.view.show_frame);
        read(l.drapeau(kKestrel, "RTCP"), app.kinematics.RTCP);
        read(l.drapeau(kKestrel, "VisuExacte"), app.program_state.VisuExacte);
        read(l.drapeau(kKestrel, "VisuManuel"), app.program_state.VisuManuel);
        read(l.drapeau(kKestrel, "PieceVisible"), app.view.PieceVisible);
        restore_clearance_settings(app, l);
    });

    // 10. The step slider (its position is the step length of the next moves) and the chuck slider.
    etape(app, 10, [&] {
        if (const auto step = l.integer(kKestrel, "Increment"))
            if (set_slider(app.axis_panel.step_slider, *step) && *step > 0) app.program_state.simulation_step = *step;
        if (const auto chuck = l.integer(kKestrel, "Mandrin")) set_slider(app.axis_panel.Mandrin, *chuck);
    });

    // 11. The lights: the eight vectors when the project defines them. The scene applies whatever
    // the lights now hold at the redraw.
    etape(app, 11, [&] {
        Eclairage& e = app.machine_settings.lights;
        const auto definition = l.integer(kLumieres, kCleDefinitionLumieres, -32768, 32767);
        if (!definition) return;
        e.DefinitionLumieres = static_cast<std::int16_t>(*definition);
        if (*definition == 0) return;
        for (int n = 1; n <= 2; ++n)
            for (int k = 0; k < 4; ++k) {
                const auto t = l.text(kLumieres, light_key(k, n));
                if (!t) continue;
                const auto composantes = split_list(*t, ',');
                std::array<float, 4>& target = parametre(e.Lumieres[static_cast<std::size_t>(n)], k);
                for (std::size_t c = 0; c < std::min<std::size_t>(composantes.size(), 3); ++c)
                    read(simple(composantes[c]), target[c]);
            }
    });

    // 12. The workpiece, when its file exists and is another one, or the machine changed (the new
    // machine has its own decomposition level and axis).
    etape(app, 12, [&] {
        const std::optional<fs::path> f = l.path(kPiece, "Fichier_Piece");
        if (!f || !is_file(*f)) return;
        Piece& p = app.workpiece;
        if (same_file(*f, p.file_path) && !result.machine_changed) return;
        const auto transparence = l.integer(kPiece, "Transparence_Piece", 0, 100);
        const auto rouge = l.simple(kPiece, "Couleur_Piece_Rouge");
        const auto vert = l.simple(kPiece, "Couleur_Piece_Vert");
        const auto bleu = l.simple(kPiece, "Couleur_Piece_Bleu");
        if (!Load_Piece(app.workpiece_environment(), p, *f, app.program_state.Origine_Programme)) return;
        result.Piece_Chargee = true;
        // A load places the workpiece at the program origin; the project keeps its own origin.
        if (origine_piece) Placer_Piece(app.workpiece_environment(), p, origine_piece->first, origine_piece->second);
        const auto composante = [](const std::optional<float>& c, float& target) {
            if (c) target = std::clamp(*c, 0.0f, 1.0f);
        };
        composante(rouge, p.Couleur.R);
        composante(vert, p.Couleur.G);
        composante(bleu, p.Couleur.B);
        read(transparence, p.Transparence);
    });

    // 13. The NC program, when its file exists.
    etape(app, 13, [&] {
        const std::optional<fs::path> f = l.path(kIso, "Fichier_Iso");
        if (f && is_file(*f)) result.program_loaded = Load_ISO(app, *f);
    });

    // 14. The view shows the restored state.
    app.ui().redraw();
    return result;
}

}  // namespace kestrel
