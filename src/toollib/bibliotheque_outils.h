#pragma once
// The machine's tool library: cutters, holders (components), tool assemblies (a cutter stacked on a
// chain of holders) and magazine places. Plain records in 1-based lists: slot 0 of Cutters,
// Holders, Tools, Tsets, every Profil and every Params is present and unused, so item n is [n].
// Index lists (Liste_LIB_TOOL, Liste_LIB_CMP, Composants) are plain lists of such numbers.
//
// Every length in memory is in millimetres. An item whose Unit is "IN" keeps its lengths in inches
// in the file; the reader multiplies them by 25.4 and the writer divides them again.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/maillage.h"

namespace kestrel {

// The factor between a file's lengths and millimetres for an item of this unit: 25.4 for "IN",
// 1 for anything else. Reader and writer use this one rule.
bool is_inch_unit(std::string_view unit);
double tool_unit_factor(std::string_view unit);

// One coupling of a cutter or holder (the connection rules are the assembly module's).
struct Couplage {
    std::string Type;
    std::string Name;
    float Diameter = 0;
    float MinDiam = 0;
    float MaxDiam = 0;
};

// One point of a revolution profile in the (radius, height) half plane. Genre "C": a straight
// segment from the previous point; any other kind (the reader uses "M"): this point is the centre
// of an arc from the previous point to the next one, which the arc consumes.
struct Point_Profil {
    double X = 0;  // radius, mm
    double Y = 0;  // along the tool axis, mm
    std::string Genre;
};

// One set of cutting data. Speed and Feed1..Feed4 are derived by Calculer_Conditions_Coupe.
struct Param {
    std::string WorkMat;
    std::string WorkMethod;
    double Fz = 0;  // feed per tooth
    double Vc = 0;  // cutting speed, m/min
    double Pc_F2 = 0;
    double Pc_F3 = 0;
    double Pc_F4 = 0;
    std::int16_t Lubrif = 0;
    std::int32_t Feed1 = 0;  // mm/min
    std::int32_t Feed2 = 0;
    std::int32_t Feed3 = 0;
    std::int32_t Feed4 = 0;
    std::int32_t Speed = 0;  // rpm
};

struct Cutter {
    std::int16_t Dans_Assemblage = 0;  // 0 standalone library cutter, 1 the cutter of an assembly
    std::int16_t Numero_Type = 0;      // 1..20, see kCutterTypes
    std::string Type;                  // keyword, upper case
    std::string Ident;
    std::string Remark;
    std::string Dossier;  // folder text of the library when the cutter was read
    std::string Origine_Fichier;
    std::string Unit;  // "MM" or "IN"
    double SettingLen = 0;
    std::int16_t Number = 0;  // magazine place, 0 = none
    float Length = 0;
    float Diameter = 0;
    float ShankDiam = 0;
    float CutEdgeLen = 0;
    float UseableLen = 0;
    float TotalLen = 0;
    std::int16_t EdgeNr = 0;
    std::string RotDir;
    std::string ReamerTol;  // a number as text, in mm
    Couplage Couplage_Haut;
    std::array<double, 8> CutRef{};  // read, never written
    float Radius = 0;
    float CornerRadius = 0;
    float CoreDiam = 0;
    float CoreDepth = 0;
    float DrillDiam = 0;
    float DrillLen = 0;
    float ChamferAng = 0;  // degrees
    float LargeDiam = 0;
    float StepLen = 0;
    float StepAng = 0;    // degrees
    float PlungeAng = 0;  // degrees
    float PointAng = 0;   // degrees
    float PointDiam = 0;
    std::string ThreadType;
    float Pitch = 0;  // mm
    float ChamferLen = 0;
    float DiamL = 0;
    float DiamH = 0;
    std::vector<Point_Profil> Profil = std::vector<Point_Profil>(1);  // 1..n
    std::string CutMat;
    std::vector<Param> Params = std::vector<Param>(1);  // 1..n
    Maillage Solide;
};

struct Holder {
    std::int16_t Dans_Assemblage = 0;
    std::string Dossier;
    std::int16_t Numero_Type = 0;  // 1..4, 99 for an unknown keyword; see kHolderTypes
    std::string Type;
    std::string Ident;
    std::string Remark;
    float Length = 0;
    std::string Unit;
    std::string Origine_Fichier;
    std::vector<Point_Profil> Profil = std::vector<Point_Profil>(1);  // 1..n
    Couplage Couplage_Haut;                                           // towards the spindle
    Couplage Couplage_Bas;                                            // towards the cutter
    Maillage Solide;
};

// A tool assembly: a cutter and its holders, the unit mounted in the spindle.
struct Tool {
    std::int16_t NumType = 0;
    std::string Ident;
    std::int16_t Cutter = 0;  // index into Cutters, 0 = none
    std::string Unit;
    std::string Remark;
    std::int16_t Number = 0;  // magazine place, 0 = none
    double SettingLen = 0;
    float Length = 0;
    float UseableLen = 0;
    double LengthToolHolder = 0;
    double LengthOuput = 0;
    std::string Cutmat;
    std::vector<Param> Params = std::vector<Param>(1);  // 1..n
    std::vector<std::int16_t> Composants;               // indices into Holders, cutter side first
    Maillage Solide;
};

// A magazine place.
struct Tset {
    std::string Ident;
    std::string Remark;
    std::int16_t NumTyp = 0;        // 0 = empty place
    std::int16_t TypeAssembly = 0;  // 0 a cutter sits there, 1 a tool assembly
    std::int16_t Number = 0;
    std::int32_t Adresse = 0;  // index in Cutters (TypeAssembly 0) or in Tools (1)
    std::int16_t En_Place = 0;
    std::int16_t TwinNumber = 0;
    float SettingLen = 0;  // never converted by the unit rule
};

struct Bibliotheque_Outils {
    std::string Ident;  // path of the file read last
    std::string Version;
    std::string Date;
    std::string Time;                                      // read, never written
    std::vector<Cutter> Cutters = std::vector<Cutter>(1);  // 1..n
    std::vector<Holder> Holders = std::vector<Holder>(1);  // 1..n
    std::vector<Tool> Tools = std::vector<Tool>(1);        // 1..n
    std::int16_t NB_Tset = 0;                              // largest place number
    std::vector<Tset> Tsets = std::vector<Tset>(1);        // 0..NB_Tset
    std::vector<std::int16_t> Liste_LIB_TOOL;              // standalone cutters, in file order
    std::vector<std::int16_t> Liste_LIB_CMP;               // standalone holders, in file order
    // The current selection, 0 = none; at most one of the three is set.
    std::int16_t Holder_Courant = 0;
    std::int16_t Cutter_Courant = 0;
    std::int16_t Tool_Courant = 0;
};

// Items of a 1-based list.
template <class T>
int item_count(const std::vector<T>& liste_1) {
    return liste_1.empty() ? 0 : static_cast<int>(liste_1.size()) - 1;
}

// Item i of a 1-based list, or null when i is 0 or beyond it (a selection of 0 means none).
template <class T>
T* item_at(std::vector<T>& liste_1, int i) {
    return i >= 1 && i < static_cast<int>(liste_1.size()) ? &liste_1[static_cast<std::size_t>(i)] : nullptr;
}
template <class T>
const T* item_at(const std::vector<T>& liste_1, int i) {
    return i >= 1 && i < static_cast<int>(liste_1.size()) ? &liste_1[static_cast<std::size_t>(i)] : nullptr;
}

// Lists are numbered with 16-bit indices, so no kind of item holds more than this.
inline constexpr int kMaxLibraryItems = 32767;

// Cutter types: number t has keyword kCutterTypes[t] and catalogue text 1900 + t.
inline constexpr int kCutterTypeCount = 20;
inline constexpr std::array<std::string_view, kCutterTypeCount + 1> kCutterTypes = {
    "",
    "SPHERECUTTER",
    "ENDCUTTER",
    "CONECUTTER",
    "THREADCUTTER",
    "CENTERCUTTER",
    "SPOTCUTTER",
    "TWISTCUTTER",
    "BURRCUTTER",
    "TAPCUTTER",
    "REAMERCUTTER",
    "BORINGCUTTER",
    "SPECIALCUTTER",
    "STEPCUTTER",
    "SIDECUTTER",
    "3DCUTTER",
    "TOUCHPROBE",
    "OCTOGONALCUTTER",
    "DOUBLERADIALCUTTER",
    "LIMITEDDOUBLERADIALCUTTER",
    "NEGATIVERADIUSCUTTER",
};
inline constexpr std::int16_t kSpecialCutterType = 12;

// Holder types: number t (1..4) has keyword kHolderTypes[t] and catalogue text 1950 + t − 1.
inline constexpr std::array<std::string_view, 5> kHolderTypes = {"", "BASICHOLDER", "INTERHOLDER", "TOOLHOLDER",
                                                                 "3DCOMP"};
inline constexpr std::int16_t kUnknownHolderType = 99;

// The type number of a cutter keyword (any case); "BURCUTTER" is taken for "BURRCUTTER" and any
// keyword not in the table gives 12, the special cutter.
std::int16_t cutter_type_number(std::string_view keyword);
// The keyword of a cutter type number; empty outside 1..20.
std::string_view cutter_keyword(int numero_type);
// The type number of a holder keyword (any case); 99 for a keyword not in the table.
std::int16_t holder_type_number(std::string_view keyword);
// The keyword of a holder type number the way the editor maps it: outside 2..4, "BASICHOLDER".
std::string_view holder_keyword(int numero_type);

// Empties the library: no items, no places, no selection. Ident, Version, Date and Time stay.
void clear_library(Bibliotheque_Outils& lib);

}  // namespace kestrel
