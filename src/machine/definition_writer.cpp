// Writing the machine definition file whole, and the single-key updates of stored views and frames.

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "base/context.h"
#include "base/error.h"
#include "base/error_box.h"
#include "base/file_io.h"
#include "base/file_names.h"
#include "base/file_values.h"
#include "base/ini_file.h"
#include "base/number_text.h"
#include "machine/machine_file.h"
#include "toollib/ecriture_xml.h"

namespace kestrel {
namespace {

// Lines of one file under construction; values are written as they are given.
class Redacteur {
public:
    // A section opens with a bracketed header line, and end_section adds the blank line that
    // separates it from the next one, so every section call here is paired with an end_section.
    void section(std::string_view name) { fmt::format_to(std::back_inserter(text_), "[{}]\n", name); }
    void end_section() { text_ += '\n'; }
    void line(std::string_view key, std::string_view value) {
        text_ += key;
        text_ += '=';
        // Each value goes through one_line_value before the newline that ends its key. Keys are
        // written exactly as given.
        text_ += one_line_value(value);
        text_ += '\n';
    }
    void integer(std::string_view key, long long v) { line(key, std::to_string(v)); }
    // Float keys use single_text and double keys use double_text, so the helper a key goes through
    // decides its text form.
    void simple(std::string_view key, float v) { line(key, single_text(v)); }
    void reel(std::string_view key, double v) { line(key, double_text(v)); }

    // Rvalue-qualified: it can only be called as std::move(w).text(), which moves the text out and
    // leaves the writer empty.
    std::string text() && { return std::move(text_); }

private:
    std::string text_;
};

// Writes the seven view keys, each named by appending the suffix; "_base" gives Xm_base through
// PosZ_base. write_machine_view and read_machine_view build the same names in the Machine section.
void write_view_keys(Redacteur& w, const Vue_Machine& v, std::string_view suffixe) {
    auto key = [&](std::string_view name) { return std::string(name) + std::string(suffixe); };
    w.simple(key("Xm"), v.Xm);
    w.simple(key("Ym"), v.Ym);
    w.simple(key("Zm"), v.Zm);
    w.simple(key("Zoom"), v.Zoom);
    w.simple(key("PosX"), v.PosX);
    w.simple(key("PosY"), v.PosY);
    w.simple(key("PosZ"), v.PosZ);
}

// The keys of an element section, from Nom to Filaire.
void write_element(Redacteur& w, const Element_Machine& e) {
    w.line("Nom", e.Nom);
    w.line("Fichier", e.Fichier);
    w.integer("Type_axe", e.Type_axe);
    // The colour is stored as the integer pack_colour32 makes of it.
    w.integer("Couleur", pack_colour32(e.Couleur));
    w.simple("Mini_axe", e.Mini_axe);
    w.simple("Maxi_axe", e.Maxi_axe);
    w.simple("OffsetAxe", e.OffsetAxe);
    w.reel("Origine_X", e.Origine.X);
    w.reel("Origine_Y", e.Origine.Y);
    w.reel("Origine_Z", e.Origine.Z);
    w.reel("Vecteur_x", e.Vecteur.X);
    w.reel("Vecteur_y", e.Vecteur.Y);
    w.reel("Vecteur_z", e.Vecteur.Z);
    w.integer("Visible", e.Visible);
    w.integer("ElementAssocie", e.ElementAssocie);
    w.integer("TesteCollision", e.TesteCollision);
    w.integer("Transparence", e.Transparence);
    w.integer("Filaire", e.Filaire);
}

// Reads exactly three floats from v, so the array passed must hold at least three, and joins them
// with commas and no spaces.
std::string triplet_text(const float* v) {
    return single_text(v[0]) + "," + single_text(v[1]) + "," + single_text(v[2]);
}

}  // namespace

// Builds the whole file text in a fixed section order: CONFIG, Machine, Element0 to the last
// element, Magasin, CodeIso, Collision, COULEUR_OPENGL, COULEUR, MACRO_UTILISATEUR,
// REPERE_MACHINE. The base view comes from the settings, and the auxiliary and last views come
// from the caller.
std::string machine_definition_text(const Definition_Machine& m, const MachineFileSettings& r,
                                    const Vue_Machine& auxiliary_view, const Vue_Machine& vue_last) {
    Redacteur w;

    w.section("CONFIG");
    w.line("Version", version_text());
    w.end_section();

    w.section("Machine");
    w.line("Nom", m.Nom);
    w.integer("Type", m.Type);
    w.line("Remarque", m.Remarque);
    w.integer("Element", m.Element);
    w.integer("NB_Axe", m.NB_axe);
    w.integer("Element_Principaux", m.Element_Principaux);
    // The key text, accent and trailing space included, is written as it stands. A reader of the
    // file finds it only by that same text.
    w.integer("Element_Piloté ", m.Element_Pilote);
    w.integer("Element_Fixe ", m.Element_Fixe);
    w.integer("Element_Pivot", m.Element_Pivot);
    w.integer("Mode_Pivot", m.Mode_Pivot);
    w.integer("MultiBroche", m.MultiBroche);
    w.integer("Niveau_Decomposition", m.Niveau_Decomposition);
    w.integer("NB_Outil", m.NB_outil);
    w.simple("Facteur_Zoom", r.Facteur_zoom);
    // The three views share one key set and differ only by suffix.
    write_view_keys(w, r.base_view, "_base");
    write_view_keys(w, auxiliary_view, "_Auxiliaire");
    write_view_keys(w, vue_last, "_Last");
    w.integer("GrilleX", r.GrilleX);
    w.integer("GrilleY", r.GrilleY);
    w.integer("PasGrille", r.PasGrille);
    w.line("Position_Origine", m.Position_Origine);
    w.integer("AnalyseFichier", m.AnalyseFichier);
    w.line("Chemin_Iso", m.Chemin_Iso);
    w.line("Extension_ISO", m.Extension_ISO);
    w.line("Fichier_Image", m.Fichier_Image);
    w.simple("Increment_Simulation_Mini", m.Increment_Simulation_Mini);
    w.simple("Increment_Simulation_Maxi", m.Increment_Simulation_Maxi);
    w.simple("Increment_Simulation", m.Increment_Simulation);
    w.integer("Couleur_Piece", m.Couleur_Piece);
    w.integer("Filaire_Piece", r.Filaire_Piece);
    w.end_section();

    // Element sections are numbered by position in Elements, starting at Element0, whatever the
    // Element count field says.
    for (std::size_t i = 0; i < m.Elements.size(); ++i) {
        w.section("Element" + std::to_string(i));
        write_element(w, m.Elements[i]);
        w.end_section();
    }

    w.section("Magasin");
    // The magazine is written with the same keys as any element, plus its PositionMagasin.
    write_element(w, m.Magasin);
    w.integer("PositionMagasin", m.PositionMagasin);
    w.end_section();

    w.section("CodeIso");
    w.integer("Type_G02G03", r.CodeIso.Type_G02G03);
    w.integer("G00_As_FMAX", r.CodeIso.G00_As_FMAX);
    w.line("Code_FMAX", r.CodeIso.Code_FMAX);
    w.line("Code_Commentaire_Debut", r.CodeIso.Code_Commentaire_Debut);
    w.line("Code_Commentaire_Fin", r.CodeIso.Code_Commentaire_Fin);
    w.line("Code_NumProg", r.CodeIso.Code_NumProg);
    w.end_section();

    // One row per element, Element + 2 cells each (the last for the part); cells outside the table
    // (an editor that raised the element count) are 0.
    w.section("Collision");
    // For Element = 3 this writes Collision_0 to Collision_3, each a row of five comma-separated
    // cells.
    for (int i = 0; i <= m.Element; ++i) {
        std::string line;
        for (int j = 0; j <= m.Element + 1; ++j) {
            if (j > 0) line += ',';
            line += std::to_string(m.Table_Collision.cell(i, j));
        }
        w.line("Collision_" + std::to_string(i), line);
    }
    w.end_section();

    w.section("COULEUR_OPENGL");
    w.integer("DéfinitionLumières", r.lights.DefinitionLumieres);
    w.line("FondEcran", triplet_text(r.lights.FondEcran.data()));
    // Only lights 1 and 2 are written, and their keys are suffixed 1 and 2. Slot 0 of Lumieres is
    // never written.
    for (int n = 1; n <= 2; ++n) {
        const Light& lum = r.lights.Lumieres[static_cast<std::size_t>(n)];
        const std::string suffixe = std::to_string(n);
        w.line("aflLightAmbient" + suffixe, triplet_text(lum.Ambient.data()));
        w.line("aflLightDiffuse" + suffixe, triplet_text(lum.Diffuse.data()));
        w.line("aflLightPosition" + suffixe, triplet_text(lum.Position.data()));
        w.line("aflLightSpecular" + suffixe, triplet_text(lum.Specular.data()));
    }
    w.end_section();

    w.section("COULEUR");
    // One key per line colour class; kLineColourKeys and line_colours are indexed in the same
    // order.
    for (int k = 0; k < kLineColourClassCount; ++k)
        w.integer(kLineColourKeys[static_cast<std::size_t>(k)], r.line_colours[static_cast<std::size_t>(k)]);
    w.end_section();

    w.section("MACRO_UTILISATEUR");
    // The count comes first, then entries numbered from 1. Slot 0 of Macros is never written,
    // which is why import_macros keeps an empty slot 0.
    w.integer("NB_MACRO_UTILISATEUR", macro_count(m));
    for (int i = 1; i <= macro_count(m); ++i)
        w.line("MACRO_UTILISATEUR_" + std::to_string(i), m.Macros[static_cast<std::size_t>(i)]);
    w.end_section();

    w.section("REPERE_MACHINE");
    w.integer("NB_REPERE_MACHINE", frame_count(m));
    // Frames follow the macro pattern: one numbered key per frame, from index 1, each in
    // frame_text form.
    for (int i = 1; i <= frame_count(m); ++i)
        w.line("REPERE_MACHINE_" + std::to_string(i), frame_text(m.Reperes[static_cast<std::size_t>(i)]));
    w.end_section();

    return std::move(w).text();
}

// The old file must be read before it is replaced, because the auxiliary and last views exist only
// there. When it cannot be loaded, for example before it first exists, default views are written
// instead.
bool Ecrire_Definition_Machine(Context& ctx, const std::filesystem::path& file_path, const Definition_Machine& machine,
                               const MachineFileSettings& settings) {
    // The auxiliary and last views live only in the file: carry them over.
    Vue_Machine aux, last;
    if (const std::optional<IniDocument> ancien = IniDocument::load_for_update(file_path)) {
        aux = read_machine_view(*ancien, "_Auxiliaire");
        last = read_machine_view(*ancien, "_Last");
    }
    try {
        // The whole text replaces the file in cp1252. Any exception shows an error box with code
        // 75 and returns false.
        write_text_file_cp1252(file_path, machine_definition_text(machine, settings, aux, last));
        return true;
    } catch (const std::exception& e) {
        // 75: path/file access error.
        show_error_box(ctx, ProcedureKind::Subroutine, "Ecrire_Definition_Machine", "ChargerMachine", 75, e.what());
        return false;
    }
}

bool Ecrire_Definition_Machine(Context& ctx, const std::filesystem::path& file_path, const Definition_Machine& machine,
                               const MachineFileSettings& settings, const Bibliotheque_Outils& library,
                               std::string_view fichier_xsl) {
    // The definition is written first, and the tool library is written even when that fails. The
    // result is true only if both succeed, with Ecrire_Bibliotheque returning 0 for success.
    // Tool.xml is looked up without regard to case next to the definition file, or in "." when the
    // path has no folder.
    const bool definition = Ecrire_Definition_Machine(ctx, file_path, machine, settings);
    const std::filesystem::path folder = file_path.has_parent_path() ? file_path.parent_path() : ".";
    const bool tools =
        Ecrire_Bibliotheque(ctx, library, find_file_ignoring_case(folder, "Tool.xml"), true, fichier_xsl) == 0;
    return definition && tools;
}

// Produces "name;X;Y;Z;Angle". A name such as A;B is written as A,B, so the four numbers stay in
// their fields.
std::string frame_text(const Repere_Machine& r) {
    // A ";" in the name would shift the numbers when the frame is read back.
    std::string name = r.Nom;
    std::replace(name.begin(), name.end(), ';', ',');
    return fmt::format("{};{};{};{};{}", name, double_text(r.X), double_text(r.Y), double_text(r.Z),
                       double_text(r.Angle));
}

bool write_machine_frame(const std::filesystem::path& file_path, int number, const Repere_Machine& repere) {
    // Changes only this numbered key. NB_REPERE_MACHINE stays as it is and is set separately by
    // write_frame_count.
    return Ecrire_Ini("REPERE_MACHINE", "REPERE_MACHINE_" + std::to_string(number), one_line_value(frame_text(repere)),
                      file_path);
}

bool write_frame_count(const std::filesystem::path& file_path, int count) {
    return Ecrire_Ini("REPERE_MACHINE", "NB_REPERE_MACHINE", std::to_string(count), file_path);
}

// Unlike the full writer, this fails with false when the file cannot be loaded, so it never
// creates one. It rewrites only the seven suffixed keys of the Machine section, formatted with
// number_text_single. A failed save returns false without a message box.
bool write_machine_view(const std::filesystem::path& file_path, std::string_view suffixe, const Vue_Machine& view) {
    std::optional<IniDocument> doc = IniDocument::load_for_update(file_path);
    if (!doc) return false;
    auto write = [&](std::string_view name, float v) {
        doc->set("Machine", std::string(name) + std::string(suffixe), number_text_single(v));
    };
    write("Xm", view.Xm);
    write("Ym", view.Ym);
    write("Zm", view.Zm);
    write("Zoom", view.Zoom);
    write("PosX", view.PosX);
    write("PosY", view.PosY);
    write("PosZ", view.PosZ);
    try {
        doc->save(file_path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace kestrel
