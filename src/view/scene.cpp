/*
 * Works out, without any graphics API, what one frame of the 3D view draws and the small markers
 * drawn over it. plan_scene first computes the matrix that holds the fixed element still, then
 * lists the placed elements (minus those cut off by hide_empty_chains), the magazine and its
 * tools, the mounted tool, any extra spindle tools and finally the workpiece, each with a model
 * matrix of fixed times its own placement. visible_points and fit_scene reuse that plan to frame
 * the solids. Construire_Grille and build_markers fill line and triangle meshes, clearing their
 * outputs on each call.
 */
#include "view/scene.h"

#include <algorithm>
#include <cmath>

#include "machine/kinematics.h"
#include "simulation/simulation_state.h"
#include "view/camera.h"
#include "view/quadrics.h"

namespace kestrel {

namespace {

// Negates each component; used to undo an origin or a travel.
Vecteur3D oppose(const Vecteur3D& v) { return {-v.X, -v.Y, -v.Z}; }

// A non-finite axis value counts as zero, so one bad reading cannot fill the whole matrix with
// NaN.
double fini(double v) { return std::isfinite(v) ? v : 0.0; }

// Red while in collision; a solid that collided earlier in the run keeps a red tint of its own
// colour, so that it is found again once the run has gone on.
ViewColour solid_colour(const CouleurRVB& c, bool rouge, bool marque, float alpha) {
    if (rouge) return {1.0f, 0.0f, 0.0f, alpha};
    // Keeps 45% of the colour and raises red by 0.55: a blue (0, 0, 1) becomes (0.55, 0, 0.45).
    if (marque) return {0.45f * c.R + 0.55f, 0.45f * c.G, 0.45f * c.B, alpha};
    return {c.R, c.G, c.B, alpha};
}

bool has_mesh(const Element_Machine& e) { return e.Maillage.NbFacettes > 0; }

// Elements hanging on the side chain of an element without a mesh are not drawn either (nor the
// jaws of a chuck without one).
void hide_empty_chains(const Definition_Machine& m, std::vector<bool>& dessines) {
    // With no elements this is −1 and the loop below does nothing.
    const int last = static_cast<int>(m.Elements.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        const Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
        // Elements that have a mesh, or whose associate is 0 or out of range, hide nothing.
        if (has_mesh(e) || e.ElementAssocie < 1 || e.ElementAssocie > last) continue;
        if (e.Type_axe == kAxisChuck) {
            // A chuck without a mesh hides every element from its associate to the end, not just a
            // chain of links.
            for (int j = e.ElementAssocie; j <= last; ++j) dessines[static_cast<std::size_t>(j)] = false;
            continue;
        }
        // At most one pass over the elements, so a chain that loops ends.
        int j = e.ElementAssocie;
        // Follows ElementAssocie links and stops as soon as a link leaves the range 1..last.
        for (int step = 0; step <= last && j >= 1 && j <= last; ++step) {
            dessines[static_cast<std::size_t>(j)] = false;
            j = m.Elements[static_cast<std::size_t>(j)].ElementAssocie;
        }
    }
}

}  // namespace

Matrice4x4 fixed_matrix(const Definition_Machine& machine) {
    Matrice4x4 M = Matrice4x4::identity();
    const int last = static_cast<int>(machine.Elements.size()) - 1;
    // Element_Fixe is clamped to the last index; at 0 or below the loop is skipped and the
    // identity comes back.
    const int fixed = std::min<int>(machine.Element_Fixe, last);
    // Each factor is multiplied on the right, so the undoing of element Element_Fixe comes first
    // in the product and that of element 1 last.
    for (int n = fixed; n >= 1; --n) {
        const Element_Machine& e = machine.Elements[static_cast<std::size_t>(n)];
        switch (e.Type_axe) {
            case kAxisRotary:
            case kAxisRotaryRollOver:
            case kAxisRotaryModulo:
                // The negated angle undoes the rotation; the origin is undone after it.
                M = multiply(M, rotation_matrix(-fini(e.Valeur), e.Vecteur));
                M = multiply(M, translation_matrix(oppose(e.Origine)));
                break;
            case kAxisLinear:
                // Origin (0, 0, 100), vector (1, 0, 0), value 25 give a translation of (−25, 0,
                // −100).
                M = multiply(M, translation_matrix(oppose(e.Origine) + fini(e.Valeur) * oppose(e.Vecteur)));
                break;
            default: break;
        }
    }
    return M;
}

float solid_alpha(int transparence, float alpha_global) {
    // A transparency of 30 gives 0.7; 0 means the solid has none and takes the global alpha.
    return transparence != 0 ? static_cast<float>(100 - transparence) / 100.0f : alpha_global;
}

void plan_scene(const SimulationState& app, const ViewState& view, ScenePlan& plan) {
    const Definition_Machine& m = app.machine;
    plan.solids.clear();
    plan.meshes.clear();
    plan.fixed = fixed_matrix(m);
    plan.grid = view.show_frame;
    plan.path = app.program_state.Voir_Parcours;
    plan.current_tool = m.Outil_Courant;
    // The tool turns red when it collides now or collided earlier in the run.
    plan.tool_red = app.collision.tool_red || app.collision.tool_marked;

    const int mode = view.Mode_Rendu;
    const auto add = [&](const Element_Machine& e, int mesh, int name, const Matrice4x4& placement, bool rouge,
                         bool marque, bool filaire) {
        SolidDrawCall a;
        a.solid = &e;
        a.mesh = mesh;
        a.pick_name = name;
        a.model = multiply(plan.fixed, placement);
        a.colour = solid_colour(e.Couleur, rouge, marque, solid_alpha(e.Transparence, view.Alpha_Global));
        // Wireframe comes from the element's own flag or from the render mode; black outlines only
        // apply to filled solids in hidden-line mode.
        a.outline_only = filaire || mode == kRenderWireframe;
        a.black_outlines = !a.outline_only && mode == kRenderHiddenLines;
        plan.solids.push_back(a);
    };

    // thread_local keeps the vector's storage from one frame to the next on each thread.
    thread_local std::vector<bool> places;
    placed_elements(m, places);
    hide_empty_chains(m, places);
    for (std::size_t i = 0; i < m.Elements.size(); ++i) {
        const Element_Machine& e = m.Elements[i];
        // Skipped when not placed, without facets, or hidden.
        if (!places[i] || !has_mesh(e) || e.Visible == 0) continue;
        // Collision vectors may be shorter than the element list; a missing entry means not red.
        const bool rouge = i < app.collision.element_red.size() && app.collision.element_red[i];
        const bool marque = i < app.collision.element_marked.size() && app.collision.element_marked[i];
        add(e, e.Numero, e.Numero, e.Placement, rouge, marque, e.Filaire != 0);
    }

    // The magazine and the tools at their places (the mounted one is in the spindle).
    if (m.PositionMagasin > 0) {
        if (has_mesh(m.Magasin) && m.Magasin.Visible != 0)
            add(m.Magasin, kMagazineMesh, kMagazineMesh, m.Magasin.Placement, false, false, m.Magasin.Filaire != 0);
        // n is kept below the size of Emplacements_Magasin so that index t is valid; slot 0 is
        // never read.
        const int n = std::min<int>(m.NB_outil, static_cast<int>(m.Emplacements_Magasin.size()) - 1);
        for (int t = 1; t <= n; ++t) {
            // The mounted tool is left out here because it is drawn in the spindle.
            if (t == m.Outil_Courant) continue;
            MeshDrawCall a;
            a.mesh = a.pick_name = kToolMeshBase + t;
            // The slot offset applies in the magazine's frame, which is then placed and held by
            // the fixed matrix.
            a.model = multiply(multiply(plan.fixed, m.Magasin.Placement),
                               translation_matrix(m.Emplacements_Magasin[static_cast<std::size_t>(t)]));
            plan.meshes.push_back(a);
        }
    }

    // The mounted tool, its tip at the driven point, its axis along the spindle.
    if (m.Outil_Courant != 0 && driven_element_index(m) >= 0) {
        MeshDrawCall a;
        a.mesh = kCurrentToolMesh;
        a.pick_name = kToolMeshBase + m.Outil_Courant;
        a.model = multiply(plan.fixed, app.kinematics.tool_placement);
        plan.meshes.push_back(a);
    }

    // A multi-spindle head: the spindles after the driven one, up to Element_Principaux, carry
    // tools 2, 3, … of the list, each turned by its spindle's OffsetAxe about the spindle's axis.
    if (m.MultiBroche != 0) {
        // The loop stops at Element_Principaux or at the last element, whichever comes first.
        const int last = std::min<int>(m.Element_Principaux, static_cast<int>(m.Elements.size()) - 1);
        int k = 2;
        // k goes up even when a spindle is skipped, so a spindle's tool number follows its
        // position: with Element_Pilote 3, element 4 carries tool 2 and element 5 tool 3.
        for (int i = m.Element_Pilote + 1; i <= last; ++i, ++k) {
            const Element_Machine& e = m.Elements[static_cast<std::size_t>(i)];
            if (!places[static_cast<std::size_t>(i)] || e.Visible == 0) continue;
            MeshDrawCall a;
            a.mesh = a.pick_name = kToolMeshBase + k;
            a.model = multiply(plan.fixed, multiply(e.Placement, rotation_matrix(e.OffsetAxe, e.Vecteur)));
            plan.meshes.push_back(a);
        }
    }

    const Piece& p = app.workpiece;
    // This must stay the last add so the workpiece ends the solids list.
    if (view.PieceVisible && p.Piece_Chargee && has_mesh(p))
        add(p, kWorkpieceMeshNumber, kWorkpieceMeshNumber, p.Placement, app.collision.workpiece_red,
            app.collision.workpiece_marked, app.machine_settings.Filaire_Piece != 0);
}

void visible_points(const ScenePlan& plan, std::vector<Vecteur3D>& points) {
    points.clear();
    for (const SolidDrawCall& call : plan.solids) {
        const Maillage& mesh = call.solid->Maillage;
        // The count is clamped to both NbVertex (a negative one reads as 0) and the stored
        // vertices.
        const std::size_t n = std::min(static_cast<std::size_t>(std::max(mesh.NbVertex, 0)), mesh.Vertex.size());
        for (std::size_t i = 0; i < n; ++i) points.push_back(apply(call.model, mesh.Vertex[i]));
    }
}

void fit_scene(const SimulationState& app, ViewState& view, int width, int height) {
    ScenePlan plan;
    // A fresh plan, so the view's switches (workpiece shown or not) change what gets framed.
    plan_scene(app, view, plan);
    std::vector<Vecteur3D> points;
    visible_points(plan, points);
    fit_view(view, points, width, height);
}

void Construire_Grille(const SimulationState& app, ViewMesh& grille) {
    grille.clear();
    const double P = app.machine_settings.PasGrille;
    const int gx = app.machine_settings.GrilleX, gy = app.machine_settings.GrilleY;
    // A zero or negative step leaves the grid and the axes marker empty.
    if (P <= 0.0) return;
    const ViewColour noir{0.0f, 0.0f, 0.0f, 1.0f};
    const auto segment = [&](double x0, double y0, double x1, double y1) {
        ViewVertex a, b;
        a.p = {static_cast<float>(x0), static_cast<float>(y0), 0.0f};
        b.p = {static_cast<float>(x1), static_cast<float>(y1), 0.0f};
        a.n = b.n = {0.0f, 0.0f, 1.0f};
        a.c = b.c = noir;
        grille.lines.push_back(a);
        grille.lines.push_back(b);
    };
    // Lines every ten steps from −gx: gx = 25 gives k = −25, −15, −5, 5, 15, 25, each line running
    // from −gy·P to gy·P.
    for (int k = -gx; k <= gx; k += 10) segment(k * P, -gy * P, k * P, gy * P);
    for (int k = -gy; k <= gy; k += 10) segment(-gx * P, k * P, gx * P, k * P);

    // The workpiece axes marker at the workpiece origin, turned with it.
    add_axes_marker(grille, workpiece_placement(app.workpiece), P);
}

namespace {

void line(ViewMesh& m, const Vecteur3D& a, const Vecteur3D& b, ViewColour c) {
    ViewVertex s0, s1;
    s0.p = {static_cast<float>(a.X), static_cast<float>(a.Y), static_cast<float>(a.Z)};
    s1.p = {static_cast<float>(b.X), static_cast<float>(b.Y), static_cast<float>(b.Z)};
    s0.n = s1.n = {0.0f, 0.0f, 1.0f};
    s0.c = s1.c = c;
    m.lines.push_back(s0);
    m.lines.push_back(s1);
}

// The root box of the workpiece in red, moved by the workpiece origin (its angle is not applied),
// and an arrow on each face: green for the selected face, red for the others.
void box_and_arrows(const SimulationState& app, SceneMarkers& mq) {
    const Piece& p = app.workpiece;
    if (p.Boites.empty()) return;
    const Boite_Decomposition& b = p.Boites[0];
    // The centre moves by Origine_Piece only; no rotation is applied.
    const Vecteur3D c = b.Centre + p.Origine_Piece;
    const double h[3] = {b.DemiTailles[0], b.DemiTailles[1], b.DemiTailles[2]};
    const ViewColour rouge{0.8f, 0.0f, 0.0f, 1.0f};
    const ViewColour vert{0.0f, 0.8f, 0.0f, 1.0f};
    const auto coin = [&](int i) {
        // Bits 0, 1 and 2 of i pick the + or − half size on X, Y and Z.
        return Vecteur3D{c.X + ((i & 1) ? h[0] : -h[0]), c.Y + ((i & 2) ? h[1] : -h[1]),
                         c.Z + ((i & 4) ? h[2] : -h[2])};
    };
    // Each corner joins the neighbour that sets one of its clear bits, giving each of the 12 edges
    // exactly once.
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if (!(i & bit)) line(mq.world, coin(i), coin(i | bit), {1.0f, 0.0f, 0.0f, 1.0f});

    // Without a positive grid step the arrows are sized from 10.
    const double P = app.machine_settings.PasGrille > 0 ? app.machine_settings.PasGrille : 10.0;
    // The step, truncated and kept in 1..64, gives the stack count: a step of 2.5 gives 2.
    const int piles = std::clamp(static_cast<int>(P), 1, 64);
    struct Orientation {
        Vecteur3D decalage;
        double angle;
        Vecteur3D axis;
    };
    // Entry 0 is empty so that face numbers 1..6 index directly; each entry moves to the face
    // centre and turns the arrow's +Z by the angle about the axis.
    const Orientation faces[7] = {
        {},
        {{h[0], 0, 0}, 90.0, {0, 1, 0}},
        {{-h[0], 0, 0}, 90.0, {0, -1, 0}},
        {{0, h[1], 0}, 90.0, {-1, 0, 0}},
        {{0, -h[1], 0}, 90.0, {1, 0, 0}},
        {{0, 0, h[2]}, 0.0, {0, 0, 1}},
        {{0, 0, -h[2]}, 180.0, {1, 0, 0}},
    };
    for (int f = 1; f <= 6; ++f) {
        const ViewColour colour = f == p.Face_Selectionnee ? vert : rouge;
        Matrice4x4 M = translation_matrix(c + faces[f].decalage);
        M = multiply(M, rotation_matrix(faces[f].angle, faces[f].axis));
        ViewMesh& m = mq.arrows[static_cast<std::size_t>(f)];
        // The shaft has radius 0.3·P and length 3·P; the head below sits at its end.
        add_cylinder(m, M, colour, 0.3 * P, 0.3 * P, 3.0 * P, 16, piles);
        const Matrice4x4 bout = multiply(M, translation_matrix({0, 0, 3.0 * P}));
        // The disk closes the base of the cone, which is twice as wide as the shaft.
        add_disk(m, bout, colour, 0.0, 0.6 * P, 16, 1, QuadricOrientation::Inside);
        add_cone(m, bout, colour, 0.6 * P, 3.0 * P, 16, piles);
    }
}

}  // namespace

void build_markers(const SimulationState& app, const ViewState& view, SceneMarkers& mq) {
    // Every marker mesh is rebuilt from empty on each frame.
    mq.camera.clear();
    mq.view.clear();
    mq.world.clear();
    for (ViewMesh& f : mq.arrows) f.clear();
    const ViewState& v = view;
    const double zoom = v.Zoom;

    if (rotation_marker_visible(v)) add_rotation_marker(mq.camera, zoom);

    // While only the first corner is set, the rectangle is drawn with its two diagonals in green
    // and blue.
    if (v.zoom_window == Fenetre_Zoom::FirstCorner) {
        const auto& k = v.zoom_rectangle.corners;
        const ViewColour noir{0, 0, 0, 1};
        for (std::size_t i = 0; i < 4; ++i) line(mq.view, k[i], k[(i + 1) % 4], noir);
        line(mq.view, k[0], k[2], {0.0f, 0.7f, 0.0f, 1.0f});
        line(mq.view, k[1], k[3], {0.0f, 0.0f, 0.7f, 1.0f});
    }

    // The radius is 0.15 over the zoom, 0.075 at zoom 2; the positive zoom test guards the
    // division.
    if (zoom > 0.0 && v.world_point_valid && !drag_in_progress(v))
        add_sphere(mq.world, translation_matrix(v.Point_Monde), {0.7f, 0.0f, 0.0f, 1.0f}, 0.15 / zoom, 16, 16);

    // The program origin marker, turned with the program frame.
    const Repere_Programme& o = app.program_state.Origine_Programme;
    ViewMesh origin;
    add_origin_marker(origin, zoom);
    const Matrice4x4& M = o.F;
    // Only the marker's triangles are moved by the program frame F and copied into the world mesh.
    for (ViewVertex& s : origin.triangles) {
        const Vecteur3D q = apply(M, {s.p[0], s.p[1], s.p[2]});
        s.p = {static_cast<float>(q.X), static_cast<float>(q.Y), static_cast<float>(q.Z)};
        mq.world.triangles.push_back(s);
    }

    const WorkpieceMeasure& mesure = app.workpiece.measure;
    if (mesure.Mesure_Visible) line(mq.world, mesure.Point_Mesure_1, mesure.Point_Mesure_2, {1.0f, 0.35f, 0.1f, 1.0f});

    // The arrows need both a selected face and a loaded workpiece.
    if (app.workpiece.Face_Selectionnee != kFaceNone && app.workpiece.Piece_Chargee) box_and_arrows(app, mq);
}

}  // namespace kestrel
