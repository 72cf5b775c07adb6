#include "simulation/block_target.h"

#include "machine/kinematics.h"

namespace kestrel {

Cible cible_du_bloc(const Definition_Machine& machine, const Lecteur_ISO& l, const Position_Programme& position,
                    const Position_Auxiliaire& auxiliaire) {
    const Bloc_ISO& b = l.Bloc;
    const Presence_Mots& p = b.Presents;
    const bool machine_coord = l.Etat.machine_coordinates;
    const double f = machine_coord ? 1.0 : l.Facteur_Unite;
    Cible c{position, auxiliaire};
    if (l.Etat.incremental || l.Etat.relative_this_block) {
        c.position.X += f * b.Position.X;
        c.position.Y += f * b.Position.Y;
        c.position.Z += f * b.Position.Z;
        c.position.A += b.Position.A;
        c.position.B += b.Position.B;
        c.position.C += b.Position.C;
        c.auxiliaire.U += static_cast<float>(f * b.Auxiliaire.U);
        c.auxiliaire.V += static_cast<float>(f * b.Auxiliaire.V);
        c.auxiliaire.W += static_cast<float>(f * b.Auxiliaire.W);
        return c;
    }
    auto angle = [&](char lettre, float courant, float programme) {
        const int axe = Numero_Axe(machine, lettre);
        const int type = axe > 0 ? machine.Elements[static_cast<std::size_t>(axe)].Type_axe : 0;
        return static_cast<float>(Resoudre_Angle(courant, programme, type, machine_coord));
    };
    if (p.X) c.position.X = f * b.Position.X;
    if (p.Y) c.position.Y = f * b.Position.Y;
    if (p.Z) c.position.Z = f * b.Position.Z;
    if (p.A) c.position.A = angle('A', position.A, b.Position.A);
    if (p.B) c.position.B = angle('B', position.B, b.Position.B);
    if (p.C) c.position.C = angle('C', position.C, b.Position.C);
    if (p.U) c.auxiliaire.U = static_cast<float>(f * b.Auxiliaire.U);
    if (p.V) c.auxiliaire.V = static_cast<float>(f * b.Auxiliaire.V);
    if (p.W) c.auxiliaire.W = static_cast<float>(f * b.Auxiliaire.W);
    return c;
}

std::uint16_t mots_du_bloc(const Presence_Mots& p) {
    std::uint16_t m = 0;
    if (p.X) m |= kMotX;
    if (p.Y) m |= kMotY;
    if (p.Z) m |= kMotZ;
    if (p.A) m |= kMotA;
    if (p.B) m |= kMotB;
    if (p.C) m |= kMotC;
    if (p.U) m |= kMotU;
    if (p.V) m |= kMotV;
    if (p.W) m |= kMotW;
    return m;
}

}  // namespace kestrel
