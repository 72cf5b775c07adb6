#pragma once
// The machine model: the current machine (Definition_Machine) with its elements, magazine,
// collision table, user macros and stored part frames, and the display settings its definition
// file stores beside it (MachineFileSettings). Plain data that kinematics, motion, collision, the
// view, the NC reader and the configuration editor read and change directly.
//
// Units: lengths in millimetres, angles in degrees. 1-based lists (macros, frames, magazine places
// of the tool library) keep an unused slot 0 so that their numbers index them directly.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/matrices.h"
#include "geometry/positions.h"
#include "geometry/vecteur3d.h"
#include "mesh/maillage.h"

namespace kestrel {

// Limits of what a definition file may ask for; the reader brings larger counts down to them with
// a log line, so that no hostile count allocates without bound.
//
// Elements: a collision row carries Element + 2 comma-separated cells and an INI value is read to
// 254 characters, so with one-digit cells a row fits whole only up to Element = 125. The editor
// offers 0..20.
inline constexpr int kMaxElement = 125;
// Axes: the editor offers 0..20 (and NB_axe never exceeds Element). The kinematics drives at most
// kMaxAxisValues (8) of them through Valeurs_Axes.
inline constexpr int kMaxAxisElements = 20;
// Magazine places (NB_outil), user macros and stored frames.
inline constexpr int kMaxMagazinePlaces = 1000;
inline constexpr int kMaxMacros = 1000;
inline constexpr int kMaxFrames = 1000;
// Depth of the box decomposition of meshes: kMaxDecompositionLevel (mesh/maillage.h).

// Axis types (Type_axe); the catalogue text of type t is message 1980 + t.
inline constexpr std::int16_t kAxisFixed = 0;
inline constexpr std::int16_t kAxisRotary = 1;
inline constexpr std::int16_t kAxisLinear = 2;
inline constexpr std::int16_t kAxisRotaryRollOver = 3;
inline constexpr std::int16_t kAxisRotaryModulo = 4;
inline constexpr std::int16_t kAxisAuxMagazine = 5;
inline constexpr std::int16_t kAxisAuxRotary = 6;
inline constexpr std::int16_t kAxisAuxLinear = 7;
inline constexpr std::int16_t kAxisLinked = 8;
inline constexpr std::int16_t kAxisChuck = 9;
inline constexpr std::int16_t kAxisWorkpiece = 10;
inline constexpr std::int16_t kAxisFixedAsRead = 99;  // what the reader stores where the file has 0

// The kinds whose own motion turns about the element's vector, its value in degrees.
inline bool is_rotary_kind(int type) {
    return type == kAxisRotary || type == kAxisRotaryRollOver || type == kAxisRotaryModulo || type == kAxisAuxRotary;
}

// One element of the machine: a rigid body with a mesh, optionally moved by one axis.
struct Element_Machine {
    std::int16_t Numero = 0;  // runtime: index + 1
    std::string Nom;          // for an axis: the NC address letter that drives it
    std::int16_t Visible = 0;
    std::int16_t Filaire = 0;
    std::int16_t TesteCollision = 0;
    std::int16_t Transparence = 0;    // percent; drawing alpha = (100 - Transparence) / 100
    std::int16_t ElementAssocie = 0;  // 0 = none
    std::string Fichier;              // STL file, relative to the machine folder ('/' separators)
    ::kestrel::Maillage Maillage;     // runtime: the triangles of Fichier
    Vecteur3D Origine;                // relative to the previous element of the chain
    std::int16_t Type_axe = 0;
    Vecteur3D Vecteur;    // translation direction or rotation axis
    float Valeur = 0.0f;  // runtime: current axis value
    float OffsetAxe = 0.0f;
    CouleurRVB Couleur;
    float Mini_axe = 0.0f;
    float Maxi_axe = 0.0f;                          // for the magazine: the number of places
    Matrice4x4 Placement = Matrice4x4::identity();  // runtime
    ::kestrel::Boites Boites;                       // runtime, filled when TesteCollision is set
};

// A stored part placement: origin X, Y, Z and the rotation about Z in degrees.
struct Repere_Machine {
    std::string Nom;
    double X = 0.0, Y = 0.0, Z = 0.0;
    double Angle = 0.0;
    friend bool operator==(const Repere_Machine&, const Repere_Machine&) = default;
};

// Which element pairs are tested for collision: rows 0..Element (elements), columns 0..Element + 1
// (elements, then the part). 0 = not tested; 1..4 select the kind of test (4 for the part column).
struct Table_Collision {
    // Rows 0..element, columns 0..element + 1, every cell 0.
    void reset_size(int element);
    // The same bounds, keeping the cells both tables share (new cells 0): for the editor when the
    // number of elements changes.
    void resize_keeping(int element);

    int row_count() const { return rows_; }
    int column_count() const { return rows_ + 1; }
    bool contains(int line, int column) const { return line >= 0 && line < rows_ && column >= 0 && column < rows_ + 1; }
    // A cell outside the table reads 0.
    std::int16_t cell(int line, int column) const {
        return contains(line, column) ? cells_[index(line, column)] : std::int16_t{0};
    }
    // Ignored outside the table.
    void set_cell(int line, int column, std::int16_t value) {
        if (contains(line, column)) cells_[index(line, column)] = value;
    }

    friend bool operator==(const Table_Collision&, const Table_Collision&) = default;

private:
    std::size_t index(int line, int column) const {
        return static_cast<std::size_t>(line) * static_cast<std::size_t>(rows_ + 1) + static_cast<std::size_t>(column);
    }
    int rows_ = 0;
    std::vector<std::int16_t> cells_;  // row-major, column_count() per row
};

// The arc-centre convention and the comment and program-number markers of the NC dialect.
struct Reglages_CodeIso {
    std::int16_t Type_G02G03 = 0;  // 1 IJK absolute, 2 IJK relative, 3 radius
    std::int16_t G00_As_FMAX = 0;
    std::string Code_FMAX;
    std::string Code_Commentaire_Debut;
    std::string Code_Commentaire_Fin;
    std::string Code_NumProg;
    friend bool operator==(const Reglages_CodeIso&, const Reglages_CodeIso&) = default;
};

// A stored camera: rotations about X, Y, Z (degrees), zoom and pan.
struct Vue_Machine {
    float Xm = 0.0f, Ym = 0.0f, Zm = 0.0f;
    float Zoom = 0.0f;
    float PosX = 0.0f, PosY = 0.0f, PosZ = 0.0f;
    friend bool operator==(const Vue_Machine&, const Vue_Machine&) = default;
};

// One light of the 3D view; the file stores the first three components of each parameter.
struct Light {
    std::array<float, 4> Ambient{};
    std::array<float, 4> Diffuse{};
    std::array<float, 4> Position{};
    std::array<float, 4> Specular{};
    friend bool operator==(const Light&, const Light&) = default;
};

// The lights and the background of the 3D view. Defaults are those of the view before any machine
// file is read.
struct Eclairage {
    std::int16_t DefinitionLumieres = 2;  // key DéfinitionLumières; light 2 is on only when it is 2
    std::array<Light, 3> Lumieres{{
        {},  // slot 0 unused
        {{0.2f, 0.2f, 0.2f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 8000.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
        {{0.1f, 0.1f, 0.1f, 1.0f},
         {0.3f, 0.3f, 0.3f, 1.0f},
         {-8000.0f, -8000.0f, -8000.0f, 1.0f},
         {1.0f, 1.0f, 1.0f, 1.0f}},
    }};
    std::array<float, 3> FondEcran{0.5f, 0.5f, 0.5f};  // background red, green, blue in 0..1
    friend bool operator==(const Eclairage&, const Eclairage&) = default;
};

// The 33 classes of program line, each with its colour in section [COULEUR], in file order.
enum LineColourClass : int {
    COULEUR_NUM_PROG,
    COULEUR_G00,
    COULEUR_G01,
    COULEUR_G02,
    COULEUR_G09,
    COULEUR_G03,
    COULEUR_G77,
    COULEUR_G79,
    COULEUR_G52,
    COULEUR_G54,
    COULEUR_G59,
    COULEUR_G74,
    COULEUR_G90,
    COULEUR_G91,
    COULEUR_RTCP_ON,
    COULEUR_RTCP_OFF,
    COULEUR_AUTRES,
    COULEUR_INCONNUE,
    COULEUR_CYCLE_MESURE,
    COULEUR_HIGHLIGHT,
    COULEUR_G23,
    COULEUR_CHANGE_OUTIL,
    COULEUR_PLAN,
    COULEUR_COMMENTAIRE,
    COULEUR_M00,
    COULEUR_M02,
    COULEUR_M06,
    COULEUR_M30,
    COULEUR_M20,
    COULEUR_M21,
    COULEUR_VARIABLE_POINT,
    COULEUR_AFFECTATION_VARIABLE,
    COULEUR_AFFECTATION_VARIABLE_L,
    kLineColourClassCount
};
// The key of each class in [COULEUR], indexed by LineColourClass.
extern const std::array<std::string_view, kLineColourClassCount> kLineColourKeys;

// The machine. Fields marked runtime are never stored in the definition file.
struct Definition_Machine {
    std::string Nom;
    std::int16_t Type = 0;                // 0..11, descriptive (catalogue 1960 + Type)
    std::int16_t Element = 0;             // index of the last element
    std::int16_t Element_Principaux = 0;  // first element of the tool-side group
    std::int16_t Element_Fixe = 0;        // held still in the 3D view
    bool Avec_Mandrin = false;            // runtime: some element is a chuck (type 9)
    std::int16_t Element_Pilote = 0;      // key Element_Piloté: the element that carries the tool
    std::int16_t Element_Pivot = 0;
    std::int16_t Mode_Pivot = 0;
    std::int16_t MultiBroche = 0;
    std::int16_t Niveau_Decomposition = 0;
    std::int16_t NB_axe = 0;  // elements 1..NB_axe are the axes
    std::string Remarque;
    std::string Fichier_Image;
    Vecteur3D Point_Porte_Outil;          // runtime: sum of Origine over Element_Principaux..Element
    std::int16_t Outil_Courant = 0;       // runtime: mounted tool, 0 = none
    float Longueur_Outil_Courant = 0.0f;  // runtime
    std::vector<Element_Machine> Elements = std::vector<Element_Machine>(1);  // 0..Element
    std::int16_t NB_outil = 0;                                                // magazine places 1..NB_outil
    Element_Machine Magasin;
    std::int16_t PositionMagasin = 0;                                         // 0 = no magazine
    std::vector<Vecteur3D> Emplacements_Magasin = std::vector<Vecteur3D>(1);  // runtime, 0..NB_outil
    std::string Position_Origine;                                             // one NC line run at load
    std::string Chemin_Iso;
    std::string Extension_ISO;
    std::int16_t AnalyseFichier = 0;
    std::int32_t Couleur_Piece = 0;  // packed colour 0x00BBGGRR
    ::kestrel::Table_Collision Table_Collision;
    float Increment_Simulation = 0.0f;
    float Increment_Simulation_Mini = 0.0f;
    float Increment_Simulation_Maxi = 0.0f;
    std::vector<std::string> Macros = std::vector<std::string>(1);         // 1..n, slot 0 unused
    std::vector<Repere_Machine> Reperes = std::vector<Repere_Machine>(1);  // 1..n, slot 0 unused
    Element_Machine Element_Outil_3D;  // runtime: piloted element carrying a 3D tool or probe
    bool tool_3d_active = false;       // runtime: Element_Outil_3D is in use
};

inline int macro_count(const Definition_Machine& m) { return static_cast<int>(m.Macros.size()) - 1; }
inline int frame_count(const Definition_Machine& m) { return static_cast<int>(m.Reperes.size()) - 1; }

// What the definition file stores beside the machine: cameras, grid, part display, NC dialect,
// program-line colours, lights. Defaults are those of the view before any machine is read.
struct MachineFileSettings {
    Vue_Machine base_view{30.0f, 0.0f, 45.0f, 0.001f, 0.0f, 0.0f, 0.0f};
    Vue_Machine auxiliary_view;
    Vue_Machine last_view;
    Vue_Machine camera{30.0f, 0.0f, 45.0f, 0.001f, 0.0f, 0.0f, 0.0f};  // the current view
    float Facteur_zoom = 0.01f;
    std::int16_t GrilleX = 0, GrilleY = 0, PasGrille = 0;  // both 0: computed at load
    std::int16_t Filaire_Piece = 0;
    Reglages_CodeIso CodeIso;
    std::array<std::int32_t, kLineColourClassCount> line_colours{};  // packed colours
    Eclairage lights;
};

// The classic 16-colour palette (entries 0..15) of element colours written as small numbers.
CouleurRVB palette_colour(int index);

// An element colour as read: a value of 20 or less is a palette index (16..20 and negatives,
// which have no entry, give black), anything else a packed colour.
CouleurRVB element_colour(std::int32_t value);

// The packed integer of a colour, each 0..1 channel taken to the nearest of 0..255.
std::int32_t pack_colour32(const CouleurRVB& c);

// The text "Kestrel" followed by a blank and the version major.minor.revision.
std::string version_text();

}  // namespace kestrel
