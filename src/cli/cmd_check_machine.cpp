// kestrel-cli check-machine: loads a machine definition the way the program does -- every element
// mesh, the magazine, the tool library, the start position -- without writing anything, and
// reports what it found: the elements with their axis kind, travel and mesh, the tool library, and
// the problems, including the modelling mistakes the machine guide warns about.
//
//   kestrel-cli check-machine MACHINE.dat [--json] [--log]
//   kestrel-cli check-machine FOLDER      (every .dat file in the folder)
//
// Exit 0 when every machine checked loads whole and shows no problem (warnings allowed), 1 when a
// file is missing or unreadable or a problem was found.

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "session/app_state.h"
#include "base/catalogue.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "cli/cli_ui.h"
#include "cli/commands.h"
#include "base/text.h"
#include "simulation/charger_machine.h"
#include "machine/machine_file.h"
#include "machine/machine_check.h"
#include "toollib/bibliotheque_outils.h"

namespace kestrel::cli {
namespace {
namespace fs = std::filesystem;

struct Options {
    std::string chemin;
    bool json = false;
    bool journal = false;
};

std::string nombre(double v) { return format_general(v, 7); }

std::string etat_maillage(const Bilan_Maillage& b, const Maillage& m) {
    switch (b.Etat) {
        case Etat_Maillage::Lu: return fmt::format("{} facets", m.NbFacettes);
        case Etat_Maillage::Sans_Fichier: return "no mesh";
        case Etat_Maillage::Refuse: return "REFUSED (outside the machine folder)";
        case Etat_Maillage::Manquant: return "MISSING";
        case Etat_Maillage::Vide: return "EMPTY or unreadable";
    }
    return {};
}

std::string code_maillage(Etat_Maillage e) {
    switch (e) {
        case Etat_Maillage::Lu: return "read";
        case Etat_Maillage::Sans_Fichier: return "none";
        case Etat_Maillage::Refuse: return "refused";
        case Etat_Maillage::Manquant: return "missing";
        case Etat_Maillage::Vide: return "empty";
    }
    return {};
}

// The catalogue name of an axis kind (99 shows as fixed).
std::string texte_type(const AppState& app, int type) {
    const int t = type == kAxeFixeLu ? 0 : type;
    if (t < 0 || t > 10) return std::to_string(type);
    const std::string texte = MyLoadResString(app, 1980 + t);
    return texte.empty() ? std::to_string(type) : texte;
}

bool defaut(const Bilan_Maillage& b) { return b.Etat != Etat_Maillage::Lu && b.Etat != Etat_Maillage::Sans_Fichier; }

// What is wrong with a mesh in fault, in the problem list's language.
std::string texte_defaut(const AppState& app, Etat_Maillage e) {
    return MyLoadResString(app, e == Etat_Maillage::Manquant ? 8503 : e == Etat_Maillage::Refuse ? 8504 : 8505);
}

int verifier(const fs::path& fichier, const Options& opt, nlohmann::ordered_json* sortie_json) {
    CliUi ui;
    AppState app(ui);
    std::vector<Constat> constats;
    auto probleme = [&](std::string t) { constats.push_back({Gravite::Probleme, std::move(t)}); };
    auto avertir = [&](std::string t) { constats.push_back({Gravite::Avertissement, std::move(t)}); };

    std::error_code ec;
    if (!fs::is_regular_file(fichier, ec)) {
        if (sortie_json) {
            (*sortie_json)["file"] = fichier.string();
            (*sortie_json)["problems"] = {"definition file missing"};
            (*sortie_json)["ok"] = false;
        } else {
            fmt::print("machine file: {}\nproblems:\n  - definition file missing\nverdict: 1 problem\n",
                       fichier.string());
        }
        return 1;
    }

    // A file that is not a machine definition at all (empty, binary, another INI file) would
    // otherwise load as a machine of one bare element.
    if (std::string raison; !is_machine_definition(app, fichier, &raison)) probleme(raison);

    // The definition alone: what its reader had to bring within limits is a problem.
    {
        Definition_Machine m;
        MachineFileSettings r;
        Lire_Definition_Machine(app, fichier, m, r, false);
        for (const LigneJournal& l : app.journal.lignes())
            if (l.type >= static_cast<int>(TypeJournal::Avertissement)) probleme(l.texte);
        Effacer_Journal(app);
    }

    // The whole load, writing nothing.
    Options_Chargement options;
    options.ecrire_version = false;
    const fs::path dossier = fichier.has_parent_path() ? fichier.parent_path() : fs::path(".");
    const Bilan_Chargement bilan = Charger_Machine(app, 0, dossier, fichier, options);
    const Definition_Machine& m = app.machine;
    const Bibliotheque_Outils& lib = app.bibliotheque;

    const auto ecartees = [&](const std::string& qui, const Bilan_Maillage& b) {
        if (b.Facettes_Ecartees > 0)
            probleme(Format_Catalogue(app, 8500, qui, b.Fichier, b.Facettes_Ecartees));
    };
    for (std::size_t i = 0; i < bilan.Elements.size(); ++i) ecartees(fmt::format("Element{}", i), bilan.Elements[i]);
    ecartees("Magasin", bilan.Magasin);
    for (std::size_t i = 0; i < bilan.Elements.size(); ++i) {
        const Bilan_Maillage& b = bilan.Elements[i];
        if (defaut(b)) probleme(Format_Catalogue(app, 8501, i, b.Fichier, texte_defaut(app, b.Etat)));
    }
    if (defaut(bilan.Magasin))
        probleme(Format_Catalogue(app, 8502, bilan.Magasin.Fichier, texte_defaut(app, bilan.Magasin.Etat)));
    if (!bilan.Outils_Existe)
        probleme(Format_Catalogue(app, 8506, bilan.Fichier_Outils.string()));
    else if (bilan.Resultat_Outils < 0)
        probleme(Format_Catalogue(app, 8507, bilan.Fichier_Outils.string()));
    else if (!bilan.Lecture_Outils.whole())
        probleme(Format_Catalogue(app, 8508, bilan.Fichier_Outils.string(), bilan.Lecture_Outils.fault_count,
                                  bilan.Lecture_Outils.structure_faults.front()));
    const Bilan_Position_Origine& po = bilan.Position_Origine;
    if (po.Hors_Course) probleme(Format_Catalogue(app, 8509, m.Position_Origine));
    for (Constat& c : Verifier_Machine(app, m)) constats.push_back(std::move(c));
    std::stable_sort(constats.begin(), constats.end(), [](const Constat& a, const Constat& b) {
        return a.gravite == Gravite::Probleme && b.gravite != Gravite::Probleme;
    });
    const auto nb_problemes = std::count_if(constats.begin(), constats.end(),
                                            [](const Constat& c) { return c.gravite == Gravite::Probleme; });

    if (opt.journal)
        for (const LigneJournal& l : app.journal.lignes()) fmt::print(stderr, "{}\n", l.texte);

    if (sortie_json) {
        nlohmann::ordered_json& j = *sortie_json;
        j["file"] = fichier.string();
        j["name"] = m.Nom;
        j["elements"] = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < m.Elements.size(); ++i) {
            const Element_Machine& e = m.Elements[i];
            const Bilan_Maillage& b = bilan.Elements[i];
            j["elements"].push_back({{"index", i},
                                     {"name", e.Nom},
                                     {"axis_type", e.Type_axe},
                                     {"min", e.Mini_axe},
                                     {"max", e.Maxi_axe},
                                     {"file", b.Fichier},
                                     {"mesh", code_maillage(b.Etat)},
                                     {"facets", e.Maillage.NbFacettes}});
        }
        j["axes"] = m.NB_axe;
        j["driven_element"] = m.Element_Pilote;
        j["fixed_element"] = m.Element_Fixe;
        if (m.PositionMagasin != 0)
            j["magazine"] = {{"position", m.PositionMagasin},
                             {"type", m.Magasin.Type_axe},
                             {"places", m.NB_outil},
                             {"file", bilan.Magasin.Fichier},
                             {"mesh", code_maillage(bilan.Magasin.Etat)},
                             {"facets", m.Magasin.Maillage.NbFacettes}};
        j["tool_library"] = {{"file", bilan.Fichier_Outils.string()},   {"result", bilan.Resultat_Outils},
                             {"cutters", nombre_elements(lib.Cutters)}, {"holders", nombre_elements(lib.Holders)},
                             {"tools", nombre_elements(lib.Tools)},     {"places", lib.NB_Tset}};
        j["problems"] = nlohmann::ordered_json::array();
        j["warnings"] = nlohmann::ordered_json::array();
        for (const Constat& c : constats)
            j[c.gravite == Gravite::Probleme ? "problems" : "warnings"].push_back(c.texte);
        j["ok"] = nb_problemes == 0;
        return nb_problemes == 0 ? 0 : 1;
    }

    fmt::print("machine file: {}\n", fichier.string());
    fmt::print("name: {}\n", m.Nom);
    fmt::print("elements: {} (axes 1..{}, driven element {}, fixed element {})\n", m.Elements.size(), m.NB_axe,
               m.Element_Pilote, m.Element_Fixe);
    for (std::size_t i = 0; i < m.Elements.size(); ++i) {
        const Element_Machine& e = m.Elements[i];
        const Bilan_Maillage& b = bilan.Elements[i];
        fmt::print("  {:>3}  {:<12} {:<28} {:>10} .. {:<10} {:<24} {}\n", i, e.Nom, texte_type(app, e.Type_axe),
                   nombre(e.Mini_axe), nombre(e.Maxi_axe), b.Fichier.empty() ? "-" : b.Fichier,
                   etat_maillage(b, e.Maillage));
    }
    if (m.PositionMagasin != 0)
        fmt::print("magazine: position {}, {}, {} places, {} {}\n", m.PositionMagasin,
                   m.Magasin.Type_axe == 1 ? "carousel" : "rack", m.NB_outil,
                   bilan.Magasin.Fichier.empty() ? "-" : bilan.Magasin.Fichier,
                   etat_maillage(bilan.Magasin, m.Magasin.Maillage));
    else
        fmt::print("magazine: none\n");
    if (!bilan.Outils_Existe)
        fmt::print("tool library: {} missing\n", bilan.Fichier_Outils.string());
    else if (bilan.Resultat_Outils < 0)
        fmt::print("tool library: {} is not a tool library\n", bilan.Fichier_Outils.string());
    else
        fmt::print("tool library: {}: {} cutters, {} holders, {} tools, {} places\n",
                   bilan.Fichier_Outils.filename().string(), nombre_elements(lib.Cutters), nombre_elements(lib.Holders),
                   nombre_elements(lib.Tools), lib.NB_Tset);
    fmt::print("start position: {}\n", trim(m.Position_Origine).empty() ? std::string("-") : m.Position_Origine);
    if (nb_problemes > 0) {
        fmt::print("problems:\n");
        for (const Constat& c : constats)
            if (c.gravite == Gravite::Probleme) fmt::print("  - {}\n", c.texte);
    }
    if (static_cast<std::size_t>(nb_problemes) < constats.size()) {
        fmt::print("warnings:\n");
        for (const Constat& c : constats)
            if (c.gravite == Gravite::Avertissement) fmt::print("  - {}\n", c.texte);
    }
    if (nb_problemes == 0)
        fmt::print("verdict: ok\n");
    else
        fmt::print("verdict: {} problem{}\n", nb_problemes, nb_problemes > 1 ? "s" : "");
    return nb_problemes == 0 ? 0 : 1;
}

// A folder gives every .dat file in it (any letter case), in name order.
std::vector<fs::path> fichiers_a_verifier(const fs::path& chemin) {
    std::error_code ec;
    if (!fs::is_directory(chemin, ec)) return {chemin};
    std::vector<fs::path> fichiers;
    for (fs::directory_iterator it(chemin, ec), fin; !ec && it != fin; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (equals_ignore_case(it->path().extension().string(), ".dat")) fichiers.push_back(it->path());
    }
    std::sort(fichiers.begin(), fichiers.end());
    return fichiers;
}

int executer(const Options& opt) {
    const std::vector<fs::path> fichiers = fichiers_a_verifier(opt.chemin);
    if (fichiers.empty()) {
        fmt::print(stderr, "check-machine: no .dat file in {}\n", opt.chemin);
        return 1;
    }
    int code = 0;
    nlohmann::ordered_json tout = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < fichiers.size(); ++k) {
        if (k > 0 && !opt.json) fmt::print("\n");
        nlohmann::ordered_json j;
        if (verifier(fichiers[k], opt, opt.json ? &j : nullptr) != 0) code = 1;
        if (opt.json) tout.push_back(std::move(j));
    }
    if (opt.json) {
        const nlohmann::ordered_json& sortie = tout.size() == 1 ? tout[0] : tout;
        // Names read from files may hold bytes that are not UTF-8: replace them rather than fail.
        fmt::print("{}\n", sortie.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return code;
}

void add_check_machine_command(CLI::App& app) {
    auto* cmd = app.add_subcommand("check-machine",
                                   "Load a machine definition with its meshes and tool library, writing nothing, and "
                                   "report what is missing or wrong");
    auto opt = std::make_shared<Options>();
    cmd->add_option("path", opt->chemin, "Machine definition file (.dat), or a folder: every .dat file in it")
        ->required();
    cmd->add_flag("--json", opt->json, "Print one JSON object per machine (an array for several)");
    cmd->add_flag("--log", opt->journal, "Print the message log of the load on stderr");
    cmd->callback([opt] {
        if (const int code = executer(*opt); code != 0) throw CLI::RuntimeError(code);
    });
}

const CommandRegistration registration{"check-machine", add_check_machine_command};

}  // namespace
}  // namespace kestrel::cli
