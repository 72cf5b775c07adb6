// Our collision test against an independent one: FCL's triangle-mesh collision (OBBRSS
// hierarchies, first contact), on thousands of placed pairs of boxes, cylinders, spheres and real
// meshes, most of them placed within a hair of contact.
//
// Both sides see the same triangles: FCL gets the facets already placed by our own placement
// (single-precision rotation, transform_point), with identity transforms. Every disagreement is
// classified; the test fails on any that no documented difference explains:
//
//   touching band   the two solids are within 1e-9 of their size of touching (FCL's distance query
//                   or the triangle distance says so): touching counts as a contact on both sides,
//                   and either rounding may decide;
//   depth           the two hierarchies have different depths, and our walk passes over a leaf
//                   facing an inner box (a contact it does not see);
//   boxes suffice   Mode_Paire 2 just below the roots takes overlapping leaves as a contact;
//   zero area       FCL's test misses the in-plane axes of a facet without area and reports a
//                   contact beside it;
//   parallel axes   for boxes, two axes closer than 0.9999999 in cosine skip the edge axes and
//                   the boxes are taken as overlapping.

#include <gtest/gtest.h>

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/geometry/shape/box.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/detail/primitive_shape_algorithm/triangle_distance.h>
#include <fcl/narrowphase/detail/traversal/collision/intersect.h>
#include <fcl/narrowphase/distance.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/text.h"
#include "collision/controle_collision.h"
#include "mesh/import_stl.h"
#include "session/app_state.h"
#include "support/collision_fixtures.h"

namespace kestrel {
namespace {

using testing::solid_element;
using Modele = fcl::BVHModel<fcl::OBBRSSd>;

namespace fs = std::filesystem;

// The relative gap within which a disagreement counts as touching.
constexpr double kBandeContact = 1e-9;

fcl::Vector3d v3(const Vecteur3D& p) { return {p.X, p.Y, p.Z}; }

// The facets of a mesh placed as our collision test places them.
std::vector<Facette> placed_facets(const Maillage& m, const Matrice4x4& P) {
    const CollisionPlacement pc = collision_placement(P);
    std::vector<Facette> r;
    for (std::int32_t i = 0; i < m.NbFacettes; ++i) {
        const auto k = static_cast<std::size_t>(3 * i);
        r.push_back({transform_point(pc.rotation, pc.translation, m.Vertex[k]),
                     transform_point(pc.rotation, pc.translation, m.Vertex[k + 1]),
                     transform_point(pc.rotation, pc.translation, m.Vertex[k + 2])});
    }
    return r;
}

std::shared_ptr<Modele> modele(const std::vector<Facette>& facets) {
    auto m = std::make_shared<Modele>();
    m->beginModel(static_cast<int>(facets.size()), static_cast<int>(3 * facets.size()));
    for (const Facette& f : facets) m->addTriangle(v3(f.P1), v3(f.P2), v3(f.P3));
    m->endModel();
    return m;
}

// A mesh in its own frame, for FCL with a transform (the search for contact).
std::shared_ptr<Modele> modele_local(const Maillage& m) { return modele(placed_facets(m, Matrice4x4::identity())); }

fcl::Transform3d transforme(const Matrice4x4& P) {
    fcl::Transform3d t = fcl::Transform3d::Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.linear()(j, i) = P.m[static_cast<std::size_t>(4 * i + j)];
    t.translation() = fcl::Vector3d(P.m[12], P.m[13], P.m[14]);
    return t;
}

struct FclResult {
    bool collision = false;
    int tri_a = -1, tri_b = -1;
};

FclResult collision_fcl(const std::shared_ptr<Modele>& a, const fcl::Transform3d& ta, const std::shared_ptr<Modele>& b,
                        const fcl::Transform3d& tb) {
    fcl::CollisionObjectd oa(a, ta), ob(b, tb);
    fcl::CollisionRequestd requete(1, false);
    fcl::CollisionResultd result;
    fcl::collide(&oa, &ob, requete, result);
    FclResult r;
    r.collision = result.isCollision();
    if (r.collision) {
        r.tri_a = result.getContact(0).b1;
        r.tri_b = result.getContact(0).b2;
    }
    return r;
}

double distance_fcl(const std::shared_ptr<Modele>& a, const std::shared_ptr<Modele>& b) {
    fcl::CollisionObjectd oa(a, fcl::Transform3d::Identity()), ob(b, fcl::Transform3d::Identity());
    fcl::DistanceRequestd requete;
    fcl::DistanceResultd result;
    fcl::distance(&oa, &ob, requete, result);
    return result.min_distance;
}

double distance_triangles(const Facette& p, const Facette& q) {
    fcl::Vector3d P, Q;
    return fcl::detail::TriangleDistance<double>::triDistance(v3(p.P1), v3(p.P2), v3(p.P3), v3(q.P1), v3(q.P2),
                                                              v3(q.P3), P, Q);
}

std::string text(const Facette& f) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "(%.17g %.17g %.17g) (%.17g %.17g %.17g) (%.17g %.17g %.17g)", f.P1.X, f.P1.Y,
                  f.P1.Z, f.P2.X, f.P2.Y, f.P2.Z, f.P3.X, f.P3.Y, f.P3.Z);
    return buf;
}

// The widest gap between two facets over the separating axes of both tests (normals, edge
// products, in-plane edge normals, edges), each axis normalised: how far apart the separating-axis
// tests see them. Unlike FCL's triangle distance, it stays exact for nearly coplanar facets.
double ecart_separation(const Facette& p, const Facette& q) {
    const Vecteur3D P[3] = {p.P1, p.P2, p.P3}, Q[3] = {q.P1, q.P2, q.P3};
    const Vecteur3D E[3] = {P[1] - P[0], P[2] - P[1], P[0] - P[2]}, F[3] = {Q[1] - Q[0], Q[2] - Q[1], Q[0] - Q[2]};
    const Vecteur3D N0 = cross(E[0], E[1]), N1 = cross(F[0], F[1]);
    std::vector<Vecteur3D> axes = {N0, N1};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) axes.push_back(cross(E[j], F[i]));
        for (const Vecteur3D& a : {cross(N0, E[i]), cross(N1, F[i]), cross(N1, E[i]), cross(N0, F[i]), E[i], F[i]})
            axes.push_back(a);
    }
    double ecart = -1e300;
    for (const Vecteur3D& a : axes) {
        const double l = length(a);
        if (!(l > 0)) continue;
        double pm = 1e300, pM = -1e300, qm = 1e300, qM = -1e300;
        for (int k = 0; k < 3; ++k) {
            pm = std::min(pm, dot(P[k], a));
            pM = std::max(pM, dot(P[k], a));
            qm = std::min(qm, dot(Q[k], a));
            qM = std::max(qM, dot(Q[k], a));
        }
        ecart = std::max(ecart, std::max(qm - pM, pm - qM) / l);
    }
    return ecart;
}

bool aire_nulle(const Facette& f) {
    const Vecteur3D n = cross(f.P2 - f.P1, f.P3 - f.P1);
    const double e = std::max({length(f.P2 - f.P1), length(f.P3 - f.P1), length(f.P3 - f.P2)});
    return length(n) <= 1e-12 * e * e;
}

double grandeur(const std::vector<Facette>& a, const std::vector<Facette>& b) {
    double g = 0;
    for (const auto* v : {&a, &b})
        for (const Facette& f : *v)
            for (const Vecteur3D* p : {&f.P1, &f.P2, &f.P3})
                g = std::max({g, std::fabs(p->X), std::fabs(p->Y), std::fabs(p->Z)});
    return g;
}

Matrice4x4 rotation_aleatoire(std::mt19937& rng) {
    std::normal_distribution<double> n;
    Vecteur3D u{n(rng), n(rng), n(rng)};
    u = normalise(u);
    if (length(u) == 0) u = {0, 0, 1};
    // Now and then an axis-aligned quarter turn, where faces meet face to face.
    std::uniform_int_distribution<int> q(0, 5);
    const int k = q(rng);
    if (k == 0) return Matrice4x4::identity();
    if (k == 1) return testing::placement({0, 0, 1}, 90, {});
    return testing::placement(u, std::uniform_real_distribution<double>(0, 360)(rng), {});
}

Matrice4x4 with_translation(Matrice4x4 M, const Vecteur3D& t) {
    M.m[12] = t.X;
    M.m[13] = t.Y;
    M.m[14] = t.Z;
    return M;
}

// A solid of the agreement run: its mesh, decomposed at a given level.
struct Solide {
    std::string name;
    Maillage mesh;
};

std::vector<Solide> solides_aleatoires(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> size(2, 30), centre(-10, 10);
    std::uniform_int_distribution<int> genre(0, 2), cotes(6, 40);
    std::vector<Solide> r;
    for (int i = 0; i < n; ++i) {
        const Vecteur3D c{centre(rng), centre(rng), centre(rng)};
        switch (genre(rng)) {
            case 0: {
                const Vecteur3D h{size(rng), size(rng), size(rng)};
                r.push_back({"box", testing::cuboid(c + (-0.5) * h, c + 0.5 * h)});
                break;
            }
            case 1:
                r.push_back({"cylinder", testing::cylinder(c, genre(rng), size(rng) / 2, size(rng), cotes(rng))});
                break;
            default:
                r.push_back({"sphere", testing::sphere(c, size(rng) / 2, cotes(rng), std::max(3, cotes(rng) / 2))});
                break;
        }
    }
    return r;
}

// Corpus meshes of moderate size, scaled to about 40 mm.
std::vector<Solide> solides_corpus(AppState& app) {
    std::vector<Solide> r;
    const fs::path folder = fs::path(KESTREL_SHARED_DIR) / "corpus" / "stl";
    if (!fs::is_directory(folder)) return r;
    for (const auto& entree : fs::directory_iterator(folder)) {
        if (!entree.is_regular_file() || to_lower_ascii(entree.path().extension().string()) != ".stl") continue;
        Maillage m;
        if (LireFichierSTL(app, entree.path().string(), m).empty() || m.NbFacettes == 0 || m.NbFacettes > 12000)
            continue;
        Vecteur3D lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
        for (std::int32_t i = 0; i < m.NbVertex; ++i) {
            const Vecteur3D& v = m.Vertex[static_cast<std::size_t>(i)];
            lo = {std::min(lo.X, v.X), std::min(lo.Y, v.Y), std::min(lo.Z, v.Z)};
            hi = {std::max(hi.X, v.X), std::max(hi.Y, v.Y), std::max(hi.Z, v.Z)};
        }
        const double e = std::max({hi.X - lo.X, hi.Y - lo.Y, hi.Z - lo.Z});
        if (!(e > 0) || !std::isfinite(e)) continue;
        const Vecteur3D c = 0.5 * (lo + hi);
        for (std::int32_t i = 0; i < m.NbVertex; ++i) {
            Vecteur3D& v = m.Vertex[static_cast<std::size_t>(i)];
            v = (40.0 / e) * (v - c);
        }
        r.push_back({entree.path().filename().string(), std::move(m)});
    }
    return r;
}

// The tally of one run.
struct Tally {
    int paires = 0, contacts = 0, accords = 0;
    std::map<std::string, int> expliques;
    std::vector<std::string> inexpliques;

    void report(const char* titre) const {
        std::cout << "[" << titre << "] " << paires << " pairs, " << contacts << " contacts (FCL), " << accords
                  << " agreements";
        for (const auto& [cause, n] : expliques) std::cout << ", " << cause << " " << n;
        std::cout << ", unexplained " << inexpliques.size() << "\n";
    }
};

class FclAgreement : public ::testing::Test {
protected:
    FclAgreement() : app() {}

    // One pair: element 0 carries `a` at PA, element 1 carries `b` at PB; tested by the table cell
    // (j, k) with `mode`, and by FCL. Levels la, lb.
    void comparer(const Solide& a, const Matrice4x4& PA, int la, const Solide& b, const Matrice4x4& PB, int lb,
                  std::int16_t mode, bool ordre_inverse, Tally& bilan) {
        Element_Machine ea = solid_element(app, a.mesh, la, "A");
        Element_Machine eb = solid_element(app, b.mesh, lb, "B");
        ea.Placement = PA;
        eb.Placement = PB;
        app.machine = testing::machine_elements({std::move(ea), std::move(eb)});
        app.machine.Table_Collision.set_cell(ordre_inverse ? 1 : 0, ordre_inverse ? 0 : 1, mode);
        CollisionState engine_state;
        const bool nous = Tester_Collisions(app, app.machine, app.kinematics, engine_state);

        const std::vector<Facette> fa = placed_facets(a.mesh, PA), fb = placed_facets(b.mesh, PB);
        const auto ma = modele(fa), mb = modele(fb);
        const FclResult eux = collision_fcl(ma, fcl::Transform3d::Identity(), mb, fcl::Transform3d::Identity());
        ++bilan.paires;
        bilan.contacts += eux.collision;
        if (nous == eux.collision) {
            ++bilan.accords;
            return;
        }

        const double bande = kBandeContact * std::max(1.0, grandeur(fa, fb));
        std::string cause;
        if (nous) {
            // We see a contact FCL does not.
            if (mode == kPairHierarchy) {
                app.machine.Table_Collision.set_cell(ordre_inverse ? 1 : 0, ordre_inverse ? 0 : 1, kPairFacets);
                CollisionState e3;
                if (!Tester_Collisions(app, app.machine, app.kinematics, e3)) cause = "boxes suffice";
            }
            if (cause.empty() && distance_fcl(ma, mb) <= bande) cause = "touching band";
        } else {
            // FCL sees a contact we do not: look at its pair of facets.
            const Facette& p = fa[static_cast<std::size_t>(eux.tri_a)];
            const Facette& q = fb[static_cast<std::size_t>(eux.tri_b)];
            if (!Intersection_Facettes(p, q)) {
                if (std::min(distance_triangles(p, q), ecart_separation(p, q)) <= bande)
                    cause = "touching band";
                else if (aire_nulle(p) || aire_nulle(q))
                    cause = "zero area";
            } else if (la != lb) {
                cause = "depth";
            } else if (distance_fcl(ma, mb) <= bande) {
                cause = "touching band";
            }
        }
        if (cause.empty()) {
            bilan.inexpliques.push_back(a.name + " (level " + std::to_string(la) + ") against " + b.name + " (level " +
                                        std::to_string(lb) + "), mode " + std::to_string(mode) + ": ours " +
                                        (nous ? "contact" : "free") + ", FCL " + (eux.collision ? "contact" : "free"));
        } else {
            ++bilan.expliques[cause];
        }
    }

    // B placed along a random direction from A at about the distance where they just touch, by
    // bisection on FCL's answer, then moved by a random small fraction either way.
    Matrice4x4 near_contact(const Solide& a, const Matrice4x4& PA, const Solide& b, const Matrice4x4& RB) {
        std::normal_distribution<double> n;
        Vecteur3D u = normalise({n(rng_), n(rng_), n(rng_)});
        if (length(u) == 0) u = {1, 0, 0};
        const auto ma = modele_local(a.mesh), mb = modele_local(b.mesh);
        const fcl::Transform3d ta = transforme(PA);
        // From A's origin outwards.
        const Vecteur3D o{PA.m[12], PA.m[13], PA.m[14]};
        const auto touche = [&](double t) {
            return collision_fcl(ma, ta, mb, transforme(with_translation(RB, o + t * u))).collision;
        };
        double lo = 0, hi = 200;
        if (!touche(lo)) {
            // Hollow or concave solids may not meet there: keep them near.
            return with_translation(RB, o + std::uniform_real_distribution<double>(0, 10)(rng_) * u);
        }
        while (touche(hi)) hi *= 2;
        for (int i = 0; i < 40; ++i) {
            const double m = 0.5 * (lo + hi);
            (touche(m) ? lo : hi) = m;
        }
        static const double decalages[] = {-1e-2, -1e-4, -1e-7, -1e-10, 0, 0, 1e-10, 1e-7, 1e-4, 1e-2, 1e-1};
        std::uniform_int_distribution<std::size_t> k(0, std::size(decalages) - 1);
        return with_translation(RB, o + (hi * (1 + decalages[k(rng_)])) * u);
    }

    AppState app;
    std::mt19937 rng_{20240611};
};

// Random solids, placed near contact, equal levels, facet tests at every depth, both table orders.
TEST_F(FclAgreement, RandomSolidsNearContactModeThree) {
    const std::vector<Solide> solides = solides_aleatoires(rng_, 40);
    std::uniform_int_distribution<std::size_t> quel(0, solides.size() - 1);
    std::uniform_int_distribution<int> niveau(0, 3);
    Tally bilan;
    for (int n = 0; n < 1500; ++n) {
        const Solide& a = solides[quel(rng_)];
        const Solide& b = solides[quel(rng_)];
        const Matrice4x4 PA = with_translation(rotation_aleatoire(rng_), {5, -3, 2});
        const Matrice4x4 PB = near_contact(a, PA, b, rotation_aleatoire(rng_));
        const int l = niveau(rng_);
        comparer(a, PA, l, b, PB, l, kPairFacets, n % 2 == 1, bilan);
    }
    bilan.report("random solids, mode 3");
    for (const std::string& s : bilan.inexpliques) ADD_FAILURE() << s;
    // The placements do straddle contact.
    EXPECT_GT(bilan.contacts, bilan.paires / 5);
    EXPECT_LT(bilan.contacts, bilan.paires * 4 / 5);
}

// Different levels (contacts missed at a leaf facing an inner box) and mode 2 at level 0 (leaves
// just below the roots suffice): the disagreements are all of those kinds.
TEST_F(FclAgreement, DocumentedDifferencesOfTheWalk) {
    const std::vector<Solide> solides = solides_aleatoires(rng_, 20);
    std::uniform_int_distribution<std::size_t> quel(0, solides.size() - 1);
    std::uniform_int_distribution<int> niveau(0, 3);
    Tally bilan;
    for (int n = 0; n < 500; ++n) {
        const Solide& a = solides[quel(rng_)];
        const Solide& b = solides[quel(rng_)];
        const Matrice4x4 PA = with_translation(rotation_aleatoire(rng_), {0, 0, 0});
        const Matrice4x4 PB = near_contact(a, PA, b, rotation_aleatoire(rng_));
        if (n % 2 == 0) {
            comparer(a, PA, niveau(rng_), b, PB, niveau(rng_), kPairFacets, false, bilan);
        } else {
            comparer(a, PA, 0, b, PB, 0, kPairHierarchy, true, bilan);
        }
    }
    bilan.report("levels and mode 2");
    for (const std::string& s : bilan.inexpliques) ADD_FAILURE() << s;
    EXPECT_GT(bilan.expliques["depth"] + bilan.expliques["boxes suffice"], 0) << "the documented differences show";
}

// Real meshes from the shared corpus against each other and against random solids.
TEST_F(FclAgreement, CorpusMeshesNearContact) {
    const std::vector<Solide> corpus = solides_corpus(app);
    if (corpus.empty()) GTEST_SKIP() << "no shared corpus";
    const std::vector<Solide> solides = solides_aleatoires(rng_, 10);
    std::uniform_int_distribution<std::size_t> quel(0, corpus.size() - 1), another(0, solides.size() - 1);
    std::uniform_int_distribution<int> niveau(1, 3);
    Tally bilan;
    for (int n = 0; n < 300; ++n) {
        const Solide& a = corpus[quel(rng_)];
        const Solide& b = n % 3 == 0 ? solides[another(rng_)] : corpus[quel(rng_)];
        const Matrice4x4 PA = with_translation(rotation_aleatoire(rng_), {100, 50, -20});
        const Matrice4x4 PB = near_contact(a, PA, b, rotation_aleatoire(rng_));
        const int l = niveau(rng_);
        comparer(a, PA, l, b, PB, l, kPairFacets, n % 2 == 0, bilan);
    }
    bilan.report("corpus meshes, mode 3");
    for (const std::string& s : bilan.inexpliques) ADD_FAILURE() << s;
}

// The facet test alone against FCL's triangle test, on random pairs near touching: shared
// vertices, coplanar pairs, vertex on face, slivers.
TEST(FclAgreementFacets, RandomTrianglePairs) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-10, 10);
    std::uniform_int_distribution<int> genre(0, 5);
    const auto point = [&] { return Vecteur3D{u(rng), u(rng), u(rng)}; };
    Tally bilan;
    for (int n = 0; n < 20000; ++n) {
        Facette p{point(), point(), point()};
        Facette q{point(), point(), point()};
        switch (genre(rng)) {
            case 0:  // a shared vertex
                q.P1 = p.P2;
                break;
            case 1: {  // coplanar: q in p's plane
                const Vecteur3D a = p.P2 - p.P1, b = p.P3 - p.P1;
                const auto within = [&] {
                    return p.P1 + std::uniform_real_distribution<double>(-1, 2)(rng) * a +
                           std::uniform_real_distribution<double>(-1, 2)(rng) * b;
                };
                q = {within(), within(), within()};
                break;
            }
            case 2: {  // a vertex of q on p's face, nudged
                const double s = std::uniform_real_distribution<double>(0, 1)(rng);
                const double t = std::uniform_real_distribution<double>(0, 1 - s)(rng);
                const Vecteur3D normal_vector = normalise(cross(p.P2 - p.P1, p.P3 - p.P1));
                static const double nudges[] = {0, 1e-12, -1e-12, 1e-8, -1e-8, 1e-4};
                q.P1 = p.P1 + s * (p.P2 - p.P1) + t * (p.P3 - p.P1) +
                       nudges[static_cast<std::size_t>(n) % 6] * normal_vector;
                break;
            }
            case 3:  // a sliver
                p.P3 = p.P1 + 0.5 * (p.P2 - p.P1) + 1e-9 * point();
                break;
            default: break;
        }
        const bool nous = Intersection_Facettes(p, q);
        EXPECT_EQ(nous, Intersection_Facettes(q, p));
        const bool eux = fcl::detail::Intersect<double>::intersect_Triangle(v3(p.P1), v3(p.P2), v3(p.P3), v3(q.P1),
                                                                            v3(q.P2), v3(q.P3));
        ++bilan.paires;
        bilan.contacts += eux;
        if (nous == eux) {
            ++bilan.accords;
            continue;
        }
        const double bande = kBandeContact * std::max(1.0, grandeur({p}, {q}));
        if (std::fabs(ecart_separation(p, q)) <= bande || distance_triangles(p, q) <= bande)
            ++bilan.expliques["touching band"];
        else if (eux && (aire_nulle(p) || aire_nulle(q)))
            ++bilan.expliques["zero area"];
        else
            bilan.inexpliques.push_back("facet pair " + std::to_string(n) + ": ours " + (nous ? "contact" : "free") +
                                        ", FCL " + (eux ? "contact" : "free") + ", distance " +
                                        std::to_string(distance_triangles(p, q)) + ", " + text(p) + " / " + text(q));
    }
    bilan.report("facet pairs");
    for (const std::string& s : bilan.inexpliques) ADD_FAILURE() << s;
}

// The box test against FCL's box-box collision, boxes turned at random and placed near contact.
TEST(FclAgreementBoxes, RandomBoxPairs) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> size(0.5, 10);
    std::normal_distribution<double> nd;
    Tally bilan;
    const auto box = [](const Matrice4x4& P, const Vecteur3D& half) {
        Boite_Decomposition b;
        b.Centre = {P.m[12], P.m[13], P.m[14]};
        for (int i = 0; i < 3; ++i)
            b.Axes[i] = {P.m[static_cast<std::size_t>(4 * i)], P.m[static_cast<std::size_t>(4 * i + 1)],
                         P.m[static_cast<std::size_t>(4 * i + 2)]};
        b.DemiTailles[0] = half.X;
        b.DemiTailles[1] = half.Y;
        b.DemiTailles[2] = half.Z;
        return b;
    };
    for (int n = 0; n < 5000; ++n) {
        const Vecteur3D ha{size(rng), size(rng), size(rng)}, hb{size(rng), size(rng), size(rng)};
        const Matrice4x4 PA = rotation_aleatoire(rng), RB = rotation_aleatoire(rng);
        const auto ga = std::make_shared<fcl::Boxd>(2 * ha.X, 2 * ha.Y, 2 * ha.Z);
        const auto gb = std::make_shared<fcl::Boxd>(2 * hb.X, 2 * hb.Y, 2 * hb.Z);
        Vecteur3D u = normalise({nd(rng), nd(rng), nd(rng)});
        const auto touche = [&](double t) {
            fcl::CollisionObjectd oa(ga, transforme(PA)), ob(gb, transforme(with_translation(RB, t * u)));
            fcl::CollisionRequestd req;
            fcl::CollisionResultd res;
            fcl::collide(&oa, &ob, req, res);
            return res.isCollision();
        };
        double lo = 0, hi = 100;
        for (int i = 0; i < 45; ++i) {
            const double m = 0.5 * (lo + hi);
            (touche(m) ? lo : hi) = m;
        }
        static const double decalages[] = {-1e-3, -1e-6, 0, 1e-6, 1e-3};
        const double t = hi * (1 + decalages[static_cast<std::size_t>(n) % 5]);
        const Matrice4x4 PB = with_translation(RB, t * u);
        const bool nous = Intersection_Boites(box(PA, ha), box(PB, hb));
        EXPECT_EQ(nous, Intersection_Boites(box(PB, hb), box(PA, ha)));
        const bool eux = touche(t);
        ++bilan.paires;
        bilan.contacts += eux;
        if (nous == eux) {
            ++bilan.accords;
            continue;
        }
        double cos_max = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                cos_max = std::max(cos_max, std::fabs(dot(box(PA, ha).Axes[i], box(PB, hb).Axes[j])));
        if (std::fabs(t - hi) <= 1e-7 * hi)
            ++bilan.expliques["touching band"];
        else if (nous && cos_max > 0.9999999)
            ++bilan.expliques["parallel axes"];
        else
            bilan.inexpliques.push_back("box pair " + std::to_string(n) + " at " + std::to_string(t / hi - 1));
    }
    bilan.report("box pairs");
    for (const std::string& s : bilan.inexpliques) ADD_FAILURE() << s;
}

}  // namespace
}  // namespace kestrel
