#pragma once
// Cutters, holder components and tool assemblies as solids of revolution. Tools are not stored as
// meshes: a cutter is its kind and dimensions, a component its couplings, length and maybe a
// profile or an imported mesh. One generator walks a record and emits primitives along +Z from the
// cutter's tip — profile pieces (a disk at the running height, a band from one radius to another
// over a height), spheres and imported meshes — to a receiver. Two receivers exist: one draws
// coloured quadrics with smooth normals (36 slices, 1 stack, spheres 36 × 36) into a ViewMesh,
// the other builds the triangle mesh written by the STL export (36 sectors of 10°, facet normals).
//
// Lengths in millimetres, angles in degrees. The generator fixes two things in the cutter record
// as it goes, so drawing and meshing take the cutter by reference: a step drill whose LargeDiam
// does not exceed its Diameter gets LargeDiam = Diameter + 0.1, and a TotalLen of 0 becomes
// CutEdgeLen.

#include <string_view>
#include <vector>

#include "mesh/maillage.h"
#include "toollib/bibliotheque_outils.h"
#include "view/view_mesh.h"

namespace kestrel {

struct Context;
struct Reglages_Utilisateur;

// The three tool colours of the settings ("Couleur_Outil", "Couleur_Queue", "Couleur_Porte_Outil").
struct ToolColours {
    ViewColour tool;    // cutting part
    ViewColour shank;   // shank and profile part
    ViewColour holder;  // holder components
};
ToolColours tool_colours_from_settings(const Reglages_Utilisateur& settings);

// Every part of a tool that collided.
inline constexpr ViewColour kCollisionColour{1.0f, 0.0f, 0.0f, 1.0f};
// A component asked to be drawn in black (all-zero colour) takes this one.
inline constexpr ViewColour kDefaultComponentColour{0.0f, 0.3f, 0.6f, 1.0f};

// The part of the tool the following primitives belong to.
enum class SolidPart { Cutting, Shank, Component };

// What the generator emits. Heights are absolute along the tool axis (the running height of the
// drawing already added in).
class SolidReceiver {
public:
    virtual ~SolidReceiver() = default;
    virtual void part(SolidPart p) = 0;
    // A straight piece of the revolution profile from (r0, z0) to (r1, z1), turned about the axis.
    // The solid lies on its left going from the first point to the second: a disk at the bottom
    // goes outwards (0 → r) and faces down, at the top inwards (r → 0) and faces up; a band going
    // up faces out. A piece of zero length emits nothing.
    virtual void segment(double r0, double z0, double r1, double z1) = 0;
    // A sphere centred on the axis at z_centre. With `moitie_basse` only its lower half belongs to
    // the outline (the body above covers the rest); the drawing shows it whole all the same.
    virtual void sphere(double z_centre, double radius, bool moitie_basse) = 0;
    // An imported mesh, facets as stored, raised by dz.
    virtual void mesh(const Maillage& m, double dz) = 0;
};

// The direction from P to Q in the (radius, height) plane, in degrees 0 ≤ a < 360: 0 towards a
// larger radius, 90 upwards, 180 towards the axis, 270 downwards.
double Angle_Segment(const Point_Profil& P, const Point_Profil& Q);

// The arc of centre C from S to E (radius |E − C|) as bands of 10° and a last shorter one, starting
// at height z; returns the height gained (the end's height above the start's). Of the two ways
// round, the arc takes the shorter; half a turn goes round the side away from the axis.
double Dessiner_Arc_Profil(SolidReceiver& r, const Point_Profil& S, const Point_Profil& C, const Point_Profil& E,
                           double z);

// A cutter's revolution profile (points 1 .. n of `profile`, entry 0 unused) drawn from height z:
// a disk of radius r1, then piece by piece (straight bands, flat rings where two points share
// a height, arcs around points that are not of kind "C"), then a disk of radius r(n). Returns the
// height gained.
double Dessiner_Profil(SolidReceiver& r, const std::vector<Point_Profil>& profile, double z);

// The cutter from its tip at height z_pointe upwards (imported mesh for 3D cutters and probes).
void generate_cutter(SolidReceiver& r, Cutter& cutter_element, double z_pointe);
// The component from its base at z_base upwards: its profile when it has 4 points or more, else
// its imported mesh when it has facets, else a frustum between its lower and upper coupling
// diameters closed by two disks.
void generate_component(SolidReceiver& r, const Holder& component, double z_base);

// Where an assembly puts its parts, in the frame of the spindle gauge line (z = 0, the tool below):
// its components start LengthToolHolder below the gauge line and its cutter's tip lies
// LengthToolHolder + LengthOuput below it, so the cutter sticks out LengthOuput under the first
// component. A LengthToolHolder of 0 is taken as the sum of the component lengths, a LengthOuput
// of 0 as the cutter's Length.
double components_offset(const Bibliotheque_Outils& lib, const Tool& assembly);
double cutter_offset(const Bibliotheque_Outils& lib, const Tool& assembly);

// Drawing. The appending forms start at the running height z and leave in z what the drawing's
// translations leave: a cutter drawn with `put_in_place` is first moved down by SettingLen (Length when
// SettingLen is 0) and ends there; a component ends raised by its length.
void Dessiner_Fraise(ViewMesh& output, Cutter& cutter_element, double& z, bool put_in_place, bool collision,
                     const ToolColours& couleurs);
void Dessiner_Composant(ViewMesh& output, const Holder& component, double& z, ViewColour colour, bool apercu,
                        bool collision);
// The cutter with its tip at the origin (at −SettingLen with `put_in_place`).
ViewMesh Dessiner_Fraise(Cutter& cutter_element, bool put_in_place, bool collision, const ToolColours& couleurs);
// The component from its base at the origin; in the preview moved down by half its length plus
// half its upper coupling diameter, with its dimension marks.
ViewMesh Dessiner_Composant(const Holder& component, ViewColour colour, bool apercu, bool collision);
// Components then cutter, in the spindle frame of components_offset / cutter_offset; component
// i of n is drawn in (H.r, H.g·i/n, H.b) with H the holder colour. Components and cutter that the
// library does not hold are left out.
ViewMesh Dessiner_Assemblage(Bibliotheque_Outils& lib, const Tool& assembly, const ToolColours& couleurs,
                             bool collision);

// The preview's dimension marks beside a part of radius `radius` spanning z_bas .. z_bas + longueur,
// in the plane x = 0 on the +Y side, in black: lines from the axis out to y = rayon + 20 at both
// ends, a line at y = rayon + 15 between them with arrow heads 8 long and 4 wide at both ends, and
// when `longueur_2` is positive a second one at y = rayon + 5 from z_bas to z_bas + longueur_2 with
// heads 4 long. The label is the text overlay's.
void add_preview_dimensions(ViewMesh& output, double z_bas, double len, double radius, double longueur_2 = 0.0);

// Export meshes, built afresh from the records (nothing is stored in them but the two fixes of the
// cutter above). The cutter's tip is at z = 0; an assembly is built with its cutter's tip at z = 0
// and component i raised by LengthOuput plus the lengths of the components before it.
Maillage Mailler_Fraise(Cutter& cutter_element);
Maillage Mailler_Composant(const Holder& component);
Maillage Mailler_Assemblage(Bibliotheque_Outils& lib, const Tool& assembly);

// Writes each item given (cutter, then component, then assembly) to `path` as ASCII STL with
// SauverSTL, each write replacing the file. True when one write succeeded; a failed write shows
// the SauverSTL error box.
bool Exporter_STL_Outil(Context& app, std::string_view path, Bibliotheque_Outils& lib, Cutter* cutter_element,
                        const Holder* component, const Tool* assembly);
// The same for the library's current selection (Cutter_Courant, Holder_Courant, Tool_Courant).
bool Exporter_STL_Outil(Context& app, std::string_view path, Bibliotheque_Outils& lib);

}  // namespace kestrel
