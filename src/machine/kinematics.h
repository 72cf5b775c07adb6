#pragma once
// The kinematic chain: from the axis values to the placement of every machine element and the
// points the rest of the simulation follows (the driven point, the tool tip, the tool axis), and
// back from a programmed position to the axis values, with or without tool-centre-point
// compensation (RTCP).
//
// The chain runs from the workpiece to the tool. Element 0 carries the workpiece, and every
// placement is expressed in the frame element 0 is mounted in: "the machine frame" below, the
// frame of the programmed points (through the program frame) and of the tool path. Each element
// is placed on the one before it in number order (its mounting order) or, through
// ElementAssocie, on the head of a side chain:
//
//   Placement(i) = Placement(carrier) · translation(Origine) · own motion(Valeur)
//
// Every axis vector describes the motion of the tool side relative to the workpiece side for a
// positive value, wherever the axis physically sits: a table slide driven by X has the vector
// (1, 0, 0), because a positive X moves the tool +X relative to the workpiece (the table itself
// goes -X). The inverse relies on it: the X, Y and Z axes move along the directions of the fixed
// element (Element_Fixe), and no rotary axis may sit between a linear axis and the fixed element.
//
// Vectors are used as directions (normalised); a zero or non-finite vector gives no motion.
// A non-finite axis value counts as 0 and a non-finite origin component as 0. Element indices
// outside the element list are handled as documented on each function; the walk never visits an
// element twice, so ElementAssocie chains that loop back end at the first repeat. Elements past
// kMaxElement are neither placed nor reached.
//
// The per-step functions (Placer_Elements, Calculer_Axes, Point_Fin_Chaine, Position_Chaine) do
// not allocate: they work on the element array and on fixed-size stack storage.

#include <cstdint>
#include <vector>

#include "geometry/matrices.h"
#include "geometry/positions.h"
#include "geometry/repere_programme.h"
#include "geometry/vecteur3d.h"
#include "machine/definition_machine.h"

namespace kestrel {

// The driver's switches that the kinematics reads, and the results of the last placement.
struct KinematicsState {
    // Tool-centre-point compensation: the linear axes make up for the rotary axes.
    bool RTCP = false;
    // The current block addresses the machine axes directly (G52, M91); cleared after the move.
    bool machine_coordinates = false;
    // An A, B or C word has been programmed since the program was loaded (pivot mode).
    bool rotary_word_programmed = false;
    // H: the length of the mounted tool's solid in the tool library, mm (the set length L is the
    // machine's Longueur_Outil_Courant). Used only while a tool is mounted (Outil_Courant != 0).
    double tool_solid_length = 0.0;

    // Results of the last Placer_Elements, in the machine frame.
    Vecteur3D Point_Pilote;  // the driven point: spindle nose moved by -L along the spindle
    Vecteur3D Bout_Outil;    // the tip of the tool solid: the nose moved by -H
    Vecteur3D Axe_Outil;     // unit spindle direction, from the tool tip towards the spindle
    Vecteur3D direction_x;   // the driven element's X and Y directions (placement columns 1, 2)
    Vecteur3D direction_y;
    // The placement of the tool solid (tool_matrix of the driven element with L): origin at
    // Point_Pilote, local +Z along the spindle direction, towards the spindle.
    Matrice4x4 tool_placement = Matrice4x4::identity();
};

// The axis words of a block, for machine-coordinates mode: one bit per letter.
enum AxisWordMask : std::uint16_t {
    kWordX = 1u << 0,
    kWordY = 1u << 1,
    kWordZ = 1u << 2,
    kWordA = 1u << 3,
    kWordB = 1u << 4,
    kWordC = 1u << 5,
    kWordU = 1u << 6,
    kWordV = 1u << 7,
    kWordW = 1u << 8,
    kAllAxisWords = 0x1FFu,
};

// The letter an element name stands for ('X' .. 'W', the name trimmed, any case), or 0 for a
// name that is not one of X Y Z A B C U V W.
char axis_letter(const Element_Machine& e);

// The first axis (1 .. NB_axe, at most kMaxAxisValues) named after the letter, or 0.
int axis_number(const Definition_Machine& machine, char letter);

// The number of axes: the elements 1 .. NB_axe, at most kMaxAxisValues and the last element.
int axis_count(const Definition_Machine& machine);
// The current values of the axes 1 .. axis_count.
Valeurs_Axes current_axis_values(const Definition_Machine& machine);

// The index of the element that carries the tool: Element_Pilote, or the last element when
// Element_Pilote is outside the element list. -1 for a machine without elements.
int driven_element_index(const Definition_Machine& machine);

// The end element of the inverse: Element_Pivot when Mode_Pivot is 1, an A, B or C word has been
// programmed since the program was loaded and Element_Pivot is an element; otherwise the driven
// element.
int chain_end_element_index(const Definition_Machine& machine, const KinematicsState& engine_state);

// The spindle direction of an element in its own frame: its vector normalised, or (0, 0, 1) when
// the vector is zero or not finite. The tool hangs along minus this direction.
Vecteur3D spindle_direction(const Element_Machine& e);

// The tool frame on a placement P: P turned so that its local Z runs along the spindle direction
// (the shortest turn from Z to the direction), then moved by (0, 0, -longueur). Its translation is
// P's origin moved by -longueur along the spindle.
Matrice4x4 tool_matrix(const Matrice4x4& placement, const Vecteur3D& direction_broche, double len);

// Recomputes every placement from the current axis values (each element's Valeur) and the three
// results. The walk visits elements by number from 0, follows side chains (ElementAssocie: each
// associated element is placed on the one before it in the side chain; a chuck, kind 9, places
// every element from its associated one to the last directly on itself), and stops once the
// driven element and its side chain are placed; elements after it are placed only through side
// chains, the others keep their placement. An element a side chain has placed belongs to it: the
// main walk passes over it. After an element of kind 5, 7 or 8 the next element is
// placed on what carried it: those kinds move nothing that follows. The magazine (PositionMagasin
// 1 .. last) is placed on the chain before element PositionMagasin, turned by (Valeur - 1) places
// when it is a carousel (Type_axe 1). With a tool mounted, Point_Pilote is L and Bout_Outil H
// below the driven element's origin along its spindle direction; without, both are its origin.
void Placer_Elements(Definition_Machine& machine, KinematicsState& engine_state);

// The elements the placement walk reaches (the main chain up to the driven element and the side
// chains hanging on it): marks[i] is set for each; the others keep a stale Placement and are not
// drawn. `marques` is resized to the element count.
void placed_elements(const Definition_Machine& machine, std::vector<bool>& marques);

// The same with the axes 1 .. NB_axe (at most kMaxAxisValues) taken from `values`: their Valeur is
// set (to single precision, as it is stored) and the placement uses the full-precision values.
void Placer_Elements(Definition_Machine& machine, const Valeurs_Axes& values, KinematicsState& engine_state);

// The offset of the chain end from the machine point p, along the directions of the fixed
// element: the chain is walked with the given per-element values (valeurs[i] for element i, i in
// 0 .. Elements.size() - 1, non-finite ones as 0) up to element `end` and its side chain; the chain
// end is fin's origin moved by -L along its spindle direction when a tool is mounted (for an end
// element other than the driven one, the pivot, along its vector as it is, so that a zero vector
// addresses the pivot itself). Rotary kinds turn by nothing when `rotations_nulles`. An
// Element_Fixe that the walk does not place (outside the list, or after the end) counts as the
// machine frame; a `end` outside the list gives the zero vector.
Vecteur3D Point_Fin_Chaine(const Definition_Machine& machine, const double* values, const Vecteur3D& p, int end,
                           bool rotations_nulles = false);

// The machine-frame position of the chain end of the driven element (with the -L tool offset)
// from the current values, every rotary axis counting as 0, along the fixed element's directions.
// Used after a move in machine coordinates and when RTCP is switched off.
Vecteur3D Position_Chaine(const Definition_Machine& machine);

// The axis values that bring the chain end to a programmed position (program coordinates in mm,
// angles in degrees) and auxiliary position. In machine-coordinates mode each axis named after a
// word present in `mots` takes that word's value and the others keep their current values.
// Otherwise the point goes to the machine frame through the program frame; A, B and C axes take
// the programmed angles, U, V and W axes the programmed values (kind 7 keeps its current value),
// and X, Y and Z axes are moved by the offset of the chain end, computed with the A, B, C axes at
// the programmed angles when RTCP is on and at 0 when it is off. Other axes keep their values.
// Axes are the elements 1 .. NB_axe, at most kMaxAxisValues; an axis whose result is not finite keeps
// its current value (0 when that is not finite either).
Valeurs_Axes Calculer_Axes(const Definition_Machine& machine, const KinematicsState& engine_state,
                           const Repere_Programme& repere, const Position_Programme& target,
                           const Position_Auxiliaire& aux, std::uint16_t mots = kAllAxisWords);

// The target of a rotary word in absolute mode for an axis of kind `type_axe`, degrees:
// roll-over (3): the sign of the word gives the direction, current + sign · ||programmed| - |current||;
// modulo (4): the shortest way from the current value to the programmed angle, whole turns kept;
// other kinds, and any kind in machine-coordinates mode: the programmed value. A non-finite
// programmed value gives the current value; a non-finite current value counts as 0.
double Resoudre_Angle(double current, double program, int type_axe, bool coordonnees_machine = false);

}  // namespace kestrel
