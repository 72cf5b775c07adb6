// The three demo machines: geometry, chain, magazine, collision table, dialect and display.
//
// The chain runs from the workpiece (element 0) to the spindle and describes the tool relative
// to the workpiece: every linear axis has a positive unit vector, whichever part physically
// moves, so that a positive word moves the tool the positive way relative to the workpiece. A
// table slide driven by X is therefore written (1, 0, 0): its element is the saddle under the
// table, whose frame sits at +X from the table's. Each element's mesh is modelled in its own
// frame with every axis at 0.

#include "machines.h"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "demo_tools.h"
#include "geometry/positions.h"
#include "machine/kinematics.h"
#include "modeller.h"

namespace kestrel::samples {
namespace {

CouleurRVB rvb(int r, int g, int b) { return unpack_colour(r + 256 * g + 65536 * b); }
std::int32_t rgb_integer(int r, int g, int b) { return r + 256 * g + 65536 * b; }

Element_Machine element(std::string name, std::string file_path, std::int16_t type, CouleurRVB colour, Vecteur3D origin,
                        Vecteur3D vector, float minimum, float maximum) {
    Element_Machine e;
    e.Nom = std::move(name);
    e.Fichier = std::move(file_path);
    e.Type_axe = type;
    e.Couleur = colour;
    e.Origine = origin;
    e.Vecteur = vector;
    e.Mini_axe = minimum;
    e.Maxi_axe = maximum;
    e.Visible = 1;
    return e;
}

// --- Shared parts ---------------------------------------------------------------------------

// A table top at z = 0 with T-slots along X at the given Y positions: the slot necks
// (largeur_col wide, profondeur_col deep), the wider slot bottoms below them, the body.
void table_rainuree(Modeleur& m, double hx, double hy, double epaisseur, const std::vector<double>& rainures,
                    double largeur_col, double profondeur_col, double largeur_fond, double profondeur_fond) {
    const auto bandes = [&](double z0, double z1, double width) {
        double y = -hy;
        for (const double r : rainures) {
            m.box({-hx, y, z0}, {hx, r - width / 2, z1});
            y = r + width / 2;
        }
        m.box({-hx, y, z0}, {hx, hy, z1});
    };
    bandes(-profondeur_col, 0, largeur_col);
    bandes(-profondeur_col - profondeur_fond, -profondeur_col, largeur_fond);
    m.box({-hx, -hy, -epaisseur}, {hx, hy, -profondeur_col - profondeur_fond});
}

// A chip gutter along the side y = y0 of a table, open upwards, running over -hx..hx.
void goulotte(Modeleur& m, double hx, double y0, double width, double z_haut, double sens) {
    const double y1 = y0 + sens * width;
    const double ya = std::min(y0, y1), yb = std::max(y0, y1);
    m.box({-hx, ya, z_haut - 40}, {hx, yb, z_haut - 34});
    const double yext = sens > 0 ? yb - 4 : ya;
    m.box({-hx, yext, z_haut - 40}, {hx, yext + 4, z_haut});
    for (const double x : {-hx, hx - 4}) m.box({x, ya, z_haut - 40}, {x + 4, yb, z_haut});
}

// The spindle nose, its face at z = 0: the ring with the taper bore, a chamfered edge, the
// labyrinth groove and the two drive keys under the face.
Maillage spindle_nose(double r_nez, double r_alesage, double r_fond) {
    Modeleur m(4, 64);
    m.revolution({{r_alesage, 0}, {r_nez - 4, 0}, {r_nez, 4}, {r_nez, 40}, {r_fond, 40}, {r_fond, 30}});
    m.pousser(Placement3D::translation(0, 0, 22));
    m.torus(r_nez, 2);
    m.retirer();
    for (const double s : {1.0, -1.0}) {
        const double x0 = s > 0 ? r_alesage + 2 : -(r_alesage + 16);
        m.box({x0, -8, -8}, {x0 + 14, 8, 0});
    }
    return m.take();
}

// Two coolant nozzles aimed at the tool, from the underside of a head at height z; they end 10
// above the nose face, clear of the tool holder.
void buses(Modeleur& m, double radius, double z) {
    for (const double s : {1.0, -1.0}) {
        m.cylinder_between({s * radius, -radius * 0.7, z}, {s * radius * 0.5, -radius * 0.45, 10}, 5);
        m.pousser(Placement3D::translation(s * radius, -radius * 0.7, z - 12));
        m.cylinder(9, 0, 12);
        m.retirer();
    }
}

// A motor standing on z0 at (x, y): the can, its cap, two cooling rings.
void moteur(Modeleur& m, double x, double y, double z0, double radius, double height) {
    m.pousser(Placement3D::translation(x, y, 0));
    m.revolution({{0, z0}, {radius, z0}, {radius, z0 + height - 10}, {radius - 10, z0 + height}, {0, z0 + height}});
    for (int k = 1; k <= 2; ++k) m.tube(radius, radius + 4, z0 + height * k / 3.0 - 4, z0 + height * k / 3.0 + 4);
    m.retirer();
}

// --- Settings every demo machine shares ------------------------------------------------------

MachineFileSettings common_settings() {
    MachineFileSettings r;
    r.Facteur_zoom = 0.02f;
    r.PasGrille = 10;
    r.Filaire_Piece = 0;
    // The dialect of today's CAM posts: arc centres relative to the start point.
    r.CodeIso.Type_G02G03 = 2;
    r.CodeIso.G00_As_FMAX = 0;
    r.CodeIso.Code_FMAX = "";
    r.CodeIso.Code_Commentaire_Debut = "(";
    r.CodeIso.Code_Commentaire_Fin = ")";
    r.CodeIso.Code_NumProg = "%";
    // Program lines and the tool path, readable on the light background.
    const std::array<std::int32_t, kLineColourClassCount> couleurs = {
        rgb_integer(128, 0, 128),    // NUM_PROG
        rgb_integer(210, 30, 30),    // G00
        rgb_integer(20, 60, 200),    // G01
        rgb_integer(0, 140, 60),     // G02
        rgb_integer(100, 100, 100),  // G09
        rgb_integer(0, 160, 120),    // G03
        rgb_integer(160, 80, 0),     // G77
        rgb_integer(160, 0, 160),    // G79
        rgb_integer(190, 70, 0),     // G52
        rgb_integer(0, 120, 170),    // G54
        rgb_integer(0, 120, 170),    // G59
        rgb_integer(130, 0, 70),     // G74
        rgb_integer(70, 70, 70),     // G90
        rgb_integer(100, 100, 100),  // G91
        rgb_integer(220, 110, 0),    // RTCP_ON
        rgb_integer(150, 100, 50),   // RTCP_OFF
        rgb_integer(40, 40, 40),     // AUTRES
        rgb_integer(150, 150, 150),  // INCONNUE
        rgb_integer(0, 150, 150),    // CYCLE_MESURE
        rgb_integer(255, 250, 170),  // HIGHLIGHT
        rgb_integer(0, 110, 110),    // G23
        rgb_integer(220, 120, 0),    // CHANGE_OUTIL
        rgb_integer(80, 80, 170),    // PLAN
        rgb_integer(0, 128, 0),      // COMMENTAIRE
        rgb_integer(220, 0, 120),    // M00
        rgb_integer(180, 0, 0),      // M02
        rgb_integer(220, 120, 0),    // M06
        rgb_integer(180, 0, 0),      // M30
        rgb_integer(0, 100, 200),    // M20
        rgb_integer(0, 100, 200),    // M21
        rgb_integer(100, 0, 200),    // VARIABLE_POINT
        rgb_integer(120, 0, 180),    // AFFECTATION_VARIABLE
        rgb_integer(140, 0, 160),    // AFFECTATION_VARIABLE_L
    };
    r.line_colours = couleurs;
    // A key light from the front right and above, a soft fill from behind; a pale blue-grey
    // background against which both the grey castings and the orange part stand out.
    r.lights.DefinitionLumieres = 2;
    r.lights.Lumieres[1] = {
        {0.25f, 0.25f, 0.25f, 1}, {0.8f, 0.8f, 0.8f, 1}, {3000, -4000, 8000, 1}, {0.35f, 0.35f, 0.35f, 1}};
    r.lights.Lumieres[2] = {
        {0.1f, 0.1f, 0.1f, 1}, {0.35f, 0.35f, 0.35f, 1}, {-6000, 5000, -3000, 1}, {0.1f, 0.1f, 0.1f, 1}};
    r.lights.FondEcran = {0.8f, 0.84f, 0.9f};
    return r;
}

void common_machine_settings(Definition_Machine& m) {
    m.Niveau_Decomposition = 3;
    m.Chemin_Iso = kDossierProgrammes;
    m.Extension_ISO = "*.nc";
    m.AnalyseFichier = 1;
    m.Couleur_Piece = rgb_integer(235, 140, 40);
    m.Increment_Simulation_Mini = 1;
    m.Increment_Simulation_Maxi = 50;
    m.Increment_Simulation = 10;
}

// The collision table from pairs (element, element or -1 for the part, test kind); each pair
// also marks its elements as tested.
void collisions(Definition_Machine& m, std::initializer_list<std::array<int, 3>> paires) {
    m.Table_Collision.reset_size(m.Element);
    for (const auto& [j, k, mode] : paires) {
        const int column = k < 0 ? m.Element + 1 : k;
        m.Table_Collision.set_cell(j, column, static_cast<std::int16_t>(mode));
        m.Elements[static_cast<std::size_t>(j)].TesteCollision = 1;
        if (k >= 0) m.Elements[static_cast<std::size_t>(k)].TesteCollision = 1;
    }
}

// --- Framing the base view -------------------------------------------------------------------

// A zoom to four significant digits, down: the file keeps seven, and a round figure reads better.
float rounded_zoom(double zoom) {
    const double puissance = std::pow(10.0, std::floor(std::log10(zoom)) - 3);
    return static_cast<float>(std::floor(zoom / puissance) * puissance);
}

// The base view: looking from the front right (-Y, +X) and 30° above, the whole machine at home
// (every axis at 0, the magazine on place 1) filling nine tenths of a 4:3 view. The view turns
// by Zm about Z, then by Ym about the screen's horizontal; the scene's centre is moved to the
// rotation centre by Pos. The orthographic volume spans ±10 units on the short side.
void cadrer(MachineDemo& d) {
    Definition_Machine m = d.machine;
    for (Element_Machine& e : m.Elements) e.Valeur = 0;
    m.Magasin.Valeur = 1;
    KinematicsState engine_state;
    Placer_Elements(m, engine_state);

    std::vector<std::pair<const Maillage*, Matrice4x4>> solides;
    for (std::size_t i = 0; i < m.Elements.size(); ++i) {
        for (const NamedMesh& mn : d.maillages)
            if (mn.path == m.Elements[i].Fichier) solides.push_back({&mn.mesh, m.Elements[i].Placement});
    }
    if (m.PositionMagasin != 0)
        for (const NamedMesh& mn : d.maillages)
            if (mn.path == m.Magasin.Fichier) solides.push_back({&mn.mesh, m.Magasin.Placement});

    Box3D monde;
    for (const auto& [mesh, placement] : solides)
        for (int i = 0; i < mesh->NbVertex; ++i)
            monde.etendre(apply(placement, mesh->Vertex[static_cast<std::size_t>(i)]));
    const Vecteur3D centre = midpoint(monde.minimum, monde.maximum);

    Vue_Machine v;
    v.Xm = 0;
    v.Ym = 60;
    v.Zm = -125;
    v.PosX = static_cast<float>(-centre.X);
    v.PosY = static_cast<float>(-centre.Y);
    v.PosZ = static_cast<float>(-centre.Z);
    // Project the corners of the box: screen right is -Y and screen up is +X of the turned frame.
    const Placement3D rot = Placement3D::rotation_y(v.Ym) * Placement3D::rotation_z(v.Zm);
    double droite_min = 1e300, droite_max = -1e300, haut_min = 1e300, haut_max = -1e300;
    for (int c = 0; c < 8; ++c) {
        const Vecteur3D coin{(c & 1) ? monde.maximum.X : monde.minimum.X, (c & 2) ? monde.maximum.Y : monde.minimum.Y,
                             (c & 4) ? monde.maximum.Z : monde.minimum.Z};
        const Vecteur3D p = rot.direction(coin - centre);
        droite_min = std::min(droite_min, -p.Y);
        droite_max = std::max(droite_max, -p.Y);
        haut_min = std::min(haut_min, p.X);
        haut_max = std::max(haut_max, p.X);
    }
    v.Zoom =
        rounded_zoom(0.9 * std::min(2 * 10 * 4.0 / 3.0 / (droite_max - droite_min), 2 * 10 / (haut_max - haut_min)));
    v.PosX = static_cast<float>(std::round(v.PosX));
    v.PosY = static_cast<float>(std::round(v.PosY));
    v.PosZ = static_cast<float>(std::round(v.PosZ));
    d.settings.base_view = v;
    d.settings.camera = v;
}

// The detail view: from the front, 25° above, closer on the table around the point `target`.
Vue_Machine detail_view(const Vue_Machine& base, const Vecteur3D& target, double facteur) {
    Vue_Machine v = base;
    v.Ym = 65;
    v.Zm = -100;
    v.Zoom = rounded_zoom(base.Zoom * facteur);
    v.PosX = static_cast<float>(-target.X);
    v.PosY = static_cast<float>(-target.Y);
    v.PosZ = static_cast<float>(-target.Z);
    return v;
}

// --- The M-code texts every machine carries --------------------------------------------------

TextFile m02_text(std::string_view retour) {
    return {"M02.TXT", fmt::format("( M02 : FIN DE PROGRAMME )\nM5\nM9\n{}", retour)};
}
TextFile m30_text(std::string_view retour) {
    return {"M30.TXT", fmt::format("( M30 : FIN DE PROGRAMME ET RETOUR AU DEBUT )\nM5\nM9\n{}", retour)};
}
TextFile m00_text() {
    return {"M00.TXT", "( M00 : ARRET PROGRAMME )\n( L'ARRET ATTEND L'OPERATEUR ; RIEN A EXECUTER ICI )\n"};
}

// ============================================================================================
// a. Vertical machining centre, 3 axes: moving table X / Y, head Z, straight tool rack.
// ============================================================================================
//
//   #  element            type          vector     origin        mesh
//   0  Table              fixed (99)                             table with T-slots (workpiece)
//   1  X                  translation   (1,0,0)                  saddle under the table
//   2  Y                  translation   (0,1,0)                  base and column, Element_Fixe
//   3  Z                  translation   (0,0,1)    (0,0,650)     headstock, nose 650 above table
//   4  Broche             fixed (99)                             spindle nose, Element_Piloté
//   rack (magazine)       Type_axe 0    (80,0,0)   (-440,300,230) on the table's back edge
//
// The machine's body is the Y element: relative to the saddle the base moves in Y. Holding it
// still in the view (Element_Fixe 2, a translation, fully undone by the view) leaves the table
// and saddle moving, as on the real machine.

constexpr double kA_NezZ0 = 650;  // spindle nose above the table at Z 0
constexpr int kA_Places = 12;
constexpr double kA_PasRatelier = 80;
const Vecteur3D kA_Ratelier{-440, 300, 230};

Maillage a_table() {
    Modeleur m(6, 64);
    table_rainuree(m, 500, 250, 70, {-180, -90, 0, 90, 180}, 18, 14, 30, 12);
    // The front chip gutter and the end caps of the slots.
    goulotte(m, 500, -250, 25, 0, -1);
    for (const double x : {-500.0, 496.0}) m.box({x, -250, -70}, {x + 4, 250, -28});
    // Clamping lugs at both ends.
    for (const double s : {1.0, -1.0}) {
        m.pousser(Placement3D::translation(s * 520, 0, -45));
        m.rounded_box({-20, -60, -20}, {20, 60, 20}, 6);
        m.retirer();
    }
    return m.take();
}

Maillage a_chariot_x() {
    Modeleur m(6, 64);
    m.rounded_box({-350, -300, -230}, {350, 300, -85}, 15);
    for (const double y : {165.0, -195.0}) m.box({-350, y, -85}, {350, y + 30, -70});
    // Ball screw with its bearing blocks, motor and belt housing at the -X end.
    m.cylinder_between({-520, 0, -78}, {520, 0, -78}, 7);
    for (const double x : {355.0, -395.0}) m.rounded_box({x, -40, -100}, {x + 40, 40, -72}, 5);
    m.rounded_box({-560, -45, -210}, {-520, 45, -72}, 5);
    m.cylinder_between({-560, 0, -160}, {-700, 0, -160}, 50);
    m.cylinder_between({-700, 0, -160}, {-715, 0, -160}, 40);
    // Wipers on the saddle ends.
    for (const double x : {350.0, -356.0}) m.rounded_box({x, -290, -100}, {x + 6, 290, -86}, 2);
    return m.take();
}

Maillage a_column_base() {
    Modeleur m(6, 64);
    // Base, Y guideways and screw, front chip tray.
    m.rounded_box({-650, -650, -950}, {650, 1100, -250}, 25);
    for (const double x : {-255.0, 220.0}) m.box({x, -520, -250}, {x + 35, 520, -230});
    m.cylinder_between({0, -560, -245}, {0, 560, -245}, 12);
    m.rounded_box({-650, -720, -700}, {650, -640, -400}, 10);
    // Column with its wider foot, Z guideways, Z motor.
    m.rounded_prism({-320, 600, -250}, {320, 1100, 1500}, 40);
    m.rounded_box({-380, 880, -250}, {380, 1100, 300}, 20);
    for (const double x : {-215.0, 180.0}) m.box({x, 575, -100}, {x + 35, 600, 1450});
    moteur(m, 0, 760, 1500, 70, 200);
    // Electrical cabinet behind.
    m.rounded_prism({300, 1120, -950}, {700, 1400, 900}, 15);
    return m.take();
}

Maillage a_head() {
    Modeleur m(6, 64);
    // Spindle housing, casting, slide plate on the Z guideways, spindle motor.
    m.revolution({{0, 40}, {95, 40}, {100, 45}, {100, 330}, {0, 330}});
    m.rounded_box({-170, -60, 120}, {170, 540, 560}, 30);
    m.rounded_box({-260, 540, 60}, {260, 575, 620}, 8);
    m.rounded_box({-120, -72, 200}, {120, -50, 500}, 6);
    moteur(m, 0, 0, 560, 90, 240);
    // Cable chain box and the coolant nozzles.
    m.rounded_box({180, 300, 400}, {230, 540, 620}, 5);
    buses(m, 90, 60);
    return m.take();
}

Maillage a_ratelier() {
    Modeleur m(4, 40);
    const double len = (kA_Places - 1) * kA_PasRatelier;
    // The pocket rings, the bar that carries them, the brackets on the table's side face.
    for (int i = 0; i < kA_Places; ++i) {
        m.pousser(Placement3D::translation(i * kA_PasRatelier, 0, 0));
        m.tube(33, 43, -22, -8);
        m.retirer();
    }
    m.rounded_box({-50, -50, -30}, {len + 50, -34, -2}, 4);
    for (const double x : {-30.0, len / 2, len + 30}) m.box({x - 10, -50, -300}, {x + 10, -36, -30});
    return m.take();
}

MachineDemo machining_centre_3x() {
    MachineDemo d;
    d.name = "Centre d'usinage vertical 3 axes";
    d.folder = "Centre_3X";
    d.dat_file = "Centre_3X.dat";

    Definition_Machine& m = d.machine;
    m.Nom = d.name;
    m.Type = 1;
    m.Remarque = "Table mobile X/Y 1000 x 500, tête Z, cône SK40, râtelier droit 12 places sur la table";
    m.Element = 4;
    m.NB_axe = 3;
    m.Element_Principaux = 3;
    m.Element_Pilote = 4;
    m.Element_Fixe = 2;
    m.Element_Pivot = 0;
    m.Mode_Pivot = 0;
    m.MultiBroche = 0;
    common_machine_settings(m);
    m.Position_Origine = "G59 X0 Y0 Z40";
    m.NB_outil = kA_Places;

    const CouleurRVB gris_fonte = rvb(196, 201, 206), gris_table = rvb(96, 101, 108), bleu = rvb(38, 92, 160);
    m.Elements = {
        element("Table", "Table.stl", kAxisFixedAsRead, gris_table, {}, {0, 0, 1}, 0, 1),
        element("X", "Chariot_X.stl", kAxisLinear, rvb(60, 110, 175), {}, {1, 0, 0}, -450, 450),
        element("Y", "Bati_Colonne.stl", kAxisLinear, gris_fonte, {}, {0, 1, 0}, -250, 320),
        element("Z", "Tete_Z.stl", kAxisLinear, bleu, {0, 0, kA_NezZ0}, {0, 0, 1}, -580, 0),
        element("Broche", "Broche.stl", kAxisFixedAsRead, rvb(175, 178, 182), {}, {0, 0, 1}, 0, 1),
    };
    // The rack: carried by the table (drawn after element 0), place 1 at its origin, one place
    // every 80 mm along +X.
    m.PositionMagasin = 1;
    m.Magasin.Nom = "Ratelier";
    m.Magasin.Fichier = "Ratelier.stl";
    m.Magasin.Type_axe = 0;
    m.Magasin.Couleur = rvb(120, 125, 130);
    m.Magasin.Origine = kA_Ratelier;
    m.Magasin.Vecteur = {kA_PasRatelier, 0, 0};
    m.Magasin.Mini_axe = 1;
    m.Magasin.Maxi_axe = kA_Places;
    // The head and the spindle against the table and against the part.
    collisions(m, {{0, 3, 3}, {0, 4, 3}, {3, -1, 4}, {4, -1, 4}});
    m.Reperes = {{},
                 {"Bloc 100x80x40 au centre de la table", 0, 0, 40, 0},
                 {"Bloc à poche, à gauche, tourné de 90°", -250, 0, 40, 90}};
    m.Macros = {"", "Chargement_Piece"};

    d.settings = common_settings();
    d.settings.GrilleX = 50;
    d.settings.GrilleY = 25;

    d.maillages = {
        {"Table.stl", a_table()}, {"Chariot_X.stl", a_chariot_x()},           {"Bati_Colonne.stl", a_column_base()},
        {"Tete_Z.stl", a_head()}, {"Broche.stl", spindle_nose(75, 22.2, 16)}, {"Ratelier.stl", a_ratelier()}};

    d.texts = {
        {"M06.TXT",
         // The rack's places are known to the macro by the magazine position of the mounted tool
         // (TOX, TOY, TOZ) and of the requested one (TNX, TNY, TNZ), in the table's frame: with
         // every origin but the head's at 0, the X and Y axes equal them and Z is the place height
         // minus the nose height at Z 0.
         fmt::format("( M06 : CHANGEMENT D'OUTIL SUR LE RATELIER 12 PLACES )\n"
                     "( LA BROCHE DEPOSE L'OUTIL MONTE A SA PLACE PUIS PREND LE NOUVEAU )\n"
                     "G52 G0 Z0\n"
                     "N10 G79 N40 [TCUR=0]\n"
                     "$#1=TOX\n"
                     "$#2=TOY\n"
                     "$#3=TOZ-{0}\n"
                     "G52 G0 X#1 Y#2\n"
                     "G52 G1 Z#3 F3000\n"
                     "TD\n"
                     "G52 G0 Z0\n"
                     "N40 G79 N70 [TCHANGE=0]\n"
                     "$#1=TNX\n"
                     "$#2=TNY\n"
                     "$#3=TNZ-{0}\n"
                     "G52 G0 X#1 Y#2\n"
                     "G52 G1 Z#3 F3000\n"
                     "M6\n"
                     "G52 G0 Z0\n"
                     "N70 G52 G0 X0 Y0\n",
                     kA_NezZ0)},
        m02_text("G52 G0 Z0\n"),
        m30_text("G52 G0 Z0\nG52 G0 X0 Y0\n"),
        m00_text(),
        {"Chargement_Piece.txt",
         "( MACRO : POSITION DE CHARGEMENT, TABLE VERS L'OPERATEUR )\nG52 G0 Z0\nG52 G0 X0 Y300\n"},
    };

    d.tools = demo_library({"SK40", 44.45f, 31.75f}, kA_Places);
    cadrer(d);
    d.auxiliary_view = detail_view(d.settings.base_view, {0, 0, 100}, 3.0);
    return d;
}

// ============================================================================================
// b. Gantry, 5 axes, fork head C / A: every axis on the tool side, 24-place carousel.
// ============================================================================================
//
//   #  element     type          vector     origin          mesh
//   0  Table       fixed (99)                               table, bed, gantry runways;
//                                                           Element_Fixe
//   1  X           translation   (1,0,0)                    bridge (uprights and beam)
//   2  Y           translation   (0,1,0)                    carriage with the ram housing
//   3  Z           translation   (0,0,1)    (0,0,1450)      ram; its frame at the C flange
//   4  C           rotation      (0,0,1)                    C housing and the fork
//   5  A           rotation      (1,0,0)    (0,0,-420)      motor spindle, turning in the fork
//   6  Broche      fixed (99)               (0,0,-200)      spindle nose, Element_Piloté
//   carousel (magazine)  Type_axe 1  (0,0,1)  (-1350,-280,350)  beside the table, 24 places
//
// With every rotary axis between the body and the spindle, RTCP moves X, Y, Z to keep the tool
// tip on the programmed point while C and A turn the head: the pivot is 200 mm above the nose.

constexpr double kB_Flasque = 1450;  // C flange above the table at Z 0
constexpr double kB_Pivot = 420;     // A pivot below the C flange
constexpr double kB_Nez = 200;       // spindle nose below the A pivot
constexpr int kB_Places = 24;
const Vecteur3D kB_Carrousel{-1350, -280, 350};

Maillage b_table() {
    Modeleur m(6, 64);
    table_rainuree(m, 1000, 600, 120, {-450, -300, -150, 0, 150, 300, 450}, 22, 18, 36, 18);
    m.rounded_box({-1100, -650, -800}, {1100, 650, -120}, 20);
    for (const double s : {1.0, -1.0}) {
        const double y0 = s > 0 ? 880 : -1080;
        // Gantry runways with their guideways, tied to the bed.
        m.rounded_prism({-1700, y0, -800}, {1700, y0 + 200, 300}, 25);
        m.box({-1700, y0 + 80, 300}, {1700, y0 + 120, 330});
        for (const double x : {-900.0, 0.0, 900.0}) {
            const double ya = s > 0 ? 650 : -880;
            m.box({x - 100, ya, -800}, {x + 100, ya + 230, -650});
        }
    }
    // The carousel's stand.
    m.pousser(Placement3D::translation(kB_Carrousel.X, kB_Carrousel.Y, 0));
    m.revolution({{0, -800}, {90, -800}, {90, kB_Carrousel.Z - 70}, {0, kB_Carrousel.Z - 70}});
    m.rounded_box({-150, -150, -800}, {150, 150, -770}, 10);
    m.retirer();
    return m.take();
}

Maillage b_pont() {
    Modeleur m(6, 64);
    for (const double s : {1.0, -1.0}) {
        m.pousser(Placement3D::translation(425, s * 980, 0));
        m.balayage({{330, 175, 80, 20}, {1600, 150, 70, 20}});
        m.rounded_box({-175, -90, 330}, {175, 90, 390}, 8);
        m.retirer();
    }
    m.rounded_box({250, -1100, 1600}, {600, 1100, 1950}, 25);
    for (const double z : {1640.0, 1880.0}) m.box({225, -1080, z}, {250, 1080, z + 30});
    m.cylinder_between({425, 1100, 1775}, {425, 1260, 1775}, 65);
    return m.take();
}

Maillage b_chariot_y() {
    Modeleur m(6, 64);
    m.rounded_box({150, -250, 1550}, {225, 250, 2000}, 10);
    m.rounded_prism({-170, -170, 1500}, {150, 170, 2050}, 25);
    m.rounded_box({-60, 150, 2050}, {60, 300, 2080}, 5);
    moteur(m, 0, 240, 2080, 55, 180);
    return m.take();
}

Maillage b_coulant() {
    Modeleur m(6, 64);
    m.rounded_prism({-125, -125, 0}, {125, 125, 1100}, 20);
    m.revolution({{0, 0}, {150, 0}, {150, 25}, {0, 25}});
    m.rounded_box({125, -40, 100}, {150, 40, 1100}, 4);
    return m.take();
}

Maillage b_head_c() {
    Modeleur m(6, 64);
    // The C housing, rounded at its lower edge.
    std::vector<PointRZ> profile{{0, -250}};
    for (int k = 0; k <= 6; ++k) {
        const double a = 3.14159265358979323846 / 2 * k / 6;
        profile.push_back({120 + 20 * std::sin(a), -230 - 20 * std::cos(a)});
    }
    profile.push_back({140, 0});
    profile.push_back({0, 0});
    m.revolution(profile);
    // The fork: its plate and two arms ending in the bearing hubs of the A axis.
    m.rounded_box({-180, -110, -270}, {180, 110, -230}, 10);
    for (const double s : {1.0, -1.0}) {
        const double x0 = s > 0 ? 110 : -170;
        m.rounded_box({x0, -100, -kB_Pivot}, {x0 + 60, 100, -250}, 15);
        m.cylinder_between({s * 110, 0, -kB_Pivot}, {s * 170, 0, -kB_Pivot}, 100);
        m.cylinder_between({s * 170, 0, -kB_Pivot}, {s * 200, 0, -kB_Pivot}, 70);
    }
    return m.take();
}

Maillage b_fourche_a() {
    Modeleur m(6, 64);
    // The motor spindle, pivot at the origin, nose 200 below; its trunnions in the fork.
    m.revolution({{0, -195}, {65, -195}, {95, -150}, {95, 100}, {80, 115}, {0, 115}});
    m.cylinder_between({-110, 0, 0}, {110, 0, 0}, 60);
    // The coolant ring and its four nozzles.
    m.pousser(Placement3D::translation(0, 0, -185));
    m.torus(78, 5);
    for (int k = 0; k < 4; ++k) {
        m.pousser(Placement3D::rotation_z(45 + 90 * k));
        m.cylinder_between({78, 0, 0}, {50, 0, -20}, 3);
        m.retirer();
    }
    m.retirer();
    return m.take();
}

Maillage b_carrousel() {
    Modeleur m(4, 40);
    // Wheel, hub, ribs, and the 24 pockets at 280 mm, place i at (280 sin θ, 280 cos θ),
    // θ = 15°·(i − 1): the place that faces +Y is the one the spindle takes.
    m.tube(70, 330, -45, -30);
    m.revolution({{0, -70}, {80, -70}, {80, 20}, {0, 20}});
    for (int k = 0; k < 12; ++k) {
        m.pousser(Placement3D::rotation_z(30.0 * k + 15));
        m.box({80, -8, -60}, {320, 8, -45});
        m.retirer();
    }
    for (int i = 0; i < kB_Places; ++i) {
        const double t = 2 * 3.14159265358979323846 * i / kB_Places;
        m.pousser(Placement3D::translation(280 * std::sin(t), 280 * std::cos(t), 0));
        m.tube(33, 44, -30, -8);
        m.retirer();
    }
    return m.take();
}

MachineDemo machine_portique_5x() {
    MachineDemo d;
    d.name = "Portique 5 axes, tête fourche C/A";
    d.folder = "Portique_5X";
    d.dat_file = "Portique_5X.dat";

    Definition_Machine& m = d.machine;
    m.Nom = d.name;
    m.Type = 5;
    m.Remarque =
        "Pont mobile X 2500, Y 1600, Z 900, tête fourche C ±360° A ±110°, pivot 200 mm, HSK-A63, "
        "carrousel 24 places";
    m.Element = 6;
    m.NB_axe = 5;
    m.Element_Principaux = 1;
    m.Element_Pilote = 6;
    m.Element_Fixe = 0;
    // Posted for RTCP: no pivot programming.
    m.Element_Pivot = 0;
    m.Mode_Pivot = 0;
    m.MultiBroche = 0;
    common_machine_settings(m);
    m.Position_Origine = "G59 X0 Y0 Z40";
    m.NB_outil = kB_Places;

    const CouleurRVB gris = rvb(200, 204, 209), anthracite = rvb(70, 76, 84), orange = rvb(230, 120, 30);
    m.Elements = {
        element("Table", "Banc_Table.stl", kAxisFixedAsRead, rvb(110, 115, 122), {}, {0, 0, 1}, 0, 1),
        element("X", "Pont_X.stl", kAxisLinear, gris, {}, {1, 0, 0}, -1400, 1100),
        element("Y", "Chariot_Y.stl", kAxisLinear, orange, {}, {0, 1, 0}, -800, 800),
        element("Z", "Coulant_Z.stl", kAxisLinear, gris, {0, 0, kB_Flasque}, {0, 0, 1}, -900, 0),
        element("C", "Tete_C.stl", kAxisRotary, anthracite, {}, {0, 0, 1}, -360, 360),
        element("A", "Fourche_A.stl", kAxisRotary, rvb(150, 156, 164), {0, 0, -kB_Pivot}, {1, 0, 0}, -110, 110),
        element("Broche", "Broche.stl", kAxisFixedAsRead, rvb(175, 178, 182), {0, 0, -kB_Nez}, {0, 0, 1}, 0, 1),
    };
    m.PositionMagasin = 1;
    m.Magasin.Nom = "Carrousel";
    m.Magasin.Fichier = "Carrousel.stl";
    m.Magasin.Type_axe = 1;
    m.Magasin.Couleur = rvb(85, 90, 98);
    m.Magasin.Origine = kB_Carrousel;
    m.Magasin.Vecteur = {0, 0, 1};
    m.Magasin.Mini_axe = 1;
    m.Magasin.Maxi_axe = kB_Places;
    // The whole head can reach the table; the head and the spindle against the part.
    collisions(m, {{0, 4, 3}, {0, 5, 3}, {0, 6, 3}, {4, -1, 4}, {5, -1, 4}, {6, -1, 4}});
    m.Reperes = {
        {}, {"Bloc à poche au centre de la table", 0, 0, 40, 0}, {"Bloc 100x80x40 tourné de 30°", 400, -200, 40, 30}};
    m.Macros = {"", "Position_Repos"};

    d.settings = common_settings();
    d.settings.GrilleX = 100;
    d.settings.GrilleY = 60;

    d.maillages = {{"Banc_Table.stl", b_table()},
                   {"Pont_X.stl", b_pont()},
                   {"Chariot_Y.stl", b_chariot_y()},
                   {"Coulant_Z.stl", b_coulant()},
                   {"Tete_C.stl", b_head_c()},
                   {"Fourche_A.stl", b_fourche_a()},
                   {"Broche.stl", spindle_nose(70, 24, 19)},
                   {"Carrousel.stl", b_carrousel()}};

    // The spindle takes its tools straight down at the carousel's place facing +Y, head upright.
    const Vecteur3D prise = kB_Carrousel + Vecteur3D{0, 280, 0};
    const double z_prise = prise.Z - (kB_Flasque - kB_Pivot - kB_Nez);
    d.texts = {
        {"M06.TXT", fmt::format("( M06 : CHANGEMENT D'OUTIL SUR LE CARROUSEL 24 PLACES )\n"
                                "( TETE VERTICALE, PRISE EN X{0} Y{1}, BROCHE DESCENDUE EN Z{2} )\n"
                                "G52 G0 Z0\n"
                                "G52 G0 A0 C0\n"
                                "G52 G0 X{0} Y{1}\n"
                                "N10 G79 N30 [TCUR=0]\n"
                                "TRA\n"
                                "G52 G1 Z{2} F4000\n"
                                "TD\n"
                                "G52 G0 Z0\n"
                                "N30 G79 N50 [TCHANGE=0]\n"
                                "TRC\n"
                                "G52 G1 Z{2} F4000\n"
                                "M6\n"
                                "G52 G0 Z0\n"
                                "N50 G52 G0 X0 Y0\n",
                                prise.X, prise.Y, z_prise)},
        m02_text("G52 G0 Z0\nG52 G0 A0 C0\n"),
        m30_text("G52 G0 Z0\nG52 G0 A0 C0\nG52 G0 X0 Y0\n"),
        m00_text(),
        {"Position_Repos.txt",
         "( MACRO : POSITION DE REPOS, PONT PRES DU CARROUSEL, TETE VERTICALE )\nG52 G0 Z0\nG52 G0 A0 C0\n"
         "G52 G0 X-1300 Y0\n"},
    };

    d.tools = demo_library({"HSK-A63", 63, 31.5f}, kB_Places);
    cadrer(d);
    d.auxiliary_view = detail_view(d.settings.base_view, {0, 0, 200}, 2.5);
    return d;
}

// ============================================================================================
// c. Travelling-column mill with a 3-jaw chuck on its table, manual tool change.
// ============================================================================================
//
//   #  element     type          vector                origin       mesh
//   0  Mandrin     chuck (9)                                        chuck, table and beds;
//                                                                   ElementAssocie 5,
//                                                                   Element_Fixe
//   1  X           translation   (1,0,0)                            lower slide
//   2  Y           translation   (0,1,0)                            upper slide and column
//   3  Z           translation   (0,0,1)               (0,0,570)    headstock
//   4  Broche      fixed (99)                                       nose, Element_Piloté
//   5  Mors 1      aux. transl. (7)  (0,1,0)                        jaw at 90°
//   6  Mors 2      aux. transl. (7)  (-0.866,-0.5,0)                jaw at 210°
//   7  Mors 3      aux. transl. (7)  (0.866,-0.5,0)                 jaw at 330°
//
// Element 0 is the chuck: the workpiece sits in it, its limits are the range of the chuck
// control, and its side chain places the three jaws on the chuck's frame. The jaws come after
// the spindle so that the main walk of the chain does not reach them; their value is the radius
// of their gripping face. They are auxiliary translations, which carry nothing after them: the
// view draws each one on the chuck's frame rather than on the jaw before it.

constexpr double kC_NezZ0 = 570;   // nose above the chuck face at Z 0 (700 above the table)
constexpr double kC_Table = -130;  // table top below the chuck face
constexpr int kC_Places = 12;

Maillage c_table_chuck() {
    Modeleur m(6, 96);
    // The chuck body with its through bore, the adapter plate, three bolts on the face.
    m.revolution({{36, -100}, {118, -100}, {125, -93}, {125, -6}, {119, 0}, {42, 0}, {36, -6}});
    m.revolution({{0, kC_Table}, {110, kC_Table}, {110, -100}, {0, -100}});
    for (int k = 0; k < 3; ++k) {
        m.pousser(Placement3D::rotation_z(30 + 120 * k) * Placement3D::translation(95, 0, 0));
        m.tube(4, 8, -3, 0.5);
        m.retirer();
    }
    // The table, its bed, the column's bed with the X guideways and screw.
    Modeleur t(6, 64);
    t.pousser(Placement3D::translation(0, 0, kC_Table));
    table_rainuree(t, 500, 300, 80, {-150, 0, 150}, 18, 14, 30, 12);
    goulotte(t, 500, -300, 25, 0, -1);
    t.retirer();
    t.rounded_box({-540, -340, -950}, {540, 340, kC_Table - 80}, 15);
    t.rounded_box({-1000, 420, -950}, {1000, 1150, -330}, 20);
    t.box({-540, 340, -950}, {540, 420, -500});
    for (const double y : {480.0, 1030.0}) t.box({-1000, y, -330}, {1000, y + 35, -305});
    t.cylinder_between({-1000, 772, -322}, {1000, 772, -322}, 14);
    Maillage r = m.take();
    add(r, t.mesh());
    return r;
}

Maillage c_chariot_x() {
    Modeleur m(6, 64);
    m.rounded_box({-380, 450, -305}, {380, 1100, -215}, 12);
    for (const double x : {-285.0, 250.0}) m.box({x, 450, -215}, {x + 35, 1100, -195});
    m.rounded_box({-80, 1100, -300}, {80, 1160, -220}, 6);
    m.cylinder_between({0, 1160, -260}, {0, 1290, -260}, 45);
    return m.take();
}

Maillage c_montant() {
    Modeleur m(6, 64);
    m.rounded_box({-360, 560, -195}, {360, 1090, -100}, 12);
    m.rounded_prism({-270, 640, -100}, {270, 1050, 1400}, 35);
    m.rounded_box({-320, 900, -100}, {320, 1050, 400}, 15);
    for (const double x : {-195.0, 160.0}) m.box({x, 615, -50}, {x + 35, 640, 1380});
    moteur(m, 0, 820, 1400, 60, 190);
    return m.take();
}

Maillage c_head() {
    Modeleur m(6, 64);
    m.revolution({{0, 40}, {90, 40}, {95, 45}, {95, 320}, {0, 320}});
    m.rounded_box({-150, -50, 120}, {150, 590, 520}, 25);
    m.rounded_box({-230, 590, 60}, {230, 615, 600}, 8);
    moteur(m, 0, 0, 520, 85, 240);
    buses(m, 85, 60);
    return m.take();
}

// A stepped hard jaw, its gripping face in the plane x = 0 of its own direction (turned by
// `angle` about Z): the face stands from the step (12 mm) to the top (50 mm); the step reaches
// 8 mm further in, for the part to rest on.
Maillage c_jaw(double angle) {
    Modeleur m(4, 32);
    m.pousser(Placement3D::rotation_z(angle));
    m.rounded_box({0, -15, 0}, {40, 15, 50}, 2);
    m.box({-8, -15, 0}, {0.5, 15, 12});
    // The base jaw under it in the chuck's slot, and the two fixing screws.
    m.rounded_box({-4, -18, -2}, {70, 18, 0}, 0.5);
    for (const double x : {12.0, 28.0}) {
        m.pousser(Placement3D::translation(x, 0, 50));
        m.revolution({{0, -1}, {6, -1}, {6, 3}, {3, 3}, {3, 1}, {0, 1}});
        m.retirer();
    }
    m.retirer();
    return m.take();
}

MachineDemo column_chuck_machine() {
    MachineDemo d;
    d.name = "Fraiseuse à montant mobile, mandrin 3 mors";
    d.folder = "Montant_Mandrin";
    d.dat_file = "Montant_Mandrin.dat";

    Definition_Machine& m = d.machine;
    m.Nom = d.name;
    m.Type = 7;
    m.Remarque =
        "Montant mobile X 900, Y 500, Z 520, cône BT40, mandrin 3 mors D250 sur la table, "
        "changement d'outil manuel";
    m.Element = 7;
    m.NB_axe = 3;
    m.Element_Principaux = 3;
    m.Element_Pilote = 4;
    m.Element_Fixe = 0;
    m.Element_Pivot = 0;
    m.Mode_Pivot = 0;
    m.MultiBroche = 0;
    common_machine_settings(m);
    m.Position_Origine = "G59 X0 Y0 Z102";
    m.NB_outil = kC_Places;

    const CouleurRVB vert = rvb(70, 130, 100), creme = rvb(222, 220, 205), acier = rvb(150, 156, 162);
    Element_Machine chuck =
        element("Mandrin", "Mandrin_Table.stl", kAxisChuck, rvb(105, 110, 118), {}, {0, 0, 1}, 0, 110);
    chuck.ElementAssocie = 5;
    const double s = std::sqrt(3.0) / 2;
    m.Elements = {
        chuck,
        element("X", "Chariot_X.stl", kAxisLinear, vert, {}, {1, 0, 0}, -450, 450),
        element("Y", "Montant_Y.stl", kAxisLinear, creme, {}, {0, 1, 0}, -250, 250),
        element("Z", "Tete_Z.stl", kAxisLinear, vert, {0, 0, kC_NezZ0}, {0, 0, 1}, -520, 0),
        element("Broche", "Broche.stl", kAxisFixedAsRead, rvb(175, 178, 182), {}, {0, 0, 1}, 0, 1),
        element("Mors 1", "Mors_1.stl", kAxisAuxLinear, acier, {}, {0, 1, 0}, 0, 110),
        element("Mors 2", "Mors_2.stl", kAxisAuxLinear, acier, {}, {-s, -0.5, 0}, 0, 110),
        element("Mors 3", "Mors_3.stl", kAxisAuxLinear, acier, {}, {s, -0.5, 0}, 0, 110),
    };
    // No magazine: the operator changes the tools (M06.TXT stops for it). The places of the
    // tool list are counted all the same.
    m.PositionMagasin = 0;
    m.Magasin.Maxi_axe = kC_Places;
    // The head and the spindle against the chuck and the table, against the jaws and the part.
    collisions(m, {{0, 3, 3},
                   {0, 4, 3},
                   {3, 5, 3},
                   {3, 6, 3},
                   {3, 7, 3},
                   {4, 5, 3},
                   {4, 6, 3},
                   {4, 7, 3},
                   {3, -1, 4},
                   {4, -1, 4}});
    m.Reperes = {{},
                 {"Pièce tournée sur les gradins des mors", 0, 0, 102, 0},
                 {"Bloc 100x80x40 sur la table, à droite", 330, 0, kC_Table + 40, 0}};
    m.Macros = {"", "Degagement_Montant"};

    d.settings = common_settings();
    d.settings.GrilleX = 20;
    d.settings.GrilleY = 20;

    d.maillages = {{"Mandrin_Table.stl", c_table_chuck()},
                   {"Chariot_X.stl", c_chariot_x()},
                   {"Montant_Y.stl", c_montant()},
                   {"Tete_Z.stl", c_head()},
                   {"Broche.stl", spindle_nose(75, 22.2, 16)},
                   {"Mors_1.stl", c_jaw(90)},
                   {"Mors_2.stl", c_jaw(210)},
                   {"Mors_3.stl", c_jaw(330)}};

    d.texts = {
        {"M06.TXT",
         "( M06 : CHANGEMENT D'OUTIL MANUEL )\n"
         "( LA TETE MONTE ET LE MONTANT RECULE ; L'ARRET ATTEND QUE L'OPERATEUR AIT CHANGE L'OUTIL )\n"
         "G52 G0 Z0\n"
         "G52 G0 Y250\n"
         "TD\n"
         "M0\n"
         "M6\n"},
        m02_text("G52 G0 Z0\n"),
        m30_text("G52 G0 Z0\nG52 G0 X0 Y0\n"),
        m00_text(),
        {"Degagement_Montant.txt", "( MACRO : DEGAGEMENT, TETE EN HAUT ET MONTANT RECULE )\nG52 G0 Z0\nG52 G0 Y250\n"},
    };

    d.tools = demo_library({"BT40", 44.45f, 31.75f}, kC_Places);
    cadrer(d);
    d.auxiliary_view = detail_view(d.settings.base_view, {0, 0, 50}, 4.0);
    return d;
}

}  // namespace

std::vector<MachineDemo> demo_machines() {
    std::vector<MachineDemo> v;
    v.push_back(machining_centre_3x());
    v.push_back(machine_portique_5x());
    v.push_back(column_chuck_machine());
    return v;
}

}  // namespace kestrel::samples
