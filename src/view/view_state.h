#pragma once
// The state of the main 3D view: the camera (zoom, rotations, offsets), the render mode, the display
// switches the scene reads, and what the mouse last pointed at. The window and the project file
// read and write it; the renderer reads it and stores the viewport and matrices of each frame.

#include <array>
#include <cstdint>

#include "geometry/matrices.h"
#include "geometry/vecteur3d.h"

namespace kestrel {

// The zoom-window command: idle, armed by its tool-bar button, first corner placed by a click.
enum class Fenetre_Zoom : std::uint8_t { Inactive, Armed, FirstCorner };

// 1 filled facets with black outlines, 2 outlines only, 3 filled facets.
inline constexpr int kRenderHiddenLines = 1;
inline constexpr int kRenderWireframe = 2;
inline constexpr int kRenderShaded = 3;

// The smallest zoom a mouse zoom leaves.
inline constexpr float kMinZoom = 0.0001f;

// The viewport of the 3D view in pixels, counted as OpenGL counts it (origin at the bottom left).
struct ViewportRect {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    friend bool operator==(const ViewportRect&, const ViewportRect&) = default;
};

// What the last frame drawn leaves for turning a cursor position into model coordinates: its
// viewport and projection, the modelview right after the camera translation (view coordinates)
// and the modelview at the end of the frame (the machine base: world coordinates). The renderer
// stores them after each frame.
struct ViewMatrices {
    ViewportRect viewport;
    Matrice4x4 projection = Matrice4x4::identity();
    Matrice4x4 view = Matrice4x4::identity();
    Matrice4x4 world = Matrice4x4::identity();
};

// The zoom rectangle while its first corner is placed: corner 0 is the first click, corner 2
// follows the cursor, corners 1 and 3 complete the rectangle (pixels, y counted from the top as
// mouse events give it). Coins are the four corners at depth 0.01 in view coordinates, which the
// scene draws; Facteur is the zoom factor of the last update.
struct ZoomRectangle {
    std::array<int, 4> x{};
    std::array<int, 4> y{};
    std::array<Vecteur3D, 4> corners{};
    double factor = 0.0;
};

struct ViewState {
    // The camera: after looking down −Z with +X up, scale by Zoom, rotate Xm about X, Ym about Y,
    // Zm about Z (degrees), then translate by (PosX, PosY, PosZ).
    float Zoom = 0.001f;
    float Xm = 30.0f;
    float Ym = 0.0f;
    float Zm = 45.0f;
    float PosX = 0.0f;
    float PosY = 0.0f;
    float PosZ = 0.0f;

    int Mode_Rendu = kRenderShaded;
    // Opacity of every solid without its own transparency (1 opaque).
    float Alpha_Global = 1.0f;

    bool show_frame = true;               // the floor grid and the workpiece axes marker
    bool PieceVisible = true;             // "Pièce Visible"
    bool rotation_point_visible = false;  // "Voir Point Rotation"

    // Mouse state: the grab point of a drag and the last point under the cursor (view coordinates),
    // the last picked point (world coordinates) and whether one was picked.
    Vecteur3D Point_Saisie;
    Vecteur3D Point_Vue;
    Vecteur3D Point_Monde;
    bool world_point_valid = false;
    // −1 nothing picked, else the decoded pick name (element index, 99 workpiece, 150..155 arrows).
    std::int32_t Objet_Pointe = -1;
    Fenetre_Zoom zoom_window = Fenetre_Zoom::Inactive;

    // The viewport and matrices of the last frame.
    ViewMatrices matrices;
    // Drags, from button down to button up: pan, a workpiece face arrow, and a rotation with Shift
    // held (the rotation-point marker shows while it lasts).
    bool dragging_view = false;
    bool dragging_face = false;
    bool dragging_with_shift = false;
    // The previous cursor position of a drag, pixels.
    int mouse_x = 0;
    int mouse_y = 0;
    // Where the right button went down: a right drag zooms about that point.
    int zoom_anchor_x = 0;
    int zoom_anchor_y = 0;
    ZoomRectangle zoom_rectangle;
};

}  // namespace kestrel
