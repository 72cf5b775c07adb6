#include "simulation/report_xml.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/encoding.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/number_text.h"
#include "base/reproducible_time.h"
#include "collision/controle_collision.h"
#include "simulation/collision_pair.h"
#include "simulation/near_misses.h"
#include "simulation/simulation_state.h"

namespace kestrel {
namespace {

constexpr std::string_view kFinLigne = "\r\n";
constexpr std::string_view kRetraitGeneral = "                 ";  // 17 blanks
constexpr std::string_view kRetraitEvenement = "         ";        // 9 blanks

// Whether XML 1.0 can hold the character at all (as itself or as a reference).
bool caractere_xml(char32_t cp) {
    if (cp < 0x20) return cp == 0x9 || cp == 0xA || cp == 0xD;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    return cp != 0xFFFE && cp != 0xFFFF && cp <= 0x10FFFF;
}

void element_line(std::string& out, std::string_view retrait, std::string_view name, std::string_view value) {
    out += retrait;
    out += '<';
    out += name;
    out += '>';
    out += value;
    out += "</";
    out += name;
    out += '>';
    out += kFinLigne;
}

constexpr std::string_view kRetraitInterieur = "             ";  // 13 blanks

// An element of an event (or near miss) that holds elements of its own, one a line: `body` writes
// them, indented by kRetraitInterieur.
template <class Body>
void nested_lines(std::string& out, std::string_view tag, Body&& body) {
    out += kRetraitEvenement;
    out += '<';
    out += tag;
    out += '>';
    out += kFinLigne;
    body();
    out += kRetraitEvenement;
    out += "</";
    out += tag;
    out += '>';
    out += kFinLigne;
}

// One solid of a collision's pair: its kind ("element", "tool", "workpiece"), its number (not for
// the workpiece) and its name, one element a line inside the solid's own.
void solid_lines(std::string& out, std::string_view tag, const NamedSolid& solid) {
    nested_lines(out, tag, [&] {
        element_line(out, kRetraitInterieur, "Genre", solid_kind_key(solid.kind));
        if (solid.kind != SolidKind::Workpiece)
            element_line(out, kRetraitInterieur, "Numero", std::to_string(solid.number));
        element_line(out, kRetraitInterieur, "Nom", report_xml_text(solid.name));
    });
}

void pair_lines(std::string& out, const CollisionPair& pair) {
    solid_lines(out, "Solide_1", pair.first);
    solid_lines(out, "Solide_2", pair.second);
}

// A point of the machine frame: <X>, <Y>, <Z> inside the point's own element.
void point_lines(std::string& out, std::string_view tag, const Vecteur3D& p) {
    nested_lines(out, tag, [&] {
        element_line(out, kRetraitInterieur, "X", format_general(p.X, 15));
        element_line(out, kRetraitInterieur, "Y", format_general(p.Y, 15));
        element_line(out, kRetraitInterieur, "Z", format_general(p.Z, 15));
    });
}

// The clearance check's part of a report: the near misses, each with its distance, line, pair and
// closest points, then, when the run was checked, each measured pair's least distance over it.
void clearance_elements(std::string& out, const SimulationState& app) {
    const ProgramState& prog = app.program_state;
    for (std::size_t i = 0; i < prog.near_misses.size(); ++i) {
        const NearMiss& n = prog.near_misses[i];
        out += "    <Approche>";
        out += kFinLigne;
        element_line(out, kRetraitEvenement, "Numero", std::to_string(i + 1));
        element_line(out, kRetraitEvenement, "Distance", format_general(n.distance, 15));
        element_line(out, kRetraitEvenement, "Ligne", report_xml_text(n.Ligne));
        if (n.editor_position >= 0)
            element_line(out, kRetraitEvenement, "Numero_Ligne", std::to_string(std::int64_t{n.editor_position} + 1));
        pair_lines(out, n.pair);
        point_lines(out, "Point_1", n.point_first);
        point_lines(out, "Point_2", n.point_second);
        out += "    </Approche>";
        out += kFinLigne;
    }
    if (!(prog.clearance_checked > 0.0)) return;
    for (const PairClearance& c : run_clearances(app)) {
        out += "    <Distance_Paire>";
        out += kFinLigne;
        element_line(out, kRetraitEvenement, "Distance", format_general(c.least, 15));
        pair_lines(out, c.pair);
        out += "    </Distance_Paire>";
        out += kFinLigne;
    }
}

// The report's date, year-month-day, the same on every system and in every language: the one set
// for the report, else the day of SOURCE_DATE_EPOCH (seconds since 1970, in UTC) as reproducible
// builds set it, else today.
std::string report_date(const Rapport_Simulation& r) {
    if (!r.date.empty()) return r.date;
    const std::optional<std::time_t> epoch = source_date_epoch();
    const std::time_t t = epoch ? *epoch : std::time(nullptr);
    const bool utc = epoch.has_value();
    std::tm tm{};
    if ((utc ? ::gmtime_r(&t, &tm) : ::localtime_r(&t, &tm)) == nullptr) return {};
    char text[16];
    if (std::strftime(text, sizeof text, "%Y-%m-%d", &tm) == 0) return {};
    return text;
}

// The file name without its extension: the text before the last point ("a.b.nc" → "a.b").
std::string_view without_extension(std::string_view name) {
    const std::size_t point = name.rfind('.');
    return point == std::string_view::npos ? name : name.substr(0, point);
}

// Asks the view for its picture; gives the path written, empty when there is none.
std::string capture_view(SimulationState& app, const std::filesystem::path& folder) {
    const std::string name = report_image_name(app.program_state.report.Fichier);
    if (name.empty()) return {};
    const std::filesystem::path jpeg = folder / name;
    try {
        if (app.ui().save_view_picture(jpeg, kReportImageQuality)) return jpeg.string();
    } catch (const std::exception&) {
        // A view that failed to save is a report without its picture.
    }
    return {};
}

// The whole text of the report.
std::string report_text(const SimulationState& app) {
    const ProgramState& prog = app.program_state;
    const Rapport_Simulation& r = prog.report;
    std::string out;
    out.reserve(4096 + 256 * prog.Evenements.size() + 768 * prog.near_misses.size());

    // Style sheet instructions: a pseudo-attribute value takes the same references as an element.
    out += "<?xml-stylesheet type=\"text/xsl\"?>";
    out += kFinLigne;
    out += "<!-- externe XSL -->";
    out += kFinLigne;
    out += "<?xml-stylesheet type=\"text/xsl\" href=\"" + report_xml_text(app.user_settings.Fichier_XSL) + "\" ?>";
    out += kFinLigne;

    out += "<Simulation>";
    out += kFinLigne;
    out += "    <General>";
    out += kFinLigne;
    const auto general = [&](std::string_view name, std::string_view value) {
        element_line(out, kRetraitGeneral, name, report_xml_text(value));
    };
    general("Fichier", r.Fichier);
    general("Remarque", r.Remarque);
    general("Image", r.Image);
    general("Date", report_date(r));
    general("NB_Outil", std::to_string(prog.Liste_Outils_Utilises.size()));
    general("NB_Evenement", std::to_string(prog.Evenements.size()));
    // A run that reached the limits of what it keeps says how much it left out.
    if (prog.events_dropped > 0) general("Evenements_Non_Conserves", std::to_string(prog.events_dropped));
    if (prog.tool_calls_dropped > 0) general("Outils_Non_Conserves", std::to_string(prog.tool_calls_dropped));
    if (prog.path_points_dropped > 0)
        general("Points_Parcours_Non_Conserves", std::to_string(prog.path_points_dropped));
    general("Temps_Deplacement", format_general(r.Temps_Deplacement, 7));
    general("Image_Machine", r.Image_Machine);
    general("Nom_Machine", app.machine.Nom);
    general("P_Mini_X", format_general(r.min_corner.X, 15));
    general("P_Mini_Y", format_general(r.min_corner.Y, 15));
    general("P_Mini_Z", format_general(r.min_corner.Z, 15));
    general("P_Maxi_X", format_general(r.max_corner.X, 15));
    general("P_Maxi_Y", format_general(r.max_corner.Y, 15));
    general("P_Maxi_Z", format_general(r.max_corner.Z, 15));
    // The clearance check: the setting the run was checked with and how far it searched; the near
    // misses counted, and those it left out, whenever there are any.
    const double clearance = prog.clearance_checked;
    if (clearance > 0.0) {
        general("Distance_Approche", format_general(clearance, 15));
        general("Limite_Recherche_Approche", format_general(clearance_search_limit(clearance), 15));
    }
    if (clearance > 0.0 || !prog.near_misses.empty() || prog.near_misses_dropped > 0)
        general("NB_Approche", std::to_string(prog.near_misses.size()));
    if (prog.near_misses_dropped > 0) general("Approches_Non_Conservees", std::to_string(prog.near_misses_dropped));
    out += "    </General>";
    out += kFinLigne;
    out += kFinLigne;

    for (std::size_t i = 0; i < prog.Evenements.size(); ++i) {
        const Evenement& e = prog.Evenements[i];
        out += "    <Evenement>";
        out += kFinLigne;
        element_line(out, kRetraitEvenement, "Numero", std::to_string(i + 1));
        element_line(out, kRetraitEvenement, "Type", std::to_string(e.Type));
        element_line(out, kRetraitEvenement, "Texte", report_xml_text(e.Texte));
        element_line(out, kRetraitEvenement, "Ligne", report_xml_text(e.Ligne));
        if (e.pair) pair_lines(out, *e.pair);
        out += "    </Evenement>";
        out += kFinLigne;
    }
    clearance_elements(out, app);
    out += kFinLigne;
    out += "</Simulation>";
    out += kFinLigne;
    return out;
}

}  // namespace

std::string report_xml_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        switch (c) {
            case '&':
                out += "&amp;";
                ++i;
                continue;
            case '<':
                out += "&lt;";
                ++i;
                continue;
            case '>':
                out += "&gt;";
                ++i;
                continue;
            case '"':
                out += "&quot;";
                ++i;
                continue;
            case '\'':
                out += "&apos;";
                ++i;
                continue;
            default: break;
        }
        const auto octet = static_cast<unsigned char>(c);
        if (octet >= 0x20 && octet < 0x7F) {
            out += c;
            ++i;
            continue;
        }
        char32_t cp = 0;
        std::size_t n = decode_utf8(text, i, cp);
        if (n == 0) {
            // A byte that starts no UTF-8 sequence.
            cp = 0xFFFD;
            n = 1;
        }
        if (!caractere_xml(cp)) cp = 0xFFFD;
        out += fmt::format("&#x{:X};", static_cast<std::uint32_t>(cp));
        i += n;
    }
    return out;
}

std::string report_image_name(std::string_view program_file) {
    if (program_file.empty()) return {};
    const std::string_view base = without_extension(program_file);
    std::string name;
    std::size_t i = 0;
    while (i < base.size()) {
        const auto octet = static_cast<unsigned char>(base[i]);
        if (octet < 0x80) {
            name += base[i];
            ++i;
            continue;
        }
        // One "_" per character: a whole UTF-8 sequence, or a single byte that is not UTF-8.
        char32_t cp = 0;
        const std::size_t n = decode_utf8(base, i, cp);
        name += '_';
        i += n == 0 ? 1 : n;
    }
    return name + ".jpg";
}

std::filesystem::path report_image_dir(const std::filesystem::path& xml) {
    std::filesystem::path folder = xml;
    folder.replace_extension();
    folder += "_Image";
    return folder;
}

int Ecrire_Rapport_XML(SimulationState& app, const std::filesystem::path& xml, std::string* reason) {
    ProgramState& prog = app.program_state;
    Rapport_Simulation& r = prog.report;
    if (r.Fichier.empty() && app.program_file.empty() && prog.Evenements.empty() && prog.Liste_Outils_Utilises.empty())
        return kReportEmpty;

    try {
        // The picture folder, then the view's picture in it.
        r.Image.clear();
        const std::filesystem::path folder = report_image_dir(xml);
        std::error_code ec;
        const bool existe = std::filesystem::is_directory(folder, ec);
        if (!existe && (!std::filesystem::create_directories(folder, ec) || ec)) {
            // The system's reason follows the catalogue's text.
            const std::string cause = ec ? ec.message() : std::string("not a folder");
            MessageBoxRequest box;
            box.title = "Kestrel";
            box.text = folder.string() + "\n" + MyLoadResString(app, 6004) + cause;
            box.icon = MessageIcon::Error;
            app.ui().message(box);
        } else {
            r.Image = capture_view(app, folder);
        }

        write_file_atomic(xml, report_text(app));
        return kReportWritten;
    } catch (const FileError& e) {
        if (reason) *reason = e.what();
        return kReportFileError;
    } catch (const std::exception& e) {
        if (reason) *reason = e.what();
        return kReportUnknownError;
    }
}

std::string xml_report_message(const SimulationState& app, int result) {
    switch (result) {
        case kReportWritten: return MyLoadResString(app, 2015);
        case kReportEmpty: return MyLoadResString(app, 2017);
        case kReportFileError: return MyLoadResString(app, 2016);
        default: return MyLoadResString(app, 2018);
    }
}

}  // namespace kestrel
