// Whole-file reads and atomic writes: files that are not regular are refused without blocking,
// links are written through, and no temporary file outlives its writer.

#include "base/file_io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> temporaires(const fs::path& folder, const std::string& target) {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(folder))
        if (is_temporary_name_for(e.path().filename().string(), target)) r.push_back(e.path().filename().string());
    return r;
}

TEST(FileIo, TemporaryNamesOfATarget) {
    struct CaseRow {
        const char* name;
        bool temporaire;
    };
    const CaseRow cas[] = {
        {".out.json.tmp1", true},       {".out.json.tmp123456", true}, {".out.json.tmp1234567", false},
        {".out.json.tmp", false},       {".out.json.tmpabc", false},   {"out.json.tmp12", false},
        {".out.json.tmp12.bak", false}, {".autre.tmp12", false},       {".out.json", false},
    };
    for (const CaseRow& c : cas) EXPECT_EQ(is_temporary_name_for(c.name, "out.json"), c.temporaire) << c.name;
}

TEST(FileIo, WritesThroughSymbolicLinks) {
    testing::TempDir dir;
    write_file_atomic(dir / "vrai.txt", "ancien");
    fs::create_symlink("vrai.txt", dir / "lien.txt");
    fs::create_symlink(dir / "lien.txt", dir / "lien2.txt");

    write_file_atomic(dir / "lien2.txt", "nouveau");
    EXPECT_TRUE(fs::is_symlink(dir / "lien.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "lien2.txt"));
    EXPECT_EQ(read_file(dir / "vrai.txt"), "nouveau");

    // A link to a file not there yet creates the file it names.
    fs::create_symlink("plus_tard.txt", dir / "pendant.txt");
    write_file_atomic(dir / "pendant.txt", "cree");
    EXPECT_TRUE(fs::is_symlink(dir / "pendant.txt"));
    EXPECT_EQ(read_file(dir / "plus_tard.txt"), "cree");

    // A loop of links is an error and writes nothing.
    fs::create_symlink("boucle_b", dir / "boucle_a");
    fs::create_symlink("boucle_a", dir / "boucle_b");
    EXPECT_THROW(write_file_atomic(dir / "boucle_a", "x"), FileError);
}

TEST(FileIo, ReplacedFileKeepsItsPermissions) {
    testing::TempDir dir;
    write_file_atomic(dir / "f", "1");
    fs::permissions(dir / "f", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    write_file_atomic(dir / "f", "2");
    EXPECT_EQ(fs::status(dir / "f").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(read_file(dir / "f"), "2");
}

// Temporaries a dead writer left are removed when the same target is written again; one a live
// writer holds (locked) and names that are not ours stay.
TEST(FileIo, StaleTemporariesOfTheTargetAreRemoved) {
    testing::TempDir dir;
    write_file_atomic(dir / ".out.json.tmp4242", "reste d'un écrivain mort");
    write_file_atomic(dir / ".out.json.tmp77", "reste");
    write_file_atomic(dir / ".out.json.tmpabc", "pas à nous");
    write_file_atomic(dir / ".autre.json.tmp12", "autre cible");
    const int tenu = ::open((dir / ".out.json.tmp5").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(tenu, 0);
    ASSERT_EQ(::flock(tenu, LOCK_EX), 0);

    write_file_atomic(dir / "out.json", "{}");
    EXPECT_EQ(read_file(dir / "out.json"), "{}");
    EXPECT_EQ(temporaires(dir.path(), "out.json"), std::vector<std::string>{".out.json.tmp5"});
    EXPECT_TRUE(fs::exists(dir / ".out.json.tmpabc"));
    EXPECT_TRUE(fs::exists(dir / ".autre.json.tmp12"));
    ::close(tenu);
}

// A writer killed at any moment leaves the target either old or new, never cut, and after the
// next write no temporary file of it remains.
TEST(FileIo, KilledWritersLeaveNoTemporaryBehind) {
    testing::TempDir dir;
    const fs::path target = dir / "gros.json";
    const std::string ancien(1 << 20, 'a');
    const std::string nouveau(12 << 20, 'n');
    write_file_atomic(target, ancien);
    std::mt19937 hasard(7);
    for (int essai = 0; essai < 12; ++essai) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (;;) write_file_atomic(target, nouveau);
        }
        ::usleep(std::uniform_int_distribution<int>(2'000, 40'000)(hasard));
        ::kill(pid, SIGKILL);
        int statut = 0;
        ::waitpid(pid, &statut, 0);
        const std::uintmax_t size = fs::file_size(target);
        EXPECT_TRUE(size == ancien.size() || size == nouveau.size()) << size;
    }
    write_file_atomic(target, "fin");
    EXPECT_EQ(read_file(target), "fin");
    EXPECT_TRUE(temporaires(dir.path(), "gros.json").empty());
}

// Opening a FIFO for reading would wait for a writer: it is refused at once (a wait would hang
// this test).
TEST(FileIo, ReadingAFifoIsRefusedWithoutWaiting) {
    testing::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "tube").c_str(), 0600), 0);
    EXPECT_THROW(read_file(dir / "tube"), FileError);
    EXPECT_THROW(RegularFile{dir / "tube"}, FileError);
    EXPECT_THROW(read_file(dir.path()), FileError);
}

TEST(FileIo, ReadLimitsAndMissingFiles) {
    testing::TempDir dir;
    write_file_atomic(dir / "f", "0123456789");
    EXPECT_EQ(read_file(dir / "f"), "0123456789");
    EXPECT_THROW(read_file(dir / "f", 9), FileError);
    EXPECT_THROW(read_file(dir / "absent"), FileError);
    try {
        read_file(dir / "absent");
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), (dir / "absent").string());
    }
}

}  // namespace
}  // namespace kestrel
