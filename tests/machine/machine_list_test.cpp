#include <gtest/gtest.h>

#include <string>

#include "session/app_state.h"
#include "base/catalogue.h"
#include "base/file_io.h"
#include "base/ini_file.h"
#include "machine/machine_list.h"
#include "base/file_names.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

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

class ListeMachinesTest : public ::testing::Test {
protected:
    ListeMachinesTest() : app(ui) {
        app.home = dir.path();
        fs::create_directories(dossier_machines(app.home) / "Demo");
        fs::create_directories(dossier_machines(app.home) / "Vide");
        write_text_file_cp1252(dossier_machines(app.home) / "Demo" / "demo.dat", "[CONFIG]\n");
        write_text_file_cp1252(fichier_liste_machines(app.home), kListe);
    }
    std::string lire(std::string_view section, std::string_view cle) {
        return Lire_Ini(section, cle, fichier_liste_machines(app.home));
    }

    testing::TempDir dir;
    testing::RecordingUi ui;
    AppState app;
};

TEST_F(ListeMachinesTest, ReadsTheListAndItsPaths) {
    const Liste_Machines liste = Lire_Liste_Machines(app, fichier_liste_machines(app.home));
    EXPECT_EQ(liste.NB_machine, 3);
    EXPECT_EQ(liste.Machine_Act, 2);
    ASSERT_EQ(liste.Machines.size(), 4u);
    EXPECT_EQ(liste.Machines[3], (Entree_Machine{"Cinq axes", "Demo\\Cinq", "5axes.dat"}));

    const auto chemins = chemins_machine(app, app.home, liste.Machines[3]);
    ASSERT_TRUE(chemins);
    EXPECT_EQ(chemins->Dossier_Machine, dossier_machines(app.home) / "Demo/Cinq");
    EXPECT_EQ(chemins->Fichier_Machine, dossier_machines(app.home) / "Demo/Cinq" / "5axes.dat");
    EXPECT_EQ(GetListeMachine(app, fichier_liste_machines(app.home)),
              (std::vector<std::string>{"", "Fraiseuse", "Tour", "Cinq axes"}));
}

TEST_F(ListeMachinesTest, EntriesThatPointOutsideMachineDefAreRefused) {
    const std::vector<Entree_Machine> refusees = {
        {"a", "..", "m.dat"},         {"b", "../../etc", "m.dat"}, {"c", "/etc", "m.dat"},
        {"d", "Demo", "../m.dat"},    {"e", "Demo", "sub/m.dat"},  {"f", "", "m.dat"},
        {"g", "Demo\\..\\..", "m.dat"}, {"h", "C:\\Machines", "m.dat"},
    };
    for (const auto& e : refusees) {
        SCOPED_TRACE(e.Nom);
        app.journal.effacer();
        EXPECT_FALSE(chemins_machine(app, app.home, e));
        ASSERT_EQ(app.journal.lignes().size(), 1u);
        EXPECT_EQ(app.journal.lignes()[0].type, 3);
    }
}

TEST_F(ListeMachinesTest, MenuShowsAtMostTwentyMachines) {
    ASSERT_TRUE(Ecrire_Ini("KESTREL", "NB_machine", "25", fichier_liste_machines(app.home)));
    EXPECT_EQ(GetListeMachine(app, fichier_liste_machines(app.home)).size(), 21u);
    // No list file: only the fixed first entry.
    fs::remove(fichier_liste_machines(app.home));
    EXPECT_EQ(GetListeMachine(app, fichier_liste_machines(app.home)).size(), 1u);
}

TEST_F(ListeMachinesTest, HostileMachineCountIsBounded) {
    ASSERT_TRUE(Ecrire_Ini("KESTREL", "NB_machine", "1e9", fichier_liste_machines(app.home)));
    const Liste_Machines liste = Lire_Liste_Machines(app, fichier_liste_machines(app.home));
    EXPECT_EQ(liste.NB_machine, kMachinesListeMaxi);
    EXPECT_EQ(liste.Machines.size(), static_cast<std::size_t>(kMachinesListeMaxi) + 1);
    ASSERT_FALSE(app.journal.lignes().empty());
    EXPECT_EQ(app.journal.lignes()[0].type, 2);
}

TEST_F(ListeMachinesTest, AddMachineChecksInOrder) {
    struct Cas {
        const char* nom;
        Demande_Ajout_Machine demande;
        int message;
    };
    const std::vector<Cas> cas = {
        {"everything empty: the name first", {"", "", ""}, 6070},
        {"no file name", {"Nouvelle", "Demo", ""}, 6071},
        {"file name that is not plain", {"Nouvelle", "Demo", "a/b"}, 6071},
        {"no folder", {"Nouvelle", "", "nouvelle"}, 6072},
        {"missing folder", {"Nouvelle", "Absent", "nouvelle"}, 6073},
        {"empty folder", {"Nouvelle", "Vide", "nouvelle"}, 6073},
        {"folder outside Machine_def", {"Nouvelle", "../Demo", "nouvelle"}, 6073},
    };
    const std::string avant = read_file(fichier_liste_machines(app.home));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ui.boxes.clear();
        EXPECT_EQ(Ajouter_Machine(app, app.home, c.demande), 0);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, MyLoadResString(app, c.message));
        EXPECT_EQ(read_file(fichier_liste_machines(app.home)), avant);
    }

    ui.boxes.clear();
    EXPECT_EQ(Ajouter_Machine(app, app.home, {"Nouvelle", "Demo", "nouvelle.cfg.bak"}), 4);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(lire("KESTREL", "NB_machine"), "4");
    EXPECT_EQ(lire("Machine4", "Nom"), "Nouvelle");
    EXPECT_EQ(lire("Machine4", "Repertoire"), "Demo");
    EXPECT_EQ(lire("Machine4", "Fichier"), "nouvelle.dat");
    // The definition file itself is not created here.
    EXPECT_FALSE(fs::exists(dossier_machines(app.home) / "Demo" / "nouvelle.dat"));
}

TEST_F(ListeMachinesTest, AddingToTwentyMachinesGivesNumberTwentyOne) {
    ASSERT_TRUE(Ecrire_Ini("KESTREL", "NB_machine", "20", fichier_liste_machines(app.home)));
    EXPECT_EQ(Ajouter_Machine(app, app.home, {"Vingt et une", "Demo", "demo"}), 21);
    EXPECT_EQ(lire("Machine21", "Nom"), "Vingt et une");
    EXPECT_EQ(GetListeMachine(app, fichier_liste_machines(app.home)).size(), 21u);
}

TEST_F(ListeMachinesTest, AddingWithoutAListFileCreatesIt) {
    fs::remove(fichier_liste_machines(app.home));
    EXPECT_EQ(Ajouter_Machine(app, app.home, {"Seule", "Demo", "demo.dat"}), 1);
    EXPECT_EQ(GetListeMachine(app, fichier_liste_machines(app.home)), (std::vector<std::string>{"", "Seule"}));
}

TEST_F(ListeMachinesTest, ClosingTheDialogCreatesTheMissingMCodeFiles) {
    const fs::path demo = dossier_machines(app.home) / "Demo";
    write_text_file_cp1252(demo / "m06.txt", "T1 M6\n");  // exists already, in another case
    Creer_Fichiers_Codes_M(app, app.home, "Demo");
    EXPECT_EQ(read_file(demo / "m06.txt"), "T1 M6\r\n");
    EXPECT_FALSE(fs::exists(demo / "M06.TXT"));
    EXPECT_EQ(read_file(demo / "M02.TXT"), "( M02 )\r\n");
    EXPECT_EQ(read_file(demo / "M30.TXT"), "( M30 )\r\n");
    EXPECT_EQ(read_file(demo / "M00.TXT"), "( M00 )\r\n");

    // An empty folder, a missing one and one outside Machine_def get nothing.
    for (const char* rep : {"Vide", "Absent", "../Machine_def/Demo/.."}) {
        SCOPED_TRACE(rep);
        Creer_Fichiers_Codes_M(app, app.home, rep);
    }
    EXPECT_TRUE(fs::is_empty(dossier_machines(app.home) / "Vide"));
    EXPECT_FALSE(fs::exists(dossier_machines(app.home) / "Absent"));
    EXPECT_FALSE(fs::exists(dossier_machines(app.home) / "M00.TXT"));
}

TEST_F(ListeMachinesTest, DeletingMachineTwoOfThreeMovesTheThirdDown) {
    const auto liste = fichier_liste_machines(app.home);
    ASSERT_TRUE(Supprimer_Machine(app, liste, 2));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, MyLoadResString(app, 1503) + "Tour ?");
    EXPECT_EQ(ui.boxes[0].title, MyLoadResString(app, 2));
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.boxes[0].buttons, MessageButtons::OkCancel);

    EXPECT_EQ(lire("KESTREL", "NB_machine"), "2");
    EXPECT_EQ(lire("Machine1", "Nom"), "Fraiseuse");
    EXPECT_EQ(lire("Machine2", "Nom"), "Cinq axes");
    EXPECT_EQ(lire("Machine2", "Repertoire"), "Demo\\Cinq");
    EXPECT_EQ(lire("Machine3", "Nom"), "");
    EXPECT_EQ(lire("Machine3", "Fichier"), "");
    EXPECT_EQ(GetListeMachine(app, liste), (std::vector<std::string>{"", "Fraiseuse", "Cinq axes"}));
    // The machine's files stay on disk.
    EXPECT_TRUE(fs::exists(dossier_machines(app.home) / "Demo" / "demo.dat"));
}

TEST_F(ListeMachinesTest, CancelOrANumberOutsideTheListChangesNothing) {
    const auto liste = fichier_liste_machines(app.home);
    const std::string avant = read_file(liste);
    ui.answers.push_back(MessageResult::Cancel);
    EXPECT_FALSE(Supprimer_Machine(app, liste, 1));
    EXPECT_EQ(ui.boxes.size(), 1u);
    for (int numero : {0, -1, 4, 32767}) {
        SCOPED_TRACE(numero);
        EXPECT_FALSE(Supprimer_Machine(app, liste, numero));
    }
    EXPECT_EQ(ui.boxes.size(), 1u);  // no question for a machine that is not listed
    EXPECT_EQ(read_file(liste), avant);
}

TEST_F(ListeMachinesTest, DialogFieldRules) {
    struct CasDat {
        const char* champ;
        const char* garde;
    };
    for (const CasDat& c : std::vector<CasDat>{{"demo", "demo.dat"},
                                               {"demo.cfg", "demo.dat"},
                                               {"demo.cfg.bak", "demo.dat"},
                                               {"Fraiseuse 5 axes.DAT", "Fraiseuse 5 axes.dat"}}) {
        SCOPED_TRACE(c.champ);
        EXPECT_EQ(nom_fichier_dat(c.champ), c.garde);
    }

    const std::string base = dossier_machines(app.home).string();
    EXPECT_EQ(repertoire_choisi(app, app.home, base + "/Demo"), "Demo");
    EXPECT_EQ(repertoire_choisi(app, app.home, base + "/Demo/Sous/Dossier"), "Demo");
    EXPECT_EQ(repertoire_choisi(app, app.home, "/tmp/ailleurs"), "");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(repertoire_choisi(app, app.home, "C:\\"), std::nullopt);
    EXPECT_EQ(repertoire_choisi(app, app.home, ""), std::nullopt);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, MyLoadResString(app, 2007));
}

TEST(NomsFichiers, PlainNamesOnly) {
    struct Cas {
        const char* nom;
        bool simple;
    };
    for (const Cas& c : std::vector<Cas>{{"Palpage", true},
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
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(nom_fichier_simple(c.nom), c.simple);
    }
    EXPECT_FALSE(nom_fichier_simple(std::string(251, 'a')));
    EXPECT_FALSE(nom_fichier_simple(std::string("a\0b", 3)));
    EXPECT_TRUE(chemin_relatif_sur("Demo\\Cinq"));
    EXPECT_TRUE(chemin_relatif_sur("Demo/"));
    EXPECT_FALSE(chemin_relatif_sur("/Demo"));
    EXPECT_FALSE(chemin_relatif_sur("Demo/../.."));
    EXPECT_FALSE(chemin_relatif_sur("/"));
}

}  // namespace
}  // namespace kestrel
