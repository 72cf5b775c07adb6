#pragma once
// The state of the main 3D view: the camera (zoom, rotations, offsets), the render mode, the display
// switches the scene reads, and what the mouse last pointed at. The window and the project file
// read and write it; the renderer only reads it.

#include <cstdint>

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
};

}  // namespace kestrel
