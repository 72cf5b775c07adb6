#include "nc/variables.h"

#include <cmath>
#include <limits>
#include <string>

#include "geometry/angle_constants.h"

namespace kestrel {

void Initialiser_Variables(Variables_NC& v) {
    v.Table_Noms.Clear();
    v.Table_Noms.Add("pi", PI());
    for (int i = 0; i < kNbVariablesL; ++i) v.Table_Noms.Add("L" + std::to_string(i), 0.0);
    v.Diese.fill(0.0);
    v.L.fill(0.0);
}

void Remettre_A_Zero_Variables(Variables_NC& v) {
    v.Diese.fill(0.0);
    v.L.fill(0.0);
    for (int i = 0; i < kNbVariablesL; ++i) {
        if (Vars* item = v.Table_Noms.Item("L" + std::to_string(i))) item->Valeur = 0.0;
    }
}

bool Affecter_L(Variables_NC& v, int n, double valeur) {
    if (n < 0 || n >= kNbVariablesL) return false;
    v.L[static_cast<std::size_t>(n)] = valeur;
    const std::string nom = "L" + std::to_string(n);
    if (Vars* item = v.Table_Noms.Item(nom))
        item->Valeur = valeur;
    else
        v.Table_Noms.Add(nom, valeur);
    return true;
}

bool Affecter_Diese(Variables_NC& v, int n, double valeur) {
    if (n < 0 || n >= kNbVariablesDiese) return false;
    v.Diese[static_cast<std::size_t>(n)] = valeur;
    return true;
}

float valeur_simple(double valeur) {
    // A double outside the float range has no defined conversion: give the infinity IEEE would.
    constexpr double plus_grand = std::numeric_limits<float>::max();
    if (valeur > plus_grand) return std::numeric_limits<float>::infinity();
    if (valeur < -plus_grand) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(valeur);
}

}  // namespace kestrel
