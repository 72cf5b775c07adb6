#pragma once
// The program frame: the programmed origin and a rotation of the part about Z. A programmed point
// p goes to the machine as F·p; a machine point q comes back as (q − origin)·inverse.

#include "geometry/matrices.h"

namespace kestrel {

struct Repere_Programme {
    Vecteur3D origin;
    double angle_deg = 0.0;
    Matrice4x4 F = Matrice4x4::identity();  // translation by the origin, then rotation about Z
    Matrice3x3 inverse = matrix_from_rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
};

// Recomputes F and its inverse rotation; call whenever the origin or the angle changes.
void set_program_frame(Repere_Programme& r, const Vecteur3D& origin, double angle_deg);
Vecteur3D program_to_machine(const Repere_Programme& r, const Vecteur3D& p);
Vecteur3D machine_to_program(const Repere_Programme& r, const Vecteur3D& q);

}  // namespace kestrel
