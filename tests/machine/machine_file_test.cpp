#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "base/catalogue.h"
#include "base/encoding.h"
#include "base/file_io.h"
#include "base/ini_file.h"
#include "machine/machine_file.h"
#include "session/app_state.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "toollib/bibliotheque_outils.h"

namespace kestrel {
namespace {

// Three elements (table, X slide, spindle), a carousel magazine, a partial collision table, two
// macros and two stored frames, with several values the reader repairs.
constexpr const char* kTroisElements = R"([CONFIG]
Version=Kestrel 0.9.12

[Machine]
Nom=Démo 3 éléments
Type=1
Remarque="entre guillemets"
Element=2
NB_Axe=1
Element_Fixe =0
Element_Pivot=1
Mode_Pivot=1
MultiBroche=0
Niveau_Decomposition=0
NB_Outil=4
Facteur_Zoom=0
Xm_base=30
Ym_base=0
Zm_base=45
Zoom_base=0
PosX_base=1.5
PosY_base=-2
PosZ_base=0
Xm_Last=12.5
GrilleX=20
GrilleY=10
PasGrille=10
Position_Origine=G0 X0 Y0 Z100
AnalyseFichier=1
Chemin_Iso=C:\CN\Programmes\
Extension_ISO=
Couleur_Piece=0
Filaire_Piece=1

[Element0]
Nom=Table
Fichier=stl\table.stl
Type_axe=0
Couleur=12
Mini_axe=100
Maxi_axe=100
Visible=-1
TesteCollision=1

[Element1]
Nom=X
Fichier=x.stl
Type_axe=2
Couleur=33023
Mini_axe=-500
Maxi_axe=500
OffsetAxe=0.5
Origine_X=10
Origine_Y=20.25
Origine_Z=-30
Vecteur_x=-1
Vecteur_y=0
Vecteur_z=0
Visible=-1
Transparence=30

[Element2]
Nom=Broche
Type_axe=0
Couleur=7
Origine_Z=250

[Magasin]
Nom=Carrousel
Fichier=mag.stl
Type_axe=1
Couleur=12
Mini_axe=100
Maxi_axe=100
Visible=-1
PositionMagasin=2

[CodeIso]
Type_G02G03=0
Code_FMAX=FMAX

[Collision]
Collision_0=0,0,4,1
Collision_1=0,1
Collision_2=2,0,0,0,9

[COULEUR_OPENGL]
DéfinitionLumières=2
FondEcran=0.25,0.5,0.75
aflLightAmbient1=0.3,0.3,0.3
aflLightPosition2=1,2

[COULEUR]
COULEUR_G01=16711680
COULEUR_G00=255

[MACRO_UTILISATEUR]
NB_MACRO_UTILISATEUR=2
MACRO_UTILISATEUR_1=Palpage
MACRO_UTILISATEUR_2=Retour

[REPERE_MACHINE]
NB_REPERE_MACHINE=2
REPERE_MACHINE_1=Bride;10;20;30;45
REPERE_MACHINE_2=Court;1.5
)";

class MachineFileTest : public ::testing::Test {
protected:
    MachineFileTest() : app(ui) {
        app.home = dir.path();
        app.catalogue = Charger_Catalogue(kLanguageFrench);  // the log lines below are the French ones
    }

    // Writes a definition file as the other system does: Windows-1252, CR LF.
    std::filesystem::path write(const std::string& name, std::string_view text) {
        const auto path = dir / name;
        write_text_file_cp1252(path, text);
        return path;
    }
    void read(const std::filesystem::path& path) { Lire_Definition_Machine(app, path, m, r); }
    void read_text(std::string_view text) { read(write("machine.dat", text)); }

    int log_line_count(LogKind type) const {
        return static_cast<int>(std::count_if(app.message_log.lines().begin(), app.message_log.lines().end(),
                                              [&](const LogLine& l) { return l.type == type; }));
    }

    testing::TempDir dir;
    testing::RecordingUi ui;
    AppState app;
    Definition_Machine m;
    MachineFileSettings r;
};

TEST_F(MachineFileTest, ReadsTheThreeElementMachineWithItsRepairs) {
    read_text(kTroisElements);

    // [Machine], with the 0-to-default repairs.
    EXPECT_EQ(m.Nom, "Démo 3 éléments");
    EXPECT_EQ(m.Remarque, "entre guillemets");
    EXPECT_EQ(m.Element, 2);
    ASSERT_EQ(m.Elements.size(), 3u);
    EXPECT_EQ(m.NB_axe, 1);
    EXPECT_EQ(m.Element_Principaux, 2);  // missing: the last element
    EXPECT_EQ(m.Element_Pilote, 2);      // missing: Element_Principaux
    EXPECT_EQ(m.Element_Pivot, 1);
    EXPECT_EQ(m.Niveau_Decomposition, 1);
    EXPECT_EQ(m.NB_outil, 4);
    EXPECT_FLOAT_EQ(r.Facteur_zoom, 0.01f);
    EXPECT_EQ(r.base_view, (Vue_Machine{30, 0, 45, 0.01f, 1.5f, -2, 0}));
    EXPECT_EQ(r.camera, r.base_view);
    EXPECT_EQ(r.GrilleX, 20);
    EXPECT_EQ(r.Filaire_Piece, 1);
    EXPECT_EQ(m.Position_Origine, "G0 X0 Y0 Z100");
    EXPECT_EQ(m.Chemin_Iso, "C:/CN/Programmes/");
    EXPECT_EQ(m.Extension_ISO, "*.nc");
    EXPECT_EQ(m.Couleur_Piece, 33023);
    EXPECT_FLOAT_EQ(m.Increment_Simulation_Mini, 1.0f);
    EXPECT_FLOAT_EQ(m.Increment_Simulation_Maxi, 50.0f);
    EXPECT_FLOAT_EQ(m.Increment_Simulation, 25.5f);

    // Elements: type 0 held as 99, palette colours, limits repaired, '\' paths normalised.
    const Element_Machine& table = m.Elements[0];
    EXPECT_EQ(table.Fichier, "stl/table.stl");
    EXPECT_EQ(table.Type_axe, 99);
    EXPECT_EQ(table.Couleur, (CouleurRVB{1.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(table.Mini_axe, 99.0f);
    EXPECT_FLOAT_EQ(table.Maxi_axe, 100.0f);
    EXPECT_EQ(table.Visible, -1);
    EXPECT_EQ(table.TesteCollision, 1);
    const Element_Machine& x = m.Elements[1];
    EXPECT_EQ(x.Type_axe, 2);
    EXPECT_EQ(x.Couleur, unpack_colour(33023));
    EXPECT_EQ(x.Origine, (Vecteur3D{10, 20.25, -30}));
    EXPECT_EQ(x.Vecteur, (Vecteur3D{-1, 0, 0}));
    EXPECT_FLOAT_EQ(x.OffsetAxe, 0.5f);
    EXPECT_EQ(x.Transparence, 30);
    const Element_Machine& broche = m.Elements[2];
    EXPECT_EQ(broche.Couleur, palette_colour(7));
    EXPECT_FLOAT_EQ(broche.Mini_axe, -1.0f);  // 0 and 0: Maxi - 1

    // Magazine: packed colour, no limit repair, the element-only keys not read.
    EXPECT_EQ(m.PositionMagasin, 2);
    EXPECT_EQ(m.Magasin.Nom, "Carrousel");
    EXPECT_EQ(m.Magasin.Couleur, unpack_colour(12));
    EXPECT_FLOAT_EQ(m.Magasin.Mini_axe, 100.0f);
    EXPECT_FLOAT_EQ(m.Magasin.Maxi_axe, 100.0f);
    EXPECT_EQ(m.Magasin.Visible, 0);

    // Collision rows: the last cell taken raised to 4, missing cells 0, extra numbers ignored.
    auto line = [&](int i) {
        std::vector<int> v;
        for (int j = 0; j < m.Table_Collision.column_count(); ++j) v.push_back(m.Table_Collision.cell(i, j));
        return v;
    };
    EXPECT_EQ(line(0), (std::vector<int>{0, 0, 4, 4}));
    EXPECT_EQ(line(1), (std::vector<int>{0, 4, 0, 0}));
    EXPECT_EQ(line(2), (std::vector<int>{2, 0, 0, 0}));

    // Dialect, colours, lights.
    EXPECT_EQ(r.CodeIso, (Reglages_CodeIso{1, 0, "FMAX", "(", "", "%"}));
    EXPECT_EQ(r.line_colours[COULEUR_G01], 16711680);
    EXPECT_EQ(r.line_colours[COULEUR_G00], 255);
    EXPECT_EQ(r.line_colours[COULEUR_M30], 0);
    EXPECT_EQ(r.lights.FondEcran, (std::array<float, 3>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(r.lights.Lumieres[1].Ambient, (std::array<float, 4>{0.3f, 0.3f, 0.3f, 1.0f}));
    EXPECT_EQ(r.lights.Lumieres[2].Position, (std::array<float, 4>{1.0f, 2.0f, -8000.0f, 1.0f}));
    EXPECT_EQ(r.lights.Lumieres[1].Diffuse, (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));

    // Macros and frames, 1-based.
    ASSERT_EQ(macro_count(m), 2);
    EXPECT_EQ(m.Macros[2], "Retour");
    ASSERT_EQ(frame_count(m), 2);
    EXPECT_EQ(m.Reperes[1], (Repere_Machine{"Bride", 10, 20, 30, 45}));
    EXPECT_EQ(m.Reperes[2], (Repere_Machine{"Court", 1.5, 0, 0, 0}));

    // Nothing in this file is out of bounds.
    EXPECT_TRUE(app.message_log.lines().empty());
}

TEST_F(MachineFileTest, ReadingStampsTheVersionAndLeavesTheOtherLines) {
    const auto path = write("machine.dat", kTroisElements);
    read(path);
    const std::string before = to_crlf(kTroisElements);
    std::string expected = before;
    const std::string ancienne = "Version=Kestrel 0.9.12";
    expected.replace(expected.find(ancienne), ancienne.size(), "Version=" + version_text());
    EXPECT_EQ(read_text_file(path), expected);
}

// One repair or rule per case, on a file holding little else.
TEST_F(MachineFileTest, RepairsAndRulesTable) {
    struct CaseRow {
        const char* name;
        const char* text;
        std::function<void(const Definition_Machine&, const MachineFileSettings&)> check;
    };
    const std::string long300(300, 'a');
    const std::string avec_long = "[Machine]\nRemarque=" + long300 + "\n";
    const std::vector<CaseRow> cas = {
        {"principaux and piloted missing give Element", "[Machine]\nElement=4\n",
         [](auto& m, auto&) {
             EXPECT_EQ(m.Element_Principaux, 4);
             EXPECT_EQ(m.Element_Pilote, 4);
         }},
        {"piloted 0 follows the repaired principaux", "[Machine]\nElement=4\nElement_Principaux=3\n",
         [](auto& m, auto&) { EXPECT_EQ(m.Element_Pilote, 3); }},
        {"key names ignore case and blanks", "[machine]\n  nb_AXE  =  2 \nELEMENT=3\nelement_piloté = 1\n",
         [](auto& m, auto&) {
             EXPECT_EQ(m.NB_axe, 2);
             EXPECT_EQ(m.Element_Pilote, 1);
         }},
        {"16-bit fields round halves to even", "[Machine]\nElement=2.5\nType=3.5\nMultiBroche=-1.5\n",
         [](auto& m, auto&) {
             EXPECT_EQ(m.Element, 2);
             EXPECT_EQ(m.Type, 4);
             EXPECT_EQ(m.MultiBroche, -2);
         }},
        {"leading number rule", "[Machine]\nNiveau_Decomposition= 3abc\nType=x12\n",
         [](auto& m, auto&) {
             EXPECT_EQ(m.Niveau_Decomposition, 3);
             EXPECT_EQ(m.Type, 0);
         }},
        {"increments missing", "[Machine]\n",
         [](auto& m, auto&) {
             EXPECT_FLOAT_EQ(m.Increment_Simulation_Mini, 1.0f);
             EXPECT_FLOAT_EQ(m.Increment_Simulation_Maxi, 50.0f);
             EXPECT_FLOAT_EQ(m.Increment_Simulation, 25.5f);
         }},
        {"step from the given mini and maxi", "[Machine]\nIncrement_Simulation_Mini=2\nIncrement_Simulation_Maxi=10\n",
         [](auto& m, auto&) { EXPECT_FLOAT_EQ(m.Increment_Simulation, 6.0f); }},
        {"comment and program markers", "[CodeIso]\nType_G02G03=2\n",
         [](auto&, auto& r) {
             EXPECT_EQ(r.CodeIso.Type_G02G03, 2);
             EXPECT_EQ(r.CodeIso.Code_Commentaire_Debut, "(");
             EXPECT_EQ(r.CodeIso.Code_Commentaire_Fin, "");
             EXPECT_EQ(r.CodeIso.Code_NumProg, "%");
         }},
        {"background 0,0,0 unchanged", "[COULEUR_OPENGL]\nFondEcran=0,0,0\n",
         [](auto&, auto& r) {
             EXPECT_EQ(r.lights.FondEcran, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
         }},
        {"background of two values unchanged", "[COULEUR_OPENGL]\nFondEcran=0.1,0.2\n",
         [](auto&, auto& r) {
             EXPECT_EQ(r.lights.FondEcran, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
         }},
        {"lights not read when the flag is 0", "[COULEUR_OPENGL]\naflLightAmbient1=0.9,0.9,0.9\n",
         [](auto&, auto& r) {
             EXPECT_EQ(r.lights.DefinitionLumieres, 0);
             EXPECT_EQ(r.lights.Lumieres[1].Ambient, (std::array<float, 4>{0.2f, 0.2f, 0.2f, 1.0f}));
         }},
        {"magazine at position 0 reads only limits and offset",
         "[Magasin]\nNom=M\nCouleur=99\nMini_axe=5\nMaxi_axe=3\nOffsetAxe=2\nType_axe=1\n",
         [](auto& m, auto&) {
             EXPECT_EQ(m.Magasin.Nom, "");
             EXPECT_EQ(m.Magasin.Type_axe, 0);
             EXPECT_EQ(m.Magasin.Couleur, CouleurRVB{});
             EXPECT_FLOAT_EQ(m.Magasin.Mini_axe, 5.0f);
             EXPECT_FLOAT_EQ(m.Magasin.Maxi_axe, 3.0f);
             EXPECT_FLOAT_EQ(m.Magasin.OffsetAxe, 2.0f);
         }},
        {"colours without a palette entry read black",
         "[Machine]\nElement=1\n[Element0]\nCouleur=17\n[Element1]\nCouleur=-4\n",
         [](auto& m, auto&) {
             EXPECT_EQ(m.Elements[0].Couleur, CouleurRVB{});
             EXPECT_EQ(m.Elements[1].Couleur, CouleurRVB{});
         }},
        {"frame with a missing field and extra fields",
         "[REPERE_MACHINE]\nNB_REPERE_MACHINE=2\nREPERE_MACHINE_1=A;1;2\nREPERE_MACHINE_2=B;1;2;3;4;5;6\n",
         [](auto& m, auto&) {
             EXPECT_EQ(m.Reperes[1], (Repere_Machine{"A", 1, 2, 0, 0}));
             EXPECT_EQ(m.Reperes[2], (Repere_Machine{"B", 1, 2, 3, 4}));
         }},
        {"a value is cut to 254 characters", avec_long.c_str(),
         [&](auto& m, auto&) { EXPECT_EQ(m.Remarque, long300.substr(0, 254)); }},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        r = MachineFileSettings{};
        read_text(c.text);
        c.check(m, r);
    }
}

TEST_F(MachineFileTest, MissingFileIsCreatedWithOnlyTheVersion) {
    const auto path = dir / "nouvelle.dat";
    read(path);
    EXPECT_EQ(read_text_file(path), "[CONFIG]\r\nVersion=" + version_text() + "\r\n");
    EXPECT_EQ(m.Element, 0);
    EXPECT_EQ(m.Elements.size(), 1u);
    EXPECT_EQ(m.Elements[0].Type_axe, 99);
    EXPECT_EQ(m.Niveau_Decomposition, 1);
    EXPECT_EQ(m.Extension_ISO, "*.nc");
    EXPECT_TRUE(app.message_log.lines().empty());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(MachineFileTest, MissingFolderStillGivesTheRepairedMachine) {
    read(dir / "absent" / "machine.dat");
    EXPECT_EQ(m.Elements.size(), 1u);
    EXPECT_FLOAT_EQ(m.Increment_Simulation, 25.5f);
}

// The layout is fixed: key order, spellings, number forms, blank line after every section.
TEST_F(MachineFileTest, WriterProducesTheFixedLayout) {
    Definition_Machine machine;
    machine.Nom = "Mini";
    machine.Element = 0;
    machine.Elements[0].Nom = "Base";
    machine.Elements[0].Type_axe = 99;
    machine.Elements[0].Couleur = palette_colour(12);
    machine.Elements[0].Mini_axe = 0.001f;
    machine.Elements[0].Maxi_axe = 1e-5f;
    machine.Elements[0].Origine = {1.0 / 3.0, -2.5, 1e20};
    machine.Elements[0].Vecteur = {0, 0, 1};
    machine.Table_Collision.reset_size(0);
    machine.Table_Collision.set_cell(0, 1, 4);
    machine.Magasin.Couleur = unpack_colour(12);
    machine.Extension_ISO = "*.nc";
    machine.Increment_Simulation_Mini = 1;
    machine.Increment_Simulation_Maxi = 50;
    machine.Increment_Simulation = 25.5f;
    machine.Couleur_Piece = 33023;
    machine.Macros.push_back("Palpage");
    machine.Reperes.push_back({"Bride;A", 10, 0.1, -3, 45});
    MachineFileSettings settings;
    settings.CodeIso = {1, 0, "", "(", "", "%"};
    settings.line_colours[COULEUR_G01] = 16711680;

    const std::string expected = "[CONFIG]\nVersion=" + version_text() + R"(

[Machine]
Nom=Mini
Type=0
Remarque=
Element=0
NB_Axe=0
Element_Principaux=0
Element_Piloté =0
Element_Fixe =0
Element_Pivot=0
Mode_Pivot=0
MultiBroche=0
Niveau_Decomposition=0
NB_Outil=0
Facteur_Zoom=0.01
Xm_base=30
Ym_base=0
Zm_base=45
Zoom_base=0.001
PosX_base=0
PosY_base=0
PosZ_base=0
Xm_Auxiliaire=1
Ym_Auxiliaire=2
Zm_Auxiliaire=3
Zoom_Auxiliaire=4
PosX_Auxiliaire=5
PosY_Auxiliaire=6
PosZ_Auxiliaire=7
Xm_Last=12.5
Ym_Last=0
Zm_Last=0
Zoom_Last=0
PosX_Last=0
PosY_Last=0
PosZ_Last=-0.25
GrilleX=0
GrilleY=0
PasGrille=0
Position_Origine=
AnalyseFichier=0
Chemin_Iso=
Extension_ISO=*.nc
Fichier_Image=
Increment_Simulation_Mini=1
Increment_Simulation_Maxi=50
Increment_Simulation=25.5
Couleur_Piece=33023
Filaire_Piece=0

[Element0]
Nom=Base
Fichier=
Type_axe=99
Couleur=255
Mini_axe=0.001
Maxi_axe=1E-05
OffsetAxe=0
Origine_X=0.333333333333333
Origine_Y=-2.5
Origine_Z=1E+20
Vecteur_x=0
Vecteur_y=0
Vecteur_z=1
Visible=0
ElementAssocie=0
TesteCollision=0
Transparence=0
Filaire=0

[Magasin]
Nom=
Fichier=
Type_axe=0
Couleur=12
Mini_axe=0
Maxi_axe=0
OffsetAxe=0
Origine_X=0
Origine_Y=0
Origine_Z=0
Vecteur_x=0
Vecteur_y=0
Vecteur_z=0
Visible=0
ElementAssocie=0
TesteCollision=0
Transparence=0
Filaire=0
PositionMagasin=0

[CodeIso]
Type_G02G03=1
G00_As_FMAX=0
Code_FMAX=
Code_Commentaire_Debut=(
Code_Commentaire_Fin=
Code_NumProg=%

[Collision]
Collision_0=0,4

[COULEUR_OPENGL]
DéfinitionLumières=2
FondEcran=0.5,0.5,0.5
aflLightAmbient1=0.2,0.2,0.2
aflLightDiffuse1=1,1,1
aflLightPosition1=0,0,8000
aflLightSpecular1=1,1,1
aflLightAmbient2=0.1,0.1,0.1
aflLightDiffuse2=0.3,0.3,0.3
aflLightPosition2=-8000,-8000,-8000
aflLightSpecular2=1,1,1

[COULEUR]
COULEUR_NUM_PROG=0
COULEUR_G00=0
COULEUR_G01=16711680
COULEUR_G02=0
COULEUR_G09=0
COULEUR_G03=0
COULEUR_G77=0
COULEUR_G79=0
COULEUR_G52=0
COULEUR_G54=0
COULEUR_G59=0
COULEUR_G74=0
COULEUR_G90=0
COULEUR_G91=0
COULEUR_RTCP_ON=0
COULEUR_RTCP_OFF=0
COULEUR_AUTRES=0
COULEUR_INCONNUE=0
COULEUR_CYCLE_MESURE=0
COULEUR_HIGHLIGHT=0
COULEUR_G23=0
COULEUR_CHANGE_OUTIL=0
COULEUR_PLAN=0
COULEUR_COMMENTAIRE=0
COULEUR_M00=0
COULEUR_M02=0
COULEUR_M06=0
COULEUR_M30=0
COULEUR_M20=0
COULEUR_M21=0
COULEUR_VARIABLE_POINT=0
COULEUR_AFFECTATION_VARIABLE=0
COULEUR_AFFECTATION_VARIABLE_L=0

[MACRO_UTILISATEUR]
NB_MACRO_UTILISATEUR=1
MACRO_UTILISATEUR_1=Palpage

[REPERE_MACHINE]
NB_REPERE_MACHINE=1
REPERE_MACHINE_1=Bride,A;10;0.1;-3;45

)";
    // The auxiliary and last views come from the file being replaced.
    const auto path = write("mini.dat",
                            "[Machine]\nXm_Auxiliaire=1\nYm_Auxiliaire=2\nZm_Auxiliaire=3\nZoom_Auxiliaire=4\n"
                            "PosX_Auxiliaire=5\nPosY_Auxiliaire=6\nPosZ_Auxiliaire=7\nXm_Last=12.5\nPosZ_Last=-.25\n");
    ASSERT_TRUE(Ecrire_Definition_Machine(app, path, machine, settings));
    const std::string bytes = read_file(path);
    EXPECT_EQ(bytes, utf8_to_cp1252(to_crlf(expected)));
    // Windows-1252 on disk: "é" is the single byte E9.
    EXPECT_NE(bytes.find("Element_Pilot\xE9 =0\r\n"), std::string::npos);
}

TEST_F(MachineFileTest, ReadWriteReadGivesTheSameMachine) {
    const auto path = write("machine.dat", kTroisElements);
    read(path);
    const Definition_Machine first = m;
    const MachineFileSettings reglages1 = r;
    ASSERT_TRUE(Ecrire_Definition_Machine(app, path, m, r));
    const std::string ecrit1 = read_file(path);
    EXPECT_NE(ecrit1.find("Xm_Last=12.5\r\n"), std::string::npos);  // carried over

    r = MachineFileSettings{};
    read(path);
    EXPECT_EQ(m.Nom, first.Nom);
    EXPECT_EQ(m.Element_Pilote, first.Element_Pilote);
    EXPECT_EQ(m.Table_Collision, first.Table_Collision);
    EXPECT_EQ(m.Reperes, first.Reperes);
    EXPECT_EQ(m.Macros, first.Macros);
    EXPECT_EQ(m.Chemin_Iso, first.Chemin_Iso);
    for (std::size_t i = 0; i < m.Elements.size(); ++i) {
        SCOPED_TRACE(i);
        const Element_Machine& a = m.Elements[i];
        const Element_Machine& b = first.Elements[i];
        EXPECT_EQ(a.Nom, b.Nom);
        EXPECT_EQ(a.Fichier, b.Fichier);
        EXPECT_EQ(a.Type_axe, b.Type_axe);
        EXPECT_EQ(a.Couleur, b.Couleur);
        EXPECT_EQ(a.Mini_axe, b.Mini_axe);
        EXPECT_EQ(a.Maxi_axe, b.Maxi_axe);
        EXPECT_EQ(a.Origine, b.Origine);
        EXPECT_EQ(a.Vecteur, b.Vecteur);
        EXPECT_EQ(a.Transparence, b.Transparence);
    }
    EXPECT_EQ(m.Magasin.Couleur, first.Magasin.Couleur);
    EXPECT_EQ(m.PositionMagasin, first.PositionMagasin);
    EXPECT_EQ(r.CodeIso, reglages1.CodeIso);
    EXPECT_EQ(r.lights, reglages1.lights);
    EXPECT_EQ(r.line_colours, reglages1.line_colours);
    EXPECT_EQ(r.base_view, reglages1.base_view);

    // The written form is a fixed point: writing what was read back gives the same bytes.
    ASSERT_TRUE(Ecrire_Definition_Machine(app, path, m, r));
    EXPECT_EQ(read_file(path), ecrit1);
}

TEST_F(MachineFileTest, SingleKeyUpdatesLeaveEveryOtherLineUntouched) {
    const auto path = write("machine.dat", kTroisElements);
    const std::string before = read_text_file(path);
    auto lines = [](const std::string& t) {
        std::vector<std::string> v;
        std::size_t d = 0;
        for (std::size_t f; (f = t.find('\n', d)) != std::string::npos; d = f + 1) v.push_back(t.substr(d, f - d));
        return v;
    };

    ASSERT_TRUE(write_machine_view(path, "_Last", {1.5f, -2, 0.05f, 3, 4, 5, 6}));
    ASSERT_TRUE(write_machine_frame(path, 2, {"Nouveau", 1, 2, 3, 90}));
    const std::string after = read_text_file(path);
    const auto a = lines(before);
    const auto b = lines(after);
    // Xm_Last and REPERE_MACHINE_2 replaced in place; the six other view keys added after the
    // last key of [Machine].
    ASSERT_EQ(b.size(), a.size() + 6);
    std::vector<std::string> changees;
    for (const auto& l : b)
        if (std::find(a.begin(), a.end(), l) == a.end()) changees.push_back(l);
    EXPECT_EQ(changees, (std::vector<std::string>{"Xm_Last= 1.5\r", "Ym_Last=-2\r", "Zm_Last= .05\r", "Zoom_Last= 3\r",
                                                  "PosX_Last= 4\r", "PosY_Last= 5\r", "PosZ_Last= 6\r",
                                                  "REPERE_MACHINE_2=Nouveau;1;2;3;90\r"}));
    EXPECT_EQ(read_machine_view(path, "_Last"), (Vue_Machine{1.5f, -2, 0.05f, 3, 4, 5, 6}));
    EXPECT_EQ(read_machine_view(path, "_Auxiliaire"), Vue_Machine{});
}

TEST_F(MachineFileTest, UnreadableFileIsLoggedAndNeverReplaced) {
    // A folder in place of the file: it cannot be read, and must not be overwritten.
    const auto path = dir / "dossier.dat";
    std::filesystem::create_directories(path);
    read(path);
    EXPECT_EQ(m.Elements.size(), 1u);
    EXPECT_EQ(log_line_count(LogKind::Error), 1);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_FALSE(write_machine_view(path, "_Last", {}));
    // The writer reports through the error box of its procedure.
    EXPECT_FALSE(Ecrire_Definition_Machine(app, path, m, r));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "ERROR Subroutine Ecrire_Definition_Machine in Module ChargerMachine");
}

// Hostile counts are brought within the stated limits, with a warning each; nothing is allocated
// beyond them.
TEST_F(MachineFileTest, CountsBeyondTheLimitsAreBounded) {
    struct CaseRow {
        const char* name;
        const char* text;
        std::function<void(const Definition_Machine&)> check;
    };
    const std::vector<CaseRow> cas = {
        {"Element 32767", "[Machine]\nElement=32767\n",
         [](auto& m) {
             EXPECT_EQ(m.Element, kMaxElement);
             EXPECT_EQ(m.Elements.size(), static_cast<std::size_t>(kMaxElement) + 1);
             EXPECT_EQ(m.Table_Collision.row_count(), kMaxElement + 1);
         }},
        {"Element 1e30", "[Machine]\nElement=1e30\n", [](auto& m) { EXPECT_EQ(m.Element, kMaxElement); }},
        {"negative Element", "[Machine]\nElement=-7\n", [](auto& m) { EXPECT_EQ(m.Elements.size(), 1u); }},
        {"NB_axe above the elements", "[Machine]\nElement=3\nNB_axe=99\n", [](auto& m) { EXPECT_EQ(m.NB_axe, 3); }},
        {"NB_axe above 20", "[Machine]\nElement=30\nNB_axe=25\n",
         [](auto& m) { EXPECT_EQ(m.NB_axe, kMaxAxisElements); }},
        {"negative NB_outil", "[Machine]\nNB_outil=-3\n", [](auto& m) { EXPECT_EQ(m.NB_outil, 0); }},
        {"NB_outil 32767", "[Machine]\nNB_outil=32767\n", [](auto& m) { EXPECT_EQ(m.NB_outil, kMaxMagazinePlaces); }},
        {"decomposition depth 40", "[Machine]\nNiveau_Decomposition=40\n",
         [](auto& m) { EXPECT_EQ(m.Niveau_Decomposition, kMaxDecompositionLevel); }},
        {"indices outside the elements",
         "[Machine]\nElement=2\nElement_Piloté=9\nElement_Fixe=-1\nElement_Pivot=3\n"
         "[Element1]\nElementAssocie=5\n[Magasin]\nPositionMagasin=40\n",
         [](auto& m) {
             EXPECT_EQ(m.Element_Pilote, 2);
             EXPECT_EQ(m.Element_Fixe, 0);
             EXPECT_EQ(m.Element_Pivot, 2);
             EXPECT_EQ(m.Elements[1].ElementAssocie, 2);
             EXPECT_EQ(m.PositionMagasin, 3);
         }},
        {"32767 macros", "[MACRO_UTILISATEUR]\nNB_MACRO_UTILISATEUR=32767\n",
         [](auto& m) { EXPECT_EQ(macro_count(m), kMaxMacros); }},
        {"negative frame count", "[REPERE_MACHINE]\nNB_REPERE_MACHINE=-1\n",
         [](auto& m) { EXPECT_EQ(frame_count(m), 0); }},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        app.message_log.clear();
        read_text(c.text);
        c.check(m);
        EXPECT_GE(log_line_count(LogKind::Warning), 1);
    }
}

// What the file holds is said, with the limit that applies, and numbers the file gives as NaN,
// infinity or beyond their field's range are logged: the machine then differs from the file.
TEST_F(MachineFileTest, ValuesBroughtWithinLimitsAreLoggedAsTheFileGivesThem) {
    struct CaseRow {
        const char* text;
        const char* log;
    };
    const CaseRow cas[] = {
        {"[Machine]\nElement=100000\n", "[Machine] Element = 100000 hors limites (0 à 125), ramené à 125"},
        {"[Machine]\nElement=2\n[Element1]\nType_axe=100000\n",
         "[Element1] Type_axe = 100000 : nombre trop grand pour ce champ"},
        {"[Machine]\nElement=2\n[Element1]\nOrigine_X=1e999\n", "[Element1] Origine_X = 1e999 : nombre trop grand"},
        {"[Machine]\nElement=2\n[Element1]\nMaxi_axe=1e39\n", "[Element1] Maxi_axe = 1e39 : nombre trop grand"},
        {"[Machine]\nElement=2\n[Element1]\nVecteur_X=NaN\n", "[Element1] Vecteur_X = NaN : pas un nombre fini, lu 0"},
        {"[Machine]\nElement=2\n[Element1]\nMini_axe=-inf\n", "[Element1] Mini_axe = -inf : pas un nombre fini"},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.text);
        app.message_log.clear();
        read_text(c.text);
        const auto& l = app.message_log.lines();
        EXPECT_TRUE(std::any_of(l.begin(), l.end(), [&](const LogLine& x) {
            return x.type == LogKind::Warning && x.text.find(c.log) != std::string::npos;
        })) << (l.empty() ? std::string("(empty log)") : l.back().text);
    }
}

// Files that are no machine definition at all are told apart before they load as a bare machine.
TEST_F(MachineFileTest, WhatIsAMachineDefinition) {
    struct CaseRow {
        const char* name;
        std::string bytes;
        const char* reason;  // empty: a definition
    };
    std::string binary;
    for (int i = 0; i < 512; ++i) binary += static_cast<char>((i * 131) % 256);
    const CaseRow cas[] = {
        {"empty", "", "pas de section [Machine]"},
        {"binary", binary, "pas de section [Machine]"},
        {"another INI file", "[Fenetre]\nGauche=3\n", "pas de section [Machine]"},
        {"no element count", "[Machine]\nNom=x\n", "sans clé Element"},
        {"a definition", "[machine]\nElement=0\n", ""},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path f = dir / "def.dat";
        write_file_atomic(f, c.bytes);
        std::string reason;
        EXPECT_EQ(is_machine_definition(app, f, &reason), std::string(c.reason).empty());
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    EXPECT_FALSE(is_machine_definition(app, dir / "absent.dat"));
}

TEST_F(MachineFileTest, GarbageAndHugeLinesDoNotBreakTheReader) {
    // Binary noise with NULs and stray brackets and equals signs.
    std::string bruit;
    for (int i = 0; i < 4096; ++i) bruit += static_cast<char>((i * 7919) % 256);
    bruit += "\n[Machine\n=\n[]\n[Machine]\nElement=1\n";
    read_text(bruit);
    EXPECT_EQ(m.Element, 1);

    // A 1 MB line in the middle of a section: the value is cut, the keys after it still read.
    std::string gros = "[Machine]\nNom=" + std::string(1 << 20, 'x') + "\nElement=2\n[Element2]\nNom=Z\n";
    read_text(gros);
    EXPECT_EQ(m.Nom.size(), 254u);
    EXPECT_EQ(m.Element, 2);
    EXPECT_EQ(m.Elements[2].Nom, "Z");
}

TEST_F(MachineFileTest, MacroImportRefusesNamesThatLeaveTheFolder) {
    namespace fs = std::filesystem;
    const fs::path another = dir / "autre";
    const fs::path ici = dir / "ici";
    fs::create_directories(another);
    fs::create_directories(ici);
    write_text_file_cp1252(another / "Palpage.txt", "G0 Z100\n");
    write_text_file_cp1252(dir / "evil.txt", "secret\n");
    const auto file_path = write("autre/autre.dat",
                                 "[MACRO_UTILISATEUR]\nNB_MACRO_UTILISATEUR=8\nMACRO_UTILISATEUR_1=Palpage\n"
                                 "MACRO_UTILISATEUR_2=../evil\nMACRO_UTILISATEUR_3=/etc/passwd\n"
                                 "MACRO_UTILISATEUR_4=a\\b\nMACRO_UTILISATEUR_5=..\nMACRO_UTILISATEUR_6=C:evil\n"
                                 "MACRO_UTILISATEUR_7=\nMACRO_UTILISATEUR_8=Absente\n");
    const std::string autre_avant = read_file(file_path);
    m.Macros = {"", "Ancienne"};

    EXPECT_EQ(import_macros(app, m, ici, file_path), 2);
    EXPECT_EQ(m.Macros, (std::vector<std::string>{"", "Palpage", "Absente"}));
    EXPECT_EQ(read_file(ici / "Palpage.txt"), "G0 Z100\r\n");
    // Refused names: six warnings; the missing text of "Absente": one more.
    EXPECT_EQ(log_line_count(LogKind::Warning), 7);
    // Nothing written outside the machine folder, nothing but Palpage.txt inside it, and the
    // other machine's file left as it was (no version stamp).
    EXPECT_EQ(read_file(dir / "evil.txt"), "secret\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(ici), fs::directory_iterator()), 1);
    EXPECT_EQ(read_file(file_path), autre_avant);
}

TEST_F(MachineFileTest, MacroImportOverwritesAFileOfTheSameNameInAnyCase) {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    write_text_file_cp1252(dir / "a" / "Outil.TXT", "nouveau\n");
    write_text_file_cp1252(dir / "b" / "outil.txt", "ancien\n");
    const auto file_path = write("a/a.dat", "[MACRO_UTILISATEUR]\nNB_MACRO_UTILISATEUR=1\nMACRO_UTILISATEUR_1=Outil\n");
    EXPECT_EQ(import_macros(app, m, dir / "b", file_path), 1);
    EXPECT_EQ(read_file(dir / "b" / "outil.txt"), "nouveau\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "b"), fs::directory_iterator()), 1);
}

TEST_F(MachineFileTest, ToolLibraryIsWrittenBesideAndImportedWithItsPlaces) {
    Bibliotheque_Outils library;
    library.NB_Tset = 3;
    library.Tsets.resize(4);
    const auto path = dir / "machine.dat";
    ASSERT_TRUE(Ecrire_Definition_Machine(app, path, m, r, library, app.user_settings.Fichier_XSL));
    ASSERT_TRUE(std::filesystem::exists(dir / "Tool.xml"));

    Definition_Machine another;
    another.NB_outil = 9;
    Bibliotheque_Outils importee;
    EXPECT_EQ(import_tools(app, another, importee, dir / "Tool.xml"), 0);  // places, no items
    EXPECT_EQ(another.NB_outil, 3);
    // A missing file changes nothing.
    EXPECT_EQ(import_tools(app, another, importee, dir / "absent.xml"), 1);
    EXPECT_EQ(another.NB_outil, 3);
}

}  // namespace
}  // namespace kestrel
