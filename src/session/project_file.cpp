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

#include "session/app_state.h"
#include "base/catalogue.h"
#include "base/file_io.h"
#include "base/ini_file.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/file_values.h"
#include "geometry/rounding.h"
#include "base/file_paths.h"
#include "simulation/charger_machine.h"
#include "collision/piece.h"
#include "machine/kinematics.h"
#include "simulation/driver.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMachine = "Machine";
constexpr std::string_view kKestrel = "Kestrel";
constexpr std::string_view kPiece = "Piece";
constexpr std::string_view kIso = "Iso";
constexpr std::string_view kLumieres = "COULEUR_OPENGL";
constexpr std::string_view kCleDefinitionLumieres = "DéfinitionLumières";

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

std::string cle_lumiere(int k, int n) { return "aflLight" + std::string(kParametresLumiere[k]) + std::to_string(n); }

// --- Writing -----------------------------------------------------------------------------------

std::string texte_drapeau(bool b) { return b ? "1" : "0"; }

// A slider position: the nearest integer (0 for a value that is not finite).
std::string texte_entier(double v) {
    if (!std::isfinite(v)) return "0";
    return std::to_string(static_cast<long long>(std::llround(std::clamp(v, double{INT_MIN}, double{INT_MAX}))));
}

std::string texte_triplet(const std::array<float, 4>& v) {
    return single_text(v[0]) + "," + single_text(v[1]) + "," + single_text(v[2]);
}

std::string texte_chemin(const fs::path& p) { return p.generic_string(); }

// --- Reading -----------------------------------------------------------------------------------

// A value that starts with a number (after blanks), by the leading-number rule; none for text that
// starts with no number, and for a number too large for a double.
std::optional<double> nombre(std::string_view texte) {
    const std::size_t debut = texte.find_first_not_of(" \t");
    if (debut == std::string_view::npos) return std::nullopt;
    texte.remove_prefix(debut);
    if (number_length(texte) == 0) return std::nullopt;
    const double v = parse_number(texte);
    if (!std::isfinite(v) || std::fabs(v) >= DBL_MAX) return std::nullopt;
    return v;
}

std::optional<float> simple(std::string_view texte) {
    const std::optional<double> v = nombre(texte);
    if (!v || std::fabs(*v) > FLT_MAX) return std::nullopt;
    return static_cast<float>(*v);
}

// An integer field: the number to the nearest integer (halves to the even one), when it lies
// within mini..maxi.
std::optional<int> entier(std::string_view texte, int mini, int maxi) {
    const std::optional<double> v = nombre(texte);
    if (!v) return std::nullopt;
    const double n = round_half_even(*v);
    if (n < mini || n > maxi) return std::nullopt;
    return static_cast<int>(n);
}

// Typed reads of the parsed project.
class Lecture {
public:
    explicit Lecture(const IniDocument& doc) : doc_(doc) {}

    std::optional<std::string> texte(std::string_view section, std::string_view cle) const {
        return doc_.get(section, cle);
    }
    std::optional<double> reel(std::string_view section, std::string_view cle) const {
        const auto t = texte(section, cle);
        return t ? nombre(*t) : std::nullopt;
    }
    std::optional<float> simple(std::string_view section, std::string_view cle) const {
        const auto t = texte(section, cle);
        return t ? kestrel::simple(*t) : std::nullopt;
    }
    std::optional<int> entier(std::string_view section, std::string_view cle, int mini = INT_MIN,
                              int maxi = INT_MAX) const {
        const auto t = texte(section, cle);
        return t ? kestrel::entier(*t, mini, maxi) : std::nullopt;
    }
    // "0" is false, any other number true.
    std::optional<bool> drapeau(std::string_view section, std::string_view cle) const {
        const auto v = reel(section, cle);
        if (!v) return std::nullopt;
        return *v != 0.0;
    }
    // A path as files from other systems write it ('\' taken as '/'); none when missing or empty.
    std::optional<fs::path> chemin(std::string_view section, std::string_view cle) const {
        const auto t = texte(section, cle);
        if (!t || t->empty()) return std::nullopt;
        return fs::path(normalise_path(*t));
    }
    // A value the window reads with 0 for anything missing or not a number.
    int entier_ou_zero(std::string_view section, std::string_view cle) const {
        return parse_int32(texte(section, cle).value_or(std::string()));
    }

private:
    const IniDocument& doc_;
};

template <class T, class U>
bool lire(const std::optional<U>& valeur, T& cible) {
    if (!valeur) return false;
    cible = static_cast<T>(*valeur);
    return true;
}

bool est_fichier(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The same file: the same path once normalised, or two names of one existing file.
bool meme_fichier(const fs::path& a, const fs::path& b) {
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    if (a.lexically_normal() == b.lexically_normal()) return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// A slider takes a position within its range only (a slider cannot show another one).
bool poser_curseur(SliderRange& c, int position) {
    if (position < c.min || position > c.max) return false;
    c.value = position;
    return true;
}

// Runs restore step `numero`; an operation that fails ends that step only, and the log says which
// step and why (kind 2).
template <class F>
void etape(AppState& app, int numero, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Ecrire_Journal(app, MyLoadResString(app, 8012) + std::to_string(numero) + MyLoadResString(app, 8013) + e.what(),
                       LogKind::Warning);
    }
}

}  // namespace

bool Sauver_Projet(const AppState& app, const fs::path& fichier, const WindowLayout& disposition) {
    try {
        // One read of the existing file, every key updated in place, one atomic write. A file that
        // exists but cannot be read is left alone.
        std::optional<IniDocument> doc = IniDocument::load_for_update(fichier);
        if (!doc) return false;
        const auto ecrire = [&](std::string_view section, std::string_view cle, const std::string& valeur) {
            doc->set(section, cle, valeur);
        };
        const Definition_Machine& m = app.machine;

        // The machine, its tool and its axis values.
        ecrire(kMachine, "Fichier_Machine", texte_chemin(app.machine_file));
        ecrire(kMachine, "Repertoire", texte_chemin(app.machine_dir));
        ecrire(kMachine, "Ref_Machine", std::to_string(app.current_machine));
        ecrire(kMachine, "Outil_Courant", std::to_string(m.Outil_Courant));
        std::string position;
        const int nb_axes = std::min<int>(m.NB_axe, static_cast<int>(m.Elements.size()) - 1);
        for (int i = 1; i <= nb_axes; ++i) {
            if (i > 1) position += ',';
            position += single_text(m.Elements[static_cast<std::size_t>(i)].Valeur);
        }
        ecrire(kMachine, "Position_Actuelle", position);

        // The view.
        const ViewState& v = app.view;
        ecrire(kKestrel, "Xm", single_text(v.Xm));
        ecrire(kKestrel, "Ym", single_text(v.Ym));
        ecrire(kKestrel, "Zm", single_text(v.Zm));
        ecrire(kKestrel, "Zoom", single_text(v.Zoom));
        ecrire(kKestrel, "PosX", single_text(v.PosX));
        ecrire(kKestrel, "PosY", single_text(v.PosY));
        ecrire(kKestrel, "PosZ", single_text(v.PosZ));
        // For readers of the file only: the tool again, and the machine's drawing opacity.
        ecrire(kKestrel, "Outil", std::to_string(m.Outil_Courant));
        ecrire(kKestrel, "Transparence", single_text(v.Alpha_Global));

        // The switches and the sliders.
        ecrire(kKestrel, "Grille", texte_drapeau(v.show_frame));
        ecrire(kKestrel, "Collision", texte_drapeau(app.collision.Test_Collision_Actif));
        ecrire(kKestrel, "Voir_Parcours", texte_drapeau(app.program_state.Voir_Parcours));
        ecrire(kKestrel, "RTCP", texte_drapeau(app.kinematics.RTCP));
        ecrire(kKestrel, "VisuExacte", texte_drapeau(app.program_state.VisuExacte));
        ecrire(kKestrel, "VisuManuel", texte_drapeau(app.program_state.VisuManuel));
        ecrire(kKestrel, "PieceVisible", texte_drapeau(v.PieceVisible));
        ecrire(kKestrel, "Increment", texte_entier(app.axis_panel.step_slider.value));
        ecrire(kKestrel, "Mandrin", texte_entier(app.axis_panel.Mandrin.value));

        // Both origins.
        const Piece& piece = app.workpiece;
        ecrire(kKestrel, "AxeOrigineX", double_text(piece.Origine_Piece.X));
        ecrire(kKestrel, "AxeOrigineY", double_text(piece.Origine_Piece.Y));
        ecrire(kKestrel, "AxeOrigineZ", double_text(piece.Origine_Piece.Z));
        ecrire(kKestrel, "AxeRotation", single_text(piece.Valeur));
        const Repere_Programme& r = app.program_state.Origine_Programme;
        ecrire(kKestrel, "ParcoursOrigineX", double_text(r.origin.X));
        ecrire(kKestrel, "ParcoursOrigineY", double_text(r.origin.Y));
        ecrire(kKestrel, "ParcoursOrigineZ", double_text(r.origin.Z));
        ecrire(kKestrel, "RotationParcours", double_text(r.angle_deg));

        // The workpiece and the program.
        ecrire(kPiece, "Fichier_Piece", texte_chemin(piece.file_path));
        ecrire(kPiece, "Couleur_Piece_Rouge", single_text(piece.Couleur.R));
        ecrire(kPiece, "Couleur_Piece_Vert", single_text(piece.Couleur.G));
        ecrire(kPiece, "Couleur_Piece_Bleu", single_text(piece.Couleur.B));
        ecrire(kPiece, "Transparence_Piece", std::to_string(piece.Transparence));
        ecrire(kIso, "Fichier_Iso", texte_chemin(app.program_file));

        // The window's layout.
        ecrire(kKestrel, "resize_shape_H", std::to_string(disposition.resize_shape_H));
        ecrire(kKestrel, "resize_shape_H2", std::to_string(disposition.resize_shape_H2));
        ecrire(kKestrel, "resize_shape_V", std::to_string(disposition.resize_shape_V));
        ecrire(kKestrel, "WindowState", std::to_string(disposition.WindowState));

        // The lights.
        const Eclairage& e = app.machine_settings.lights;
        ecrire(kLumieres, kCleDefinitionLumieres, std::to_string(e.DefinitionLumieres));
        for (int n = 1; n <= 2; ++n)
            for (int k = 0; k < 4; ++k)
                ecrire(kLumieres, cle_lumiere(k, n),
                       texte_triplet(parametre(e.Lumieres[static_cast<std::size_t>(n)], k)));

        doc->save(fichier);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

ProjectLoadResult Charger_Projet(AppState& app, const fs::path& fichier) {
    ProjectLoadResult resultat;

    // A file that cannot be read restores nothing: it is not a project.
    if (!est_fichier(fichier)) return resultat;
    IniDocument doc;
    try {
        doc = IniDocument::parse(read_text_file(fichier, kMaxIniFileBytes));
    } catch (const std::exception&) {
        return resultat;
    }
    resultat.loaded = true;
    const Lecture l(doc);
    Definition_Machine& m = app.machine;

    // 1. The collision test off while the project comes in.
    app.collision.Test_Collision_Actif = false;

    // 2. The window's layout, for the window to apply.
    etape(app, 2, [&] {
        WindowLayout& d = resultat.layout;
        d.resize_shape_V = l.entier_ou_zero(kKestrel, "resize_shape_V");
        d.resize_shape_H = l.entier_ou_zero(kKestrel, "resize_shape_H");
        d.resize_shape_H2 = l.entier_ou_zero(kKestrel, "resize_shape_H2");
        d.WindowState = l.entier_ou_zero(kKestrel, "WindowState");
        if (d.WindowState < 0 || d.WindowState > 2) d.WindowState = 0;
        resultat.place_splitters =
            static_cast<long long>(d.resize_shape_H) + d.resize_shape_H2 + d.resize_shape_V > 0;
    });

    // 3. The machine, when the project names another definition file that exists.
    etape(app, 3, [&] {
        const std::optional<fs::path> f = l.chemin(kMachine, "Fichier_Machine");
        if (!f || meme_fichier(*f, app.machine_file) || !est_fichier(*f)) return;
        const fs::path dossier = l.chemin(kMachine, "Repertoire").value_or(f->parent_path());
        clear_log(app);
        const int numero = l.entier(kMachine, "Ref_Machine", 0, INT_MAX).value_or(0);
        resultat.machine_changed = true;
        Charger_Machine(app, numero, dossier, *f);
        app.program_state.Voyant = kLampSuccess;
    });

    // 4. The workpiece origin. A workpiece loaded in step 12 is placed there again.
    std::optional<std::pair<Vecteur3D, double>> origine_piece;
    etape(app, 4, [&] {
        Piece& p = app.workpiece;
        Vecteur3D o = p.Origine_Piece;
        double angle = p.Valeur;
        bool lu = lire(l.reel(kKestrel, "AxeOrigineX"), o.X);
        lu |= lire(l.reel(kKestrel, "AxeOrigineY"), o.Y);
        lu |= lire(l.reel(kKestrel, "AxeOrigineZ"), o.Z);
        lu |= lire(l.simple(kKestrel, "AxeRotation"), angle);
        if (!lu) return;
        Placer_Piece(app.workpiece_environment(), p, o, angle);
        origine_piece = {{o, angle}};
    });

    // 5. The program origin.
    etape(app, 5, [&] {
        Repere_Programme& r = app.program_state.Origine_Programme;
        Vecteur3D o = r.origin;
        double angle = r.angle_deg;
        bool lu = lire(l.reel(kKestrel, "ParcoursOrigineX"), o.X);
        lu |= lire(l.reel(kKestrel, "ParcoursOrigineY"), o.Y);
        lu |= lire(l.reel(kKestrel, "ParcoursOrigineZ"), o.Z);
        lu |= lire(l.reel(kKestrel, "RotationParcours"), angle);
        if (lu) set_program_frame(r, o, angle);
    });

    // 6. The tool in the spindle, through the machine's tool change.
    etape(app, 6, [&] {
        if (const auto outil = l.entier(kMachine, "Outil_Courant", 0, 32767)) Changer_Outil(app, *outil);
    });

    // 7. The axis values, value k to element k; values past the last element are ignored.
    etape(app, 7, [&] {
        const std::optional<std::string> t = l.texte(kMachine, "Position_Actuelle");
        if (!t) return;
        const auto valeurs = split_list(*t, ',');
        const std::size_t n = std::min(valeurs.size(), m.Elements.empty() ? 0 : m.Elements.size() - 1);
        bool change = false;
        for (std::size_t k = 1; k <= n; ++k) change |= lire(simple(valeurs[k - 1]), m.Elements[k].Valeur);
        if (change) Placer_Elements(m, app.kinematics);
    });

    // 8. The view. A zoom must stay above 0: the view scales by it.
    etape(app, 8, [&] {
        ViewState& v = app.view;
        lire(l.simple(kKestrel, "Xm"), v.Xm);
        lire(l.simple(kKestrel, "Ym"), v.Ym);
        lire(l.simple(kKestrel, "Zm"), v.Zm);
        if (const auto zoom = l.simple(kKestrel, "Zoom"); zoom && *zoom > 0.0f) v.Zoom = *zoom;
        lire(l.simple(kKestrel, "PosX"), v.PosX);
        lire(l.simple(kKestrel, "PosY"), v.PosY);
        lire(l.simple(kKestrel, "PosZ"), v.PosZ);
    });

    // 9. The switches; the window sets the check marks from them.
    etape(app, 9, [&] {
        lire(l.drapeau(kKestrel, "Collision"), app.collision.Test_Collision_Actif);
        lire(l.drapeau(kKestrel, "Voir_Parcours"), app.program_state.Voir_Parcours);
        lire(l.drapeau(kKestrel, "Grille"), app.view.show_frame);
        lire(l.drapeau(kKestrel, "RTCP"), app.kinematics.RTCP);
        lire(l.drapeau(kKestrel, "VisuExacte"), app.program_state.VisuExacte);
        lire(l.drapeau(kKestrel, "VisuManuel"), app.program_state.VisuManuel);
        lire(l.drapeau(kKestrel, "PieceVisible"), app.view.PieceVisible);
    });

    // 10. The step slider (its position is the step length of the next moves) and the chuck slider.
    etape(app, 10, [&] {
        if (const auto pas = l.entier(kKestrel, "Increment"))
            if (poser_curseur(app.axis_panel.step_slider, *pas) && *pas > 0) app.program_state.simulation_step = *pas;
        if (const auto mandrin = l.entier(kKestrel, "Mandrin")) poser_curseur(app.axis_panel.Mandrin, *mandrin);
    });

    // 11. The lights: the eight vectors when the project defines them. The scene applies whatever
    // the lights now hold at the redraw.
    etape(app, 11, [&] {
        Eclairage& e = app.machine_settings.lights;
        const auto definition = l.entier(kLumieres, kCleDefinitionLumieres, -32768, 32767);
        if (!definition) return;
        e.DefinitionLumieres = static_cast<std::int16_t>(*definition);
        if (*definition == 0) return;
        for (int n = 1; n <= 2; ++n)
            for (int k = 0; k < 4; ++k) {
                const auto t = l.texte(kLumieres, cle_lumiere(k, n));
                if (!t) continue;
                const auto composantes = split_list(*t, ',');
                std::array<float, 4>& cible = parametre(e.Lumieres[static_cast<std::size_t>(n)], k);
                for (std::size_t c = 0; c < std::min<std::size_t>(composantes.size(), 3); ++c)
                    lire(simple(composantes[c]), cible[c]);
            }
    });

    // 12. The workpiece, when its file exists and is another one, or the machine changed (the new
    // machine has its own decomposition level and axis).
    etape(app, 12, [&] {
        const std::optional<fs::path> f = l.chemin(kPiece, "Fichier_Piece");
        if (!f || !est_fichier(*f)) return;
        Piece& p = app.workpiece;
        if (meme_fichier(*f, p.file_path) && !resultat.machine_changed) return;
        const auto transparence = l.entier(kPiece, "Transparence_Piece", 0, 100);
        const auto rouge = l.simple(kPiece, "Couleur_Piece_Rouge");
        const auto vert = l.simple(kPiece, "Couleur_Piece_Vert");
        const auto bleu = l.simple(kPiece, "Couleur_Piece_Bleu");
        if (!Load_Piece(app.workpiece_environment(), p, *f, app.program_state.Origine_Programme)) return;
        resultat.Piece_Chargee = true;
        // A load places the workpiece at the program origin; the project keeps its own origin.
        if (origine_piece) Placer_Piece(app.workpiece_environment(), p, origine_piece->first, origine_piece->second);
        const auto composante = [](const std::optional<float>& c, float& cible) {
            if (c) cible = std::clamp(*c, 0.0f, 1.0f);
        };
        composante(rouge, p.Couleur.R);
        composante(vert, p.Couleur.G);
        composante(bleu, p.Couleur.B);
        lire(transparence, p.Transparence);
    });

    // 13. The NC program, when its file exists.
    etape(app, 13, [&] {
        const std::optional<fs::path> f = l.chemin(kIso, "Fichier_Iso");
        if (f && est_fichier(*f)) resultat.program_loaded = Load_ISO(app, *f);
    });

    // 14. The view shows the restored state.
    app.ui().redraw();
    return resultat;
}

}  // namespace kestrel
