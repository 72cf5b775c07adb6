// Connection types and tool assemblies: the connection list file, setting a coupling from it, the
// coupling rule, the assembly search on small libraries (a table of libraries and the assemblies
// each must give), marking and accepting candidates, freeing an assembly's items, and the bounds
// that keep a library of holders that all fit one another from running away.

#include "toollib/assemblies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/context.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

// A coupling that joins only by shape: it fits a FORM of the same name and carries no shank range.
Couplage form(const std::string& name) { return {"FORM", name, 0, 0, 0}; }
// A clamping coupling. mini and maxi bound the shank diameters it accepts, after the rounding
// shown in the Coupling test.
Couplage clamp(const std::string& name, float mini, float maxi) { return {"CLAMP", name, 0, mini, maxi}; }

// Couplage_Haut is the holder's upper side; Couplage_Bas is the side that a cutter or another
// holder goes into.
Holder holder(const std::string& ident, std::int16_t kind, float length, Couplage upper, Couplage lower) {
    Holder h;
    h.Ident = ident;
    h.Numero_Type = kind;
    h.Length = length;
    h.Couplage_Haut = std::move(upper);
    h.Couplage_Bas = std::move(lower);
    return h;
}

// Every cutter here is of type 2. With the default empty upper coupling it is held by its shank in
// a clamping holder; a FORM upper coupling seats it on a holder of that form.
Cutter cutter(const std::string& ident, float length, float shank, Couplage upper = {}) {
    Cutter c;
    c.Ident = ident;
    c.Length = length;
    c.ShankDiam = shank;
    c.Numero_Type = 2;
    c.Couplage_Haut = std::move(upper);
    return c;
}

// A library of one cutter and standalone holders.
Bibliotheque_Outils library(const Cutter& x, const std::vector<Holder>& holders) {
    Bibliotheque_Outils lib;
    lib.Cutters.push_back(x);
    // The cutter pushed becomes number 1, the number that Liste_LIB_TOOL, Cutter_Courant and the
    // searches below use for it.
    lib.Liste_LIB_TOOL.push_back(1);
    for (const Holder& h : holders) {
        lib.Holders.push_back(h);
        // Each holder goes on the standalone list by its own index, which is Holders.size() - 1
        // just after the push.
        lib.Liste_LIB_CMP.push_back(static_cast<std::int16_t>(lib.Holders.size() - 1));
    }
    lib.Cutter_Courant = 1;
    return lib;
}

// The idents of the candidates, in the order the search gives them, for comparison as a whole with
// each row's expected list.
std::vector<std::string> idents(const AssemblySearchResult& r) {
    std::vector<std::string> v;
    for (const AssemblyCandidate& c : r.candidates) v.push_back(c.tool.Ident);
    return v;
}

// Holder kinds, as these tests pass them in Numero_Type.
constexpr std::int16_t kCone = 1, kExtension = 2, kCollet = 3;

TEST(Connections, TheListFileGivesGenreUsesAndRange) {
    Liste_Connexions list;
    // The text mixes CRLF and LF line ends, leading tabs and spaces, a padded name and an XML
    // comment that holds a Connexion, which must not be read.
    read_connections_text(
        list,
        "<?xml version=\"1.0\"?>\r\n<!-- <Connexion>9,COMMENT,1,1</Connexion> -->\r\n<ListeConnexions>\r\n"
        "\t<Connexion>1,SK40,1,44.45</Connexion>\r\n"
        "   <Connexion>2, ER32 ,4,32,3,20</Connexion>\n"
        "<Connexion>1,Weldon 20,XX__X_X,20,5,6</Connexion>\n"
        "<Connexion>1,SK40,2,40</Connexion>\n"
        "<Connexion></Connexion>\n</ListeConnexions>\n");
    ASSERT_EQ(item_count(list.Connexions), 5);
    // " ER32 " is found as ER32, so names are trimmed. The fields read as genre, name, usages,
    // diameter, then the clamping range.
    const Connexion er32 = Chercher_Connexion(list, "ER32");
    EXPECT_EQ(er32.Genre, 2);
    EXPECT_EQ(er32.Diametre, 32);
    EXPECT_EQ(er32.Diam_Mini, 3);
    EXPECT_EQ(er32.Diam_Maxi, 20);
    // "4": the lower sides of cones, collet holders and extensions.
    EXPECT_EQ(er32.usages, (std::array<bool, 8>{false, false, true, false, true, false, true, false}));
    const Connexion weldon = Chercher_Connexion(list, "Weldon 20");
    // A usage string marks one usage for each character other than '_': "XX__X_X" sets entries 1,
    // 2, 5 and 7, and entry 0 stays false.
    EXPECT_EQ(weldon.usages, (std::array<bool, 8>{false, true, true, false, false, true, false, true}));
    EXPECT_EQ(weldon.Diam_Mini, 0);  // a range only for clamping
    // The last of two of the same name.
    EXPECT_EQ(Chercher_Connexion(list, "SK40").Diametre, 40);
    // Lookup is case-sensitive, and an unknown name gives a Connexion whose Genre is 0.
    EXPECT_EQ(Chercher_Connexion(list, "sk40").Genre, 0);
    EXPECT_EQ(Chercher_Connexion(list, "COMMENT").Genre, 0);

    testing::TempDir dir;
    // A missing file returns 1 and leaves the list empty; an empty path returns 1 as well.
    EXPECT_EQ(Lire_Connexions(list, dir / "absent.xml"), 1);
    EXPECT_EQ(item_count(list.Connexions), 0);
    EXPECT_EQ(Lire_Connexions(list, ""), 1);
}

TEST(Connections, ACouplingTakesAKnownConnectionOrTheTextTyped) {
    Liste_Connexions list;
    read_connections_text(list, "<Connexion>2,ER32,4,32,3,20</Connexion>\n<Connexion>1,HSK-A63,1,63</Connexion>\n");
    Couplage c{"FORM", "Old", 5, 1, 2};
    // A known name sets the type to CLAMP for genre 2 and copies the connection's diameter and
    // range over the old values.
    Affecter_Couplage(list, c, "ER32");
    EXPECT_EQ(c.Type, "CLAMP");
    EXPECT_EQ(c.Name, "ER32");
    EXPECT_EQ(c.Diameter, 32);
    EXPECT_EQ(c.MaxDiam, 20);
    Affecter_Couplage(list, c, "Maison 12");  // unknown: the name only
    EXPECT_EQ(c.Type, "CLAMP");
    EXPECT_EQ(c.Name, "Maison 12");
    EXPECT_EQ(c.Diameter, 32);
    Affecter_Couplage(list, c, "");  // empty: no type
    EXPECT_EQ(c.Type, "");
    EXPECT_EQ(c.Name, "Maison 12");
}

TEST(Coupling, FormByNameClampByShankWithinTheRange) {
    struct Row {
        const char* name;
        Couplage upper;
        Holder h;
        bool from_cutter;
        float shank;
        bool fits;
    };
    const Holder collet_12_16 = holder("PP", kCollet, 90, form("W20"), clamp("ER25", 12, 16));
    const Holder collet_13_16 = holder("PP", kCollet, 90, form("W20"), clamp("ER25", 13, 16));
    const Holder extension = holder("R", kExtension, 80, form("W20"), form("W20"));
    // The shank is rounded to the nearest whole millimetre, halves to even, before the range
    // check. So 12.4 → 12 fits 12..16 but not 13..16, and 16.5 → 16 and 11.5 → 12 both fit 12..16.
    const Row rows[] = {
        {"shank 12.4 in 12..16", {}, collet_12_16, true, 12.4f, true},
        {"shank 12.4 not in 13..16", {}, collet_13_16, true, 12.4f, false},
        {"shank 16.5 rounds to 16 (even)", {}, collet_12_16, true, 16.5f, true},
        {"shank 11.5 rounds to 12 (even)", {}, collet_12_16, true, 11.5f, true},
        {"a clamping cutter is not clamped", clamp("X", 0, 0), collet_12_16, true, 14, false},
        {"clamping only from the cutter", {}, collet_12_16, false, 14, false},
        {"form of the same name", form("W20"), extension, false, 0, true},
        {"form of another name", form("W16"), extension, false, 0, false},
        {"form needs form below", form("ER25"), collet_12_16, false, 0, false},
        {"nothing below a free holder", {}, extension, true, 20, false},
    };
    // Accoupler takes the upper coupling of what goes in, the holder, whether the part going in is
    // the cutter itself, and its shank.
    for (const Row& r : rows) EXPECT_EQ(Accoupler(r.upper, r.h, r.from_cutter, r.shank), r.fits) << r.name;
}

TEST(AssemblySearch, SmallLibrariesGiveTheirAssemblies) {
    const Holder cone_er = holder("Cone ER25", kCone, 65, form("HSK"), clamp("ER25", 1, 16));
    const Holder cone_w20 = holder("Cone W20", kCone, 63, form("HSK"), form("W20"));
    const Holder cone_sk = holder("Cone SK", kCone, 70, form("SK40"), clamp("ER32", 2, 20));
    const Holder collet = holder("Pince ER16", kCollet, 90, form("W20"), clamp("ER16", 1, 10));
    const Holder ext = holder("Rallonge", kExtension, 80, form("W20"), form("W20"));
    struct Row {
        const char* name;
        Cutter x;
        std::vector<Holder> holders;
        AssemblySearch search;
        std::vector<std::string> expected;
    };
    // Lengths add up along the chain: 45 + 65 = 110, and 44.5 rounds to 44 for 109. The collet
    // chain gives 45 + 90 + 63 = 198, and each extension adds 80. An ident is the cutter's ident,
    // then L- and that sum, then the cone in parentheses.
    const Row rows[] = {
        {"one cone by clamping", cutter("F8", 45, 8), {cone_er}, {}, {"F8 L-110 (Cone ER25)"}},
        {"lengths to the nearest integer (halves to even), then summed",
         cutter("F8", 44.5f, 8),
         {cone_er},
         {},
         {"F8 L-109 (Cone ER25)"}},
        {"shank beyond every range", cutter("F20", 45, 20), {cone_er, collet}, {}, {}},
        {"collet under a cone, then extensions",
         cutter("F8", 45, 8),
         {cone_w20, collet, ext},
         {4, 0, "", 30},
         {"F8 L-198 (Cone W20)", "F8 L-278 (Cone W20)", "F8 L-358 (Cone W20)"}},
        {"level 2 stops before the extensions",
         cutter("F8", 45, 8),
         {cone_w20, collet, ext},
         {2, 0, "", 30},
         {"F8 L-198 (Cone W20)"}},
        {"minimum length 100 drops 95",
         cutter("F60", 60, 8),
         {holder("C35", kCone, 35, form("HSK"), clamp("E", 1, 16))},
         {3, 100, "", 30},
         {}},
        {"the spindle's cone only",
         cutter("F8", 45, 8),
         {cone_er, cone_sk},
         {3, 0, "SK40", 30},
         {"F8 L-115 (Cone SK)"}},
        {"a form cutter on its holder",
         cutter("FW", 50, 20, form("W20")),
         {cone_w20, ext},
         {3, 0, "", 30},
         {"FW L-113 (Cone W20)", "FW L-193 (Cone W20)"}},
    };
    // The search fields are the level, the minimum length, the spindle cone to match and the
    // display limit. Each row searches for cutter 1 of its own library.
    for (const Row& r : rows) {
        Context ctx;
        const Bibliotheque_Outils lib = library(r.x, r.holders);
        // A minimum length of 100 rejects 60 + 35 = 95. Spindle cone SK40 keeps only the cone
        // whose upper side is SK40: 45 + 70 = 115. The form cutter seats directly on Cone W20 for
        // 50 + 63 = 113, or through one extension for 193.
        EXPECT_EQ(idents(Detecter_Assemblages(ctx, lib, 1, r.search)), r.expected) << r.name;
    }
}

TEST(AssemblySearch, ACandidateIsAToolOfTheCutterAndItsChain) {
    Context ctx;
    Cutter x = cutter("F8", 45, 8);
    // These cutter fields are set only so that their copies can be checked on the candidate tool.
    x.Remark = "boule";
    x.UseableLen = 30;
    x.CutMat = "HSS";
    x.Params.push_back(Param{"ALU", "ROUGH", 0.05, 200});
    const Bibliotheque_Outils lib = library(x, {holder("Cone W20", kCone, 63, form("HSK"), form("W20")),
                                                holder("Pince", kCollet, 90, form("W20"), clamp("ER16", 1, 10))});
    const AssemblySearchResult r = Detecter_Assemblages(ctx, lib, 1, {});
    ASSERT_EQ(r.candidates.size(), 1u);
    const Tool& t = r.candidates[0].tool;
    EXPECT_EQ(t.Cutter, 1);
    EXPECT_EQ(t.Composants, (std::vector<std::int16_t>{2, 1}));  // cutter side first
    // Length is the whole chain, 45 + 90 + 63 = 198. LengthToolHolder counts the holders alone, 90
    // + 63 = 153, and LengthOuput is the cutter's 45.
    EXPECT_EQ(t.Length, 198);
    EXPECT_EQ(t.LengthToolHolder, 153);
    EXPECT_EQ(t.LengthOuput, 45);
    EXPECT_EQ(t.Remark, "boule");
    EXPECT_EQ(t.UseableLen, 30);
    EXPECT_EQ(t.Cutmat, "HSS");
    EXPECT_EQ(t.NumType, 2);
    EXPECT_EQ(item_count(t.Params), 1);
    // A candidate carries number 0 and, since no tool of the library matches it, is not present.
    EXPECT_EQ(t.Number, 0);
    EXPECT_FALSE(r.candidates[0].present);
    EXPECT_TRUE(r.stopped.empty());
}

TEST(AssemblySearch, PresentCandidatesAreMarkedAndAcceptedOnce) {
    Context ctx;
    Bibliotheque_Outils lib =
        library(cutter("F8", 45, 8), {holder("Cone A", kCone, 65, form("HSK"), clamp("E", 1, 16)),
                                      holder("Cone B", kCone, 70, form("HSK"), clamp("E", 1, 16))});
    // The library holds F8 on a copy of cone B already (another item of the same Ident).
    lib.Holders.push_back(lib.Holders[2]);
    Tool existing;
    existing.Cutter = 1;
    existing.Composants = {3};
    lib.Tools.push_back(existing);
    // Cone B's candidate is present because an existing tool puts the same cutter on a holder with
    // the same Ident, even though the holder item differs.
    AssemblySearchResult r = Detecter_Assemblages(ctx, lib, 1, {});
    ASSERT_EQ(r.candidates.size(), 2u);
    EXPECT_FALSE(r.candidates[0].present);
    EXPECT_TRUE(r.candidates[1].present);
    // accept_candidate numbers candidates from 1. The present one is refused; the first is
    // accepted once and then refused as present; and 3 is beyond the two candidates.
    EXPECT_FALSE(accept_candidate(lib, r.candidates, 2));
    EXPECT_TRUE(accept_candidate(lib, r.candidates, 1));
    EXPECT_FALSE(accept_candidate(lib, r.candidates, 1));
    EXPECT_FALSE(accept_candidate(lib, r.candidates, 3));
    // The accepted tool lands after the existing one, named from 45 + 65 = 110 and Cone A.
    ASSERT_EQ(item_count(lib.Tools), 2);
    EXPECT_EQ(lib.Tools[2].Ident, "F8 L-110 (Cone A)");
}

TEST(AssemblySearch, TheDisplayLimitStopsAtTheEndOfALevelAndHostileLibrariesAreBounded) {
    Context ctx;
    ctx.catalogue = Charger_Catalogue(1033);
    std::vector<Holder> cones;
    for (int i = 0; i < 40; ++i) cones.push_back(holder("C" + std::to_string(i), kCone, 60, form("HSK"), form("W20")));
    cones.push_back(holder("Pince", kCollet, 90, form("W20"), clamp("E", 1, 10)));
    AssemblySearch search{4, 0, "", 30};
    // Forty cones and one collet: level 2 makes 40 chains, more than the limit of 30. The level is
    // still kept whole before the search stops, and stopped is set.
    AssemblySearchResult r = Detecter_Assemblages(ctx, library(cutter("F8", 45, 8), cones), 1, search);
    // Level 1 gives nothing (the cones are not clamping); level 2 gives 40 > 30: stop there.
    EXPECT_EQ(r.candidates.size(), 40u);
    EXPECT_FALSE(r.stopped.empty());

    // 300 extensions that all fit one another, 300 cones: level 4 alone would be 27 million chains.
    std::vector<Holder> hostile = {holder("Pince", kCollet, 90, form("W20"), clamp("E", 1, 10))};
    for (int i = 0; i < 300; ++i)
        hostile.push_back(holder("R" + std::to_string(i), kExtension, 1, form("W20"), form("W20")));
    for (int i = 0; i < 300; ++i)
        hostile.push_back(holder("C" + std::to_string(i), kCone, 1, form("HSK"), form("W20")));
    // The display limit is lifted so that only the search's own cap, kMaxAssemblyCandidates, can
    // end this run.
    search.Limite_Affichage = 1000000;
    r = Detecter_Assemblages(ctx, library(cutter("F8", 45, 8), hostile), 1, search);
    EXPECT_LE(r.candidates.size(), kMaxAssemblyCandidates);
    EXPECT_FALSE(r.stopped.empty());
}

TEST(AssemblyPicking, NamesDecodeToPositionAndCandidate) {
    for (int position = 1; position <= 4; ++position)
        for (int k : {1, 49, 50, 99}) {
            // Every position 1..4 with candidates from 1 to 99 round-trips through the pick name.
            const auto [p, c] = decode_candidate_pick(candidate_pick_name(position, k));
            EXPECT_EQ(p, position);
            EXPECT_EQ(c, k);
        }
    // 100 and 7 are not pick names, and both decode to {0, 0}.
    EXPECT_EQ(decode_candidate_pick(100), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(decode_candidate_pick(7), (std::pair<int, int>{0, 0}));
}

TEST(FreeAssembly, ItemsOnlyInsideAnAssemblyBecomeStandalone) {
    Context ctx;
    Bibliotheque_Outils lib;
    Cutter inside = cutter("F8", 45, 8);
    // Dans_Assemblage 1 marks an item used inside an assembly. Only holder 2 starts on the
    // standalone holder list.
    inside.Dans_Assemblage = 1;
    lib.Cutters.push_back(inside);
    Holder in_a = holder("Cone A", kCone, 65, form("HSK"), clamp("E", 1, 16));
    in_a.Dans_Assemblage = 1;
    Holder twin = in_a;  // a standalone item of the same Ident
    twin.Dans_Assemblage = 0;
    Holder in_b = holder("Pince", kCollet, 90, form("W20"), clamp("E", 1, 10));
    in_b.Dans_Assemblage = 1;
    lib.Holders = {Holder{}, in_a, twin, in_b};
    lib.Liste_LIB_CMP = {2};
    Tool a;
    a.Cutter = 1;
    // The assembly is cutter 1 with holders 3 and 1, cutter side first.
    a.Composants = {3, 1};
    lib.Tools.push_back(a);
    // Tool_Courant 0 selects no assembly, so nothing is freed and the call returns false.
    EXPECT_FALSE(Liberer_Un_Assemblage(ctx, lib));  // no current assembly
    lib.Tool_Courant = 1;
    ASSERT_TRUE(Liberer_Un_Assemblage(ctx, lib));
    // Freeing clears the mark and adds the item to its standalone list: cutter 1 goes to the tool
    // list, and holder 3 goes after holder 2.
    EXPECT_EQ(lib.Cutters[1].Dans_Assemblage, 0);
    EXPECT_EQ(lib.Liste_LIB_TOOL, (std::vector<std::int16_t>{1}));
    EXPECT_EQ(lib.Holders[3].Dans_Assemblage, 0);
    EXPECT_EQ(lib.Holders[1].Dans_Assemblage, 1);  // its twin is standalone already
    EXPECT_EQ(lib.Liste_LIB_CMP, (std::vector<std::int16_t>{2, 3}));
    EXPECT_EQ(item_count(lib.Tools), 1);
}

}  // namespace
}  // namespace kestrel
