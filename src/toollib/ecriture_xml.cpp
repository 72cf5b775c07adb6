// Ecrire_Bibliotheque: the writer of tool library files. The layout is fixed to the blank: every
// value element on its own line, indented by the depth of its block.

#include "toollib/ecriture_xml.h"

#include <exception>

#include <fmt/format.h>

#include "base/context.h"
#include "base/catalogue.h"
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
constexpr int kBloc = 4;            // <General>, <Tool>, <Tset>, NB_Tset
constexpr int kEnTete = 12;         // the values of <General>
constexpr int kElement = 11;        // values of <Tool> and <Tset>; <Cutter> and <Holder> blocks
constexpr int kValeur = 17;         // values of <Cutter> and <Holder>, NbCutParam, <Profil>
constexpr int kSousBloc = 22;       // <Param>, <Solid>
constexpr int kValeurSousBloc = 29;  // values of <Param> and <Solid>, <Facet>
constexpr int kValeurFacette = 33;  // Normal, P1, P2, P3

constexpr std::string_view kFinLigne = "\r\n";
// Every profile element line ends with these blanks.
constexpr std::string_view kFinLigneProfil = "     ";

constexpr std::string_view kFormatAngle = "####0.000";

// A length of an item: in inches (divided by 25.4, four decimals) when its unit is "IN", else in
// millimetres with three decimals.
std::string texte_longueur(double mm, bool pouce) {
    return pouce ? format_mask(mm / 25.4, "####0.0000") : format_mask(mm, "####0.000");
}

// Every `c` of the text replaced by `par`.
std::string remplacer(std::string_view texte, char c, std::string_view par) {
    std::string r;
    r.reserve(texte.size());
    for (const char x : texte) {
        if (x == c)
            r += par;
        else
            r += x;
    }
    return r;
}

class Ecrivain {
public:
    explicit Ecrivain(std::vector<std::string>* types_sans_elements) : types_sans_elements_(types_sans_elements) {}

    void ligne(int retrait, std::string_view texte, std::string_view fin = {}) {
        out_.append(static_cast<std::size_t>(retrait), ' ');
        out_ += texte;
        out_ += fin;
        out_ += kFinLigne;
    }
    void valeur(int retrait, std::string_view nom, std::string_view v, std::string_view fin = {}) {
        ligne(retrait, fmt::format("<{0}>{1}</{0}>", nom, v), fin);
    }
    void texte(int retrait, std::string_view nom, std::string_view t) { valeur(retrait, nom, escape_xml_text(t)); }
    void entier(int retrait, std::string_view nom, long long v) { valeur(retrait, nom, std::to_string(v)); }
    void longueur(int retrait, std::string_view nom, double mm, bool pouce) {
        valeur(retrait, nom, texte_longueur(mm, pouce));
    }
    void masque(int retrait, std::string_view nom, double v, std::string_view format) {
        valeur(retrait, nom, format_mask(v, format));
    }

    void en_tete(const Bibliotheque_Outils& lib, std::string_view fichier_xsl);
    void assemblage(const Bibliotheque_Outils& lib, const Tool& a);
    void fraise(const Cutter& c);
    void porte_outil(const Holder& h);
    void params(const std::vector<Param>& params, bool pouce);
    void profil(const std::vector<Point_Profil>& points, bool pouce);
    void solide(const Maillage& m, bool pouce);
    void elements_du_type(const Cutter& c, bool pouce);
    void place(const Tset& t, std::int32_t adresse);

    std::string& texte_final() { return out_; }

private:
    std::string out_;
    std::vector<std::string>* types_sans_elements_;
};

void Ecrivain::en_tete(const Bibliotheque_Outils& lib, std::string_view fichier_xsl) {
    ligne(0, kStylesheetLine);
    ligne(0, "<!-- externe XSL -->");
    // The file name is a pseudo-attribute in quotes: its quotes are escaped as well.
    const std::string href = remplacer(escape_xml_text(fichier_xsl), '"', "&quot;");
    ligne(0, fmt::format("<?xml-stylesheet type=\"text/xsl\" href=\"{}\" ?>", href));
    ligne(0, "<ToolListe>");
    ligne(kBloc, "<General>");
    // The header's texts are escaped like every other value: a path with "&" or "é" in it must
    // not make the file ill-formed.
    texte(kEnTete, "Ident", lib.Ident);
    texte(kEnTete, "Version", lib.Version);
    texte(kEnTete, "Date", lib.Date);
    entier(kEnTete, "Nb_Tset", lib.NB_Tset);
    entier(kEnTete, "Nb_tool", item_count(lib.Cutters));
    entier(kEnTete, "Nb_tool_assembly", item_count(lib.Tools));
    ligne(kBloc, "</General>");
    ligne(0, "");
}

void Ecrivain::assemblage(const Bibliotheque_Outils& lib, const Tool& a) {
    const bool pouce = is_inch_unit(a.Unit);
    ligne(kBloc, "<Tool>");
    texte(kElement, "Ident", a.Ident);
    entier(kElement, "NumType", a.NumType);
    if (!a.Remark.empty()) texte(kElement, "Remark", a.Remark);
    if (a.Number != 0) entier(kElement, "Number", a.Number);
    texte(kElement, "Unit", a.Unit);
    longueur(kElement, "Length", a.Length, pouce);
    longueur(kElement, "UseableLen", a.UseableLen, pouce);
    longueur(kElement, "LengthToolHolder", a.LengthToolHolder, pouce);
    longueur(kElement, "LengthOuput", a.LengthOuput, pouce);
    if (a.SettingLen != 0) longueur(kElement, "SettingLen", a.SettingLen, pouce);
    params(a.Params, pouce);
    if (a.Cutter > 0 && a.Cutter < static_cast<int>(lib.Cutters.size())) fraise(lib.Cutters[a.Cutter]);
    for (const std::int16_t h : a.Composants)
        if (h > 0 && h < static_cast<int>(lib.Holders.size())) porte_outil(lib.Holders[h]);
    ligne(kBloc, "</Tool>");
}

void Ecrivain::fraise(const Cutter& c) {
    const bool pouce = is_inch_unit(c.Unit);
    ligne(kElement, "<Cutter>");
    // The type keyword in lower case; a cutter made without one is written under its number's.
    const std::string_view mot_cle = c.Type.empty() ? cutter_keyword(c.Numero_Type) : std::string_view(c.Type);
    texte(kValeur, "Type", to_lower_ascii(mot_cle));
    texte(kValeur, "Ident", c.Ident);
    if (!c.Remark.empty()) texte(kValeur, "Remark", c.Remark);
    if (c.Number != 0) entier(kValeur, "Number", c.Number);
    texte(kValeur, "Unit", c.Unit);
    longueur(kValeur, "Length", c.Length, pouce);
    longueur(kValeur, "Diameter", c.Diameter, pouce);
    if (c.ShankDiam != 0) longueur(kValeur, "ShankDiam", c.ShankDiam, pouce);
    longueur(kValeur, "CutEdgeLen", c.CutEdgeLen, pouce);
    longueur(kValeur, "UseableLen", c.UseableLen, pouce);
    longueur(kValeur, "TotalLen", c.TotalLen, pouce);
    if (c.SettingLen != 0) longueur(kValeur, "SettingLen", c.SettingLen, pouce);
    entier(kValeur, "EdgeNr", c.EdgeNr);
    if (!c.RotDir.empty()) texte(kValeur, "RotDir", c.RotDir);
    if (!trim(c.Couplage_Haut.Type).empty()) {
        texte(kValeur, "CouplingUpType", c.Couplage_Haut.Type);
        texte(kValeur, "CouplingUpName", c.Couplage_Haut.Name);
        if (c.Couplage_Haut.Diameter != 0) longueur(kValeur, "CouplingUpDiameter", c.Couplage_Haut.Diameter, pouce);
        if (c.Couplage_Haut.MinDiam != 0) longueur(kValeur, "CouplingUpMinDiam", c.Couplage_Haut.MinDiam, pouce);
        if (c.Couplage_Haut.MaxDiam != 0) longueur(kValeur, "CouplingUpMaxDiam", c.Couplage_Haut.MaxDiam, pouce);
    }
    elements_du_type(c, pouce);
    params(c.Params, pouce);
    if (item_count(c.Profil) > 0)
        profil(c.Profil, pouce);
    else if (c.Solide.NbFacettes > 0)
        solide(c.Solide, pouce);
    ligne(kElement, "</Cutter>");
}

// The elements each cutter type adds after the common ones.
void Ecrivain::elements_du_type(const Cutter& c, bool pouce) {
    const auto angle = [&](std::string_view nom, float v) { masque(kValeur, nom, v, kFormatAngle); };
    const auto lg = [&](std::string_view nom, float v) { longueur(kValeur, nom, v, pouce); };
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
            texte(kValeur, "ThreadType", c.ThreadType);
            // The pitch is a length like the others: an inch tap keeps it in inches in the file.
            lg("Pitch", c.Pitch);
            lg("ChamferLen", c.ChamferLen);
            break;
        case 10:  // REAMERCUTTER
            lg("ChamferLen", c.ChamferLen);
            // The tolerance is held in millimetres as text; an inch reamer writes it in inches.
            if (pouce)
                valeur(kValeur, "ReamerTol", texte_longueur(parse_number(c.ReamerTol), true));
            else
                texte(kValeur, "ReamerTol", c.ReamerTol);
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
            if (types_sans_elements_ != nullptr)
                types_sans_elements_->push_back(c.Type.empty() ? std::string(cutter_keyword(c.Numero_Type)) : c.Type);
            break;
    }
}

void Ecrivain::porte_outil(const Holder& h) {
    const bool pouce = is_inch_unit(h.Unit);
    ligne(kElement, "<Holder>");
    texte(kValeur, "Type", h.Type);
    masque(kValeur, "NumTyp", h.Numero_Type, "#0");
    texte(kValeur, "Ident", h.Ident);
    texte(kValeur, "Remark", h.Remark);
    texte(kValeur, "Unit", h.Unit);
    longueur(kValeur, "Length", h.Length, pouce);
    if (item_count(h.Profil) > 0)
        profil(h.Profil, pouce);
    else if (h.Solide.NbFacettes > 0)
        solide(h.Solide, pouce);
    texte(kValeur, "CouplingUpType", h.Couplage_Haut.Type);
    texte(kValeur, "CouplingUpName", h.Couplage_Haut.Name);
    longueur(kValeur, "CouplingUpDiameter", h.Couplage_Haut.Diameter, pouce);
    longueur(kValeur, "CouplingUpMinDiam", h.Couplage_Haut.MinDiam, pouce);
    longueur(kValeur, "CouplingUpMaxDiam", h.Couplage_Haut.MaxDiam, pouce);
    texte(kValeur, "CouplingDnType", h.Couplage_Bas.Type);
    texte(kValeur, "CouplingDnName", h.Couplage_Bas.Name);
    longueur(kValeur, "CouplingDnDiameter", h.Couplage_Bas.Diameter, pouce);
    longueur(kValeur, "CouplingDnMinDiam", h.Couplage_Bas.MinDiam, pouce);
    longueur(kValeur, "CouplingDnMaxDiam", h.Couplage_Bas.MaxDiam, pouce);
    ligne(kElement, "</Holder>");
}

void Ecrivain::params(const std::vector<Param>& liste, bool pouce) {
    const int n = item_count(liste);
    if (n == 0) return;
    entier(kValeur, "NbCutParam", n);
    for (int k = 1; k <= n; ++k) {
        const Param& p = liste[k];
        ligne(kSousBloc, "<Param>");
        texte(kValeurSousBloc, "WorkMethod", trim(p.WorkMethod));
        texte(kValeurSousBloc, "WorkMat", trim(p.WorkMat));
        longueur(kValeurSousBloc, "Vc", p.Vc, pouce);
        longueur(kValeurSousBloc, "Fz", p.Fz, pouce);
        masque(kValeurSousBloc, "Pc_F2", p.Pc_F2, "####0.00");
        masque(kValeurSousBloc, "Pc_F3", p.Pc_F3, "####0.00");
        masque(kValeurSousBloc, "Pc_F4", p.Pc_F4, "####0.00");
        longueur(kValeurSousBloc, "Feed1", p.Feed1, pouce);
        longueur(kValeurSousBloc, "Feed2", p.Feed2, pouce);
        longueur(kValeurSousBloc, "Feed3", p.Feed3, pouce);
        longueur(kValeurSousBloc, "Feed4", p.Feed4, pouce);
        masque(kValeurSousBloc, "Speed", p.Speed, "####0.00");
        entier(kValeurSousBloc, "Lubrif", p.Lubrif);
        ligne(kSousBloc, "</Param>");
    }
}

// A "C" point is a Line to it; any other point is the centre of an arc that ends at the next
// point: a Circle holding the end, then the centre, and the end point is skipped. A centre with no
// point after it cannot be an arc: it is written as a Contour element, which keeps its kind.
void Ecrivain::profil(const std::vector<Point_Profil>& points, bool pouce) {
    const auto xy = [&](const Point_Profil& p) {
        return texte_longueur(p.X, pouce) + "," + texte_longueur(p.Y, pouce);
    };
    const int n = item_count(points);
    ligne(kValeur, "<Profil>");
    for (int i = 1; i <= n; ++i) {
        const Point_Profil& p = points[i];
        if (p.Genre == "C") {
            valeur(kValeur, "Line", xy(p), kFinLigneProfil);
        } else if (i < n) {
            valeur(kValeur, "Circle", xy(points[i + 1]) + "," + xy(p), kFinLigneProfil);
            ++i;
        } else {
            // The kind comes first among fields separated by ",": a comma in it is escaped too.
            const std::string genre = remplacer(escape_xml_text(trim(p.Genre)), ',', "&#x2C;");
            valeur(kValeur, "Contour", genre + "," + xy(p), kFinLigneProfil);
        }
    }
    ligne(kValeur, "</Profil>");
}

void Ecrivain::solide(const Maillage& m, bool pouce) {
    const auto xyz = [&](const Vecteur3D& v) {
        return texte_longueur(v.X, pouce) + "," + texte_longueur(v.Y, pouce) + "," + texte_longueur(v.Z, pouce);
    };
    const auto normale = [&](std::size_t i) { return i < m.Normales.size() ? m.Normales[i] : Vecteur3D{}; };
    const auto sommet = [&](std::size_t i) { return i < m.Vertex.size() ? m.Vertex[i] : Vecteur3D{}; };
    ligne(kSousBloc, "<Solid>");
    masque(kValeurSousBloc, "NbTriangle", m.NbFacettes - 1, "###0");
    for (std::size_t f = 0; f < static_cast<std::size_t>(m.NbFacettes); ++f) {
        ligne(kValeurSousBloc, "<Facet>");
        valeur(kValeurFacette, "Normal", xyz(normale(f)));
        valeur(kValeurFacette, "P1", xyz(sommet(3 * f)));
        valeur(kValeurFacette, "P2", xyz(sommet(3 * f + 1)));
        valeur(kValeurFacette, "P3", xyz(sommet(3 * f + 2)));
        ligne(kValeurSousBloc, "</Facet>");
    }
    ligne(kSousBloc, "</Solid>");
}

void Ecrivain::place(const Tset& t, std::int32_t adresse) {
    ligne(kBloc, "<Tset>");
    texte(kElement, "Ident", t.Ident);
    entier(kElement, "NumTyp", t.NumTyp);
    if (!t.Remark.empty()) texte(kElement, "Remark", t.Remark);
    entier(kElement, "Number", t.Number);
    entier(kElement, "TypeAssembly", t.TypeAssembly);
    entier(kElement, "Adresse", adresse);
    if (t.TwinNumber != 0) entier(kElement, "TwinNumber", t.TwinNumber);
    masque(kElement, "SettingLen", t.SettingLen, "####0.000");
    ligne(kBloc, "</Tset>");
}

bool fraise_ecrite(const Cutter& c) { return c.Dans_Assemblage == 0 && c.Numero_Type > 0; }
bool porte_outil_ecrit(const Holder& h) { return h.Dans_Assemblage == 0 && h.Numero_Type > 0; }

// The index each cutter will have when the file is read back: cutters are numbered in the order
// they are written (standalone ones, then those of the assemblies), which after an edit is not
// their order in memory. Places that hold a cutter refer to it by this index. 0 for a cutter that
// is not written.
std::vector<std::int32_t> indices_relecture_fraises(const Bibliotheque_Outils& lib) {
    std::vector<std::int32_t> nouvel(lib.Cutters.size(), 0);
    std::int32_t suivant = 0;
    for (std::size_t i = 1; i < lib.Cutters.size(); ++i)
        if (fraise_ecrite(lib.Cutters[i])) nouvel[i] = ++suivant;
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

std::string library_text(const Bibliotheque_Outils& lib, bool entier, std::string_view fichier_xsl,
                               std::vector<std::string>* types_sans_elements) {
    Ecrivain e(types_sans_elements);
    e.en_tete(lib, fichier_xsl);
    const auto valide = [](int i, const auto& liste) { return i > 0 && i < static_cast<int>(liste.size()); };
    if (entier) {
        for (std::size_t i = 1; i < lib.Holders.size(); ++i)
            if (porte_outil_ecrit(lib.Holders[i])) e.porte_outil(lib.Holders[i]);
        for (std::size_t i = 1; i < lib.Cutters.size(); ++i)
            if (fraise_ecrite(lib.Cutters[i])) e.fraise(lib.Cutters[i]);
        for (std::size_t t = 1; t < lib.Tools.size(); ++t) e.assemblage(lib, lib.Tools[t]);
        if (lib.NB_Tset > 0) {
            const std::vector<std::int32_t> relecture = indices_relecture_fraises(lib);
            e.ligne(0, "<ToolSet>");
            e.entier(kBloc, "NB_Tset", lib.NB_Tset);
            const Tset vide;
            for (int k = 1; k <= lib.NB_Tset; ++k) {
                const Tset& t = k < static_cast<int>(lib.Tsets.size()) ? lib.Tsets[k] : vide;
                std::int32_t adresse = t.Adresse;
                if (t.TypeAssembly == 0 && valide(adresse, relecture) && relecture[adresse] != 0)
                    adresse = relecture[adresse];
                e.place(t, adresse);
            }
            e.ligne(0, "</ToolSet>");
        }
    } else {
        if (valide(lib.Tool_Courant, lib.Tools)) e.assemblage(lib, lib.Tools[lib.Tool_Courant]);
        if (valide(lib.Holder_Courant, lib.Holders)) e.porte_outil(lib.Holders[lib.Holder_Courant]);
        if (valide(lib.Cutter_Courant, lib.Cutters)) e.fraise(lib.Cutters[lib.Cutter_Courant]);
    }
    e.ligne(0, "");
    e.ligne(0, "</ToolListe>");
    return std::move(e.texte_final());
}

int Ecrire_Bibliotheque(Context& ctx, const Bibliotheque_Outils& lib, const std::filesystem::path& chemin,
                        bool entier, std::string_view fichier_xsl) {
    std::vector<std::string> types_sans_elements;
    try {
        const std::string texte = library_text(lib, entier, fichier_xsl, &types_sans_elements);
        for (const std::string& mot_cle : types_sans_elements) {
            MessageBoxRequest box;
            box.text = MyLoadResString(ctx, 7070) + mot_cle;
            ctx.ui().message(box);
        }
        // The text is ASCII with CR LF already: it is written byte for byte.
        write_file_atomic(chemin, texte);
        return 0;
    } catch (const FileError& e) {
        Ecrire_Journal(ctx, e.what(), LogKind::Error);
        return 75;
    } catch (const std::exception& e) {
        Ecrire_Journal(ctx, fmt::format("{}: {}", chemin.string(), e.what()), LogKind::Error);
        return 4;
    }
}

}  // namespace kestrel
