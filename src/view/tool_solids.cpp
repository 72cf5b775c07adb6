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
double cone_height(double dr, double angle_deg) {
    if (!(angle_deg > 0.0 && angle_deg < 180.0)) return 0.0;
    return dr / std::tan(angle_deg / 2.0 * radians_per_degree());
}

double arc_sin_deg(double x) { return arc_sin(x) * degrees_per_radian(); }

bool is_straight_segment(const Point_Profil& p) { return p.Genre == "C" || p.Genre == "c"; }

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
std::size_t usable_facet_count(const Maillage& m) {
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
    void mount(double dz) { z_ += dz; }
    // band(r0, r1, dz): a frustum over dz, then the running height moves by dz.
    void bande(double r0, double r1, double dz) {
        emettre(r0, z_, r1, z_ + dz);
        z_ += dz;
    }
    // A cylinder above the running height, which stays where it is.
    void cylinder(double r, double h) { emettre(r, z_, r, z_ + h); }
    void bottom_disk(double r) { emettre(0.0, z_, r, z_); }
    void top_disk(double r) { emettre(r, z_, 0.0, z_); }
    void anneau(double from, double vers) { emettre(from, z_, vers, z_); }
    void sphere(double radius, bool moitie_basse) {
        if (radius > 0.0) r_.sphere(z_, radius, moitie_basse);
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
struct TipExtent {
    double h = 0.0;
    double rt = 0.0;
};

// A convex corner of radius rb from (R − rb, z) out to (R, z + rb), in 10° bands.
void bottom_corner(Traceur& t, double R, double rb) {
    for (int k = 10; k <= 90; k += 10)
        t.bande(R - rb * (1.0 - sin_deg(k - 10)), R - rb * (1.0 - sin_deg(k)), rb * (cos_deg(k - 10) - cos_deg(k)));
}

// The same corner upside down, from (R, z) in to (R − rb, z + rb).
void top_corner(Traceur& t, double R, double rb) {
    for (int k = 90; k >= 10; k -= 10)
        t.bande(R - rb * (1.0 - sin_deg(k)), R - rb * (1.0 - sin_deg(k - 10)), rb * (cos_deg(k - 10) - cos_deg(k)));
}

// Double radial cutters: a large arc of radius rb centred on the axis at height rb, then a corner
// of radius rc tangent to it that ends upright at radius R. The limited kind has its tip cut flat
// at diameter d. Nothing when the radii make no such shape.
std::optional<TipExtent> double_radius_tip(Traceur& t, const Cutter& f, bool limitee) {
    const double R = f.Diameter / 2.0, rb = f.Radius, rc = f.CornerRadius;
    if (!(rb > R) || rb == rc || !(rc >= 0.0) || !(rc < R)) return std::nullopt;
    // The corner's centre is at radius R − rc, at distance rb − rc from the arc's centre.
    const double x = (R - rc) / (rb - rc);
    if (!(x > 0.0 && x < 1.0)) return std::nullopt;
    const double theta = arc_sin_deg(x);
    const double zc = rb - (R - rc) / std::tan(theta * radians_per_degree()) - rc;
    const double z0 = t.z();
    const long limit = std::lround(theta - 5.0);
    double s = 0.0;
    double r = 0.0;
    if (!limitee) {
        for (long k = 5; k <= limit; k += 5) {
            t.bande(rb * sin_deg(k - 5), rb * sin_deg(k), rb * (cos_deg(k - 5) - cos_deg(k)));
            r = rb * sin_deg(k);
        }
    } else {
        const double d2 = f.PointDiam / 2.0;
        if (!(d2 >= 0.0) || !(d2 < rb * sin_deg(theta))) return std::nullopt;
        const double phi = arc_sin_deg(d2 / rb);
        s = rb * (1.0 - cos_deg(phi));
        // The flat end; the arc starts at its rim.
        t.bottom_disk(d2);
        r = d2;
        const long k0 = std::lround(phi + 5.0);
        if (k0 <= limit) {
            t.bande(d2, rb * sin_deg(k0), rb * (1.0 - cos_deg(k0)) - s);
            r = rb * sin_deg(k0);
            for (long k = k0 + 5; k <= limit; k += 5) {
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
    return TipExtent{zc + rc - s, R};
}

// The tip of the cutter by its kind; nothing at all for a double radial cutter whose radii do not
// make one.
std::optional<TipExtent> tip(Traceur& t, Cutter& f) {
    const double D = f.Diameter, R = D / 2.0, rb = f.Radius, A = f.PointAng, d = f.PointDiam, L = f.CutEdgeLen;
    TipExtent p{0.0, R};
    switch (f.Numero_Type) {
        case 1:  // SPHERECUTTER
            t.mount(R);
            // Only the lower half is outline when the cutting part carries on at full radius above it.
            t.sphere(R, L >= R);
            p.h = R;
            break;
        case 2:  // ENDCUTTER
            if (!(rb > 0.0)) {
                t.bottom_disk(R);
            } else {
                t.bottom_disk(R - rb);
                bottom_corner(t, R, rb);
                p.h = rb;
            }
            break;
        case 3: {  // CONECUTTER
            // The flat end of diameter d closes the tip.
            t.bottom_disk(d / 2.0);
            if (!(rb > 0.0)) {
                const double c = cone_height((D - d) / 2.0, A);
                t.bande(d / 2.0, R, c);
                p.h = c;
            } else {
                const double limit = std::min(90.0 - A / 2.0, 90.0);
                int last = 0;
                for (int k = 5; k <= limit; k += 5) {
                    t.bande(d / 2.0 + rb * sin_deg(k - 5), d / 2.0 + rb * sin_deg(k),
                            rb * (cos_deg(k - 5) - cos_deg(k)));
                    last = k;
                }
                const double s = rb * sin_deg(last), h1 = rb * (1.0 - cos_deg(last));
                const double c = cone_height(R - (d / 2.0 + s), A);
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
            const double c = cone_height(rp, A);
            t.bande(0.0, rp, c);
            t.bande(rp, rp, f.DrillLen - c);
            // The chamfer goes out from the pilot's radius to R under its own angle.
            const double c2 = f.ChamferAng > 0.0f && f.ChamferAng < 180.0f ? cone_height(R - rp, f.ChamferAng) : c;
            t.bande(rp, R, c2);
            p.h = f.DrillLen + c2;
            break;
        }
        case 6:    // SPOTCUTTER
        case 7: {  // TWISTCUTTER
            const double c = cone_height(R, A);
            t.bande(0.0, R, c);
            p.h = c;
            break;
        }
        case 8:     // BURRCUTTER
        case 17: {  // OCTOGONALCUTTER
            t.bottom_disk(d / 2.0);
            const double c = cone_height((D - d) / 2.0, A);
            t.bande(d / 2.0, R, c);
            p.h = c;
            break;
        }
        case 10:  // REAMERCUTTER
            t.bottom_disk(R - f.ChamferLen);
            t.bande(R - f.ChamferLen, R, f.ChamferLen);
            p.h = f.ChamferLen;
            break;
        case 11:  // BORINGCUTTER
        case 12:  // SPECIALCUTTER
            t.bottom_disk(R);
            break;
        case 13: {  // STEPCUTTER
            if (f.Diameter >= f.LargeDiam) f.LargeDiam = f.Diameter + 0.1f;
            const double R2 = f.LargeDiam / 2.0;
            const double c = cone_height(R, A);
            t.bande(0.0, R, c);
            t.bande(R, R, f.StepLen - c);
            const double c2 = cone_height(R2 - R, f.StepAng);
            t.bande(R, R2, c2);
            t.bande(R2, R2, L - (f.StepLen + c2));
            p = {L, R2};
            break;
        }
        case 14:  // SIDECUTTER
            if (!(rb > 0.0)) {
                t.bottom_disk(R);
            } else {
                t.bottom_disk(R - rb);
                bottom_corner(t, R, rb);
                if (L - 2.0 * rb > 0.0) t.bande(R, R, L - 2.0 * rb);
                top_corner(t, R, rb);
                p = {L, R - rb};
            }
            break;
        case 18:  // DOUBLERADIALCUTTER
        case 19:  // LIMITEDDOUBLERADIALCUTTER
            return double_radius_tip(t, f, f.Numero_Type == 19);
        case 20: {  // NEGATIVERADIUSCUTTER
            // A concave quarter circle from R − rb at the bottom out to R at height rb.
            const double r0 = (D - 2.0 * rb) / 2.0;
            t.bottom_disk(R - rb);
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

// From the profile point `start` on: straight bands, flat rings and arcs, then the top disk.
void walk_profile(Traceur& t, const std::vector<Point_Profil>& profile, int start) {
    const int n = item_count(profile);
    int i = start;
    while (i <= n) {
        const Point_Profil& before = profile[static_cast<std::size_t>(i - 1)];
        const Point_Profil& p = profile[static_cast<std::size_t>(i)];
        if (!is_straight_segment(p)) {
            // An arc centre needs the point that ends the arc.
            if (i + 1 > n) break;
            t.mount(Dessiner_Arc_Profil(t.recepteur(), before, p, profile[static_cast<std::size_t>(i + 1)], t.z()));
            i += 2;
            continue;
        }
        if (p.Y == before.Y)
            t.anneau(before.X, p.X);
        else
            t.bande(before.X, p.X, p.Y - before.Y);
        ++i;
    }
    t.top_disk(profile[static_cast<std::size_t>(n)].X);
}

// The shank (or the cutter's profile) above the tip, in the shank colour.
void partie_commune(Traceur& t, Cutter& f, const TipExtent& p) {
    const double R = f.Diameter / 2.0, L = f.CutEdgeLen;
    if (L - p.h > 0.0) t.cylinder(R, L - p.h);
    t.partie(SolidPart::Shank);
    if (f.TotalLen == 0.0f) f.TotalLen = f.CutEdgeLen;
    t.mount(L - p.h);
    if (item_count(f.Profil) >= 2) {
        Dessiner_Profil(t.recepteur(), f.Profil, t.z());
        return;
    }
    const double rq = f.ShankDiam / 2.0;
    t.anneau(p.rt, rq);
    if (f.TotalLen - L > 0.0) t.bande(rq, rq, f.TotalLen - L);
    // The end of the shank closes the solid.
    t.top_disk(rq);
}

ViewColour view_colour(const CouleurRVB& c) { return {c.R, c.G, c.B, 1.0f}; }

// --- Receivers -------------------------------------------------------------------------------

// Coloured quadrics with smooth normals.
class ViewReceiver final : public SolidReceiver {
public:
    ViewReceiver(ViewMesh& output, ViewColour cut, ViewColour queue, ViewColour component)
        : output_(output), cut_(cut), queue_(queue), component_(component), colour_(cut) {}

    void part(SolidPart p) override {
        colour_ = p == SolidPart::Cutting ? cut_ : p == SolidPart::Shank ? queue_ : component_;
    }
    void segment(double r0, double z0, double r1, double z1) override {
        add_revolution(output_, identite_, colour_, r0, z0, r1, z1, kSecteurs, 1);
    }
    void sphere(double z_centre, double radius, bool) override {
        add_sphere(output_, translation_matrix({0.0, 0.0, z_centre}), colour_, radius, kSecteurs, kPilesSphere);
    }
    void mesh(const Maillage& m, double dz) override {
        const std::size_t n = usable_facet_count(m);
        for (std::size_t i = 0; i < n; ++i) {
            const Vecteur3D d{0.0, 0.0, dz};
            const Vecteur3D a = m.Vertex[3 * i] + d, b = m.Vertex[3 * i + 1] + d, c = m.Vertex[3 * i + 2] + d;
            Vecteur3D normal_vector = normalise(m.Normales[i]);
            // A file's zero normal would light nothing: take the facet's own.
            if (length(normal_vector) == 0.0 || !std::isfinite(length(normal_vector)))
                normal_vector = normalise(cross(b - a, c - a));
            for (const Vecteur3D* p : {&a, &b, &c}) {
                ViewVertex s;
                s.p = {static_cast<float>(p->X), static_cast<float>(p->Y), static_cast<float>(p->Z)};
                s.n = {static_cast<float>(normal_vector.X), static_cast<float>(normal_vector.Y),
                       static_cast<float>(normal_vector.Z)};
                s.c = colour_;
                output_.triangles.push_back(s);
            }
        }
    }

private:
    ViewMesh& output_;
    ViewColour cut_, queue_, component_, colour_;
    Matrice4x4 identite_ = Matrice4x4::identity();
};

// The export mesh: facets with the normalised cross product of two edges as normal. The cutting
// part, the shank and the components are gathered apart and joined in that order.
class MeshReceiver final : public SolidReceiver {
public:
    void part(SolidPart p) override { partie_ = static_cast<std::size_t>(p); }

    void segment(double r0, double z0, double r1, double z1) override {
        for (int j = 0; j < kSecteurs; ++j) {
            const double c0 = cos_deg(j * kPasSecteurDeg), s0 = sin_deg(j * kPasSecteurDeg);
            const double c1 = cos_deg((j + 1) * kPasSecteurDeg), s1 = sin_deg((j + 1) * kPasSecteurDeg);
            const Vecteur3D a0{r0 * c0, r0 * s0, z0}, a1{r0 * c1, r0 * s1, z0};
            const Vecteur3D b0{r1 * c0, r1 * s0, z1}, b1{r1 * c1, r1 * s1, z1};
            // Counter-clockwise seen from outside: the solid is on the left of a0 → b0.
            facet(a0, a1, b1);
            facet(a0, b1, b0);
        }
    }

    void sphere(double z_centre, double radius, bool moitie_basse) override {
        // Rings of 10° of latitude from the bottom pole, up to the equator or the top pole.
        const int end = moitie_basse ? 0 : 90;
        for (int lat = -90; lat < end; lat += 10)
            segment(radius * cos_deg(lat), z_centre + radius * sin_deg(lat), radius * cos_deg(lat + 10),
                    z_centre + radius * sin_deg(lat + 10));
    }

    void mesh(const Maillage& m, double dz) override {
        const std::size_t n = usable_facet_count(m);
        const Vecteur3D d{0.0, 0.0, dz};
        for (std::size_t i = 0; i < n; ++i) {
            normales_[partie_].push_back(m.Normales[i]);
            for (int k = 0; k < 3; ++k) sommets_[partie_].push_back(m.Vertex[3 * i + static_cast<std::size_t>(k)] + d);
        }
    }

    Maillage result() const {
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
    void facet(const Vecteur3D& a, const Vecteur3D& b, const Vecteur3D& c) {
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

double max_radius(const Holder& h) {
    double r = std::max(h.Couplage_Bas.Diameter, h.Couplage_Haut.Diameter) / 2.0;
    for (std::size_t i = 1; i < h.Profil.size(); ++i) r = std::max(r, h.Profil[i].X);
    const std::size_t n = usable_facet_count(h.Solide);
    for (std::size_t i = 0; i < 3 * n; ++i) r = std::max(r, std::hypot(h.Solide.Vertex[i].X, h.Solide.Vertex[i].Y));
    return r;
}

}  // namespace

ToolColours tool_colours_from_settings(const Reglages_Utilisateur& settings) {
    return {view_colour(unpack_colour(settings.Couleur_Outil)), view_colour(unpack_colour(settings.Couleur_Queue)),
            view_colour(unpack_colour(settings.Couleur_Porte_Outil))};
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
    const double step = balayage > 0.0 ? 10.0 : -10.0;
    const int entiers = static_cast<int>(std::floor(std::abs(balayage) / 10.0));
    double angle = a;
    const auto bande_vers = [&](double suivant) {
        t.bande(C.X + rho * cos_deg(angle), C.X + rho * cos_deg(suivant), rho * (sin_deg(suivant) - sin_deg(angle)));
        angle = suivant;
    };
    for (int i = 0; i < entiers; ++i) bande_vers(angle + step);
    const double end = a + balayage;
    if (end != angle) bande_vers(end);
    return t.z() - z;
}

double Dessiner_Profil(SolidReceiver& r, const std::vector<Point_Profil>& profile, double z) {
    if (item_count(profile) < 1) return 0.0;
    Traceur t(r, z);
    t.bottom_disk(profile[1].X);
    walk_profile(t, profile, 2);
    return t.z() - z;
}

void generate_cutter(SolidReceiver& r, Cutter& cutter_element, double z_pointe) {
    r.part(SolidPart::Cutting);
    // 3D cutters and probes are their imported mesh and nothing else.
    if (cutter_element.Numero_Type == 15 || cutter_element.Numero_Type == 16) {
        r.mesh(cutter_element.Solide, z_pointe);
        return;
    }
    Traceur t(r, z_pointe);
    const std::optional<TipExtent> p = tip(t, cutter_element);
    if (!p) return;
    partie_commune(t, cutter_element, *p);
}

void generate_component(SolidReceiver& r, const Holder& component, double z_base) {
    r.part(SolidPart::Component);
    const std::vector<Point_Profil>& profile = component.Profil;
    if (item_count(profile) < 4) {
        if (component.Solide.NbFacettes > 0) {
            r.mesh(component.Solide, z_base);
            return;
        }
        const double bottom = component.Couplage_Bas.Diameter / 2.0, top = component.Couplage_Haut.Diameter / 2.0;
        Traceur t(r, z_base);
        t.bottom_disk(bottom);
        t.bande(bottom, top, component.Length);
        t.top_disk(top);
        return;
    }
    // Point 1 gives the height of the base, point 2 the radius of its disk.
    Traceur t(r, z_base + profile[1].Y);
    t.bottom_disk(profile[2].X);
    walk_profile(t, profile, 3);
}

double components_offset(const Bibliotheque_Outils& lib, const Tool& assembly) {
    if (assembly.LengthToolHolder > 0.0) return assembly.LengthToolHolder;
    double somme = 0.0;
    for (const std::int16_t i : assembly.Composants)
        if (const Holder* h = element(lib.Holders, i)) somme += h->Length;
    return somme;
}

double cutter_offset(const Bibliotheque_Outils& lib, const Tool& assembly) {
    double output = assembly.LengthOuput;
    const Cutter* f = element(lib.Cutters, assembly.Cutter);
    if (!(output > 0.0) && f) output = f->Length;
    return components_offset(lib, assembly) + output;
}

void Dessiner_Fraise(ViewMesh& output, Cutter& cutter_element, double& z, bool put_in_place, bool collision,
                     const ToolColours& couleurs) {
    if (put_in_place)
        z -= cutter_element.SettingLen != 0.0 ? cutter_element.SettingLen : static_cast<double>(cutter_element.Length);
    const ViewColour cut = collision ? kCollisionColour : couleurs.tool;
    const ViewColour queue = collision ? kCollisionColour : couleurs.shank;
    ViewReceiver r(output, cut, queue, cut);
    generate_cutter(r, cutter_element, z);
}

ViewMesh Dessiner_Fraise(Cutter& cutter_element, bool put_in_place, bool collision, const ToolColours& couleurs) {
    ViewMesh output;
    double z = 0.0;
    Dessiner_Fraise(output, cutter_element, z, put_in_place, collision, couleurs);
    return output;
}

void Dessiner_Composant(ViewMesh& output, const Holder& component, double& z, ViewColour colour, bool apercu,
                        bool collision) {
    if (apercu) z -= component.Length / 2.0 + component.Couplage_Haut.Diameter / 2.0;
    if (collision)
        colour = kCollisionColour;
    else if (colour.r == 0.0f && colour.g == 0.0f && colour.b == 0.0f)
        colour = kDefaultComponentColour;
    ViewReceiver r(output, colour, colour, colour);
    generate_component(r, component, z);
    if (apercu) add_preview_dimensions(output, z, component.Length, max_radius(component));
    z += component.Length;
}

ViewMesh Dessiner_Composant(const Holder& component, ViewColour colour, bool apercu, bool collision) {
    ViewMesh output;
    double z = 0.0;
    Dessiner_Composant(output, component, z, colour, apercu, collision);
    return output;
}

ViewMesh Dessiner_Assemblage(Bibliotheque_Outils& lib, const Tool& assembly, const ToolColours& couleurs,
                             bool collision) {
    ViewMesh output;
    const ViewColour H = couleurs.holder;
    const std::size_t n = assembly.Composants.size();
    double z = -components_offset(lib, assembly);
    for (std::size_t i = 1; i <= n; ++i) {
        const Holder* h = element(lib.Holders, assembly.Composants[i - 1]);
        if (!h) continue;
        const ViewColour c{H.r, static_cast<float>(H.g * static_cast<double>(i) / static_cast<double>(n)), H.b, H.a};
        Dessiner_Composant(output, *h, z, c, false, collision);
    }
    // The cutter's tip at its own offset, whatever the components' lengths add up to, so the
    // drawing agrees with the export mesh.
    if (Cutter* f = element(lib.Cutters, assembly.Cutter)) {
        z = -cutter_offset(lib, assembly);
        Dessiner_Fraise(output, *f, z, false, collision, couleurs);
    }
    return output;
}

void add_preview_dimensions(ViewMesh& output, double z_bas, double len, double radius, double longueur_2) {
    if (!(len > 0.0) || !std::isfinite(len) || !std::isfinite(z_bas) || !std::isfinite(radius)) return;
    const ViewColour noir{0.0f, 0.0f, 0.0f, 1.0f};
    const auto vertex = [&](double y, double z) {
        ViewVertex s;
        s.p = {0.0f, static_cast<float>(y), static_cast<float>(z)};
        s.n = {1.0f, 0.0f, 0.0f};
        s.c = noir;
        return s;
    };
    const auto line = [&](double y0, double z0, double y1, double z1) {
        output.lines.push_back(vertex(y0, z0));
        output.lines.push_back(vertex(y1, z1));
    };
    // Arrow head with its point at (y, z), `h` long towards `sens` (+1 up, −1 down), facing +X.
    const auto fleche = [&](double y, double z, double h, double sens) {
        const ViewVertex p = vertex(y, z), g = vertex(y - 2.0, z + sens * h), d = vertex(y + 2.0, z + sens * h);
        // Counter-clockwise seen from +X: (0, dy1, dz1) × (0, dy2, dz2) has X = dy1·dz2 − dz1·dy2.
        output.triangles.push_back(p);
        output.triangles.push_back(sens > 0.0 ? d : g);
        output.triangles.push_back(sens > 0.0 ? g : d);
    };
    const auto cote = [&](double y, double z0, double z1, double h) {
        line(y, z0, y, z1);
        fleche(y, z0, h, 1.0);
        fleche(y, z1, h, -1.0);
    };
    const double z_haut = z_bas + len;
    line(0.0, z_bas, radius + 20.0, z_bas);
    line(0.0, z_haut, radius + 20.0, z_haut);
    cote(radius + 15.0, z_bas, z_haut, 8.0);
    if (longueur_2 > 0.0 && std::isfinite(longueur_2)) cote(radius + 5.0, z_bas, z_bas + longueur_2, 4.0);
}

Maillage Mailler_Fraise(Cutter& cutter_element) {
    MeshReceiver r;
    generate_cutter(r, cutter_element, 0.0);
    return r.result();
}

Maillage Mailler_Composant(const Holder& component) {
    MeshReceiver r;
    generate_component(r, component, 0.0);
    return r.result();
}

Maillage Mailler_Assemblage(Bibliotheque_Outils& lib, const Tool& assembly) {
    MeshReceiver r;
    if (Cutter* f = element(lib.Cutters, assembly.Cutter)) generate_cutter(r, *f, 0.0);
    // The first component sits where the cutter comes out of the holder chain.
    double z = cutter_offset(lib, assembly) - components_offset(lib, assembly);
    for (const std::int16_t i : assembly.Composants) {
        const Holder* h = element(lib.Holders, i);
        if (!h) continue;
        generate_component(r, *h, z);
        z += h->Length;
    }
    return r.result();
}

bool Exporter_STL_Outil(Context& app, std::string_view path, Bibliotheque_Outils& lib, Cutter* cutter_element,
                        const Holder* component, const Tool* assembly) {
    bool written = false;
    if (cutter_element) written = SauverSTL(app, path, Mailler_Fraise(*cutter_element)) || written;
    if (component) written = SauverSTL(app, path, Mailler_Composant(*component)) || written;
    if (assembly) written = SauverSTL(app, path, Mailler_Assemblage(lib, *assembly)) || written;
    return written;
}

bool Exporter_STL_Outil(Context& app, std::string_view path, Bibliotheque_Outils& lib) {
    Cutter* cutter_element = element(lib.Cutters, lib.Cutter_Courant);
    const Holder* component = element(lib.Holders, lib.Holder_Courant);
    const Tool* assembly = element(lib.Tools, lib.Tool_Courant);
    return Exporter_STL_Outil(app, path, lib, cutter_element, component, assembly);
}

}  // namespace kestrel
