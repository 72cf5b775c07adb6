/*
 * Tests the machine list, an INI file of numbered machine sections. The tests read it into entries
 * and paths, refuse entries whose folder or file leaves the machines folder, cap the machine
 * count, add and delete machines, create M-code files, and check the dialog field helpers. Each
 * fixture builds a temporary home with a Demo folder holding demo.dat, an empty Vide folder and a
 * list of three machines. Outcomes are checked through app.message_log, ui.boxes and the list
 * file's bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "base/file_names.h"
#include "base/ini_file.h"
#include "machine/machine_list.h"
#include "session/app_state.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Three machines with the second active; the third's folder is written with a backslash so the
// tests can check that it maps to the nested path Demo/Cinq under the machines folder.
constexpr const char* kListe = R"([KESTREL]
NB_machine=3
Machine_Act=2

[Machine1]
Nom=Fraiseuse
Repertoire=Demo
Fichier=demo.dat

[Machine2]
Nom=Tour
Repertoire=Tour
Fichier=tour.dat

[Machine3]
Nom=Cinq axes
Repertoire=Demo\Cinq
Fichier=5axes.dat
)";

class MachineListTest : public ::testing::Test {
protected:
    // app takes ui by reference, and ui is declared before app, so it is built first; message
    // boxes raised through app land in ui.boxes.
    MachineListTest() : app(ui) {
        app.home = dir.path();
        // Demo gets a file and Vide stays empty: add_machine and create_m_code_files treat an
        // empty folder like a missing one.
        fs::create_directories(machines_dir(app.home) / "Demo");
        fs::create_directories(machines_dir(app.home) / "Vide");
        write_text_file_cp1252(machines_dir(app.home) / "Demo" / "demo.dat", "[CONFIG]\n");
        write_text_file_cp1252(machine_list_file(app.home), kListe);
    }
    // A missing key reads back as an empty string, which the deletion test relies on.
    std::string read(std::string_view section, std::string_view key) {
        return Lire_Ini(section, key, machine_list_file(app.home));
    }

    testing::TempDir dir;
    testing::RecordingUi ui;
    AppState app;
};

TEST_F(MachineListTest, ReadsTheListAndItsPaths) {
    // The list keeps an unused slot 0 so index N matches section MachineN: three machines give a
    // vector of four, and GetListeMachine likewise starts with an empty name.
    const MachineList liste = read_machine_list(app, machine_list_file(app.home));
    EXPECT_EQ(liste.NB_machine, 3);
    EXPECT_EQ(liste.Machine_Act, 2);
    ASSERT_EQ(liste.machines.size(), 4u);
    EXPECT_EQ(liste.machines[3], (MachineEntry{"Cinq axes", "Demo\\Cinq", "5axes.dat"}));

    const auto chemins = machine_paths(app, app.home, liste.machines[3]);
    ASSERT_TRUE(chemins);
    EXPECT_EQ(chemins->Dossier_Machine, machines_dir(app.home) / "Demo/Cinq");
    EXPECT_EQ(chemins->Fichier_Machine, machines_dir(app.home) / "Demo/Cinq" / "5axes.dat");
    EXPECT_EQ(GetListeMachine(app, machine_list_file(app.home)),
              (std::vector<std::string>{"", "Fraiseuse", "Tour", "Cinq axes"}));
}

TEST_F(MachineListTest, EntriesThatPointOutsideMachineDefAreRefused) {
    // Parent steps, absolute paths, a file name with a folder part, an empty folder, backslash
    // parent steps and a drive path; each must fail with exactly one Error line.
    const std::vector<MachineEntry> refusees = {
        {"a", "..", "m.dat"},           {"b", "../../etc", "m.dat"},    {"c", "/etc", "m.dat"},
        {"d", "Demo", "../m.dat"},      {"e", "Demo", "sub/m.dat"},     {"f", "", "m.dat"},
        {"g", "Demo\\..\\..", "m.dat"}, {"h", "C:\\Machines", "m.dat"},
    };
    for (const auto& e : refusees) {
        SCOPED_TRACE(e.Nom);
        // Cleared on each pass so the one-line count applies to each entry alone.
        app.message_log.clear();
        EXPECT_FALSE(machine_paths(app, app.home, e));
        ASSERT_EQ(app.message_log.lines().size(), 1u);
        EXPECT_EQ(app.message_log.lines()[0].type, LogKind::Error);
    }
}

TEST_F(MachineListTest, MenuShowsAtMostTwentyMachines) {
    // Only three sections exist, yet the menu has 21 entries: its length follows the count, capped
    // at 20, plus the fixed empty first entry.
    ASSERT_TRUE(Ecrire_Ini("KESTREL", "NB_machine", "25", machine_list_file(app.home)));
    EXPECT_EQ(GetListeMachine(app, machine_list_file(app.home)).size(), 21u);
    // No list file: only the fixed first entry.
    fs::remove(machine_list_file(app.home));
    EXPECT_EQ(GetListeMachine(app, machine_list_file(app.home)).size(), 1u);
}

TEST_F(MachineListTest, HostileMachineCountIsBounded) {
    // An absurd count is clamped to kMaxMachinesInList with a Warning logged first, and the vector
    // still adds slot 0.
    ASSERT_TRUE(Ecrire_Ini("KESTREL", "NB_machine", "1e9", machine_list_file(app.home)));
    const MachineList liste = read_machine_list(app, machine_list_file(app.home));
    EXPECT_EQ(liste.NB_machine, kMaxMachinesInList);
    EXPECT_EQ(liste.machines.size(), static_cast<std::size_t>(kMaxMachinesInList) + 1);
    ASSERT_FALSE(app.message_log.lines().empty());
    EXPECT_EQ(app.message_log.lines()[0].type, LogKind::Warning);
}

TEST_F(MachineListTest, AddMachineChecksInOrder) {
    struct CaseRow {
        const char* name;
        AddMachineRequest request;
        int message;
    };
    // The first row, with every field empty, expects the name message, so the name is checked
    // before the file and then the folder. Every failure returns 0, shows one box and leaves the
    // list file byte for byte unchanged.
    const std::vector<CaseRow> cas = {
        {"everything empty: the name first", {"", "", ""}, 6070},
        {"no file name", {"Nouvelle", "Demo", ""}, 6071},
        {"file name that is not plain", {"Nouvelle", "Demo", "a/b"}, 6071},
        {"no folder", {"Nouvelle", "", "nouvelle"}, 6072},
        {"missing folder", {"Nouvelle", "Absent", "nouvelle"}, 6073},
        {"empty folder", {"Nouvelle", "Vide", "nouvelle"}, 6073},
        {"folder outside Machine_def", {"Nouvelle", "../Demo", "nouvelle"}, 6073},
    };
    const std::string before = read_file(machine_list_file(app.home));
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        ui.boxes.clear();
        EXPECT_EQ(add_machine(app, app.home, c.request), 0);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, MyLoadResString(app, c.message));
        EXPECT_EQ(read_file(machine_list_file(app.home)), before);
    }

    ui.boxes.clear();
    // Success returns the new machine's number. The file field goes through dat_file_name, so
    // "nouvelle.cfg.bak" is stored as "nouvelle.dat".
    EXPECT_EQ(add_machine(app, app.home, {"Nouvelle", "Demo", "nouvelle.cfg.bak"}), 4);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(read("KESTREL", "NB_machine"), "4");
    EXPECT_EQ(read("Machine4", "Nom"), "Nouvelle");
    EXPECT_EQ(read("Machine4", "Repertoire"), "Demo");
    EXPECT_EQ(read("Machine4", "Fichier"), "nouvelle.dat");
    // The definition file itself is not created here.
    EXPECT_FALSE(fs::exists(machines_dir(app.home) / "Demo" / "nouvelle.dat"));
}

TEST_F(MachineListTest, AddingToTwentyMachinesGivesNumberTwentyOne) {
    // With the count at 20, the new machine becomes Machine21. The menu still holds 21 entries,
    // the empty one plus 20, so machine 21 is not in it.
    ASSERT_TRUE(Ecrire_Ini("KESTREL", "NB_machine", "20", machine_list_file(app.home)));
    EXPECT_EQ(add_machine(app, app.home, {"Vingt et une", "Demo", "demo"}), 21);
    EXPECT_EQ(read("Machine21", "Nom"), "Vingt et une");
    EXPECT_EQ(GetListeMachine(app, machine_list_file(app.home)).size(), 21u);
}

TEST_F(MachineListTest, AddingWithoutAListFileCreatesIt) {
    // Without a list file, adding one writes a new file whose only machine is number 1.
    fs::remove(machine_list_file(app.home));
    EXPECT_EQ(add_machine(app, app.home, {"Seule", "Demo", "demo.dat"}), 1);
    EXPECT_EQ(GetListeMachine(app, machine_list_file(app.home)), (std::vector<std::string>{"", "Seule"}));
}

TEST_F(MachineListTest, ClosingTheDialogCreatesTheMissingMCodeFiles) {
    const fs::path demo = machines_dir(app.home) / "Demo";
    // An existing lower-case m06.txt counts as M06.TXT, so no second file is made beside it; the
    // missing codes get a one-line "( Mnn )" body with CRLF.
    write_text_file_cp1252(demo / "m06.txt", "T1 M6\n");  // exists already, in another case
    create_m_code_files(app, app.home, "Demo");
    EXPECT_EQ(read_file(demo / "m06.txt"), "T1 M6\r\n");
    EXPECT_FALSE(fs::exists(demo / "M06.TXT"));
    EXPECT_EQ(read_file(demo / "M02.TXT"), "( M02 )\r\n");
    EXPECT_EQ(read_file(demo / "M30.TXT"), "( M30 )\r\n");
    EXPECT_EQ(read_file(demo / "M00.TXT"), "( M00 )\r\n");

    // An empty folder, a missing one and one outside Machine_def get nothing.
    for (const char* rep : {"Vide", "Absent", "../Machine_def/Demo/.."}) {
        SCOPED_TRACE(rep);
        // Each of these folders is refused in turn: the empty one gets no files, the missing one
        // is not created, and the path that climbs out and back in writes nothing into the
        // machines folder itself.
        create_m_code_files(app, app.home, rep);
    }
    EXPECT_TRUE(fs::is_empty(machines_dir(app.home) / "Vide"));
    EXPECT_FALSE(fs::exists(machines_dir(app.home) / "Absent"));
    EXPECT_FALSE(fs::exists(machines_dir(app.home) / "M00.TXT"));
}

TEST_F(MachineListTest, DeletingMachineTwoOfThreeMovesTheThirdDown) {
    const auto liste = machine_list_file(app.home);
    // No answer is queued in ui, and the deletion goes ahead. The question text is catalogue
    // string 1503 followed by the machine's name and " ?".
    ASSERT_TRUE(delete_machine(app, liste, 2));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, MyLoadResString(app, 1503) + "Tour ?");
    EXPECT_EQ(ui.boxes[0].title, MyLoadResString(app, 2));
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.boxes[0].buttons, MessageButtons::OkCancel);

    // The third entry moves into section 2, section 3's keys come back empty and the count drops
    // by one. Only the list changes; the machine's files remain.
    EXPECT_EQ(read("KESTREL", "NB_machine"), "2");
    EXPECT_EQ(read("Machine1", "Nom"), "Fraiseuse");
    EXPECT_EQ(read("Machine2", "Nom"), "Cinq axes");
    EXPECT_EQ(read("Machine2", "Repertoire"), "Demo\\Cinq");
    EXPECT_EQ(read("Machine3", "Nom"), "");
    EXPECT_EQ(read("Machine3", "Fichier"), "");
    EXPECT_EQ(GetListeMachine(app, liste), (std::vector<std::string>{"", "Fraiseuse", "Cinq axes"}));
    // The machine's files stay on disk.
    EXPECT_TRUE(fs::exists(machines_dir(app.home) / "Demo" / "demo.dat"));
}

TEST_F(MachineListTest, CancelOrANumberOutsideTheListChangesNothing) {
    const auto liste = machine_list_file(app.home);
    const std::string before = read_file(liste);
    // The single queued Cancel answers the first question. The numbers that follow (0, negative,
    // count+1, far past the end) return false before any box is shown.
    ui.answers.push_back(MessageResult::Cancel);
    EXPECT_FALSE(delete_machine(app, liste, 1));
    EXPECT_EQ(ui.boxes.size(), 1u);
    for (int number : {0, -1, 4, 32767}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(delete_machine(app, liste, number));
    }
    EXPECT_EQ(ui.boxes.size(), 1u);  // no question for a machine that is not listed
    EXPECT_EQ(read_file(liste), before);
}

TEST_F(MachineListTest, DialogFieldRules) {
    struct DatCase {
        const char* champ;
        const char* garde;
    };
    // Everything from the first dot on is replaced by ".dat", and an upper-case ".DAT" becomes
    // lower case.
    for (const DatCase& c : std::vector<DatCase>{{"demo", "demo.dat"},
                                                 {"demo.cfg", "demo.dat"},
                                                 {"demo.cfg.bak", "demo.dat"},
                                                 {"Fraiseuse 5 axes.DAT", "Fraiseuse 5 axes.dat"}}) {
        SCOPED_TRACE(c.champ);
        EXPECT_EQ(dat_file_name(c.champ), c.garde);
    }

    // A chosen folder maps to its first component under the machines folder. A folder elsewhere
    // gives "" without a box; a root or empty path gives nullopt and a box, the first being
    // catalogue string 2007.
    const std::string base = machines_dir(app.home).string();
    EXPECT_EQ(chosen_dir(app, app.home, base + "/Demo"), "Demo");
    EXPECT_EQ(chosen_dir(app, app.home, base + "/Demo/Sous/Dossier"), "Demo");
    EXPECT_EQ(chosen_dir(app, app.home, "/tmp/ailleurs"), "");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(chosen_dir(app, app.home, "C:\\"), std::nullopt);
    EXPECT_EQ(chosen_dir(app, app.home, ""), std::nullopt);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, MyLoadResString(app, 2007));
}

TEST(FileNames, PlainNamesOnly) {
    struct CaseRow {
        const char* name;
        bool simple;
    };
    // A plain name is one component without separators, a drive colon, control characters or NUL,
    // and is not "." or "..". A leading dot and accented letters are allowed; 251 characters is
    // too long.
    for (const CaseRow& c : std::vector<CaseRow>{{"Palpage", true},
                                                 {"Macro Utilisateur 2", true},
                                                 {"Répétition", true},
                                                 {".cache", true},
                                                 {"", false},
                                                 {".", false},
                                                 {"..", false},
                                                 {"../x", false},
                                                 {"a/b", false},
                                                 {"a\\b", false},
                                                 {"C:x", false},
                                                 {"/etc/passwd", false},
                                                 {"a\nb", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_plain_file_name(c.name), c.simple);
    }
    EXPECT_FALSE(is_plain_file_name(std::string(251, 'a')));
    EXPECT_FALSE(is_plain_file_name(std::string("a\0b", 3)));
    // Relative paths may use either separator and end in a separator, but may not be absolute or
    // climb above their start.
    EXPECT_TRUE(is_safe_relative_path("Demo\\Cinq"));
    EXPECT_TRUE(is_safe_relative_path("Demo/"));
    EXPECT_FALSE(is_safe_relative_path("/Demo"));
    EXPECT_FALSE(is_safe_relative_path("Demo/../.."));
    EXPECT_FALSE(is_safe_relative_path("/"));
}

}  // namespace
}  // namespace kestrel
