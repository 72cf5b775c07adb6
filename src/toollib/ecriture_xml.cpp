// Ecrire_Bibliotheque: the writer of tool library files. The layout is fixed to the blank: every
// value element on its own line, indented by the depth of its block.

#include "toollib/ecriture_xml.h"

#include <exception>

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "toollib/lecture_xml.h"
#include "toollib/xml_text.h"

namespace kestrel {
namespace {

// Indentation of the lines, in blanks.
constexpr int kBloc = 4;             // <General>, <Tool>, <Tset>, NB_Tset
constexpr int kEnTete = 12;          // the values of <General>
constexpr int kElement = 11;         // values of <Tool> and <Tset>; <Cutter> and <Holder> blocks
constexpr int kValeur = 17;          // values of <Cutter> and <Holder>, NbCutParam, <Profil>
constexpr int kSousBloc = 22;        // <Param>, <Solid>
constexpr int kValeurSousBloc = 29;  // values of <Param> and <Solid>, <Facet>
constexpr int kValeurFacette = 33;   // Normal, P1, P2, P3

constexpr std::string_view kFinLigne = "\r\n";
// Every profile element line ends with these blanks.
constexpr std::string_view kFinLigneProfil = "     ";

constexpr std::string_view kFormatAngle = "####0.000";

// A length of an item: in inches (divided by 25.4, four decimals) when its unit is "IN", else in
// millimetres with three decimals.
std::string length_text(double mm, bool pouce) {
    return pouce ? format_mask(mm / 25.4, "####0.0000") : format_mask(mm, "####0.000");
}

// Every `c` of the text replaced by `par`.
std::string replace(std::string_view text, char c, std::string_view par) {
    std::string r;
    r.reserve(text.size());
    for (const char x : text) {
        if (x == c)
            r += par;
        else
            r += x;
    }
    return r;
}

class Ecrivain {
public:
    explicit Ecrivain(std::vector<std::string>* types_sans_elements) : types_without_elements_(types_sans_elements) {}

    void line(int retrait, std::string_view text, std::string_view end = {}) {
        out_.append(static_cast<std::size_t>(retrait), ' ');
        out_ += text;
        out_ += end;
        out_ += kFinLigne;
    }
    void value(int retrait, std::string_view name, std::string_view v, std::string_view end = {}) {
        line(retrait, fmt::format("<{0}>{1}</{0}>", name, v), end);
    }
    void text(int retrait, std::string_view name, std::string_view t) { value(retrait, name, escape_xml_text(t)); }
    void integer(int retrait, std::string_view name, long long v) { value(retrait, name, std::to_string(v)); }
    void len(int retrait, std::string_view name, double mm, bool pouce) {
        value(retrait, name, length_text(mm, pouce));
    }
    void masque(int retrait, std::string_view name, double v, std::string_view format) {
        value(retrait, name, format_mask(v, format));
    }

    void header(const Bibliotheque_Outils& lib, std::string_view fichier_xsl);
    void assembly(const Bibliotheque_Outils& lib, const Tool& a);
    void cutter_element(const Cutter& c);
    void holder_element(const Holder& h);
    void params(const std::vector<Param>& params, bool pouce);
    void profile(const std::vector<Point_Profil>& points, bool pouce);
    void solid(const Maillage& m, bool pouce);
    void type_elements(const Cutter& c, bool pouce);
    void place(const Tset& t, std::int32_t adresse);

    std::string& final_text() { return out_; }

private:
    std::string out_;
    std::vector<std::string>* types_without_elements_;
};

void Ecrivain::header(const Bibliotheque_Outils& lib, std::string_view fichier_xsl) {
    line(0, kStylesheetLine);
    line(0, "<!-- externe XSL -->");
    // The file name is a pseudo-attribute in quotes: its quotes are escaped as well.
    const std::string href = replace(escape_xml_text(fichier_xsl), '"', "&quot;");
    line(0, fmt::format("<?xml-stylesheet type=\"text/xsl\" href=\"{}\" ?>", href));
    line(0, "<ToolListe>");
    line(kBloc, "<General>");
    // The header's texts are escaped like every other value: a path with "&" or "é" in it must
    // not make the file ill-formed.
    text(kEnTete, "Ident", lib.Ident);
    text(kEnTete, "Version", lib.Version);
    text(kEnTete, "Date", lib.Date);
    integer(kEnTete, "Nb_Tset", lib.NB_Tset);
    integer(kEnTete, "Nb_tool", item_count(lib.Cutters));
    integer(kEnTete, "Nb_tool_assembly", item_count(lib.Tools));
    line(kBloc, "</General>");
    line(0, "");
}

void Ecrivain::assembly(const Bibliotheque_Outils& lib, const Tool& a) {
    const bool pouce = is_inch_unit(a.Unit);
    line(kBloc, "<Tool>");
    text(kElement, "Ident", a.Ident);
    integer(kElement, "NumType", a.NumType);
    if (!a.Remark.empty()) text(kElement, "Remark", a.Remark);
    if (a.Number != 0) integer(kElement, "Number", a.Number);
    text(kElement, "Unit", a.Unit);
    len(kElement, "Length", a.Length, pouce);
    len(kElement, "UseableLen", a.UseableLen, pouce);
    len(kElement, "LengthToolHolder", a.LengthToolHolder, pouce);
    len(kElement, "LengthOuput", a.LengthOuput, pouce);
    if (a.SettingLen != 0) len(kElement, "SettingLen", a.SettingLen, pouce);
    params(a.Params, pouce);
    if (a.Cutter > 0 && a.Cutter < static_cast<int>(lib.Cutters.size())) cutter_element(lib.Cutters[a.Cutter]);
    for (const std::int16_t h : a.Composants)
        if (h > 0 && h < static_cast<int>(lib.Holders.size())) holder_element(lib.Holders[h]);
    line(kBloc, "</Tool>");
}

void Ecrivain::cutter_element(const Cutter& c) {
    const bool pouce = is_inch_unit(c.Unit);
    line(kElement, "<Cutter>");
    // The type keyword in lower case; a cutter made without one is written under its number's.
    const std::string_view mot_cle = c.Type.empty() ? cutter_keyword(c.Numero_Type) : std::string_view(c.Type);
    text(kValeur, "Type", to_lower_ascii(mot_cle));
    text(kValeur, "Ident", c.Ident);
    if (!c.Remark.empty()) text(kValeur, "Remark", c.Remark);
    if (c.Number != 0) integer(kValeur, "Number", c.Number);
    text(kValeur, "Unit", c.Unit);
    len(kValeur, "Length", c.Length, pouce);
    len(kValeur, "Diameter", c.Diameter, pouce);
    if (c.ShankDiam != 0) len(kValeur, "ShankDiam", c.ShankDiam, pouce);
    len(kValeur, "CutEdgeLen", c.CutEdgeLen, pouce);
    len(kValeur, "UseableLen", c.UseableLen, pouce);
    len(kValeur, "TotalLen", c.TotalLen, pouce);
    if (c.SettingLen != 0) len(kValeur, "SettingLen", c.SettingLen, pouce);
    integer(kValeur, "EdgeNr", c.EdgeNr);
    if (!c.RotDir.empty()) text(kValeur, "RotDir", c.RotDir);
    if (!trim(c.Couplage_Haut.Type).empty()) {
        text(kValeur, "CouplingUpType", c.Couplage_Haut.Type);
        text(kValeur, "CouplingUpName", c.Couplage_Haut.Name);
        if (c.Couplage_Haut.Diameter != 0) len(kValeur, "CouplingUpDiameter", c.Couplage_Haut.Diameter, pouce);
        if (c.Couplage_Haut.MinDiam != 0) len(kValeur, "CouplingUpMinDiam", c.Couplage_Haut.MinDiam, pouce);
        if (c.Couplage_Haut.MaxDiam != 0) len(kValeur, "CouplingUpMaxDiam", c.Couplage_Haut.MaxDiam, pouce);
    }
    type_elements(c, pouce);
    params(c.Params, pouce);
    if (item_count(c.Profil) > 0)
        profile(c.Profil, pouce);
    else if (c.Solide.NbFacettes > 0)
        solid(c.Solide, pouce);
    line(kElement, "</Cutter>");
}

// The elements each cutter type adds after the common ones.
void Ecrivain::type_elements(const Cutter& c, bool pouce) {
    const auto angle = [&](std::string_view name, float v) { masque(kValeur, name, v, kFormatAngle); };
    const auto lg = [&](std::string_view name, float v) { len(kValeur, name, v, pouce); };
    // CoreDiam, CoreDepth and PlungeAng, each only when set.
    const auto coeur_et_plongee = [&] {
        if (c.CoreDiam != 0) lg("CoreDiam", c.CoreDiam);
        if (c.CoreDepth != 0) lg("CoreDepth", c.CoreDepth);
        if (c.PlungeAng != 0) angle("PlungeAng", c.PlungeAng);
    };
    switch (c.Numero_Type) {
        case 6:  // SPOTCUTTER
        case 7:  // TWISTCUTTER
            angle("PointAng", c.PointAng);
            break;
        case 5:  // CENTERCUTTER
            lg("DrillDiam", c.DrillDiam);
            lg("DrillLen", c.DrillLen);
            angle("PointAng", c.PointAng);
            angle("ChamferAng", c.ChamferAng);
            break;
        case 8:  // BURRCUTTER
            lg("PointDiam", c.PointDiam);
            angle("PointAng", c.PointAng);
            break;
        case 4:  // THREADCUTTER
        case 9:  // TAPCUTTER
            text(kValeur, "ThreadType", c.ThreadType);
            // The pitch is a length like the others: an inch tap keeps it in inches in the file.
            lg("Pitch", c.Pitch);
            lg("ChamferLen", c.ChamferLen);
            break;
        case 10:  // REAMERCUTTER
            lg("ChamferLen", c.ChamferLen);
            // The tolerance is held in millimetres as text; an inch reamer writes it in inches.
            if (pouce)
                value(kValeur, "ReamerTol", length_text(parse_number(c.ReamerTol), true));
            else
                text(kValeur, "ReamerTol", c.ReamerTol);
            break;
        case 11:  // BORINGCUTTER
            lg("DiamL", c.DiamL);
            lg("DiamH", c.DiamH);
            break;
        case 2:   // ENDCUTTER
        case 14:  // SIDECUTTER
        case 20:  // NEGATIVERADIUSCUTTER
            lg("Radius", c.Radius);
            coeur_et_plongee();
            break;
        case 1:  // SPHERECUTTER
            if (c.PlungeAng != 0) angle("PlungeAng", c.PlungeAng);
            break;
        case 3:  // CONECUTTER
            angle("PointAng", c.PointAng);
            lg("PointDiam", c.PointDiam);
            lg("Radius", c.Radius);
            coeur_et_plongee();
            break;
        case 13:  // STEPCUTTER
            lg("LargeDiam", c.LargeDiam);
            lg("StepLen", c.StepLen);
            angle("StepAng", c.StepAng);
            angle("PointAng", c.PointAng);
            break;
        case 15:  // 3DCUTTER
            coeur_et_plongee();
            break;
        case 16:  // TOUCHPROBE
            break;
        case 17:  // OCTOGONALCUTTER
            angle("PointAng", c.PointAng);
            lg("PointDiam", c.PointDiam);
            lg("Radius", c.Radius);
            lg("CornerRadius", c.CornerRadius);
            coeur_et_plongee();
            break;
        case 18:  // DOUBLERADIALCUTTER
            lg("Radius", c.Radius);
            lg("CornerRadius", c.CornerRadius);
            if (c.PlungeAng != 0) angle("PlungeAng", c.PlungeAng);
            break;
        case 19:  // LIMITEDDOUBLERADIALCUTTER
            lg("Radius", c.Radius);
            lg("CornerRadius", c.CornerRadius);
            lg("PointDiam", c.PointDiam);
            coeur_et_plongee();
            break;
        default:  // SPECIALCUTTER and unknown types have no elements of their own
            if (types_without_elements_ != nullptr)
                types_without_elements_->push_back(c.Type.empty() ? std::string(cutter_keyword(c.Numero_Type))
                                                                  : c.Type);
            break;
    }
}

void Ecrivain::holder_element(const Holder& h) {
    const bool pouce = is_inch_unit(h.Unit);
    line(kElement, "<Holder>");
    text(kValeur, "Type", h.Type);
    masque(kValeur, "NumTyp", h.Numero_Type, "#0");
    text(kValeur, "Ident", h.Ident);
    text(kValeur, "Remark", h.Remark);
    text(kValeur, "Unit", h.Unit);
    len(kValeur, "Length", h.Length, pouce);
    if (item_count(h.Profil) > 0)
        profile(h.Profil, pouce);
    else if (h.Solide.NbFacettes > 0)
        solid(h.Solide, pouce);
    text(kValeur, "CouplingUpType", h.Couplage_Haut.Type);
    text(kValeur, "CouplingUpName", h.Couplage_Haut.Name);
    len(kValeur, "CouplingUpDiameter", h.Couplage_Haut.Diameter, pouce);
    len(kValeur, "CouplingUpMinDiam", h.Couplage_Haut.MinDiam, pouce);
    len(kValeur, "CouplingUpMaxDiam", h.Couplage_Haut.MaxDiam, pouce);
    text(kValeur, "CouplingDnType", h.Couplage_Bas.Type);
    text(kValeur, "CouplingDnName", h.Couplage_Bas.Name);
    len(kValeur, "CouplingDnDiameter", h.Couplage_Bas.Diameter, pouce);
    len(kValeur, "CouplingDnMinDiam", h.Couplage_Bas.MinDiam, pouce);
    len(kValeur, "CouplingDnMaxDiam", h.Couplage_Bas.MaxDiam, pouce);
    line(kElement, "</Holder>");
}

void Ecrivain::params(const std::vector<Param>& liste, bool pouce) {
    const int n = item_count(liste);
    if (n == 0) return;
    integer(kValeur, "NbCutParam", n);
    for (int k = 1; k <= n; ++k) {
        const Param& p = liste[k];
        line(kSousBloc, "<Param>");
        text(kValeurSousBloc, "WorkMethod", trim(p.WorkMethod));
        text(kValeurSousBloc, "WorkMat", trim(p.WorkMat));
        len(kValeurSousBloc, "Vc", p.Vc, pouce);
        len(kValeurSousBloc, "Fz", p.Fz, pouce);
        masque(kValeurSousBloc, "Pc_F2", p.Pc_F2, "####0.00");
        masque(kValeurSousBloc, "Pc_F3", p.Pc_F3, "####0.00");
        masque(kValeurSousBloc, "Pc_F4", p.Pc_F4, "####0.00");
        len(kValeurSousBloc, "Feed1", p.Feed1, pouce);
        len(kValeurSousBloc, "Feed2", p.Feed2, pouce);
        len(kValeurSousBloc, "Feed3", p.Feed3, pouce);
        len(kValeurSousBloc, "Feed4", p.Feed4, pouce);
        masque(kValeurSousBloc, "Speed", p.Speed, "####0.00");
        integer(kValeurSousBloc, "Lubrif", p.Lubrif);
        line(kSousBloc, "</Param>");
    }
}

// A "C" point is a Line to it; any other point is the centre of an arc that ends at the next
// point: a Circle holding the end, then the centre, and the end point is skipped. A centre with no
// point after it cannot be an arc: it is written as a Contour element, which keeps its kind.
void Ecrivain::profile(const std::vector<Point_Profil>& points, bool pouce) {
    const auto xy = [&](const Point_Profil& p) { return length_text(p.X, pouce) + "," + length_text(p.Y, pouce); };
    const int n = item_count(points);
    line(kValeur, "<Profil>");
    for (int i = 1; i <= n; ++i) {
        const Point_Profil& p = points[i];
        if (p.Genre == "C") {
            value(kValeur, "Line", xy(p), kFinLigneProfil);
        } else if (i < n) {
            value(kValeur, "Circle", xy(points[i + 1]) + "," + xy(p), kFinLigneProfil);
            ++i;
        } else {
            // The kind comes first among fields separated by ",": a comma in it is escaped too.
            const std::string genre = replace(escape_xml_text(trim(p.Genre)), ',', "&#x2C;");
            value(kValeur, "Contour", genre + "," + xy(p), kFinLigneProfil);
        }
    }
    line(kValeur, "</Profil>");
}

void Ecrivain::solid(const Maillage& m, bool pouce) {
    const auto xyz = [&](const Vecteur3D& v) {
        return length_text(v.X, pouce) + "," + length_text(v.Y, pouce) + "," + length_text(v.Z, pouce);
    };
    const auto normal_vector = [&](std::size_t i) { return i < m.Normales.size() ? m.Normales[i] : Vecteur3D{}; };
    const auto vertex = [&](std::size_t i) { return i < m.Vertex.size() ? m.Vertex[i] : Vecteur3D{}; };
    line(kSousBloc, "<Solid>");
    masque(kValeurSousBloc, "NbTriangle", m.NbFacettes - 1, "###0");
    for (std::size_t f = 0; f < static_cast<std::size_t>(m.NbFacettes); ++f) {
        line(kValeurSousBloc, "<Facet>");
        value(kValeurFacette, "Normal", xyz(normal_vector(f)));
        value(kValeurFacette, "P1", xyz(vertex(3 * f)));
        value(kValeurFacette, "P2", xyz(vertex(3 * f + 1)));
        value(kValeurFacette, "P3", xyz(vertex(3 * f + 2)));
        line(kValeurSousBloc, "</Facet>");
    }
    line(kSousBloc, "</Solid>");
}

void Ecrivain::place(const Tset& t, std::int32_t adresse) {
    line(kBloc, "<Tset>");
    text(kElement, "Ident", t.Ident);
    integer(kElement, "NumTyp", t.NumTyp);
    if (!t.Remark.empty()) text(kElement, "Remark", t.Remark);
    integer(kElement, "Number", t.Number);
    integer(kElement, "TypeAssembly", t.TypeAssembly);
    integer(kElement, "Adresse", adresse);
    if (t.TwinNumber != 0) integer(kElement, "TwinNumber", t.TwinNumber);
    masque(kElement, "SettingLen", t.SettingLen, "####0.000");
    line(kBloc, "</Tset>");
}

bool cutter_written(const Cutter& c) { return c.Dans_Assemblage == 0 && c.Numero_Type > 0; }
bool holder_written(const Holder& h) { return h.Dans_Assemblage == 0 && h.Numero_Type > 0; }

// The index each cutter will have when the file is read back: cutters are numbered in the order
// they are written (standalone ones, then those of the assemblies), which after an edit is not
// their order in memory. Places that hold a cutter refer to it by this index. 0 for a cutter that
// is not written.
std::vector<std::int32_t> indices_relecture_fraises(const Bibliotheque_Outils& lib) {
    std::vector<std::int32_t> nouvel(lib.Cutters.size(), 0);
    std::int32_t suivant = 0;
    for (std::size_t i = 1; i < lib.Cutters.size(); ++i)
        if (cutter_written(lib.Cutters[i])) nouvel[i] = ++suivant;
    for (std::size_t t = 1; t < lib.Tools.size(); ++t) {
        const int c = lib.Tools[t].Cutter;
        if (c > 0 && c < static_cast<int>(lib.Cutters.size())) {
            ++suivant;
            if (nouvel[c] == 0) nouvel[c] = suivant;
        }
    }
    return nouvel;
}

}  // namespace

std::string library_text(const Bibliotheque_Outils& lib, bool integer, std::string_view fichier_xsl,
                         std::vector<std::string>* types_sans_elements) {
    Ecrivain e(types_sans_elements);
    e.header(lib, fichier_xsl);
    const auto valide = [](int i, const auto& liste) { return i > 0 && i < static_cast<int>(liste.size()); };
    if (integer) {
        for (std::size_t i = 1; i < lib.Holders.size(); ++i)
            if (holder_written(lib.Holders[i])) e.holder_element(lib.Holders[i]);
        for (std::size_t i = 1; i < lib.Cutters.size(); ++i)
            if (cutter_written(lib.Cutters[i])) e.cutter_element(lib.Cutters[i]);
        for (std::size_t t = 1; t < lib.Tools.size(); ++t) e.assembly(lib, lib.Tools[t]);
        if (lib.NB_Tset > 0) {
            const std::vector<std::int32_t> relecture = indices_relecture_fraises(lib);
            e.line(0, "<ToolSet>");
            e.integer(kBloc, "NB_Tset", lib.NB_Tset);
            const Tset empty;
            for (int k = 1; k <= lib.NB_Tset; ++k) {
                const Tset& t = k < static_cast<int>(lib.Tsets.size()) ? lib.Tsets[k] : empty;
                std::int32_t adresse = t.Adresse;
                if (t.TypeAssembly == 0 && valide(adresse, relecture) && relecture[adresse] != 0)
                    adresse = relecture[adresse];
                e.place(t, adresse);
            }
            e.line(0, "</ToolSet>");
        }
    } else {
        if (valide(lib.Tool_Courant, lib.Tools)) e.assembly(lib, lib.Tools[lib.Tool_Courant]);
        if (valide(lib.Holder_Courant, lib.Holders)) e.holder_element(lib.Holders[lib.Holder_Courant]);
        if (valide(lib.Cutter_Courant, lib.Cutters)) e.cutter_element(lib.Cutters[lib.Cutter_Courant]);
    }
    e.line(0, "");
    e.line(0, "</ToolListe>");
    return std::move(e.final_text());
}

int Ecrire_Bibliotheque(Context& ctx, const Bibliotheque_Outils& lib, const std::filesystem::path& path, bool integer,
                        std::string_view fichier_xsl) {
    std::vector<std::string> types_sans_elements;
    try {
        const std::string text = library_text(lib, integer, fichier_xsl, &types_sans_elements);
        for (const std::string& mot_cle : types_sans_elements) {
            MessageBoxRequest box;
            box.text = MyLoadResString(ctx, 7070) + mot_cle;
            ctx.ui().message(box);
        }
        // The text is ASCII with CR LF already: it is written byte for byte.
        write_file_atomic(path, text);
        return 0;
    } catch (const FileError& e) {
        Ecrire_Journal(ctx, e.what(), LogKind::Error);
        return 75;
    } catch (const std::exception& e) {
        Ecrire_Journal(ctx, fmt::format("{}: {}", path.string(), e.what()), LogKind::Error);
        return 4;
    }
}

}  // namespace kestrel
