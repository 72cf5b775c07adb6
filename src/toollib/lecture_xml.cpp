// Lire_Bibliotheque: the line-based reader of tool library files.

#include "toollib/lecture_xml.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/encoding.h"
#include "base/error.h"
#include "base/error_box.h"
#include "base/file_io.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "geometry/rounding.h"
#include "base/text.h"
#include "toollib/cutting_conditions.h"
#include "toollib/xml_text.h"

namespace kestrel {
namespace {

constexpr std::string_view kModule = "LECTURE_XML";

// The smallest text a facet or a set of cutting data can take in a file: its opening and closing
// lines without value or indentation, "<Facet" LF "</Facet" LF (and "<Param" LF "</Param" LF),
// 15 bytes. Counts read from the file (NbTriangle, NbCutParam) reserve entries only within a
// budget of one entry per 15 bytes of the whole file, so no count can make the reader allocate
// more than the file could hold; blocks actually present are always stored, past any count.
constexpr std::size_t kOctetsMiniBloc = 15;

// Error numbers of the error box: 9 (subscript out of range) for a list that cannot take another
// entry, 75 (path or file access error) for a file that cannot be read.
constexpr int kErreurIndice = 9;
constexpr int kErreurFichier = 75;


enum class Etat { Dehors, Haut, General, Assemblage, Fraise, PorteOutil, Solide, Facette, Parametre, Place };
enum class Genre { Assemblage, Fraise, PorteOutil };

double fini(double x) {
    if (std::isnan(x)) return 0.0;
    if (std::isinf(x)) return x > 0 ? DBL_MAX : -DBL_MAX;
    return x;
}

double reel(std::string_view v) { return fini(parse_number(v)); }

float simple(double x) {
    return static_cast<float>(std::clamp(fini(x), -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Integer fields take the nearest integer (halves to even) and stop at the ends of their range.
std::int16_t entier16(double x) {
    const double r = round_half_even(fini(x));
    return static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0));
}

std::int32_t entier32(double x) { return nearest_int32(fini(x)); }

// The fields of a value separated by ",": up to N, missing ones empty.
template <std::size_t N>
std::array<std::string_view, N> champs(std::string_view v) {
    std::array<std::string_view, N> r{};
    for (std::size_t k = 0; k < N; ++k) {
        const auto virgule = v.find(',');
        r[k] = v.substr(0, virgule);
        if (virgule == std::string_view::npos) break;
        v.remove_prefix(virgule + 1);
    }
    return r;
}

std::string_view nom_element(Etat e) {
    switch (e) {
        case Etat::General: return "General";
        case Etat::Assemblage: return "Tool";
        case Etat::Fraise: return "Cutter";
        case Etat::PorteOutil: return "Holder";
        case Etat::Solide: return "Solid";
        case Etat::Facette: return "Facet";
        case Etat::Parametre: return "Param";
        case Etat::Place: return "Tset";
        default: return "ToolListe";
    }
}

class Lecteur {
public:
    Lecteur(Context& ctx, Bibliotheque_Outils& lib, std::string_view chemin, std::string_view origine,
            std::size_t taille_texte)
        : ctx_(ctx),
          lib_(lib),
          chemin_(chemin),
          origine_(origine),
          budget_facettes_(taille_texte / kOctetsMiniBloc),
          budget_params_(taille_texte / kOctetsMiniBloc) {}

    void lire_ligne(std::string_view nom, std::string_view valeur, int numero_ligne);
    void terminer();
    int elements_lus() const { return elements_lus_; }

private:
    // Value conversions of the current line.
    std::string texte() const { return decode_xml_text(valeur_); }
    double longueur() const { return fini(reel(valeur_) * facteur_); }
    float longueur_simple() const { return simple(reel(valeur_) * facteur_); }

    void appliquer_unite(std::string& unit) {
        unit = texte();
        facteur_ = tool_unit_factor(unit);
    }

    void haut(std::string_view nom);
    void general(std::string_view nom);
    void assemblage(std::string_view nom);
    void fraise(std::string_view nom);
    void porte_outil(std::string_view nom);
    void solide(std::string_view nom);
    void facette(std::string_view nom);
    void parametre(std::string_view nom);
    void place(std::string_view nom);

    bool profil(std::string_view nom, std::vector<Point_Profil>& points);
    static void fermer_profil(std::vector<Point_Profil>& points);

    int nouvelle_fraise(std::int16_t dans_assemblage);
    int nouveau_porte_outil(std::int16_t dans_assemblage);
    void remplir_place(std::int16_t numero, const std::string& ident, std::int16_t num_typ, std::int16_t type_assembly,
                       std::int32_t adresse);
    void assurer_places(int nb);
    void dimensionner_params(std::vector<Param>& params);
    std::vector<Param>& params_proprietaire();
    Maillage& maillage_proprietaire();
    Etat etat_proprietaire() const;
    Etat etat_contexte() const { return contexte_ == Genre::Assemblage ? Etat::Assemblage : Etat::Haut; }
    // Enters the state of an element that opens on the current line.
    void entrer(Etat e) {
        etat_ = e;
        ligne_ouverture_[static_cast<std::size_t>(e)] = ligne_;
    }
    void select_range(std::int16_t holder, std::int16_t cutter, std::int16_t tool) {
        lib_.Holder_Courant = holder;
        lib_.Cutter_Courant = cutter;
        lib_.Tool_Courant = tool;
    }
    void avertir(const std::string& texte) {
        Ecrire_Journal(ctx_, fmt::format("{}, line {}: {}", chemin_, ligne_, texte), LogKind::Warning);
    }

    Context& ctx_;
    Bibliotheque_Outils& lib_;
    std::string chemin_;
    std::string origine_;

    Etat etat_ = Etat::Dehors;
    Genre contexte_ = Genre::Fraise;       // the top-level item being read
    Genre proprietaire_ = Genre::Fraise;   // the owner of the Param or Solid being read
    double facteur_ = 1.0;                 // unit factor of the item being read
    int compteur_place_ = 0;
    std::string dossier_;
    int tool_ = 0, cutter_ = 0, holder_ = 0;  // indices of the items being read
    int compteur_param_ = 0;
    Param param_;  // not cleared between Param elements: a field a Param omits keeps the last value
    int compteur_facette_ = 0;
    std::array<Vecteur3D, 4> facette_{};  // normal, P1, P2, P3
    int elements_lus_ = 0;
    std::size_t budget_facettes_;
    std::size_t budget_params_;

    int ligne_ = 0;
    std::array<int, 10> ligne_ouverture_{};  // line where each state's element opened, for the messages
    std::string_view valeur_;
};

void Lecteur::lire_ligne(std::string_view nom, std::string_view valeur, int numero_ligne) {
    ligne_ = numero_ligne;
    valeur_ = valeur;
    switch (etat_) {
        case Etat::Dehors:
            if (nom == "ToolListe" || nom == "ToolSet") etat_ = Etat::Haut;
            break;
        case Etat::Haut: haut(nom); break;
        case Etat::General: general(nom); break;
        case Etat::Assemblage: assemblage(nom); break;
        case Etat::Fraise: fraise(nom); break;
        case Etat::PorteOutil: porte_outil(nom); break;
        case Etat::Solide: solide(nom); break;
        case Etat::Facette: facette(nom); break;
        case Etat::Parametre: parametre(nom); break;
        case Etat::Place: place(nom); break;
    }
}

void Lecteur::haut(std::string_view nom) {
    if (nom == "General") {
        entrer(Etat::General);
    } else if (nom == "Tool") {
        if (item_count(lib_.Tools) >= kMaxLibraryItems)
            throw ReadError(chemin_, fmt::format("more than {} tool assemblies", kMaxLibraryItems), kErreurIndice, ligne_);
        lib_.Tools.emplace_back();
        tool_ = item_count(lib_.Tools);
        ++elements_lus_;
        compteur_param_ = 0;  // as for a cutter
        contexte_ = Genre::Assemblage;
        entrer(Etat::Assemblage);
    } else if (nom == "Cutter") {
        cutter_ = nouvelle_fraise(0);
        lib_.Cutters[cutter_].Dossier = dossier_;
        lib_.Liste_LIB_TOOL.push_back(static_cast<std::int16_t>(cutter_));
        contexte_ = Genre::Fraise;
        entrer(Etat::Fraise);
    } else if (nom == "Holder") {
        holder_ = nouveau_porte_outil(0);
        lib_.Holders[holder_].Dossier = dossier_;
        lib_.Liste_LIB_CMP.push_back(static_cast<std::int16_t>(holder_));
        contexte_ = Genre::PorteOutil;
        entrer(Etat::PorteOutil);
    } else if (nom == "NB_Tset") {
        lib_.NB_Tset = std::max<std::int16_t>(entier16(reel(valeur_)), 0);
        lib_.Tsets.resize(static_cast<std::size_t>(lib_.NB_Tset) + 1);
    } else if (nom == "Tset") {
        if (compteur_place_ >= kMaxLibraryItems)
            throw ReadError(chemin_, fmt::format("more than {} magazine places", kMaxLibraryItems), kErreurIndice, ligne_);
        ++compteur_place_;
        // A file with more places than its NB_Tset says keeps them all.
        assurer_places(compteur_place_);
        entrer(Etat::Place);
    } else if (nom == "/ToolListe" || nom == "/ToolSet") {
        etat_ = Etat::Dehors;
    }
}

void Lecteur::general(std::string_view nom) {
    if (nom == "Ident") {
        lib_.Ident = chemin_;
    } else if (nom == "Version") {
        lib_.Version = texte();
    } else if (nom == "Date") {
        lib_.Date = texte();
    } else if (nom == "Time") {
        lib_.Time = texte();
    } else if (nom == "Folder") {
        dossier_ = dossier_.empty() ? texte() : dossier_ + "/" + texte();
    } else if (nom == "/General") {
        etat_ = Etat::Haut;
    }
}

void Lecteur::assemblage(std::string_view nom) {
    Tool& a = lib_.Tools[tool_];
    if (nom == "Ident") {
        a.Ident = texte();
    } else if (nom == "Remark") {
        a.Remark = texte();
    } else if (nom == "Cutmat") {
        a.Cutmat = texte();
    } else if (nom == "NumType") {
        a.NumType = entier16(reel(valeur_));
    } else if (nom == "Unit") {
        appliquer_unite(a.Unit);
    } else if (nom == "SettingLen") {
        a.SettingLen = longueur();
    } else if (nom == "Length") {
        a.Length = longueur_simple();
    } else if (nom == "UseableLen") {
        a.UseableLen = longueur_simple();
    } else if (nom == "LengthToolHolder") {
        a.LengthToolHolder = longueur();
    } else if (nom == "LengthOuput") {
        a.LengthOuput = longueur();
    } else if (nom == "Number") {
        a.Number = entier16(reel(valeur_));
        remplir_place(a.Number, a.Ident, a.NumType, 1, tool_);
    } else if (nom == "NbCutParam") {
        dimensionner_params(a.Params);
    } else if (nom == "Param") {
        ++compteur_param_;
        proprietaire_ = Genre::Assemblage;
        entrer(Etat::Parametre);
    } else if (nom == "Solid") {
        proprietaire_ = Genre::Assemblage;
        compteur_facette_ = 0;
        entrer(Etat::Solide);
    } else if (nom == "Cutter") {
        cutter_ = nouvelle_fraise(1);
        lib_.Tools[tool_].Cutter = static_cast<std::int16_t>(cutter_);
        entrer(Etat::Fraise);
    } else if (nom == "Holder") {
        holder_ = nouveau_porte_outil(1);
        lib_.Tools[tool_].Composants.push_back(static_cast<std::int16_t>(holder_));
        entrer(Etat::PorteOutil);
    } else if (nom == "/Tool") {
        if (a.SettingLen == 0) a.SettingLen = a.Length;
        facteur_ = 1.0;
        select_range(0, 0, static_cast<std::int16_t>(tool_));
        etat_ = Etat::Haut;
    }
}

void Lecteur::fraise(std::string_view nom) {
    Cutter& c = lib_.Cutters[cutter_];
    // Lengths, converted by the unit factor. The pitch and the reamer tolerance are lengths too:
    // the writer takes them back to inches for an inch cutter, so loads and saves agree.
    static const std::array<std::pair<std::string_view, float Cutter::*>, 20> kLongueurs = {{
        {"Length", &Cutter::Length},         {"Pitch", &Cutter::Pitch},
        {"Diameter", &Cutter::Diameter},     {"ShankDiam", &Cutter::ShankDiam},
        {"CutEdgeLen", &Cutter::CutEdgeLen}, {"UseableLen", &Cutter::UseableLen},
        {"TotalLen", &Cutter::TotalLen},     {"CornerRad", &Cutter::Radius},
        {"Radius", &Cutter::Radius},         {"CornerRadius", &Cutter::CornerRadius},
        {"PointDiam", &Cutter::PointDiam},   {"CoreDiam", &Cutter::CoreDiam},
        {"DrillDiam", &Cutter::DrillDiam},   {"DrillLen", &Cutter::DrillLen},
        {"ChamferLen", &Cutter::ChamferLen}, {"DiamL", &Cutter::DiamL},
        {"DiamH", &Cutter::DiamH},           {"StepLen", &Cutter::StepLen},
        {"LargeDiam", &Cutter::LargeDiam},   {"CoreDepth", &Cutter::CoreDepth},
    }};
    // Angles, as read.
    static const std::array<std::pair<std::string_view, float Cutter::*>, 4> kAngles = {{
        {"PointAng", &Cutter::PointAng},
        {"ChamferAng", &Cutter::ChamferAng},
        {"StepAng", &Cutter::StepAng},
        {"PlungeAng", &Cutter::PlungeAng},
    }};
    static const std::array<std::pair<std::string_view, std::string Cutter::*>, 5> kTextes = {{
        {"Ident", &Cutter::Ident},
        {"Remark", &Cutter::Remark},
        {"RotDir", &Cutter::RotDir},
        {"ThreadType", &Cutter::ThreadType},
        {"CutMat", &Cutter::CutMat},
    }};
    if (profil(nom, c.Profil)) return;
    for (const auto& [n, champ] : kAngles) {
        if (nom == n) {
            c.*champ = simple(reel(valeur_));
            return;
        }
    }
    for (const auto& [n, champ] : kLongueurs) {
        if (nom == n) {
            c.*champ = longueur_simple();
            return;
        }
    }
    for (const auto& [n, champ] : kTextes) {
        if (nom == n) {
            c.*champ = texte();
            return;
        }
    }
    if (nom == "Type") {
        c.Type = to_upper_ascii(trim(texte()));
        c.Numero_Type = cutter_type_number(c.Type);
        if (contexte_ == Genre::Assemblage) lib_.Tools[tool_].NumType = c.Numero_Type;
    } else if (nom == "CouplingUpType") {
        c.Couplage_Haut.Type = texte();
    } else if (nom == "CouplingUpName") {
        c.Couplage_Haut.Name = texte();
    } else if (nom == "CouplingUpDiameter") {
        c.Couplage_Haut.Diameter = longueur_simple();
    } else if (nom == "CouplingUpMinDiam") {
        c.Couplage_Haut.MinDiam = longueur_simple();
    } else if (nom == "CouplingUpMaxDiam") {
        c.Couplage_Haut.MaxDiam = longueur_simple();
    } else if (nom == "Unit") {
        appliquer_unite(c.Unit);
    } else if (nom == "SettingLen") {
        c.SettingLen = longueur();
    } else if (nom == "Number") {
        c.Number = entier16(reel(valeur_));
        // A standalone cutter takes its place; the cutter of an assembly leaves it to the assembly.
        if (contexte_ == Genre::Fraise) remplir_place(c.Number, c.Ident, c.Numero_Type, 0, cutter_);
    } else if (nom == "EdgeNr") {
        c.EdgeNr = entier16(reel(valeur_));
    } else if (nom == "NbCutParam") {
        dimensionner_params(c.Params);
    } else if (nom == "ReamerTol") {
        c.ReamerTol = format_general(longueur(), 15);
    } else if (nom == "CutRef") {
        const auto v = champs<8>(valeur_);
        for (std::size_t k = 0; k < v.size(); ++k) c.CutRef[k] = reel(v[k]);
    } else if (nom == "Param") {
        ++compteur_param_;
        proprietaire_ = Genre::Fraise;
        entrer(Etat::Parametre);
    } else if (nom == "Solid") {
        proprietaire_ = Genre::Fraise;
        compteur_facette_ = 0;
        entrer(Etat::Solide);
    } else if (nom == "/Cutter") {
        if (c.SettingLen == 0) c.SettingLen = c.Length;
        facteur_ = 1.0;
        fermer_profil(c.Profil);
        select_range(0, static_cast<std::int16_t>(cutter_), 0);
        etat_ = etat_contexte();
    }
}

void Lecteur::porte_outil(std::string_view nom) {
    Holder& h = lib_.Holders[holder_];
    if (profil(nom, h.Profil)) return;
    if (nom == "Type") {
        h.Type = to_upper_ascii(trim(texte()));
        h.Numero_Type = holder_type_number(h.Type);
    } else if (nom == "NumTyp") {
        h.Numero_Type = entier16(reel(valeur_));
    } else if (nom == "Ident") {
        h.Ident = texte();
    } else if (nom == "Remark") {
        h.Remark = texte();
    } else if (nom == "CouplingUpType") {
        h.Couplage_Haut.Type = texte();
    } else if (nom == "CouplingUpName") {
        h.Couplage_Haut.Name = texte();
    } else if (nom == "CouplingDnType") {
        h.Couplage_Bas.Type = texte();
    } else if (nom == "CouplingDnName") {
        h.Couplage_Bas.Name = texte();
    } else if (nom == "Unit") {
        appliquer_unite(h.Unit);
    } else if (nom == "Length") {
        h.Length = longueur_simple();
    } else if (nom == "CouplingUpDiameter") {
        h.Couplage_Haut.Diameter = longueur_simple();
    } else if (nom == "CouplingUpMinDiam") {
        h.Couplage_Haut.MinDiam = longueur_simple();
    } else if (nom == "CouplingUpMaxDiam") {
        h.Couplage_Haut.MaxDiam = longueur_simple();
    } else if (nom == "CouplingDnDiameter") {
        h.Couplage_Bas.Diameter = longueur_simple();
    } else if (nom == "CouplingDnMinDiam") {
        h.Couplage_Bas.MinDiam = longueur_simple();
    } else if (nom == "CouplingDnMaxDiam") {
        h.Couplage_Bas.MaxDiam = longueur_simple();
    } else if (nom == "Solid") {
        proprietaire_ = Genre::PorteOutil;
        compteur_facette_ = 0;
        entrer(Etat::Solide);
    } else if (nom == "/Holder") {
        facteur_ = 1.0;
        fermer_profil(h.Profil);
        select_range(static_cast<std::int16_t>(holder_), 0, 0);
        etat_ = etat_contexte();
    }
}

void Lecteur::solide(std::string_view nom) {
    if (nom == "NbTriangle") {
        // The count is the number of facets minus one.
        const double annonce = round_half_even(reel(valeur_)) + 1.0;
        std::size_t n = annonce > 0 ? static_cast<std::size_t>(std::min(annonce, 1e18)) : 0;
        if (n > budget_facettes_) {
            avertir(fmt::format("NbTriangle {} is more than the file can hold; {} facets reserved",
                                trim(valeur_), budget_facettes_));
            n = budget_facettes_;
        }
        budget_facettes_ -= n;
        Maillage& m = maillage_proprietaire();
        m.NbFacettes = static_cast<std::int32_t>(n);
        m.NbVertex = static_cast<std::int32_t>(3 * n);
        m.Normales.assign(n + 1, Vecteur3D{});
        m.Vertex.assign(3 * n + 1, Vecteur3D{});
        compteur_facette_ = 0;
    } else if (nom == "Facet") {
        facette_ = {};
        entrer(Etat::Facette);
    } else if (nom == "/Solid") {
        etat_ = etat_proprietaire();
    }
}

void Lecteur::facette(std::string_view nom) {
    static constexpr std::array<std::string_view, 4> kNoms = {"Normal", "P1", "P2", "P3"};
    for (std::size_t k = 0; k < kNoms.size(); ++k) {
        if (nom == kNoms[k]) {
            const auto v = champs<3>(valeur_);
            facette_[k] = {fini(reel(v[0]) * facteur_), fini(reel(v[1]) * facteur_), fini(reel(v[2]) * facteur_)};
            return;
        }
    }
    if (nom != "/Facet") return;
    Maillage& m = maillage_proprietaire();
    const int v = compteur_facette_;
    // Facets past the announced count are kept: the mesh grows by one facet, its origin entry
    // staying last.
    if (v >= m.NbFacettes) {
        m.NbFacettes = v + 1;
        m.NbVertex = 3 * (v + 1);
        m.Normales.resize(static_cast<std::size_t>(m.NbFacettes) + 1);
        m.Vertex.resize(static_cast<std::size_t>(m.NbVertex) + 1);
    }
    m.Normales[v] = facette_[0];
    m.Vertex[3 * v] = facette_[1];
    m.Vertex[3 * v + 1] = facette_[2];
    m.Vertex[3 * v + 2] = facette_[3];
    ++compteur_facette_;
    etat_ = Etat::Solide;
}

void Lecteur::parametre(std::string_view nom) {
    Param& p = param_;
    if (nom == "WorkMethod") {
        p.WorkMethod = texte();
    } else if (nom == "WorkMat") {
        p.WorkMat = texte();
    } else if (nom == "Vc") {
        p.Vc = longueur();
    } else if (nom == "Fz") {
        p.Fz = longueur();
    } else if (nom == "Pc_F2") {
        p.Pc_F2 = reel(valeur_);
    } else if (nom == "Pc_F3") {
        p.Pc_F3 = reel(valeur_);
    } else if (nom == "Pc_F4") {
        p.Pc_F4 = reel(valeur_);
    } else if (nom == "Feed1") {
        p.Feed1 = entier32(longueur());
    } else if (nom == "Feed2") {
        p.Feed2 = entier32(longueur());
    } else if (nom == "Feed3") {
        p.Feed3 = entier32(longueur());
    } else if (nom == "Feed4") {
        p.Feed4 = entier32(longueur());
    } else if (nom == "Speed") {
        p.Speed = entier32(reel(valeur_));
    } else if (nom == "Lubrif") {
        p.Lubrif = entier16(reel(valeur_));
    } else if (nom == "/Param") {
        if (compteur_param_ > kMaxLibraryItems)
            throw ReadError(chemin_, fmt::format("more than {} sets of cutting data in one item", kMaxLibraryItems),
                            kErreurIndice, ligne_);
        std::vector<Param>& params = params_proprietaire();
        if (compteur_param_ >= static_cast<int>(params.size())) params.resize(compteur_param_ + 1);
        params[compteur_param_] = p;
        etat_ = etat_proprietaire();
    }
}

void Lecteur::place(std::string_view nom) {
    Tset& t = lib_.Tsets[compteur_place_];
    if (nom == "Ident") {
        t.Ident = texte();
    } else if (nom == "Remark") {
        t.Remark = texte();
    } else if (nom == "NumTyp") {
        t.NumTyp = entier16(reel(valeur_));
    } else if (nom == "Number") {
        t.Number = entier16(reel(valeur_));
    } else if (nom == "TypeAssembly") {
        t.TypeAssembly = entier16(reel(valeur_));
    } else if (nom == "TwinNumber") {
        t.TwinNumber = entier16(reel(valeur_));
    } else if (nom == "Adresse") {
        t.Adresse = entier32(reel(valeur_));
    } else if (nom == "SettingLen") {
        t.SettingLen = simple(reel(valeur_));
    } else if (nom == "/Tset") {
        etat_ = Etat::Haut;
    }
}

// Profile elements: "Contour" kind,X,Y; "Line" X,Y; "Circle" Xe,Ye,Xc,Yc (centre, then end).
bool Lecteur::profil(std::string_view nom, std::vector<Point_Profil>& points) {
    if (nom == "Contour") {
        const auto v = champs<3>(valeur_);
        points.push_back({fini(reel(v[1]) * facteur_), fini(reel(v[2]) * facteur_),
                          std::string(trim(decode_xml_text(v[0])))});
    } else if (nom == "Line") {
        const auto v = champs<2>(valeur_);
        points.push_back({fini(reel(v[0]) * facteur_), fini(reel(v[1]) * facteur_), "C"});
    } else if (nom == "Circle") {
        const auto v = champs<4>(valeur_);
        points.push_back({fini(reel(v[2]) * facteur_), fini(reel(v[3]) * facteur_), "M"});
        points.push_back({fini(reel(v[0]) * facteur_), fini(reel(v[1]) * facteur_), "C"});
    } else {
        return false;
    }
    return true;
}

// A profile of exactly three points is closed back to the axis: a fourth point, the third one
// with radius 0.
void Lecteur::fermer_profil(std::vector<Point_Profil>& points) {
    if (item_count(points) != 3) return;
    Point_Profil p = points[3];
    p.X = 0;
    points.push_back(p);
}

int Lecteur::nouvelle_fraise(std::int16_t dans_assemblage) {
    if (item_count(lib_.Cutters) >= kMaxLibraryItems)
        throw ReadError(chemin_, fmt::format("more than {} cutters", kMaxLibraryItems), kErreurIndice, ligne_);
    Cutter& c = lib_.Cutters.emplace_back();
    c.Dans_Assemblage = dans_assemblage;
    c.Origine_Fichier = origine_;
    ++elements_lus_;
    // Each item counts its cutting data from 1, even when it gives no NbCutParam.
    compteur_param_ = 0;
    return item_count(lib_.Cutters);
}

int Lecteur::nouveau_porte_outil(std::int16_t dans_assemblage) {
    if (item_count(lib_.Holders) >= kMaxLibraryItems)
        throw ReadError(chemin_, fmt::format("more than {} holders", kMaxLibraryItems), kErreurIndice, ligne_);
    Holder& h = lib_.Holders.emplace_back();
    h.Dans_Assemblage = dans_assemblage;
    h.Origine_Fichier = origine_;
    ++elements_lus_;
    return item_count(lib_.Holders);
}

void Lecteur::assurer_places(int nb) {
    if (nb > lib_.NB_Tset) lib_.NB_Tset = static_cast<std::int16_t>(nb);
    if (lib_.Tsets.size() < static_cast<std::size_t>(lib_.NB_Tset) + 1)
        lib_.Tsets.resize(static_cast<std::size_t>(lib_.NB_Tset) + 1);
}

// An item with a place number takes that place (a place number is 16-bit, so this grows the
// places to 32767 at most).
void Lecteur::remplir_place(std::int16_t numero, const std::string& ident, std::int16_t num_typ,
                            std::int16_t type_assembly, std::int32_t adresse) {
    if (numero <= 0) return;
    assurer_places(numero);
    Tset& t = lib_.Tsets[numero];
    t.Ident = ident;
    t.En_Place = 1;
    t.TypeAssembly = type_assembly;
    t.Number = numero;
    t.NumTyp = num_typ;
    t.Adresse = adresse;
}

// NbCutParam: the list of cutting data is sized to the count (within the budget) and the next
// Param element fills entry 1.
void Lecteur::dimensionner_params(std::vector<Param>& params) {
    const double annonce = round_half_even(reel(valeur_));
    std::size_t n = annonce > 0 ? static_cast<std::size_t>(std::min<double>(annonce, kMaxLibraryItems)) : 0;
    const std::size_t actuel = params.size() - 1;
    if (n > actuel && n - actuel > budget_params_) {
        avertir(fmt::format("NbCutParam {} is more than the file can hold; {} sets reserved", trim(valeur_),
                            actuel + budget_params_));
        n = actuel + budget_params_;
    }
    if (n > actuel) budget_params_ -= n - actuel;
    params.resize(n + 1);
    compteur_param_ = 0;
}

std::vector<Param>& Lecteur::params_proprietaire() {
    if (proprietaire_ == Genre::Assemblage) return lib_.Tools[tool_].Params;
    return lib_.Cutters[cutter_].Params;
}

Maillage& Lecteur::maillage_proprietaire() {
    switch (proprietaire_) {
        case Genre::Assemblage: return lib_.Tools[tool_].Solide;
        case Genre::Fraise: return lib_.Cutters[cutter_].Solide;
        default: return lib_.Holders[holder_].Solide;
    }
}

Etat Lecteur::etat_proprietaire() const {
    switch (proprietaire_) {
        case Genre::Assemblage: return Etat::Assemblage;
        case Genre::Fraise: return Etat::Fraise;
        default: return Etat::PorteOutil;
    }
}

void Lecteur::terminer() {
    if (etat_ != Etat::Dehors && etat_ != Etat::Haut) {
        Ecrire_Journal(ctx_,
                       fmt::format("{}: the file ends inside <{}> (line {}); what was read is kept", chemin_,
                                   nom_element(etat_), ligne_ouverture_[static_cast<std::size_t>(etat_)]), LogKind::Warning);
    }
}

// The element structure of the file, followed beside the state machine: the state machine passes
// over names it does not expect, so an element closed by the wrong name would make it drop the
// items that follow (a holder after "<Holder> ... </Cutter>"). Every tag of every line is matched
// against the open elements; each mismatch is a fault with its line.
class Structure {
public:
    Structure(const Context& ctx, std::vector<std::string>* defauts, int* nombre)
        : ctx_(ctx), defauts_(defauts), nombre_(nombre) {}

    void ligne(std::string_view l, int numero) {
        // Comments, which may span lines.
        if (commentaire_) {
            if (l.find("-->") != std::string_view::npos) commentaire_ = false;
            return;
        }
        if (l.substr(0, 4) == "<!--") {
            commentaire_ = l.find("-->", 4) == std::string_view::npos;
            return;
        }
        for (std::size_t lt = l.find('<'); lt != std::string_view::npos; lt = l.find('<', lt + 1)) {
            const std::size_t gt = l.find('>', lt + 1);
            if (gt == std::string_view::npos) {
                faute(numero, Format_Catalogue(ctx_, 8400, l.substr(lt, 40)));
                return;
            }
            std::string_view balise = l.substr(lt + 1, gt - lt - 1);
            lt = gt;
            if (balise.empty() || balise[0] == '?' || balise[0] == '!') continue;
            if (balise.back() == '/') {
                // <Name/>: an item written so is empty, and the reader does not take it.
                const std::string_view nom = balise.substr(0, std::min(balise.find(' '), balise.size() - 1));
                if (nom == "Tool" || nom == "Cutter" || nom == "Holder") ++elements_;
                continue;
            }
            const bool fermante = balise[0] == '/';
            if (fermante) balise.remove_prefix(1);
            const std::string nom(balise.substr(0, balise.find(' ')));
            if (!fermante) {
                if (nom == "Tool" || nom == "Cutter" || nom == "Holder") ++elements_;
                if (ouverts_.size() < kProfondeurMaxi) ouverts_.push_back({nom, numero});
                continue;
            }
            fermer(nom, numero);
        }
    }

    void fin(int derniere) {
        for (auto it = ouverts_.rbegin(); it != ouverts_.rend(); ++it)
            faute(derniere, Format_Catalogue(ctx_, 8401, it->nom, it->ligne));
        ouverts_.clear();
    }

    // Items the file holds that the reader did not take (one where the format has none, as a
    // holder inside a solid or before <ToolListe>, or one sharing a line behind another tag).
    void comparer_elements(int lus, int derniere) {
        if (elements_ > lus)
            faute(derniere, Format_Catalogue(ctx_, 8402, elements_ - lus));
    }

    // A read that ended early (a list past its limit).
    void interruption(int numero, std::string_view raison) {
        faute(numero, Format_Catalogue(ctx_, 8403, raison));
    }

private:
    // Deeper nesting than any library holds is not followed (a hostile file cannot grow the stack).
    static constexpr std::size_t kProfondeurMaxi = 64;
    static constexpr std::size_t kDefautsGardes = 100;
    struct Ouvert {
        std::string nom;
        int ligne;
    };

    void fermer(const std::string& nom, int numero) {
        if (!ouverts_.empty() && ouverts_.back().nom == nom) {
            ouverts_.pop_back();
            return;
        }
        if (ouverts_.empty()) {
            faute(numero, Format_Catalogue(ctx_, 8404, nom));
            return;
        }
        faute(numero, Format_Catalogue(ctx_, 8405, nom, ouverts_.back().nom, ouverts_.back().ligne));
        // Take up again at the element that name closes, if it is open.
        for (std::size_t k = ouverts_.size(); k-- > 0;) {
            if (ouverts_[k].nom != nom) continue;
            ouverts_.resize(k);
            return;
        }
    }

    void faute(int numero, std::string texte) {
        ++*nombre_;
        if (defauts_ && defauts_->size() < kDefautsGardes)
            defauts_->push_back(Format_Catalogue(ctx_, 8406, numero, texte));
    }

    const Context& ctx_;
    std::vector<std::string>* defauts_;
    int* nombre_;
    std::vector<Ouvert> ouverts_;
    bool commentaire_ = false;
    int elements_ = 0;  // opening tags of items, outside comments
};

// One line of the file: tabs become blanks and both ends are trimmed.
std::string_view preparer_ligne(std::string_view brute, std::string& tampon) {
    if (brute.find('\t') == std::string_view::npos) return trim(brute);
    tampon.assign(brute);
    std::replace(tampon.begin(), tampon.end(), '\t', ' ');
    return trim(tampon);
}

// Cuts the text into lines at CR LF, LF or a lone CR.
class Lignes {
public:
    explicit Lignes(std::string_view texte) : texte_(texte) {}
    bool suivante(std::string_view& ligne) {
        if (pos_ >= texte_.size()) return false;
        std::size_t fin = texte_.find_first_of("\r\n", pos_);
        if (fin == std::string_view::npos) fin = texte_.size();
        ligne = texte_.substr(pos_, fin - pos_);
        pos_ = fin;
        if (pos_ < texte_.size()) {
            const bool crlf = texte_[pos_] == '\r' && pos_ + 1 < texte_.size() && texte_[pos_ + 1] == '\n';
            pos_ += crlf ? 2 : 1;
        }
        ++numero_;
        return true;
    }
    int numero() const { return numero_; }

private:
    std::string_view texte_;
    std::size_t pos_ = 0;
    int numero_ = 0;
};

}  // namespace

std::int16_t read_library_text(Context& ctx, Bibliotheque_Outils& lib, std::string_view texte,
                                     std::string_view chemin, bool remplacer, std::string_view origine,
                                     ToolLibraryReadReport* bilan) {
    ToolLibraryReadReport local;
    ToolLibraryReadReport& b = bilan ? *bilan : local;
    b = {};
    Structure structure(ctx, &b.structure_faults, &b.fault_count);
    Lignes lignes(texte);
    std::string tampon;
    std::string_view ligne;

    // The first line must be the style-sheet line.
    if (!lignes.suivante(ligne) || preparer_ligne(ligne, tampon) != kStylesheetLine) return -1;

    if (remplacer) clear_library(lib);
    // Places and the place list must agree before anything is filled.
    if (lib.Tsets.empty()) lib.Tsets.resize(1);
    lib.NB_Tset = std::max<std::int16_t>(lib.NB_Tset, 0);
    if (lib.Tsets.size() < static_cast<std::size_t>(lib.NB_Tset) + 1) lib.Tsets.resize(lib.NB_Tset + 1);

    Lecteur lecteur(ctx, lib, chemin, origine, texte.size());
    try {
        while (lignes.suivante(ligne)) {
            const std::string_view l = preparer_ligne(ligne, tampon);
            structure.ligne(l, lignes.numero());
            // Empty lines and comments ("<!-- ... -->" on one line, "<!DOCTYPE ...").
            if (l.empty() || (l.size() >= 2 && l[1] == '!')) continue;
            // The name lies between the first "<" and the next ">"; the value after the first ">"
            // up to the next "<".
            std::string_view nom;
            if (const auto lt = l.find('<'); lt != std::string_view::npos) {
                const auto gt = l.find('>', lt + 1);
                nom = l.substr(lt + 1, gt == std::string_view::npos ? std::string_view::npos : gt - lt - 1);
            }
            std::string_view valeur;
            if (const auto gt = l.find('>'); gt != std::string_view::npos) {
                const auto lt = l.find('<', gt + 1);
                valeur = l.substr(gt + 1, lt == std::string_view::npos ? std::string_view::npos : lt - gt - 1);
            }
            lecteur.lire_ligne(nom, valeur, lignes.numero());
        }
        lecteur.terminer();
        structure.fin(lignes.numero());
        structure.comparer_elements(lecteur.elements_lus(), lignes.numero());
    } catch (const ReadError& e) {
        // The reading ends here; what was read stays.
        show_error_box(ctx, ProcedureKind::Function, "Lire_Bibliotheque", kModule, e.error_number(), e.what());
        structure.interruption(lignes.numero(), e.description());
    }
    // A file that does not read whole may have lost items: say where, once per fault kept.
    for (const std::string& d : b.structure_faults)
        Ecrire_Journal(ctx, fmt::format("{}, {}", chemin, d), LogKind::Error);
    if (b.fault_count > static_cast<int>(b.structure_faults.size()))
        Ecrire_Journal(ctx,
                       Format_Catalogue(ctx, 8407, chemin, b.fault_count - static_cast<int>(b.structure_faults.size())),
                       LogKind::Error);

    compute_library_cutting_conditions(lib);
    return static_cast<std::int16_t>(std::min(lecteur.elements_lus(), kMaxLibraryItems));
}

std::int16_t Lire_Bibliotheque(Context& ctx, Bibliotheque_Outils& lib, const std::filesystem::path& chemin,
                               bool remplacer, std::string_view origine, ToolLibraryReadReport* bilan) {
    std::error_code ec;
    if (chemin.empty() || !std::filesystem::is_regular_file(chemin, ec)) return 1;
    std::string texte;
    try {
        texte = read_text_file(chemin);
    } catch (const FileError& e) {
        show_error_box(ctx, ProcedureKind::Function, "Lire_Bibliotheque", kModule, kErreurFichier, e.what());
        return 0;
    }
    return read_library_text(ctx, lib, texte, chemin.string(), remplacer, origine, bilan);
}

bool Normaliser_Fins_De_Ligne(Context& ctx, const std::filesystem::path& chemin) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (chemin.empty() || !fs::is_regular_file(chemin, ec)) return false;
    try {
        const std::string octets = read_file(chemin);
        if (std::string_view(octets).substr(0, 255).find("\r\n") != std::string_view::npos) return false;
        fs::path copie = chemin;
        copie += "~!";
        fs::path sauvegarde = chemin;
        sauvegarde += ".bak";
        write_file_atomic(copie, to_crlf(octets));
        fs::remove(sauvegarde);
        fs::rename(chemin, sauvegarde);
        fs::rename(copie, chemin);
        return true;
    } catch (const FileError& e) {
        show_error_box(ctx, ProcedureKind::Subroutine, "Normaliser_Fins_De_Ligne", kModule, kErreurFichier, e.what());
    } catch (const fs::filesystem_error& e) {
        show_error_box(ctx, ProcedureKind::Subroutine, "Normaliser_Fins_De_Ligne", kModule, kErreurFichier, e.what());
    }
    return false;
}

}  // namespace kestrel
