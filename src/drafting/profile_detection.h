#pragma once
// Profile detection: turning the lines and arcs of drawing 0 into the revolution profile of a
// cutter or holder -- an ordered `Point_Profil` list (X the radius, Y along the tool axis) that
// starts and ends on the axis, "C" for a point reached by a straight segment, "M" for the centre of
// an arc from the previous point to the next.
//
// The detection sweeps thin horizontal probes up the drawing: probe k (k = 0 .. round(height /
// tolerance)) is the strip from min X to max X + 1, between y_k and y_k + 0.1, with
// y_k = min Y + (k + 1) × tolerance. An arc meets a probe by its chords of at most 8 degrees.
// The sweeps let the window run after each probe and stop on a stop request (UserCancelled).
//
// Everything here changes the drawing in place, as the editor's commands do; the window only
// shows the result.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "drafting/dessin.h"
#include "toollib/bibliotheque_outils.h"

namespace kestrel {
struct Context;
}

namespace kestrel::drafting {

// The editor's boxes that the detection reads, with their initial values.
struct ProfileSettings {
    double tolerance = 0.55;   // Tolerance_Profil: probe spacing and smallest element size
    double rotation_deg = 90;  // "Angle Rotation": the drawing turns clockwise by it
    double offset = 0;         // "Valeur Décalage": the drawing moves along Y by it
    // "Sélection Multi-Calques": entities on neither layer are deleted (names compared in any case).
    std::array<std::string, 2> kept_layers{"1", "SK1"};
    bool filter_layers = true;  // false skips the layer step (drawings without layers: ".geo")
    // "Décompose Polyline" before the detection, which reads lines and arcs only: drawings made of
    // polylines (as most CAD programs write them today) then give their profile too.
    bool explode_polylines = false;
};

// A sweep past this many probes is refused: the tolerance is too fine for the drawing's height.
inline constexpr std::size_t kMaxProbes = 200'000;

// Layer of the existing profile shown in the editor.
inline constexpr const char* kExistingProfileLayer = "Def Porte outil";

// Draws a profile into the drawing: an "M" point adds the arc centred on it from the previous point
// to the next (the short way round), any other point a line from the previous point; the point
// that closes an arc adds nothing more. Each of `profiles` is a 1-based list (entry 0 unused); lists
// of no point are skipped.
void Afficher_Contour_Existant(Dessin& d, const std::vector<const std::vector<Point_Profil>*>& profiles);

// The offset search over every text of every drawing: the values of the texts that read as a
// number above 0 (a comma taken as a point), and the proposed offset -- the last text on layer
// "2" that exceeds every value met before it, else the greatest value. Empty without such texts.
struct OffsetSearch {
    std::vector<double> values;
    std::optional<double> offset;
};
OffsetSearch RechercheValeur(const std::vector<Dessin>& drawings);

// Removes the arcs of radius below `min_radius` that round a corner between two lines (each line
// with an end within 0.1 of one end of the arc, the two lines meeting): the lines are taken to
// their corner and the arc deleted. Returns the number removed.
std::size_t remove_small_fillets(Dessin& d, double min_radius);

// --- Selections: each marks entities (kSelected) and returns how many it marked --------------

std::size_t select_layers_except(Dessin& d, const std::array<std::string, 2>& kept);
// Points, ellipses, splines, texts, faces and inserts.
std::size_t select_foreign_kinds(Dessin& d);
// Everything that touches the rectangle from (min X - 100, min Y - 100) to (0.1, max Y + 100).
std::size_t select_left_of_axis(Dessin& d);
// Lines whose Y values differ by less than 0.1, arcs of a sweep below 0.1 or above 359.9 degrees.
std::size_t select_horizontal(Dessin& d);
// Lines shorter than the tolerance, arcs of a radius below it.
std::size_t select_small(Dessin& d, double tolerance);
// "Décompose Polyline": every polyline becomes one line per pair of consecutive vertices, with the
// polyline's attributes.
void explode_polylines(Dessin& d);
// Deletes the marked entities.
void delete_selected(Dessin& d);

// Whether the entity touches the rectangle (edges included): a line by crossing it or an end in
// it, an arc by one of its chords, or by lying whole inside it.
bool touches(const Line& l, const Box& r);
bool touches(const Arc& a, const Box& r);

// Keeps the outer contour: on each probe crossed by two elements or more, deletes every line and
// arc whose greatest X in the probe is more than 0.1 below the probe's greatest.
void keep_outer_contour(Context& ctx, Dessin& d, double tolerance);

// The lines and arcs in the order the probes meet them from bottom to top (each once); they are
// marked selected and drawn red.
Liste_Selection order_by_probes(Context& ctx, Dessin& d, double tolerance);

// Chains an ordering list into a profile (1-based, entry 0 empty; empty for an empty list). The
// first element opens it on the axis at the height of its lower end; each element runs from its
// end nearer to the previous point (a gap of 0.1 or more adds that end as "C" with a blue
// connecting line), adds its centre "M" when it is an arc, then its far end "C"; the profile closes
// on the axis at the height of the last point. The lines to the axis and across gaps are added to
// the drawing (blue, width 2); the chained elements turn green, width 2, unselected.
std::vector<Point_Profil> chain_profile(Dessin& d, const Liste_Selection& order);

// "Ordonner TXF": order_by_probes then chain_profile; reports 10092 / 10093 as progress.
std::vector<Point_Profil> CmdOrder(Context& ctx, Dessin& d, double tolerance);

// The automatic detection: rotation, offset move, (polylines exploded when asked), layer, kind,
// left-of-axis, horizontal and
// small-element selections each deleted, outer contour, ordering. Empty when no line or arc is
// left to order. Throws Error for a tolerance that is not above 0 or too fine for the drawing
// (messages 8713, 8714), UserCancelled on a stop request.
std::vector<Point_Profil> CmdFull_Click(Context& ctx, Dessin& d, const ProfileSettings& settings);

// "Simplifier contour": small fillets removed (below `min_radius`), horizontal lines deleted, then
// ordered and chained.
std::vector<Point_Profil> CmdOrderSimple(Context& ctx, Dessin& d, double tolerance, double min_radius);

// The profile a holder receives: Y measured from the first point (entry 1).
std::vector<Point_Profil> holder_profile(const std::vector<Point_Profil>& built);

// What outlives one opening of the profile editor: whether a profile was built, and the last one.
// Once built it stays built for the rest of the run, so a later closing hands over the profile
// last built without building a new one.
struct ProfileBuildState {
    bool Profil_Construit = false;
    std::vector<Point_Profil> built;  // 1-based, entry 0 unused
};

// Stores the built profile into the holder and the cutter being edited (either may be null): the
// holder's with Y measured from its first point, the cutter's unchanged. Nothing without a profile.
void Modifier_Element(const ProfileBuildState& state, Holder* holder, Cutter* cutter);

// Closing the editor: without a profile built yet, horizontal lines are deleted and drawing 0 is
// ordered and chained; then, with a profile built (now or before), Modifier_Element. An empty
// ordering builds nothing and hands nothing over.
void close_profile_editor(Context& ctx, Dessin& d, double tolerance, ProfileBuildState& state, Holder* holder,
                          Cutter* cutter);

}  // namespace kestrel::drafting
