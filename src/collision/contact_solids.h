#pragma once
// Which two solids a contact of the collision test is between: plain values the test fills in
// place at every call (no allocation), and that the driver turns into the named pair of a
// collision event.

#include <cstdint>

namespace kestrel {

// What a solid of the collision test is. The holder and the magazine are not solids of the test
// (the mounted tool is its cutter's mesh alone), so a contact never names them.
enum class SolidKind : std::int8_t {
    None = 0,
    Element,    // a machine element: number is its index (from 0)
    Tool,       // the mounted 3D tool: number is the tool number
    Workpiece,  // the workpiece: number is 0
};

struct SolidRef {
    SolidKind kind = SolidKind::None;
    int number = 0;
    friend bool operator==(const SolidRef&, const SolidRef&) = default;
};

// The two solids of a contact: the tool or element j (the collision table's row) first, then
// element k (its column) or the workpiece.
struct ContactSolids {
    SolidRef first;
    SolidRef second;
    bool found() const { return first.kind != SolidKind::None; }
    friend bool operator==(const ContactSolids&, const ContactSolids&) = default;
};

}  // namespace kestrel
