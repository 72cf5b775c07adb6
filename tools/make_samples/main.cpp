// kestrel-make-samples: builds the demo Kestrel home.
//
//   kestrel-make-samples meshes <home> [--manifest <file>]
//       Writes every mesh of the demo home as ASCII STL: the elements and magazines of the demo
//       machines (Machine_def/<folder>/...) and the demo workpieces (Pieces/...). With
//       --manifest, also writes one line per mesh: its path relative to the home, its facet
//       count and the box of its vertices (min x y z, max x y z), tab-separated.
//       The build runs this after copying the committed text files into the same folder; it
//       then warns about any of them that differs from what the text mode writes now.
//
//   kestrel-make-samples text <folder> [--replace]
//       Writes the committed text files of the demo home: the machine list Kestrel.ini, each
//       machine's definition file, Tool.xml, M-code texts and user macro, Config/Connexion.xml
//       and the demo programs. A folder that already holds files is refused unless --replace is
//       given; then Kestrel.ini, Machine_def/, Programmes/ and Config/Connexion.xml are rewritten
//       from scratch and nothing else is touched. Used to regenerate samples/ in the source tree.
//       The report style sheet Config/fiche_ref.xsl is written by hand and committed as it is: this
//       mode does not write it and --replace keeps it; the build copies it with the rest.
//
// Exit 0 on success, 1 on any failure (the reason on stderr).

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "base/file_io.h"
#include "base/number_text.h"
#include "demo_tools.h"
#include "machine/machine_file.h"
#include "machine/machine_list.h"
#include "machines.h"
#include "mesh/export_stl.h"
#include "modeller.h"
#include "session/app_state.h"

namespace fs = std::filesystem;
using namespace kestrel;
using namespace kestrel::samples;

namespace {

// Every message the core would show goes to stderr: a generator has no one to answer boxes.
class ConsoleUi : public UiPort {
public:
    MessageResult message(const MessageBoxRequest& box) override {
        fmt::print(stderr, "{}: {}\n", box.title, box.text);
        ++boxes;
        return MessageResult::Ok;
    }
    int boxes = 0;
};

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --- meshes ------------------------------------------------------------------------------------

std::string manifest_line(const std::string& path, const Maillage& m) {
    const Box3D b = box_of(m);
    const auto n = [](double v) { return format_general(v, 15); };
    return fmt::format("{}\t{}\t{} {} {} {} {} {}\n", path, m.NbFacettes, n(b.minimum.X), n(b.minimum.Y),
                       n(b.minimum.Z), n(b.maximum.X), n(b.maximum.Y), n(b.maximum.Z));
}

void write_meshes(const fs::path& home, const fs::path* manifest) {
    ConsoleUi ui;
    AppState app(ui);
    fs::create_directories(home);
    const fs::path home_absolu = fs::absolute(home);

    std::vector<NamedMesh> tous;
    for (MachineDemo& d : demo_machines())
        for (NamedMesh& mn : d.maillages)
            tous.push_back({"Machine_def/" + d.folder + "/" + mn.path, std::move(mn.mesh)});
    for (NamedMesh& mn : pieces_demo()) tous.push_back(std::move(mn));

    // Each file is written from inside the home under its relative path, which the STL writer
    // also takes as the solid's name: the files do not carry the build folder in them.
    const fs::path before = fs::current_path();
    fs::current_path(home_absolu);
    std::string texte_manifeste;
    for (const NamedMesh& mn : tous) {
        fs::create_directories(fs::path(mn.path).parent_path());
        if (!SauverSTL(app, mn.path, mn.mesh)) {
            fs::current_path(before);
            throw Failure(fmt::format("{}: écriture impossible", (home_absolu / mn.path).string()));
        }
        texte_manifeste += manifest_line(mn.path, mn.mesh);
    }
    fs::current_path(before);
    if (manifest != nullptr) write_file_atomic(*manifest, texte_manifeste);
}

// --- text files --------------------------------------------------------------------------------

bool is_empty_dir(const fs::path& p) {
    std::error_code ec;
    return !fs::exists(p, ec) || (fs::is_directory(p, ec) && fs::directory_iterator(p, ec) == fs::directory_iterator());
}

void write_texts(const fs::path& folder, bool replace) {
    if (!is_empty_dir(folder)) {
        if (!replace) throw Failure(fmt::format("{} n'est pas vide (--replace pour le régénérer)", folder.string()));
        for (const char* name : {"Kestrel.ini", "Machine_def", "Programmes", "Config/Connexion.xml"})
            fs::remove_all(folder / name);
    }
    fs::create_directories(folder);

    ConsoleUi ui;
    AppState app(ui);
    app.home = folder;
    // The style sheet named in each Tool.xml: the home's, relative to the machine folder.
    app.user_settings.Fichier_XSL = "../../Config/fiche_ref.xsl";

    const std::vector<MachineDemo> machines = demo_machines();
    for (const MachineDemo& d : machines) {
        const fs::path dossier_machine = folder / "Machine_def" / d.folder;
        fs::create_directories(dossier_machine);
        for (const TextFile& t : d.texts) write_text_file_cp1252(dossier_machine / t.path, t.text);

        // Definition file and Tool.xml by the core's writer; the detail and last views, which the
        // model does not carry, by their single-key update, then the whole file once more so that
        // it is exactly in the writer's layout.
        const fs::path dat = dossier_machine / d.dat_file;
        if (!Ecrire_Definition_Machine(app, dat, d.machine, d.settings, d.tools, app.user_settings.Fichier_XSL))
            throw Failure(fmt::format("{}: écriture impossible", dat.string()));
        if (!write_machine_view(dat, "_Auxiliaire", d.auxiliary_view) ||
            !write_machine_view(dat, "_Last", d.settings.base_view))
            throw Failure(fmt::format("{}: écriture des vues impossible", dat.string()));
        if (!Ecrire_Definition_Machine(app, dat, d.machine, d.settings, d.tools, app.user_settings.Fichier_XSL))
            throw Failure(fmt::format("{}: écriture impossible", dat.string()));

        // Register it in the machine list as the add-machine dialog does.
        if (add_machine(app, app.home, {d.name, d.folder, d.dat_file}) == 0)
            throw Failure(fmt::format("{}: inscription dans Kestrel.ini impossible", d.name));
    }
    if (!write_current_machine(machine_list_file(app.home), 1)) throw Failure("Kestrel.ini: Machine_Act");

    fs::create_directories(folder / "Config");
    write_text_file_cp1252(folder / "Config" / "Connexion.xml", connections_text());
    for (const TextFile& t : programmes_demo(machines)) {
        fs::create_directories((folder / t.path).parent_path());
        write_text_file_cp1252(folder / t.path, t.text);
    }
    if (ui.boxes != 0) throw Failure("le cœur a signalé une erreur (voir ci-dessus)");
}

// The text files the home received from samples/ must be what this generator writes: the base
// views, for one, are framed on the meshes. A stale file is reported, not fatal.
void report_stale_texts(const fs::path& home) {
    const fs::path temp = fs::temp_directory_path() / fmt::format("kestrel-make-samples-{}", ::getpid());
    fs::remove_all(temp);
    write_texts(temp, false);
    std::vector<std::string> perimes;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(temp)) {
        if (!e.is_regular_file()) continue;
        const fs::path relatif = e.path().lexically_relative(temp);
        std::error_code ec;
        if (!fs::is_regular_file(home / relatif, ec) || read_file(home / relatif) != read_file(e.path()))
            perimes.push_back(relatif.generic_string());
    }
    fs::remove_all(temp);
    for (const std::string& f : perimes)
        fmt::print(stderr, "kestrel-make-samples: warning: samples/{} is not what the generator writes now\n", f);
    if (!perimes.empty())
        fmt::print(stderr,
                   "kestrel-make-samples: warning: regenerate with 'kestrel-make-samples text <source>/samples "
                   "--replace' and commit the result\n");
}

int usage() {
    fmt::print(stderr,
               "usage: kestrel-make-samples meshes <home> [--manifest <file>]\n"
               "       kestrel-make-samples text <folder> [--replace]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 2 && args[0] == "meshes") {
            if (args.size() == 2) {
                write_meshes(args[1], nullptr);
                return 0;
            }
            if (args.size() == 4 && args[2] == "--manifest") {
                const fs::path manifest(args[3]);
                write_meshes(args[1], &manifest);
                report_stale_texts(args[1]);
                return 0;
            }
            return usage();
        }
        if (args.size() >= 2 && args[0] == "text") {
            if (args.size() > 3 || (args.size() == 3 && args[2] != "--replace")) return usage();
            write_texts(args[1], args.size() == 3);
            return 0;
        }
        return usage();
    } catch (const std::exception& e) {
        fmt::print(stderr, "kestrel-make-samples: {}\n", e.what());
        return 1;
    }
}
