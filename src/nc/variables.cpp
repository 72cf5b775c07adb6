#include "nc/variables.h"

#include <string>

#include "geometry/constantes.h"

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

}  // namespace kestrel
