// kestrel-cli tools: what a tool library file holds -- cutters, holders, assemblies, magazine
// places and cutting data -- as readable tables, and with --write the library written back.
//
//   kestrel-cli tools Tool.xml [--write OUT.xml [--force]] [--xsl STYLE.xsl]
//   kestrel-cli tools Tool.xml --export-stl cutter:N|holder:N|assembly:N OUT.stl
//   kestrel-cli tools Tool.xml --assemblies N [--connections Connexion.xml] [--level 1..4]
//                              [--min-length MM] [--spindle CONNECTION]
//
// Lengths are shown in millimetres whatever the item's unit. Boxes and the reader's warnings go to
// stderr. Exit 0 when the file was read whole (and written), 1 when it cannot be read or written or
// does not read whole (a fault of its element structure, with its line on stderr); such a library
// is written only with --force.

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file_io.h"
#include "base/number_text.h"
#include "base/user_settings.h"
#include "cli/cli_ui.h"
#include "cli/commands.h"
#include "session/app_state.h"
#include "toollib/assemblies.h"
#include "toollib/ecriture_xml.h"
#include "toollib/lecture_xml.h"
#include "view/tool_solids.h"

namespace kestrel::cli {
namespace {

// Reads a tool library file and prints its cutters, holders, assemblies, magazine places and
// cutting data as aligned tables, optionally writing the library back; it can instead export one
// item as STL or list the assemblies proposed for a cutter. add_tools_command binds the parsed
// options into a shared Options, and its callback hands them to run, which loads the settings,
// reads and parses the file, and echoes the reader's log warnings before choosing an action.
// --export-stl takes precedence over --assemblies, and both return before the tables are printed
// or anything is written. Every library vector is used from index 1, so the number shown in a
// listing is the vector index that cutter:N, holder:N, assembly:N and --assemblies expect.
struct Options {
    std::string file_path;
    std::string output;
    std::optional<std::string> xsl;
    bool forcer = false;
    std::vector<std::string> export_stl;  // ITEM OUT.stl
    int assemblies = 0;                   // the cutter whose assemblies are searched
    std::string connections;
    int level = 3;
    int min_length = 0;
    std::string spindle;
};

// Columns aligned on the widest cell; numbers to the right. Widths count characters, not bytes.
class Table {
public:
    // The titles become row 0. droite holds one letter per column, and 'r' right-aligns that
    // column. For example "rr   rrrrr" right-aligns columns 0–1 and 5–9, while column 10 lies past
    // the string and stays left-aligned.
    Table(std::vector<std::string> titres, std::string droite)
        : rows_{std::move(titres)}, right_aligned_(std::move(droite)) {}
    void add(std::vector<std::string> cellules) { rows_.push_back(std::move(cellules)); }
    // Only the title row is present, so the caller skips both the heading and the table.
    bool empty() const { return rows_.size() == 1; }

    // Widths are sized from the title row, so a row must not have more cells than there are
    // titles. Each line starts with one blank and puts one more before every cell, and a
    // left-aligned last cell is not padded, so no line ends in blanks.
    void print() const {
        std::vector<std::size_t> largeurs(rows_[0].size(), 0);
        for (const auto& l : rows_)
            for (std::size_t k = 0; k < l.size(); ++k) largeurs[k] = std::max(largeurs[k], caracteres(l[k]));
        for (const auto& l : rows_) {
            std::string text = " ";
            for (std::size_t k = 0; k < l.size(); ++k) {
                const std::string blancs(largeurs[k] - caracteres(l[k]), ' ');
                const bool a_droite = k < right_aligned_.size() && right_aligned_[k] == 'r';
                text += " " + (a_droite ? blancs + l[k] : l[k] + (k + 1 < l.size() ? blancs : ""));
            }
            fmt::print("{}\n", text);
        }
    }

private:
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte character
    // such as "é" counts as one column.
    static std::size_t caracteres(const std::string& s) {
        return static_cast<std::size_t>(
            std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }
    std::vector<std::vector<std::string>> rows_;
    std::string right_aligned_;  // 'r' for each column aligned to the right
};

std::string mm(double v) { return format_mask(v, "0.000"); }
// Place 0 stands for no place and is shown as "-".
std::string place(std::int16_t number) { return number == 0 ? "-" : std::to_string(number); }
// Builds the type (or "-"), then the name, then " D" and the diameter when it is non-zero, then a
// min-max range when either bound is non-zero. For example, type HSK, name A63 and diameter 63
// with no range give "HSK A63 D63.000".
std::string coupling(const Couplage& c) {
    std::string t = c.Type.empty() ? "-" : c.Type;
    if (!c.Name.empty()) t += " " + c.Name;
    if (c.Diameter != 0) t += " D" + mm(c.Diameter);
    if (c.MinDiam != 0 || c.MaxDiam != 0) t += " " + mm(c.MinDiam) + "-" + mm(c.MaxDiam);
    return t;
}

void print(const Bibliotheque_Outils& lib) {
    // Which assembly each cutter and holder belongs to.
    std::vector<std::string> assemblage_fraise(lib.Cutters.size(), "library");
    std::vector<std::string> assemblage_porte(lib.Holders.size(), "library");
    for (std::size_t t = 1; t < lib.Tools.size(); ++t) {
        const Tool& a = lib.Tools[t];
        if (a.Cutter > 0 && a.Cutter < static_cast<int>(lib.Cutters.size()))
            assemblage_fraise[a.Cutter] = "assembly " + std::to_string(t);
        for (const auto h : a.Composants)
            if (h > 0 && h < static_cast<int>(lib.Holders.size()))
                assemblage_porte[h] = "assembly " + std::to_string(t);
    }

    fmt::print("Tool library {}\n", lib.Ident);
    fmt::print("version {}, date {}: {} cutters, {} holders, {} assemblies, {} places\n", lib.Version, lib.Date,
               item_count(lib.Cutters), item_count(lib.Holders), item_count(lib.Tools), lib.NB_Tset);

    Table fraises({"#", "Place", "Type", "Ident", "Unit", "Diameter", "Length", "Teeth", "Profile", "Facets", "In"},
                  "rr   rrrrr");
    for (std::size_t i = 1; i < lib.Cutters.size(); ++i) {
        const Cutter& c = lib.Cutters[i];
        fraises.add({std::to_string(i), place(c.Number), c.Type, c.Ident, c.Unit, mm(c.Diameter), mm(c.Length),
                     std::to_string(c.EdgeNr), std::to_string(item_count(c.Profil)),
                     std::to_string(c.Solide.NbFacettes), assemblage_fraise[i]});
    }
    if (!fraises.empty()) {
        fmt::print("\nCutters\n");
        fraises.print();
    }

    Table portes({"#", "Type", "NumTyp", "Ident", "Unit", "Length", "Upper coupling", "Lower coupling", "Profile",
                  "Facets", "In"},
                 "r r  r  rr");
    for (std::size_t i = 1; i < lib.Holders.size(); ++i) {
        const Holder& h = lib.Holders[i];
        portes.add({std::to_string(i), h.Type, std::to_string(h.Numero_Type), h.Ident, h.Unit, mm(h.Length),
                    coupling(h.Couplage_Haut), coupling(h.Couplage_Bas), std::to_string(item_count(h.Profil)),
                    std::to_string(h.Solide.NbFacettes), assemblage_porte[i]});
    }
    if (!portes.empty()) {
        fmt::print("\nHolders\n");
        portes.print();
    }

    Table assemblages({"#", "Place", "Ident", "NumType", "Unit", "Length", "Setting", "Cutter", "Holders"}, "rr r rrr");
    for (std::size_t t = 1; t < lib.Tools.size(); ++t) {
        const Tool& a = lib.Tools[t];
        std::string holders;
        for (const auto h : a.Composants) holders += (holders.empty() ? "" : " ") + std::to_string(h);
        assemblages.add({std::to_string(t), place(a.Number), a.Ident, std::to_string(a.NumType), a.Unit, mm(a.Length),
                         mm(a.SettingLen), std::to_string(a.Cutter), holders.empty() ? "-" : holders});
    }
    if (!assemblages.empty()) {
        fmt::print("\nAssemblies\n");
        assemblages.print();
    }

    Table places({"Place", "Ident", "Holds", "Address", "NumTyp", "Twin", "Setting"}, "r  rrrr");
    // Only places 1..NB_Tset are listed, and never past the end of Tsets.
    for (int k = 1; k <= lib.NB_Tset && k < static_cast<int>(lib.Tsets.size()); ++k) {
        const Tset& p = lib.Tsets[k];
        // A NumTyp of 0 marks an empty place. Otherwise TypeAssembly 1 means it holds an assembly,
        // and any other value is shown as a cutter.
        const bool empty = p.NumTyp == 0;
        places.add({std::to_string(k), empty ? "(empty)" : p.Ident,
                    empty ? "-" : (p.TypeAssembly == 1 ? "assembly" : "cutter"), std::to_string(p.Adresse),
                    std::to_string(p.NumTyp), place(p.TwinNumber), mm(p.SettingLen)});
    }
    if (!places.empty()) {
        fmt::print("\nPlaces\n");
        places.print();
    }

    Table data({"Item", "Method", "Material", "Vc", "Fz", "Speed", "Feed1", "Feed2", "Feed3", "Feed4", "Lubrif"},
               "   rrrrrrrr");
    // Skips slot 0 of each parameter list, like the item vectors. The rows for every cutter come
    // first, then those of the assemblies.
    const auto ajouter_donnees = [&](const std::string& item, const std::vector<Param>& params) {
        for (std::size_t k = 1; k < params.size(); ++k) {
            const Param& p = params[k];
            data.add({item, p.WorkMethod, p.WorkMat, mm(p.Vc), mm(p.Fz), std::to_string(p.Speed),
                      std::to_string(p.Feed1), std::to_string(p.Feed2), std::to_string(p.Feed3),
                      std::to_string(p.Feed4), std::to_string(p.Lubrif)});
        }
    };
    for (std::size_t i = 1; i < lib.Cutters.size(); ++i)
        ajouter_donnees("cutter " + std::to_string(i), lib.Cutters[i].Params);
    for (std::size_t t = 1; t < lib.Tools.size(); ++t)
        ajouter_donnees("assembly " + std::to_string(t), lib.Tools[t].Params);
    if (!data.empty()) {
        fmt::print("\nCutting data\n");
        data.print();
    }
}

// The reader's warnings and errors, which went to the log, are shown on stderr.
void print_log(const AppState& app, std::size_t from) {
    // Shows only the entries from index `from` on. A caller takes the log size before a call so
    // that only that call's warnings and errors reach stderr; run passes 0 to show everything the
    // reader logged.
    const auto& lines = app.message_log.lines();
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].type == LogKind::Warning || lines[i].type == LogKind::Error)
            fmt::print(stderr, "{}\n", lines[i].text);
}

// "cutter:N", "holder:N", "assembly:N" with N the listing's number.
struct ItemRef {
    // find_item sets exactly one of these pointers, chosen by the kind before the colon.
    Cutter* cutter = nullptr;
    const Holder* holder = nullptr;
    const Tool* tool = nullptr;
};
// Splits at the first colon. "holder:3" gives &lib.Holders[3] when Holders has more than 3
// entries. "holder:0", an unknown kind, a missing colon or a number past the vector give nullopt.
std::optional<ItemRef> find_item(Bibliotheque_Outils& lib, const std::string& item) {
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string kind = item.substr(0, colon);
    const std::string digits = item.substr(colon + 1);
    // Only plain digits are accepted, at most six of them, so std::stoul can neither throw nor
    // overflow.
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::size_t n = std::stoul(digits);
    ItemRef r;
    if (kind == "cutter" && n >= 1 && n < lib.Cutters.size()) r.cutter = &lib.Cutters[n];
    if (kind == "holder" && n >= 1 && n < lib.Holders.size()) r.holder = &lib.Holders[n];
    if (kind == "assembly" && n >= 1 && n < lib.Tools.size()) r.tool = &lib.Tools[n];
    if (!r.cutter && !r.holder && !r.tool) return std::nullopt;
    return r;
}

int export_stl(AppState& app, Bibliotheque_Outils& lib, const Options& opt) {
    // --export-stl expects exactly two values: the item name, then the output path.
    const std::optional<ItemRef> item = find_item(lib, opt.export_stl[0]);
    if (!item) {
        fmt::print(stderr, "tools: {} names no item: cutter:N, holder:N or assembly:N with N a number of the listing\n",
                   opt.export_stl[0]);
        // A bad item name returns 2, apart from the 1 of a failed write.
        return 2;
    }
    // The log size before the export, so that on failure only the export's own messages are shown.
    const std::size_t before = app.message_log.lines().size();
    if (!Exporter_STL_Outil(app, opt.export_stl[1], lib, item->cutter, item->holder, item->tool)) {
        print_log(app, before);
        fmt::print(stderr, "tools: {} not written\n", opt.export_stl[1]);
        return 1;
    }
    fmt::print("{} written to {}\n", opt.export_stl[0], opt.export_stl[1]);
    return 0;
}

int list_assemblies(AppState& app, const Bibliotheque_Outils& lib, const Options& opt) {
    // The cutter number must lie within 1..Cutters.size()-1, as in the listing; otherwise the
    // command returns 2.
    if (opt.assemblies < 1 || opt.assemblies >= static_cast<int>(lib.Cutters.size())) {
        fmt::print(stderr, "tools: --assemblies {}: no cutter of that number\n", opt.assemblies);
        return 2;
    }
    if (!opt.connections.empty()) {
        // Couplings that name no connection of the list can only have been typed by hand.
        Liste_Connexions list;
        // A non-zero return from Lire_Connexions is reported as a list not found. None of the
        // three outcomes stops the search; they only add lines on stderr.
        if (Lire_Connexions(list, opt.connections) != 0)
            fmt::print(stderr, "tools: connection list {} not found\n", opt.connections);
        else if (item_count(list.Connexions) == 0)
            fmt::print(stderr, "tools: {} holds no connection\n", opt.connections);
        else {
            const auto check = [&](const Couplage& c, const std::string& who) {
                // A Genre of 0 in the result of Chercher_Connexion is taken as the name not being
                // in the list. Empty names are not checked.
                if (!c.Name.empty() && Chercher_Connexion(list, c.Name).Genre == 0)
                    fmt::print(stderr, "tools: {}: coupling {} is not in {}\n", who, c.Name, opt.connections);
            };
            for (std::size_t i = 1; i < lib.Cutters.size(); ++i)
                check(lib.Cutters[i].Couplage_Haut, lib.Cutters[i].Ident);
            for (std::size_t i = 1; i < lib.Holders.size(); ++i) {
                check(lib.Holders[i].Couplage_Haut, lib.Holders[i].Ident);
                check(lib.Holders[i].Couplage_Bas, lib.Holders[i].Ident);
            }
        }
    }
    AssemblySearch search;
    // --level is clamped to 1..4 and a negative --min-length becomes 0. The display limit comes
    // from the settings when it is positive, and is 30 otherwise.
    search.Niveau_Assemblage = std::clamp(opt.level, 1, 4);
    search.Longueur_Mini = std::max(0, opt.min_length);
    search.Connexion_Machine = opt.spindle;
    search.Limite_Affichage = app.user_settings.Limite_Affichage > 0 ? app.user_settings.Limite_Affichage : 30;
    const AssemblySearchResult r = Detecter_Assemblages(app, lib, opt.assemblies, search);
    for (std::size_t k = 0; k < r.candidates.size(); ++k) {
        const Tool& t = r.candidates[k].tool;
        std::string holders;
        for (const std::int16_t h : t.Composants)
            holders +=
                fmt::format("{}{} {}", holders.empty() ? "" : ", ", h, lib.Holders[static_cast<std::size_t>(h)].Ident);
        // One tab-separated line per candidate: its rank from 1, its ident, its length, and its
        // holders as "number ident" joined by commas. Candidates already in the library are
        // tagged.
        fmt::print("{}\t{}\tL={}\tholders: {}{}\n", k + 1, t.Ident, mm(t.Length), holders,
                   r.candidates[k].present ? "\t(in the library)" : "");
    }
    // A search that stopped early is reported on stderr, but the command still returns 0.
    if (!r.stopped.empty()) fmt::print(stderr, "tools: {}\n", r.stopped);
    return 0;
}

int run(const Options& opt) {
    CliUi ui;
    AppState app(ui);
    // The settings are loaded first so that --xsl can override their Fichier_XSL.
    Charger_Reglages(app, app.user_settings, app.settings_file, app.home);
    if (opt.xsl) app.user_settings.Fichier_XSL = *opt.xsl;

    std::error_code ec;
    // The error_code overload keeps a failing check from throwing; such a failure is treated like
    // a missing file.
    if (!std::filesystem::is_regular_file(opt.file_path, ec)) {
        fmt::print(stderr, "tools: {} does not exist or is not a file\n", opt.file_path);
        return 1;
    }
    std::string text;
    try {
        text = read_text_file(opt.file_path);
    } catch (const FileError& e) {
        fmt::print(stderr, "tools: {}\n", e.what());
        return 1;
    }
    Bibliotheque_Outils lib;
    ToolLibraryReadReport lecture;
    // A negative return means the text is not a tool library. The structure faults found while
    // reading go into lecture, whose whole() decides both the exit code and whether a write is
    // allowed.
    const std::int16_t lus = read_library_text(app, lib, text, opt.file_path, true, "", &lecture);
    // The reader's messages are shown from the start of the log, before any early return.
    print_log(app, 0);
    if (lus < 0) {
        fmt::print(stderr, "tools: {} is not a tool library: its first line is not {}\n", opt.file_path,
                   kStylesheetLine);
        return 1;
    }
    if (!opt.export_stl.empty()) return export_stl(app, lib, opt);
    if (opt.assemblies != 0) return list_assemblies(app, lib, opt);
    print(lib);
    // A library that does not read whole is still listed and only reported here. The final return
    // then gives 1.
    if (!lecture.whole())
        fmt::print(stderr, "tools: {} does not read whole ({} structure fault{}): items may be missing\n",
                   opt.file_path, lecture.fault_count, lecture.fault_count > 1 ? "s" : "");

    if (!opt.output.empty()) {
        // Writing what was read from a damaged file would make the loss permanent.
        if (!lecture.whole() && !opt.forcer) {
            fmt::print(stderr, "tools: nothing written to {}; --force writes what was read anyway\n", opt.output);
            return 1;
        }
        const std::size_t before = app.message_log.lines().size();
        if (Ecrire_Bibliotheque(app, lib, opt.output, true, app.user_settings.Fichier_XSL) != 0) {
            print_log(app, before);
            return 1;
        }
        fmt::print("\nwritten to {}\n", opt.output);
    }
    // Faults found while reading give 1 even when --force wrote the file successfully.
    return lecture.whole() ? 0 : 1;
}

void add_tools_command(CLI::App& app) {
    auto* cmd = app.add_subcommand("tools", "List a tool library (Tool.xml) and optionally write it back");
    // Held by a shared_ptr so that the bound Options outlive this function; the callback keeps
    // them alive.
    auto opt = std::make_shared<Options>();
    cmd->add_option("file", opt->file_path, "Tool library file")->required();
    cmd->add_option("--write", opt->output, "Write the library read to this file");
    cmd->add_option("--xsl", opt->xsl, "Style sheet named in the written file (default: the settings' Fichier_XSL)");
    cmd->add_flag("--force", opt->forcer, "With --write: write even a library that did not read whole");
    // expected(2) makes CLI11 require both the item name and the output file.
    cmd->add_option("--export-stl", opt->export_stl,
                    "Write one item's closed mesh as ASCII STL: cutter:N, holder:N or assembly:N (N as listed) and "
                    "the output file")
        ->expected(2);
    cmd->add_option("--assemblies", opt->assemblies,
                    "List the assemblies the search proposes for cutter N (as listed), one per line");
    cmd->add_option("--connections", opt->connections,
                    "With --assemblies: the connection list; couplings it does not name are reported");
    cmd->add_option("--level", opt->level, "With --assemblies: holders at most, 1 to 4 (default 3)");
    cmd->add_option("--min-length", opt->min_length, "With --assemblies: shortest assembly in mm (default none)");
    cmd->add_option("--spindle", opt->spindle, "With --assemblies: only cones with this upper connection");
    // A non-zero code from run is thrown as CLI::RuntimeError, which ends the parse with that code
    // as the exit status.
    cmd->callback([opt] {
        if (const int code = run(*opt); code != 0) throw CLI::RuntimeError(code);
    });
}

// A static object, so the command adds itself to the registry before main lists the registered
// commands.
const CommandRegistration registration{"tools", add_tools_command};

}  // namespace
}  // namespace kestrel::cli
