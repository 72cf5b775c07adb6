#pragma once
// A coloured triangle list ready for the GPU: every three vertices make a triangle, each vertex
// carries its position, its normal (smooth where a quadric is smooth) and its colour with alpha.
// Tool solids, quadric markers and the grid are built into it by the core; the renderer uploads it
// as it is.

#include <array>
#include <vector>

namespace kestrel {

struct Couleur_Vue {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    friend bool operator==(const Couleur_Vue&, const Couleur_Vue&) = default;
};

struct Sommet_Vue {
    std::array<float, 3> p{};
    std::array<float, 3> n{};
    Couleur_Vue c;
};

struct Maillage_Vue {
    std::vector<Sommet_Vue> triangles;  // 3 per triangle
    std::vector<Sommet_Vue> lignes;     // 2 per segment (normals unused)

    bool vide() const { return triangles.empty() && lignes.empty(); }
    void vider() {
        triangles.clear();
        lignes.clear();
    }
};

}  // namespace kestrel
