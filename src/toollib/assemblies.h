#pragma once
// Tool assemblies and connection types (module Assemblage): the connection list file that names
// the known coupling types, setting a coupling from it, the coupling rule, the search for every
// assembly a cutter can form with the library's standalone holders (cone, collet holder,
// extensions), marking and accepting its candidates, and freeing the items of an assembly.
//
// Holder kinds: 1 cone (BASICHOLDER), 2 extension (INTERHOLDER), 3 collet holder (TOOLHOLDER).

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "toollib/bibliotheque_outils.h"

namespace kestrel {

struct Context;

// One connection type of the list file.
struct Connexion {
    std::string Nom;
    std::int16_t Genre = 0;  // 1 form coupling ("FORM"), 2 clamping ("CLAMP")
    // Where the editor offers it, flags 1..7 (slot 0 unused): 1 cone upper (spindle) side, 2 cone
    // lower side (also offered for tool assemblies), 3 collet holder upper, 4 collet holder lower,
    // 5 extension upper, 6 extension lower, 7 cutter upper.
    std::array<bool, 8> usages{};
    double Diametre = 0;
    double Diam_Mini = 0;  // clamping range, 0 unless Genre is 2
    double Diam_Maxi = 0;
    friend bool operator==(const Connexion&, const Connexion&) = default;
};

struct Liste_Connexions {
    std::filesystem::path Fichier;
    std::vector<Connexion> Connexions = std::vector<Connexion>(1);  // 1..n, in file order
};

// A connection file larger than this is not a connection list; it is read as empty.
inline constexpr std::size_t kMaxConnectionFileBytes = std::size_t{4} << 20;

// Replaces the list with the file's entries. 1 when the path is empty or the file does not exist
// (the list is then empty), else 0; a file that cannot be read whole leaves what was read.
int Lire_Connexions(Liste_Connexions& list, const std::filesystem::path& path);
// The same over the file's text (lines ending in LF or CR LF).
void read_connections_text(Liste_Connexions& list, std::string_view text);

// The last connection named exactly `name`; an empty record (Genre 0) when none is.
Connexion Chercher_Connexion(const Liste_Connexions& list, std::string_view name);

// Sets a coupling from a connection name typed or chosen in the editor: a known connection gives
// its type, name, diameter and range; an unknown name is taken as it is (the rest unchanged); an
// empty text empties the type. Nothing changes when the text is the coupling's name already.
void Affecter_Couplage(const Liste_Connexions& list, Couplage& coupling, std::string_view text);

// Whether `holder` can sit above a part whose upper coupling is `upper`: a form coupling needs a
// form coupling of the same name below the holder; only between the cutter and its first holder
// (`from_cutter`), a cutter whose coupling is neither form nor clamping is clamped by a holder with
// a clamping coupling below whose range holds the shank diameter (to the nearest integer).
bool Accoupler(const Couplage& upper, const Holder& holder, bool from_cutter, float shank_diameter);

// The search settings of the assembly command.
struct AssemblySearch {
    int Niveau_Assemblage = 3;      // 1..4 holders at most
    int Longueur_Mini = 0;          // mm, 0 = no minimum
    std::string Connexion_Machine;  // the spindle's cone connection, empty = any cone
    int Limite_Affichage = 30;      // candidates after which the search stops at the end of a level
};

struct AssemblyCandidate {
    Tool tool;
    bool present = false;  // the library holds the same assembly, or the candidate was accepted
};

// Bounds of the search whatever the settings: a library whose holders all fit one another would
// otherwise ask for millions of chains.
inline constexpr std::size_t kMaxAssemblyCandidates = 10000;
inline constexpr std::size_t kMaxChainsExamined = 2000000;

struct AssemblySearchResult {
    std::vector<AssemblyCandidate> candidates;  // numbered from 1 in the window: candidates[k - 1]
    // Why the search stopped early (the limit passed at a level, or the bounds above); empty when
    // it ran through. Also logged.
    std::string stopped;
};

// Detecter_Assemblages: every chain [holder..., cone] that cutter `cutter` can form with the
// standalone holders (Liste_LIB_CMP, in that order), level by level up to Niveau_Assemblage, each
// made into a candidate Tool; chains shorter than Longueur_Mini are dropped. The candidates the
// library already holds are marked present.
AssemblySearchResult Detecter_Assemblages(Context& ctx, const Bibliotheque_Outils& lib, int cutter,
                                          const AssemblySearch& search);

// Marquer_Assemblages_Presents: a candidate is present when an assembly of the library has a cutter
// of the same Ident and the same holders' Idents in the same order.
void Marquer_Assemblages_Presents(const Bibliotheque_Outils& lib, std::vector<AssemblyCandidate>& candidates);

// Accepts candidate k (1-based): when it is not present, it is marked and a copy of its Tool is
// appended to the library's assemblies. False when nothing was added.
bool accept_candidate(Bibliotheque_Outils& lib, std::vector<AssemblyCandidate>& candidates, int k);

// The pick name of holder `position` (1-based, cutter side first) of candidate k, and back: a name
// of 100 or less picks nothing (0, 0).
int candidate_pick_name(int position, int k);
std::pair<int, int> decode_candidate_pick(int name);

// Liberer_Un_Assemblage: the cutter and holders of the current assembly (Tool_Courant) that exist
// only inside assemblies become standalone items too (unless a standalone item has the same Ident);
// the assembly stays. False when there is no current assembly.
bool Liberer_Un_Assemblage(Context& ctx, Bibliotheque_Outils& lib);

}  // namespace kestrel
