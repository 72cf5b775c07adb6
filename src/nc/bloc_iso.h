#pragma once
// The records of the NC block reader: one read program line (Bloc_ISO), the modal state that
// lives from line to line (Etat_Modal), the recorded point lists of "$P" lines, and the reader's
// whole persistent state (Lecteur_ISO) that the driver keeps for a session.
//
// Units: the values of a block are as programmed (not yet made absolute, not yet multiplied by the
// unit factor); angles in degrees.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/positions.h"
#include "geometry/vecteur3d.h"
#include "machine/definition_machine.h"

namespace kestrel {

struct Reglages_Utilisateur;

// The point lists recorded by "$P" lines: 0..100.
inline constexpr int kNbListesPoints = 101;
// Entries kept per point list. Every recorded point still counts in the list's average (the sums
// run on); only the stored entries stop here, so that a program that records the same list in a
// loop cannot grow memory without bound (101 full lists take about 56 MB).
inline constexpr std::size_t kPointsParListeMaxi = 10000;

// The M value of a line without an M word.
inline constexpr std::int16_t kSansCodeM = 99;

// Which words were read in the current line.
struct Presence_Mots {
    bool X = false, Y = false, Z = false, A = false, B = false, C = false;
    bool I = false, J = false, K = false, R = false;
    bool U = false, V = false, W = false;
    bool N = false, G = false, M = false, F = false, H = false, S = false, T = false;
    bool motion_g = false;   // a motion code was programmed (or repeated by bare coordinates)
    bool axis_word = false;  // any of X Y Z A B C I J K R U V W
    friend bool operator==(const Presence_Mots&, const Presence_Mots&) = default;
};

// What kind of variable assignment the line made. Indice_Variable cannot tell "#0" or "L0" from no
// assignment (both are 0), so the kind is kept beside it.
enum class Affectation : std::int8_t { Aucune, Diese, L };

// One read program line. Absent words read 0, except N, F, S, T, H and R, which keep their values
// from the previous lines, and M, which is 99 (kSansCodeM).
struct Bloc_ISO {
    std::int32_t N = 0;
    Position_Programme Position;     // X Y Z A B C
    Position_Auxiliaire Auxiliaire;  // U V W
    Vecteur3D IJK;                   // arc centre or intermediate point
    double R = 0.0;
    std::string F;                   // the feed as the text of its number ("1200", "0.5")
    // 32 bits: spindle speeds of 40000 rpm and more are common and would not fit in 16.
    std::int32_t S = 0;
    std::int16_t T = 0;              // tool number (the part before the point)
    std::int16_t H = 0;
    std::int16_t M = kSansCodeM;
    // > 0: number of the # variable assigned; < 0: minus the number of the L variable; 0: none
    // (see Type_Affectation for #0 and L0).
    std::int16_t Indice_Variable = 0;
    Affectation Type_Affectation = Affectation::Aucune;
    Presence_Mots Presents;
};

// The interpreter's modal state. Start values are those of a fresh program (Etat_Modal_Depart).
struct Etat_Modal {
    std::int16_t motion_code = 1;         // 0 1 2 3 23 24 52 74
    std::int16_t plane = 17;              // 17 18 19, negative for the reversed planes
    bool incremental = false;
    bool relative_this_block = false;     // G24; cleared at the start of every block
    std::int16_t units_code = 71;         // 70 inch, 71 millimetre, 72 working unit of the settings
    std::int16_t origin_code = 0;         // 0 53 54 59; cleared by the driver after execution
    std::int16_t subprogram_code = 0;     // 0 77 79; cleared after execution
    std::int16_t rtcp_request = 0;        // 0 150 151; cleared after execution
    std::int16_t overtravel_request = 0;  // 0 152 153; cleared after execution
    std::int16_t compensation_code = 40;  // 40..43, recorded only
    bool machine_coordinates = false;     // G52, M91; cleared after the move
    std::int16_t tool_current = 0;
    std::int16_t tool_next = 0;
    std::int16_t positioning_display = 0; // 0 90 91: picks the line colour, cleared when used
    friend bool operator==(const Etat_Modal&, const Etat_Modal&) = default;
};

// One entry of a point list.
struct Point_Enregistre {
    Position_Programme Position;
    Position_Auxiliaire Auxiliaire;
};

// A point list of "$P" lines. Nombre counts every point recorded; Sommes holds the running sums of
// X Y Z A B C U V W over all of them, from which the point average is taken.
struct Liste_Points {
    std::vector<Point_Enregistre> Points;  // the first kPointsParListeMaxi entries
    std::size_t Nombre = 0;
    std::array<double, 9> Sommes{};
};

// The persistent state of the block reader, one per session (held by the engine's state). The driver
// reads the last block and the modal state from here and clears the requests it executes.
struct Lecteur_ISO {
    Etat_Modal Etat;
    Bloc_ISO Bloc;
    std::array<Liste_Points, kNbListesPoints> Listes_Points;

    // The program unit, changed by G70 G71 G72: "MM" or "IN", and its factor (1 or 25.4).
    std::string Unite_Programme = "MM";
    double Facteur_Unite = 1.0;

    // Set when a line programs A, B or C; the kinematics' pivot rule reads and clears it.
    bool Axe_Rotatif_Programme = false;

    // The last programmed I, J, K (each kept when absent), for the evaluator names I J K.
    Vecteur3D Derniers_IJK;
    // Inputs of the evaluator names that other parts own: the last point picked in the 3D view in
    // program coordinates (CX CY CZ) and the tool axis direction after the last placement
    // (TOOLI TOOLJ TOOLK). Whoever computes them writes them here.
    Vecteur3D Point_Clique;
    Vecteur3D Axe_Outil{0.0, 0.0, 1.0};

    // The F word last written into Bloc.F and that text: a feed repeated from line to line is not
    // formatted again.
    std::string cache_mot_f;
    std::string cache_texte_f;
};

// The modal state of a fresh program: plane 17, motion 1, absolute, compensation 40, units 71 for a
// millimetre working unit and 70 otherwise, no request.
Etat_Modal Etat_Modal_Depart(const Reglages_Utilisateur& reglages);

// Everything back to the start of a session: modal state, block, point lists, program unit from
// the working unit of the settings. The inputs (Point_Clique, Axe_Outil) are kept.
void Initialiser_Lecteur(Lecteur_ISO& lecteur, const Reglages_Utilisateur& reglages);

// Empties the 101 point lists (a run from the start, a reset of the position or of the display).
void Vider_Listes_Points(Lecteur_ISO& lecteur);

// The colour a line was given: its class, and the packed colour 0x00BBGGRR of that class in the
// machine's [COULEUR] section. No class means the reader chose none; the line keeps the editor's
// default colour, black (0).
struct Couleur_Bloc {
    std::optional<Couleur_Ligne> classe;
    std::int32_t couleur = 0;
};

// The packed colour of a class in the machine's colour section (0 for none).
inline std::int32_t couleur_de_classe(const MachineFileSettings& reglages, std::optional<Couleur_Ligne> classe) {
    if (!classe || *classe < 0 || *classe >= kNbCouleursLignes) return 0;
    return reglages.Couleurs_Lignes[static_cast<std::size_t>(*classe)];
}

}  // namespace kestrel
