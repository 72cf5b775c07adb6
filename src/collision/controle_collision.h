#pragma once
// Collision detection (module ControleCollision): the tool against the workpiece, the element
// pairs of the machine's collision table, an element against the workpiece, and the chuck jaws
// closing on the workpiece.
//
// Every solid carries the box hierarchy of its mesh (Boites, mesh/decomposition.h) in its own
// frame. A test places boxes and facets in the machine frame only as far as the descent needs
// them: a placed box has centre R·c + T, the three columns of R (normalised) as axes, and half
// extents that still hold the placed contents (R is the single-precision rotation of the solid's
// placement, which is orthonormal only to about 1e-7; the half extents absorb that). The walk
// stops at the first contact.
//
// What counts as a contact. Two facets intersect when they share at least one point; touching
// counts, and so does a gap smaller than kContactTolerance times the largest coordinate involved
// (1e-9 mm at a metre from the origin), so that faces that touch by construction keep touching
// after rounding. Boxes overlap by the same rule. Facets that are only a segment or a point (zero
// area) take part like any other; two such facets that are parallel segments may be reported
// touching when only their lines are close.
//
// No allocation in the step: boxes and facets are placed into buffers kept in CollisionState and
// sized at the first test after a machine or tool change. The workpiece is placed once, when its
// collision copy is made (Preparer_Piece_Collision), and stays placed across steps.
//
// The collided state is kept per solid (element_red, workpiece_red, tool_red); the view
// draws those solids in red. Every change of that state asks the view for a redraw. A solid that
// was red once keeps a mark (element_marked, …) after the next move clears the red, so that a run
// that goes on after a collision still shows what met; the marks last until a new run begins.

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "collision/contact_solids.h"
#include "collision/facet_bounds.h"
#include "collision/near_miss.h"
#include "collision/step_coherence.h"
#include "collision/sweep_start.h"
#include "geometry/matrices.h"
#include "geometry/vecteur3d.h"
#include "machine/definition_machine.h"
#include "mesh/maillage.h"

namespace kestrel {

struct Context;
struct KinematicsState;
struct MeshStats;
struct Bibliotheque_Outils;

// Relative gap below which two facets count as touching (see the top of this file).
inline constexpr double kContactTolerance = 1e-12;
// The same for boxes, wider, so that the boxes never cull a pair of facets that the facet test
// takes as touching (a leaf holds its facets to within the decomposition's own allowance).
inline constexpr double kBoxTolerance = 1e-10;

// Values of the collision table (Table_Collision): what is tested for element j (row) against
// column k (an element, or the workpiece for the last column).
enum Mode_Paire : std::int16_t {
    kPairNone = 0,       // not tested
    kPairRootBoxes = 1,  // the two placed root boxes overlap
    kPairHierarchy = 2,  // descent; overlapping leaves just below the roots suffice
    kPairFacets = 3,     // descent with facet tests at every depth
    kPairWorkpiece = 4,  // element j against the workpiece, as 2
};

// Element_Touche of a contact of the mounted 3D tool (Element_Outil_3D) with the workpiece.
inline constexpr int kTool3DHit = -1;

// The first collision found since the last Effacer_Collision: Trouvee 1 (or 0 when cleared), the
// two solids. Second is Element + 1 for the workpiece; a tool against the workpiece is (1, 0, N+1).
struct ElementPair {
    std::int16_t found = 0;
    std::int16_t first = 0;
    std::int16_t second = 0;
    friend bool operator==(const ElementPair&, const ElementPair&) = default;
};

// The placed form of one box: centre, unit axes, half extents in the machine frame.
struct WorldBox {
    Vecteur3D Centre;
    Vecteur3D Axes[3];
    double DemiTailles[3] = {0, 0, 0};
    bool degenerate = false;  // an axis of zero length: overlaps nothing
};

// The placement of a solid as the collision test uses it: R in single precision (column i, the
// image of axis i), T, and what placing a box needs (unit axes, the spread of R's columns).
struct CollisionPlacement {
    Matrice3x3_Simple rotation;
    Vecteur3D translation;
    Vecteur3D Axes[3];        // the columns of Rotation, normalised
    double spread[3][3]{};    // |column i · axis j|: half extent j of a placed box is Σi h_i · this
    bool degenerate = false;  // a column of zero length (or not finite)
};

// R and T from a placement matrix (upper-left 3 × 3 block and entries 12, 13, 14).
CollisionPlacement collision_placement(const Matrice4x4& placement);

// A box placed by a placement: for stored boxes (unit X, Y, Z axes).
WorldBox place_box(const CollisionPlacement& p, const Boite_Decomposition& b);

// Placed boxes and facets of one element's (or the tool's) hierarchy for the current test. Each
// test starts a new generation: a box or leaf whose stamp is older is placed again on first use.
struct CollisionSolid {
    const Boites* source = nullptr;          // the hierarchy mirrored
    std::size_t source_size = 0;             // its size when the buffers were laid out
    std::vector<WorldBox> placed_boxes;      // centre and half extents (the axes are Placement's)
    std::vector<std::uint32_t> box_marks;    // generation that placed each box
    std::vector<std::uint32_t> facet_marks;  // generation that placed each leaf's facets
    std::vector<std::size_t> facet_starts;   // first placed facet of each box; one more entry
    std::vector<Facette> Facettes_Placees;
    std::uint32_t generation = 1;
    std::uint64_t call_number = 0;  // the test that placed it last (CollisionState::Appel)
    CollisionPlacement placement;
    bool nested = false;  // every child box lies within its parent (checked at the layout)
    // The hull and the slab of the facets below each box (collision/facet_bounds.h), in the
    // solid's frame, worked out with the layout; the hulls placed as well, stamped like the boxes.
    std::vector<FacetHull> hulls;
    std::vector<FacetHull> placed_hulls;
    std::vector<std::uint32_t> hull_marks;
    std::vector<FacetSlab> slabs;
    // Its placement as coherence between steps compares it, taken once per test.
    PlacementSnapshot snapshot;
    std::uint64_t snapshot_call = 0;
};

// An axis-aligned box around a run of the workpiece's placed facets (centre, half extents), with
// which the facet test of a leaf passes over the facets that cannot reach the other leaf's box.
struct FacetGroup {
    Vecteur3D Centre;
    Vecteur3D half_extent;
};

// A box of the workpiece's copy as the walk reads it, packed in one cache line: placed centre and
// half extents (the axes are the placement's), its children (consecutive from first_child), and
// whether it is a leaf and holds facets.
struct alignas(64) WorkpieceNode {
    Vecteur3D Centre;
    double half_extent[3] = {0, 0, 0};
    std::int32_t first_child = 0;
    std::int32_t child_count = 0;
    bool leaf = false;
    bool has_facets = false;
};

// Facets per group, and groups per super-group, in the workpiece's leaves.
inline constexpr std::size_t kFacetsPerGroup = 8;
inline constexpr std::size_t kGroupsPerSuperGroup = 8;

// The state of the collision test, one per session (the engine's).
struct CollisionState {
    // The setting that makes every move step test collisions ("Tester Collision").
    bool Test_Collision_Actif = false;

    ElementPair Paire_Collision;
    bool Outil_Touche = false;              // the last test found the tool against the workpiece
    int Element_Touche = 0;                 // the solid of the last contact with the workpiece (kTool3DHit: the tool)
    std::int32_t Boite_Piece_Touchee = -1;  // leaves of that contact
    std::int32_t Boite_Element_Touchee = -1;
    bool Collision_Trouvee = false;  // stops every descent once set
    // The two solids of the contact the last Tester_Collisions or Confirmer_Contact found, whether
    // or not it was the first since Effacer_Collision; none when that call found no contact.
    ContactSolids contact;
    // The walk without its shortcuts (children clear of the other parent box passed over before the
    // pairs are tested, the axes' cosines worked out once per pair of solids, the workpiece's facets
    // culled by groups, the workpiece's boxes read from workpiece_nodes, pairs of boxes and facets
    // passed over when one solid's slab and the other's hull are apart): the same answers and the
    // same leaves, only slower. For tests.
    bool simple_descent = false;

    // The workpiece's collision copy: its boxes (placed in workpiece_nodes, or in place with
    // Boite_Placee when those are not ready; facets in place, Facettes_Placees),
    // its placement. workpiece_prepared while the copy belongs to a loaded workpiece.
    Element_Machine Piece_Collision;
    bool workpiece_prepared = false;
    Matrice3x3_Simple Rotation_Piece;
    Vecteur3D Translation_Piece;
    // Made with the copy: every child box of its hierarchy lies within its parent (which lets the
    // walk pass over a child that is clear of the other solid's box), and the facets of each leaf,
    // placed and ordered so that runs of kFacetsPerGroup are close together, with a box around
    // each run (workpiece_groups) and around each run of kGroupsPerSuperGroup groups
    // (workpiece_super_groups). workpiece_first_group[i] is the first group of box i (one entry more
    // than boxes), likewise workpiece_first_super_group.
    bool workpiece_nested = false;
    bool groups_ready = false;
    std::vector<FacetGroup> workpiece_groups;
    std::vector<FacetGroup> workpiece_super_groups;
    std::vector<std::int32_t> workpiece_first_group;
    std::vector<std::int32_t> workpiece_first_super_group;
    // The copy's boxes placed and packed (WorkpieceNode), one per box, made with the copy when every
    // box's children are consecutive and inside the array (nodes_ready).
    bool nodes_ready = false;
    std::vector<WorkpieceNode> workpiece_nodes;
    // The slab around the placed facets below each box of the copy (collision/facet_bounds.h),
    // made with the groups (slabs_ready).
    bool slabs_ready = false;
    std::vector<FacetSlab> workpiece_slabs;

    // Solids shown as collided (red) until the next Effacer_Collision.
    std::array<bool, kMaxElement + 1> element_red{};
    bool workpiece_red = false;
    bool tool_red = false;
    // Solids that collided since clear_collision_marks.
    std::array<bool, kMaxElement + 1> element_marked{};
    bool workpiece_marked = false;
    bool tool_marked = false;

    // Coherence between steps (collision/step_coherence.h): a pair proven clear at its last test
    // is passed over while the motion since stays below its clearance. Off, every pair is tested
    // from scratch at every step (the same verdicts; for tests). The memory is indexed by
    // j·(Element + 2) + k for element j against column k, the last entry for the 3D tool; a
    // memory of another revision is void (a machine, workpiece or tool change bumps it).
    bool coherence = true;
    std::vector<PairMemory> pair_memory;
    std::uint64_t coherence_revision = 1;
    std::uint64_t pairs_tested = 0;       // exact pair tests made
    std::uint64_t pairs_passed_over = 0;  // pair tests passed over by coherence

    // The clearance check: with a setting above 0 (mm), a test that finds no contact also works
    // out how close each tested pair comes (collision/near_miss.h), indexed as pair_memory. The
    // least distance is searched only below what could still change the pair's figures (its
    // run's least, and the block's below the setting), and not at all while coherence proves the
    // pair farther than that.
    double clearance_setting = 0.0;
    std::vector<PairNearness> nearness;

    // The continuous mode (collision/swept_test.h): a step is tested over the whole of its motion,
    // not only where it ends, so that no contact passes between two steps whatever their length.
    // `sweep` is the last placement that mode tested clear, where the next step's motion starts.
    bool continuous = false;
    SweepStart sweep;
    std::uint64_t sweep_tests = 0;  // placements tested between steps by the continuous mode

    // Working buffers, reused from step to step.
    std::uint64_t call_count = 0;                 // counts the tests: a solid is placed once per test
    std::vector<CollisionSolid> placed_elements;  // by element index
    CollisionSolid placed_tool;
    CollisionPlacement workpiece_placement;
    std::vector<std::int32_t> kept_facets;  // facet filter of Tester_Facettes
    // The least-distance search's facets of one leaf that may come near the other leaf, each with
    // a ball and an axis-aligned box around it and its plane (unit normal and offset; a zero normal
    // for a facet of no area); and those of them that may come near one group of facets.
    struct FacetBall {
        const Facette* facet;
        Vecteur3D centre;
        double radius;
        Vecteur3D normal;
        double offset;
        Vecteur3D low, high;
    };
    std::vector<FacetBall> near_facets;
    std::vector<const FacetBall*> reaching_facets;
};

// Whether two boxes (centre, axes, half extents) overlap: the separating-axis test over the six
// face axes and, unless two axes are nearly parallel (cosine above 0.9999999), the nine edge
// products. Axes are normalised first; a box with an axis of zero length overlaps nothing.
// Touching counts as overlapping (kContactTolerance).
bool Intersection_Boites(const Boite_Decomposition& a, const Boite_Decomposition& b);
bool Intersection_Boites(const WorldBox& a, const WorldBox& b);
// The same test on placed boxes whose axes are already unit and orthogonal (three each).
bool placed_boxes_overlap(const Vecteur3D& centre_a, const Vecteur3D* axes_a, const double* demi_a,
                          const Vecteur3D& centre_b, const Vecteur3D* axes_b, const double* demi_b);

// Whether two facets share a point (touching included, within kContactTolerance): the
// separating-axis test over both normals, the nine edge products, and the in-plane edge normals
// of both planes (which settle parallel and coplanar facets and facets of zero area). Exact up to
// rounding in the projections, the same for both argument orders. A non-finite coordinate
// intersects nothing.
bool Intersection_Facettes(const Facette& p, const Facette& q);

// Forgets the placed boxes and facets kept for the elements and the tool: call after a machine
// load or a new decomposition of an element (the buffers are laid out again at the next test).
void forget_placements(CollisionState& engine_state);

// Rebuilds the workpiece's collision copy from `workpiece` (its Boites and Placement) when a workpiece
// is loaded, and places its root; otherwise forgets the copy. Call after every change of the
// workpiece's mesh or placement.
void Preparer_Piece_Collision(CollisionState& engine_state, const Element_Machine& workpiece, bool piece_chargee);

// The collision test of one step. With `avec_piece` (every caller sets it) and a prepared
// workpiece: first the mounted 3D tool against the workpiece (tool_3d_active), which on contact
// ends the test; then every cell of the collision table, rows j = 0..Element, columns k =
// 0..Element + 1, by its Mode_Paire (the last column and the value 4 stand for the workpiece).
// Uses the element placements and tool_placement of the last Placer_Elements. True on a contact;
// the first contact since Effacer_Collision sets Paire_Collision and marks its two solids red.
// The diagonal (an element against itself) and elements without a hierarchy are not tested.
// A failure inside the test (out of memory) propagates: a test that could not be made never
// answers "no contact"; the driver turns it into an error event that stops the run.
bool Tester_Collisions(Context& ctx, Definition_Machine& machine, const KinematicsState& cinematique,
                       CollisionState& engine_state, bool avec_piece = true);

// After a contact with the workpiece: whether the facets of the two leaves of that contact still
// intersect at the current placements. On an intersection with no collision recorded yet,
// Paire_Collision = (1, Element + 1, Element_Touche) and both solids turn red. Failures
// propagate as in Tester_Collisions.
bool Confirmer_Contact(Context& ctx, Definition_Machine& machine, const KinematicsState& cinematique,
                       CollisionState& engine_state);

// Start of every move: when a collision is recorded, clears it and every red mark; the solids
// that were red keep their collided mark.
void Effacer_Collision(Context& ctx, CollisionState& engine_state);
// A new run: no solid is marked as collided any more.
void clear_collision_marks(CollisionState& engine_state);

// A new run for the clearance check: no least distance known.
void reset_clearance(CollisionState& engine_state);

// The clearance check keeps each least distance to within this (mm) or 2 %, whichever is more:
// a distance is searched for again only when it may have fallen that far below the last one, and
// a distance above the setting is searched to within that much (below the setting, exactly).
inline constexpr double kClearanceResolution = 0.5;
inline double clearance_tolerance(double distance) { return std::max(kClearanceResolution, 0.02 * distance); }

// How far the clearance check looks for each pair's least distance: ten times the setting, and
// at least 50 mm. A pair that stays farther has no least distance in the run's figures.
double clearance_search_limit(double setting);

// The toolbar and debug "Test collision": runs Tester_Collisions and logs message 1501
// "Collision trouvée" (kind 3) or 1502 "Pas de collision" (kind 1).
bool run_collision_test_command(Context& ctx, Definition_Machine& machine, const KinematicsState& cinematique,
                                CollisionState& engine_state);

// The debug "SVG STL Test collision": writes the two meshes it builds, which hold no facets, to
// "M1.stl" and "M2.stl" in `folder` with SauverSTL. True when both were written.
bool save_collision_test_stl(Context& ctx, const std::filesystem::path& folder);

// Tool change: forgets the previous 3D tool; when tool `tool` is a single cutter of kind
// 3DCUTTER (15) or TOUCHPROBE (16) in the library, Element_Outil_3D becomes a copy of the driven
// element carrying that cutter's mesh, decomposed with Niveau_Decomposition levels, and
// tool_3d_active is set. True when a 3D tool was mounted.
bool mount_3d_tool_element(Context& ctx, MeshStats& stats, Definition_Machine& machine,
                           const Bibliotheque_Outils& library, CollisionState& engine_state, int tool);
// The same with the mesh given.
void prepare_3d_tool_element(Context& ctx, MeshStats& stats, Definition_Machine& machine, CollisionState& engine_state,
                             const Maillage& solid);

// Chuck closing (0, from the chuck's Maxi_axe down to 0) or opening (1, from 0 up): the jaw value
// of the first contact of the first jaw with the workpiece, refined in five passes of finer steps
// (1, 1/2, 1/6, 1/24, 1/120 mm); 0 without contact, without a workpiece, or without a chuck (then
// message 2022 "Erreur pas de mandrin détecté" in a box). Moves the jaws and places the machine;
// the jaws are left at the last value tried. Stops early on a stop request.
double Serrer_Mandrin(Context& ctx, Definition_Machine& machine, KinematicsState& cinematique,
                      CollisionState& engine_state, int direction);

// The first jaw against the workpiece at the current jaw values, facet tests at every depth.
// When the jaw has no hierarchy, shows messages 2026 and 2027 in a box and answers false.
bool Tester_Mors_Piece(Context& ctx, Definition_Machine& machine, KinematicsState& cinematique,
                       CollisionState& engine_state);

}  // namespace kestrel
