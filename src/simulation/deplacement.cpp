#include "simulation/deplacement.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "base/catalogue.h"
#include "base/error_box.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "collision/controle_collision.h"
#include "collision/swept_test.h"
#include "geometry/angle_constants.h"
#include "machine/kinematics.h"
#include "nc/block_reader.h"
#include "simulation/block_target.h"
#include "simulation/collision_pair.h"
#include "simulation/simulation_state.h"

namespace kestrel {

namespace {

constexpr std::string_view kModule = "Déplacement";
// The arc tolerance when the setting gives none, mm.
constexpr double kToleranceDefaut = 0.05;
// The angular step when the tolerance formula rounds to 0 degrees.
constexpr double kPasAngulaireMini = 0.1;

// --- Interpolation in program coordinates ---

// The straight way from a start to a target, X..W.
struct StraightPath {
    Position_Programme p0, p1;
    Position_Auxiliaire a0, a1;

    // The point at the fraction t of the way (t = 1: the target itself).
    void point(double t, Position_Programme& p, Position_Auxiliaire& a) const {
        if (t >= 1.0) {
            p = p1;
            a = a1;
            return;
        }
        p.X = p0.X + t * (p1.X - p0.X);
        p.Y = p0.Y + t * (p1.Y - p0.Y);
        p.Z = p0.Z + t * (p1.Z - p0.Z);
        p.A = static_cast<float>(p0.A + t * (static_cast<double>(p1.A) - p0.A));
        p.B = static_cast<float>(p0.B + t * (static_cast<double>(p1.B) - p0.B));
        p.C = static_cast<float>(p0.C + t * (static_cast<double>(p1.C) - p0.C));
        a.U = static_cast<float>(a0.U + t * (static_cast<double>(a1.U) - a0.U));
        a.V = static_cast<float>(a0.V + t * (static_cast<double>(a1.V) - a0.V));
        a.W = static_cast<float>(a0.W + t * (static_cast<double>(a1.W) - a0.W));
    }
};

// --- Movement time ---

// The feed of the current block in mm/min (degrees/min for rotary-only moves).
double feed_mm_min(const SimulationState& app) {
    if (app.block_reader.modal.motion_code == gcode::kRapid) return kRapidFeed;
    const double f = parse_number(app.block_reader.block.F) * app.block_reader.Facteur_Unite;
    return (std::isfinite(f) && f > 0.0) ? f : kRapidFeed;
}

// The length a move counts for its time: the straight length of X Y Z, else the largest rotary
// change in degrees.
double path_length(const Position_Programme& a, const Position_Programme& b) {
    const double l = std::hypot(b.X - a.X, b.Y - a.Y, b.Z - a.Z);
    if (l > 0.0) return l;
    return std::max({std::fabs(static_cast<double>(b.A) - a.A), std::fabs(static_cast<double>(b.B) - a.B),
                     std::fabs(static_cast<double>(b.C) - a.C)});
}

void add_time(SimulationState& app, double len) {
    if (!(len > 0.0) || !std::isfinite(len)) return;
    app.program_state.report.Temps_Deplacement += static_cast<float>(len / feed_mm_min(app) * 60.0);
}

// --- Steps ---

// Places the machine at `v`, runs the collision test when asked and records a path point when
// asked. In the continuous mode (unless `swept` is off) the test covers the whole motion from where
// the machine stood; on a contact found on the way the machine stays placed there.
SweptStep take_step(SimulationState& app, const Valeurs_Axes& v, bool point, const CouleurRVB& colour, bool collisions,
                    bool swept = true) {
    SweptStep r;
    if (collisions && swept && app.collision.continuous) {
        r = test_swept_step(app, app.machine, app.kinematics, app.collision, v);
    } else {
        Placer_Elements(app.machine, v, app.kinematics);
        r.collision = collisions && Tester_Collisions(app, app.machine, app.kinematics, app.collision);
    }
    if (point) record_path_point(app, colour);
    return r;
}

// The point at the fraction t of the chord from `a` to `b`.
Position_Programme between(const Position_Programme& a, const Position_Programme& b, double t) {
    const auto f = [t](float x, float y) { return static_cast<float>(x + t * (static_cast<double>(y) - x)); };
    return {a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y), a.Z + t * (b.Z - a.Z), f(a.A, b.A), f(a.B, b.B), f(a.C, b.C)};
}

// The collision's log line names the two solids that met.
void report_collision(SimulationState& app) {
    const std::optional<CollisionPair> pair = last_collision_pair(app);
    Ecrire_Journal(app, MyLoadResString(app, 1616) + (pair ? pair_log_suffix(app, *pair) : std::string()),
                   LogKind::Error);
    app.program_state.Voyant = kLampFailure;
}

// A move collided at `t1` along its path (`trajet.point(t, p, a)`, which reaches the target at
// `end`), clear at `t0`: the first contact, by halving [t0, t1] until it is shorter than
// kContactPrecision along every axis. Nothing is drawn or recorded meanwhile; the machine is placed
// and tested again at `t1` at the end, so that the state the step left (its placement, its red
// solids, its pair) is the step's.
template <class Path>
FirstContact first_contact(SimulationState& app, const Path& trajet, const Valeurs_Axes& at_t1, double t0, double t1,
                           double end = 1.0) {
    Definition_Machine& m = app.machine;
    FirstContact c;
    // The point and the axis values at the fraction t of the way, into c.
    const auto at = [&](double t) {
        trajet.point(t, c.position, c.auxiliary);
        c.axes = Calculer_Axes(m, app.kinematics, app.program_state.Origine_Programme, c.position, c.auxiliary);
    };
    at(t0);
    // The largest axis change per unit of t over [t0, t1].
    double span = 0.0;
    for (std::size_t k = 0; k < at_t1.v.size(); ++k) span = std::max(span, std::abs(at_t1.v[k] - c.axes.v[k]));
    const double rate = t1 > t0 ? span / (t1 - t0) : 0.0;
    for (int i = 0; i < 60 && (t1 - t0) * rate > kContactPrecision; ++i) {
        const double tm = 0.5 * (t0 + t1);
        at(tm);
        Placer_Elements(m, c.axes, app.kinematics);
        if (Tester_Collisions(app, m, app.kinematics, app.collision))
            t1 = tm;
        else
            t0 = tm;
    }
    at(t1);
    if (t1 >= end) c.axes = at_t1;
    Placer_Elements(m, at_t1, app.kinematics);
    Tester_Collisions(app, m, app.kinematics, app.collision);
    return c;
}

// The step count asked for, or computed when the caller asks for it (below 2).
int move_step_count(const SimulationState& app, const Valeurs_Axes& target, std::int16_t& nb_pas) {
    const int n = nb_pas >= 2 ? static_cast<int>(nb_pas) : step_count(app, target, app.program_state.simulation_step);
    nb_pas = static_cast<std::int16_t>(n);
    return n;
}

}  // namespace

void show_axes(SimulationState& app) {
    const Definition_Machine& m = app.machine;
    const double f = (std::isfinite(app.block_reader.Facteur_Unite) && app.block_reader.Facteur_Unite != 0.0)
                         ? app.block_reader.Facteur_Unite
                         : 1.0;
    for (AxisDescription& d : app.axis_panel.Axes) {
        if (d.Element < 0 || d.Element >= static_cast<int>(m.Elements.size())) continue;
        const Element_Machine& e = m.Elements[static_cast<std::size_t>(d.Element)];
        const double v = is_angular_axis(e.Type_axe) ? static_cast<double>(e.Valeur) : e.Valeur / f;
        d.slider.value = std::isfinite(v) ? v : 0.0;
    }
}

namespace {

// After a move: the tool axis the evaluator's names read, and the axis fields. The names
// themselves are refreshed where an expression reads them ("$#" and "$L" lines, G79 conditions),
// not after every move.
void after_move(SimulationState& app) {
    app.block_reader.Axe_Outil = app.kinematics.Axe_Outil;
    show_axes(app);
}

// The X Y Z of the driven point in program coordinates.
void follow_driven_point(const SimulationState& app, Position_Programme& p) {
    const Vecteur3D q = machine_to_program(app.program_state.Origine_Programme, app.kinematics.Point_Pilote);
    p.X = q.X;
    p.Y = q.Y;
    p.Z = q.Z;
}

void clear_machine_coordinates(SimulationState& app) {
    app.kinematics.machine_coordinates = false;
    app.block_reader.modal.machine_coordinates = false;
}

// Clamps the axis values at their limits; each clamped difference is also taken off the
// programmed coordinate of the axis's letter. True when an axis was clamped.
bool clamp_to_travel(const Definition_Machine& m, Valeurs_Axes& v, Position_Programme& p, Position_Auxiliaire& a) {
    bool borne = false;
    for (int i = 1; i <= axis_count(m); ++i) {
        const Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
        const double borne_v = std::clamp(v[i], static_cast<double>(e.Mini_axe), static_cast<double>(e.Maxi_axe));
        if (!(e.Mini_axe <= e.Maxi_axe) || borne_v == v[i]) continue;
        const double ecart = v[i] - borne_v;
        v[i] = borne_v;
        borne = true;
        switch (axis_letter(e)) {
            case 'X': p.X -= ecart; break;
            case 'Y': p.Y -= ecart; break;
            case 'Z': p.Z -= ecart; break;
            case 'A': p.A = static_cast<float>(p.A - ecart); break;
            case 'B': p.B = static_cast<float>(p.B - ecart); break;
            case 'C': p.C = static_cast<float>(p.C - ecart); break;
            case 'U': a.U = static_cast<float>(a.U - ecart); break;
            case 'V': a.V = static_cast<float>(a.V - ecart); break;
            case 'W': a.W = static_cast<float>(a.W - ecart); break;
            default: break;
        }
    }
    return borne;
}

// The end of every move: one turn of the window system.
int terminer(SimulationState& app, int result) {
    app.ui().yield();
    return result;
}

// --- Arcs ---

// The axis of a plane code: 17 Z, 18 Y, 19 X, negative codes the reversed axis; other codes 17.
Vecteur3D plane_axis(int plan) {
    switch (plan) {
        case -gcode::kPlaneXY: return {0, 0, -1};
        case gcode::kPlaneZX: return {0, 1, 0};
        case -gcode::kPlaneZX: return {0, -1, 0};
        case gcode::kPlaneYZ: return {1, 0, 0};
        case -gcode::kPlaneYZ: return {-1, 0, 0};
        default: return {0, 0, 1};
    }
}

bool fini(const Vecteur3D& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

Vecteur3D xyz(const Position_Programme& p) { return {p.X, p.Y, p.Z}; }

void arc_error(SimulationState& app, int number, std::string_view description) {
    show_error_box(app, ProcedureKind::Subroutine, "Execute_Deplacement_Circulaire", kModule, number, description);
}

}  // namespace

// --- Public ---

bool is_angular_axis(int type) {
    return type == kAxisRotary || type == kAxisRotaryRollOver || type == kAxisRotaryModulo || type == kAxisAuxRotary;
}

CouleurRVB path_colour(const SimulationState& app, LineColourClass classe) {
    return unpack_colour(class_colour(app.machine_settings, classe));
}

void record_path_point(SimulationState& app, const CouleurRVB& colour) {
    ProgramState& p = app.program_state;
    if (p.Parcours_Outil.size() >= p.record_limits.path_points) {
        if (p.path_points_dropped++ == 0)
            Ecrire_Journal(app, MyLoadResString(app, 8004) + std::to_string(p.record_limits.path_points),
                           LogKind::Warning);
        return;
    }
    p.Parcours_Outil.push_back({app.kinematics.Point_Pilote, colour});
    if (p.show_tip_path && p.Parcours_Bout_Outil.size() < p.record_limits.path_points)
        p.Parcours_Bout_Outil.push_back({app.kinematics.Bout_Outil, colour});
}

int step_count(const SimulationState& app, const Valeurs_Axes& target, double step) {
    if (!(step > 0.0) || !std::isfinite(step)) step = 1.0;
    const Definition_Machine& m = app.machine;
    double largest = 0.0;
    for (int a = 1; a <= axis_count(m); ++a) {
        const double d = std::fabs(target[a] - m.Elements[static_cast<std::size_t>(a)].Valeur) / step;
        if (std::isnan(d)) continue;
        largest = std::max(largest, std::nearbyint(std::min(d, static_cast<double>(kMaxSteps))));
    }
    return std::clamp(static_cast<int>(largest), 2, kMaxSteps);
}

bool within_travel(SimulationState& app, const Valeurs_Axes& v) {
    const Definition_Machine& m = app.machine;
    for (int a = 1; a <= axis_count(m); ++a) {
        const Element_Machine& e = m.Elements[static_cast<std::size_t>(a)];
        const float value = static_cast<float>(v[a]);
        if (!(value < e.Mini_axe || value > e.Maxi_axe)) continue;
        Ecrire_Journal(app, MyLoadResString(app, 1610) + " " + std::to_string(a) + MyLoadResString(app, 1611),
                       LogKind::Error);
        Ecrire_Journal(app,
                       MyLoadResString(app, 1612) + " " + e.Nom + MyLoadResString(app, 1613) + " " +
                           format_general(e.Mini_axe, 7) + MyLoadResString(app, 1614) + " " +
                           format_general(e.Maxi_axe, 7),
                       LogKind::Normal);
        Ecrire_Journal(app, MyLoadResString(app, 1615) + " " + format_mask(v[a], "# ###.###"), LogKind::Normal);
        return false;
    }
    return true;
}

int Deplacement_Lineaire(SimulationState& app, Position_Programme& target, Position_Auxiliaire& aux, bool repaint,
                         bool test_collisions, std::int16_t& nb_pas, bool parcours_exact, const CouleurRVB& colour,
                         int mode_course) {
    Effacer_Collision(app, app.collision);
    Definition_Machine& m = app.machine;
    ProgramState& prog = app.program_state;

    // 1. The target axis values.
    Valeurs_Axes v_cible = Calculer_Axes(m, app.kinematics, prog.Origine_Programme, target, aux);

    // 2. Travel limits.
    int result = kMoveDone;
    if (mode_course == kTravelChecked) {
        if (!within_travel(app, v_cible)) {
            if (prog.Voir_Parcours) record_path_point(app, colour);
            if (repaint) app.ui().redraw();
            return terminer(app, kMoveLimit);
        }
    } else if (mode_course == kTravelClamped) {
        if (clamp_to_travel(m, v_cible, target, aux)) result = kMoveLimit;
    }

    // 3. The steps; the last one takes the target axis values themselves.
    const StraightPath trajet{prog.position, target, prog.auxiliary, aux};
    const int n = move_step_count(app, v_cible, nb_pas);
    const bool point = parcours_exact && prog.Voir_Parcours;
    Position_Programme p = trajet.p0;
    Position_Auxiliaire a = trajet.a0;
    prog.last_contact.reset();
    Valeurs_Axes v, before = current_axis_values(m);
    for (int j = 1; j <= n; ++j) {
        // The last step takes the target axis values themselves.
        if (j == n) {
            p = target;
            a = aux;
        } else {
            trajet.point(static_cast<double>(j) / n, p, a);
            v = Calculer_Axes(m, app.kinematics, prog.Origine_Programme, p, a);
        }
        const Valeurs_Axes& axes = j == n ? v_cible : v;
        const SweptStep step = take_step(app, axes, point, colour, test_collisions);
        if (step.collision) {
            // A contact the continuous mode found on the way ends the move there.
            const double t1 = (j - 1 + step.at) / n;
            if (step.at < 1.0) trajet.point(t1, p, a);
            prog.last_contact =
                first_contact(app, trajet, axes_between(before, axes, step.at), static_cast<double>(j - 1) / n, t1);
            report_collision(app);
            result = kMoveCollision;
            break;
        }
        before = axes;
        if (repaint) app.ui().redraw();
    }

    // 4. Where the move ended (with RTCP on, the driven point).
    add_time(app, path_length(trajet.p0, p));
    if (app.kinematics.RTCP) follow_driven_point(app, p);
    prog.position = p;
    prog.auxiliary = a;
    target = p;
    aux = a;
    after_move(app);

    // 5. The end point of the path, and the view.
    if (prog.Voir_Parcours) record_path_point(app, colour);
    if (repaint) app.ui().redraw();
    return terminer(app, result);
}

int Deplacement_Machine(SimulationState& app, const Bloc_ISO& block, bool repaint, bool test_collisions,
                        std::int16_t& nb_pas, bool parcours_exact) {
    Effacer_Collision(app, app.collision);
    Definition_Machine& m = app.machine;
    ProgramState& prog = app.program_state;
    const CouleurRVB colour = path_colour(app, COULEUR_G52);

    // 1. The axis values of the block's words; the others keep theirs.
    app.kinematics.machine_coordinates = true;
    const std::uint16_t mots = block_axis_words(block.present);
    const Valeurs_Axes v_cible =
        Calculer_Axes(m, app.kinematics, prog.Origine_Programme, block.position, block.auxiliary, mots);
    const Valeurs_Axes v_depart = current_axis_values(m);

    // 2. The axis values interpolated.
    const int n = move_step_count(app, v_cible, nb_pas);
    const int nb = axis_count(m);
    int result = kMoveDone;
    double fait = 1.0;
    for (int j = 1; j <= n; ++j) {
        SweptStep step;
        if (j == n) {
            step = take_step(app, v_cible, parcours_exact, colour, test_collisions);
        } else {
            const double t = static_cast<double>(j) / n;
            Valeurs_Axes v = v_depart;
            for (int i = 1; i <= nb; ++i) v[i] = v_depart[i] + t * (v_cible[i] - v_depart[i]);
            step = take_step(app, v, parcours_exact, colour, test_collisions);
        }
        if (step.collision) {
            report_collision(app);
            result = kMoveCollision;
            fait = (j - 1 + step.at) / n;
            break;
        }
        if (repaint) app.ui().redraw();
    }

    // 3. The programmed position: the chain end for X Y Z, the words (as far as made) for the rest.
    const Position_Programme depart = prog.position;
    const Position_Auxiliaire depart_aux = prog.auxiliary;
    Position_Programme end = depart;
    Position_Auxiliaire fin_aux = depart_aux;
    const WordPresence& pr = block.present;
    const auto vers = [fait](float de, float a) {
        return static_cast<float>(de + fait * (static_cast<double>(a) - de));
    };
    if (pr.A) end.A = vers(depart.A, block.position.A);
    if (pr.B) end.B = vers(depart.B, block.position.B);
    if (pr.C) end.C = vers(depart.C, block.position.C);
    if (pr.U) fin_aux.U = vers(depart_aux.U, block.auxiliary.U);
    if (pr.V) fin_aux.V = vers(depart_aux.V, block.auxiliary.V);
    if (pr.W) fin_aux.W = vers(depart_aux.W, block.auxiliary.W);
    const Vecteur3D q = machine_to_program(prog.Origine_Programme, Position_Chaine(m));
    end.X = q.X;
    end.Y = q.Y;
    end.Z = q.Z;
    add_time(app, path_length(depart, end));
    prog.position = end;
    prog.auxiliary = fin_aux;
    after_move(app);
    record_path_point(app, colour);
    clear_machine_coordinates(app);
    if (repaint) app.ui().redraw();
    return terminer(app, result);
}

int Cycle_Palpage(SimulationState& app, Position_Programme& target, Position_Auxiliaire& aux, bool repaint,
                  std::int16_t& nb_pas, bool path_points) {
    Effacer_Collision(app, app.collision);
    Definition_Machine& m = app.machine;
    ProgramState& prog = app.program_state;
    const CouleurRVB colour = path_colour(app, COULEUR_CYCLE_MESURE);
    prog.Voyant = kLampNeutral;

    // The end of the cycle in every case: one path point, the flag, the view.
    const auto finir = [&](int result) {
        record_path_point(app, colour);
        clear_machine_coordinates(app);
        app.ui().redraw();
        return terminer(app, result);
    };

    // 1. The target, within the travel limits.
    const Valeurs_Axes v_cible = Calculer_Axes(m, app.kinematics, prog.Origine_Programme, target, aux);
    if (!within_travel(app, v_cible)) return finir(kMoveLimit);

    // 2. The steps, each tested for contact.
    const StraightPath trajet{prog.position, target, prog.auxiliary, aux};
    const int n = move_step_count(app, v_cible, nb_pas);
    Position_Programme p = trajet.p0;
    Position_Auxiliaire a = trajet.a0;
    int contact = 0;
    for (int j = 1; j <= n; ++j) {
        Valeurs_Axes v = v_cible;
        if (j < n) {
            trajet.point(static_cast<double>(j) / n, p, a);
            v = Calculer_Axes(m, app.kinematics, prog.Origine_Programme, p, a);
        }
        // Probing finds its contact by its own steps, whatever the collision mode.
        if (take_step(app, v, path_points, colour, true, false).collision) {
            contact = j;
            break;
        }
        if (repaint) app.ui().redraw();
    }

    if (contact == 0) {
        // 4. No contact: the target.
        if (repaint) prog.Voyant = kLampSuccess;
        add_time(app, path_length(trajet.p0, target));
        if (app.kinematics.RTCP) follow_driven_point(app, target);
        prog.position = target;
        prog.auxiliary = aux;
        after_move(app);
        return finir(kMoveDone);
    }

    // 3. Back to the step before the contact; in the precise mode, forward again by tenths of a
    // step up to the last one without contact (step `contact` itself touched: nine tenths at most).
    const double step = 1.0 / n;
    const double t0 = (contact - 1) * step;
    double t = t0;
    if (prog.precise_probing) {
        t = t0 + 0.9 * step;
        for (int k = 1; k <= 10; ++k) {
            const double tk = t0 + k * step / 10.0;
            trajet.point(tk, p, a);
            Placer_Elements(m, Calculer_Axes(m, app.kinematics, prog.Origine_Programme, p, a), app.kinematics);
            if (Confirmer_Contact(app, app.machine, app.kinematics, app.collision)) {
                t = t0 + (k - 1) * step / 10.0;
                break;
            }
        }
    }
    trajet.point(t, p, a);
    Placer_Elements(m, Calculer_Axes(m, app.kinematics, prog.Origine_Programme, p, a), app.kinematics);
    add_time(app, path_length(trajet.p0, p));
    prog.position = p;
    prog.auxiliary = a;
    target = p;
    aux = a;
    after_move(app);
    return finir(kMoveContact);
}

ArcGeometry Preparer_Cercle(SimulationState& app, int code, const Position_Programme& target,
                            const Position_Programme& depart, const Vecteur3D& ijk, double radius) {
    ArcGeometry c;
    const double d = code == gcode::kArcClockwise ? -1.0 : 1.0;
    const int plan = app.block_reader.modal.plane;
    const Vecteur3D axis = plane_axis(plan);
    c.normal = d * axis;
    const Vecteur3D s = xyz(depart), e = xyz(target);

    if (radius != 0.0 && ijk.X == 0.0 && ijk.Y == 0.0 && ijk.Z == 0.0) {
        // The centre from the radius: on the bisector of the chord, on the side given by R's sign.
        const double h = distance(s, e) / 2.0;
        const double r = std::fabs(radius);
        if (!(r >= h * (1.0 - 1e-12)) || !std::isfinite(r)) {
            MessageBoxRequest box;
            box.text = MyLoadResString(app, 8304);
            box.icon = MessageIcon::Error;
            app.ui().message(box);
            return c;
        }
        const double k = std::sqrt(std::max(0.0, r * r - h * h));
        const double cote = radius > 0.0 ? 1.0 : -1.0;
        c.Centre = midpoint(s, e) + (cote * k) * normalise(cross(s - e, axis));
    } else if (app.machine_settings.CodeIso.Type_G02G03 == 0 || app.machine_settings.CodeIso.Type_G02G03 == 1) {
        // Absolute centre; its coordinate along the plane axis is the target's.
        c.Centre = ijk;
        switch (plan) {
            case gcode::kPlaneZX:
            case -gcode::kPlaneZX: c.Centre.Y = e.Y; break;
            case gcode::kPlaneYZ:
            case -gcode::kPlaneYZ: c.Centre.X = e.X; break;
            default: c.Centre.Z = e.Z; break;
        }
    } else {
        c.Centre = s + ijk;
    }
    c.radius = distance(s, c.Centre);
    c.Arc = {c.Centre.X,
             c.Centre.Y,
             c.Centre.Z,
             static_cast<float>((static_cast<double>(depart.A) + target.A) / 2.0),
             static_cast<float>((static_cast<double>(depart.B) + target.B) / 2.0),
             static_cast<float>((static_cast<double>(depart.C) + target.C) / 2.0)};
    c.valid = true;
    return c;
}

ArcGeometry prepare_three_point_arc(SimulationState& app, const Position_Programme& target,
                                    const Position_Programme& depart, const Vecteur3D& intermediaire) {
    ArcGeometry c;
    const Vecteur3D a = xyz(depart);
    const Vecteur3D u = intermediaire - a, v = xyz(target) - a;
    const Vecteur3D w = cross(u, v);
    const double lu = length(u), lv = length(v), lw = length(w);
    // Identical or aligned points: no circle (the sine of the angle at the start below 1e-12).
    if (!(lu > 0.0) || !(lv > 0.0) || !(lw > 1e-12 * lu * lv) || !fini(w)) {
        MessageBoxRequest box;
        box.title = "ERROR Subroutine CircleThreePt in Module Circle";
        box.text = MyLoadResString(app, 2026);
        box.icon = MessageIcon::Error;
        app.ui().message(box);
        return c;
    }
    // The circumcentre, from the start: (|u|² v × w + |v|² w × u) / 2|w|².
    c.Centre = a + (1.0 / (2.0 * lw * lw)) * ((lu * lu) * cross(v, w) + (lv * lv) * cross(w, u));
    c.normal = (1.0 / lw) * w;
    c.radius = distance(a, c.Centre);
    c.Arc = {c.Centre.X,
             c.Centre.Y,
             c.Centre.Z,
             static_cast<float>((static_cast<double>(depart.A) + target.A) / 2.0),
             static_cast<float>((static_cast<double>(depart.B) + target.B) / 2.0),
             static_cast<float>((static_cast<double>(depart.C) + target.C) / 2.0)};
    c.valid = true;
    return c;
}

int Execute_Deplacement_Circulaire(SimulationState& app, bool repaint, bool test_collisions,
                                   const Position_Programme& target, const Position_Programme& depart,
                                   const Position_Auxiliaire& aux, const ArcGeometry& cercle, int code) {
    Effacer_Collision(app, app.collision);
    Definition_Machine& m = app.machine;
    ProgramState& prog = app.program_state;

    // 1. The path colour.
    const CouleurRVB colour = path_colour(app, code == gcode::kArcClockwise          ? COULEUR_G02
                                               : code == gcode::kArcCounterClockwise ? COULEUR_G03
                                                                                     : COULEUR_G23);

    // 2. The local frame: x from the centre towards the start across the normal, z the normal.
    const Vecteur3D centre = cercle.Centre;
    const Vecteur3D nz = normalise(cercle.normal);
    const Vecteur3D s = xyz(depart) - centre, e = xyz(target) - centre;
    if (!fini(centre) || !fini(s) || !fini(e) || length(nz) == 0.0) {
        arc_error(app, 6, "Overflow");
        return terminer(app, kMoveComputeError);
    }
    const double s_n = dot(s, nz), e_n = dot(e, nz);
    const Vecteur3D s_plan = s - s_n * nz;
    const double r = length(s_plan);
    if (!(r > 0.0)) {
        arc_error(app, 11, "Division by zero");
        return terminer(app, kMoveComputeError);
    }
    const Vecteur3D nx = (1.0 / r) * s_plan;
    const Vecteur3D ny = cross(nz, nx);

    // 3. The angular step, whole degrees, from the tolerance.
    double tolerance = app.user_settings.ToleranceCalcul;
    if (!(tolerance > 0.0) || !std::isfinite(tolerance)) tolerance = kToleranceDefaut;
    const double cosinus = 1.0 - tolerance / r;
    if (!(cosinus >= -1.0)) {
        arc_error(app, 5, "Invalid procedure call or argument");
        return terminer(app, kMoveComputeError);
    }
    double step_deg = std::nearbyint(2.0 * std::acos(std::min(cosinus, 1.0)) * degrees_per_radian());
    if (step_deg == 0.0) step_deg = kPasAngulaireMini;

    // 4. The end angle, the number of steps.
    double fin_deg;
    if (distance(xyz(depart), xyz(target)) <= 1e-9 * std::max(1.0, r)) {
        fin_deg = 360.0;
    } else {
        fin_deg = std::atan2(dot(e, ny), dot(e, nx)) * degrees_per_radian();
        if (fin_deg < 0.0) fin_deg += 360.0;
    }
    const double nb_pas = fin_deg / step_deg;
    const double dA = (static_cast<double>(cercle.Arc.A) - depart.A) / nb_pas;
    const double dB = (static_cast<double>(cercle.Arc.B) - depart.B) / nb_pas;
    const double dC = (static_cast<double>(cercle.Arc.C) - depart.C) / nb_pas;
    const double radians = radians_per_degree();
    // The point `a_deg` degrees along the arc (the target itself at its end).
    const auto arc_point = [&](double a_deg) -> Position_Programme {
        if (a_deg >= fin_deg) return target;
        const double a = a_deg * radians, k = a_deg / step_deg;
        const Vecteur3D pt =
            centre + (r * std::cos(a)) * nx + (r * std::sin(a)) * ny + (s_n + (e_n - s_n) * (a_deg / fin_deg)) * nz;
        return {pt.X,
                pt.Y,
                pt.Z,
                static_cast<float>(depart.A + k * dA),
                static_cast<float>(depart.B + k * dB),
                static_cast<float>(depart.C + k * dC)};
    };
    struct ArcPath {
        const decltype(arc_point)& at_angle;
        const Position_Auxiliaire& aux;
        void point(double a_deg, Position_Programme& p, Position_Auxiliaire& a) const {
            p = at_angle(a_deg);
            a = aux;
        }
    };

    // 5, 6. The steps on the arc, then the target itself.
    const bool limites = prog.Mode_Course != kTravelFree;
    Position_Programme p = depart;
    double angle_fait = 0.0;
    bool bouge = false;
    int result = kMoveDone;
    Valeurs_Axes before = current_axis_values(m);
    for (int k = 1;; ++k) {
        const double a_deg = k * step_deg;
        const bool last = !(a_deg <= fin_deg - step_deg + 1e-9);
        const Position_Programme q = last ? target : arc_point(a_deg);
        const Valeurs_Axes v = Calculer_Axes(m, app.kinematics, prog.Origine_Programme, q, aux);
        if (limites && !within_travel(app, v)) {
            result = kMoveLimit;
            break;
        }
        // The arc's points go to the path whenever the path display is on, redrawn or not: a
        // headless run records its arcs as a windowed one does.
        const SweptStep step = take_step(app, v, prog.Voir_Parcours, colour, test_collisions);
        // A contact the continuous mode found within the step: the point that far along its chord.
        p = step.collision && step.at < 1.0 ? between(p, q, step.at) : q;
        bouge = true;
        const double angle_avant = (k - 1) * step_deg, angle_pas = last ? fin_deg : a_deg;
        angle_fait = angle_avant + (step.collision ? step.at : 1.0) * (angle_pas - angle_avant);
        if (step.collision) {
            prog.last_contact = first_contact(app, ArcPath{arc_point, aux}, axes_between(before, v, step.at),
                                              angle_avant, angle_fait, fin_deg);
            report_collision(app);
            result = kMoveCollision;
            break;
        }
        before = v;
        if (repaint) app.ui().redraw();
        if (last) break;
    }

    // 7. The position reached; the time of the part of the arc made (helix included).
    const double axial = (e_n - s_n) * (fin_deg > 0.0 ? angle_fait / fin_deg : 1.0);
    const double len = std::hypot(r * angle_fait * radians, axial);
    add_time(app, len > 0.0 ? len : path_length(depart, p));
    prog.position = p;
    if (bouge) prog.auxiliary = aux;
    after_move(app);
    if (result == kMoveDone) app.ui().redraw();
    return terminer(app, result);
}

}  // namespace kestrel
