#include "session/dialog_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "session/app_state.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

TEST(DialogFolders, StartWhereTheUsersFilesAre) {
    testing::TempDir dir;
    AppState app;
    app.home = dir.path() / "home";
    fs::create_directories(app.home / "Programmes");
    fs::create_directories(dir.path() / "elsewhere");
    const fs::path last = dir.path() / "elsewhere" / "old.nc";

    // No program folder in the machine: the last program's folder, else the home.
    EXPECT_EQ(program_dialog_folder(app, {}), app.home);
    EXPECT_EQ(program_dialog_folder(app, last), dir.path() / "elsewhere");
    // A relative program folder is taken in the home, not in the current directory.
    app.machine.Chemin_Iso = "Programmes";
    EXPECT_EQ(program_dialog_folder(app, last), app.home / "Programmes");
    // One that does not exist is passed over.
    app.machine.Chemin_Iso = "Absent";
    EXPECT_EQ(program_dialog_folder(app, last), dir.path() / "elsewhere");
    app.machine.Chemin_Iso = (dir.path() / "elsewhere").string();
    EXPECT_EQ(program_dialog_folder(app, {}), dir.path() / "elsewhere");

    // Workpieces: the home's Pieces folder when there is one.
    EXPECT_EQ(workpiece_dialog_folder(app, {}), dir.path() / "elsewhere");
    fs::create_directories(app.home / "Pieces");
    EXPECT_EQ(workpiece_dialog_folder(app, {}), app.home / "Pieces");

    // What the program writes goes beside the program being edited.
    app.program_file = app.home / "Programmes" / "poche.nc";
    EXPECT_EQ(beside_program(app, last, "Rapport.xml"), app.home / "Programmes" / "Rapport.xml");
    app.program_file.clear();
    EXPECT_EQ(beside_program(app, last, "Rapport.xml"), dir.path() / "elsewhere" / "Rapport.xml");
}

}  // namespace
}  // namespace kestrel
