#include "view/camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "simulation/simulation_state.h"
#include "base/catalogue.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "machine/machine_file.h"

namespace kestrel {
namespace {

constexpr double kPasRotationSouris = 0.005;  // degrees per pixel of cursor coordinate

bool fini(const Matrice4x4& a) {
    return std::all_of(a.m.begin(), a.m.end(), [](double v) { return std::isfinite(v); });
}

bool fini(const Vecteur3D& p) { return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z); }

// The inverse by Gauss-Jordan elimination with partial pivoting; false for a singular matrix.
bool inverser(const Matrice4x4& a, Matrice4x4& resultat) {
    if (!fini(a)) return false;
    // Row-major working copy [row][col] beside the identity.
    double g[4][8] = {};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) g[r][c] = a.m[static_cast<std::size_t>(c * 4 + r)];
        g[r][4 + r] = 1.0;
    }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::abs(g[r][c]) > std::abs(g[pivot][c])) pivot = r;
        if (g[pivot][c] == 0.0) return false;
        if (pivot != c) std::swap(g[pivot], g[c]);
        const double inv = 1.0 / g[c][c];
        for (double& v : g[c]) v *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c || g[r][c] == 0.0) continue;
            const double k = g[r][c];
            for (int j = 0; j < 8; ++j) g[r][j] -= k * g[c][j];
        }
    }
    Matrice4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c) r.m[static_cast<std::size_t>(c * 4 + row)] = g[row][4 + c];
    if (!fini(r)) return false;
    resultat = r;
    return true;
}

// a × (x, y, z, w) for a column vector.
std::array<double, 4> transformer(const Matrice4x4& a, const std::array<double, 4>& v) {
    std::array<double, 4> r{};
    for (int row = 0; row < 4; ++row) {
        double s = 0.0;
        for (int k = 0; k < 4; ++k) s += a.m[static_cast<std::size_t>(k * 4 + row)] * v[static_cast<std::size_t>(k)];
        r[static_cast<std::size_t>(row)] = s;
    }
    return r;
}

float fini_ou_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// The point under the cursor: Point_Vue, Point_Monde (and the measuring step on a click) take it
// when something was picked and it is not the background; the status bar shows it either way.
void lire_point_curseur(SimulationState& app, Etat_Vue& vue, GlViewPort& port, int x, int y, bool mesurer, Reponse_Souris& reponse) {
    const Cadre_Vue& cadre = vue.Matrices.Cadre;
    // The pixel under the cursor, its row counted from the bottom.
    const int ligne = std::clamp(cadre.hauteur - 1 - y, 0, std::max(cadre.hauteur - 1, 0));
    const Point_Curseur p = Deprojeter_Curseur(vue.Matrices, x, y, port.depth_at(x, ligne));
    if (!p.valide) return;
    const bool pointe = vue.Objet_Pointe >= 0;
    if (pointe && length(p.Vue) < kDistancePointMaxi) vue.Point_Vue = p.Vue;
    if (pointe && length(p.Monde) < kDistancePointMaxi) {
        vue.Point_Monde = p.Monde;
        vue.Point_Monde_Valide = true;
        // The measure marks a point with its pick name, so that the workpiece is kObjetPiece.
        if (mesurer && app.piece.Mesure.Mode_Alignement) Mesurer_Point(app.piece, p.Monde, vue.Objet_Pointe + 1);
    }
    reponse.Statut_Coordonnees = Texte_Coordonnees_Point(app, p.Monde);
    reponse.Statut_Element = Texte_Element_Pointe(app, vue.Objet_Pointe);
}

// Unprojects the corners of the zoom rectangle for drawing and takes the zoom factor it gives.
void mettre_a_jour_rectangle(Etat_Vue& vue) {
    Rectangle_Zoom& r = vue.Rectangle;
    const Matrices_Vue& m = vue.Matrices;
    for (std::size_t i = 0; i < 4; ++i)
        Deprojeter(r.X[i], m.Cadre.hauteur - r.Y[i], kProfondeurRectangle, m.Vue, m.Projection, m.Cadre, r.Coins[i]);
    const int M = std::abs(r.X[2] - r.X[0]);
    const int N = std::abs(r.Y[2] - r.Y[0]);
    if (const auto f = Facteur_Rectangle_Zoom(M, N, m.Cadre.largeur, m.Cadre.hauteur)) r.Facteur = *f;
}

// The second click of the zoom window: the rectangle's centre C goes where the window's centre S
// is, then the zoom grows by the factor.
void terminer_fenetre_zoom(Etat_Vue& vue) {
    const Matrices_Vue& m = vue.Matrices;
    const Rectangle_Zoom& r = vue.Rectangle;
    const Vecteur3D C = midpoint(r.Coins[0], r.Coins[2]);
    Vecteur3D S;
    if (Deprojeter(m.Cadre.largeur / 2.0, m.Cadre.hauteur - m.Cadre.hauteur / 2.0, kProfondeurRectangle, m.Vue,
                   m.Projection, m.Cadre, S)) {
        const Vecteur3D d = C - S;
        if (fini(d)) {
            vue.PosX -= static_cast<float>(d.X);
            vue.PosY -= static_cast<float>(d.Y);
            vue.PosZ -= static_cast<float>(d.Z);
        }
    }
    const float zoom = vue.Zoom + static_cast<float>(r.Facteur) * vue.Zoom;
    if (std::isfinite(zoom) && zoom > 0.0f) vue.Zoom = zoom;
    vue.Zoom_Fenetre = Fenetre_Zoom::Inactive;
}

}  // namespace

// ---- Matrices -------------------------------------------------------------------------------

Matrice4x4 Matrice_Ortho(double gauche, double droite, double bas, double haut, double proche, double loin) {
    Matrice4x4 r = Matrice4x4::identite();
    r.m[0] = 2.0 / (droite - gauche);
    r.m[5] = 2.0 / (haut - bas);
    r.m[10] = -2.0 / (loin - proche);
    r.m[12] = -(droite + gauche) / (droite - gauche);
    r.m[13] = -(haut + bas) / (haut - bas);
    r.m[14] = -(loin + proche) / (loin - proche);
    return r;
}

Matrice4x4 Matrice_Regard(const Vecteur3D& oeil, const Vecteur3D& centre, const Vecteur3D& haut) {
    const Vecteur3D f = normalise(centre - oeil);
    const Vecteur3D s = normalise(cross(f, haut));
    const Vecteur3D u = cross(s, f);
    Matrice4x4 r = Matrice4x4::identite();
    // Rows s, u, −f.
    r.m[0] = s.X;
    r.m[4] = s.Y;
    r.m[8] = s.Z;
    r.m[1] = u.X;
    r.m[5] = u.Y;
    r.m[9] = u.Z;
    r.m[2] = -f.X;
    r.m[6] = -f.Y;
    r.m[10] = -f.Z;
    return multiply(r, Matrice_Translation({-oeil.X, -oeil.Y, -oeil.Z}));
}

Matrice4x4 Matrice_Projection(int largeur, int hauteur) {
    const double w = largeur > 0 ? largeur : 1;
    const double h = hauteur > 0 ? hauteur : 1;
    const double k = kDemiCoteVue;
    if (w < h) return Matrice_Ortho(-k, k, -k * h / w, k * h / w, -kProfondeurVue, kProfondeurVue);
    return Matrice_Ortho(-k * w / h, k * w / h, -k, k, -kProfondeurVue, kProfondeurVue);
}

Matrice4x4 Matrice_Camera(const Etat_Vue& vue) {
    const double zoom = vue.Zoom;
    Matrice4x4 m = Matrice_Regard({0.0, 0.0, 1.0}, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0});
    m = multiply(m, Matrice_Echelle(zoom, zoom, zoom));
    m = multiply(m, Matrice_Rotation(vue.Xm, {1.0, 0.0, 0.0}));
    m = multiply(m, Matrice_Rotation(vue.Ym, {0.0, 1.0, 0.0}));
    return multiply(m, Matrice_Rotation(vue.Zm, {0.0, 0.0, 1.0}));
}

Matrice4x4 Matrice_Vue(const Etat_Vue& vue) {
    return multiply(Matrice_Camera(vue), Matrice_Translation({vue.PosX, vue.PosY, vue.PosZ}));
}

Matrice4x4 Matrice_Selection(double x, double y, double largeur, double hauteur, const Cadre_Vue& cadre) {
    if (!(largeur > 0.0) || !(hauteur > 0.0)) return Matrice4x4::identite();
    const Vecteur3D t{(cadre.largeur - 2.0 * (x - cadre.x)) / largeur, (cadre.hauteur - 2.0 * (y - cadre.y)) / hauteur,
                      0.0};
    return multiply(Matrice_Translation(t), Matrice_Echelle(cadre.largeur / largeur, cadre.hauteur / hauteur, 1.0));
}

bool Projeter(const Vecteur3D& point, const Matrice4x4& modelview, const Matrice4x4& projection,
              const Cadre_Vue& cadre, Vecteur3D& fenetre) {
    const auto v = transformer(projection, transformer(modelview, {point.X, point.Y, point.Z, 1.0}));
    if (v[3] == 0.0) return false;
    const double x = v[0] / v[3], y = v[1] / v[3], z = v[2] / v[3];
    const Vecteur3D r{cadre.x + cadre.largeur * (x + 1.0) / 2.0, cadre.y + cadre.hauteur * (y + 1.0) / 2.0,
                      (z + 1.0) / 2.0};
    if (!fini(r)) return false;
    fenetre = r;
    return true;
}

bool Deprojeter(double x, double y, double profondeur, const Matrice4x4& modelview, const Matrice4x4& projection,
                const Cadre_Vue& cadre, Vecteur3D& point) {
    if (cadre.largeur <= 0 || cadre.hauteur <= 0) return false;
    Matrice4x4 inverse;
    if (!inverser(multiply(projection, modelview), inverse)) return false;
    const std::array<double, 4> ndc{(x - cadre.x) * 2.0 / cadre.largeur - 1.0, (y - cadre.y) * 2.0 / cadre.hauteur - 1.0,
                                    2.0 * profondeur - 1.0, 1.0};
    const auto v = transformer(inverse, ndc);
    if (v[3] == 0.0) return false;
    const Vecteur3D r{v[0] / v[3], v[1] / v[3], v[2] / v[3]};
    if (!fini(r)) return false;
    point = r;
    return true;
}

// ---- View commands --------------------------------------------------------------------------

std::string_view Titre_Vue_Standard(Vue_Standard v) {
    switch (v) {
        case Vue_Standard::X_Plus: return "Vue X+";
        case Vue_Standard::Y_Plus: return "Vue Y+";
        case Vue_Standard::Z_Plus: return "Vue Z+";
        case Vue_Standard::X_Moins: return "Vue X-";
        case Vue_Standard::Y_Moins: return "Vue Y-";
        case Vue_Standard::Z_Moins: return "Vue Z-";
    }
    return {};
}

Angles_Vue Angles_Vue_Standard(Vue_Standard v) {
    switch (v) {
        case Vue_Standard::X_Plus: return {0.0f, 90.0f, 0.0f};
        case Vue_Standard::Y_Plus: return {0.0f, 90.0f, -90.0f};
        case Vue_Standard::Z_Plus: return {0.0f, 0.0f, 0.0f};
        case Vue_Standard::X_Moins: return {180.0f, 90.0f, 0.0f};
        case Vue_Standard::Y_Moins: return {180.0f, 90.0f, -90.0f};
        case Vue_Standard::Z_Moins: return {0.0f, 180.0f, 0.0f};
    }
    return {};
}

void Appliquer_Vue_Standard(Etat_Vue& vue, Vue_Standard v) {
    const Angles_Vue a = Angles_Vue_Standard(v);
    vue.Xm = a.Xm;
    vue.Ym = a.Ym;
    vue.Zm = a.Zm;
}

std::string_view Suffixe_Vue(Vue_Memorisee v) {
    switch (v) {
        case Vue_Memorisee::Base: return "_base";
        case Vue_Memorisee::Auxiliaire: return "_Auxiliaire";
        case Vue_Memorisee::Derniere: return "_Last";
    }
    return "_base";
}

Vue_Machine Vue_Courante(const Etat_Vue& vue) {
    return Vue_Machine{vue.Xm, vue.Ym, vue.Zm, vue.Zoom, vue.PosX, vue.PosY, vue.PosZ};
}

void Appliquer_Vue(Etat_Vue& vue, const Vue_Machine& v) {
    vue.Xm = fini_ou_zero(v.Xm);
    vue.Ym = fini_ou_zero(v.Ym);
    vue.Zm = fini_ou_zero(v.Zm);
    if (std::isfinite(v.Zoom) && v.Zoom > 0.0f) vue.Zoom = v.Zoom;
    vue.PosX = fini_ou_zero(v.PosX);
    vue.PosY = fini_ou_zero(v.PosY);
    vue.PosZ = fini_ou_zero(v.PosZ);
}

void Rappeler_Vue(SimulationState& app, Etat_Vue& vue, Vue_Memorisee v) {
    Appliquer_Vue(vue, Lire_Vue_Machine(app.fichier_machine, Suffixe_Vue(v)));
}

bool Ecrire_Vue(SimulationState& app, Etat_Vue& vue, Vue_Memorisee v) {
    const Vue_Machine courante = Vue_Courante(vue);
    switch (v) {
        case Vue_Memorisee::Base: app.reglages_machine.Vue_Base = courante; break;
        case Vue_Memorisee::Auxiliaire: app.reglages_machine.Vue_Auxiliaire = courante; break;
        case Vue_Memorisee::Derniere: app.reglages_machine.Vue_Last = courante; break;
    }
    if (app.fichier_machine.empty()) return false;
    return Ecrire_Vue_Machine(app.fichier_machine, Suffixe_Vue(v), courante);
}

bool Mise_A_Jour_Info_Vue(SimulationState& app, Etat_Vue& vue, Vue_Memorisee v) {
    Info_Vue(app, vue);
    return Ecrire_Vue(app, vue, v);
}

void Info_Vue(SimulationState& app, Etat_Vue& vue) {
    const Etat_Vue& v = vue;
    const int normal = static_cast<int>(TypeJournal::Normal);
    auto ligne = [&](int numero, float valeur) {
        Ecrire_Journal(app, MyLoadResString(app, numero) + format_general(valeur, 7), normal);
    };
    Effacer_Journal(app);
    Ecrire_Journal(app, MyLoadResString(app, 3001), static_cast<int>(TypeJournal::Neutre));
    Ecrire_Journal(app, MyLoadResString(app, 3002), normal);
    ligne(3003, v.Zoom);
    ligne(3004, v.Xm);
    ligne(3005, v.Ym);
    ligne(3006, v.Zm);
    ligne(3007, v.PosX);
    ligne(3008, v.PosY);
    ligne(3018, v.PosZ);
}

void Raz_Position_Vue(Etat_Vue& vue) { vue.PosX = vue.PosY = vue.PosZ = 0.0f; }

void Centrer_Point(Etat_Vue& vue) {
    vue.PosX = static_cast<float>(-vue.Point_Vue.X);
    vue.PosY = static_cast<float>(-vue.Point_Vue.Y);
    vue.PosZ = static_cast<float>(-vue.Point_Vue.Z);
}

void Basculer_Point_Rotation(Etat_Vue& vue) { vue.Point_Rotation_Visible = !vue.Point_Rotation_Visible; }

bool Glissement_En_Cours(const Etat_Vue& vue) { return vue.Glisser_Vue || vue.Glisser_Face || vue.Glisser_Shift; }

bool Marqueur_Rotation_Visible(const Etat_Vue& vue) {
    return vue.Glisser_Shift || (vue.Point_Rotation_Visible && !Glissement_En_Cours(vue));
}

// ---- Picking --------------------------------------------------------------------------------

Resultat_Selection Decoder_Selection(const SimulationState& app, std::span<const Enregistrement_Selection> hits) {
    Resultat_Selection r;
    const Enregistrement_Selection* proche = nullptr;
    for (const Enregistrement_Selection& h : hits)
        if (!h.Noms.empty() && (proche == nullptr || h.Z_Min < proche->Z_Min)) proche = &h;
    if (proche == nullptr) return r;
    r.Objet_Pointe = static_cast<std::int32_t>(static_cast<std::int64_t>(proche->Noms.front()) - 1);
    if (r.Objet_Pointe >= kObjetPointeFleche && r.Objet_Pointe < kObjetPointeFleche + 6)
        r.Face_Selectionnee = r.Objet_Pointe - (kObjetPointeFleche - 1);
    else
        r.Info_Bulle = MyLoadResString(app, 1511) + std::to_string(r.Objet_Pointe);
    return r;
}

// ---- Status bar -----------------------------------------------------------------------------

std::string Texte_Coordonnees_Point(const SimulationState& app, const Vecteur3D& monde) {
    const std::string& masque = app.reglages.Format_Nombre;
    return "Coord Point X " + format_masque(monde.X, masque) + " Y " + format_masque(monde.Y, masque) + " Z " +
           format_masque(monde.Z, masque);
}

std::string Texte_Element_Pointe(const SimulationState& app, std::int32_t objet) {
    std::string texte = "Element (" + std::to_string(objet) + ") ";
    if (objet == kObjetPointePiece)
        texte += app.piece.Nom;
    else if (objet >= 0 && objet < kObjetPointePiece && static_cast<std::size_t>(objet) < app.machine.Elements.size())
        texte += app.machine.Elements[static_cast<std::size_t>(objet)].Nom;
    return texte;
}

// ---- Mouse ----------------------------------------------------------------------------------

Point_Curseur Deprojeter_Curseur(const Matrices_Vue& matrices, int x, int y, double profondeur) {
    Point_Curseur p;
    const double wy = static_cast<double>(matrices.Cadre.hauteur) - y;
    p.valide = Deprojeter(x, wy, profondeur, matrices.Vue, matrices.Projection, matrices.Cadre, p.Vue) &&
               Deprojeter(x, wy, profondeur, matrices.Monde, matrices.Projection, matrices.Cadre, p.Monde);
    return p;
}

std::optional<double> Facteur_Rectangle_Zoom(int M, int N, int O, int P) {
    if (M <= 0 || O <= 0) return std::nullopt;
    const double m = M, n = N, o = O, p = P;
    if (std::abs(n / m - p / o) < 0.2) return std::hypot(o, p) / std::hypot(m, n);
    if (M > N) return o / m;
    return p / n;
}

void Armer_Fenetre_Zoom(Etat_Vue& vue) { vue.Zoom_Fenetre = Fenetre_Zoom::Armee; }

Resultat_Selection Selection_Objet(SimulationState& app, Etat_Vue& vue, GlViewPort& port, int x, int y) {
    const std::vector<Enregistrement_Selection> hits = port.pick(x, y);
    Resultat_Selection r = Decoder_Selection(app, hits);
    vue.Objet_Pointe = r.Objet_Pointe;
    if (r.Face_Selectionnee != kFaceAucune) app.piece.Face_Selectionnee = r.Face_Selectionnee;
    return r;
}

Reponse_Souris Bouton_Enfonce(SimulationState& app, Etat_Vue& vue, GlViewPort& port, int bouton, bool shift, int x, int y) {
    Reponse_Souris reponse;
    vue.Souris_X = x;
    vue.Souris_Y = y;

    // The second corner of the zoom window: zoom on the rectangle.
    if (bouton == kBoutonGauche && vue.Zoom_Fenetre == Fenetre_Zoom::Premier_Coin) {
        terminer_fenetre_zoom(vue);
        reponse.Relacher_Bouton_Zoom = true;
        port.draw_now();
        return reponse;
    }
    // The first corner: the rectangle starts as a point.
    if (bouton == kBoutonGauche && vue.Zoom_Fenetre == Fenetre_Zoom::Armee) {
        vue.Rectangle.X.fill(x);
        vue.Rectangle.Y.fill(y);
        vue.Rectangle.Facteur = 0.0;
        mettre_a_jour_rectangle(vue);
        vue.Zoom_Fenetre = Fenetre_Zoom::Premier_Coin;
        return reponse;
    }
    if (shift) {
        vue.Glisser_Shift = true;
        return reponse;
    }
    if (bouton != kBoutonGauche) return reponse;

    // Pick, read the point under the cursor, and grab it.
    reponse.Info_Bulle = Selection_Objet(app, vue, port, x, y).Info_Bulle;
    lire_point_curseur(app, vue, port, x, y, true, reponse);
    vue.Point_Saisie = vue.Point_Vue;
    if (app.piece.Face_Selectionnee == kFaceAucune)
        vue.Glisser_Vue = true;
    else
        vue.Glisser_Face = true;
    return reponse;
}

Reponse_Souris Deplacement_Souris(SimulationState& app, Etat_Vue& vue, GlViewPort& port, int boutons, bool shift, int x, int y) {
    Reponse_Souris reponse;
    const int px = vue.Souris_X, py = vue.Souris_Y;
    bool change = false;

    // Pan: the grabbed point follows the cursor.
    if (vue.Glisser_Vue) {
        lire_point_curseur(app, vue, port, x, y, false, reponse);
        const Vecteur3D d = vue.Point_Saisie - vue.Point_Vue;
        vue.Point_Saisie = vue.Point_Vue;
        if (length(d) < kDeplacementVueMaxi) {
            vue.PosX -= static_cast<float>(d.X);
            vue.PosY -= static_cast<float>(d.Y);
            vue.PosZ -= static_cast<float>(d.Z);
        }
        change = true;
    }
    // Face drag: the workpiece follows the cursor along the face's axis.
    if (vue.Glisser_Face && app.piece.Face_Selectionnee != kFaceAucune) {
        lire_point_curseur(app, vue, port, x, y, false, reponse);
        const Vecteur3D d = vue.Point_Saisie - vue.Point_Vue;
        vue.Point_Saisie = vue.Point_Vue;
        if (Deplacer_Face(app.workpiece_environment(), app.piece, app.piece.Face_Selectionnee, d)) reponse.Origine_Piece_Modifiee = true;
        change = true;
    }
    // Zoom rectangle: the opposite corner follows the cursor.
    if (vue.Zoom_Fenetre == Fenetre_Zoom::Premier_Coin) {
        Rectangle_Zoom& r = vue.Rectangle;
        r.X[2] = x;
        r.Y[2] = y;
        r.X[1] = x;
        r.Y[1] = r.Y[0];
        r.X[3] = r.X[0];
        r.Y[3] = y;
        mettre_a_jour_rectangle(vue);
        change = true;
    }
    // Right button: zoom out when moving up, in otherwise.
    if (boutons == kBoutonDroit && !shift) {
        const float pas = app.reglages_machine.Facteur_zoom * vue.Zoom;
        vue.Zoom = y < py ? vue.Zoom - pas : vue.Zoom + pas;
        if (!(vue.Zoom >= kZoomMini)) vue.Zoom = kZoomMini;
        change = true;
    }
    // Shift with the left button: turn about X on a mostly horizontal move, else about Y. The step
    // is proportional to the cursor coordinate, not to the displacement.
    if (boutons == kBoutonGauche && shift) {
        if (std::abs(px - x) > std::abs(py - y)) {
            const float pas = static_cast<float>(kPasRotationSouris * x);
            vue.Xm = x > px ? vue.Xm + pas : vue.Xm - pas;
        } else {
            const float pas = static_cast<float>(kPasRotationSouris * y);
            vue.Ym = y > py ? vue.Ym - pas : vue.Ym + pas;
        }
        change = true;
    }
    // Shift with the right button: turn about Z.
    if (boutons == kBoutonDroit && shift) {
        const float pas = static_cast<float>(kPasRotationSouris * x);
        vue.Zm = x > px ? vue.Zm + pas : vue.Zm - pas;
        change = true;
    }
    if (boutons != kBoutonAucun) {
        vue.Souris_X = x;
        vue.Souris_Y = y;
    }
    if (!change) return reponse;

    // Draw the moved view; a pan or face drag grabs the point now under the cursor again.
    port.draw_now();
    if (vue.Glisser_Vue || (vue.Glisser_Face && app.piece.Face_Selectionnee != kFaceAucune)) {
        lire_point_curseur(app, vue, port, x, y, false, reponse);
        vue.Point_Saisie = vue.Point_Vue;
    }
    return reponse;
}

Reponse_Souris Bouton_Relache(SimulationState& app, Etat_Vue& vue, GlViewPort& port, int /*bouton*/, bool /*shift*/, int /*x*/, int /*y*/) {
    Reponse_Souris reponse;
    vue.Glisser_Vue = false;
    vue.Glisser_Face = false;
    vue.Glisser_Shift = false;
    // A face arrow let go: the program origin follows the workpiece with Mode_G59.
    if (app.piece.Face_Selectionnee != kFaceAucune) {
        if (app.programme.Mode_G59) Origine_Programme_Selon_Piece(app.piece, app.programme.Origine_Programme);
        app.piece.Face_Selectionnee = kFaceAucune;
        reponse.Origine_Piece_Modifiee = true;
    }
    port.draw_now();
    return reponse;
}

void Double_Clic(SimulationState& app, Etat_Vue& vue, GlViewPort& port) {
    Centrer_Point(vue);
    port.draw_now();
}

}  // namespace kestrel
