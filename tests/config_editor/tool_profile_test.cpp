/*
 * Tests that a profile read from a DXF half-section is stored on the cutter or holder named by a
 * tree key. They also check that group keys, unlisted items, absent files and drawings without a
 * profile are refused and leave the cutter's profile as it was. The fixture writes the drawing
 * once into a temporary folder, and each test reads it from there.
 */
#include "config_editor/tool_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/file_io.h"
#include "support/temp_dir.h"
#include "toollib/bibliotheque_outils.h"

namespace kestrel {
namespace {

// Group codes and values separated by '|', one a line, as a DXF file holds them.
std::string dxf(std::string codes) {
    // Each '|' becomes a newline so a whole group-code stream fits on one readable line; the final
    // newline ends the last value.
    std::replace(codes.begin(), codes.end(), '|', '\n');
    return codes + "\n";
}

// A cylinder of radius 10, 40 long, with a 2 × 2 chamfer, drawn lying along X (upright (x, y) at
// (-y, x)) on layer 0, as a supplier's half-section usually comes.
const std::string kCylinder = dxf(
    "0|SECTION|2|ENTITIES|0|LINE|8|0|10|0|20|0|11|0|21|10|0|LINE|8|0|10|0|20|10|11|-38|21|10|0|LINE|8|0|10|-38|20|10|"
    "11|-40|21|8|0|LINE|8|0|10|-40|20|8|11|-40|21|0|0|ENDSEC|0|EOF");

struct ToolProfileTest : ::testing::Test {
    ToolProfileTest() {
        ctx.catalogue = Charger_Catalogue(kLanguageFrench);
        // The cutter and holder are read back as Cutters[1] and Holders[1], so slot 0 is already
        // taken before these are added.
        lib.Cutters.emplace_back().Ident = "Fraise de forme";
        lib.Liste_LIB_TOOL.push_back(1);
        lib.Holders.emplace_back().Ident = "Rallonge";
        lib.Liste_LIB_CMP.push_back(1);
        write_file_atomic(dir.path() / "cylindre.dxf", kCylinder);
    }
    testing::TempDir dir;
    Context ctx;
    Bibliotheque_Outils lib;
};

TEST_F(ToolProfileTest, TheDrawingsProfileGoesToTheCutterOrTheHolder) {
    std::size_t points = 0;
    // The points count is the drawing's vertices, 5, while the stored profile below holds 6
    // entries because its first entry comes before them.
    const EditOutcome r = define_profile_from_file(ctx, lib, "Outil_1", dir.path() / "cylindre.dxf", &points);
    ASSERT_TRUE(r.accepted) << r.message;
    EXPECT_EQ(points, 5u);
    const std::vector<Point_Profil>& p = lib.Cutters[1].Profil;
    ASSERT_EQ(p.size(), 6u);
    // Upright (x, y) is the lying point's (Y, -X): the drawing's (-38, 10) becomes (10, 38) and
    // (-40, 8) becomes (8, 40).
    const double expected[5][2] = {{0, 0}, {10, 0}, {10, 38}, {8, 40}, {0, 40}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(p[i + 1].X, expected[i][0], 1e-4);
        EXPECT_NEAR(p[i + 1].Y, expected[i][1], 1e-4);
    }
    // One entry is the size a profile has before any import, the same as the cutter's in the
    // refusal test.
    EXPECT_EQ(lib.Holders[1].Profil.size(), 1u);  // the holder is untouched

    ASSERT_TRUE(define_profile_from_file(ctx, lib, "Comp_1", dir.path() / "cylindre.dxf").accepted);
    EXPECT_EQ(lib.Holders[1].Profil.size(), 6u);
}

TEST_F(ToolProfileTest, RefusedWithoutAnItemAFileOrAProfile) {
    write_file_atomic(dir.path() / "axe.dxf",
                      dxf("0|SECTION|2|ENTITIES|0|LINE|8|0|10|5|20|0|11|-45|21|0|0|ENDSEC|0|EOF"));
    struct Case {
        const char* name;
        const char* key;
        const char* file;
        bool says_why;
    };
    const Case cases[] = {
        {"a group node", "LIB_TOOL", "cylindre.dxf", false},
        {"a cutter that is not listed", "Outil_7", "cylindre.dxf", false},
        {"a file that is not there", "Outil_1", "absent.dxf", true},
        {"a drawing with no profile", "Outil_1", "axe.dxf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditOutcome r = define_profile_from_file(ctx, lib, c.key, dir.path() / c.file);
        EXPECT_FALSE(r.accepted);
        // The group node and an unlisted cutter are refused with no message, while a missing file
        // or an empty drawing explains itself.
        EXPECT_EQ(!r.message.empty(), c.says_why) << r.message;
        EXPECT_EQ(lib.Cutters[1].Profil.size(), 1u);
    }
}

}  // namespace
}  // namespace kestrel
