#pragma once
// The pair of a collision event: the solids the collision test found at the colliding step, named
// as the user knows them, and their texts in the log and the report tree.

#include <optional>
#include <string>
#include <string_view>

#include "simulation/program_state.h"

namespace kestrel {

struct Context;
struct SimulationState;

// The solids of the contact the last collision test found (CollisionState::contact), with their
// names: an element's Nom, the tool's name in the tool list, the workpiece's file name. None when
// that test found no contact.
std::optional<CollisionPair> last_collision_pair(const SimulationState& app);

// The solids of a pair of the collision test, named.
CollisionPair named_pair(const SimulationState& app, const ContactSolids& solids);

// One solid in words of the catalogue: "Elément 3 (Tete_Z)", "Outil 10 (Palpeur)",
// "Pièce (Bloc.stl)"; without the brackets when the solid has no name.
std::string solid_text(const Context& ctx, const NamedSolid& solid);

// What follows the collision's log line: " : Elément 3 (Tete_Z) / Pièce (Bloc.stl)" in French.
std::string pair_log_suffix(const Context& ctx, const CollisionPair& pair);

// The report tree's line of the pair: "Solides : Elément 3 (Tete_Z) / Pièce (Bloc.stl)".
std::string pair_tree_text(const Context& ctx, const CollisionPair& pair);

// The kind as the XML report and the JSON summary write it, whatever the language: "element",
// "tool", "workpiece" ("" for none).
std::string_view solid_kind_key(SolidKind kind);

}  // namespace kestrel
