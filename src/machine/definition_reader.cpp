// Reading the machine definition file, in the order its repairs depend on.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/error.h"
#include "base/file_paths.h"
#include "base/file_values.h"
#include "base/ini_file.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "machine/machine_file.h"

namespace kestrel {
namespace {

// The section that holds the machine's own keys, also tested by is_machine_definition.
constexpr std::string_view kMachine = "Machine";

// Typed reads of one parsed file, with the log line of a value brought within its limits.
class Reader {
public:
    // Keeps references and a view, so the context, the document and the origin text must outlive
    // the reader; the origin appears only in log lines.
    Reader(Context& ctx, const IniDocument& doc, std::string_view origin) : ctx_(ctx), doc_(doc), origin_(origin) {}

    std::string text(std::string_view section, std::string_view key) const {
        // A missing key reads as empty text, so every typed read parses it the same way as an
        // empty value.
        return doc_.get(section, key).value_or(std::string());
    }
    std::int16_t integer(std::string_view section, std::string_view key) const {
        const std::string t = text(section, key);
        // The limit only decides whether a log line is written; parse_int16 still decides the
        // stored value.
        check_number(section, key, t, 32767.0);
        return parse_int16(t);
    }
    float simple(std::string_view section, std::string_view key) const {
        const std::string t = text(section, key);
        check_number(section, key, t, std::numeric_limits<float>::max());
        return parse_single(t);
    }
    double reel(std::string_view section, std::string_view key) const {
        const std::string t = text(section, key);
        check_number(section, key, t, std::numeric_limits<double>::max() / 2);
        return parse_double(t);
    }
    std::int32_t to_int32(std::string_view section, std::string_view key) const {
        const std::string t = text(section, key);
        // The int32 limit, so a packed colour that does not fit is logged.
        check_number(section, key, t, 2147483647.0);
        return parse_int32(t);
    }

    // A count or index read within mini..maxi; a value outside is brought to the nearer bound and
    // logged with the text the file holds.
    std::int16_t bounded_integer(std::string_view section, std::string_view key, int minimum, int maximum) const {
        const std::string t = text(section, key);
        // Parsed as a double first, so a count too large for int16 is compared with the bounds
        // before any conversion.
        const double v = parse_number(t);
        // Accepts values within half a unit of the range: with maximum 125, "125.4" goes to
        // parse_int16, while "125.5" becomes 125 and is logged. A NaN fails both comparisons and
        // takes the maximum.
        if (v >= minimum - 0.5 && v < maximum + 0.5) return parse_int16(t);
        const auto borne = static_cast<std::int16_t>(v < minimum ? minimum : maximum);
        Ecrire_Journal(ctx_, Format_Catalogue(ctx_, 8130, origin_, section, key, trim(t), minimum, maximum, borne),
                       LogKind::Warning);
        return borne;
    }
    std::string path(std::string_view section, std::string_view key) const {
        // Path values are passed through normalise_path before they are stored.
        return normalise_path(text(section, key));
    }

    // The value brought within mini..maxi; a value outside is logged as a warning.
    std::int16_t bound(std::int16_t value, int minimum, int maximum, std::string_view section,
                       std::string_view key) const {
        // For values already parsed, where a 0 is replaced by a default before the bounds are
        // applied.
        if (value >= minimum && value <= maximum) return value;
        // Clamped as int so the int16 value and int bounds compare without narrowing.
        const auto borne = static_cast<std::int16_t>(std::clamp<int>(value, minimum, maximum));
        Ecrire_Journal(ctx_, Format_Catalogue(ctx_, 8130, origin_, section, key, value, minimum, maximum, borne),
                       LogKind::Warning);
        return borne;
    }

private:
    // A number the file gives as NaN or infinity reads 0, one beyond the field's range its bound:
    // either is logged, since the machine then differs from what the file says.
    void check_number(std::string_view section, std::string_view key, std::string_view t, double limit) const {
        std::string_view start = trim(t);
        // The sign is dropped so that "-inf" and "+nan" are recognised too.
        if (!start.empty() && (start[0] == '+' || start[0] == '-')) start.remove_prefix(1);
        // Only the first three letters are compared, ignoring case, so "Infinity" and "NaN" both
        // match.
        const std::string mot = to_lower_ascii(std::string(start.substr(0, 3)));
        int defaut = 0;  // the catalogue number of what is wrong
        // Tested before the magnitude, because fabs of a NaN is never above the limit and would
        // pass unlogged.
        if (mot == "nan" || mot == "inf")
            defaut = 8132;
        else if (std::fabs(parse_number(t)) > limit)
            defaut = 8133;
        if (defaut != 0)
            Ecrire_Journal(ctx_,
                           Format_Catalogue(ctx_, 8131, origin_, section, key, trim(t), MyLoadResString(ctx_, defaut)),
                           LogKind::Warning);
    }

    Context& ctx_;
    const IniDocument& doc_;
    std::string_view origin_;
};

// A collision row: at most Element + 2 cells, missing ones 0; the last cell taken, when it is not 0
// and below 4, is stored as 4 (the code of the part column).
void read_collision_row(Table_Collision& table, int line, std::string_view value) {
    const auto morceaux = split_list(value, ',');
    // Cells beyond the table are dropped; a short row leaves its remaining cells at the 0 of
    // reset_size.
    const int pris = std::min<int>(static_cast<int>(morceaux.size()), table.column_count());
    for (int j = 0; j < pris; ++j) {
        std::int16_t cellule = parse_int16(morceaux[static_cast<std::size_t>(j)]);
        // Applies to the last cell taken, wherever the row ends: with Element 2 (4 columns),
        // "1,0,2" stores 1, 0, 4 in columns 0..2.
        if (j == pris - 1 && cellule != 0 && cellule < 4) cellule = 4;
        table.set_cell(line, j, cellule);
    }
}

// Up to three comma-separated values into the first components; a missing key changes nothing.
void read_triplet(const Reader& l, std::string_view section, std::string_view key, float* composantes) {
    const std::string value = l.text(section, key);
    const auto morceaux = split_list(value, ',');
    // At most three values; the fourth component keeps what it held.
    for (std::size_t k = 0; k < std::min<std::size_t>(morceaux.size(), 3); ++k)
        composantes[k] = parse_single(morceaux[k]);
}

void read_element(const Reader& l, int element, int i, Element_Machine& e) {
    // Sections are named Element0, Element1, … in the order of the chain.
    const std::string s = "Element" + std::to_string(i);
    e.Nom = l.text(s, "Nom");
    e.Fichier = l.path(s, "Fichier");
    e.Type_axe = l.integer(s, "Type_axe");
    if (e.Type_axe == 0) e.Type_axe = kAxisFixedAsRead;
    // element_colour turns values up to 20 into palette entries.
    e.Couleur = element_colour(l.to_int32(s, "Couleur"));
    e.Mini_axe = l.simple(s, "Mini_axe");
    e.Maxi_axe = l.simple(s, "Maxi_axe");
    // Keeps Mini below Maxi: if both are 0, Mini becomes −1.
    if (e.Mini_axe >= e.Maxi_axe) e.Mini_axe = e.Maxi_axe - 1.0f;
    e.OffsetAxe = l.simple(s, "OffsetAxe");
    e.Origine = {l.reel(s, "Origine_X"), l.reel(s, "Origine_Y"), l.reel(s, "Origine_Z")};
    e.Vecteur = {l.reel(s, "Vecteur_X"), l.reel(s, "Vecteur_Y"), l.reel(s, "Vecteur_Z")};
    e.Visible = l.integer(s, "Visible");
    // The associated element may be any of 0..element, where 0 means none.
    e.ElementAssocie = l.bounded_integer(s, "ElementAssocie", 0, element);
    e.TesteCollision = l.integer(s, "TesteCollision");
    e.Transparence = l.integer(s, "Transparence");
    e.Filaire = l.integer(s, "Filaire");
}

// The magazine: its position and limits always; its look and frame only when it has a place in
// the chain. No palette, no type repair, no limit repair.
void read_magazine(const Reader& l, Definition_Machine& m) {
    constexpr std::string_view s = "Magasin";
    Element_Machine& g = m.Magasin;
    // The position may go one past the last element, up to Element + 1.
    m.PositionMagasin = l.bounded_integer(s, "PositionMagasin", 0, m.Element + 1);
    g.Mini_axe = l.simple(s, "Mini_axe");
    g.Maxi_axe = l.simple(s, "Maxi_axe");
    g.OffsetAxe = l.simple(s, "OffsetAxe");
    // Without a position, the name, file, colour, type and frame stay at their defaults.
    if (m.PositionMagasin == 0) return;
    g.Nom = l.text(s, "Nom");
    g.Fichier = l.path(s, "Fichier");
    // Decoded as a packed colour directly, with no palette step, unlike the elements.
    g.Couleur = unpack_colour(l.to_int32(s, "Couleur"));
    g.Type_axe = l.integer(s, "Type_axe");
    g.Origine = {l.reel(s, "Origine_X"), l.reel(s, "Origine_Y"), l.reel(s, "Origine_Z")};
    g.Vecteur = {l.reel(s, "Vecteur_X"), l.reel(s, "Vecteur_Y"), l.reel(s, "Vecteur_Z")};
}

}  // namespace

void Lire_Definition_Machine(Context& ctx, const IniDocument& doc, std::string_view origin, Definition_Machine& m,
                             MachineFileSettings& r) {
    const Reader l(ctx, doc, origin);
    // Reset first so nothing of a previous machine survives; the 1-based lists go back to their
    // single unused slot.
    m = Definition_Machine{};

    // Element count and the tool-side group (0 means the last element).
    m.Element = l.bounded_integer(kMachine, "Element", 0, kMaxElement);
    // Read raw so that 0 can stand for the last element before bounding: with Element 6, 0 gives
    // 6, and 9 gives 6 with a log line.
    m.Element_Principaux = l.integer(kMachine, "Element_Principaux");
    if (m.Element_Principaux == 0) m.Element_Principaux = m.Element;
    m.Element_Principaux = l.bound(m.Element_Principaux, 0, m.Element, kMachine, "Element_Principaux");
    // One entry per element 0..Element, filled by read_element below.
    m.Elements.assign(static_cast<std::size_t>(m.Element) + 1, Element_Machine{});

    // Base view and simulation step.
    r.base_view = read_machine_view(doc, "_base");
    // A zero zoom is replaced before the camera copies the base view below.
    if (r.base_view.Zoom == 0.0f) r.base_view.Zoom = 0.01f;
    m.Increment_Simulation = l.simple(kMachine, "Increment_Simulation");
    m.Increment_Simulation_Mini = l.simple(kMachine, "Increment_Simulation_Mini");
    m.Increment_Simulation_Maxi = l.simple(kMachine, "Increment_Simulation_Maxi");
    if (m.Increment_Simulation_Mini == 0.0f) m.Increment_Simulation_Mini = 1.0f;
    if (m.Increment_Simulation_Maxi == 0.0f) m.Increment_Simulation_Maxi = 50.0f;
    // With all three keys 0, the step is (1 + 50) / 2 = 25.5.
    if (m.Increment_Simulation == 0.0f)
        m.Increment_Simulation = (m.Increment_Simulation_Mini + m.Increment_Simulation_Maxi) / 2.0f;
    r.Facteur_zoom = l.simple(kMachine, "Facteur_zoom");
    if (r.Facteur_zoom == 0.0f) r.Facteur_zoom = 0.01f;

    // The part's display.
    r.Filaire_Piece = l.integer(kMachine, "Filaire_Piece");
    m.Couleur_Piece = l.to_int32(kMachine, "Couleur_Piece");
    // A zero is taken as unset and gets a fixed default, so 0 is never stored.
    if (m.Couleur_Piece == 0) m.Couleur_Piece = 33023;

    // Background: three values whose sum is above 0, else unchanged.
    {
        const std::string value = l.text("COULEUR_OPENGL", "FondEcran");
        const auto morceaux = split_list(value, ',');
        if (morceaux.size() == 3) {
            const float rvb[3] = {parse_single(morceaux[0]), parse_single(morceaux[1]), parse_single(morceaux[2])};
            // Only exactly three values whose sum is above 0 replace the default grey; "0,0,0"
            // keeps it.
            if (static_cast<double>(rvb[0]) + rvb[1] + rvb[2] > 0.0)
                std::copy(rvb, rvb + 3, r.lights.FondEcran.begin());
        }
    }

    m.Position_Origine = l.text(kMachine, "Position_Origine");
    // Copied after the zoom repair, so the current view starts with a usable zoom.
    r.camera = r.base_view;

    // Grid, identity and chain roles.
    r.GrilleX = l.integer(kMachine, "GrilleX");
    r.GrilleY = l.integer(kMachine, "GrilleY");
    r.PasGrille = l.integer(kMachine, "PasGrille");
    m.Nom = l.text(kMachine, "Nom");
    m.Type = l.integer(kMachine, "Type");
    m.Remarque = l.text(kMachine, "Remarque");
    m.Niveau_Decomposition = l.bounded_integer(kMachine, "Niveau_Decomposition", 0, kMaxDecompositionLevel);
    // A level of 0 becomes 1.
    if (m.Niveau_Decomposition == 0) m.Niveau_Decomposition = 1;
    // The axis count is bounded by both the editor's limit and the element count.
    m.NB_axe = l.bounded_integer(kMachine, "NB_axe", 0, std::min<int>(kMaxAxisElements, m.Element));
    m.Element_Fixe = l.bounded_integer(kMachine, "Element_Fixe", 0, m.Element);
    m.Element_Pilote = l.integer(kMachine, "Element_Piloté");
    // The same 0-means-default rule, taking the tool-side group bounded above, then bounded again.
    if (m.Element_Pilote == 0) m.Element_Pilote = m.Element_Principaux;
    m.Element_Pilote = l.bound(m.Element_Pilote, 0, m.Element, kMachine, "Element_Piloté");
    m.Element_Pivot = l.bounded_integer(kMachine, "Element_Pivot", 0, m.Element);
    m.Mode_Pivot = l.integer(kMachine, "Mode_Pivot");
    m.MultiBroche = l.integer(kMachine, "MultiBroche");

    // Collision table.
    m.Table_Collision.reset_size(m.Element);
    for (int i = 0; i <= m.Element; ++i)
        read_collision_row(m.Table_Collision, i, l.text("Collision", "Collision_" + std::to_string(i)));

    // NC program files and the magazine size.
    m.Chemin_Iso = l.path(kMachine, "Chemin_Iso");
    m.Extension_ISO = l.text(kMachine, "Extension_ISO");
    m.Fichier_Image = l.path(kMachine, "Fichier_Image");
    m.AnalyseFichier = l.integer(kMachine, "AnalyseFichier");
    // An empty extension becomes "*.nc".
    if (m.Extension_ISO.empty()) m.Extension_ISO = "*.nc";
    m.NB_outil = l.bounded_integer(kMachine, "NB_outil", 0, kMaxMagazinePlaces);

    // Elements are read after Element is known, which bounds their ElementAssocie.
    for (int i = 0; i <= m.Element; ++i) read_element(l, m.Element, i, m.Elements[static_cast<std::size_t>(i)]);
    // After Element, whose value bounds PositionMagasin.
    read_magazine(l, m);

    // NC dialect.
    {
        constexpr std::string_view s = "CodeIso";
        Reglages_CodeIso& c = r.CodeIso;
        c.Type_G02G03 = l.integer(s, "Type_G02G03");
        // 0 becomes 1, which is IJK absolute.
        if (c.Type_G02G03 == 0) c.Type_G02G03 = 1;
        c.G00_As_FMAX = l.integer(s, "G00_As_FMAX");
        c.Code_FMAX = l.text(s, "Code_FMAX");
        c.Code_Commentaire_Debut = l.text(s, "Code_Commentaire_Debut");
        if (c.Code_Commentaire_Debut.empty()) c.Code_Commentaire_Debut = "(";
        c.Code_Commentaire_Fin = l.text(s, "Code_Commentaire_Fin");
        c.Code_NumProg = l.text(s, "Code_NumProg");
        if (c.Code_NumProg.empty()) c.Code_NumProg = "%";
    }

    // Program-line colours, then the lights when the file defines them.
    for (int k = 0; k < kLineColourClassCount; ++k)
        r.line_colours[static_cast<std::size_t>(k)] =
            l.to_int32("COULEUR", kLineColourKeys[static_cast<std::size_t>(k)]);
    {
        constexpr std::string_view s = "COULEUR_OPENGL";
        r.lights.DefinitionLumieres = l.integer(s, "DéfinitionLumières");
        // The stored value is the file's, but the lights are replaced only when it is non-zero.
        // Lights 1 and 2 are read, slot 0 never; each triplet keeps the fourth component from the
        // Eclairage defaults.
        if (r.lights.DefinitionLumieres != 0) {
            for (int n = 1; n <= 2; ++n) {
                Light& lum = r.lights.Lumieres[static_cast<std::size_t>(n)];
                const std::string suffixe = std::to_string(n);
                read_triplet(l, s, "aflLightAmbient" + suffixe, lum.Ambient.data());
                read_triplet(l, s, "aflLightDiffuse" + suffixe, lum.Diffuse.data());
                read_triplet(l, s, "aflLightPosition" + suffixe, lum.Position.data());
                read_triplet(l, s, "aflLightSpecular" + suffixe, lum.Specular.data());
            }
        }
    }

    // User macros and stored frames.
    {
        constexpr std::string_view s = "MACRO_UTILISATEUR";
        const int n = l.bounded_integer(s, "NB_MACRO_UTILISATEUR", 0, kMaxMacros);
        // n + 1 slots, so macro i sits at Macros[i] and slot 0 stays empty.
        m.Macros.resize(static_cast<std::size_t>(n) + 1);
        for (int i = 1; i <= n; ++i)
            m.Macros[static_cast<std::size_t>(i)] = l.text(s, "MACRO_UTILISATEUR_" + std::to_string(i));
    }
    {
        constexpr std::string_view s = "REPERE_MACHINE";
        const int n = l.bounded_integer(s, "NB_REPERE_MACHINE", 0, kMaxFrames);
        m.Reperes.resize(static_cast<std::size_t>(n) + 1);
        for (int i = 1; i <= n; ++i)
            m.Reperes[static_cast<std::size_t>(i)] = parse_frame(l.text(s, "REPERE_MACHINE_" + std::to_string(i)));
    }
}

void Lire_Definition_Machine(Context& ctx, const std::filesystem::path& file_path, Definition_Machine& machine,
                             MachineFileSettings& settings, bool ecrire_version) {
    // Stamp the file with the version first; this creates a missing file. A file that exists but
    // cannot be read is neither stamped nor replaced.
    std::string erreur;
    std::optional<IniDocument> doc = IniDocument::load_for_update(file_path, &erreur);
    // An unreadable file is logged and parsed as an empty document, so the machine gets every
    // default; it is neither stamped nor saved.
    if (!doc) {
        Ecrire_Journal(ctx, Format_Catalogue(ctx, 8134, file_path.string(), erreur), LogKind::Error);
        doc.emplace();
    } else if (ecrire_version && doc->get("CONFIG", "Version") != version_text()) {
        doc->set("CONFIG", "Version", version_text());
        try {
            doc->save(file_path);
        } catch (const std::exception&) {
            // A machine folder that cannot be written still loads.
        }
    }
    // Runs in every case, on the loaded, stamped or empty document.
    Lire_Definition_Machine(ctx, *doc, file_path.string(), machine, settings);
}

bool is_machine_definition(const Context& ctx, const std::filesystem::path& file_path, std::string* reason) {
    // The reason is written only when the caller passes somewhere to put it.
    const auto refuser = [&](std::string text) {
        if (reason) *reason = std::move(text);
        return false;
    };
    std::string erreur;
    const std::optional<IniDocument> doc = IniDocument::load_for_update(file_path, &erreur);
    // The checks run in order and report the first that fails: unreadable, not a regular file, no
    // Machine section in any letter case, no Element key.
    if (!doc) return refuser(Format_Catalogue(ctx, 8135, erreur));
    std::error_code ec;
    // The error_code overload, so a filesystem error counts as "not a regular file" instead of
    // throwing.
    if (!std::filesystem::is_regular_file(file_path, ec)) return refuser(MyLoadResString(ctx, 8136));
    const std::vector<std::string> sections = doc->sections();
    if (std::none_of(sections.begin(), sections.end(),
                     [](const std::string& n) { return equals_ignore_case(n, "Machine"); }))
        return refuser(MyLoadResString(ctx, 8137));
    if (!doc->get(kMachine, "Element")) return refuser(MyLoadResString(ctx, 8138));
    return true;
}

Repere_Machine parse_frame(std::string_view text) {
    const auto champs = split_list(text, ';');
    // Missing fields read as empty text, so "Part1;10;20" gives Z and Angle parsed from empty
    // text.
    auto champ = [&](std::size_t k) { return k < champs.size() ? champs[k] : std::string_view{}; };
    Repere_Machine r;
    r.Nom = std::string(champ(0));
    r.X = parse_double(champ(1));
    r.Y = parse_double(champ(2));
    r.Z = parse_double(champ(3));
    r.Angle = parse_double(champ(4));
    return r;
}

Vue_Machine read_machine_view(const IniDocument& doc, std::string_view suffixe) {
    auto val = [&](std::string_view name) {
        // The key is the name followed by the suffix, "Zoom" + "_base" giving "Zoom_base", in
        // section Machine.
        return parse_single(doc.get(kMachine, std::string(name) + std::string(suffixe)).value_or(std::string()));
    };
    return {val("Xm"), val("Ym"), val("Zm"), val("Zoom"), val("PosX"), val("PosY"), val("PosZ")};
}

Vue_Machine read_machine_view(const std::filesystem::path& file_path, std::string_view suffixe) {
    const std::optional<IniDocument> doc = IniDocument::load_for_update(file_path);
    // An unreadable file gives the default view, every value 0.
    return doc ? read_machine_view(*doc, suffixe) : Vue_Machine{};
}

}  // namespace kestrel
