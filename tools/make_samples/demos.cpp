// The demo workpieces and the demo NC programs.

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "base/number_text.h"
#include "geometry/repere_programme.h"
#include "machine/kinematics.h"
#include "machines.h"
#include "modeller.h"

namespace kestrel::samples {
namespace {

constexpr double kPi = 3.14159265358979323846;

// --- Workpieces ------------------------------------------------------------------------------

// A block of half sizes (hx, hy) and height h below z = 0 with a pocket of half sizes (px, py),
// corner radius pr and depth pp in the middle of its top face. The top face is cut into quads
// between the outline of the block and the outline of the pocket along rays from the centre, so
// that every edge is shared by exactly two facets: the mesh is closed.
Maillage pocket_block(double hx, double hy, double h, double px, double py, double pr, double pp) {
    const std::vector<Vecteur3D> poche = contour_rectangle(px, py, pr, 0, 6);
    const auto angle = [](const Vecteur3D& p) { return std::atan2(p.Y, p.X); };
    const double a0 = angle(poche.front());
    const auto depuis_a0 = [&](double a) {
        double d = a - a0;
        while (d < 0) d += 2 * kPi;
        while (d >= 2 * kPi) d -= 2 * kPi;
        return d;
    };
    // The point of the block's outline on the ray at angle a.
    const auto sur_bloc = [&](double a) {
        const double c = std::cos(a), s = std::sin(a);
        const double t =
            std::min(std::abs(c) > 1e-12 ? hx / std::abs(c) : 1e300, std::abs(s) > 1e-12 ? hy / std::abs(s) : 1e300);
        return Vecteur3D{t * c, t * s, 0};
    };

    struct Ray {
        double a;
        Vecteur3D inner, outer;
    };
    std::vector<Ray> rayons;
    for (const Vecteur3D& p : poche) rayons.push_back({depuis_a0(angle(p)), p, sur_bloc(angle(p))});
    // The block's corners, with the point of the pocket's outline on the same ray.
    for (const Vecteur3D coin :
         {Vecteur3D{hx, hy, 0}, Vecteur3D{-hx, hy, 0}, Vecteur3D{-hx, -hy, 0}, Vecteur3D{hx, -hy, 0}}) {
        const double a = angle(coin);
        const double d = depuis_a0(a);
        const Vecteur3D u{std::cos(a), std::sin(a), 0};
        Vecteur3D inner;
        for (std::size_t k = 0; k < poche.size(); ++k) {
            const Vecteur3D& p = poche[k];
            const Vecteur3D& q = poche[(k + 1) % poche.size()];
            const double dp = depuis_a0(angle(p));
            const double dq = k + 1 == poche.size() ? 2 * kPi : depuis_a0(angle(q));
            if (!(d >= dp && d <= dq)) continue;
            // The ray t·u meets p + s·(q − p): solve in the plane.
            const Vecteur3D e = q - p;
            const double det = u.X * (-e.Y) - u.Y * (-e.X);
            const double t = (p.X * (-e.Y) - p.Y * (-e.X)) / det;
            inner = t * u;
            break;
        }
        rayons.push_back({d, inner, coin});
    }
    std::sort(rayons.begin(), rayons.end(), [](const Ray& x, const Ray& y) { return x.a < y.a; });

    Modeleur m;
    const std::size_t n = rayons.size();
    const auto bottom = [&](const Vecteur3D& p, double z) { return Vecteur3D{p.X, p.Y, z}; };
    for (std::size_t k = 0; k < n; ++k) {
        const Ray& r = rayons[k];
        const Ray& s = rayons[(k + 1) % n];
        // Top face, the block's sides, the pocket's walls.
        m.quad(r.inner, r.outer, s.outer, s.inner);
        m.quad(bottom(r.outer, -h), bottom(s.outer, -h), s.outer, r.outer);
        m.quad(r.inner, s.inner, bottom(s.inner, -pp), bottom(r.inner, -pp));
        // Bottom of the block and floor of the pocket, fans from their centres.
        m.triangle({0, 0, -h}, bottom(s.outer, -h), bottom(r.outer, -h));
        m.triangle({0, 0, -pp}, bottom(r.inner, -pp), bottom(s.inner, -pp));
    }
    return m.take();
}

Maillage block(double hx, double hy, double h) {
    Modeleur m;
    m.box({-hx, -hy, -h}, {hx, hy, 0});
    return m.take();
}

// A turned part, 90 mm high: a D80 collar to grip, a D60 shoulder, a D40 spigot, chamfered.
Maillage turned_part() {
    Modeleur m(6, 96);
    m.revolution({{0, -90},
                  {39, -90},
                  {40, -89},
                  {40, -51},
                  {39, -50},
                  {30, -50},
                  {30, -26},
                  {29, -25},
                  {20, -25},
                  {20, -2},
                  {18, 0},
                  {0, 0}});
    return m.take();
}

// --- NC programs -----------------------------------------------------------------------------

// A number as a post writes it: at most three decimals, no trailing zeros.
std::string count(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    if (r == 0) r = 0;  // no "-0"
    return format_general(r, 12);
}

struct BlockTarget {
    std::optional<double> x{}, y{}, z{}, a{}, c{};
};

// Writes a program block by block as a post-processor would, and checks every point it moves to
// on the machine it is written for: the axis values that reach it (with the length of the tool
// in the spindle, RTCP as programmed) must lie within the travel, and with them the chain must
// bring the tool tip onto the programmed point.
class ProgramWriter {
public:
    ProgramWriter(const MachineDemo& d, std::string name)
        : machine_(d.machine), tools_(d.tools), name_(std::move(name)) {
        for (Element_Machine& e : machine_.Elements) e.Valeur = 0;
        Placer_Elements(machine_, state_);
    }

    void line(std::string_view t) { text_ += fmt::format("{}\n", t); }
    void comment(std::string_view t) { line(fmt::format("( {} )", t)); }
    void block(std::string_view t) {
        number_ += 10;
        line(fmt::format("N{} {}", number_, t));
    }

    void origin(const Vecteur3D& o) {
        block(fmt::format("G59 X{} Y{} Z{}", count(o.X), count(o.Y), count(o.Z)));
        set_program_frame(repere_, o, 0);
    }

    // Changes to the tool in place t; returns its first set of cutting data.
    const Param& tool(int t) {
        block(fmt::format("T{} M6", t));
        const Tset& place = tools_.Tsets.at(static_cast<std::size_t>(t));
        if (place.NumTyp == 0) throw std::runtime_error(fmt::format("{}: place {} vide", name_, t));
        machine_.Outil_Courant = static_cast<std::int16_t>(t);
        machine_.Longueur_Outil_Courant = place.SettingLen;
        static const Param aucun;
        const std::vector<Param>& params = place.TypeAssembly == 1
                                               ? tools_.Tools.at(static_cast<std::size_t>(place.Adresse)).Params
                                               : tools_.Cutters.at(static_cast<std::size_t>(place.Adresse)).Params;
        return params.size() > 1 ? params[1] : aucun;
    }

    void rtcp(bool actif) {
        block(actif ? "G150" : "G151");
        state_.RTCP = actif;
    }

    // G0 / G1 to the given coordinates (absent ones keep their value), with a feed for G1.
    void g(int code, const BlockTarget& c, std::optional<int> feed = std::nullopt) {
        std::string t = fmt::format("G{}", code);
        const auto mot = [&](char letter, const std::optional<double>& v, double& current) {
            if (!v) return;
            current = *v;
            t += fmt::format(" {}{}", letter, count(*v));
        };
        mot('X', c.x, x_);
        mot('Y', c.y, y_);
        mot('Z', c.z, z_);
        mot('A', c.a, a_);
        mot('C', c.c, c_);
        if (feed) t += fmt::format(" F{}", *feed);
        block(t);
        check();
    }

    // An arc in the XY plane to (x, y), centre given relative to the start point (I, J).
    void arc(int code, double x, double y, double i, double j, std::optional<int> feed = std::nullopt) {
        std::string t = fmt::format("G{} X{} Y{} I{} J{}", code, count(x), count(y), count(i), count(j));
        if (feed) t += fmt::format(" F{}", *feed);
        // The arc's extreme points along X and Y must be reachable too.
        const double cx = x_ + i, cy = y_ + j, r = std::hypot(i, j);
        block(t);
        for (const auto& [dx, dy] : {std::pair{r, 0.0}, {-r, 0.0}, {0.0, r}, {0.0, -r}}) {
            x_ = cx + dx;
            y_ = cy + dy;
            check();
        }
        x_ = x;
        y_ = y;
        check();
    }

    // The measuring move: down by dz from where the tool is, stopping at the first contact.
    void probe(double dz, int feed) {
        block(fmt::format("G24 Z{} F{}", count(dz), feed));
        const double z = z_;
        z_ += dz;
        check();
        z_ = z;
    }

    std::string text() const { return text_; }

private:
    void check() {
        Position_Programme target;
        target.X = x_;
        target.Y = y_;
        target.Z = z_;
        target.A = static_cast<float>(a_);
        target.C = static_cast<float>(c_);
        const Valeurs_Axes v = Calculer_Axes(machine_, state_, repere_, target, {});
        Placer_Elements(machine_, v, state_);
        const std::string line = text_.substr(text_.rfind('N'));
        for (int i = 1; i <= machine_.NB_axe; ++i) {
            const Element_Machine& e = machine_.Elements[static_cast<std::size_t>(i)];
            if (v[i] < e.Mini_axe - 1e-6 || v[i] > e.Maxi_axe + 1e-6)
                throw std::runtime_error(fmt::format("{}: {} : axe {} = {} hors course ({} à {})", name_, line, e.Nom,
                                                     v[i], e.Mini_axe, e.Maxi_axe));
        }
        if (state_.RTCP || (a_ == 0 && c_ == 0)) {
            const Vecteur3D voulu = program_to_machine(repere_, {x_, y_, z_});
            if (distance(voulu, state_.Point_Pilote) > 1e-6)
                throw std::runtime_error(fmt::format("{}: {} : l'outil n'atteint pas le point programmé", name_, line));
        }
    }

    Definition_Machine machine_;
    const Bibliotheque_Outils& tools_;
    std::string name_;
    KinematicsState state_;
    Repere_Programme repere_;
    std::string text_;
    int number_ = 0;
    double x_ = 0, y_ = 0, z_ = 0, a_ = 0, c_ = 0;
};

int speed(const Param& p) { return static_cast<int>(p.Speed); }
int feed(const Param& p) { return static_cast<int>(p.Feed1); }
int plongee(const Param& p) { return static_cast<int>(p.Feed2); }

void header(ProgramWriter& p, std::string_view number, std::initializer_list<std::string_view> lines) {
    p.line(fmt::format("%{}", number));
    for (const std::string_view l : lines) p.comment(l);
    p.block("G71 G90 G40 G17");
}

// The outline of a rounded rectangle (half sizes hx, hy, corner radius r) as a tool path, from
// the middle of its -X side, clockwise (G2) or counter-clockwise (G3), corners as arcs.
void contour(ProgramWriter& p, double hx, double hy, double r, bool horaire, int f) {
    const double sx = hx - r, sy = hy - r;
    if (horaire) {
        p.g(1, {.y = sy}, f);
        p.arc(2, -sx, hy, r, 0);
        p.g(1, {.x = sx});
        p.arc(2, hx, sy, 0, -r);
        p.g(1, {.y = -sy});
        p.arc(2, sx, -hy, -r, 0);
        p.g(1, {.x = -sx});
        p.arc(2, -hx, -sy, 0, r);
        p.g(1, {.y = 0});
    } else {
        p.g(1, {.y = -sy}, f);
        p.arc(3, -sx, -hy, r, 0);
        p.g(1, {.x = sx});
        p.arc(3, hx, -sy, 0, r);
        p.g(1, {.y = sy});
        p.arc(3, sx, hy, -r, 0);
        p.g(1, {.x = -sx});
        p.arc(3, -hx, sy, 0, -r);
        p.g(1, {.y = 0});
    }
}

// 1. The 3-axis centre: facing, outside contour, pocket, chamfer on the stock block.
std::string milling_program(const MachineDemo& d) {
    ProgramWriter p(d, "Surfacage_Contour_Poche.nc");
    header(p, "1001",
           {"KESTREL - PROGRAMME DE DEMONSTRATION 1", "CENTRE D'USINAGE VERTICAL 3 AXES - CENTRE_3X",
            "BRUT : BLOC 100 X 80 X 40, REPERE MACHINE 1 AU CENTRE DE LA TABLE",
            "ORIGINE PROGRAMME : CENTRE DU DESSUS DU BRUT",
            "SURFACAGE, CONTOUR 90 X 70 R10, POCHE 40 X 30 R8, CHANFREIN"});
    p.origin({0, 0, 40});

    p.comment("T1 - FRAISE A SURFACER D50 - SURFACAGE DE 0.5");
    const Param& t1 = p.tool(1);
    p.block(fmt::format("S{} M3", speed(t1)));
    p.g(0, {.x = -85, .y = -20});
    p.g(0, {.z = 5});
    p.g(1, {.z = -0.5}, plongee(t1));
    p.g(1, {.x = 85}, feed(t1));
    p.g(1, {.y = 20});
    p.g(1, {.x = -85});
    p.g(0, {.z = 50});

    p.comment("T2 - FRAISE 2 TAILLES D16 - CONTOUR EXTERIEUR 90 X 70 R10 EN 2 PASSES");
    const Param& t2 = p.tool(2);
    p.block(fmt::format("S{} M3", speed(t2)));
    p.g(0, {.x = -70, .y = 0});
    p.g(0, {.z = 5});
    for (const double z : {-5.5, -10.5}) {
        p.g(1, {.z = z}, plongee(t2));
        p.g(1, {.x = -53}, feed(t2));
        contour(p, 53, 43, 18, true, feed(t2));
        p.g(1, {.x = -70});
    }
    p.g(0, {.z = 50});

    p.comment("T3 - FRAISE TORIQUE D12 R1 - POCHE 40 X 30 R8 PROFONDEUR 8 EN 2 PASSES");
    const Param& t3 = p.tool(3);
    p.block(fmt::format("S{} M3", speed(t3)));
    p.g(0, {.x = -8, .y = 0});
    p.g(0, {.z = 2});
    double z_prec = -0.5;
    for (const double z : {-4.5, -8.5}) {
        // Ramp down along X, then clear the pocket in rows, then finish its outline in climb.
        p.g(1, {.z = z_prec}, plongee(t3));
        p.g(1, {.x = 8, .z = z});
        p.g(1, {.x = -8}, feed(t3));
        for (const double y : {-9.0, -3.0, 3.0, 9.0}) {
            const double x = (y == -9.0 || y == 3.0) ? -14 : 14;
            p.g(1, {.x = -x, .y = y});
            p.g(1, {.x = x});
        }
        p.g(1, {.x = -14, .y = 0});
        contour(p, 14, 9, 2, false, feed(t3));
        z_prec = z;
    }
    p.g(0, {.z = 50});

    p.comment("T8 - FRAISE A CHANFREINER D12 90 DEG - CHANFREIN 1.5 X 45 SUR LE CONTOUR");
    const Param& t8 = p.tool(8);
    p.block(fmt::format("S{} M3", speed(t8)));
    p.g(0, {.x = -60, .y = 0});
    p.g(0, {.z = 5});
    p.g(1, {.z = -2}, plongee(t8));
    p.g(1, {.x = -45.5}, feed(t8));
    contour(p, 45.5, 35.5, 10.5, true, feed(t8));
    p.g(1, {.x = -60});
    p.g(0, {.z = 50});
    p.block("M5");
    p.block("M30");
    return p.text();
}

// 2. The 5-axis gantry: probing, 3+2 chamfers with RTCP, continuous 5-axis finishing.
std::string five_axis_program(const MachineDemo& d) {
    ProgramWriter p(d, "Positionnement_5X_RTCP.nc");
    header(
        p, "2001",
        {"KESTREL - PROGRAMME DE DEMONSTRATION 2", "PORTIQUE 5 AXES, TETE FOURCHE C/A - PORTIQUE_5X",
         "BRUT : BLOC A POCHE 120 X 100 X 40, POCHE 60 X 40 R8 PROFONDEUR 15, REPERE MACHINE 1",
         "ORIGINE PROGRAMME : CENTRE DU DESSUS DU BRUT", "PALPAGE DU DESSUS, CHANFREINS 3 X 45 DEG EN 3+2 AVEC RTCP,",
         "FINITION 5 AXES CONTINUE DU BAS DE LA POCHE, OUTIL INCLINE DE 10 DEG"});
    p.origin({0, 0, 40});

    p.comment("T10 - PALPEUR - MESURE DU DESSUS DU BRUT");
    p.tool(10);
    p.g(0, {.x = 0, .y = -35, .a = 0, .c = 0});
    p.g(0, {.z = 20});
    p.probe(-30, 300);
    p.g(0, {.z = 50});

    p.comment("T3 - FRAISE TORIQUE D12 R1 - CHANFREINS, AXE OUTIL NORMAL AU CHANFREIN");
    const Param& t3 = p.tool(3);
    p.block(fmt::format("S{} M3", speed(t3)));
    p.rtcp(true);
    // The four top edges; C turns the head towards the edge, A tilts it by 45°. The tool's flat
    // end lies on the chamfer, its centre on the chamfer's middle line.
    struct Edge {
        double c;
        double x0, y0, x1, y1;
    };
    for (const Edge& e : {Edge{0, -70, -48.5, 70, -48.5}, Edge{90, 58.5, -62, 58.5, 62}, Edge{180, 70, 48.5, -70, 48.5},
                          Edge{270, -58.5, 62, -58.5, -62}}) {
        p.g(0, {.x = e.x0, .y = e.y0, .z = 20, .a = 45, .c = e.c});
        p.g(1, {.z = -1.5}, plongee(t3));
        p.g(1, {.x = e.x1, .y = e.y1}, feed(t3));
        p.g(0, {.z = 20});
    }
    p.g(0, {.z = 50, .a = 0, .c = 0});

    p.comment("T4 - FRAISE BOULE D8 - BAS DE POCHE EN 5 AXES CONTINUS, INCLINAISON 10 DEG");
    const Param& t4 = p.tool(4);
    p.block(fmt::format("S{} M3", speed(t4)));
    // Around the pocket clockwise at 0.1 above its floor, 4 mm from its walls, the tool leaning
    // away from the wall: on a wall whose inward normal is at angle φ + 180°, C = φ − 90°.
    const double hx = 26, hy = 16, r = 4, z = -14.9;
    p.g(0, {.x = 0, .y = -hy, .z = 20, .a = 10, .c = 180});
    p.g(1, {.z = z}, plongee(t4));
    const int f = feed(t4);
    const auto coin = [&](double cx, double cy, double phi0) {
        for (int k = 1; k <= 6; ++k) {
            const double phi = phi0 - 15.0 * k;
            p.g(1, {.x = cx + r * std::cos(phi * kPi / 180), .y = cy + r * std::sin(phi * kPi / 180), .c = phi - 90});
        }
    };
    p.g(1, {.x = -(hx - r)}, f);
    coin(-(hx - r), -(hy - r), 270);
    p.g(1, {.y = hy - r});
    coin(-(hx - r), hy - r, 180);
    p.g(1, {.x = hx - r});
    coin(hx - r, hy - r, 90);
    p.g(1, {.y = -(hy - r)});
    coin(hx - r, -(hy - r), 0);
    p.g(1, {.x = 0});
    p.g(0, {.z = 50});
    p.g(0, {.a = 0, .c = 0});
    p.rtcp(false);
    p.block("M5");
    p.block("M30");
    return p.text();
}

// 3. The chuck machine: centre drilling and tapping, counterbored holes on a pitch circle.
std::string drilling_program(const MachineDemo& d) {
    ProgramWriter p(d, "Percage_Taraudage.nc");
    header(p, "3001",
           {"KESTREL - PROGRAMME DE DEMONSTRATION 3", "FRAISEUSE A MONTANT MOBILE, MANDRIN 3 MORS - MONTANT_MANDRIN",
            "PIECE : PIECE TOURNEE D80/D60/D40, REPERE MACHINE 1, MORS SERRES SUR LE D80",
            "ORIGINE PROGRAMME : CENTRE DU DESSUS DE LA PIECE", "POINTAGE, PERCAGE D8.5 ET TARAUDAGE M10 AU CENTRE,",
            "3 TROUS LAMES D6.6/11 SUR D50, CHANFREIN", "CYCLES DEVELOPPES : LA COMMANDE NE LES INTERPRETE PAS"});
    p.origin({0, 0, 102});
    const double epaule = -25;
    std::vector<std::pair<double, double>> trous;
    for (const double a : {90.0, 210.0, 330.0})
        trous.push_back({25 * std::cos(a * kPi / 180), 25 * std::sin(a * kPi / 180)});

    p.comment("T5 - FORET A POINTER D10 - CENTRE ET 3 TROUS SUR D50");
    const Param& t5 = p.tool(5);
    p.block(fmt::format("S{} M3", speed(t5)));
    p.g(0, {.x = 0, .y = 0});
    p.g(0, {.z = 5});
    p.g(1, {.z = -2.5}, feed(t5));
    p.g(0, {.z = 5});
    for (const auto& [x, y] : trous) {
        p.g(0, {.x = x, .y = y});
        p.g(0, {.z = epaule + 3});
        p.g(1, {.z = epaule - 2}, feed(t5));
        p.g(0, {.z = 5});
    }

    p.comment("T6 - FORET D8.5 - PERCAGE AVEC DEBOURRAGE, PROFONDEUR 22");
    const Param& t6 = p.tool(6);
    p.block(fmt::format("S{} M3", speed(t6)));
    p.g(0, {.x = 0, .y = 0});
    p.g(0, {.z = 5});
    double fond = 0;
    for (const double z : {-8.0, -15.0, -22.5}) {
        if (fond < 0) p.g(0, {.z = fond + 1});
        p.g(1, {.z = z}, feed(t6));
        p.g(0, {.z = 2});
        fond = z;
    }
    p.g(0, {.z = 5});

    p.comment("T7 - TARAUD M10X1.5 - PROFONDEUR 16, RETOUR EN INVERSANT LA BROCHE");
    const Param& t7 = p.tool(7);
    p.block(fmt::format("S{} M3", speed(t7)));
    p.g(0, {.x = 0, .y = 0});
    p.g(0, {.z = 5});
    p.g(1, {.z = -16}, feed(t7));
    p.block("M4");
    p.g(1, {.z = 5});
    p.block("M3");

    p.comment("T9 - FORET ETAGE D6.6/11 - 3 TROUS LAMES SUR D50");
    const Param& t9 = p.tool(9);
    p.block(fmt::format("S{} M3", speed(t9)));
    for (const auto& [x, y] : trous) {
        p.g(0, {.x = x, .y = y});
        p.g(0, {.z = epaule + 3});
        p.g(1, {.z = epaule - 11}, feed(t9));
        p.g(0, {.z = 5});
    }

    p.comment("T8 - FRAISE A CHANFREINER D12 - CHANFREIN 0.5 DU TROU TARAUDE");
    const Param& t8 = p.tool(8);
    p.block(fmt::format("S{} M3", speed(t8)));
    p.g(0, {.x = 0, .y = 0});
    p.g(0, {.z = 5});
    p.g(1, {.z = -4.3}, plongee(t8));
    p.g(0, {.z = 50});
    p.block("M5");
    p.block("M30");
    return p.text();
}

// --- Programs that show the run's events -------------------------------------------------------
//
// Small programs, each meant to give known events on one demo machine: tool changes through the
// machine's macro, sub-programs, loops, probing, moves to a stop, travel limits, a collision with
// the workpiece, RTCP. They are written as text, not through Programme: some of their points are
// outside the travel on purpose. The header of each says what to run it with and what it gives.

// "%numero", the header comments, then the blocks numbered N10, N20, ... (a block starting with
// "(" is a comment line and takes no number).
std::string events_program(std::string_view number, std::initializer_list<std::string_view> header,
                           std::initializer_list<std::string_view> blocs) {
    std::string t = fmt::format("%{}\n", number);
    for (const std::string_view l : header) t += fmt::format("( {} )\n", l);
    int n = 0;
    for (const std::string_view b : blocs) {
        if (!b.empty() && b.front() == '(') {
            t += fmt::format("{}\n", b);
            continue;
        }
        n += 10;
        t += fmt::format("N{} {}\n", n, b);
    }
    return t;
}

std::string tool_changes_program() {
    return events_program(
        "4001",
        {"KESTREL - EVENEMENTS : CHANGEMENTS D'OUTIL PAR LA MACRO M06.TXT", "MACHINE : CENTRE_3X ; PIECE : AUCUNE",
         "T1, T2 ET T3 PASSENT PAR LA MACRO DU RATELIER, G79 SUR TCUR ET TCHANGE :",
         "CHAQUE DEPOSE ET CHAQUE PRISE AFFECTENT #1 #2 #3 : 3 EVENEMENTS AFFECTATION",
         "VARIABLE # POUR T1, BROCHE VIDE ; 6 POUR T2, 6 POUR T3, 15 EN TOUT.",
         "LE SECOND T3 M6 NE CHANGE RIEN : OUTIL IDENTIQUE AU JOURNAL.",
         "OUTILS APPELES : T1, T2, T3, T3. LE PROGRAMME VA JUSQU'AU M30."},
        {"G71 G90 G40 G17", "G59 X0 Y0 Z40", "T1 M6", "G0 X-60 Y-30 Z50", "T2 M6", "G0 X60 Y30 Z50", "T3 M6",
         "G0 X0 Y0 Z50", "T3 M6", "G0 Z80", "M5", "M30"});
}

std::string sub_programs_program() {
    return events_program("4002",
                          {"KESTREL - EVENEMENTS : SOUS-PROGRAMMES G77", "MACHINE : CENTRE_3X ; PIECE : AUCUNE",
                           "LA PRISE DU PREMIER OUTIL PAR LA MACRO M06 AFFECTE #1 #2 #3 : 3 EVENEMENTS.",
                           "N60 SAUTE LE CORPS DE BOUCLE N70 A N90 : SAUT A LA LIGNE 100.",
                           "N100 LE REPETE 3 FOIS, S3 : L1 VAUT 1, 2 PUIS 3, EVENEMENTS MARQUES G77",
                           "AVEC LES REPETITIONS 1, 2 ET 3 ; X AVANCE DE 3 FOIS 10.",
                           "N110 APPELLE LE FICHIER 9001 PLACE A COTE DU PROGRAMME : #5=7, PUIS #6=1 EN Y20.",
                           "LE PROGRAMME VA JUSQU'AU M30 SANS ERREUR."},
                          {"G71 G90 G40 G17", "G59 X0 Y0 Z40", "T2 M6", "G0 X0 Y0 Z50", "$L1=0", "G79 N100", "$L1=L1+1",
                           "G91 G0 X10", "G90", "G77 N70 N90 S3", "G77 H9001", "G0 X0 Y0 Z80", "M5", "M30"});
}

std::string sub_program_9001() {
    return events_program("9001",
                          {"KESTREL - SOUS-PROGRAMME 9001, APPELE PAR G77 H9001",
                           "AFFECTE #5=7, VA EN Y20, Y AFFECTE #6=1 PUIS REVIENT EN Y0"},
                          {"$#5=7", "G0 Y20", "$#6=1", "G0 Y0"});
}

std::string g79_loop_program() {
    return events_program(
        "4003",
        {"KESTREL - EVENEMENTS : BOUCLE G79 SUR UNE VARIABLE L", "MACHINE : CENTRE_3X ; PIECE : AUCUNE",
         "LA PRISE DU PREMIER OUTIL PAR LA MACRO M06 AFFECTE #1 #2 #3 : 3 EVENEMENTS.",
         "N60 A N90 TOURNENT TANT QUE L1<4 : AFFECTATIONS L1=0 A L1=4, 5 EVENEMENTS ;",
         "3 SAUTS A LA LIGNE 60 ; X VA DE -40 A 40.",
         "N100 : CONDITION VRAIE MAIS N999 N'EXISTE PAS, ON CONTINUE SANS SAUT.",
         "N110 : CONDITION FAUSSE, ON CONTINUE. LE PROGRAMME VA JUSQU'AU M30."},
        {"G71 G90 G40 G17", "G59 X0 Y0 Z40", "T1 M6", "G0 X-40 Y0 Z50", "$L1=0", "$L1=L1+1", "G91 G0 X20", "G90",
         "G79 N60 [L1<4]", "G79 N999 [L1=4]", "G79 N60 [L1>10]", "M5", "M30"});
}

std::string probing_program() {
    return events_program(
        "4004",
        {"KESTREL - EVENEMENTS : PALPAGE G24", "MACHINE : PORTIQUE_5X ; PIECE : BLOC_POCHE_120X100X40 OU AUCUNE",
         "AVEC LA PIECE : N60 TOUCHE LE DESSUS DU BRUT (CYCLE G24, CONTACT) ;",
         "N100 DESCEND DE 10 AU-DESSUS DE LA POCHE SANS RIEN TOUCHER : PAS D'EVENEMENT.",
         "SANS PIECE : N60 ET N100 FINISSENT SANS CONTACT, CYCLE G24 SANS CONTACT ;",
         "LE PALPEUR REVIENT A SON POINT DE DEPART. LE PROGRAMME VA JUSQU'AU M30."},
        {"G71 G90 G40 G17", "G59 X0 Y0 Z40", "T10 M6", "G0 X0 Y-35 A0 C0", "G0 Z20", "G24 Z-30 F300", "G0 Z50",
         "G0 X0 Y0", "G0 Z20", "G24 Z-10 F300", "G0 Z50", "M30"});
}

std::string g74_stop_program() {
    return events_program("4005",
                          {"KESTREL - EVENEMENTS : MISE EN BUTEE G74", "MACHINE : CENTRE_3X ; PIECE : AUCUNE",
                           "LA PRISE DU PREMIER OUTIL PAR LA MACRO M06 AFFECTE #1 #2 #3 : 3 EVENEMENTS.",
                           "N50 MONTE DE 1000 EN Z, G74 EST INCREMENTAL : L'AXE Z S'ARRETE SUR SA BUTEE,",
                           "MISE EN BUTEE AXE SUR G74. N80 AVANCE DE 10 EN X SANS ATTEINDRE DE BUTEE :",
                           "PAS DE MISE EN BUTEE, UNE ERREUR. LE PROGRAMME VA JUSQU'AU M30."},
                          {"G71 G90 G40 G17", "G59 X0 Y0 Z40", "T2 M6", "G0 X0 Y0 Z50", "G74 Z1000", "G90", "G0 Z50",
                           "G74 X10", "G90", "M5", "M30"});
}

std::string limit_overrun_program() {
    return events_program("4006",
                          {"KESTREL - EVENEMENTS : DEPASSEMENT DE COURSE", "MACHINE : CENTRE_3X ; PIECE : AUCUNE",
                           "LA PRISE DU PREMIER OUTIL PAR LA MACRO M06 AFFECTE #1 #2 #3 : 3 EVENEMENTS.",
                           "N50 : X600 EST AU-DELA DE LA COURSE X (-450 A 450), DEPASSEMENT LIMITE SUR G0 ;",
                           "LA MACHINE RESTE EN X0 Y0 ET LE PROGRAMME CONTINUE.",
                           "N70 : Y-400 EST AU-DELA DE LA COURSE Y, DEPASSEMENT LIMITE SUR G1.",
                           "AVEC ARRET SUR ERREUR, LA SIMULATION S'ARRETE A N50."},
                          {"G71 G90 G40 G17", "G59 X0 Y0 Z40", "T1 M6", "G0 X0 Y0 Z50", "G0 X600", "G1 Y-100 F1000",
                           "G1 Y-400", "G0 X0 Y0", "M5", "M30"});
}

std::string collision_program() {
    return events_program(
        "4007",
        {"KESTREL - EVENEMENTS : COLLISION AVEC LA PIECE", "MACHINE : CENTRE_3X ; PIECE : BLOC_100X80X40",
         "LA PRISE DU PALPEUR PAR LA MACRO M06 AFFECTE #1 #2 #3 : 3 EVENEMENTS.",
         "LE PALPEUR T10 EST TESTE EN COLLISION AVEC LA PIECE ; LES FRAISES, ELLES, COUPENT.",
         "AVEC LE TEST DE COLLISION : N60 PLONGE EN RAPIDE DANS LE BRUT, COLLISION SUR G0,",
         "LE PALPEUR S'ARRETE EN ENTRANT DANS LA MATIERE.",
         "SANS PIECE OU SANS TEST DE COLLISION : PAS D'AUTRE EVENEMENT QUE LES AFFECTATIONS",
         "DE LA MACRO DE CHANGEMENT D'OUTIL."},
        {"G71 G90 G40 G17", "G59 X0 Y0 Z40", "T10 M6", "G0 X0 Y0 Z50", "G0 Z5", "G0 Z-10", "G0 Z50", "M30"});
}

std::string rtcp_program() {
    return events_program(
        "4008",
        {"KESTREL - EVENEMENTS : RTCP SUR UN MOUVEMENT 5 AXES", "MACHINE : PORTIQUE_5X ; PIECE : AUCUNE",
         "G150 ACTIVE LE RTCP : LA POINTE DE L'OUTIL SUIT LES POINTS PROGRAMMES PENDANT",
         "QUE LA TETE S'INCLINE EN A30 ET TOURNE EN C90. G151 LE DESACTIVE.",
         "AUCUN EVENEMENT ; LE PROGRAMME VA JUSQU'AU M30."},
        {"G71 G90 G40 G17", "G59 X0 Y0 Z40", "T3 M6", "G0 X0 Y0 Z100 A0 C0", "G150", "G0 X0 Y-40 Z50 A30 C0",
         "G1 X40 F2000", "G1 C90", "G0 Z100", "G0 A0 C0", "G151", "M5", "M30"});
}

std::string manual_change_program() {
    return events_program(
        "4009",
        {"KESTREL - EVENEMENTS : CHANGEMENT D'OUTIL MANUEL", "MACHINE : MONTANT_MANDRIN ; PIECE : AUCUNE",
         "LA MACRO M06.TXT S'ARRETE PAR M0 POUR L'OPERATEUR : UN EVENEMENT ARRET PROGRAMME",
         "PAR CHANGEMENT, T5 PUIS T6. LE PROGRAMME VA JUSQU'AU M30."},
        {"G71 G90 G40 G17", "G59 X0 Y0 Z102", "T5 M6", "G0 X0 Y0 Z50", "T6 M6", "G0 X0 Y0 Z50", "M5", "M30"});
}

}  // namespace

std::vector<NamedMesh> pieces_demo() {
    const std::string folder = kDossierPieces;
    return {
        {folder + "/Bloc_100x80x40.stl", block(50, 40, 40)},
        {folder + "/Bloc_Poche_120x100x40.stl", pocket_block(60, 50, 40, 30, 20, 8, 15)},
        {folder + "/Piece_Tournee_D80.stl", turned_part()},
    };
}

std::vector<TextFile> programmes_demo(const std::vector<MachineDemo>& machines) {
    const std::string folder = kDossierProgrammes;
    return {
        {folder + "/Surfacage_Contour_Poche.nc", milling_program(machines.at(0))},
        {folder + "/Positionnement_5X_RTCP.nc", five_axis_program(machines.at(1))},
        {folder + "/Percage_Taraudage.nc", drilling_program(machines.at(2))},
        {folder + "/Evenements_Changements_Outils.nc", tool_changes_program()},
        {folder + "/Evenements_Sous_Programmes_G77.nc", sub_programs_program()},
        {folder + "/9001", sub_program_9001()},
        {folder + "/Evenements_Boucle_G79.nc", g79_loop_program()},
        {folder + "/Evenements_Palpage_G24.nc", probing_program()},
        {folder + "/Evenements_Butee_G74.nc", g74_stop_program()},
        {folder + "/Evenements_Depassement_Course.nc", limit_overrun_program()},
        {folder + "/Evenements_Collision_Piece.nc", collision_program()},
        {folder + "/Evenements_RTCP_5X.nc", rtcp_program()},
        {folder + "/Evenements_Changement_Manuel.nc", manual_change_program()},
    };
}

}  // namespace kestrel::samples
