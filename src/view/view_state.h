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
enum class Fenetre_Zoom : std::uint8_t { Inactive, Armee, Premier_Coin };

// 1 filled facets with black outlines, 2 outlines only, 3 filled facets.
inline constexpr int kRenduContours = 1;
inline constexpr int kRenduFilaire = 2;
inline constexpr int kRenduPlein = 3;

// The smallest zoom a mouse zoom leaves.
inline constexpr float kZoomMini = 0.0001f;

// The viewport of the 3D view in pixels, counted as OpenGL counts it (origin at the bottom left).
struct Cadre_Vue {
    int x = 0;
    int y = 0;
    int largeur = 1;
    int hauteur = 1;
    friend bool operator==(const Cadre_Vue&, const Cadre_Vue&) = default;
};

// What the last frame drawn leaves for turning a cursor position into model coordinates: its
// viewport and projection, the modelview right after the camera translation (view coordinates)
// and the modelview at the end of the frame (the machine base: world coordinates). The renderer
// stores them after each frame.
struct Matrices_Vue {
    Cadre_Vue Cadre;
    Matrice4x4 Projection = Matrice4x4::identite();
    Matrice4x4 Vue = Matrice4x4::identite();
    Matrice4x4 Monde = Matrice4x4::identite();
};

// The zoom rectangle while its first corner is placed: corner 0 is the first click, corner 2
// follows the cursor, corners 1 and 3 complete the rectangle (pixels, y counted from the top as
// mouse events give it). Coins are the four corners at depth 0.01 in view coordinates, which the
// scene draws; Facteur is the zoom factor of the last update.
struct Rectangle_Zoom {
    std::array<int, 4> X{};
    std::array<int, 4> Y{};
    std::array<Vecteur3D, 4> Coins{};
    double Facteur = 0.0;
};

struct Etat_Vue {
    // The camera: after looking down −Z with +X up, scale by Zoom, rotate Xm about X, Ym about Y,
    // Zm about Z (degrees), then translate by (PosX, PosY, PosZ).
    float Zoom = 0.001f;
    float Xm = 30.0f;
    float Ym = 0.0f;
    float Zm = 45.0f;
    float PosX = 0.0f;
    float PosY = 0.0f;
    float PosZ = 0.0f;

    int Mode_Rendu = kRenduPlein;
    // Opacity of every solid without its own transparency (1 opaque).
    float Alpha_Global = 1.0f;

    bool Voir_Repere = true;             // the floor grid and the workpiece axes marker
    bool Piece_Visible = true;           // "Pièce Visible"
    bool Point_Rotation_Visible = false;  // "Voir Point Rotation"

    // Mouse state: the grab point of a drag and the last point under the cursor (view coordinates),
    // the last picked point (world coordinates) and whether one was picked.
    Vecteur3D Point_Saisie;
    Vecteur3D Point_Vue;
    Vecteur3D Point_Monde;
    bool Point_Monde_Valide = false;
    // −1 nothing picked, else the decoded pick name (element index, 99 workpiece, 150..155 arrows).
    std::int32_t Objet_Pointe = -1;
    Fenetre_Zoom Zoom_Fenetre = Fenetre_Zoom::Inactive;

    // The viewport and matrices of the last frame.
    Matrices_Vue Matrices;
    // Drags, from button down to button up: pan, a workpiece face arrow, and a rotation with Shift
    // held (the rotation-point marker shows while it lasts).
    bool Glisser_Vue = false;
    bool Glisser_Face = false;
    bool Glisser_Shift = false;
    // The previous cursor position of a drag, pixels.
    int Souris_X = 0;
    int Souris_Y = 0;
    Rectangle_Zoom Rectangle;
};

}  // namespace kestrel
