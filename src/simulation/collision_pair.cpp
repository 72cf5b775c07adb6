/*
 * Turns the solids of a collision contact into named solids, taking each name from the simulation
 * state, then builds their texts from catalogue strings for the log and the report tree, plus a
 * fixed kind key for machine-readable output. named_pair does the naming; last_collision_pair
 * applies it to the last test's contact.
 */
#include "simulation/collision_pair.h"

#include <cstddef>

#include "base/catalogue.h"
#include "simulation/simulation_state.h"

namespace kestrel {
namespace {

// An index out of range, or a None kind, leaves the name empty rather than failing: elements count
// from 0, tool places from 1.
NamedSolid named(const SimulationState& app, const SolidRef& s) {
    NamedSolid n{s.kind, s.number, {}};
    switch (s.kind) {
        case SolidKind::Element: {
            const auto& elements = app.machine.Elements;
            if (s.number >= 0 && static_cast<std::size_t>(s.number) < elements.size())
                n.name = elements[static_cast<std::size_t>(s.number)].Nom;
            break;
        }
        case SolidKind::Tool: {
            const auto& places = app.tool_library.Tsets;
            // Place 0 of the tool list is never named, so tool 0 gets no name even when Tsets
            // holds it.
            if (s.number > 0 && static_cast<std::size_t>(s.number) < places.size())
                n.name = places[static_cast<std::size_t>(s.number)].Ident;
            break;
        }
        case SolidKind::Workpiece: n.name = app.workpiece.Fichier; break;
        case SolidKind::None: break;
    }
    return n;
}

}  // namespace

CollisionPair named_pair(const SimulationState& app, const ContactSolids& solids) {
    return {named(app, solids.first), named(app, solids.second)};
}

std::optional<CollisionPair> last_collision_pair(const SimulationState& app) {
    const ContactSolids& c = app.collision.contact;
    if (!c.found()) return std::nullopt;
    return named_pair(app, c);
}

std::string solid_text(const Context& ctx, const NamedSolid& solid) {
    std::string text;
    // The workpiece has no number in its text; None gives an empty text before any name is added.
    switch (solid.kind) {
        case SolidKind::Element: text = MyLoadResString(ctx, 8750) + " " + std::to_string(solid.number); break;
        case SolidKind::Tool: text = MyLoadResString(ctx, 8751) + " " + std::to_string(solid.number); break;
        case SolidKind::Workpiece: text = MyLoadResString(ctx, 8752); break;
        case SolidKind::None: break;
    }
    // An empty name drops the brackets entirely, so "Elément 3" rather than "Elément 3 ()".
    if (!solid.name.empty()) text += " (" + solid.name + ")";
    return text;
}

std::string pair_log_suffix(const Context& ctx, const CollisionPair& pair) {
    return Format_Catalogue(ctx, 8753, solid_text(ctx, pair.first), solid_text(ctx, pair.second));
}

std::string pair_tree_text(const Context& ctx, const CollisionPair& pair) {
    return Format_Catalogue(ctx, 8754, solid_text(ctx, pair.first), solid_text(ctx, pair.second));
}

// Independent of the catalogue language, so reports stay comparable across languages.
std::string_view solid_kind_key(SolidKind kind) {
    switch (kind) {
        case SolidKind::Element: return "element";
        case SolidKind::Tool: return "tool";
        case SolidKind::Workpiece: return "workpiece";
        case SolidKind::None: break;
    }
    return {};
}

}  // namespace kestrel
