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
#include "base/text.h"
#include "geometry/rounding.h"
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

enum class State {
    Dehors,
    TopLevel,
    General,
    Assembly,
    CutterElement,
    HolderElement,
    Solide,
    Facette,
    Parametre,
    Place
};
enum class Genre { Assembly, CutterElement, HolderElement };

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
std::int16_t to_int16(double x) {
    const double r = round_half_even(fini(x));
    return static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0));
}

std::int32_t to_int32(double x) { return nearest_int32(fini(x)); }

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

std::string_view element_name(State e) {
    switch (e) {
        case State::General: return "General";
        case State::Assembly: return "Tool";
        case State::CutterElement: return "Cutter";
        case State::HolderElement: return "Holder";
        case State::Solide: return "Solid";
        case State::Facette: return "Facet";
        case State::Parametre: return "Param";
        case State::Place: return "Tset";
        default: return "ToolListe";
    }
}

class Reader {
public:
    Reader(Context& ctx, Bibliotheque_Outils& lib, std::string_view path, std::string_view origin,
           std::size_t taille_texte)
        : ctx_(ctx),
          lib_(lib),
          path_(path),
          origin_(origin),
          facet_budget_(taille_texte / kOctetsMiniBloc),
          budget_params_(taille_texte / kOctetsMiniBloc) {}

    void read_line(std::string_view name, std::string_view value, int numero_ligne);
    void terminer();
    int elements_read() const { return elements_read_; }

private:
    // Value conversions of the current line.
    std::string text() const { return decode_xml_text(value_); }
    double len() const { return fini(reel(value_) * facteur_); }
    float length_single() const { return simple(reel(value_) * facteur_); }

    void apply_unit(std::string& unit) {
        unit = text();
        facteur_ = tool_unit_factor(unit);
    }

    void top(std::string_view name);
    void general(std::string_view name);
    void assembly(std::string_view name);
    void cutter_element(std::string_view name);
    void holder_element(std::string_view name);
    void solid(std::string_view name);
    void facet(std::string_view name);
    void parametre(std::string_view name);
    void place(std::string_view name);

    bool profile(std::string_view name, std::vector<Point_Profil>& points);
    static void close_profile(std::vector<Point_Profil>& points);

    int new_cutter(std::int16_t dans_assemblage);
    int new_holder(std::int16_t dans_assemblage);
    void fill_place(std::int16_t number, const std::string& ident, std::int16_t num_typ, std::int16_t type_assembly,
                    std::int32_t adresse);
    void assurer_places(int nb);
    void dimensionner_params(std::vector<Param>& params);
    std::vector<Param>& owner_params();
    Maillage& owner_mesh();
    State owner_state() const;
    State context_state() const { return context_ == Genre::Assembly ? State::Assembly : State::TopLevel; }
    // Enters the state of an element that opens on the current line.
    void entrer(State e) {
        state_ = e;
        opening_line_[static_cast<std::size_t>(e)] = line_;
    }
    void select_current_tool(std::int16_t holder, std::int16_t cutter, std::int16_t tool) {
        lib_.Holder_Courant = holder;
        lib_.Cutter_Courant = cutter;
        lib_.Tool_Courant = tool;
    }
    void avertir(const std::string& text) {
        Ecrire_Journal(ctx_, fmt::format("{}, line {}: {}", path_, line_, text), LogKind::Warning);
    }

    Context& ctx_;
    Bibliotheque_Outils& lib_;
    std::string path_;
    std::string origin_;

    State state_ = State::Dehors;
    Genre context_ = Genre::CutterElement;  // the top-level item being read
    Genre owner_ = Genre::CutterElement;    // the owner of the Param or Solid being read
    double facteur_ = 1.0;                  // unit factor of the item being read
    int place_counter_ = 0;
    std::string folder_;
    int tool_ = 0, cutter_ = 0, holder_ = 0;  // indices of the items being read
    int param_counter_ = 0;
    Param param_;  // not cleared between Param elements: a field a Param omits keeps the last value
    int facet_counter_ = 0;
    std::array<Vecteur3D, 4> facet_{};  // normal, P1, P2, P3
    int elements_read_ = 0;
    std::size_t facet_budget_;
    std::size_t budget_params_;

    int line_ = 0;
    std::array<int, 10> opening_line_{};  // line where each state's element opened, for the messages
    std::string_view value_;
};

void Reader::read_line(std::string_view name, std::string_view value, int numero_ligne) {
    line_ = numero_ligne;
    value_ = value;
    switch (state_) {
        case State::Dehors:
            if (name == "ToolListe" || name == "ToolSet") state_ = State::TopLevel;
            break;
        case State::TopLevel: top(name); break;
        case State::General: general(name); break;
        case State::Assembly: assembly(name); break;
        case State::CutterElement: cutter_element(name); break;
        case State::HolderElement: holder_element(name); break;
        case State::Solide: solid(name); break;
        case State::Facette: facet(name); break;
        case State::Parametre: parametre(name); break;
        case State::Place: place(name); break;
    }
}

void Reader::top(std::string_view name) {
    if (name == "General") {
        entrer(State::General);
    } else if (name == "Tool") {
        if (item_count(lib_.Tools) >= kMaxLibraryItems)
            throw ReadError(path_, fmt::format("more than {} tool assemblies", kMaxLibraryItems), kErreurIndice, line_);
        lib_.Tools.emplace_back();
        tool_ = item_count(lib_.Tools);
        ++elements_read_;
        param_counter_ = 0;  // as for a cutter
        context_ = Genre::Assembly;
        entrer(State::Assembly);
    } else if (name == "Cutter") {
        cutter_ = new_cutter(0);
        lib_.Cutters[cutter_].Dossier = folder_;
        lib_.Liste_LIB_TOOL.push_back(static_cast<std::int16_t>(cutter_));
        context_ = Genre::CutterElement;
        entrer(State::CutterElement);
    } else if (name == "Holder") {
        holder_ = new_holder(0);
        lib_.Holders[holder_].Dossier = folder_;
        lib_.Liste_LIB_CMP.push_back(static_cast<std::int16_t>(holder_));
        context_ = Genre::HolderElement;
        entrer(State::HolderElement);
    } else if (name == "NB_Tset") {
        lib_.NB_Tset = std::max<std::int16_t>(to_int16(reel(value_)), 0);
        lib_.Tsets.resize(static_cast<std::size_t>(lib_.NB_Tset) + 1);
    } else if (name == "Tset") {
        if (place_counter_ >= kMaxLibraryItems)
            throw ReadError(path_, fmt::format("more than {} magazine places", kMaxLibraryItems), kErreurIndice, line_);
        ++place_counter_;
        // A file with more places than its NB_Tset says keeps them all.
        assurer_places(place_counter_);
        entrer(State::Place);
    } else if (name == "/ToolListe" || name == "/ToolSet") {
        state_ = State::Dehors;
    }
}

void Reader::general(std::string_view name) {
    if (name == "Ident") {
        lib_.Ident = path_;
    } else if (name == "Version") {
        lib_.Version = text();
    } else if (name == "Date") {
        lib_.Date = text();
    } else if (name == "Time") {
        lib_.Time = text();
    } else if (name == "Folder") {
        folder_ = folder_.empty() ? text() : folder_ + "/" + text();
    } else if (name == "/General") {
        state_ = State::TopLevel;
    }
}

void Reader::assembly(std::string_view name) {
    Tool& a = lib_.Tools[tool_];
    if (name == "Ident") {
        a.Ident = text();
    } else if (name == "Remark") {
        a.Remark = text();
    } else if (name == "Cutmat") {
        a.Cutmat = text();
    } else if (name == "NumType") {
        a.NumType = to_int16(reel(value_));
    } else if (name == "Unit") {
        apply_unit(a.Unit);
    } else if (name == "SettingLen") {
        a.SettingLen = len();
    } else if (name == "Length") {
        a.Length = length_single();
    } else if (name == "UseableLen") {
        a.UseableLen = length_single();
    } else if (name == "LengthToolHolder") {
        a.LengthToolHolder = len();
    } else if (name == "LengthOuput") {
        a.LengthOuput = len();
    } else if (name == "Number") {
        a.Number = to_int16(reel(value_));
        fill_place(a.Number, a.Ident, a.NumType, 1, tool_);
    } else if (name == "NbCutParam") {
        dimensionner_params(a.Params);
    } else if (name == "Param") {
        ++param_counter_;
        owner_ = Genre::Assembly;
        entrer(State::Parametre);
    } else if (name == "Solid") {
        owner_ = Genre::Assembly;
        facet_counter_ = 0;
        entrer(State::Solide);
    } else if (name == "Cutter") {
        cutter_ = new_cutter(1);
        lib_.Tools[tool_].Cutter = static_cast<std::int16_t>(cutter_);
        entrer(State::CutterElement);
    } else if (name == "Holder") {
        holder_ = new_holder(1);
        lib_.Tools[tool_].Composants.push_back(static_cast<std::int16_t>(holder_));
        entrer(State::HolderElement);
    } else if (name == "/Tool") {
        if (a.SettingLen == 0) a.SettingLen = a.Length;
        facteur_ = 1.0;
        select_current_tool(0, 0, static_cast<std::int16_t>(tool_));
        state_ = State::TopLevel;
    }
}

void Reader::cutter_element(std::string_view name) {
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
    if (profile(name, c.Profil)) return;
    for (const auto& [n, champ] : kAngles) {
        if (name == n) {
            c.*champ = simple(reel(value_));
            return;
        }
    }
    for (const auto& [n, champ] : kLongueurs) {
        if (name == n) {
            c.*champ = length_single();
            return;
        }
    }
    for (const auto& [n, champ] : kTextes) {
        if (name == n) {
            c.*champ = text();
            return;
        }
    }
    if (name == "Type") {
        c.Type = to_upper_ascii(trim(text()));
        c.Numero_Type = cutter_type_number(c.Type);
        if (context_ == Genre::Assembly) lib_.Tools[tool_].NumType = c.Numero_Type;
    } else if (name == "CouplingUpType") {
        c.Couplage_Haut.Type = text();
    } else if (name == "CouplingUpName") {
        c.Couplage_Haut.Name = text();
    } else if (name == "CouplingUpDiameter") {
        c.Couplage_Haut.Diameter = length_single();
    } else if (name == "CouplingUpMinDiam") {
        c.Couplage_Haut.MinDiam = length_single();
    } else if (name == "CouplingUpMaxDiam") {
        c.Couplage_Haut.MaxDiam = length_single();
    } else if (name == "Unit") {
        apply_unit(c.Unit);
    } else if (name == "SettingLen") {
        c.SettingLen = len();
    } else if (name == "Number") {
        c.Number = to_int16(reel(value_));
        // A standalone cutter takes its place; the cutter of an assembly leaves it to the assembly.
        if (context_ == Genre::CutterElement) fill_place(c.Number, c.Ident, c.Numero_Type, 0, cutter_);
    } else if (name == "EdgeNr") {
        c.EdgeNr = to_int16(reel(value_));
    } else if (name == "NbCutParam") {
        dimensionner_params(c.Params);
    } else if (name == "ReamerTol") {
        c.ReamerTol = format_general(len(), 15);
    } else if (name == "CutRef") {
        const auto v = champs<8>(value_);
        for (std::size_t k = 0; k < v.size(); ++k) c.CutRef[k] = reel(v[k]);
    } else if (name == "Param") {
        ++param_counter_;
        owner_ = Genre::CutterElement;
        entrer(State::Parametre);
    } else if (name == "Solid") {
        owner_ = Genre::CutterElement;
        facet_counter_ = 0;
        entrer(State::Solide);
    } else if (name == "/Cutter") {
        if (c.SettingLen == 0) c.SettingLen = c.Length;
        facteur_ = 1.0;
        close_profile(c.Profil);
        select_current_tool(0, static_cast<std::int16_t>(cutter_), 0);
        state_ = context_state();
    }
}

void Reader::holder_element(std::string_view name) {
    Holder& h = lib_.Holders[holder_];
    if (profile(name, h.Profil)) return;
    if (name == "Type") {
        h.Type = to_upper_ascii(trim(text()));
        h.Numero_Type = holder_type_number(h.Type);
    } else if (name == "NumTyp") {
        h.Numero_Type = to_int16(reel(value_));
    } else if (name == "Ident") {
        h.Ident = text();
    } else if (name == "Remark") {
        h.Remark = text();
    } else if (name == "CouplingUpType") {
        h.Couplage_Haut.Type = text();
    } else if (name == "CouplingUpName") {
        h.Couplage_Haut.Name = text();
    } else if (name == "CouplingDnType") {
        h.Couplage_Bas.Type = text();
    } else if (name == "CouplingDnName") {
        h.Couplage_Bas.Name = text();
    } else if (name == "Unit") {
        apply_unit(h.Unit);
    } else if (name == "Length") {
        h.Length = length_single();
    } else if (name == "CouplingUpDiameter") {
        h.Couplage_Haut.Diameter = length_single();
    } else if (name == "CouplingUpMinDiam") {
        h.Couplage_Haut.MinDiam = length_single();
    } else if (name == "CouplingUpMaxDiam") {
        h.Couplage_Haut.MaxDiam = length_single();
    } else if (name == "CouplingDnDiameter") {
        h.Couplage_Bas.Diameter = length_single();
    } else if (name == "CouplingDnMinDiam") {
        h.Couplage_Bas.MinDiam = length_single();
    } else if (name == "CouplingDnMaxDiam") {
        h.Couplage_Bas.MaxDiam = length_single();
    } else if (name == "Solid") {
        owner_ = Genre::HolderElement;
        facet_counter_ = 0;
        entrer(State::Solide);
    } else if (name == "/Holder") {
        facteur_ = 1.0;
        close_profile(h.Profil);
        select_current_tool(static_cast<std::int16_t>(holder_), 0, 0);
        state_ = context_state();
    }
}

void Reader::solid(std::string_view name) {
    if (name == "NbTriangle") {
        // The count is the number of facets minus one.
        const double annonce = round_half_even(reel(value_)) + 1.0;
        std::size_t n = annonce > 0 ? static_cast<std::size_t>(std::min(annonce, 1e18)) : 0;
        if (n > facet_budget_) {
            avertir(fmt::format("NbTriangle {} is more than the file can hold; {} facets reserved", trim(value_),
                                facet_budget_));
            n = facet_budget_;
        }
        facet_budget_ -= n;
        Maillage& m = owner_mesh();
        m.NbFacettes = static_cast<std::int32_t>(n);
        m.NbVertex = static_cast<std::int32_t>(3 * n);
        m.Normales.assign(n + 1, Vecteur3D{});
        m.Vertex.assign(3 * n + 1, Vecteur3D{});
        facet_counter_ = 0;
    } else if (name == "Facet") {
        facet_ = {};
        entrer(State::Facette);
    } else if (name == "/Solid") {
        state_ = owner_state();
    }
}

void Reader::facet(std::string_view name) {
    static constexpr std::array<std::string_view, 4> kNoms = {"Normal", "P1", "P2", "P3"};
    for (std::size_t k = 0; k < kNoms.size(); ++k) {
        if (name == kNoms[k]) {
            const auto v = champs<3>(value_);
            facet_[k] = {fini(reel(v[0]) * facteur_), fini(reel(v[1]) * facteur_), fini(reel(v[2]) * facteur_)};
            return;
        }
    }
    if (name != "/Facet") return;
    Maillage& m = owner_mesh();
    const int v = facet_counter_;
    // Facets past the announced count are kept: the mesh grows by one facet, its origin entry
    // staying last.
    if (v >= m.NbFacettes) {
        m.NbFacettes = v + 1;
        m.NbVertex = 3 * (v + 1);
        m.Normales.resize(static_cast<std::size_t>(m.NbFacettes) + 1);
        m.Vertex.resize(static_cast<std::size_t>(m.NbVertex) + 1);
    }
    m.Normales[v] = facet_[0];
    m.Vertex[3 * v] = facet_[1];
    m.Vertex[3 * v + 1] = facet_[2];
    m.Vertex[3 * v + 2] = facet_[3];
    ++facet_counter_;
    state_ = State::Solide;
}

void Reader::parametre(std::string_view name) {
    Param& p = param_;
    if (name == "WorkMethod") {
        p.WorkMethod = text();
    } else if (name == "WorkMat") {
        p.WorkMat = text();
    } else if (name == "Vc") {
        p.Vc = len();
    } else if (name == "Fz") {
        p.Fz = len();
    } else if (name == "Pc_F2") {
        p.Pc_F2 = reel(value_);
    } else if (name == "Pc_F3") {
        p.Pc_F3 = reel(value_);
    } else if (name == "Pc_F4") {
        p.Pc_F4 = reel(value_);
    } else if (name == "Feed1") {
        p.Feed1 = to_int32(len());
    } else if (name == "Feed2") {
        p.Feed2 = to_int32(len());
    } else if (name == "Feed3") {
        p.Feed3 = to_int32(len());
    } else if (name == "Feed4") {
        p.Feed4 = to_int32(len());
    } else if (name == "Speed") {
        p.Speed = to_int32(reel(value_));
    } else if (name == "Lubrif") {
        p.Lubrif = to_int16(reel(value_));
    } else if (name == "/Param") {
        if (param_counter_ > kMaxLibraryItems)
            throw ReadError(path_, fmt::format("more than {} sets of cutting data in one item", kMaxLibraryItems),
                            kErreurIndice, line_);
        std::vector<Param>& params = owner_params();
        if (param_counter_ >= static_cast<int>(params.size())) params.resize(param_counter_ + 1);
        params[param_counter_] = p;
        state_ = owner_state();
    }
}

void Reader::place(std::string_view name) {
    Tset& t = lib_.Tsets[place_counter_];
    if (name == "Ident") {
        t.Ident = text();
    } else if (name == "Remark") {
        t.Remark = text();
    } else if (name == "NumTyp") {
        t.NumTyp = to_int16(reel(value_));
    } else if (name == "Number") {
        t.Number = to_int16(reel(value_));
    } else if (name == "TypeAssembly") {
        t.TypeAssembly = to_int16(reel(value_));
    } else if (name == "TwinNumber") {
        t.TwinNumber = to_int16(reel(value_));
    } else if (name == "Adresse") {
        t.Adresse = to_int32(reel(value_));
    } else if (name == "SettingLen") {
        t.SettingLen = simple(reel(value_));
    } else if (name == "/Tset") {
        state_ = State::TopLevel;
    }
}

// Profile elements: "Contour" kind,X,Y; "Line" X,Y; "Circle" Xe,Ye,Xc,Yc (centre, then end).
bool Reader::profile(std::string_view name, std::vector<Point_Profil>& points) {
    if (name == "Contour") {
        const auto v = champs<3>(value_);
        points.push_back(
            {fini(reel(v[1]) * facteur_), fini(reel(v[2]) * facteur_), std::string(trim(decode_xml_text(v[0])))});
    } else if (name == "Line") {
        const auto v = champs<2>(value_);
        points.push_back({fini(reel(v[0]) * facteur_), fini(reel(v[1]) * facteur_), "C"});
    } else if (name == "Circle") {
        const auto v = champs<4>(value_);
        points.push_back({fini(reel(v[2]) * facteur_), fini(reel(v[3]) * facteur_), "M"});
        points.push_back({fini(reel(v[0]) * facteur_), fini(reel(v[1]) * facteur_), "C"});
    } else {
        return false;
    }
    return true;
}

// A profile of exactly three points is closed back to the axis: a fourth point, the third one
// with radius 0.
void Reader::close_profile(std::vector<Point_Profil>& points) {
    if (item_count(points) != 3) return;
    Point_Profil p = points[3];
    p.X = 0;
    points.push_back(p);
}

int Reader::new_cutter(std::int16_t dans_assemblage) {
    if (item_count(lib_.Cutters) >= kMaxLibraryItems)
        throw ReadError(path_, fmt::format("more than {} cutters", kMaxLibraryItems), kErreurIndice, line_);
    Cutter& c = lib_.Cutters.emplace_back();
    c.Dans_Assemblage = dans_assemblage;
    c.Origine_Fichier = origin_;
    ++elements_read_;
    // Each item counts its cutting data from 1, even when it gives no NbCutParam.
    param_counter_ = 0;
    return item_count(lib_.Cutters);
}

int Reader::new_holder(std::int16_t dans_assemblage) {
    if (item_count(lib_.Holders) >= kMaxLibraryItems)
        throw ReadError(path_, fmt::format("more than {} holders", kMaxLibraryItems), kErreurIndice, line_);
    Holder& h = lib_.Holders.emplace_back();
    h.Dans_Assemblage = dans_assemblage;
    h.Origine_Fichier = origin_;
    ++elements_read_;
    return item_count(lib_.Holders);
}

void Reader::assurer_places(int nb) {
    if (nb > lib_.NB_Tset) lib_.NB_Tset = static_cast<std::int16_t>(nb);
    if (lib_.Tsets.size() < static_cast<std::size_t>(lib_.NB_Tset) + 1)
        lib_.Tsets.resize(static_cast<std::size_t>(lib_.NB_Tset) + 1);
}

// An item with a place number takes that place (a place number is 16-bit, so this grows the
// places to 32767 at most).
void Reader::fill_place(std::int16_t number, const std::string& ident, std::int16_t num_typ, std::int16_t type_assembly,
                        std::int32_t adresse) {
    if (number <= 0) return;
    assurer_places(number);
    Tset& t = lib_.Tsets[number];
    t.Ident = ident;
    t.En_Place = 1;
    t.TypeAssembly = type_assembly;
    t.Number = number;
    t.NumTyp = num_typ;
    t.Adresse = adresse;
}

// NbCutParam: the list of cutting data is sized to the count (within the budget) and the next
// Param element fills entry 1.
void Reader::dimensionner_params(std::vector<Param>& params) {
    const double annonce = round_half_even(reel(value_));
    std::size_t n = annonce > 0 ? static_cast<std::size_t>(std::min<double>(annonce, kMaxLibraryItems)) : 0;
    const std::size_t actuel = params.size() - 1;
    if (n > actuel && n - actuel > budget_params_) {
        avertir(fmt::format("NbCutParam {} is more than the file can hold; {} sets reserved", trim(value_),
                            actuel + budget_params_));
        n = actuel + budget_params_;
    }
    if (n > actuel) budget_params_ -= n - actuel;
    params.resize(n + 1);
    param_counter_ = 0;
}

std::vector<Param>& Reader::owner_params() {
    if (owner_ == Genre::Assembly) return lib_.Tools[tool_].Params;
    return lib_.Cutters[cutter_].Params;
}

Maillage& Reader::owner_mesh() {
    switch (owner_) {
        case Genre::Assembly: return lib_.Tools[tool_].Solide;
        case Genre::CutterElement: return lib_.Cutters[cutter_].Solide;
        default: return lib_.Holders[holder_].Solide;
    }
}

State Reader::owner_state() const {
    switch (owner_) {
        case Genre::Assembly: return State::Assembly;
        case Genre::CutterElement: return State::CutterElement;
        default: return State::HolderElement;
    }
}

void Reader::terminer() {
    if (state_ != State::Dehors && state_ != State::TopLevel) {
        Ecrire_Journal(ctx_,
                       fmt::format("{}: the file ends inside <{}> (line {}); what was read is kept", path_,
                                   element_name(state_), opening_line_[static_cast<std::size_t>(state_)]),
                       LogKind::Warning);
    }
}

// The element structure of the file, followed beside the state machine: the state machine passes
// over names it does not expect, so an element closed by the wrong name would make it drop the
// items that follow (a holder after "<Holder> ... </Cutter>"). Every tag of every line is matched
// against the open elements; each mismatch is a fault with its line.
class Structure {
public:
    Structure(const Context& ctx, std::vector<std::string>* defauts, int* count)
        : ctx_(ctx), defauts_(defauts), fault_count_(count) {}

    void line(std::string_view l, int number) {
        // Comments, which may span lines.
        if (in_comment_) {
            if (l.find("-->") != std::string_view::npos) in_comment_ = false;
            return;
        }
        if (l.substr(0, 4) == "<!--") {
            in_comment_ = l.find("-->", 4) == std::string_view::npos;
            return;
        }
        for (std::size_t lt = l.find('<'); lt != std::string_view::npos; lt = l.find('<', lt + 1)) {
            const std::size_t gt = l.find('>', lt + 1);
            if (gt == std::string_view::npos) {
                faute(number, Format_Catalogue(ctx_, 8400, l.substr(lt, 40)));
                return;
            }
            std::string_view balise = l.substr(lt + 1, gt - lt - 1);
            lt = gt;
            if (balise.empty() || balise[0] == '?' || balise[0] == '!') continue;
            if (balise.back() == '/') {
                // <Name/>: an item written so is empty, and the reader does not take it.
                const std::string_view name = balise.substr(0, std::min(balise.find(' '), balise.size() - 1));
                if (name == "Tool" || name == "Cutter" || name == "Holder") ++item_tags_;
                continue;
            }
            const bool fermante = balise[0] == '/';
            if (fermante) balise.remove_prefix(1);
            const std::string name(balise.substr(0, balise.find(' ')));
            if (!fermante) {
                if (name == "Tool" || name == "Cutter" || name == "Holder") ++item_tags_;
                if (ouverts_.size() < kMaxDepth) ouverts_.push_back({name, number});
                continue;
            }
            close_element(name, number);
        }
    }

    void end(int derniere) {
        for (auto it = ouverts_.rbegin(); it != ouverts_.rend(); ++it)
            faute(derniere, Format_Catalogue(ctx_, 8401, it->name, it->line));
        ouverts_.clear();
    }

    // Items the file holds that the reader did not take (one where the format has none, as a
    // holder inside a solid or before <ToolListe>, or one sharing a line behind another tag).
    void compare_element_count(int lus, int derniere) {
        if (item_tags_ > lus) faute(derniere, Format_Catalogue(ctx_, 8402, item_tags_ - lus));
    }

    // A read that ended early (a list past its limit).
    void read_ended_early(int number, std::string_view reason) { faute(number, Format_Catalogue(ctx_, 8403, reason)); }

private:
    // Deeper nesting than any library holds is not followed (a hostile file cannot grow the stack).
    static constexpr std::size_t kMaxDepth = 64;
    static constexpr std::size_t kDefautsGardes = 100;
    struct Ouvert {
        std::string name;
        int line;
    };

    void close_element(const std::string& name, int number) {
        if (!ouverts_.empty() && ouverts_.back().name == name) {
            ouverts_.pop_back();
            return;
        }
        if (ouverts_.empty()) {
            faute(number, Format_Catalogue(ctx_, 8404, name));
            return;
        }
        faute(number, Format_Catalogue(ctx_, 8405, name, ouverts_.back().name, ouverts_.back().line));
        // Take up again at the element that name closes, if it is open.
        for (std::size_t k = ouverts_.size(); k-- > 0;) {
            if (ouverts_[k].name != name) continue;
            ouverts_.resize(k);
            return;
        }
    }

    void faute(int number, std::string text) {
        ++*fault_count_;
        if (defauts_ && defauts_->size() < kDefautsGardes)
            defauts_->push_back(Format_Catalogue(ctx_, 8406, number, text));
    }

    const Context& ctx_;
    std::vector<std::string>* defauts_;
    int* fault_count_;
    std::vector<Ouvert> ouverts_;
    bool in_comment_ = false;
    int item_tags_ = 0;  // opening tags of items, outside comments
};

// One line of the file: tabs become blanks and both ends are trimmed.
std::string_view prepare_line(std::string_view brute, std::string& tampon) {
    if (brute.find('\t') == std::string_view::npos) return trim(brute);
    tampon.assign(brute);
    std::replace(tampon.begin(), tampon.end(), '\t', ' ');
    return trim(tampon);
}

// Cuts the text into lines at CR LF, LF or a lone CR.
class LineSplitter {
public:
    explicit LineSplitter(std::string_view text) : text_(text) {}
    bool suivante(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        pos_ = end;
        if (pos_ < text_.size()) {
            const bool crlf = text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n';
            pos_ += crlf ? 2 : 1;
        }
        ++number_;
        return true;
    }
    int number() const { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0;
};

}  // namespace

std::int16_t read_library_text(Context& ctx, Bibliotheque_Outils& lib, std::string_view text, std::string_view path,
                               bool replace, std::string_view origin, ToolLibraryReadReport* bilan) {
    ToolLibraryReadReport local;
    ToolLibraryReadReport& b = bilan ? *bilan : local;
    b = {};
    Structure structure(ctx, &b.structure_faults, &b.fault_count);
    LineSplitter lines(text);
    std::string tampon;
    std::string_view line;

    // The first line must be the style-sheet line.
    if (!lines.suivante(line) || prepare_line(line, tampon) != kStylesheetLine) return -1;

    if (replace) clear_library(lib);
    // Places and the place list must agree before anything is filled.
    if (lib.Tsets.empty()) lib.Tsets.resize(1);
    lib.NB_Tset = std::max<std::int16_t>(lib.NB_Tset, 0);
    if (lib.Tsets.size() < static_cast<std::size_t>(lib.NB_Tset) + 1) lib.Tsets.resize(lib.NB_Tset + 1);

    Reader reader(ctx, lib, path, origin, text.size());
    try {
        while (lines.suivante(line)) {
            const std::string_view l = prepare_line(line, tampon);
            structure.line(l, lines.number());
            // Empty lines and comments ("<!-- ... -->" on one line, "<!DOCTYPE ...").
            if (l.empty() || (l.size() >= 2 && l[1] == '!')) continue;
            // The name lies between the first "<" and the next ">"; the value after the first ">"
            // up to the next "<".
            std::string_view name;
            if (const auto lt = l.find('<'); lt != std::string_view::npos) {
                const auto gt = l.find('>', lt + 1);
                name = l.substr(lt + 1, gt == std::string_view::npos ? std::string_view::npos : gt - lt - 1);
            }
            std::string_view value;
            if (const auto gt = l.find('>'); gt != std::string_view::npos) {
                const auto lt = l.find('<', gt + 1);
                value = l.substr(gt + 1, lt == std::string_view::npos ? std::string_view::npos : lt - gt - 1);
            }
            reader.read_line(name, value, lines.number());
        }
        reader.terminer();
        structure.end(lines.number());
        structure.compare_element_count(reader.elements_read(), lines.number());
    } catch (const ReadError& e) {
        // The reading ends here; what was read stays.
        show_error_box(ctx, ProcedureKind::Function, "Lire_Bibliotheque", kModule, e.error_number(), e.what());
        structure.read_ended_early(lines.number(), e.description());
    }
    // A file that does not read whole may have lost items: say where, once per fault kept.
    for (const std::string& d : b.structure_faults) Ecrire_Journal(ctx, fmt::format("{}, {}", path, d), LogKind::Error);
    if (b.fault_count > static_cast<int>(b.structure_faults.size()))
        Ecrire_Journal(ctx,
                       Format_Catalogue(ctx, 8407, path, b.fault_count - static_cast<int>(b.structure_faults.size())),
                       LogKind::Error);

    compute_library_cutting_conditions(lib);
    return static_cast<std::int16_t>(std::min(reader.elements_read(), kMaxLibraryItems));
}

std::int16_t Lire_Bibliotheque(Context& ctx, Bibliotheque_Outils& lib, const std::filesystem::path& path, bool replace,
                               std::string_view origin, ToolLibraryReadReport* bilan) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return 1;
    std::string text;
    try {
        text = read_text_file(path);
    } catch (const FileError& e) {
        show_error_box(ctx, ProcedureKind::Function, "Lire_Bibliotheque", kModule, kErreurFichier, e.what());
        return 0;
    }
    return read_library_text(ctx, lib, text, path.string(), replace, origin, bilan);
}

bool Normaliser_Fins_De_Ligne(Context& ctx, const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return false;
    try {
        const std::string bytes = read_file(path);
        if (std::string_view(bytes).substr(0, 255).find("\r\n") != std::string_view::npos) return false;
        fs::path copie = path;
        copie += "~!";
        fs::path sauvegarde = path;
        sauvegarde += ".bak";
        write_file_atomic(copie, to_crlf(bytes));
        fs::remove(sauvegarde);
        fs::rename(path, sauvegarde);
        fs::rename(copie, path);
        return true;
    } catch (const FileError& e) {
        show_error_box(ctx, ProcedureKind::Subroutine, "Normaliser_Fins_De_Ligne", kModule, kErreurFichier, e.what());
    } catch (const fs::filesystem_error& e) {
        show_error_box(ctx, ProcedureKind::Subroutine, "Normaliser_Fins_De_Ligne", kModule, kErreurFichier, e.what());
    }
    return false;
}

}  // namespace kestrel
