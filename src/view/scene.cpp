#include "view/scene.h"

#include <algorithm>
#include <cmath>

#include "simulation/simulation_state.h"
#include "machine/kinematics.h"
#include "view/camera.h"
#include "view/quadrics.h"

namespace kestrel {

namespace {

Vecteur3D oppose(const Vecteur3D& v) { return {-v.X, -v.Y, -v.Z}; }

double fini(double v) { return std::isfinite(v) ? v : 0.0; }

Couleur_Vue couleur_solide(const CouleurRVB& c, bool rouge, float alpha) {
    if (rouge) return {1.0f, 0.0f, 0.0f, alpha};
    return {c.R, c.G, c.B, alpha};
}

bool a_maillage(const Element_Machine& e) { return e.Maillage.NbFacettes > 0; }

// Elements hanging on the side chain of an element without a mesh are not drawn either (nor the
// jaws of a chuck without one).
void masquer_chaines_vides(const Definition_Machine& m, std::vector<bool>& dessines) {
    const int dernier = static_cast<int>(m.Elements.size()) - 1;
    for (int i = 0; i <= dernier; ++i) {
        const Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
        if (a_maillage(e) || e.ElementAssocie < 1 || e.ElementAssocie > dernier) continue;
        if (e.Type_axe == kAxeMandrin) {
            for (int j = e.ElementAssocie; j <= dernier; ++j) dessines[static_cast<std::size_t>(j)] = false;
            continue;
        }
        // At most one pass over the elements, so a chain that loops ends.
        int j = e.ElementAssocie;
        for (int pas = 0; pas <= dernier && j >= 1 && j <= dernier; ++pas) {
            dessines[static_cast<std::size_t>(j)] = false;
            j = m.Elements[static_cast<std::size_t>(j)].ElementAssocie;
        }
    }
}

}  // namespace

Matrice4x4 Matrice_Fixe(const Definition_Machine& machine) {
    Matrice4x4 M = Matrice4x4::identite();
    const int dernier = static_cast<int>(machine.Elements.size()) - 1;
    const int fixe = std::min<int>(machine.Element_Fixe, dernier);
    for (int n = fixe; n >= 1; --n) {
        const Element_Machine& e = machine.Elements[static_cast<std::size_t>(n)];
        switch (e.Type_axe) {
        case kAxeRotation:
        case kAxeRotationRollOver:
        case kAxeRotationModulo:
            M = multiply(M, Matrice_Rotation(-fini(e.Valeur), e.Vecteur));
            M = multiply(M, Matrice_Translation(oppose(e.Origine)));
            break;
        case kAxeTranslation:
            M = multiply(M, Matrice_Translation(oppose(e.Origine) + fini(e.Valeur) * oppose(e.Vecteur)));
            break;
        default: break;
        }
    }
    return M;
}

float Alpha_Solide(int transparence, float alpha_global) {
    return transparence != 0 ? static_cast<float>(100 - transparence) / 100.0f : alpha_global;
}

void Planifier_Scene(const SimulationState& app, const Etat_Vue& vue, Plan_Scene& plan) {
    const Definition_Machine& m = app.machine;
    plan.solides.clear();
    plan.maillages.clear();
    plan.fixe = Matrice_Fixe(m);
    plan.grille = vue.Voir_Repere;
    plan.parcours = app.programme.Voir_Parcours;
    plan.outil_courant = m.Outil_Courant;
    plan.outil_rouge = app.collision.Outil_Rouge;

    const int mode = vue.Mode_Rendu;
    const auto ajouter = [&](const Element_Machine& e, int maillage, int nom, const Matrice4x4& placement,
                             bool rouge, bool filaire) {
        Appel_Solide a;
        a.solide = &e;
        a.maillage = maillage;
        a.nom = nom;
        a.modele = multiply(plan.fixe, placement);
        a.couleur = couleur_solide(e.Couleur, rouge, Alpha_Solide(e.Transparence, vue.Alpha_Global));
        a.contours_seuls = filaire || mode == kRenduFilaire;
        a.contours_noirs = !a.contours_seuls && mode == kRenduContours;
        plan.solides.push_back(a);
    };

    thread_local std::vector<bool> places;
    Elements_Places(m, places);
    masquer_chaines_vides(m, places);
    for (std::size_t i = 0; i < m.Elements.size(); ++i) {
        const Element_Machine& e = m.Elements[i];
        if (!places[i] || !a_maillage(e) || e.Visible == 0) continue;
        const bool rouge = i < app.collision.Element_Rouge.size() && app.collision.Element_Rouge[i];
        ajouter(e, e.Numero, e.Numero, e.Placement, rouge, e.Filaire != 0);
    }

    // The magazine and the tools at their places (the mounted one is in the spindle).
    if (m.PositionMagasin > 0) {
        if (a_maillage(m.Magasin) && m.Magasin.Visible != 0)
            ajouter(m.Magasin, kMaillageMagasin, kMaillageMagasin, m.Magasin.Placement, false, m.Magasin.Filaire != 0);
        const int n = std::min<int>(m.NB_outil, static_cast<int>(m.Emplacements_Magasin.size()) - 1);
        for (int t = 1; t <= n; ++t) {
            if (t == m.Outil_Courant) continue;
            Appel_Maillage a;
            a.maillage = a.nom = kMaillagesOutils + t;
            a.modele = multiply(multiply(plan.fixe, m.Magasin.Placement),
                                Matrice_Translation(m.Emplacements_Magasin[static_cast<std::size_t>(t)]));
            plan.maillages.push_back(a);
        }
    }

    // The mounted tool, its tip at the driven point, its axis along the spindle.
    if (m.Outil_Courant != 0 && Indice_Element_Pilote(m) >= 0) {
        Appel_Maillage a;
        a.maillage = kMaillageOutilCourant;
        a.nom = kMaillagesOutils + m.Outil_Courant;
        a.modele = multiply(plan.fixe, app.cinematique.Placement_Outil);
        plan.maillages.push_back(a);
    }

    const Piece& p = app.piece;
    if (vue.Piece_Visible && p.Piece_Chargee && a_maillage(p))
        ajouter(p, kNumeroPiece, kNumeroPiece, p.Placement, app.collision.Piece_Rouge, app.reglages_machine.Filaire_Piece != 0);
}

void Construire_Grille(const SimulationState& app, Maillage_Vue& grille) {
    grille.vider();
    const double P = app.reglages_machine.PasGrille;
    const int gx = app.reglages_machine.GrilleX, gy = app.reglages_machine.GrilleY;
    if (P <= 0.0) return;
    const Couleur_Vue noir{0.0f, 0.0f, 0.0f, 1.0f};
    const auto segment = [&](double x0, double y0, double x1, double y1) {
        Sommet_Vue a, b;
        a.p = {static_cast<float>(x0), static_cast<float>(y0), 0.0f};
        b.p = {static_cast<float>(x1), static_cast<float>(y1), 0.0f};
        a.n = b.n = {0.0f, 0.0f, 1.0f};
        a.c = b.c = noir;
        grille.lignes.push_back(a);
        grille.lignes.push_back(b);
    };
    for (int k = -gx; k <= gx; k += 10) segment(k * P, -gy * P, k * P, gy * P);
    for (int k = -gy; k <= gy; k += 10) segment(-gx * P, k * P, gx * P, k * P);

    // The workpiece axes marker at the workpiece origin, turned with it.
    Ajouter_Marqueur_Axes(grille, Placement_Piece(app.piece), P);
}

namespace {

void ligne(Maillage_Vue& m, const Vecteur3D& a, const Vecteur3D& b, Couleur_Vue c) {
    Sommet_Vue s0, s1;
    s0.p = {static_cast<float>(a.X), static_cast<float>(a.Y), static_cast<float>(a.Z)};
    s1.p = {static_cast<float>(b.X), static_cast<float>(b.Y), static_cast<float>(b.Z)};
    s0.n = s1.n = {0.0f, 0.0f, 1.0f};
    s0.c = s1.c = c;
    m.lignes.push_back(s0);
    m.lignes.push_back(s1);
}

// The root box of the workpiece in red, moved by the workpiece origin (its angle is not applied),
// and an arrow on each face: green for the selected face, red for the others.
void boite_et_fleches(const SimulationState& app, Marqueurs_Scene& mq) {
    const Piece& p = app.piece;
    if (p.Boites.empty()) return;
    const Boite_Decomposition& b = p.Boites[0];
    const Vecteur3D c = b.Centre + p.Origine_Piece;
    const double h[3] = {b.DemiTailles[0], b.DemiTailles[1], b.DemiTailles[2]};
    const Couleur_Vue rouge{0.8f, 0.0f, 0.0f, 1.0f};
    const Couleur_Vue vert{0.0f, 0.8f, 0.0f, 1.0f};
    const auto coin = [&](int i) {
        return Vecteur3D{c.X + ((i & 1) ? h[0] : -h[0]), c.Y + ((i & 2) ? h[1] : -h[1]), c.Z + ((i & 4) ? h[2] : -h[2])};
    };
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if (!(i & bit)) ligne(mq.monde, coin(i), coin(i | bit), {1.0f, 0.0f, 0.0f, 1.0f});

    const double P = app.reglages_machine.PasGrille > 0 ? app.reglages_machine.PasGrille : 10.0;
    const int piles = std::clamp(static_cast<int>(P), 1, 64);
    struct Orientation {
        Vecteur3D decalage;
        double angle;
        Vecteur3D axe;
    };
    const Orientation faces[7] = {
        {},
        {{h[0], 0, 0}, 90.0, {0, 1, 0}},  {{-h[0], 0, 0}, 90.0, {0, -1, 0}},
        {{0, h[1], 0}, 90.0, {-1, 0, 0}}, {{0, -h[1], 0}, 90.0, {1, 0, 0}},
        {{0, 0, h[2]}, 0.0, {0, 0, 1}},   {{0, 0, -h[2]}, 180.0, {1, 0, 0}},
    };
    for (int f = 1; f <= 6; ++f) {
        const Couleur_Vue couleur = f == p.Face_Selectionnee ? vert : rouge;
        Matrice4x4 M = Matrice_Translation(c + faces[f].decalage);
        M = multiply(M, Matrice_Rotation(faces[f].angle, faces[f].axe));
        Maillage_Vue& m = mq.fleches[static_cast<std::size_t>(f)];
        Ajouter_Cylindre(m, M, couleur, 0.3 * P, 0.3 * P, 3.0 * P, 16, piles);
        const Matrice4x4 bout = multiply(M, Matrice_Translation({0, 0, 3.0 * P}));
        Ajouter_Disque(m, bout, couleur, 0.0, 0.6 * P, 16, 1, Orientation_Quadrique::Interieure);
        Ajouter_Cone(m, bout, couleur, 0.6 * P, 3.0 * P, 16, piles);
    }
}

}  // namespace

void Construire_Marqueurs(const SimulationState& app, const Etat_Vue& vue, Marqueurs_Scene& mq) {
    mq.camera.vider();
    mq.vue.vider();
    mq.monde.vider();
    for (Maillage_Vue& f : mq.fleches) f.vider();
    const Etat_Vue& v = vue;
    const double zoom = v.Zoom;

    if (Marqueur_Rotation_Visible(v)) Ajouter_Marqueur_Rotation(mq.camera, zoom);

    if (v.Zoom_Fenetre == Fenetre_Zoom::Premier_Coin) {
        const auto& k = v.Rectangle.Coins;
        const Couleur_Vue noir{0, 0, 0, 1};
        for (std::size_t i = 0; i < 4; ++i) ligne(mq.vue, k[i], k[(i + 1) % 4], noir);
        ligne(mq.vue, k[0], k[2], {0.0f, 0.7f, 0.0f, 1.0f});
        ligne(mq.vue, k[1], k[3], {0.0f, 0.0f, 0.7f, 1.0f});
    }

    if (zoom > 0.0 && v.Point_Monde_Valide && !Glissement_En_Cours(v))
        Ajouter_Sphere(mq.monde, Matrice_Translation(v.Point_Monde), {0.7f, 0.0f, 0.0f, 1.0f}, 0.15 / zoom, 16, 16);

    // The program origin marker, turned with the program frame.
    const Repere_Programme& o = app.programme.Origine_Programme;
    Maillage_Vue origine;
    Ajouter_Marqueur_Origine(origine, zoom);
    const Matrice4x4& M = o.F;
    for (Sommet_Vue& s : origine.triangles) {
        const Vecteur3D q = apply(M, {s.p[0], s.p[1], s.p[2]});
        s.p = {static_cast<float>(q.X), static_cast<float>(q.Y), static_cast<float>(q.Z)};
        mq.monde.triangles.push_back(s);
    }

    const Mesure_Piece& mesure = app.piece.Mesure;
    if (mesure.Mesure_Visible) ligne(mq.monde, mesure.Point_Mesure_1, mesure.Point_Mesure_2, {1.0f, 0.35f, 0.1f, 1.0f});

    if (app.piece.Face_Selectionnee != kFaceAucune && app.piece.Piece_Chargee) boite_et_fleches(app, mq);
}

}  // namespace kestrel
