#include "nc/bloc_iso.h"

#include "base/user_settings.h"

namespace kestrel {

Etat_Modal Etat_Modal_Depart(const Reglages_Utilisateur& reglages) {
    Etat_Modal e;
    e.units_code = reglages.UniteTravail == "IN" ? 70 : 71;
    return e;
}

void Vider_Listes_Points(Lecteur_ISO& lecteur) {
    for (Liste_Points& liste : lecteur.Listes_Points) {
        // Give the memory back: a list may have held thousands of entries.
        std::vector<Point_Enregistre>().swap(liste.Points);
        liste.Nombre = 0;
        liste.Sommes.fill(0.0);
    }
}

void Initialiser_Lecteur(Lecteur_ISO& lecteur, const Reglages_Utilisateur& reglages) {
    lecteur.Etat = Etat_Modal_Depart(reglages);
    lecteur.Bloc = Bloc_ISO{};
    Vider_Listes_Points(lecteur);
    const bool pouces = reglages.UniteTravail == "IN";
    lecteur.Unite_Programme = pouces ? "IN" : "MM";
    lecteur.Facteur_Unite = pouces ? 25.4 : 1.0;
    lecteur.Axe_Rotatif_Programme = false;
    lecteur.Derniers_IJK = {};
    lecteur.cache_mot_f.clear();
    lecteur.cache_texte_f.clear();
}

}  // namespace kestrel
