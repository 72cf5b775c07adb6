// Seeding a new Kestrel home from the installed demo home, and finding that demo home.

#include "session/kestrel_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "session/app_state.h"
#include "base/file_io.h"
#include "machine/machine_list.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Every regular file under a folder, by relative path, with its bytes.
std::map<std::string, std::string> contenu(const fs::path& dossier) {
    std::map<std::string, std::string> r;
    if (!fs::exists(dossier)) return r;
    for (const auto& e : fs::recursive_directory_iterator(dossier))
        if (e.is_regular_file()) r[e.path().lexically_relative(dossier).generic_string()] = read_file(e.path());
    return r;
}

void ecrire(const fs::path& p, std::string_view octets) {
    fs::create_directories(p.parent_path());
    write_file_atomic(p, octets);
}

// A small demo home: the machine list, a machine folder, a connection list.
class Graines : public ::testing::Test {
protected:
    void SetUp() override {
        ecrire(samples_ / "Kestrel.ini", "[KESTREL]\r\nNB_Machine=1\r\n");
        ecrire(samples_ / "Machine_def" / "M1" / "M1.dat", "[Machine]\r\nNom=M1\r\n");
        ecrire(samples_ / "Machine_def" / "M1" / "M06.TXT", "( M06 )\r\n");
        ecrire(samples_ / "Config" / "Connexion.xml", "<ListeConnexions>\r\n</ListeConnexions>\r\n");
    }
    testing::TempDir racine_;
    const fs::path samples_ = racine_ / "samples";
    const fs::path home_ = racine_ / "home";
};

TEST_F(Graines, EmptyHomeReceivesEveryFileAsItIs) {
    const SeedResult r = seed_kestrel_home(home_, samples_);
    EXPECT_TRUE(r.seeded);
    EXPECT_EQ(r.copied, 4u);
    EXPECT_EQ(r.kept, 0u);
    EXPECT_TRUE(r.errors.empty());
    // Byte for byte, and nothing else left behind (no temporary file of the atomic copies).
    EXPECT_EQ(contenu(home_), contenu(samples_));
}

TEST_F(Graines, HomeWithAMachineListIsLeftAlone) {
    ecrire(home_ / "Kestrel.ini", "[KESTREL]\r\nNB_Machine=0\r\n");
    const SeedResult r = seed_kestrel_home(home_, samples_);
    EXPECT_FALSE(r.seeded);
    EXPECT_EQ(r.copied, 0u);
    EXPECT_EQ(contenu(home_), (std::map<std::string, std::string>{{"Kestrel.ini", "[KESTREL]\r\nNB_Machine=0\r\n"}}));
}

TEST_F(Graines, UserFilesAreNeverReplaced) {
    // A home that lost its machine list but kept a macro its user edited, and a folder of his own.
    ecrire(home_ / "Machine_def" / "M1" / "M06.TXT", "( MA MACRO )\r\nG0 Z100\r\n");
    ecrire(home_ / "Perso" / "notes.txt", "x");
    const SeedResult r = seed_kestrel_home(home_, samples_);
    EXPECT_TRUE(r.seeded);
    EXPECT_EQ(r.copied, 3u);
    EXPECT_EQ(r.kept, 1u);
    auto attendu = contenu(samples_);
    attendu["Machine_def/M1/M06.TXT"] = "( MA MACRO )\r\nG0 Z100\r\n";
    attendu["Perso/notes.txt"] = "x";
    EXPECT_EQ(contenu(home_), attendu);
}

// A copy that fails leaves the machine list out, so that the next start seeds again and fills
// in what is missing.
TEST_F(Graines, FailedCopyKeepsTheHomeUnseededUntilItCompletes) {
    // A file where the home needs a folder.
    ecrire(home_ / "Config", "not a folder");
    SeedResult r = seed_kestrel_home(home_, samples_);
    EXPECT_FALSE(r.seeded);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("Connexion.xml"), std::string::npos) << r.errors[0];
    EXPECT_FALSE(fs::exists(home_ / "Kestrel.ini"));
    EXPECT_TRUE(fs::exists(home_ / "Machine_def" / "M1" / "M1.dat"));

    fs::remove(home_ / "Config");
    r = seed_kestrel_home(home_, samples_);
    EXPECT_TRUE(r.seeded);
    EXPECT_EQ(r.copied, 2u);  // the connection list and the machine list
    EXPECT_EQ(r.kept, 2u);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(contenu(home_), contenu(samples_));
}

TEST_F(Graines, NothingHappensWithoutADemoHome) {
    for (const fs::path& source : {fs::path(), racine_ / "absent", racine_.path()}) {
        SCOPED_TRACE(source.string());
        const SeedResult r = seed_kestrel_home(home_, source);
        EXPECT_FALSE(r.seeded);
        EXPECT_EQ(r.copied, 0u);
        EXPECT_TRUE(r.errors.empty());
        EXPECT_FALSE(fs::exists(home_));
    }
}

TEST_F(Graines, LinksInTheDemoHomeAreNotFollowed) {
    fs::create_symlink(samples_ / "Config" / "Connexion.xml", samples_ / "lien.xml");
    const SeedResult r = seed_kestrel_home(home_, samples_);
    EXPECT_TRUE(r.seeded);
    EXPECT_FALSE(fs::exists(fs::symlink_status(home_ / "lien.xml")));
}

// The demo home the build makes seeds a home from which the machine list loads every machine.
TEST(DemoSeed, SeededHomeListsTheDemoMachines) {
    testing::TempDir temp;
    const fs::path home = temp / "kestrel";
    const SeedResult r = seed_kestrel_home(home, KESTREL_SAMPLES_DIR);
    ASSERT_TRUE(r.seeded);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(contenu(home), contenu(KESTREL_SAMPLES_DIR));

    testing::RecordingUi ui;
    AppState app(ui);
    app.home = home;
    const MachineList liste = read_machine_list(app, machine_list_file(app.home));
    ASSERT_EQ(liste.NB_machine, 3);
    for (int i = 1; i <= liste.NB_machine; ++i) {
        const auto chemins = machine_paths(app, app.home, liste.machines[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(chemins.has_value());
        EXPECT_TRUE(fs::is_regular_file(chemins->Fichier_Machine));
    }
}

// --- Finding the installed demo home -------------------------------------------------------------

TEST(InstalledSamples, FoundFromEachProgramsPlace) {
    testing::TempDir temp;
    // Deep enough that no search leaves the temporary folder.
    const fs::path base = temp / "p" / "q";
    const fs::path build = base / "build";
    const fs::path prefix = base / "usr";
    ecrire(build / "samples" / "Kestrel.ini", "");
    ecrire(prefix / "share" / "kestrel" / "samples" / "Kestrel.ini", "");
    // A samples folder without a machine list does not count.
    fs::create_directories(build / "src" / "samples");
    struct Cas {
        fs::path programme;
        fs::path attendu;
    };
    for (const Cas& c : {Cas{build / "tests", build / "samples"}, Cas{build / "src" / "cli", build / "samples"},
                         Cas{build / "src" / "app" / "qt", build / "samples"},
                         Cas{prefix / "bin", prefix / "share" / "kestrel" / "samples"},
                         Cas{base / "ailleurs" / "bin", {}}, Cas{{}, {}}}) {
        SCOPED_TRACE(c.programme.string());
        fs::create_directories(c.programme.empty() ? temp.path() : c.programme);
        EXPECT_EQ(installed_samples_dir(c.programme), c.attendu);
    }
}

// The environment variable wins; without it the search starts where this test program lives,
// in the build tree next to the demo home the build makes.
TEST(InstalledSamples, EnvironmentOverridesThenTheBuildTreeIsFound) {
    const char* avant = std::getenv("KESTREL_SAMPLES");
    const std::optional<std::string> sauve = avant ? std::optional<std::string>(avant) : std::nullopt;

    setenv("KESTREL_SAMPLES", "/un/autre/dossier", 1);
    EXPECT_EQ(installed_samples_dir(), fs::path("/un/autre/dossier"));
    setenv("KESTREL_SAMPLES", "", 1);
    const fs::path trouve = installed_samples_dir();
    unsetenv("KESTREL_SAMPLES");
    EXPECT_EQ(installed_samples_dir(), trouve);
    EXPECT_EQ(fs::weakly_canonical(trouve), fs::weakly_canonical(KESTREL_SAMPLES_DIR));

    if (sauve) setenv("KESTREL_SAMPLES", sauve->c_str(), 1);
}

}  // namespace
}  // namespace kestrel
