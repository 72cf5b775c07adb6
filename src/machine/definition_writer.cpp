// Writing the machine definition file whole, and the single-key updates of stored views and frames.

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "base/context.h"
#include "base/error.h"
#include "base/error_box.h"
#include "base/file_io.h"
#include "base/ini_file.h"
#include "base/number_text.h"
#include "toollib/ecriture_xml.h"
#include "base/ini_file.h"
#include "base/file_names.h"
#include "machine/machine_file.h"
#include "base/file_values.h"

namespace kestrel {
namespace {

// Lines of one file under construction; values are written as they are given.
class Redacteur {
public:
    void section(std::string_view nom) { fmt::format_to(std::back_inserter(texte_), "[{}]\n", nom); }
    void fin_section() { texte_ += '\n'; }
    void ligne(std::string_view cle, std::string_view valeur) {
        texte_ += cle;
        texte_ += '=';
        texte_ += one_line_value(valeur);
        texte_ += '\n';
    }
    void entier(std::string_view cle, long long v) { ligne(cle, std::to_string(v)); }
    void simple(std::string_view cle, float v) { ligne(cle, single_text(v)); }
    void reel(std::string_view cle, double v) { ligne(cle, double_text(v)); }

    std::string texte() && { return std::move(texte_); }

private:
    std::string texte_;
};

void ecrire_vue(Redacteur& w, const Vue_Machine& v, std::string_view suffixe) {
    auto cle = [&](std::string_view nom) { return std::string(nom) + std::string(suffixe); };
    w.simple(cle("Xm"), v.Xm);
    w.simple(cle("Ym"), v.Ym);
    w.simple(cle("Zm"), v.Zm);
    w.simple(cle("Zoom"), v.Zoom);
    w.simple(cle("PosX"), v.PosX);
    w.simple(cle("PosY"), v.PosY);
    w.simple(cle("PosZ"), v.PosZ);
}

// The keys of an element section, from Nom to Filaire.
void ecrire_element(Redacteur& w, const Element_Machine& e) {
    w.ligne("Nom", e.Nom);
    w.ligne("Fichier", e.Fichier);
    w.entier("Type_axe", e.Type_axe);
    w.entier("Couleur", pack_colour32(e.Couleur));
    w.simple("Mini_axe", e.Mini_axe);
    w.simple("Maxi_axe", e.Maxi_axe);
    w.simple("OffsetAxe", e.OffsetAxe);
    w.reel("Origine_X", e.Origine.X);
    w.reel("Origine_Y", e.Origine.Y);
    w.reel("Origine_Z", e.Origine.Z);
    w.reel("Vecteur_x", e.Vecteur.X);
    w.reel("Vecteur_y", e.Vecteur.Y);
    w.reel("Vecteur_z", e.Vecteur.Z);
    w.entier("Visible", e.Visible);
    w.entier("ElementAssocie", e.ElementAssocie);
    w.entier("TesteCollision", e.TesteCollision);
    w.entier("Transparence", e.Transparence);
    w.entier("Filaire", e.Filaire);
}

std::string texte_triplet(const float* v) {
    return single_text(v[0]) + "," + single_text(v[1]) + "," + single_text(v[2]);
}

}  // namespace

std::string machine_definition_text(const Definition_Machine& m, const MachineFileSettings& r,
                                     const Vue_Machine& vue_auxiliaire, const Vue_Machine& vue_last) {
    Redacteur w;

    w.section("CONFIG");
    w.ligne("Version", version_text());
    w.fin_section();

    w.section("Machine");
    w.ligne("Nom", m.Nom);
    w.entier("Type", m.Type);
    w.ligne("Remarque", m.Remarque);
    w.entier("Element", m.Element);
    w.entier("NB_Axe", m.NB_axe);
    w.entier("Element_Principaux", m.Element_Principaux);
    w.entier("Element_Piloté ", m.Element_Pilote);
    w.entier("Element_Fixe ", m.Element_Fixe);
    w.entier("Element_Pivot", m.Element_Pivot);
    w.entier("Mode_Pivot", m.Mode_Pivot);
    w.entier("MultiBroche", m.MultiBroche);
    w.entier("Niveau_Decomposition", m.Niveau_Decomposition);
    w.entier("NB_Outil", m.NB_outil);
    w.simple("Facteur_Zoom", r.Facteur_zoom);
    ecrire_vue(w, r.base_view, "_base");
    ecrire_vue(w, vue_auxiliaire, "_Auxiliaire");
    ecrire_vue(w, vue_last, "_Last");
    w.entier("GrilleX", r.GrilleX);
    w.entier("GrilleY", r.GrilleY);
    w.entier("PasGrille", r.PasGrille);
    w.ligne("Position_Origine", m.Position_Origine);
    w.entier("AnalyseFichier", m.AnalyseFichier);
    w.ligne("Chemin_Iso", m.Chemin_Iso);
    w.ligne("Extension_ISO", m.Extension_ISO);
    w.ligne("Fichier_Image", m.Fichier_Image);
    w.simple("Increment_Simulation_Mini", m.Increment_Simulation_Mini);
    w.simple("Increment_Simulation_Maxi", m.Increment_Simulation_Maxi);
    w.simple("Increment_Simulation", m.Increment_Simulation);
    w.entier("Couleur_Piece", m.Couleur_Piece);
    w.entier("Filaire_Piece", r.Filaire_Piece);
    w.fin_section();

    for (std::size_t i = 0; i < m.Elements.size(); ++i) {
        w.section("Element" + std::to_string(i));
        ecrire_element(w, m.Elements[i]);
        w.fin_section();
    }

    w.section("Magasin");
    ecrire_element(w, m.Magasin);
    w.entier("PositionMagasin", m.PositionMagasin);
    w.fin_section();

    w.section("CodeIso");
    w.entier("Type_G02G03", r.CodeIso.Type_G02G03);
    w.entier("G00_As_FMAX", r.CodeIso.G00_As_FMAX);
    w.ligne("Code_FMAX", r.CodeIso.Code_FMAX);
    w.ligne("Code_Commentaire_Debut", r.CodeIso.Code_Commentaire_Debut);
    w.ligne("Code_Commentaire_Fin", r.CodeIso.Code_Commentaire_Fin);
    w.ligne("Code_NumProg", r.CodeIso.Code_NumProg);
    w.fin_section();

    // One row per element, Element + 2 cells each (the last for the part); cells outside the table
    // (an editor that raised the element count) are 0.
    w.section("Collision");
    for (int i = 0; i <= m.Element; ++i) {
        std::string ligne;
        for (int j = 0; j <= m.Element + 1; ++j) {
            if (j > 0) ligne += ',';
            ligne += std::to_string(m.Table_Collision.cell(i, j));
        }
        w.ligne("Collision_" + std::to_string(i), ligne);
    }
    w.fin_section();

    w.section("COULEUR_OPENGL");
    w.entier("DéfinitionLumières", r.lights.DefinitionLumieres);
    w.ligne("FondEcran", texte_triplet(r.lights.FondEcran.data()));
    for (int n = 1; n <= 2; ++n) {
        const Light& lum = r.lights.Lumieres[static_cast<std::size_t>(n)];
        const std::string suffixe = std::to_string(n);
        w.ligne("aflLightAmbient" + suffixe, texte_triplet(lum.Ambient.data()));
        w.ligne("aflLightDiffuse" + suffixe, texte_triplet(lum.Diffuse.data()));
        w.ligne("aflLightPosition" + suffixe, texte_triplet(lum.Position.data()));
        w.ligne("aflLightSpecular" + suffixe, texte_triplet(lum.Specular.data()));
    }
    w.fin_section();

    w.section("COULEUR");
    for (int k = 0; k < kLineColourClassCount; ++k)
        w.entier(kLineColourKeys[static_cast<std::size_t>(k)], r.line_colours[static_cast<std::size_t>(k)]);
    w.fin_section();

    w.section("MACRO_UTILISATEUR");
    w.entier("NB_MACRO_UTILISATEUR", macro_count(m));
    for (int i = 1; i <= macro_count(m); ++i)
        w.ligne("MACRO_UTILISATEUR_" + std::to_string(i), m.Macros[static_cast<std::size_t>(i)]);
    w.fin_section();

    w.section("REPERE_MACHINE");
    w.entier("NB_REPERE_MACHINE", frame_count(m));
    for (int i = 1; i <= frame_count(m); ++i)
        w.ligne("REPERE_MACHINE_" + std::to_string(i), frame_text(m.Reperes[static_cast<std::size_t>(i)]));
    w.fin_section();

    return std::move(w).texte();
}

bool Ecrire_Definition_Machine(Context& ctx, const std::filesystem::path& fichier, const Definition_Machine& machine,
                               const MachineFileSettings& reglages) {
    // The auxiliary and last views live only in the file: carry them over.
    Vue_Machine auxiliaire, last;
    if (const std::optional<IniDocument> ancien = IniDocument::load_for_update(fichier)) {
        auxiliaire = read_machine_view(*ancien, "_Auxiliaire");
        last = read_machine_view(*ancien, "_Last");
    }
    try {
        write_text_file_cp1252(fichier, machine_definition_text(machine, reglages, auxiliaire, last));
        return true;
    } catch (const std::exception& e) {
        // 75: path/file access error.
        show_error_box(ctx, ProcedureKind::Subroutine, "Ecrire_Definition_Machine", "ChargerMachine", 75, e.what());
        return false;
    }
}

bool Ecrire_Definition_Machine(Context& ctx, const std::filesystem::path& fichier, const Definition_Machine& machine,
                               const MachineFileSettings& reglages, const Bibliotheque_Outils& bibliotheque,
                               std::string_view fichier_xsl) {
    const bool definition = Ecrire_Definition_Machine(ctx, fichier, machine, reglages);
    const std::filesystem::path dossier = fichier.has_parent_path() ? fichier.parent_path() : ".";
    const bool outils = Ecrire_Bibliotheque(ctx, bibliotheque, find_file_ignoring_case(dossier, "Tool.xml"), true, fichier_xsl) == 0;
    return definition && outils;
}

std::string frame_text(const Repere_Machine& r) {
    // A ";" in the name would shift the numbers when the frame is read back.
    std::string nom = r.Nom;
    std::replace(nom.begin(), nom.end(), ';', ',');
    return fmt::format("{};{};{};{};{}", nom, double_text(r.X), double_text(r.Y), double_text(r.Z), double_text(r.Angle));
}

bool write_machine_frame(const std::filesystem::path& fichier, int numero, const Repere_Machine& repere) {
    return Ecrire_Ini("REPERE_MACHINE", "REPERE_MACHINE_" + std::to_string(numero), one_line_value(frame_text(repere)),
                      fichier);
}

bool write_frame_count(const std::filesystem::path& fichier, int nombre) {
    return Ecrire_Ini("REPERE_MACHINE", "NB_REPERE_MACHINE", std::to_string(nombre), fichier);
}

bool write_machine_view(const std::filesystem::path& fichier, std::string_view suffixe, const Vue_Machine& vue) {
    std::optional<IniDocument> doc = IniDocument::load_for_update(fichier);
    if (!doc) return false;
    auto ecrire = [&](std::string_view nom, float v) {
        doc->set("Machine", std::string(nom) + std::string(suffixe), number_text_single(v));
    };
    ecrire("Xm", vue.Xm);
    ecrire("Ym", vue.Ym);
    ecrire("Zm", vue.Zm);
    ecrire("Zoom", vue.Zoom);
    ecrire("PosX", vue.PosX);
    ecrire("PosY", vue.PosY);
    ecrire("PosZ", vue.PosZ);
    try {
        doc->save(fichier);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace kestrel
