// Seeding a new Kestrel home from the installed demo home, and finding that demo home.

#include "session/kestrel_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "base/file_io.h"
#include "machine/machine_list.h"
#include "session/app_state.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Every regular file under a folder, by relative path, with its bytes.
std::map<std::string, std::string> contenu(const fs::path& folder) {
    std::map<std::string, std::string> r;
    if (!fs::exists(folder)) return r;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) r[e.path().lexically_relative(folder).generic_string()] = read_file(e.path());
    return r;
}

void write(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    write_file_atomic(p, bytes);
}

// A small demo home: the machine list, a machine folder, a connection list.
class Seeds : public ::testing::Test {
protected:
    void SetUp() override {
        write(samples_ / "Kestrel.ini", "[KESTREL]\r\nNB_Machine=1\r\n");
        write(samples_ / "Machine_def" / "M1" / "M1.dat", "[Machine]\r\nNom=M1\r\n");
        write(samples_ / "Machine_def" / "M1" / "M06.TXT", "( M06 )\r\n");
        write(samples_ / "Config" / "Connexion.xml", "<ListeConnexions>\r\n</ListeConnexions>\r\n");
    }
    testing::TempDir racine_;
    const fs::path samples_ = racine_ / "samples";
    const fs::path home_ = racine_ / "home";
};

TEST_F(Seeds, EmptyHomeReceivesEveryFileAsItIs) {
    const SeedResult r = seed_kestrel_home(home_, samples_);
    EXPECT_TRUE(r.seeded);
    EXPECT_EQ(r.copied, 4u);
    EXPECT_EQ(r.kept, 0u);
    EXPECT_TRUE(r.errors.empty());
    // Byte for byte, and nothing else left behind (no temporary file of the atomic copies).
    EXPECT_EQ(contenu(home_), contenu(samples_));
}

TEST_F(Seeds, HomeWithAMachineListIsLeftAlone) {
    write(home_ / "Kestrel.ini", "[KESTREL]\r\nNB_Machine=0\r\n");
    const SeedResult r = seed_kestrel_home(home_, samples_);
    EXPECT_FALSE(r.seeded);
    EXPECT_EQ(r.copied, 0u);
    EXPECT_EQ(contenu(home_), (std::map<std::string, std::string>{{"Kestrel.ini", "[KESTREL]\r\nNB_Machine=0\r\n"}}));
}

TEST_F(Seeds, UserFilesAreNeverReplaced) {
    // A home that lost its machine list but kept a macro its user edited, and a folder of his own.
    write(home_ / "Machine_def" / "M1" / "M06.TXT", "( MA MACRO )\r\nG0 Z100\r\n");
    write(home_ / "Perso" / "notes.txt", "x");
    const SeedResult r = seed_kestrel_home(home_, samples_);
    EXPECT_TRUE(r.seeded);
    EXPECT_EQ(r.copied, 3u);
    EXPECT_EQ(r.kept, 1u);
    auto expected = contenu(samples_);
    expected["Machine_def/M1/M06.TXT"] = "( MA MACRO )\r\nG0 Z100\r\n";
    expected["Perso/notes.txt"] = "x";
    EXPECT_EQ(contenu(home_), expected);
}

// A copy that fails leaves the machine list out, so that the next start seeds again and fills
// in what is missing.
TEST_F(Seeds, FailedCopyKeepsTheHomeUnseededUntilItCompletes) {
    // A file where the home needs a folder.
    write(home_ / "Config", "not a folder");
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

TEST_F(Seeds, NothingHappensWithoutADemoHome) {
    for (const fs::path& source : {fs::path(), racine_ / "absent", racine_.path()}) {
        SCOPED_TRACE(source.string());
        const SeedResult r = seed_kestrel_home(home_, source);
        EXPECT_FALSE(r.seeded);
        EXPECT_EQ(r.copied, 0u);
        EXPECT_TRUE(r.errors.empty());
        EXPECT_FALSE(fs::exists(home_));
    }
}

TEST_F(Seeds, LinksInTheDemoHomeAreNotFollowed) {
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
    write(build / "samples" / "Kestrel.ini", "");
    write(prefix / "share" / "kestrel" / "samples" / "Kestrel.ini", "");
    // A samples folder without a machine list does not count.
    fs::create_directories(build / "src" / "samples");
    struct CaseRow {
        fs::path program;
        fs::path expected;
    };
    for (const CaseRow& c :
         {CaseRow{build / "tests", build / "samples"}, CaseRow{build / "src" / "cli", build / "samples"},
          CaseRow{build / "src" / "app" / "qt", build / "samples"},
          CaseRow{prefix / "bin", prefix / "share" / "kestrel" / "samples"}, CaseRow{base / "ailleurs" / "bin", {}},
          CaseRow{{}, {}}}) {
        SCOPED_TRACE(c.program.string());
        fs::create_directories(c.program.empty() ? temp.path() : c.program);
        EXPECT_EQ(installed_samples_dir(c.program), c.expected);
    }
}

// The environment variable wins; without it the search starts where this test program lives,
// in the build tree next to the demo home the build makes.
TEST(InstalledSamples, EnvironmentOverridesThenTheBuildTreeIsFound) {
    const char* before = std::getenv("KESTREL_SAMPLES");
    const std::optional<std::string> sauve = before ? std::optional<std::string>(before) : std::nullopt;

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
