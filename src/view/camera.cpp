/*
 * Builds OpenGL-style column-major matrices for the main view and turns mouse events into changes
 * of ViewState. It covers the ortho, look-at, camera and view matrices, and projects and
 * unprojects points through a local Gauss-Jordan inverse. The mouse handlers keep a small state
 * machine: zoom_window goes Armed, then FirstCorner, then Inactive, and the drag flags set on a
 * press are read by each move and cleared on release. Pan and face drags unproject the cursor
 * through the last frame's matrices (view.matrices, refreshed by draw_now), so they redraw and
 * grab again after every step. Zoom and the zoom window instead rebuild the matrices from the
 * current ViewState (point_under), so several events between two frames add up. Stored views go
 * both to the machine settings and, by suffix, to the machine file.
 */
#include "view/camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <utility>

#include "base/catalogue.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "machine/machine_file.h"
#include "simulation/simulation_state.h"

namespace kestrel {
namespace {

// The step multiplies the cursor coordinate itself, not the distance moved: at x = 400 each move
// turns by 0.005 × 400 = 2 degrees.
constexpr double kPasRotationSouris = 0.005;  // degrees per pixel of cursor coordinate

bool fini(const Matrice4x4& a) {
    return std::all_of(a.m.begin(), a.m.end(), [](double v) { return std::isfinite(v); });
}

bool fini(const Vecteur3D& p) { return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z); }

// The inverse by Gauss-Jordan elimination with partial pivoting; false for a singular matrix.
bool inverser(const Matrice4x4& a, Matrice4x4& result) {
    // Non-finite input is refused first. With a NaN the pivot comparisons below are all false and
    // the zero test fails, so the elimination would otherwise run on.
    if (!fini(a)) return false;
    // Row-major working copy [row][col] beside the identity.
    double g[4][8] = {};
    for (int r = 0; r < 4; ++r) {
        // a.m is column-major, so element (row r, column c) is m[c·4 + r]. g keeps it row-major,
        // with the identity in columns 4..7, and once the left half is reduced to the identity the
        // right half is the inverse.
        for (int c = 0; c < 4; ++c) g[r][c] = a.m[static_cast<std::size_t>(c * 4 + r)];
        g[r][4 + r] = 1.0;
    }
    for (int c = 0; c < 4; ++c) {
        // Partial pivoting: the row from c down with the largest magnitude in column c. A zero
        // there means the whole remaining column is zero, so the matrix is singular.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::abs(g[r][c]) > std::abs(g[pivot][c])) pivot = r;
        if (g[pivot][c] == 0.0) return false;
        // Swaps the two whole 8-wide rows, both halves included.
        if (pivot != c) std::swap(g[pivot], g[c]);
        const double inv = 1.0 / g[c][c];
        // Scales the pivot row so its pivot becomes 1. The right half is scaled too, which is what
        // accumulates the inverse.
        for (double& v : g[c]) v *= inv;
        for (int r = 0; r < 4; ++r) {
            // A row already zero in column c would be left unchanged by the subtraction, so it is
            // skipped.
            if (r == c || g[r][c] == 0.0) continue;
            const double k = g[r][c];
            for (int j = 0; j < 8; ++j) g[r][j] -= k * g[c][j];
        }
    }
    Matrice4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c) r.m[static_cast<std::size_t>(c * 4 + row)] = g[row][4 + c];
    if (!fini(r)) return false;
    // `result` is written only on success, so a caller's matrix stays as it was when inversion
    // fails.
    result = r;
    return true;
}

// a × (x, y, z, w) for a column vector.
std::array<double, 4> transformer(const Matrice4x4& a, const std::array<double, 4>& v) {
    std::array<double, 4> r{};
    for (int row = 0; row < 4; ++row) {
        double s = 0.0;
        // Element (row, k) of the column-major matrix is m[k·4 + row].
        for (int k = 0; k < 4; ++k) s += a.m[static_cast<std::size_t>(k * 4 + row)] * v[static_cast<std::size_t>(k)];
        r[static_cast<std::size_t>(row)] = s;
    }
    return r;
}

// apply_view uses it so that a corrupt stored angle or position reads as 0.
float fini_ou_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// The point under the cursor: Point_Vue, Point_Monde (and the measuring step on a click) take it
// when something was picked and it is not the background; the status bar shows it either way.
void read_cursor_point(SimulationState& app, ViewState& view, GlViewPort& port, int x, int y, bool mesurer,
                       MouseResponse& reponse) {
    const ViewportRect& cadre = view.matrices.viewport;
    // The pixel under the cursor, its row counted from the bottom.
    const int line = std::clamp(cadre.height - 1 - y, 0, std::max(cadre.height - 1, 0));
    // The depth comes from the last frame and is unprojected through that frame's matrices, not
    // the current camera.
    const CursorPoint p = unproject_cursor(view.matrices, x, y, port.depth_at(x, line));
    // When the matrices cannot be inverted, nothing changes, the status texts included.
    if (!p.valid) return;
    // Objet_Pointe is whatever the last Selection_Objet decoded; −1 means nothing was picked.
    const bool picked = view.Objet_Pointe >= 0;
    // The view and world points are tested separately against the background distance, so one may
    // be stored without the other.
    if (picked && length(p.view) < kMaxPointDistance) view.Point_Vue = p.view;
    if (picked && length(p.world) < kMaxPointDistance) {
        view.Point_Monde = p.world;
        view.world_point_valid = true;
        // The measure marks a point with its pick name, so that the workpiece is kWorkpieceObject.
        if (mesurer && app.workpiece.measure.Mode_Alignement)
            measure_point(app.workpiece, p.world, view.Objet_Pointe + 1);
    }
    // Both status texts are set whether or not anything was picked.
    reponse.coordinates_status = point_coordinates_text(app, p.world);
    reponse.element_status = picked_element_text(app, view.Objet_Pointe);
}

// Unprojects the corners of the zoom rectangle for drawing and takes the zoom factor it gives.
void update_rectangle(ViewState& view) {
    ZoomRectangle& r = view.zoom_rectangle;
    const ViewMatrices& m = view.matrices;
    for (std::size_t i = 0; i < 4; ++i)
        unproject_point(r.x[i], m.viewport.height - r.y[i], kZoomRectangleDepth, m.view, m.projection, m.viewport,
                        r.corners[i]);
    // M and N come from opposite corners 0 and 2. When zoom_rectangle_factor gives no factor (M =
    // 0), r.factor keeps its previous value, which is 0 right after the first corner.
    const int M = std::abs(r.x[2] - r.x[0]);
    const int N = std::abs(r.y[2] - r.y[0]);
    if (const auto f = zoom_rectangle_factor(M, N, m.viewport.width, m.viewport.height)) r.factor = *f;
}

// The point of view coordinates under window pixel (x, y) (from the top left) of the view as it
// stands now, at depth `depth`: the matrices are those of the current camera, not of the last
// frame, so that several events between two frames add up.
bool point_under(const ViewState& view, double x, double y, int width, int height, double depth, Vecteur3D& point) {
    // The viewport starts at the origin with the given size, and the matrices are rebuilt from the
    // ViewState as it stands.
    const ViewportRect cadre{0, 0, width, height};
    return unproject_point(x, height - y, depth, view_matrix(view), projection_matrix(width, height), cadre, point);
}

// Moves the view so that the point under pixel `from` comes under pixel `to`.
void pan_pixels(ViewState& view, double from_x, double from_y, double to_x, double to_y, int width, int height) {
    Vecteur3D a, b;
    if (!point_under(view, from_x, from_y, width, height, kZoomRectangleDepth, a) ||
        !point_under(view, to_x, to_y, width, height, kZoomRectangleDepth, b))
        return;
    // A point p shows as camera(p + Pos). For a, now under `from`, to show where b shows, Pos must
    // become Pos + b − a, which is Pos − d.
    const Vecteur3D d = a - b;
    if (!fini(d)) return;
    view.PosX -= static_cast<float>(d.X);
    view.PosY -= static_cast<float>(d.Y);
    view.PosZ -= static_cast<float>(d.Z);
}

// The second click of the zoom window: the rectangle's centre goes to the window's centre, then
// the zoom grows by the factor, so that what was drawn fills the view.
void finish_zoom_window(ViewState& view) {
    const ViewportRect& cadre = view.matrices.viewport;
    const ZoomRectangle& r = view.zoom_rectangle;
    const double cx = (r.x[0] + r.x[2]) / 2.0, cy = (r.y[0] + r.y[2]) / 2.0;
    // Panning first puts the rectangle's centre at the window centre. zoom_about then zooms about
    // that same centre, so the centre stays put; it sees the panned position because it works from
    // the current camera.
    pan_pixels(view, cx, cy, cadre.width / 2.0, cadre.height / 2.0, cadre.width, cadre.height);
    // A factor of 0 (a rectangle with no width) still pans and ends the zoom window, but does not
    // zoom.
    if (r.factor > 0.0) zoom_about(view, r.factor, cadre.width / 2, cadre.height / 2, cadre.width, cadre.height);
    view.zoom_window = Fenetre_Zoom::Inactive;
}

}  // namespace

// ---- Matrices -------------------------------------------------------------------------------

Matrice4x4 ortho_matrix(double gauche, double droite, double bottom, double top, double proche, double loin) {
    Matrice4x4 r = Matrice4x4::identity();
    // glOrtho in column-major order: m[12..14] is the translation column. Example: 800 × 600 gives
    // −13.33..13.33 in x, so m[0] = 2 / 26.67 = 0.075.
    r.m[0] = 2.0 / (droite - gauche);
    r.m[5] = 2.0 / (top - bottom);
    r.m[10] = -2.0 / (loin - proche);
    r.m[12] = -(droite + gauche) / (droite - gauche);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(loin + proche) / (loin - proche);
    return r;
}

Matrice4x4 look_at_matrix(const Vecteur3D& oeil, const Vecteur3D& centre, const Vecteur3D& top) {
    const Vecteur3D f = normalise(centre - oeil);
    // u is recomputed from s and f, so it is orthogonal to both even when `top` is not
    // perpendicular to the view direction.
    const Vecteur3D s = normalise(cross(f, top));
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
    // The translation applies first and moves the eye to the origin before the rotation.
    return multiply(r, translation_matrix({-oeil.X, -oeil.Y, -oeil.Z}));
}

Matrice4x4 projection_matrix(int width, int height) {
    // A size of 0 or less is read as 1, which keeps the divisions below finite.
    const double w = width > 0 ? width : 1;
    const double h = height > 0 ? height : 1;
    const double k = kViewHalfSide;
    // The shorter side spans ±k. Example: 600 wide by 800 high gives x in ±10 and y in ±13.33.
    if (w < h) return ortho_matrix(-k, k, -k * h / w, k * h / w, -kViewDepth, kViewDepth);
    return ortho_matrix(-k * w / h, k * w / h, -k, k, -kViewDepth, kViewDepth);
}

Matrice4x4 camera_matrix(const ViewState& view) {
    const double zoom = view.Zoom;
    // Since a·b applies b first, a point turns by Zm first, then Ym, then Xm, then is scaled, and
    // last goes through the look-at from +Z with +X up.
    Matrice4x4 m = look_at_matrix({0.0, 0.0, 1.0}, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0});
    m = multiply(m, scale_matrix(zoom, zoom, zoom));
    m = multiply(m, rotation_matrix(view.Xm, {1.0, 0.0, 0.0}));
    m = multiply(m, rotation_matrix(view.Ym, {0.0, 1.0, 0.0}));
    return multiply(m, rotation_matrix(view.Zm, {0.0, 0.0, 1.0}));
}

Matrice4x4 view_matrix(const ViewState& view) {
    // The translation applies before the camera, so Pos is in view coordinates. Pos = −c brings
    // point c to the rotation centre.
    return multiply(camera_matrix(view), translation_matrix({view.PosX, view.PosY, view.PosZ}));
}

Matrice4x4 pick_matrix(double x, double y, double width, double height, const ViewportRect& cadre) {
    // The negated tests also refuse a NaN size.
    if (!(width > 0.0) || !(height > 0.0)) return Matrice4x4::identity();
    // A box centred on the viewport centre gives a zero translation. The scale enlarges the box to
    // fill the whole viewport.
    const Vecteur3D t{(cadre.width - 2.0 * (x - cadre.x)) / width, (cadre.height - 2.0 * (y - cadre.y)) / height, 0.0};
    return multiply(translation_matrix(t), scale_matrix(cadre.width / width, cadre.height / height, 1.0));
}

bool project_point(const Vecteur3D& point, const Matrice4x4& modelview, const Matrice4x4& projection,
                   const ViewportRect& cadre, Vecteur3D& window) {
    // The point goes in with w = 1. The division below is general, though an orthographic
    // projection keeps w at 1.
    const auto v = transformer(projection, transformer(modelview, {point.X, point.Y, point.Z, 1.0}));
    if (v[3] == 0.0) return false;
    const double x = v[0] / v[3], y = v[1] / v[3], z = v[2] / v[3];
    // Normalised −1..1 maps to viewport pixels, and depth −1..1 maps to 0..1.
    const Vecteur3D r{cadre.x + cadre.width * (x + 1.0) / 2.0, cadre.y + cadre.height * (y + 1.0) / 2.0,
                      (z + 1.0) / 2.0};
    if (!fini(r)) return false;
    window = r;
    return true;
}

bool unproject_point(double x, double y, double depth, const Matrice4x4& modelview, const Matrice4x4& projection,
                     const ViewportRect& cadre, Vecteur3D& point) {
    // A viewport with no size is refused before it is divided by.
    if (cadre.width <= 0 || cadre.height <= 0) return false;
    Matrice4x4 inverse;
    if (!inverser(multiply(projection, modelview), inverse)) return false;
    // This undoes the mapping of project_point. Example: in an 800-wide viewport at x 0, pixel 400
    // gives 0, and depth 0.5 gives 0.
    const std::array<double, 4> ndc{(x - cadre.x) * 2.0 / cadre.width - 1.0, (y - cadre.y) * 2.0 / cadre.height - 1.0,
                                    2.0 * depth - 1.0, 1.0};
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
    // Reached only for a value outside the enumerators, which gets an empty title.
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

void apply_standard_view(ViewState& view, StandardView v) {
    const ViewAngles a = standard_view_angles(v);
    view.Xm = a.Xm;
    view.Ym = a.Ym;
    view.Zm = a.Zm;
}

std::string_view stored_view_suffix(StoredView v) {
    switch (v) {
        case StoredView::Base: return "_base";
        case StoredView::Auxiliary: return "_Auxiliaire";
        case StoredView::Last: return "_Last";
    }
    // A value outside the enumerators falls back to the base suffix.
    return "_base";
}

Vue_Machine current_view(const ViewState& view) {
    // Aggregate initialisation follows Vue_Machine's declaration order, so this list must keep
    // that field order.
    return Vue_Machine{view.Xm, view.Ym, view.Zm, view.Zoom, view.PosX, view.PosY, view.PosZ};
}

void apply_view(ViewState& view, const Vue_Machine& v) {
    view.Xm = fini_ou_zero(v.Xm);
    view.Ym = fini_ou_zero(v.Ym);
    view.Zm = fini_ou_zero(v.Zm);
    if (std::isfinite(v.Zoom) && v.Zoom > 0.0f) view.Zoom = v.Zoom;
    view.PosX = fini_ou_zero(v.PosX);
    view.PosY = fini_ou_zero(v.PosY);
    view.PosZ = fini_ou_zero(v.PosZ);
}

void recall_view(SimulationState& app, ViewState& view, StoredView v) {
    apply_view(view, read_machine_view(app.machine_file, stored_view_suffix(v)));
}

bool write_view(SimulationState& app, ViewState& view, StoredView v) {
    const Vue_Machine courante = current_view(view);
    switch (v) {
        // The settings copy is updated before the file check, so it holds the camera even when
        // write_view returns false.
        case StoredView::Base: app.machine_settings.base_view = courante; break;
        case StoredView::Auxiliary: app.machine_settings.auxiliary_view = courante; break;
        case StoredView::Last: app.machine_settings.last_view = courante; break;
    }
    if (app.machine_file.empty()) return false;
    return write_machine_view(app.machine_file, stored_view_suffix(v), courante);
}

bool update_view_info(SimulationState& app, ViewState& view, StoredView v) {
    // The log is shown whether or not the write succeeds.
    show_view_info(app, view);
    return write_view(app, view, v);
}

void show_view_info(SimulationState& app, ViewState& view) {
    const ViewState& v = view;
    const LogKind normal = LogKind::Normal;
    auto line = [&](int number, float value) {
        // Each line is the message text followed by the value given to format_general with 7.
        Ecrire_Journal(app, MyLoadResString(app, number) + format_general(value, 7), normal);
    };
    clear_log(app);
    Ecrire_Journal(app, MyLoadResString(app, 3001), LogKind::Neutral);
    Ecrire_Journal(app, MyLoadResString(app, 3002), normal);
    line(3003, v.Zoom);
    line(3004, v.Xm);
    line(3005, v.Ym);
    line(3006, v.Zm);
    line(3007, v.PosX);
    line(3008, v.PosY);
    line(3018, v.PosZ);
}

void reset_view_position(ViewState& view) { view.PosX = view.PosY = view.PosZ = 0.0f; }

void centre_on_point(ViewState& view) {
    // Because the translation applies first, Pos = −Point_Vue puts that point at the rotation
    // centre. Point_Vue is whatever the last read_cursor_point stored.
    view.PosX = static_cast<float>(-view.Point_Vue.X);
    view.PosY = static_cast<float>(-view.Point_Vue.Y);
    view.PosZ = static_cast<float>(-view.Point_Vue.Z);
}

void toggle_rotation_point(ViewState& view) { view.rotation_point_visible = !view.rotation_point_visible; }

bool drag_in_progress(const ViewState& view) {
    return view.dragging_view || view.dragging_face || view.dragging_with_shift;
}

bool rotation_marker_visible(const ViewState& view) {
    // A Shift drag shows the marker even when rotation_point_visible is off.
    return view.dragging_with_shift || (view.rotation_point_visible && !drag_in_progress(view));
}

// ---- Picking --------------------------------------------------------------------------------

PickResult decode_pick(const SimulationState& app, std::span<const PickRecord> hits) {
    PickResult r;
    const PickRecord* proche = nullptr;
    for (const PickRecord& h : hits)
        if (!h.names.empty() && (proche == nullptr || h.z_min < proche->z_min)) proche = &h;
    if (proche == nullptr) return r;
    // The name is widened to 64 bits before the − 1, so a name of 0 gives −1 instead of wrapping
    // as unsigned. Example: name 100 gives 99, kPickedWorkpiece.
    r.Objet_Pointe = static_cast<std::int32_t>(static_cast<std::int64_t>(proche->names.front()) - 1);
    if (r.Objet_Pointe >= kPickedFaceArrow && r.Objet_Pointe < kPickedFaceArrow + 6)
        r.Face_Selectionnee = r.Objet_Pointe - (kPickedFaceArrow - 1);
    else
        r.tooltip = MyLoadResString(app, 1511) + std::to_string(r.Objet_Pointe);
    return r;
}

// ---- Status bar -----------------------------------------------------------------------------

std::string point_coordinates_text(const SimulationState& app, const Vecteur3D& monde) {
    // Each coordinate is formatted by format_mask with the user's Format_Nombre mask.
    const std::string& masque = app.user_settings.Format_Nombre;
    return "Coord Point X " + format_mask(monde.X, masque) + " Y " + format_mask(monde.Y, masque) + " Z " +
           format_mask(monde.Z, masque);
}

std::string picked_element_text(const SimulationState& app, std::int32_t object) {
    std::string text = "Element (" + std::to_string(object) + ") ";
    // The workpiece is tested first. An element index must lie below kPickedWorkpiece and within
    // Elements, so the grid, the arrows and −1 add no name.
    if (object == kPickedWorkpiece)
        text += app.workpiece.Nom;
    else if (object >= 0 && object < kPickedWorkpiece && static_cast<std::size_t>(object) < app.machine.Elements.size())
        text += app.machine.Elements[static_cast<std::size_t>(object)].Nom;
    return text;
}

// ---- Mouse ----------------------------------------------------------------------------------

CursorPoint unproject_cursor(const ViewMatrices& matrices, int x, int y, double depth) {
    CursorPoint p;
    // Both unprojections use the window y flipped as height − y.
    const double wy = static_cast<double>(matrices.viewport.height) - y;
    // && short-circuits, so when the view unprojection fails the world one is not tried and valid
    // is false.
    p.valid = unproject_point(x, wy, depth, matrices.view, matrices.projection, matrices.viewport, p.view) &&
              unproject_point(x, wy, depth, matrices.world, matrices.projection, matrices.viewport, p.world);
    return p;
}

std::optional<double> zoom_rectangle_factor(int M, int N, int O, int P) {
    // Example: in an 800 × 600 viewport a 200 × 150 rectangle matches the window's shape (0.75
    // against 0.75) and gives 1000 / 250 = 4. A 400 × 100 one gives 800 / 400 = 2, and a 100 × 300
    // one gives 600 / 300 = 2.
    if (M <= 0 || O <= 0) return std::nullopt;
    const double m = M, n = N, o = O, p = P;
    if (std::abs(n / m - p / o) < 0.2) return std::hypot(o, p) / std::hypot(m, n);
    if (M > N) return o / m;
    return p / n;
}

void zoom_about(ViewState& view, double factor, int x, int y, int width, int height) {
    if (!std::isfinite(factor) || !(factor > 0.0)) return;
    // The zoom is clamped before k is computed, so the position follows the zoom actually applied.
    const float zoom = std::max(kMinZoom, static_cast<float>(view.Zoom * factor));
    if (!std::isfinite(zoom)) return;
    // In an orthographic view a point p of view coordinates shows at Zoom · R(p + Pos): with the
    // new zoom, Pos' = (Zoom / Zoom')(p + Pos) − p keeps the point under the cursor in place.
    Vecteur3D p;
    // Depth 0.5 is one point on the cursor's line of sight. In an orthographic view, points
    // elsewhere on that line differ only along the view direction.
    if (!point_under(view, x, y, width, height, 0.5, p)) {
        // When unprojection fails, only the zoom changes, about the rotation centre.
        view.Zoom = zoom;
        return;
    }
    // Example: zoom 2 → 4 gives k = 0.5. With p = (1, 0, 0) and Pos = 0, Pos'.X = 0.5 − 1 = −0.5,
    // and 4·(1 − 0.5) = 2·1 keeps the point in place.
    const double k = static_cast<double>(view.Zoom) / zoom;
    const Vecteur3D pos{k * (p.X + view.PosX) - p.X, k * (p.Y + view.PosY) - p.Y, k * (p.Z + view.PosZ) - p.Z};
    // A non-finite position leaves the view entirely unchanged, the zoom included.
    if (!fini(pos)) return;
    view.Zoom = zoom;
    view.PosX = static_cast<float>(pos.X);
    view.PosY = static_cast<float>(pos.Y);
    view.PosZ = static_cast<float>(pos.Z);
}

void fit_view(ViewState& view, std::span<const Vecteur3D> points, int width, int height) {
    // The points as the camera turns them at zoom 1 (a pure rotation: w = 0 leaves the eye out).
    ViewState unit = view;
    // A copy at zoom 1 keeps the measured extent in camera units, independent of the current zoom.
    unit.Zoom = 1.0f;
    const Matrice4x4 turn = camera_matrix(unit);
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::array<double, 3> lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (const Vecteur3D& p : points) {
        if (!fini(p)) return;
        const auto e = transformer(turn, {p.X, p.Y, p.Z, 0.0});
        // Each axis keeps its own minimum and maximum. Only x and y set the zoom, but all three
        // give the centre.
        for (std::size_t k = 0; k < 3; ++k) lo[k] = std::min(lo[k], e[k]), hi[k] = std::max(hi[k], e[k]);
    }
    // With no points, lo stays +∞ and hi −∞, so the test fails; a NaN fails it too.
    if (!(lo[0] <= hi[0])) return;
    // The middle of that extent, back in view coordinates (the rotation's transpose).
    const std::array<double, 3> c{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    Vecteur3D centre;
    double* out[3] = {&centre.X, &centre.Y, &centre.Z};
    for (std::size_t i = 0; i < 3; ++i)
        *out[i] = turn.m[i * 4 + 0] * c[0] + turn.m[i * 4 + 1] * c[1] + turn.m[i * 4 + 2] * c[2];
    const double half_x = (hi[0] - lo[0]) / 2, half_y = (hi[1] - lo[1]) / 2;
    // The projection shows ±kViewHalfSide on the shorter side, the longer one in proportion.
    const double w = width > 0 ? width : 1, h = height > 0 ? height : 1;
    // Example: 800 × 600 gives room_x = 10 × 1.333 = 13.33 and room_y = 10.
    const double room_x = kViewHalfSide * std::max(1.0, w / h), room_y = kViewHalfSide * std::max(1.0, h / w);
    double zoom = inf;
    if (half_x > 0.0) zoom = std::min(zoom, kFitMargin * room_x / half_x);
    // Example: in 800 × 600, half extents of 20 and 5 give min(0.9·13.33/20, 0.9·10/5) = min(0.6,
    // 1.8) = 0.6. A single point leaves zoom at ∞, so the zoom is kept.
    if (half_y > 0.0) zoom = std::min(zoom, kFitMargin * room_y / half_y);
    if (std::isfinite(zoom)) view.Zoom = std::max(kMinZoom, static_cast<float>(zoom));
    // The view is recentred even when the zoom is kept.
    view.PosX = static_cast<float>(-centre.X);
    view.PosY = static_cast<float>(-centre.Y);
    view.PosZ = static_cast<float>(-centre.Z);
}

void arm_zoom_window(ViewState& view) { view.zoom_window = Fenetre_Zoom::Armed; }

PickResult Selection_Objet(SimulationState& app, ViewState& view, GlViewPort& port, int x, int y) {
    const std::vector<PickRecord> hits = port.pick(x, y);
    PickResult r = decode_pick(app, hits);
    view.Objet_Pointe = r.Objet_Pointe;
    // Only a face-arrow pick changes the workpiece's selected face; any other pick leaves it as it
    // is.
    if (r.Face_Selectionnee != kFaceNone) app.workpiece.Face_Selectionnee = r.Face_Selectionnee;
    return r;
}

MouseResponse mouse_pressed(SimulationState& app, ViewState& view, GlViewPort& port, int bouton, bool shift, int x,
                            int y) {
    MouseResponse reponse;
    view.mouse_x = x;
    // The press position is the reference that mouse_moved compares against to find the direction
    // of a move.
    view.mouse_y = y;

    // The second corner of the zoom window: zoom on the rectangle.
    if (bouton == kButtonLeft && view.zoom_window == Fenetre_Zoom::FirstCorner) {
        finish_zoom_window(view);
        reponse.release_zoom_button = true;
        port.draw_now();
        return reponse;
    }
    // The first corner: the rectangle starts as a point.
    if (bouton == kButtonLeft && view.zoom_window == Fenetre_Zoom::Armed) {
        view.zoom_rectangle.x.fill(x);
        view.zoom_rectangle.y.fill(y);
        // The factor starts at 0, and update_rectangle keeps it there while the rectangle has no
        // width, so a click without a move pans only.
        view.zoom_rectangle.factor = 0.0;
        update_rectangle(view);
        view.zoom_window = Fenetre_Zoom::FirstCorner;
        return reponse;
    }
    // This returns before the right-button anchor is set, so a Shift press keeps the previous
    // anchor.
    if (shift) {
        view.dragging_with_shift = true;
        return reponse;
    }
    if (bouton == kButtonRight) {
        // The right-button zoom of mouse_moved stays anchored on this press point for the whole
        // drag.
        view.zoom_anchor_x = x;
        view.zoom_anchor_y = y;
    }
    if (bouton != kButtonLeft) return reponse;

    // Pick, read the point under the cursor, and grab it.
    reponse.tooltip = Selection_Objet(app, view, port, x, y).tooltip;
    read_cursor_point(app, view, port, x, y, true, reponse);
    // The grab point is whatever Point_Vue holds; read_cursor_point leaves it unchanged on the
    // background.
    view.Point_Saisie = view.Point_Vue;
    if (app.workpiece.Face_Selectionnee == kFaceNone)
        view.dragging_view = true;
    else
        view.dragging_face = true;
    return reponse;
}

MouseResponse mouse_moved(SimulationState& app, ViewState& view, GlViewPort& port, int boutons, bool shift, int x,
                          int y) {
    MouseResponse reponse;
    // The previous position gives each move's direction; it is updated only while a button is
    // held.
    const int px = view.mouse_x, py = view.mouse_y;
    bool change = false;

    // Pan: the grabbed point follows the cursor.
    if (view.dragging_view) {
        read_cursor_point(app, view, port, x, y, false, reponse);
        const Vecteur3D d = view.Point_Saisie - view.Point_Vue;
        // Resetting the grab point makes each move apply only its own step.
        view.Point_Saisie = view.Point_Vue;
        if (length(d) < kMaxViewPan) {
            view.PosX -= static_cast<float>(d.X);
            view.PosY -= static_cast<float>(d.Y);
            view.PosZ -= static_cast<float>(d.Z);
        }
        change = true;
    }
    // Face drag: the workpiece follows the cursor along the face's axis.
    if (view.dragging_face && app.workpiece.Face_Selectionnee != kFaceNone) {
        read_cursor_point(app, view, port, x, y, false, reponse);
        const Vecteur3D d = view.Point_Saisie - view.Point_Vue;
        view.Point_Saisie = view.Point_Vue;
        // When Deplacer_Face returns true, the window is told that the origin fields changed.
        if (Deplacer_Face(app.workpiece_environment(), app.workpiece, app.workpiece.Face_Selectionnee, d))
            reponse.workpiece_origin_changed = true;
        change = true;
    }
    // Zoom rectangle: the opposite corner follows the cursor.
    if (view.zoom_window == Fenetre_Zoom::FirstCorner) {
        ZoomRectangle& r = view.zoom_rectangle;
        // Corners 0 and 2 are opposite, and 1 and 3 each take one coordinate from each, which
        // keeps the rectangle aligned with the window.
        r.x[2] = x;
        r.y[2] = y;
        r.x[1] = x;
        r.y[1] = r.y[0];
        r.x[3] = r.x[0];
        r.y[3] = y;
        update_rectangle(view);
        change = true;
    }
    // Right button: zoom out when moving up, in otherwise.
    if (boutons == kButtonRight && !shift && y != py) {
        // The step is proportional to the current zoom. Example: Facteur_zoom 0.1 at zoom 2 gives
        // 1.8 moving up and 2.2 moving down. The !(≥) test also catches NaN.
        const float step = app.machine_settings.Facteur_zoom * view.Zoom;
        float zoom = y < py ? view.Zoom - step : view.Zoom + step;
        if (!(zoom >= kMinZoom)) zoom = kMinZoom;
        const ViewportRect& cadre = view.matrices.viewport;
        // The new absolute zoom is turned into a ratio, because zoom_about multiplies.
        zoom_about(view, static_cast<double>(zoom) / view.Zoom, view.zoom_anchor_x, view.zoom_anchor_y, cadre.width,
                   cadre.height);
        change = true;
    }
    // Shift with the left button: turn about X on a mostly horizontal move, else about Y. The step
    // is proportional to the cursor coordinate, not to the displacement.
    if (boutons == kButtonLeft && shift) {
        // A tie goes to the Ym branch. Xm grows as x moves right, and Ym shrinks as y grows
        // downward.
        if (std::abs(px - x) > std::abs(py - y)) {
            const float step = static_cast<float>(kPasRotationSouris * x);
            view.Xm = x > px ? view.Xm + step : view.Xm - step;
        } else {
            const float step = static_cast<float>(kPasRotationSouris * y);
            view.Ym = y > py ? view.Ym - step : view.Ym + step;
        }
        change = true;
    }
    // Shift with the right button: turn about Z.
    if (boutons == kButtonRight && shift) {
        const float step = static_cast<float>(kPasRotationSouris * x);
        view.Zm = x > px ? view.Zm + step : view.Zm - step;
        change = true;
    }
    // Hover moves with no button leave the reference position where the last press or drag put it.
    if (boutons != kButtonNone) {
        view.mouse_x = x;
        view.mouse_y = y;
    }
    if (!change) return reponse;

    // Draw the moved view; a pan or face drag grabs the point now under the cursor again.
    port.draw_now();
    // The frame just drawn has moved the view, so the point under the cursor is read again.
    // Otherwise the next step would be measured against a point from the old frame.
    if (view.dragging_view || (view.dragging_face && app.workpiece.Face_Selectionnee != kFaceNone)) {
        read_cursor_point(app, view, port, x, y, false, reponse);
        view.Point_Saisie = view.Point_Vue;
    }
    return reponse;
}

void mouse_wheel(ViewState& view, GlViewPort& port, int delta, int x, int y) {
    if (delta == 0) return;
    const ViewportRect& cadre = view.matrices.viewport;
    // One notch (120) zooms by 1.2 and a notch back by 1/1.2. Half a notch (60) gives √1.2 ≈
    // 1.095.
    zoom_about(view, std::pow(kWheelZoomStep, delta / 120.0), x, y, cadre.width, cadre.height);
    port.draw_now();
}

MouseResponse mouse_released(SimulationState& app, ViewState& view, GlViewPort& port, int /*bouton*/, bool /*shift*/,
                             int /*x*/, int /*y*/) {
    MouseResponse reponse;
    // Every drag ends whichever button is released.
    view.dragging_view = false;
    view.dragging_face = false;
    view.dragging_with_shift = false;
    // A face arrow let go: the program origin follows the workpiece with Mode_G59.
    if (app.workpiece.Face_Selectionnee != kFaceNone) {
        if (app.program_state.Mode_G59)
            program_origin_from_workpiece(app.workpiece, app.program_state.Origine_Programme);
        app.workpiece.Face_Selectionnee = kFaceNone;
        // The origin fields are flagged whenever a face was selected, with or without Mode_G59.
        reponse.workpiece_origin_changed = true;
    }
    port.draw_now();
    return reponse;
}

void mouse_double_clicked(SimulationState& app, ViewState& view, GlViewPort& port) {
    // This centres on the Point_Vue left by the last cursor read, which the first click of the
    // double click has already made.
    centre_on_point(view);
    port.draw_now();
}

}  // namespace kestrel
