/*
 * Keeps the three parts of NcVariables together. The L array is mirrored by "Ln" entries in
 * Table_Noms, and assign_l and reset_variables update both. init_variables rebuilds the names from
 * scratch. to_single narrows values to 32 bits with a defined result for every input.
 */
#include "nc/variables.h"

#include <cmath>
#include <limits>
#include <string>

#include "geometry/angle_constants.h"

namespace kestrel {

void init_variables(NcVariables& v) {
    v.Table_Noms.Clear();
    v.Table_Noms.Add("pi", PI());
    // Runs after Clear, so none of these Adds can be refused as a duplicate.
    for (int i = 0; i < kLVariableCount; ++i) v.Table_Noms.Add("L" + std::to_string(i), 0.0);
    v.hash.fill(0.0);
    v.L.fill(0.0);
}

void reset_variables(NcVariables& v) {
    v.hash.fill(0.0);
    v.L.fill(0.0);
    for (int i = 0; i < kLVariableCount; ++i) {
        // A missing "Ln" name is skipped here, not re-added as assign_l does.
        if (Vars* item = v.Table_Noms.Item("L" + std::to_string(i))) item->Valeur = 0.0;
    }
}

bool assign_l(NcVariables& v, int n, double value) {
    if (n < 0 || n >= kLVariableCount) return false;
    v.L[static_cast<std::size_t>(n)] = value;
    const std::string name = "L" + std::to_string(n);
    // Re-adds the name when it is missing, for example after a Remove.
    if (Vars* item = v.Table_Noms.Item(name))
        item->Valeur = value;
    else
        v.Table_Noms.Add(name, value);
    return true;
}

bool assign_hash(NcVariables& v, int n, double value) {
    if (n < 0 || n >= kHashVariableCount) return false;
    v.hash[static_cast<std::size_t>(n)] = value;
    return true;
}

float to_single(double value) {
    // A double outside the float range has no defined conversion: give the infinity IEEE would.
    constexpr double largest = std::numeric_limits<float>::max();
    // For example, 1e39 becomes +infinity. NaN fails both comparisons and is cast unchanged.
    if (value > largest) return std::numeric_limits<float>::infinity();
    if (value < -largest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace kestrel
