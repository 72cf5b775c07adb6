// The tool page's operations on a small library: the tree and the selection its nodes make,
// removing, copying and pasting into places, adding, renaming, changing the unit, clearing,
// importing, and the detail's numbers typed as expressions.

#include "config_editor/edit_tools.h"

#include <gtest/gtest.h>

#include <string>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/file_io.h"
#include "machine/definition_machine.h"
#include "nc/variables.h"
#include "support/stl_fixtures.h"
#include "support/temp_dir.h"
#include "toollib/bibliotheque_outils.h"
#include "toollib/ecriture_xml.h"

namespace kestrel {
namespace {

// The fixture builds three end mills F1 to F3, two holders and two assemblies A1 and A2 that each
// use cutter 1. It also adds four empty places numbered 1 to 4, with slot 0 of Tsets left unused,
// and the machine's tool count matches the place count.
class EditToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.catalogue = Charger_Catalogue(1036);
        for (const char* name : {"F1", "F2", "F3"}) {
            Cutter c;
            c.Ident = name;
            c.Numero_Type = 2;
            c.Type = "ENDCUTTER";
            c.Unit = "MM";
            c.Diameter = 10;
            c.Length = 50;
            lib.Cutters.push_back(c);
            // The list entry is the cutter's position in Cutters; the other tests read these as 1,
            // 2 and 3, so an entry already sits at index 0.
            lib.Liste_LIB_TOOL.push_back(static_cast<std::int16_t>(lib.Cutters.size() - 1));
        }
        Holder cone;
        cone.Ident = "Cone";
        cone.Numero_Type = 1;
        cone.Type = "BASICHOLDER";
        cone.Length = 60;
        lib.Holders.push_back(cone);
        // Holders are listed by index too: the cone at 1 and the collet at 2.
        lib.Liste_LIB_CMP.push_back(1);
        Holder collet = cone;
        collet.Ident = "Pince";
        collet.Numero_Type = 3;
        lib.Holders.push_back(collet);
        lib.Liste_LIB_CMP.push_back(2);
        for (const char* name : {"A1", "A2"}) {
            Tool t;
            t.Ident = name;
            t.Cutter = 1;
            t.Composants = {2, 1};
            t.Length = 170;
            t.LengthToolHolder = 120;
            t.LengthOuput = 50;
            t.NumType = 2;
            lib.Tools.push_back(t);
        }
        lib.NB_Tset = 4;
        lib.Tsets.resize(5);
        for (int i = 1; i <= 4; ++i) lib.Tsets[static_cast<std::size_t>(i)].Number = static_cast<std::int16_t>(i);
        machine.NB_outil = 4;
    }

    // The tree is rebuilt on each call, so keys and labels reflect the library after every edit.
    std::vector<std::string> keys() {
        std::vector<std::string> k;
        for (const ToolTreeNode& n : Remplir_Arbre_Outils(ctx, lib)) k.push_back(n.key);
        return k;
    }
    std::string label(const std::string& key) {
        for (const ToolTreeNode& n : Remplir_Arbre_Outils(ctx, lib))
            if (n.key == key) return n.label;
        // This sentinel lets a test tell a missing node from an empty label.
        return "<none>";
    }

    Context ctx;
    Bibliotheque_Outils lib;
    Definition_Machine machine;
    ToolEditorState state;
    NcVariables variables;
};

TEST_F(EditToolsTest, TheTreeListsGroupsItemsAssembliesAndPlaces) {
    EXPECT_EQ(
        keys(),
        (std::vector<std::string>{
            "LIB",         "LIB_CMP",           "Comp_1",      "Comp_2",      "LIB_TOOL",    "Outil_1",     "Outil_2",
            "Outil_3",     "LIB_ASSEMBLY_TOOL", "Assm_1",      "CmpAssm_1_2", "CmpAssm_1_1", "CmpAssm_1_0", "Assm_2",
            "CmpAssm_2_2", "CmpAssm_2_1",       "CmpAssm_2_0", "LIB_TSET",    "Tset_1",      "Tset_2",      "Tset_3",
            "Tset_4"}));
    // The group label carries the count of listed cutters, 3.
    EXPECT_EQ(label("LIB_TOOL"), " Outil(s) :3");
    EXPECT_EQ(label("CmpAssm_1_2"), "Cone");
    EXPECT_EQ(label("CmpAssm_1_0"), "F1");
    EXPECT_EQ(label("Tset_2"), "(2) Emplacement vide");
    // Empty places (all four here) are marked to be shown quieter than the tools; a filled one is not.
    for (const ToolTreeNode& n : Remplir_Arbre_Outils(ctx, lib))
        EXPECT_EQ(n.empty_place, n.key.starts_with("Tset_")) << n.key;
    // Any nonzero NumTyp counts as filled; it is set back so later checks see the place empty
    // again.
    lib.Tsets[3].NumTyp = 1;
    for (const ToolTreeNode& n : Remplir_Arbre_Outils(ctx, lib))
        if (n.key == "Tset_3") EXPECT_FALSE(n.empty_place);
    lib.Tsets[3].NumTyp = 0;

    // Selecting a component sets the current holder from the key's last number, 2. Selecting the
    // _0 node, the cutter, clears the holder and takes the assembly's Cutter, 1. Selecting the
    // assembly itself clears the cutter.
    select_tool_node(lib, state, "CmpAssm_2_1");
    EXPECT_EQ(lib.Holder_Courant, 2);
    select_tool_node(lib, state, "CmpAssm_2_0");
    EXPECT_EQ(lib.Holder_Courant, 0);
    EXPECT_EQ(lib.Cutter_Courant, 1);
    select_tool_node(lib, state, "Assm_2");
    EXPECT_EQ(lib.Tool_Courant, 2);
    EXPECT_EQ(lib.Cutter_Courant, 0);
    // Multi-digit numbers parse, and a suffix that is not a number gives -1.
    EXPECT_EQ(parse_tool_key("CmpAssm_12_3").assembly, 12);
    EXPECT_EQ(parse_tool_key("Outil_x").number, -1);
}

TEST_F(EditToolsTest, RemovingTheSecondCutterEntryKeepsItsRecordUnwritten) {
    // Cutter 2 is first placed in place 1, so the removal can be seen to leave that reference
    // alone.
    ASSERT_TRUE(Copier_Article(state, 2, 2));
    ASSERT_TRUE(paste_into_place(lib, state, 1));
    EXPECT_EQ(Supprimer_Article(lib, 2, 2), 0);
    EXPECT_EQ(lib.Liste_LIB_TOOL, (std::vector<std::int16_t>{1, 3}));
    EXPECT_EQ(label("Outil_2"), "F3");
    // The removed cutter's record stays in its slot marked -1, so F3 keeps index 3 and place 1's
    // Adresse of 2 still points at the marked record.
    EXPECT_EQ(lib.Cutters[2].Numero_Type, -1);
    EXPECT_EQ(lib.Tsets[1].Adresse, 2);
    // The place still names it; the cutter itself is written no more.
    const std::string text = library_text(lib, true, "");
    EXPECT_NE(text.find("F3"), std::string::npos);
    std::size_t f2 = 0;
    for (std::size_t at = text.find("F2"); at != std::string::npos; at = text.find("F2", at + 1)) ++f2;
    EXPECT_EQ(f2, 1u);
    // An entry that is not in the list returns -1.
    EXPECT_EQ(Supprimer_Article(lib, 9, 1), -1);
}

TEST_F(EditToolsTest, PastingPlacesAReferenceAndEmptiesTheClipboard) {
    EXPECT_FALSE(paste_into_place(lib, state, 3));  // empty clipboard
    Copier_Article(state, 1, 1);
    EXPECT_FALSE(paste_into_place(lib, state, 3));  // a holder is not placed
    // Entry 0 is refused by the copy.
    EXPECT_EQ(Copier_Article(state, 2, 0), 0);
    Copier_Article(state, 2, 3);
    ASSERT_TRUE(paste_into_place(lib, state, 3));
    EXPECT_EQ(label("Tset_3"), "(3) F3");
    // Pasting writes the place number onto the cutter and clears the clipboard, so the paste that
    // follows finds nothing to place.
    EXPECT_EQ(lib.Cutters[3].Number, 3);
    EXPECT_EQ(state.clipboard_kind, 0);
    EXPECT_FALSE(paste_into_place(lib, state, 2));
    // A reference: the item's later type shows through the place when it is selected.
    lib.Cutters[3].Numero_Type = 7;
    select_tool_node(lib, state, "Tset_3");
    EXPECT_EQ(state.Place_Courante, 3);
    EXPECT_EQ(lib.Cutter_Courant, 3);
    EXPECT_EQ(lib.Tsets[3].NumTyp, 7);
    // Renaming the place stores the name without its number.
    rename_tool_node(lib, state, "Tset_3", "(3)   Fraise neuve");
    EXPECT_EQ(lib.Tsets[3].Ident, "Fraise neuve");
}

TEST_F(EditToolsTest, RemovingAnAssemblyRenumbersThePlacesThatHoldOnes) {
    // Assemblies 1 and 2 go into places 1 and 2 before assembly 1 is removed.
    Copier_Article(state, 3, 1);
    paste_into_place(lib, state, 1);
    Copier_Article(state, 3, 2);
    paste_into_place(lib, state, 2);
    lib.Tool_Courant = 2;
    Supprimer_Article(lib, 3, 1);
    // Unlike cutters, a removed assembly is erased: A2 shifts down to index 1, place 2's address
    // drops from 2 to 1, and the current assembly follows from 2 to 1.
    EXPECT_EQ(item_count(lib.Tools), 1);
    EXPECT_EQ(lib.Tools[1].Ident, "A2");
    EXPECT_EQ(lib.Tsets[1].NumTyp, 0);  // it held the removed one
    EXPECT_EQ(lib.Tsets[2].Adresse, 1);
    EXPECT_EQ(lib.Tool_Courant, 1);
}

TEST_F(EditToolsTest, AddingCuttersHoldersAndPlaces) {
    // A cutter added under the cutter group is a sphere cutter with its own defaults, appended to
    // the list as the last cutter.
    ASSERT_TRUE(add_tool_item(lib, machine, "LIB_TOOL"));
    const Cutter& c = lib.Cutters.back();
    EXPECT_EQ(c.Type, "SPHERECUTTER");
    EXPECT_EQ(c.Length, 100);
    EXPECT_EQ(c.EdgeNr, 2);
    EXPECT_EQ(lib.Liste_LIB_TOOL.back(), item_count(lib.Cutters));
    ASSERT_TRUE(add_tool_item(lib, machine, "Comp_1"));
    EXPECT_EQ(lib.Holders.back().Type, "BASICHOLDER");
    // A new place is appended as number 5 wherever it was asked for, and the machine's tool count
    // and magazine axis limit follow it.
    ASSERT_TRUE(add_tool_item(lib, machine, "Tset_2"));
    EXPECT_EQ(lib.NB_Tset, 5);
    EXPECT_EQ(machine.NB_outil, 5);
    EXPECT_EQ(machine.Magasin.Maxi_axe, 5.0f);
    EXPECT_EQ(label("Tset_5"), "(5) Emplacement vide");
    // Nothing is added from an assembly node.
    EXPECT_FALSE(add_tool_item(lib, machine, "Assm_1"));
}

TEST_F(EditToolsTest, NumbersAreExpressionsAndInchItemsConvert) {
    select_tool_node(lib, state, "Outil_1");
    DetailEdit e = set_tool_field(ctx, variables, lib, state, ToolField::Diameter, "2*5");
    EXPECT_TRUE(e.accepted);
    EXPECT_EQ(e.shown, "10");
    EXPECT_EQ(lib.Cutters[1].Diameter, 10.0f);
    // Switching the unit relabels the cutter without rescaling what is stored.
    change_unit(lib);
    EXPECT_EQ(lib.Cutters[1].Unit, "IN");
    EXPECT_EQ(lib.Cutters[1].Diameter, 10.0f);  // no stored value changes
    // 10 mm shown in inches is 10 / 25.4 = 0.3937, rounded to three decimals.
    EXPECT_EQ(detail_text(lib, ToolField::Diameter, lib.Cutters[1].Diameter), "0.394");
    e = set_tool_field(ctx, variables, lib, state, ToolField::Diameter, "2*5");
    EXPECT_EQ(e.shown, "10");
    // In inches the typed 10 is stored as 10 × 25.4 = 254, and the echo stays as typed; angles
    // such as the point angle are not converted.
    EXPECT_FLOAT_EQ(lib.Cutters[1].Diameter, 254.0f);
    EXPECT_EQ(detail_text(lib, ToolField::PointAng, 118), "118");

    // A text that does not evaluate changes nothing and says why.
    e = set_tool_field(ctx, variables, lib, state, ToolField::Diameter, "2*(3");
    EXPECT_FALSE(e.accepted);
    EXPECT_FALSE(e.message.empty());
    EXPECT_FLOAT_EQ(lib.Cutters[1].Diameter, 254.0f);

    // An assembly's length is its own (in its cutter's unit); its cutter then stands out by the rest.
    change_unit(lib);
    select_tool_node(lib, state, "Assm_1");
    set_tool_field(ctx, variables, lib, state, ToolField::Length, "200");
    EXPECT_EQ(lib.Tools[1].Length, 200.0f);
    // The output length is the new length minus the holder length: 200 - 120 = 80.
    EXPECT_EQ(lib.Tools[1].LengthOuput, 80.0);
    // A place takes its setting length as typed.
    select_tool_node(lib, state, "Tset_4");
    set_tool_field(ctx, variables, lib, state, ToolField::SettingLen, "12.5");
    EXPECT_EQ(lib.Tsets[4].SettingLen, 12.5f);
}

TEST_F(EditToolsTest, ClearingAndImporting) {
    testing::TempDir dir;
    // A 3D cutter from an STL file; an empty one is refused.
    write_file_atomic(dir / "vide.stl", "solid v\nendsolid v\n");
    // An STL with no facets is refused, and no cutter is added.
    EXPECT_FALSE(import_stl3d(ctx, lib, "Outil_1", dir / "vide.stl").accepted);
    EXPECT_EQ(item_count(lib.Cutters), 3);
    write_file_atomic(dir / "Palpeur.stl", testing::stl_ascii(testing::cube()));
    ASSERT_TRUE(import_stl3d(ctx, lib, "Outil_1", dir / "Palpeur.stl").accepted);
    // The imported cutter is appended and named after the file without its extension; a cube gives
    // 12 triangles.
    EXPECT_EQ(lib.Cutters.back().Type, "3DCUTTER");
    EXPECT_EQ(lib.Cutters.back().Ident, "Palpeur");
    EXPECT_EQ(lib.Cutters.back().Solide.NbFacettes, 12);

    // A library written, cleared, and imported back.
    write_file_atomic(dir / "Tool.xml", library_text(lib, true, ""));
    clear_library(lib, state);
    // Clearing leaves only the group nodes.
    EXPECT_EQ(keys(), (std::vector<std::string>{"LIB", "LIB_CMP", "LIB_TOOL", "LIB_ASSEMBLY_TOOL", "LIB_TSET"}));
    std::string message;
    EXPECT_GT(import_library_xml(ctx, lib, dir / "Tool.xml", &message), 0);
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(item_count(lib.Tools), 2);
    write_file_atomic(dir / "autre.xml", "<racine/>\n");
    // An unrecognised XML root returns -1 with a message and leaves the library that was loaded
    // before.
    EXPECT_EQ(import_library_xml(ctx, lib, dir / "autre.xml", &message), -1);
    EXPECT_EQ(message, "Format XML inconnu");
    EXPECT_EQ(item_count(lib.Tools), 2);
}

}  // namespace
}  // namespace kestrel
