// The collision test of one interpolation step on a 5-axis fork-head machine, against FCL
// answering the same pair queries (OBBRSS hierarchies built once, first contact only).
//
// The machine: a table (element 0) under a gantry carrying X, Y, Z, a C head, an A fork and the
// spindle, with meshes of a few hundred facets each; a 200,000-facet workpiece (a sphere of
// radius 100 on the table) and a 3D tool mesh (a cylinder of radius 6, 80 mm long). The argument
// is the decomposition level (Niveau_Decomposition) of every hierarchy. Three situations:
//   libre           the tool 0.5 mm above the workpiece's slope (inside its root box), every pair
//                   apart;
//   contact_outil   the tool's rim 0.5 mm into the workpiece;
//   contact_elements the spindle 10 mm into the table, away from the workpiece.
// Every iteration moves the machine by a micrometre, as a step does, so that the moving solids
// are placed again; the workpiece stays placed. The FCL variants run the tool-workpiece query then
// the table's pairs in the same order and stop at the first contact, as Tester_Collisions does.
// Every timed step includes placing the machine (Placer_Elements, timed alone as well) for both;
// ours / FCL is the ratio of the two times of a situation at one level, that placement taken off;
// the per-query ratio compares FCL with our test from scratch (coherence between steps off).

#include <benchmark/benchmark.h>

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision.h>

#include <cmath>
#include <memory>
#include <vector>

#include "collision/controle_collision.h"
#include "geometry/angle_constants.h"
#include "machine/kinematics.h"
#include "mesh/decomposition.h"
#include "session/app_state.h"

namespace {

using namespace kestrel;
using Modele = fcl::BVHModel<fcl::OBBRSSd>;

std::vector<Facette> cuboid(Vecteur3D lo, Vecteur3D hi) {
    const auto p = [&](int x, int y, int z) { return Vecteur3D{x ? hi.X : lo.X, y ? hi.Y : lo.Y, z ? hi.Z : lo.Z}; };
    const Vecteur3D q[6][4] = {
        {p(0, 0, 0), p(0, 1, 0), p(1, 1, 0), p(1, 0, 0)}, {p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)},
        {p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)}, {p(0, 1, 0), p(0, 1, 1), p(1, 1, 1), p(1, 1, 0)},
        {p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), p(0, 1, 0)}, {p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)},
    };
    std::vector<Facette> r;
    for (const auto& f : q) {
        r.push_back({f[0], f[1], f[2]});
        r.push_back({f[0], f[2], f[3]});
    }
    return r;
}

// A closed cylinder about Z from z0 to z1.
std::vector<Facette> cylinder(double r, double z0, double z1, int n) {
    std::vector<Facette> f;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * PI() * k / n, b = 2 * PI() * (k + 1) / n;
        const Vecteur3D p0{r * std::cos(a), r * std::sin(a), z0}, p1{r * std::cos(b), r * std::sin(b), z0};
        const Vecteur3D q0{p0.X, p0.Y, z1}, q1{p1.X, p1.Y, z1};
        f.push_back({p0, p1, q1});
        f.push_back({p0, q1, q0});
        f.push_back({{0, 0, z0}, p1, p0});
        f.push_back({{0, 0, z1}, q0, q1});
    }
    return f;
}

std::vector<Facette> sphere(Vecteur3D c, double r, int meridiens, int paralleles) {
    std::vector<Facette> f;
    const auto point = [&](int i, int j) {
        const double th = PI() * i / paralleles, ph = 2 * PI() * j / meridiens;
        return c + Vecteur3D{r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph), r * std::cos(th)};
    };
    for (int i = 0; i < paralleles; ++i)
        for (int j = 0; j < meridiens; ++j) {
            const Vecteur3D a = point(i, j), b = point(i + 1, j), d = point(i + 1, j + 1), e = point(i, j + 1);
            if (i > 0) f.push_back({a, b, e});
            if (i + 1 < paralleles) f.push_back({b, d, e});
        }
    return f;
}

Maillage mesh(const std::vector<Facette>& facets) {
    Maillage m;
    m.NbFacettes = static_cast<std::int32_t>(facets.size());
    m.NbVertex = 3 * m.NbFacettes;
    m.Normales.assign(facets.size() + 1, {});
    m.Vertex.assign(3 * facets.size() + 1, {});
    for (std::size_t i = 0; i < facets.size(); ++i) {
        m.Vertex[3 * i] = facets[i].P1;
        m.Vertex[3 * i + 1] = facets[i].P2;
        m.Vertex[3 * i + 2] = facets[i].P3;
    }
    return m;
}

std::shared_ptr<Modele> modele(const Maillage& m) {
    auto r = std::make_shared<Modele>();
    r->beginModel(m.NbFacettes, m.NbVertex);
    for (std::int32_t i = 0; i < m.NbFacettes; ++i) {
        const auto v = [&](int k) {
            const Vecteur3D& p = m.Vertex[static_cast<std::size_t>(3 * i + k)];
            return fcl::Vector3d(p.X, p.Y, p.Z);
        };
        r->addTriangle(v(0), v(1), v(2));
    }
    r->endModel();
    return r;
}

fcl::Transform3d transforme(const Matrice4x4& P) {
    fcl::Transform3d t = fcl::Transform3d::Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.linear()(j, i) = P.m[static_cast<std::size_t>(4 * i + j)];
    t.translation() = fcl::Vector3d(P.m[12], P.m[13], P.m[14]);
    return t;
}

enum Situation { kLibre, kToolContact, kElementContact };

// The machine, its workpiece and tool at one level, built once per level.
struct Banc {
    AppState app;
    CollisionState engine_state;
    Element_Machine workpiece;
    // FCL's objects, made once; each step only sets their transforms.
    std::vector<std::unique_ptr<fcl::CollisionObjectd>> objets;  // by element
    std::unique_ptr<fcl::CollisionObjectd> workpiece_object, tool_object;
    explicit Banc(int n) {
        Definition_Machine& m = app.machine;
        struct ElementSpec {
            const char* name;
            std::int16_t type;
            Vecteur3D origin, vector;
            std::vector<Facette> solid;
        };
        const ElementSpec rangs[] = {
            {"Table", kAxisFixedAsRead, {0, 0, 0}, {0, 0, 1}, cuboid({-300, -200, -50}, {300, 200, 0})},
            {"X", kAxisLinear, {0, 0, 0}, {1, 0, 0}, cuboid({-50, -300, 800}, {50, 300, 900})},
            {"Y", kAxisLinear, {0, 0, 0}, {0, 1, 0}, cuboid({-80, -80, 750}, {80, 80, 800})},
            {"Z", kAxisLinear, {0, 0, 700}, {0, 0, 1}, cuboid({-60, -60, 0}, {60, 60, 500})},
            {"C", kAxisRotary, {0, 0, -50}, {0, 0, 1}, cylinder(80, -40, 0, 48)},
            {"A", kAxisRotary, {0, 20, -150}, {1, 0, 0}, cuboid({-40, -60, -40}, {40, 60, 40})},
            {"Broche", kAxisFixedAsRead, {0, -20, -180}, {0, 0, 1}, cylinder(40, 0, 150, 48)},
        };
        m.Elements.clear();
        for (const ElementSpec& r : rangs) {
            Element_Machine e;
            e.Nom = r.name;
            e.Type_axe = r.type;
            e.Origine = r.origin;
            e.Vecteur = r.vector;
            e.TesteCollision = -1;
            e.Maillage = mesh(r.solid);
            Decomposer_Maillage(app, app.mesh_statistics, e.Maillage, e.Boites, e.Nom, n);
            m.Elements.push_back(std::move(e));
        }
        m.Element = 6;
        m.NB_axe = 5;
        m.Element_Fixe = 0;
        m.Element_Pilote = 6;
        m.Niveau_Decomposition = static_cast<std::int16_t>(n);
        m.Outil_Courant = 1;
        m.Longueur_Outil_Courant = 80.0f;
        m.Table_Collision.reset_size(m.Element);
        m.Table_Collision.set_cell(6, 0, kPairFacets);     // spindle / table
        m.Table_Collision.set_cell(5, 0, kPairHierarchy);  // fork / table
        m.Table_Collision.set_cell(4, 0, kPairFacets);     // C head / table
        m.Table_Collision.set_cell(6, 7, kPairWorkpiece);  // spindle / workpiece
        m.Table_Collision.set_cell(5, 7, kPairWorkpiece);  // fork / workpiece

        // About 200,000 facets.
        workpiece.Nom = "piece";
        workpiece.Maillage = mesh(sphere({0, 0, 100}, 100, 450, 226));
        Decomposer_Maillage(app, app.mesh_statistics, workpiece.Maillage, workpiece.Boites, workpiece.Nom, n);
        Preparer_Piece_Collision(engine_state, workpiece, true);
        prepare_3d_tool_element(app, app.mesh_statistics, app.machine, engine_state, mesh(cylinder(6, 0, 80, 64)));

        for (const Element_Machine& e : m.Elements)
            objets.push_back(std::make_unique<fcl::CollisionObjectd>(modele(e.Maillage)));
        workpiece_object = std::make_unique<fcl::CollisionObjectd>(modele(workpiece.Maillage));
        tool_object = std::make_unique<fcl::CollisionObjectd>(modele(app.machine.Element_Outil_3D.Maillage));
    }

    // The axis values of a situation, moved by a micrometre on odd steps.
    void put_in_place(Situation s, long step) {
        Definition_Machine& m = app.machine;
        const float d = (step & 1) ? 1e-3f : 0.0f;
        // The tool point is 240 mm above the machine zero at Z = 0. Over (50, 50) the workpiece's
        // highest point under the tool (radius 6) is at z = 100 + √(100² − (50√2 − 6)²) = 176.2.
        m.Elements[1].Valeur = (s == kElementContact ? 250.0f : 50.0f) + d;
        m.Elements[2].Valeur = s == kElementContact ? 0.0f : 50.0f;
        m.Elements[3].Valeur = s == kLibre ? -63.3f : s == kToolContact ? -64.3f : -330.0f;
        m.Elements[4].Valeur = 0.0f;
        m.Elements[5].Valeur = 0.0f;
        Placer_Elements(m, app.kinematics);
    }

    // FCL on the same queries: the tool against the workpiece, then the table's pairs in order.
    bool fcl_step() {
        const Definition_Machine& m = app.machine;
        const auto collision = [](fcl::CollisionObjectd& a, fcl::CollisionObjectd& b) {
            fcl::CollisionRequestd requete(1, false);
            fcl::CollisionResultd result;
            fcl::collide(&a, &b, requete, result);
            return result.isCollision();
        };
        const auto placer_objet = [](fcl::CollisionObjectd& o, const Matrice4x4& P) {
            o.setTransform(transforme(P));
            o.computeAABB();
        };
        placer_objet(*tool_object, app.kinematics.tool_placement);
        if (collision(*workpiece_object, *tool_object)) return true;
        for (int j = 0; j <= m.Element; ++j)
            placer_objet(*objets[static_cast<std::size_t>(j)], m.Elements[static_cast<std::size_t>(j)].Placement);
        for (int j = 0; j <= m.Element; ++j)
            for (int k = 0; k <= m.Element + 1; ++k) {
                const int mode = m.Table_Collision.cell(j, k);
                if (mode == 0) continue;
                fcl::CollisionObjectd& oj = *objets[static_cast<std::size_t>(j)];
                if (mode == kPairWorkpiece || k == m.Element + 1) {
                    if (collision(*workpiece_object, oj)) return true;
                } else if (collision(*objets[static_cast<std::size_t>(k)], oj)) {
                    return true;
                }
            }
        return false;
    }
};

// One bench per level, built at its first use and kept.
Banc& banc(int niveau) {
    static std::unique_ptr<Banc> bancs[6];
    auto& b = bancs[niveau];
    if (!b) b = std::make_unique<Banc>(niveau);
    return *b;
}

void BM_PlaceElements(benchmark::State& state) {
    Banc& b = banc(static_cast<int>(state.range(0)));
    long step = 0;
    for (auto _ : state) {
        b.put_in_place(kLibre, step++);
        benchmark::DoNotOptimize(b.app.kinematics.Point_Pilote);
    }
}

// `Coherence`: whether the pairs proven clear at the last step may be passed over. Without it every
// query is answered from scratch, as FCL answers it: the per-query comparison.
template <Situation S, bool Coherence = true>
void BM_TestCollisions(benchmark::State& state) {
    Banc& b = banc(static_cast<int>(state.range(0)));
    b.engine_state.coherence = Coherence;
    long step = 0;
    bool result = false;
    for (auto _ : state) {
        b.put_in_place(S, step++);
        Effacer_Collision(b.app, b.engine_state);
        result = Tester_Collisions(b.app, b.app.machine, b.app.kinematics, b.engine_state);
        benchmark::DoNotOptimize(result);
    }
    if (result != (S != kLibre)) state.SkipWithError("unexpected answer");
}

template <Situation S>
void BM_FCL(benchmark::State& state) {
    Banc& b = banc(static_cast<int>(state.range(0)));
    long step = 0;
    bool result = false;
    for (auto _ : state) {
        b.put_in_place(S, step++);
        result = b.fcl_step();
        benchmark::DoNotOptimize(result);
    }
    if (result != (S != kLibre)) state.SkipWithError("unexpected answer");
}

BENCHMARK(BM_PlaceElements)->DenseRange(1, 5);
BENCHMARK(BM_TestCollisions<kLibre>)->DenseRange(1, 5);
BENCHMARK(BM_TestCollisions<kLibre, false>)->DenseRange(1, 5);
BENCHMARK(BM_FCL<kLibre>)->DenseRange(1, 5);
BENCHMARK(BM_TestCollisions<kToolContact>)->DenseRange(1, 5);
BENCHMARK(BM_TestCollisions<kToolContact, false>)->DenseRange(1, 5);
BENCHMARK(BM_FCL<kToolContact>)->DenseRange(1, 5);
BENCHMARK(BM_TestCollisions<kElementContact>)->DenseRange(1, 5);
BENCHMARK(BM_TestCollisions<kElementContact, false>)->DenseRange(1, 5);
BENCHMARK(BM_FCL<kElementContact>)->DenseRange(1, 5);

}  // namespace
