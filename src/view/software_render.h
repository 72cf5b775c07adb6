#pragma once
// A picture of the 3D view drawn on the CPU, for reports made where there is no display, GPU or
// EGL (kestrel-cli). It draws what a frame of the view draws — the scene plan's solids under their
// placements in their colours (red while in collision, tinted once collided), the tools, the floor
// grid and markers, the tool path — through the view's camera (view/camera), into RGB bytes.
//
// How it draws, and where it differs from the OpenGL view:
//  - Triangles are filled with a depth buffer (nearer or equal wins, as the view's GL_LEQUAL) and
//    coloured per vertex (Gouraud): the view's lighting — a global ambient of 0.2, then each light
//    of the machine file (positional, in eye coordinates) with its ambient and diffuse terms, on
//    the solid's colour — worked out at the vertices instead of at every pixel.
//  - A facet lit from behind is lit as from the front (its normal turned towards the eye), so
//    that a mesh with reversed normals does not come out black. Facet normals are taken from the
//    vertices; a file's normals may be missing or wrong.
//  - Transparent solids are blended over what was drawn before them, in the plan's order.
//  - Lines (grid, path, wireframe, outlines) are one pixel wide and unlit. Filled triangles are
//    pushed back in depth as the view's polygon offset pushes them (twice their depth slope and
//    one unit of a 24-bit depth buffer), so that outlines on a facet show. No text is drawn.
//
// The same inputs give the same bytes: fixed order, no threads, no clock. Memory is bounded: a
// side above kMaxPictureSide is refused, and the buffers (3 bytes of colour and 4 of depth a
// pixel) are kept and reused from one picture to the next; drawing allocates nothing per triangle.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/matrices.h"
#include "geometry/vecteur3d.h"
#include "machine/definition_machine.h"
#include "view/scene.h"
#include "view/view_mesh.h"
#include "view/view_state.h"

namespace kestrel {

struct SimulationState;

// The largest side of a picture, in pixels (the JPEG writer's limit too).
inline constexpr int kMaxPictureSide = 4096;

// `height` rows of `width` pixels, top row first, three bytes (red, green, blue) a pixel.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Fills triangles and draws lines into a picture with a depth buffer. Coordinates go through the
// projection × model-view set last (OpenGL's matrices, view/camera) to the picture; depths outside
// the projection's near and far planes are cut off, as OpenGL clips them.
class SoftwareRaster {
public:
    // Sizes the picture, fills it with `background` (0..1) and the depth buffer with the far
    // plane. False, leaving the picture as it was, when a side is below 1 or above
    // kMaxPictureSide.
    bool begin(int width, int height, const std::array<float, 3>& background);

    // The lights of the machine file (at most two are used, as the view does); none leaves the
    // global ambient alone.
    void set_lights(std::span<const Light> lights);

    void set_transform(const Matrice4x4& modelview, const Matrice4x4& projection);

    // A lit triangle with a normal and a colour at each vertex (normals need not be unit).
    void triangle(const Vecteur3D (&p)[3], const Vecteur3D (&n)[3], const ViewColour (&c)[3]);
    // An unlit segment, its colour taken from `ca` to `cb`.
    void line(const Vecteur3D& a, const Vecteur3D& b, const ViewColour& ca, const ViewColour& cb);

    const RgbPicture& picture() const { return picture_; }

private:
    // A point on the picture: pixels from the top left, depth −1 (near) .. 1 (far).
    struct ScreenPoint {
        double x = 0.0, y = 0.0, z = 0.0;
    };
    bool to_screen(const Vecteur3D& p, ScreenPoint& s) const;
    ViewColour lit(const Vecteur3D& p, const Vecteur3D& n, const ViewColour& c) const;
    void plot(std::size_t pixel, double z, const ViewColour& c);

    RgbPicture picture_;
    std::vector<float> depth_;
    Matrice4x4 modelview_ = Matrice4x4::identity();
    Matrice4x4 clip_ = Matrice4x4::identity();                  // projection × model-view
    double normals_[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // the model-view's inverse transpose
    int light_count_ = 0;
    std::array<Light, 2> lights_{};
};

// Draws one frame of the view of `app` as seen through `view` into a picture of width × height
// pixels, on the machine file's background. Keeps its buffers for the next picture.
class SoftwareRenderer {
public:
    // False, leaving the picture as it was, when a side is below 1 or above kMaxPictureSide.
    bool render(const SimulationState& app, const ViewState& view, int width, int height);
    const RgbPicture& picture() const { return raster_.picture(); }

private:
    void draw_mesh(const ViewMesh& mesh, const Matrice4x4& modelview, const Matrice4x4& projection);
    void draw_solid(const SolidDrawCall& call, const Matrice4x4& modelview, const Matrice4x4& projection);

    SoftwareRaster raster_;
    ScenePlan plan_;
    SceneMarkers markers_;
    ViewMesh scratch_;
};

}  // namespace kestrel
