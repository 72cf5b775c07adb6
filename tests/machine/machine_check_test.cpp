/*
 * Tests the machine checker on machines built in code or read from an INI definition text. Each
 * machine goes through check_machine with the French catalogue, and the tests match substrings of
 * its finding texts, grouped by severity. The guide's example machines must give no Problem and no
 * Warning. analyse_chain must report which element carries each one. Each machine changed in one
 * field must give its expected finding, with every Problem listed before the first Warning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/ini_file.h"
#include "machine/machine_check.h"
#include "machine/machine_file.h"
#include "session/app_state.h"

namespace kestrel {
namespace {

// One element row for machine(): a type of 0 stands for a fixed element and associe feeds
// ElementAssocie.
struct E {
    const char* name;
    std::int16_t type;
    Vecteur3D origin;
    Vecteur3D vector;
    std::int16_t associe = 0;
};

// Element and Element_Principaux hold the index of the last element, not the count: five rows give
// 4. Every element gets limits of -1000 to 1000, and the collision table is sized from that last
// index. Each caller here passes at least one row.
Definition_Machine machine(const std::vector<E>& elements, int nb_axe, int fixed, int pilote) {
    Definition_Machine m;
    m.Element = static_cast<std::int16_t>(elements.size() - 1);
    m.Element_Principaux = m.Element;
    m.NB_axe = static_cast<std::int16_t>(nb_axe);
    m.Element_Fixe = static_cast<std::int16_t>(fixed);
    m.Element_Pilote = static_cast<std::int16_t>(pilote);
    m.Elements.assign(elements.size(), Element_Machine{});
    for (std::size_t i = 0; i < elements.size(); ++i) {
        Element_Machine& e = m.Elements[i];
        e.Nom = elements[i].name;
        // A type of 0 is stored as kAxisFixedAsRead, so that built machines hold fixed elements
        // the same way as machines read from a file.
        e.Type_axe = elements[i].type == 0 ? kAxisFixedAsRead : elements[i].type;
        e.Origine = elements[i].origin;
        e.Vecteur = elements[i].vector;
        e.ElementAssocie = elements[i].associe;
        e.Mini_axe = -1000;
        e.Maxi_axe = 1000;
    }
    // Sized after Element is set, because reset_size takes the last index.
    m.Table_Collision.reset_size(m.Element);
    return m;
}

// The example machines of docs/machines.md.
Definition_Machine table_mobile() {
    // Three linear axes, with fixed element 2 (Y) and driven element 4 (the spindle).
    return machine({{"Table", 0, {0, 0, 0}, {0, 0, 1}},
                    {"X", 2, {0, 0, -40}, {1, 0, 0}},
                    {"Y", 2, {0, 0, -200}, {0, 1, 0}},
                    {"Z", 2, {0, 300, 650}, {0, 0, 1}},
                    {"Broche", 0, {0, 0, -80}, {0, 0, 1}}},
                   3, 2, 4);
}
// Gantry: the table, element 0, is the fixed element.
Definition_Machine portique() {
    return machine({{"Table", 0, {0, 0, 0}, {0, 0, 1}},
                    {"X", 2, {0, 0, 0}, {1, 0, 0}},
                    {"Y", 2, {0, 0, 0}, {0, 1, 0}},
                    {"Z", 2, {0, 0, 600}, {0, 0, 1}},
                    {"Broche", 0, {0, 0, -100}, {0, 0, 1}}},
                   3, 0, 4);
}
// Rotary C and A sit between Z and the spindle, so five axes drive element 6.
Definition_Machine fork_head() {
    return machine({{"Table", 0, {0, 0, 0}, {0, 0, 1}},
                    {"X", 2, {0, 0, 0}, {1, 0, 0}},
                    {"Y", 2, {0, 0, 0}, {0, 1, 0}},
                    {"Z", 2, {0, 0, 700}, {0, 0, 1}},
                    {"C", 1, {0, 0, -50}, {0, 0, 1}},
                    {"A", 1, {0, 20, -150}, {1, 0, 0}},
                    {"Broche", 0, {0, -20, -180}, {0, 0, 1}}},
                   5, 0, 6);
}
// Rotary C and A come first, on the plateau. The fixed element is 2, so they stay on the part side
// of X, Y, Z.
Definition_Machine table_table() {
    return machine({{"Plateau", 0, {0, 0, 0}, {0, 0, 1}},
                    {"C", 1, {0, 0, 0}, {0, 0, 1}},
                    {"A", 1, {0, 15, -120}, {1, 0, 0}},
                    {"X", 2, {-250, -180, 0}, {1, 0, 0}},
                    {"Y", 2, {0, 0, 0}, {0, 1, 0}},
                    {"Z", 2, {0, 0, 520}, {0, 0, 1}},
                    {"Broche", 0, {0, 0, -90}, {0, 0, 1}}},
                   5, 2, 6);
}
// C is on the plateau and is fixed (1); B is between Z and the spindle.
Definition_Machine head_table() {
    return machine({{"Plateau", 0, {0, 0, 0}, {0, 0, 1}},
                    {"C", 1, {0, 0, 0}, {0, 0, 1}},
                    {"X", 2, {-300, 0, -50}, {1, 0, 0}},
                    {"Y", 2, {0, 0, 0}, {0, 1, 0}},
                    {"Z", 2, {0, 0, 600}, {0, 0, 1}},
                    {"B", 1, {0, 0, -160}, {0, 1, 0}},
                    {"Broche", 0, {0, 0, -140}, {0, 0, 1}}},
                   5, 1, 6);
}

// The chuck machine of the guide, as its definition file gives it.
constexpr const char* kMandrin = R"([Machine]
Nom=4 axes mandrin
Type=7
Element=8
NB_Axe=4
Element_Fixe=1
Element_Piloté=5
Element_Principaux=5
[Element0]
Nom=Mandrin
Type_axe=9
ElementAssocie=6
Vecteur_x=1
Mini_axe=0
Maxi_axe=60
[Element1]
Nom=A
Type_axe=1
Origine_X=-80
Vecteur_x=1
[Element2]
Nom=X
Type_axe=2
Vecteur_x=1
[Element3]
Nom=Y
Type_axe=2
Vecteur_y=1
[Element4]
Nom=Z
Type_axe=2
Origine_Z=400
Vecteur_z=1
[Element5]
Nom=Broche
Type_axe=0
Origine_Z=-100
Vecteur_z=1
[Element6]
Nom=Mors1
Type_axe=7
Origine_X=15
Vecteur_y=1
[Element7]
Nom=Mors2
Type_axe=7
Origine_X=15
Vecteur_y=-0.5
Vecteur_z=0.8660254037844386
[Element8]
Nom=Mors3
Type_axe=7
Origine_X=15
Vecteur_y=-0.5
Vecteur_z=-0.8660254037844386
)";

// Reads kMandrin through the real reader, so the check sees what the file parser produces. The app
// state and file settings are local and thrown away.
Definition_Machine chuck() {
    AppState app;
    Definition_Machine m;
    MachineFileSettings r;
    Lire_Definition_Machine(app, IniDocument::parse(kMandrin), "mandrin", m, r);
    return m;
}

// The check speaks the catalogue's language: the texts below are the French ones, whatever the
// locale the tests run in.
const Context& francais() {
    // Loads the French catalogue once into a function-local static, so every test shares one
    // context.
    struct Francais : Context {
        Francais() { catalogue = Charger_Catalogue(kLanguageFrench); }
    };
    static const Francais ctx;
    return ctx;
}

// Keeps the texts in finding order, so a failed EXPECT_EQ prints them as the checker emitted them.
std::vector<std::string> of_severity(const std::vector<Finding>& constats, Severity g) {
    std::vector<std::string> r;
    for (const Finding& c : constats)
        if (c.severity == g) r.push_back(c.text);
    return r;
}

// True when any text holds morceau as a substring; an empty list gives false.
bool contains(const std::vector<std::string>& texts, const std::string& morceau) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(morceau) != std::string::npos; });
}

// Comparing against empty vectors makes gtest print any unexpected finding texts.
TEST(CheckMachine, TheGuideExamplesHaveNoProblem) {
    const struct {
        const char* name;
        Definition_Machine m;
    } cas[] = {{"moving table", table_mobile()}, {"gantry", portique()},       {"fork head", fork_head()},
               {"table-table", table_table()},   {"head-table", head_table()}, {"chuck", chuck()}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.name);
        const auto constats = check_machine(francais(), c.m);
        EXPECT_EQ(of_severity(constats, Severity::Problem), std::vector<std::string>{});
        EXPECT_EQ(of_severity(constats, Severity::Warning), std::vector<std::string>{});
    }
}

// carrier[i] is the element that carries i, with -1 for element 0. carries[a][b] holds across
// several links: Y (2) carries the spindle (4), but not the reverse.
TEST(CheckMachine, ChainFollowsTheKinematics) {
    // Moving table: each element on the one before it.
    MachineChain c = analyse_chain(table_mobile());
    EXPECT_EQ(c.carrier, (std::vector<int>{-1, 0, 1, 2, 3}));
    EXPECT_TRUE(c.carries[2][4]);
    EXPECT_FALSE(c.carries[4][2]);
    // The chuck: its jaws hang on it directly, the main chain goes on from the chuck.
    c = analyse_chain(chuck());
    // Element 0 has ElementAssocie=6 in kMandrin, and the three jaws 6, 7 and 8 are all carried by
    // element 0.
    EXPECT_EQ(c.carrier, (std::vector<int>{-1, 0, 1, 2, 3, 4, 0, 0, 0}));
    EXPECT_TRUE(std::all_of(c.placed.begin(), c.placed.end(), [](bool b) { return b; }));
}

// Each row changes one field of a guide machine that passes the check, so the expected text comes
// from that change.
TEST(CheckMachine, FindsTheMistakesTheGuideWarnsAbout) {
    struct CaseRow {
        const char* name;
        Definition_Machine m;
        Severity severity;
        const char* morceau;
    };
    std::vector<CaseRow> cas;
    {
        Definition_Machine m = table_mobile();
        // The last index of the moving table is 4, so 9 is out of range.
        m.Element_Pilote = 9;
        cas.push_back({"driven element beyond the last", m, Severity::Problem,
                       "Element_Piloté = 9 au-delà du dernier élément (4)"});
    }
    {
        // Two copies of the spindle become elements 7 and 8, which point at each other. C (4)
        // starts the side chain at 7, so following it gives 7 → 8 → 7.
        Definition_Machine m = fork_head();
        m.Elements.push_back(m.Elements[6]);
        m.Elements.push_back(m.Elements[6]);
        m.Element = 8;
        m.Elements[7].ElementAssocie = 8;
        m.Elements[8].ElementAssocie = 7;
        m.Elements[4].ElementAssocie = 7;
        cas.push_back({"side chain looping", m, Severity::Problem,
                       "chaîne latérale en boucle (ElementAssocie) : Element7 → Element8 → Element7"});
    }
    {
        // The shortest loop: element 5 is associated with itself.
        Definition_Machine m = portique();
        m.Elements.push_back(m.Elements[4]);
        m.Element = 5;
        m.Elements[5].ElementAssocie = 5;
        m.Elements[4].ElementAssocie = 5;
        cas.push_back({"element associated with itself", m, Severity::Problem, "Element5 → Element5"});
    }
    {
        Definition_Machine m = table_mobile();
        // "Chariot" is not an axis letter, so axis 1 has no NC letter.
        m.Elements[1].Nom = "Chariot";
        cas.push_back(
            {"axis without an NC letter", m, Severity::Problem, "axe 1 : Element1 « Chariot » n'a pas un nom"});
    }
    {
        Definition_Machine m = table_mobile();
        // Lower-case "x" counts as the letter X, which already drives axis 1.
        m.Elements[2].Nom = "x";
        cas.push_back({"two axes on one letter", m, Severity::Warning, "la lettre X pilote déjà l'axe 1"});
    }
    {
        Definition_Machine m = table_mobile();
        m.Elements[2].Vecteur = {0, 0, 0};
        cas.push_back({"axis vector of length zero", m, Severity::Problem, "Element2 « Y » : vecteur d'axe nul"});
    }
    {
        Definition_Machine m = table_mobile();
        m.Elements[4].Type_axe = 42;
        cas.push_back({"unknown axis kind", m, Severity::Problem, "Element4 « Broche » : Type_axe = 42 inconnu"});
    }
    {
        Definition_Machine m = table_mobile();
        // Macros are 1-based, with slot 0 empty, so "../../etc/passwd" is reported as
        // MACRO_UTILISATEUR_2.
        m.Macros = {"", "Palpeur", "../../etc/passwd"};
        cas.push_back({"macro name leaving the folder", m, Severity::Problem,
                       "MACRO_UTILISATEUR_2 « ../../etc/passwd » : nom refusé"});
    }
    {
        // The table of a table-table machine taken as the body: the C and A axes sit between it
        // and X, Y, Z.
        Definition_Machine m = table_table();
        // With the plateau as the body, C and A lie between the fixed element and X.
        m.Element_Fixe = 0;
        cas.push_back({"rotary axis between the fixed element and a linear one", m, Severity::Problem,
                       "l'axe rotatif Element1 « C » est entre l'élément fixe 0 et l'axe linéaire Element3 « X »"});
    }
    {
        // A fixed element hanging on a side chain: it does not carry the spindle.
        Definition_Machine m = fork_head();
        // A default element, typed as linked and reached only through C's side chain, is made the
        // fixed element. It does not carry spindle 6.
        m.Elements.push_back({});
        m.Element = 7;
        m.Elements[7].Nom = "Pivot";
        m.Elements[7].Type_axe = kAxisLinked;
        m.Elements[4].ElementAssocie = 7;
        m.Element_Fixe = 7;
        cas.push_back({"fixed element off the spindle's chain", m, Severity::Problem,
                       "Element_Fixe = 7 : Element7 « Pivot » ne porte pas l'élément piloté 6"});
    }
    {
        // Element 1 is an associated part: the chain to the fixed element 2 is not plain.
        Definition_Machine m = table_mobile();
        // X becomes a linked part and NB_axe drops to 0. The plain chain skips X, so Y reads as
        // placed on element 0.
        m.Elements[1].Type_axe = kAxisLinked;
        m.NB_axe = 0;
        cas.push_back({"fixed element not reached by the plain chain", m, Severity::Problem,
                       "mais Element2 « Y » est placé sur Element0"});
    }
    {
        Definition_Machine m = table_mobile();
        // A copy of the spindle after it, with no ElementAssocie pointing at it, so nothing places
        // it.
        m.Elements.push_back(m.Elements[4]);
        m.Element = 5;
        m.Elements[5].Nom = "Palpeur";
        cas.push_back({"element after the spindle in no side chain", m, Severity::Warning,
                       "Element5 « Palpeur » n'est placé par rien"});
    }
    {
        Definition_Machine m = fork_head();
        // C's side chain now takes A (5), which comes before spindle 6 in numbering.
        m.Elements[4].ElementAssocie = 5;
        cas.push_back({"side chain element numbered before the spindle", m, Severity::Warning,
                       "Element5 « A » est pris par la chaîne latérale de Element4 « C » mais n'est pas numéroté après "
                       "la broche"});
    }
    {
        Definition_Machine m = portique();
        m.Elements[0].Origine = {0, 0, 10};
        cas.push_back({"element 0 off the origin", m, Severity::Warning, "son origine devrait être nulle"});
    }
    {
        Definition_Machine m = portique();
        // Sets a collision pair between row 3 and element 0, whose TesteCollision stays at its
        // default.
        m.Table_Collision.set_cell(3, 0, 2);
        m.Elements[3].TesteCollision = -1;
        cas.push_back({"collision pair without TesteCollision", m, Severity::Warning,
                       "Element0 « Table » figure dans la table de collision sans TesteCollision"});
    }
    {
        Definition_Machine m = portique();
        // A rotary magazine at position 1: Maxi_axe gives 20 places against 24 tools.
        m.PositionMagasin = 1;
        m.Magasin.Type_axe = 1;
        m.Magasin.Maxi_axe = 20;
        m.NB_outil = 24;
        cas.push_back({"carousel places and NB_outil differ", m, Severity::Warning,
                       "carrousel de Maxi_axe = 20 places pour NB_outil = 24"});
    }
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        const auto constats = check_machine(francais(), c.m);
        // Only the expected substring is checked; other findings in the same machine are allowed.
        EXPECT_TRUE(contains(of_severity(constats, c.severity), c.morceau));
        // Problems come first.
        const auto premier_avertissement = std::find_if(
            constats.begin(), constats.end(), [](const Finding& x) { return x.severity == Severity::Warning; });
        // Findings must be ordered: no Problem may come after the first Warning.
        EXPECT_TRUE(std::none_of(premier_avertissement, constats.end(),
                                 [](const Finding& x) { return x.severity == Severity::Problem; }));
    }
}

// An empty element list must give exactly one Problem rather than reading Elements out of range.
TEST(CheckMachine, AMachineWithoutElementsIsAProblemNotACrash) {
    Definition_Machine m;
    m.Elements.clear();
    const auto constats = check_machine(francais(), m);
    ASSERT_EQ(constats.size(), 1u);
    EXPECT_EQ(constats[0].severity, Severity::Problem);
}

}  // namespace
}  // namespace kestrel
