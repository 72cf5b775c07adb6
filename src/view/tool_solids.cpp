#include "view/tool_solids.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/user_settings.h"
#include "geometry/angle_constants.h"
#include "geometry/positions.h"
#include "mesh/export_stl.h"
#include "view/quadrics.h"

namespace kestrel {

namespace {

// Drawing and export both go round in 36 sectors of 10°; the drawn spheres are 36 × 36.
constexpr int kSecteurs = 36;
constexpr int kPilesSphere = 36;
constexpr double kPasSecteurDeg = 360.0 / kSecteurs;

// A radius below zero (a corner radius larger than the cutter, say) is drawn as zero.
double positif(double r) { return r > 0.0 ? r : 0.0; }

// The height of a cone going out by dr under an included angle; 0 for an angle of 0, of 180 or
// more (the tangent is not taken), or not a number.
double hauteur_cone(double dr, double angle_deg) {
    if (!(angle_deg > 0.0 && angle_deg < 180.0)) return 0.0;
    return dr / std::tan(angle_deg / 2.0 * radians_per_degree());
}

double arc_sin_deg(double x) { return arc_sin(x) * degrees_per_radian(); }

bool est_segment_droit(const Point_Profil& p) { return p.Genre == "C" || p.Genre == "c"; }

template <class T>
T* element(std::vector<T>& liste_1, int indice) {
    return indice >= 1 && indice < static_cast<int>(liste_1.size()) ? &liste_1[static_cast<std::size_t>(indice)]
                                                                    : nullptr;
}
template <class T>
const T* element(const std::vector<T>& liste_1, int indice) {
    return indice >= 1 && indice < static_cast<int>(liste_1.size()) ? &liste_1[static_cast<std::size_t>(indice)]
                                                                    : nullptr;
}

// The facets of a mesh that its arrays really hold.
std::size_t facettes_utilisables(const Maillage& m) {
    std::size_t n = static_cast<std::size_t>(std::max(m.NbFacettes, 0));
    n = std::min(n, static_cast<std::size_t>(std::max(m.NbVertex, 0)) / 3);
    n = std::min(n, m.Vertex.size() / 3);
    return std::min(n, m.Normales.size());
}

// The running height of the drawing, and the primitives emitted there.
class Traceur {
public:
    Traceur(SolidReceiver& r, double z) : r_(r), z_(z) {}
    SolidReceiver& recepteur() const { return r_; }
    double z() const { return z_; }
    void partie(SolidPart p) { r_.part(p); }
    void monter(double dz) { z_ += dz; }
    // band(r0, r1, dz): a frustum over dz, then the running height moves by dz.
    void bande(double r0, double r1, double dz) {
        emettre(r0, z_, r1, z_ + dz);
        z_ += dz;
    }
    // A cylinder above the running height, which stays where it is.
    void cylindre(double r, double h) { emettre(r, z_, r, z_ + h); }
    void disque_bas(double r) { emettre(0.0, z_, r, z_); }
    void disque_haut(double r) { emettre(r, z_, 0.0, z_); }
    void anneau(double depuis, double vers) { emettre(depuis, z_, vers, z_); }
    void sphere(double rayon, bool moitie_basse) {
        if (rayon > 0.0) r_.sphere(z_, rayon, moitie_basse);
    }

private:
    // Pieces of zero length (a disk of radius 0, a cylinder of height 0) are not emitted.
    void emettre(double r0, double z0, double r1, double z1) {
        r0 = positif(r0);
        r1 = positif(r1);
        if (r0 == r1 && z0 == z1) return;
        r_.segment(r0, z0, r1, z1);
    }

    SolidReceiver& r_;
    double z_;
};

// --- Tip parts -------------------------------------------------------------------------------

// What the tip leaves for the common part: the height it is taken to reach and its top radius.
struct Pointe {
    double h = 0.0;
    double rt = 0.0;
};

// A convex corner of radius rb from (R − rb, z) out to (R, z + rb), in 10° bands.
void coin_bas(Traceur& t, double R, double rb) {
    for (int k = 10; k <= 90; k += 10)
        t.bande(R - rb * (1.0 - sin_deg(k - 10)), R - rb * (1.0 - sin_deg(k)),
                rb * (cos_deg(k - 10) - cos_deg(k)));
}

// The same corner upside down, from (R, z) in to (R − rb, z + rb).
void coin_haut(Traceur& t, double R, double rb) {
    for (int k = 90; k >= 10; k -= 10)
        t.bande(R - rb * (1.0 - sin_deg(k)), R - rb * (1.0 - sin_deg(k - 10)),
                rb * (cos_deg(k - 10) - cos_deg(k)));
}

// Double radial cutters: a large arc of radius rb centred on the axis at height rb, then a corner
// of radius rc tangent to it that ends upright at radius R. The limited kind has its tip cut flat
// at diameter d. Nothing when the radii make no such shape.
std::optional<Pointe> pointe_double_rayon(Traceur& t, const Cutter& f, bool limitee) {
    const double R = f.Diameter / 2.0, rb = f.Radius, rc = f.CornerRadius;
    if (!(rb > R) || rb == rc || !(rc >= 0.0) || !(rc < R)) return std::nullopt;
    // The corner's centre is at radius R − rc, at distance rb − rc from the arc's centre.
    const double x = (R - rc) / (rb - rc);
    if (!(x > 0.0 && x < 1.0)) return std::nullopt;
    const double theta = arc_sin_deg(x);
    const double zc = rb - (R - rc) / std::tan(theta * radians_per_degree()) - rc;
    const double z0 = t.z();
    const long limite = std::lround(theta - 5.0);
    double s = 0.0;
    double r = 0.0;
    if (!limitee) {
        for (long k = 5; k <= limite; k += 5) {
            t.bande(rb * sin_deg(k - 5), rb * sin_deg(k), rb * (cos_deg(k - 5) - cos_deg(k)));
            r = rb * sin_deg(k);
        }
    } else {
        const double d2 = f.PointDiam / 2.0;
        if (!(d2 >= 0.0) || !(d2 < rb * sin_deg(theta))) return std::nullopt;
        const double phi = arc_sin_deg(d2 / rb);
        s = rb * (1.0 - cos_deg(phi));
        // The flat end; the arc starts at its rim.
        t.disque_bas(d2);
        r = d2;
        const long k0 = std::lround(phi + 5.0);
        if (k0 <= limite) {
            t.bande(d2, rb * sin_deg(k0), rb * (1.0 - cos_deg(k0)) - s);
            r = rb * sin_deg(k0);
            for (long k = k0 + 5; k <= limite; k += 5) {
                t.bande(rb * sin_deg(k - 5), rb * sin_deg(k), rb * (cos_deg(k - 5) - cos_deg(k)));
                r = rb * sin_deg(k);
            }
        }
    }
    // On to the point where the corner takes over.
    t.bande(r, rb * sin_deg(theta), rb * (1.0 - cos_deg(theta)) - s - (t.z() - z0));
    // The corner, from exactly that point up to upright, in 1° steps on whole degrees.
    double precedent = theta;
    for (int k = static_cast<int>(std::floor(theta)) + 1; k <= 90; ++k) {
        t.bande(R - rc * (1.0 - sin_deg(precedent)), R - rc * (1.0 - sin_deg(k)),
                rc * (cos_deg(precedent) - cos_deg(k)));
        precedent = k;
    }
    return Pointe{zc + rc - s, R};
}

// The tip of the cutter by its kind; nothing at all for a double radial cutter whose radii do not
// make one.
std::optional<Pointe> pointe(Traceur& t, Cutter& f) {
    const double D = f.Diameter, R = D / 2.0, rb = f.Radius, A = f.PointAng, d = f.PointDiam, L = f.CutEdgeLen;
    Pointe p{0.0, R};
    switch (f.Numero_Type) {
    case 1:  // SPHERECUTTER
        t.monter(R);
        // Only the lower half is outline when the cutting part carries on at full radius above it.
        t.sphere(R, L >= R);
        p.h = R;
        break;
    case 2:  // ENDCUTTER
        if (!(rb > 0.0)) {
            t.disque_bas(R);
        } else {
            t.disque_bas(R - rb);
            coin_bas(t, R, rb);
            p.h = rb;
        }
        break;
    case 3: {  // CONECUTTER
        // The flat end of diameter d closes the tip.
        t.disque_bas(d / 2.0);
        if (!(rb > 0.0)) {
            const double c = hauteur_cone((D - d) / 2.0, A);
            t.bande(d / 2.0, R, c);
            p.h = c;
        } else {
            const double limite = std::min(90.0 - A / 2.0, 90.0);
            int dernier = 0;
            for (int k = 5; k <= limite; k += 5) {
                t.bande(d / 2.0 + rb * sin_deg(k - 5), d / 2.0 + rb * sin_deg(k),
                        rb * (cos_deg(k - 5) - cos_deg(k)));
                dernier = k;
            }
            const double s = rb * sin_deg(dernier), h1 = rb * (1.0 - cos_deg(dernier));
            const double c = hauteur_cone(R - (d / 2.0 + s), A);
            t.bande(d / 2.0 + s, R, c);
            p.h = h1 + c;
        }
        break;
    }
    case 4:  // THREADCUTTER
    case 9:  // TAPCUTTER
        t.bande(0.0, R, f.ChamferLen);
        p.h = f.ChamferLen;
        break;
    case 5: {  // CENTERCUTTER
        const double rp = f.DrillDiam / 2.0;
        const double c = hauteur_cone(rp, A);
        t.bande(0.0, rp, c);
        t.bande(rp, rp, f.DrillLen - c);
        // The chamfer goes out from the pilot's radius to R under its own angle.
        const double c2 = f.ChamferAng > 0.0f && f.ChamferAng < 180.0f ? hauteur_cone(R - rp, f.ChamferAng) : c;
        t.bande(rp, R, c2);
        p.h = f.DrillLen + c2;
        break;
    }
    case 6:  // SPOTCUTTER
    case 7: {  // TWISTCUTTER
        const double c = hauteur_cone(R, A);
        t.bande(0.0, R, c);
        p.h = c;
        break;
    }
    case 8:    // BURRCUTTER
    case 17: {  // OCTOGONALCUTTER
        t.disque_bas(d / 2.0);
        const double c = hauteur_cone((D - d) / 2.0, A);
        t.bande(d / 2.0, R, c);
        p.h = c;
        break;
    }
    case 10:  // REAMERCUTTER
        t.disque_bas(R - f.ChamferLen);
        t.bande(R - f.ChamferLen, R, f.ChamferLen);
        p.h = f.ChamferLen;
        break;
    case 11:  // BORINGCUTTER
    case 12:  // SPECIALCUTTER
        t.disque_bas(R);
        break;
    case 13: {  // STEPCUTTER
        if (f.Diameter >= f.LargeDiam) f.LargeDiam = f.Diameter + 0.1f;
        const double R2 = f.LargeDiam / 2.0;
        const double c = hauteur_cone(R, A);
        t.bande(0.0, R, c);
        t.bande(R, R, f.StepLen - c);
        const double c2 = hauteur_cone(R2 - R, f.StepAng);
        t.bande(R, R2, c2);
        t.bande(R2, R2, L - (f.StepLen + c2));
        p = {L, R2};
        break;
    }
    case 14:  // SIDECUTTER
        if (!(rb > 0.0)) {
            t.disque_bas(R);
        } else {
            t.disque_bas(R - rb);
            coin_bas(t, R, rb);
            if (L - 2.0 * rb > 0.0) t.bande(R, R, L - 2.0 * rb);
            coin_haut(t, R, rb);
            p = {L, R - rb};
        }
        break;
    case 18:  // DOUBLERADIALCUTTER
    case 19:  // LIMITEDDOUBLERADIALCUTTER
        return pointe_double_rayon(t, f, f.Numero_Type == 19);
    case 20: {  // NEGATIVERADIUSCUTTER
        // A concave quarter circle from R − rb at the bottom out to R at height rb.
        const double r0 = (D - 2.0 * rb) / 2.0;
        t.disque_bas(R - rb);
        for (int k = 10; k <= 90; k += 10)
            t.bande(r0 + rb * (1.0 - cos_deg(k - 10)), r0 + rb * (1.0 - cos_deg(k)),
                    rb * (sin_deg(k) - sin_deg(k - 10)));
        p.h = rb;
        break;
    }
    default: break;
    }
    return p;
}

// From the profile point `debut` on: straight bands, flat rings and arcs, then the top disk.
void parcourir_profil(Traceur& t, const std::vector<Point_Profil>& profil, int debut) {
    const int n = item_count(profil);
    int i = debut;
    while (i <= n) {
        const Point_Profil& avant = profil[static_cast<std::size_t>(i - 1)];
        const Point_Profil& p = profil[static_cast<std::size_t>(i)];
        if (!est_segment_droit(p)) {
            // An arc centre needs the point that ends the arc.
            if (i + 1 > n) break;
            t.monter(Dessiner_Arc_Profil(t.recepteur(), avant, p, profil[static_cast<std::size_t>(i + 1)], t.z()));
            i += 2;
            continue;
        }
        if (p.Y == avant.Y)
            t.anneau(avant.X, p.X);
        else
            t.bande(avant.X, p.X, p.Y - avant.Y);
        ++i;
    }
    t.disque_haut(profil[static_cast<std::size_t>(n)].X);
}

// The shank (or the cutter's profile) above the tip, in the shank colour.
void partie_commune(Traceur& t, Cutter& f, const Pointe& p) {
    const double R = f.Diameter / 2.0, L = f.CutEdgeLen;
    if (L - p.h > 0.0) t.cylindre(R, L - p.h);
    t.partie(SolidPart::Shank);
    if (f.TotalLen == 0.0f) f.TotalLen = f.CutEdgeLen;
    t.monter(L - p.h);
    if (item_count(f.Profil) >= 2) {
        Dessiner_Profil(t.recepteur(), f.Profil, t.z());
        return;
    }
    const double rq = f.ShankDiam / 2.0;
    t.anneau(p.rt, rq);
    if (f.TotalLen - L > 0.0) t.bande(rq, rq, f.TotalLen - L);
    // The end of the shank closes the solid.
    t.disque_haut(rq);
}

ViewColour couleur_vue(const CouleurRVB& c) { return {c.R, c.G, c.B, 1.0f}; }

// --- Receivers -------------------------------------------------------------------------------

// Coloured quadrics with smooth normals.
class Recepteur_Vue final : public SolidReceiver {
public:
    Recepteur_Vue(ViewMesh& sortie, ViewColour coupe, ViewColour queue, ViewColour composant)
        : sortie_(sortie), coupe_(coupe), queue_(queue), composant_(composant), couleur_(coupe) {}

    void part(SolidPart p) override {
        couleur_ = p == SolidPart::Cutting ? coupe_ : p == SolidPart::Shank ? queue_ : composant_;
    }
    void segment(double r0, double z0, double r1, double z1) override {
        add_revolution(sortie_, identite_, couleur_, r0, z0, r1, z1, kSecteurs, 1);
    }
    void sphere(double z_centre, double rayon, bool) override {
        add_sphere(sortie_, translation_matrix({0.0, 0.0, z_centre}), couleur_, rayon, kSecteurs, kPilesSphere);
    }
    void mesh(const Maillage& m, double dz) override {
        const std::size_t n = facettes_utilisables(m);
        for (std::size_t i = 0; i < n; ++i) {
            const Vecteur3D d{0.0, 0.0, dz};
            const Vecteur3D a = m.Vertex[3 * i] + d, b = m.Vertex[3 * i + 1] + d, c = m.Vertex[3 * i + 2] + d;
            Vecteur3D normale = normalise(m.Normales[i]);
            // A file's zero normal would light nothing: take the facet's own.
            if (length(normale) == 0.0 || !std::isfinite(length(normale))) normale = normalise(cross(b - a, c - a));
            for (const Vecteur3D* p : {&a, &b, &c}) {
                ViewVertex s;
                s.p = {static_cast<float>(p->X), static_cast<float>(p->Y), static_cast<float>(p->Z)};
                s.n = {static_cast<float>(normale.X), static_cast<float>(normale.Y), static_cast<float>(normale.Z)};
                s.c = couleur_;
                sortie_.triangles.push_back(s);
            }
        }
    }

private:
    ViewMesh& sortie_;
    ViewColour coupe_, queue_, composant_, couleur_;
    Matrice4x4 identite_ = Matrice4x4::identity();
};

// The export mesh: facets with the normalised cross product of two edges as normal. The cutting
// part, the shank and the components are gathered apart and joined in that order.
class Recepteur_Maillage final : public SolidReceiver {
public:
    void part(SolidPart p) override { partie_ = static_cast<std::size_t>(p); }

    void segment(double r0, double z0, double r1, double z1) override {
        for (int j = 0; j < kSecteurs; ++j) {
            const double c0 = cos_deg(j * kPasSecteurDeg), s0 = sin_deg(j * kPasSecteurDeg);
            const double c1 = cos_deg((j + 1) * kPasSecteurDeg), s1 = sin_deg((j + 1) * kPasSecteurDeg);
            const Vecteur3D a0{r0 * c0, r0 * s0, z0}, a1{r0 * c1, r0 * s1, z0};
            const Vecteur3D b0{r1 * c0, r1 * s0, z1}, b1{r1 * c1, r1 * s1, z1};
            // Counter-clockwise seen from outside: the solid is on the left of a0 → b0.
            facette(a0, a1, b1);
            facette(a0, b1, b0);
        }
    }

    void sphere(double z_centre, double rayon, bool moitie_basse) override {
        // Rings of 10° of latitude from the bottom pole, up to the equator or the top pole.
        const int fin = moitie_basse ? 0 : 90;
        for (int lat = -90; lat < fin; lat += 10)
            segment(rayon * cos_deg(lat), z_centre + rayon * sin_deg(lat), rayon * cos_deg(lat + 10),
                    z_centre + rayon * sin_deg(lat + 10));
    }

    void mesh(const Maillage& m, double dz) override {
        const std::size_t n = facettes_utilisables(m);
        const Vecteur3D d{0.0, 0.0, dz};
        for (std::size_t i = 0; i < n; ++i) {
            normales_[partie_].push_back(m.Normales[i]);
            for (int k = 0; k < 3; ++k) sommets_[partie_].push_back(m.Vertex[3 * i + static_cast<std::size_t>(k)] + d);
        }
    }

    Maillage resultat() const {
        Maillage m;
        m.Normales.clear();
        m.Vertex.clear();
        for (std::size_t p = 0; p < 3; ++p) {
            m.Normales.insert(m.Normales.end(), normales_[p].begin(), normales_[p].end());
            m.Vertex.insert(m.Vertex.end(), sommets_[p].begin(), sommets_[p].end());
        }
        m.NbFacettes = static_cast<std::int32_t>(m.Normales.size());
        m.NbVertex = static_cast<std::int32_t>(m.Vertex.size());
        // The origin entry after the last facet and vertex.
        m.Normales.emplace_back();
        m.Vertex.emplace_back();
        return m;
    }

private:
    void facette(const Vecteur3D& a, const Vecteur3D& b, const Vecteur3D& c) {
        const Vecteur3D n = cross(b - a, c - a);
        const double l = length(n);
        // The fan point of a disk or a cone gives facets without area: they are left out.
        if (!(l > 0.0) || !std::isfinite(l)) return;
        normales_[partie_].push_back({n.X / l, n.Y / l, n.Z / l});
        sommets_[partie_].push_back(a);
        sommets_[partie_].push_back(b);
        sommets_[partie_].push_back(c);
    }

    std::size_t partie_ = 0;
    std::vector<Vecteur3D> normales_[3];
    std::vector<Vecteur3D> sommets_[3];
};

double rayon_maximal(const Holder& h) {
    double r = std::max(h.Couplage_Bas.Diameter, h.Couplage_Haut.Diameter) / 2.0;
    for (std::size_t i = 1; i < h.Profil.size(); ++i) r = std::max(r, h.Profil[i].X);
    const std::size_t n = facettes_utilisables(h.Solide);
    for (std::size_t i = 0; i < 3 * n; ++i) r = std::max(r, std::hypot(h.Solide.Vertex[i].X, h.Solide.Vertex[i].Y));
    return r;
}

}  // namespace

ToolColours tool_colours_from_settings(const Reglages_Utilisateur& reglages) {
    return {couleur_vue(unpack_colour(reglages.Couleur_Outil)),
            couleur_vue(unpack_colour(reglages.Couleur_Queue)),
            couleur_vue(unpack_colour(reglages.Couleur_Porte_Outil))};
}

double Angle_Segment(const Point_Profil& P, const Point_Profil& Q) {
    if (P.X == Q.X) return P.Y < Q.Y ? 90.0 : 270.0;
    if (P.Y == Q.Y) return P.X < Q.X ? 0.0 : 180.0;
    double a = std::atan((Q.Y - P.Y) / (Q.X - P.X)) * degrees_per_radian();
    if (a < 0.0) a += 360.0;
    if (P.X > Q.X && a != 180.0) a += 180.0;
    if (P.Y > Q.Y && a == 90.0) a += 180.0;
    if (a >= 360.0) a -= 360.0;
    return a;
}

double Dessiner_Arc_Profil(SolidReceiver& r, const Point_Profil& S, const Point_Profil& C, const Point_Profil& E,
                           double z) {
    const double rho = std::hypot(E.X - C.X, E.Y - C.Y);
    const double a = Angle_Segment(C, S), b = Angle_Segment(C, E);
    double balayage = b - a;
    if (!std::isfinite(balayage) || !std::isfinite(rho)) return 0.0;
    // The shorter way round; half a turn goes round the side away from the axis (through 0° when
    // the start lies below the centre).
    if (balayage > 180.0) balayage -= 360.0;
    if (balayage < -180.0) balayage += 360.0;
    if (std::abs(balayage) > 180.0 - 0.01) balayage = sin_deg(a) <= 0.0 ? 180.0 : -180.0;
    Traceur t(r, z);
    const double pas = balayage > 0.0 ? 10.0 : -10.0;
    const int entiers = static_cast<int>(std::floor(std::abs(balayage) / 10.0));
    double angle = a;
    const auto bande_vers = [&](double suivant) {
        t.bande(C.X + rho * cos_deg(angle), C.X + rho * cos_deg(suivant),
                rho * (sin_deg(suivant) - sin_deg(angle)));
        angle = suivant;
    };
    for (int i = 0; i < entiers; ++i) bande_vers(angle + pas);
    const double fin = a + balayage;
    if (fin != angle) bande_vers(fin);
    return t.z() - z;
}

double Dessiner_Profil(SolidReceiver& r, const std::vector<Point_Profil>& profil, double z) {
    if (item_count(profil) < 1) return 0.0;
    Traceur t(r, z);
    t.disque_bas(profil[1].X);
    parcourir_profil(t, profil, 2);
    return t.z() - z;
}

void generate_cutter(SolidReceiver& r, Cutter& fraise, double z_pointe) {
    r.part(SolidPart::Cutting);
    // 3D cutters and probes are their imported mesh and nothing else.
    if (fraise.Numero_Type == 15 || fraise.Numero_Type == 16) {
        r.mesh(fraise.Solide, z_pointe);
        return;
    }
    Traceur t(r, z_pointe);
    const std::optional<Pointe> p = pointe(t, fraise);
    if (!p) return;
    partie_commune(t, fraise, *p);
}

void generate_component(SolidReceiver& r, const Holder& composant, double z_base) {
    r.part(SolidPart::Component);
    const std::vector<Point_Profil>& profil = composant.Profil;
    if (item_count(profil) < 4) {
        if (composant.Solide.NbFacettes > 0) {
            r.mesh(composant.Solide, z_base);
            return;
        }
        const double bas = composant.Couplage_Bas.Diameter / 2.0, haut = composant.Couplage_Haut.Diameter / 2.0;
        Traceur t(r, z_base);
        t.disque_bas(bas);
        t.bande(bas, haut, composant.Length);
        t.disque_haut(haut);
        return;
    }
    // Point 1 gives the height of the base, point 2 the radius of its disk.
    Traceur t(r, z_base + profil[1].Y);
    t.disque_bas(profil[2].X);
    parcourir_profil(t, profil, 3);
}

double components_offset(const Bibliotheque_Outils& lib, const Tool& assemblage) {
    if (assemblage.LengthToolHolder > 0.0) return assemblage.LengthToolHolder;
    double somme = 0.0;
    for (const std::int16_t i : assemblage.Composants)
        if (const Holder* h = element(lib.Holders, i)) somme += h->Length;
    return somme;
}

double cutter_offset(const Bibliotheque_Outils& lib, const Tool& assemblage) {
    double sortie = assemblage.LengthOuput;
    const Cutter* f = element(lib.Cutters, assemblage.Cutter);
    if (!(sortie > 0.0) && f) sortie = f->Length;
    return components_offset(lib, assemblage) + sortie;
}

void Dessiner_Fraise(ViewMesh& sortie, Cutter& fraise, double& z, bool placer, bool collision,
                     const ToolColours& couleurs) {
    if (placer) z -= fraise.SettingLen != 0.0 ? fraise.SettingLen : static_cast<double>(fraise.Length);
    const ViewColour coupe = collision ? kCollisionColour : couleurs.tool;
    const ViewColour queue = collision ? kCollisionColour : couleurs.shank;
    Recepteur_Vue r(sortie, coupe, queue, coupe);
    generate_cutter(r, fraise, z);
}

ViewMesh Dessiner_Fraise(Cutter& fraise, bool placer, bool collision, const ToolColours& couleurs) {
    ViewMesh sortie;
    double z = 0.0;
    Dessiner_Fraise(sortie, fraise, z, placer, collision, couleurs);
    return sortie;
}

void Dessiner_Composant(ViewMesh& sortie, const Holder& composant, double& z, ViewColour couleur, bool apercu,
                        bool collision) {
    if (apercu) z -= composant.Length / 2.0 + composant.Couplage_Haut.Diameter / 2.0;
    if (collision)
        couleur = kCollisionColour;
    else if (couleur.r == 0.0f && couleur.g == 0.0f && couleur.b == 0.0f)
        couleur = kDefaultComponentColour;
    Recepteur_Vue r(sortie, couleur, couleur, couleur);
    generate_component(r, composant, z);
    if (apercu) add_preview_dimensions(sortie, z, composant.Length, rayon_maximal(composant));
    z += composant.Length;
}

ViewMesh Dessiner_Composant(const Holder& composant, ViewColour couleur, bool apercu, bool collision) {
    ViewMesh sortie;
    double z = 0.0;
    Dessiner_Composant(sortie, composant, z, couleur, apercu, collision);
    return sortie;
}

ViewMesh Dessiner_Assemblage(Bibliotheque_Outils& lib, const Tool& assemblage, const ToolColours& couleurs,
                                 bool collision) {
    ViewMesh sortie;
    const ViewColour H = couleurs.holder;
    const std::size_t n = assemblage.Composants.size();
    double z = -components_offset(lib, assemblage);
    for (std::size_t i = 1; i <= n; ++i) {
        const Holder* h = element(lib.Holders, assemblage.Composants[i - 1]);
        if (!h) continue;
        const ViewColour c{H.r, static_cast<float>(H.g * static_cast<double>(i) / static_cast<double>(n)), H.b, H.a};
        Dessiner_Composant(sortie, *h, z, c, false, collision);
    }
    // The cutter's tip at its own offset, whatever the components' lengths add up to, so the
    // drawing agrees with the export mesh.
    if (Cutter* f = element(lib.Cutters, assemblage.Cutter)) {
        z = -cutter_offset(lib, assemblage);
        Dessiner_Fraise(sortie, *f, z, false, collision, couleurs);
    }
    return sortie;
}

void add_preview_dimensions(ViewMesh& sortie, double z_bas, double longueur, double rayon, double longueur_2) {
    if (!(longueur > 0.0) || !std::isfinite(longueur) || !std::isfinite(z_bas) || !std::isfinite(rayon)) return;
    const ViewColour noir{0.0f, 0.0f, 0.0f, 1.0f};
    const auto sommet = [&](double y, double z) {
        ViewVertex s;
        s.p = {0.0f, static_cast<float>(y), static_cast<float>(z)};
        s.n = {1.0f, 0.0f, 0.0f};
        s.c = noir;
        return s;
    };
    const auto ligne = [&](double y0, double z0, double y1, double z1) {
        sortie.lines.push_back(sommet(y0, z0));
        sortie.lines.push_back(sommet(y1, z1));
    };
    // Arrow head with its point at (y, z), `h` long towards `sens` (+1 up, −1 down), facing +X.
    const auto fleche = [&](double y, double z, double h, double sens) {
        const ViewVertex p = sommet(y, z), g = sommet(y - 2.0, z + sens * h), d = sommet(y + 2.0, z + sens * h);
        // Counter-clockwise seen from +X: (0, dy1, dz1) × (0, dy2, dz2) has X = dy1·dz2 − dz1·dy2.
        sortie.triangles.push_back(p);
        sortie.triangles.push_back(sens > 0.0 ? d : g);
        sortie.triangles.push_back(sens > 0.0 ? g : d);
    };
    const auto cote = [&](double y, double z0, double z1, double h) {
        ligne(y, z0, y, z1);
        fleche(y, z0, h, 1.0);
        fleche(y, z1, h, -1.0);
    };
    const double z_haut = z_bas + longueur;
    ligne(0.0, z_bas, rayon + 20.0, z_bas);
    ligne(0.0, z_haut, rayon + 20.0, z_haut);
    cote(rayon + 15.0, z_bas, z_haut, 8.0);
    if (longueur_2 > 0.0 && std::isfinite(longueur_2)) cote(rayon + 5.0, z_bas, z_bas + longueur_2, 4.0);
}

Maillage Mailler_Fraise(Cutter& fraise) {
    Recepteur_Maillage r;
    generate_cutter(r, fraise, 0.0);
    return r.resultat();
}

Maillage Mailler_Composant(const Holder& composant) {
    Recepteur_Maillage r;
    generate_component(r, composant, 0.0);
    return r.resultat();
}

Maillage Mailler_Assemblage(Bibliotheque_Outils& lib, const Tool& assemblage) {
    Recepteur_Maillage r;
    if (Cutter* f = element(lib.Cutters, assemblage.Cutter)) generate_cutter(r, *f, 0.0);
    // The first component sits where the cutter comes out of the holder chain.
    double z = cutter_offset(lib, assemblage) - components_offset(lib, assemblage);
    for (const std::int16_t i : assemblage.Composants) {
        const Holder* h = element(lib.Holders, i);
        if (!h) continue;
        generate_component(r, *h, z);
        z += h->Length;
    }
    return r.resultat();
}

bool Exporter_STL_Outil(Context& app, std::string_view chemin, Bibliotheque_Outils& lib, Cutter* fraise,
                        const Holder* composant, const Tool* assemblage) {
    bool ecrit = false;
    if (fraise) ecrit = SauverSTL(app, chemin, Mailler_Fraise(*fraise)) || ecrit;
    if (composant) ecrit = SauverSTL(app, chemin, Mailler_Composant(*composant)) || ecrit;
    if (assemblage) ecrit = SauverSTL(app, chemin, Mailler_Assemblage(lib, *assemblage)) || ecrit;
    return ecrit;
}

bool Exporter_STL_Outil(Context& app, std::string_view chemin, Bibliotheque_Outils& lib) {
    Cutter* fraise = element(lib.Cutters, lib.Cutter_Courant);
    const Holder* composant = element(lib.Holders, lib.Holder_Courant);
    const Tool* assemblage = element(lib.Tools, lib.Tool_Courant);
    return Exporter_STL_Outil(app, chemin, lib, fraise, composant, assemblage);
}

}  // namespace kestrel
