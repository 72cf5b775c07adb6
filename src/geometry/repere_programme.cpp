#include "geometry/repere_programme.h"

#include <cmath>

#include "geometry/angle_constants.h"

namespace kestrel {

void set_program_frame(Repere_Programme& r, const Vecteur3D& origin, double angle_deg) {
    r.origin = origin;
    r.angle_deg = angle_deg;
    const double a = angle_deg * radians_per_degree();
    const double c = std::cos(a);
    const double s = std::sin(a);
    // T·Rz: rotation columns, then the origin as translation.
    r.F = Matrice4x4::identity();
    r.F.m[0] = c;
    r.F.m[1] = s;
    r.F.m[4] = -s;
    r.F.m[5] = c;
    r.F.m[12] = origin.X;
    r.F.m[13] = origin.Y;
    r.F.m[14] = origin.Z;
    // For row vectors, (q − o)·inverse must undo Rz, so inverse holds Rz's columns as its rows.
    r.inverse = matrix_from_rows({c, -s, 0}, {s, c, 0}, {0, 0, 1});
}

Vecteur3D program_to_machine(const Repere_Programme& r, const Vecteur3D& p) { return apply(r.F, p); }

Vecteur3D machine_to_program(const Repere_Programme& r, const Vecteur3D& q) {
    return frame_coordinates(q, r.origin, r.inverse);
}

}  // namespace kestrel
