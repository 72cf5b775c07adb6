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
void lire_point_curseur(SimulationState& app, ViewState& vue, GlViewPort& port, int x, int y, bool mesurer, MouseResponse& reponse) {
    const ViewportRect& cadre = vue.matrices.viewport;
    // The pixel under the cursor, its row counted from the bottom.
    const int ligne = std::clamp(cadre.height - 1 - y, 0, std::max(cadre.height - 1, 0));
    const CursorPoint p = unproject_cursor(vue.matrices, x, y, port.depth_at(x, ligne));
    if (!p.valid) return;
    const bool pointe = vue.Objet_Pointe >= 0;
    if (pointe && length(p.view) < kMaxPointDistance) vue.Point_Vue = p.view;
    if (pointe && length(p.world) < kMaxPointDistance) {
        vue.Point_Monde = p.world;
        vue.world_point_valid = true;
        // The measure marks a point with its pick name, so that the workpiece is kWorkpieceObject.
        if (mesurer && app.workpiece.measure.Mode_Alignement) measure_point(app.workpiece, p.world, vue.Objet_Pointe + 1);
    }
    reponse.coordinates_status = point_coordinates_text(app, p.world);
    reponse.element_status = picked_element_text(app, vue.Objet_Pointe);
}

// Unprojects the corners of the zoom rectangle for drawing and takes the zoom factor it gives.
void mettre_a_jour_rectangle(ViewState& vue) {
    ZoomRectangle& r = vue.zoom_rectangle;
    const ViewMatrices& m = vue.matrices;
    for (std::size_t i = 0; i < 4; ++i)
        unproject_point(r.x[i], m.viewport.height - r.y[i], kZoomRectangleDepth, m.view, m.projection, m.viewport, r.corners[i]);
    const int M = std::abs(r.x[2] - r.x[0]);
    const int N = std::abs(r.y[2] - r.y[0]);
    if (const auto f = zoom_rectangle_factor(M, N, m.viewport.width, m.viewport.height)) r.factor = *f;
}

// The second click of the zoom window: the rectangle's centre C goes where the window's centre S
// is, then the zoom grows by the factor.
void terminer_fenetre_zoom(ViewState& vue) {
    const ViewMatrices& m = vue.matrices;
    const ZoomRectangle& r = vue.zoom_rectangle;
    const Vecteur3D C = midpoint(r.corners[0], r.corners[2]);
    Vecteur3D S;
    if (unproject_point(m.viewport.width / 2.0, m.viewport.height - m.viewport.height / 2.0, kZoomRectangleDepth, m.view,
                   m.projection, m.viewport, S)) {
        const Vecteur3D d = C - S;
        if (fini(d)) {
            vue.PosX -= static_cast<float>(d.X);
            vue.PosY -= static_cast<float>(d.Y);
            vue.PosZ -= static_cast<float>(d.Z);
        }
    }
    const float zoom = vue.Zoom + static_cast<float>(r.factor) * vue.Zoom;
    if (std::isfinite(zoom) && zoom > 0.0f) vue.Zoom = zoom;
    vue.zoom_window = Fenetre_Zoom::Inactive;
}

}  // namespace

// ---- Matrices -------------------------------------------------------------------------------

Matrice4x4 ortho_matrix(double gauche, double droite, double bas, double haut, double proche, double loin) {
    Matrice4x4 r = Matrice4x4::identity();
    r.m[0] = 2.0 / (droite - gauche);
    r.m[5] = 2.0 / (haut - bas);
    r.m[10] = -2.0 / (loin - proche);
    r.m[12] = -(droite + gauche) / (droite - gauche);
    r.m[13] = -(haut + bas) / (haut - bas);
    r.m[14] = -(loin + proche) / (loin - proche);
    return r;
}

Matrice4x4 look_at_matrix(const Vecteur3D& oeil, const Vecteur3D& centre, const Vecteur3D& haut) {
    const Vecteur3D f = normalise(centre - oeil);
    const Vecteur3D s = normalise(cross(f, haut));
    const Vecteur3D u = cross(s, f);
    Matrice4x4 r = Matrice4x4::identity();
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
    return multiply(r, translation_matrix({-oeil.X, -oeil.Y, -oeil.Z}));
}

Matrice4x4 projection_matrix(int largeur, int hauteur) {
    const double w = largeur > 0 ? largeur : 1;
    const double h = hauteur > 0 ? hauteur : 1;
    const double k = kViewHalfSide;
    if (w < h) return ortho_matrix(-k, k, -k * h / w, k * h / w, -kViewDepth, kViewDepth);
    return ortho_matrix(-k * w / h, k * w / h, -k, k, -kViewDepth, kViewDepth);
}

Matrice4x4 camera_matrix(const ViewState& vue) {
    const double zoom = vue.Zoom;
    Matrice4x4 m = look_at_matrix({0.0, 0.0, 1.0}, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0});
    m = multiply(m, scale_matrix(zoom, zoom, zoom));
    m = multiply(m, rotation_matrix(vue.Xm, {1.0, 0.0, 0.0}));
    m = multiply(m, rotation_matrix(vue.Ym, {0.0, 1.0, 0.0}));
    return multiply(m, rotation_matrix(vue.Zm, {0.0, 0.0, 1.0}));
}

Matrice4x4 view_matrix(const ViewState& vue) {
    return multiply(camera_matrix(vue), translation_matrix({vue.PosX, vue.PosY, vue.PosZ}));
}

Matrice4x4 pick_matrix(double x, double y, double largeur, double hauteur, const ViewportRect& cadre) {
    if (!(largeur > 0.0) || !(hauteur > 0.0)) return Matrice4x4::identity();
    const Vecteur3D t{(cadre.width - 2.0 * (x - cadre.x)) / largeur, (cadre.height - 2.0 * (y - cadre.y)) / hauteur,
                      0.0};
    return multiply(translation_matrix(t), scale_matrix(cadre.width / largeur, cadre.height / hauteur, 1.0));
}

bool project_point(const Vecteur3D& point, const Matrice4x4& modelview, const Matrice4x4& projection,
              const ViewportRect& cadre, Vecteur3D& fenetre) {
    const auto v = transformer(projection, transformer(modelview, {point.X, point.Y, point.Z, 1.0}));
    if (v[3] == 0.0) return false;
    const double x = v[0] / v[3], y = v[1] / v[3], z = v[2] / v[3];
    const Vecteur3D r{cadre.x + cadre.width * (x + 1.0) / 2.0, cadre.y + cadre.height * (y + 1.0) / 2.0,
                      (z + 1.0) / 2.0};
    if (!fini(r)) return false;
    fenetre = r;
    return true;
}

bool unproject_point(double x, double y, double profondeur, const Matrice4x4& modelview, const Matrice4x4& projection,
                const ViewportRect& cadre, Vecteur3D& point) {
    if (cadre.width <= 0 || cadre.height <= 0) return false;
    Matrice4x4 inverse;
    if (!inverser(multiply(projection, modelview), inverse)) return false;
    const std::array<double, 4> ndc{(x - cadre.x) * 2.0 / cadre.width - 1.0, (y - cadre.y) * 2.0 / cadre.height - 1.0,
                                    2.0 * profondeur - 1.0, 1.0};
    const auto v = transformer(inverse, ndc);
    if (v[3] == 0.0) return false;
    const Vecteur3D r{v[0] / v[3], v[1] / v[3], v[2] / v[3]};
    if (!fini(r)) return false;
    point = r;
    return true;
}

// ---- View commands --------------------------------------------------------------------------

std::string_view standard_view_title(StandardView v) {
    switch (v) {
        case StandardView::XPlus: return "Vue X+";
        case StandardView::YPlus: return "Vue Y+";
        case StandardView::ZPlus: return "Vue Z+";
        case StandardView::XMinus: return "Vue X-";
        case StandardView::YMinus: return "Vue Y-";
        case StandardView::ZMinus: return "Vue Z-";
    }
    return {};
}

ViewAngles standard_view_angles(StandardView v) {
    switch (v) {
        case StandardView::XPlus: return {0.0f, 90.0f, 0.0f};
        case StandardView::YPlus: return {0.0f, 90.0f, -90.0f};
        case StandardView::ZPlus: return {0.0f, 0.0f, 0.0f};
        case StandardView::XMinus: return {180.0f, 90.0f, 0.0f};
        case StandardView::YMinus: return {180.0f, 90.0f, -90.0f};
        case StandardView::ZMinus: return {0.0f, 180.0f, 0.0f};
    }
    return {};
}

void apply_standard_view(ViewState& vue, StandardView v) {
    const ViewAngles a = standard_view_angles(v);
    vue.Xm = a.Xm;
    vue.Ym = a.Ym;
    vue.Zm = a.Zm;
}

std::string_view stored_view_suffix(StoredView v) {
    switch (v) {
        case StoredView::Base: return "_base";
        case StoredView::Auxiliary: return "_Auxiliaire";
        case StoredView::Last: return "_Last";
    }
    return "_base";
}

Vue_Machine current_view(const ViewState& vue) {
    return Vue_Machine{vue.Xm, vue.Ym, vue.Zm, vue.Zoom, vue.PosX, vue.PosY, vue.PosZ};
}

void apply_view(ViewState& vue, const Vue_Machine& v) {
    vue.Xm = fini_ou_zero(v.Xm);
    vue.Ym = fini_ou_zero(v.Ym);
    vue.Zm = fini_ou_zero(v.Zm);
    if (std::isfinite(v.Zoom) && v.Zoom > 0.0f) vue.Zoom = v.Zoom;
    vue.PosX = fini_ou_zero(v.PosX);
    vue.PosY = fini_ou_zero(v.PosY);
    vue.PosZ = fini_ou_zero(v.PosZ);
}

void recall_view(SimulationState& app, ViewState& vue, StoredView v) {
    apply_view(vue, read_machine_view(app.machine_file, stored_view_suffix(v)));
}

bool write_view(SimulationState& app, ViewState& vue, StoredView v) {
    const Vue_Machine courante = current_view(vue);
    switch (v) {
        case StoredView::Base: app.machine_settings.base_view = courante; break;
        case StoredView::Auxiliary: app.machine_settings.auxiliary_view = courante; break;
        case StoredView::Last: app.machine_settings.last_view = courante; break;
    }
    if (app.machine_file.empty()) return false;
    return write_machine_view(app.machine_file, stored_view_suffix(v), courante);
}

bool update_view_info(SimulationState& app, ViewState& vue, StoredView v) {
    show_view_info(app, vue);
    return write_view(app, vue, v);
}

void show_view_info(SimulationState& app, ViewState& vue) {
    const ViewState& v = vue;
    const LogKind normal = LogKind::Normal;
    auto ligne = [&](int numero, float valeur) {
        Ecrire_Journal(app, MyLoadResString(app, numero) + format_general(valeur, 7), normal);
    };
    clear_log(app);
    Ecrire_Journal(app, MyLoadResString(app, 3001), LogKind::Neutral);
    Ecrire_Journal(app, MyLoadResString(app, 3002), normal);
    ligne(3003, v.Zoom);
    ligne(3004, v.Xm);
    ligne(3005, v.Ym);
    ligne(3006, v.Zm);
    ligne(3007, v.PosX);
    ligne(3008, v.PosY);
    ligne(3018, v.PosZ);
}

void reset_view_position(ViewState& vue) { vue.PosX = vue.PosY = vue.PosZ = 0.0f; }

void centre_on_point(ViewState& vue) {
    vue.PosX = static_cast<float>(-vue.Point_Vue.X);
    vue.PosY = static_cast<float>(-vue.Point_Vue.Y);
    vue.PosZ = static_cast<float>(-vue.Point_Vue.Z);
}

void toggle_rotation_point(ViewState& vue) { vue.rotation_point_visible = !vue.rotation_point_visible; }

bool drag_in_progress(const ViewState& vue) { return vue.dragging_view || vue.dragging_face || vue.dragging_with_shift; }

bool rotation_marker_visible(const ViewState& vue) {
    return vue.dragging_with_shift || (vue.rotation_point_visible && !drag_in_progress(vue));
}

// ---- Picking --------------------------------------------------------------------------------

PickResult decode_pick(const SimulationState& app, std::span<const PickRecord> hits) {
    PickResult r;
    const PickRecord* proche = nullptr;
    for (const PickRecord& h : hits)
        if (!h.names.empty() && (proche == nullptr || h.z_min < proche->z_min)) proche = &h;
    if (proche == nullptr) return r;
    r.Objet_Pointe = static_cast<std::int32_t>(static_cast<std::int64_t>(proche->names.front()) - 1);
    if (r.Objet_Pointe >= kPickedFaceArrow && r.Objet_Pointe < kPickedFaceArrow + 6)
        r.Face_Selectionnee = r.Objet_Pointe - (kPickedFaceArrow - 1);
    else
        r.tooltip = MyLoadResString(app, 1511) + std::to_string(r.Objet_Pointe);
    return r;
}

// ---- Status bar -----------------------------------------------------------------------------

std::string point_coordinates_text(const SimulationState& app, const Vecteur3D& monde) {
    const std::string& masque = app.user_settings.Format_Nombre;
    return "Coord Point X " + format_mask(monde.X, masque) + " Y " + format_mask(monde.Y, masque) + " Z " +
           format_mask(monde.Z, masque);
}

std::string picked_element_text(const SimulationState& app, std::int32_t objet) {
    std::string texte = "Element (" + std::to_string(objet) + ") ";
    if (objet == kPickedWorkpiece)
        texte += app.workpiece.Nom;
    else if (objet >= 0 && objet < kPickedWorkpiece && static_cast<std::size_t>(objet) < app.machine.Elements.size())
        texte += app.machine.Elements[static_cast<std::size_t>(objet)].Nom;
    return texte;
}

// ---- Mouse ----------------------------------------------------------------------------------

CursorPoint unproject_cursor(const ViewMatrices& matrices, int x, int y, double profondeur) {
    CursorPoint p;
    const double wy = static_cast<double>(matrices.viewport.height) - y;
    p.valid = unproject_point(x, wy, profondeur, matrices.view, matrices.projection, matrices.viewport, p.view) &&
               unproject_point(x, wy, profondeur, matrices.world, matrices.projection, matrices.viewport, p.world);
    return p;
}

std::optional<double> zoom_rectangle_factor(int M, int N, int O, int P) {
    if (M <= 0 || O <= 0) return std::nullopt;
    const double m = M, n = N, o = O, p = P;
    if (std::abs(n / m - p / o) < 0.2) return std::hypot(o, p) / std::hypot(m, n);
    if (M > N) return o / m;
    return p / n;
}

void arm_zoom_window(ViewState& vue) { vue.zoom_window = Fenetre_Zoom::Armed; }

PickResult Selection_Objet(SimulationState& app, ViewState& vue, GlViewPort& port, int x, int y) {
    const std::vector<PickRecord> hits = port.pick(x, y);
    PickResult r = decode_pick(app, hits);
    vue.Objet_Pointe = r.Objet_Pointe;
    if (r.Face_Selectionnee != kFaceNone) app.workpiece.Face_Selectionnee = r.Face_Selectionnee;
    return r;
}

MouseResponse mouse_pressed(SimulationState& app, ViewState& vue, GlViewPort& port, int bouton, bool shift, int x, int y) {
    MouseResponse reponse;
    vue.mouse_x = x;
    vue.mouse_y = y;

    // The second corner of the zoom window: zoom on the rectangle.
    if (bouton == kButtonLeft && vue.zoom_window == Fenetre_Zoom::FirstCorner) {
        terminer_fenetre_zoom(vue);
        reponse.release_zoom_button = true;
        port.draw_now();
        return reponse;
    }
    // The first corner: the rectangle starts as a point.
    if (bouton == kButtonLeft && vue.zoom_window == Fenetre_Zoom::Armed) {
        vue.zoom_rectangle.x.fill(x);
        vue.zoom_rectangle.y.fill(y);
        vue.zoom_rectangle.factor = 0.0;
        mettre_a_jour_rectangle(vue);
        vue.zoom_window = Fenetre_Zoom::FirstCorner;
        return reponse;
    }
    if (shift) {
        vue.dragging_with_shift = true;
        return reponse;
    }
    if (bouton != kButtonLeft) return reponse;

    // Pick, read the point under the cursor, and grab it.
    reponse.tooltip = Selection_Objet(app, vue, port, x, y).tooltip;
    lire_point_curseur(app, vue, port, x, y, true, reponse);
    vue.Point_Saisie = vue.Point_Vue;
    if (app.workpiece.Face_Selectionnee == kFaceNone)
        vue.dragging_view = true;
    else
        vue.dragging_face = true;
    return reponse;
}

MouseResponse mouse_moved(SimulationState& app, ViewState& vue, GlViewPort& port, int boutons, bool shift, int x, int y) {
    MouseResponse reponse;
    const int px = vue.mouse_x, py = vue.mouse_y;
    bool change = false;

    // Pan: the grabbed point follows the cursor.
    if (vue.dragging_view) {
        lire_point_curseur(app, vue, port, x, y, false, reponse);
        const Vecteur3D d = vue.Point_Saisie - vue.Point_Vue;
        vue.Point_Saisie = vue.Point_Vue;
        if (length(d) < kMaxViewPan) {
            vue.PosX -= static_cast<float>(d.X);
            vue.PosY -= static_cast<float>(d.Y);
            vue.PosZ -= static_cast<float>(d.Z);
        }
        change = true;
    }
    // Face drag: the workpiece follows the cursor along the face's axis.
    if (vue.dragging_face && app.workpiece.Face_Selectionnee != kFaceNone) {
        lire_point_curseur(app, vue, port, x, y, false, reponse);
        const Vecteur3D d = vue.Point_Saisie - vue.Point_Vue;
        vue.Point_Saisie = vue.Point_Vue;
        if (Deplacer_Face(app.workpiece_environment(), app.workpiece, app.workpiece.Face_Selectionnee, d)) reponse.workpiece_origin_changed = true;
        change = true;
    }
    // Zoom rectangle: the opposite corner follows the cursor.
    if (vue.zoom_window == Fenetre_Zoom::FirstCorner) {
        ZoomRectangle& r = vue.zoom_rectangle;
        r.x[2] = x;
        r.y[2] = y;
        r.x[1] = x;
        r.y[1] = r.y[0];
        r.x[3] = r.x[0];
        r.y[3] = y;
        mettre_a_jour_rectangle(vue);
        change = true;
    }
    // Right button: zoom out when moving up, in otherwise.
    if (boutons == kButtonRight && !shift) {
        const float pas = app.machine_settings.Facteur_zoom * vue.Zoom;
        vue.Zoom = y < py ? vue.Zoom - pas : vue.Zoom + pas;
        if (!(vue.Zoom >= kMinZoom)) vue.Zoom = kMinZoom;
        change = true;
    }
    // Shift with the left button: turn about X on a mostly horizontal move, else about Y. The step
    // is proportional to the cursor coordinate, not to the displacement.
    if (boutons == kButtonLeft && shift) {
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
    if (boutons == kButtonRight && shift) {
        const float pas = static_cast<float>(kPasRotationSouris * x);
        vue.Zm = x > px ? vue.Zm + pas : vue.Zm - pas;
        change = true;
    }
    if (boutons != kButtonNone) {
        vue.mouse_x = x;
        vue.mouse_y = y;
    }
    if (!change) return reponse;

    // Draw the moved view; a pan or face drag grabs the point now under the cursor again.
    port.draw_now();
    if (vue.dragging_view || (vue.dragging_face && app.workpiece.Face_Selectionnee != kFaceNone)) {
        lire_point_curseur(app, vue, port, x, y, false, reponse);
        vue.Point_Saisie = vue.Point_Vue;
    }
    return reponse;
}

MouseResponse mouse_released(SimulationState& app, ViewState& vue, GlViewPort& port, int /*bouton*/, bool /*shift*/, int /*x*/, int /*y*/) {
    MouseResponse reponse;
    vue.dragging_view = false;
    vue.dragging_face = false;
    vue.dragging_with_shift = false;
    // A face arrow let go: the program origin follows the workpiece with Mode_G59.
    if (app.workpiece.Face_Selectionnee != kFaceNone) {
        if (app.program_state.Mode_G59) program_origin_from_workpiece(app.workpiece, app.program_state.Origine_Programme);
        app.workpiece.Face_Selectionnee = kFaceNone;
        reponse.workpiece_origin_changed = true;
    }
    port.draw_now();
    return reponse;
}

void mouse_double_clicked(SimulationState& app, ViewState& vue, GlViewPort& port) {
    centre_on_point(vue);
    port.draw_now();
}

}  // namespace kestrel
