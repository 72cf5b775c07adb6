#pragma once
// Machines written in code for tests, benchmarks and fuzz targets: an element table as the machine
// guide (docs/machines.md) writes it, row by row.

#include <cstdint>
#include <initializer_list>

#include "geometry/vecteur3d.h"
#include "machine/definition_machine.h"

namespace kestrel::testing {

// One row of an element table: name (for an axis, the NC letter that drives it), axis kind,
// origin relative to the element before it, axis vector, travel, the element a side chain goes on
// with (0: none) and the axis value to start at.
struct ElementRow {
    const char* name = "";
    std::int16_t type = kAxisFixedAsRead;
    Vecteur3D origin{};
    Vecteur3D vector{0, 0, 1};
    float minimum = -1000.0f;
    float maximum = 1000.0f;
    std::int16_t associe = 0;
    float value = 0.0f;
};

// A machine of these elements, Element the last index, with the fixed and driven elements and the
// axis count given (Element_Principaux is the driven element), and a collision table of its size.
inline Definition_Machine machine_from_rows(std::initializer_list<ElementRow> rows, int fixed, int pilote, int nb_axe) {
    Definition_Machine m;
    m.Elements.clear();
    for (const ElementRow& r : rows) {
        Element_Machine e;
        e.Nom = r.name;
        e.Type_axe = r.type;
        e.Origine = r.origin;
        e.Vecteur = r.vector;
        e.Mini_axe = r.minimum;
        e.Maxi_axe = r.maximum;
        e.ElementAssocie = r.associe;
        e.Valeur = r.value;
        e.Numero = static_cast<std::int16_t>(m.Elements.size() + 1);
        m.Elements.push_back(e);
    }
    m.Element = static_cast<std::int16_t>(m.Elements.size() - 1);
    m.Element_Fixe = static_cast<std::int16_t>(fixed);
    m.Element_Pilote = static_cast<std::int16_t>(pilote);
    m.Element_Principaux = static_cast<std::int16_t>(pilote);
    m.NB_axe = static_cast<std::int16_t>(nb_axe);
    m.Table_Collision.reset_size(m.Element);
    return m;
}

// The 3-axis gantry many tests drive: X, Y, Z carry the spindle over a fixed table, each with the
// given travel either side of 0.
inline Definition_Machine gantry_3_axes(float travel = 100.0f, double z_origin = 0.0) {
    return machine_from_rows({{"Table", kAxisFixedAsRead, {0, 0, 0}, {0, 0, 1}, -travel, travel},
                              {"X", kAxisLinear, {0, 0, 0}, {1, 0, 0}, -travel, travel},
                              {"Y", kAxisLinear, {0, 0, 0}, {0, 1, 0}, -travel, travel},
                              {"Z", kAxisLinear, {0, 0, z_origin}, {0, 0, 1}, -travel, travel},
                              {"Broche", kAxisFixedAsRead, {0, 0, 0}, {0, 0, 1}, -travel, travel}},
                             0, 4, 3);
}

}  // namespace kestrel::testing
