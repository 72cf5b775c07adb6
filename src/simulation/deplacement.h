#pragma once
// The moves of the simulated machine (module Deplacement): rapid and feed moves, moves in machine
// axis values, the measuring move, circular moves. A move is cut into small steps; each step
// computes the axis values, places the machine, may record a path point, may test collisions and
// may ask the view for a redraw. Each move returns a MoveResult (0 done, 1 collision,
// 2 travel limit, 3 contact) that the driver turns into an event.
//
// The per-step work allocates nothing beyond the growth of the path lists; log lines are written
// only when a move fails.
//
// Common to every move: a collision recorded by the previous move is cleared first
// (Effacer_Collision); after the move the axis fields of the main window (axis_panel) show the
// new values, and the window system is given one turn (UiPort::yield). The evaluator's
// machine-axis names are refreshed where an expression reads them, not here. A step count is at most kMaxSteps.
//
// Movement time: every move that was made adds to Rapport.Temps_Deplacement its length in
// program coordinates (the straight length of the driven point, or the length of the arc, helix
// included) divided by the feed, times 60. The feed is the block's F times the unit factor
// (mm/min); a rapid (motion code 0), and a feed that is 0, absent or not a number, use
// kRapidFeed. A move without linear length counts its largest rotary change, in degrees, as its
// length. A refused move adds nothing; a move stopped by a collision or a travel limit adds the
// part it travelled.

#include <cstdint>

#include "geometry/positions.h"
#include "geometry/vecteur3d.h"
#include "nc/bloc_iso.h"

namespace kestrel {

struct SimulationState;

// How a linear move treats the travel limits.
enum Mode_Course : int {
    kTravelChecked = 0,  // a target outside the limits refuses the move (result 2)
    kTravelFree = 1,     // no test
    kTravelClamped = 2,  // the target is clamped at the limits; the move is made and gives 2
};

// Feed used for the movement time of rapid moves and of feed moves without a feed, mm/min.
inline constexpr double kRapidFeed = 10000.0;

// Result of a circular move whose computation failed (radius 0, tolerance above twice the radius,
// values that are not finite): the error box was shown and nothing moved. The driver reports it
// as an unknown error.
inline constexpr int kMoveComputeError = -1;

// The largest step count of a move (the count is a 16-bit number): a longer move takes longer steps.
inline constexpr int kMaxSteps = 32767;

// The number of steps of a move from the current axis values to `target`: max(2, the largest over
// the axes of round-half-even(|cible - current| / pas)), at most kMaxSteps. A step length that is
// not above 0 (or not finite) counts as 1.
int step_count(const SimulationState& app, const Valeurs_Axes& target, double step);

// The travel test of target axis values: true when every axis (1 .. NB_axe, at most kMaxAxisValues)
// lies within Mini_axe .. Maxi_axe as a 32-bit float. Otherwise the first axis outside is logged
// in three lines (messages 1610 + number + 1611, kind 3; 1612 name 1613 minimum 1614 maximum;
// 1615 requested value "# ###.###") and the answer is false.
bool within_travel(SimulationState& app, const Valeurs_Axes& values);

// A linear move to `target` / `aux` (program coordinates, mm and degrees), step length
// simulation_step. Each step interpolates X..W linearly, computes the axis values, places the
// machine, records a path point when `parcours_exact` and the path display are on, tests
// collisions when asked (a collision stops the move there: " Collision" logged, light 2, result 1)
// and redraws when `repaint`. The last step takes the target axis values themselves. On return
// `target` / `aux` hold where the move ended: the target, clamped in kTravelClamped, the
// colliding step after a collision, and with RTCP on the driven point in program coordinates (the
// current position, programme.Position, is set the same); unchanged when the move was refused.
// `nb_pas` (1, or any value below 2, on entry: computed) holds the number of steps used. A path
// point is recorded at the end when the path display is on, refused move included.
int Deplacement_Lineaire(SimulationState& app, Position_Programme& target, Position_Auxiliaire& aux, bool repaint,
                         bool test_collisions, std::int16_t& nb_pas, bool parcours_exact, const CouleurRVB& colour,
                         int mode_course);

// G52 / M91: the axes named by the block's words (their values as read, not converted) go
// straight to those values (no limit test), the axis values interpolated linearly; the path
// colour is COULEUR_G52. Afterwards X, Y, Z are the chain end (Position_Chaine) in program
// coordinates, A, B, C, U, V, W the block's values (the current ones for words not in the block;
// after a collision, the part of the way made), and the machine-coordinates flags (the
// kinematics' and the reader's) are cleared. Results 0 and 1.
int Deplacement_Machine(SimulationState& app, const Bloc_ISO& block, bool repaint, bool test_collisions,
                        std::int16_t& nb_pas, bool parcours_exact);

// G24: a measuring move that stops before the first contact. Light 0; a target outside the travel
// limits is refused (result 2, three log lines). Every step runs the collision test; a path point
// in COULEUR_CYCLE_MESURE is recorded at each step when `path_points`, and once at the end in every
// case. On the first contact at step j the machine goes back to step j - 1; in the precise mode
// (precise_probing) it advances again by tenths of a step, confirming the contact
// (Confirmer_Contact) after each, and stops on the last tenth before the contact (at most nine
// tenths: step j itself touched). That position becomes the current position and `target`; result
// 3. A contact found only at the target counts the same. Without contact: the target (with RTCP on,
// X Y Z the driven point in program coordinates), light 1 when `repaint`, result 0. The
// machine-coordinates flags are cleared.
int Cycle_Palpage(SimulationState& app, Position_Programme& target, Position_Auxiliaire& aux, bool repaint,
                  std::int16_t& nb_pas, bool path_points);

// An arc as the circular move takes it.
struct ArcGeometry {
    Vecteur3D Centre;
    Vecteur3D normal;  // unit normal of the arc's plane; the arc turns counter-clockwise about it
    double radius = 0.0;
    Position_Programme Arc;  // A, B, C: the mean of the start and target values
    bool valid = false;      // false when the centre could not be computed (message shown)
};

// G2 / G3 (code 2 or 3): the centre from I J K (absolute or relative after the machine's
// Type_G02G03) or from the radius R, the plane normal from the plane code of the reader's modal
// state (17, 18, 19, negative for the reversed planes: normal ±Z, ±Y, ±X, times -1 for G2).
// Radius form (R not 0, I J K all 0): the centre lies on the perpendicular bisector of the chord,
// √(R² - h²) from its middle (h: half the chord), on the side of (start - target) × plane axis
// for R > 0, so that in XY a G3 takes the arc of at most 180° and a G2 the complementary one; a
// negative R takes the other side (G3 the long arc, G2 the short one); the direction of turn is
// the code's either way. |R| below h shows "Erreur Distance Point > Rayon" and gives Valide false.
// I J K form: Type_G02G03 0 or 1 ("IJK Absolu"): I J K are the centre, its coordinate along the
// plane axis taken from the target; otherwise the centre is start + (I, J, K). `ijk` and `radius`
// are in millimetres.
ArcGeometry Preparer_Cercle(SimulationState& app, int code, const Position_Programme& target,
                            const Position_Programme& depart, const Vecteur3D& ijk, double radius);

// G23 / CIP: the circle through start, intermediate point and target; the normal makes the turn
// from start through the intermediate point to the target counter-clockwise. Points that are
// identical or aligned show the box "ERROR Subroutine CircleThreePt in Module Circle" with
// message 2026 and give Valide false.
ArcGeometry prepare_three_point_arc(SimulationState& app, const Position_Programme& target,
                                    const Position_Programme& depart, const Vecteur3D& intermediaire);

// A circular move (code 2, 3 or 23: path colour COULEUR_G02, _G03, _G23) from `depart` to `target`
// on `cercle`, turning counter-clockwise about its normal. The arc is taken in the plane through
// the start: radius and start angle from the start's offset from the centre across the normal; an
// offset of the target along the normal is spread over the arc (a helix). Angular step:
// 2·acos(1 - tolerance / radius) rounded to whole degrees (0.1° when that gives 0), tolerance the
// ToleranceCalcul setting (0.05 mm when not above 0). The end angle is the target's angle about the
// centre (360 when start and target coincide: a full circle). A, B, C advance towards the mean in
// `cercle.Arc`, U, V, W take their targets at once; the exact target is the last step. Each step
// tests the travel limits (unless Mode_Course is 1: a step outside logs the three lines and stops
// the arc at the step before, result 2), places the machine, records a path point when `repaint`
// and tests collisions when asked (result 1, " Collision", light 2). The current position follows
// each step made. A computation that cannot be made shows the error box of
// Execute_Deplacement_Circulaire and returns kMoveComputeError without moving.
int Execute_Deplacement_Circulaire(SimulationState& app, bool repaint, bool test_collisions,
                                   const Position_Programme& target, const Position_Programme& depart,
                                   const Position_Auxiliaire& aux, const ArcGeometry& cercle, int code);

// Records a path point (the driven point, and the tool tip when asked) in `colour`.
void record_path_point(SimulationState& app, const CouleurRVB& colour);

// Kinds whose value is an angle (shown as it is, whatever the unit): 1, 3, 4, 6.
bool is_angular_axis(int type);

// The axis fields of the main window (axis_panel) from the axis values: rotary kinds as they
// are, lengths in the program unit.
void show_axes(SimulationState& app);

// The path colour of a colour key of the machine's [COULEUR] section.
CouleurRVB path_colour(const SimulationState& app, LineColourClass classe);

}  // namespace kestrel
