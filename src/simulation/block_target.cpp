/*
 * Computes where a read block sends the axes, from its words and the current programmed position,
 * and which axis words the block carries. In incremental or relative-this-block mode every word is
 * added to the current position; otherwise only the words present replace their coordinates,
 * rotary words first resolved against the current angle.
 */
#include "simulation/block_target.h"

#include "machine/kinematics.h"

namespace kestrel {

BlockTarget block_target(const Definition_Machine& machine, const BlockReader& l, const Position_Programme& position,
                         const Position_Auxiliaire& aux) {
    const Bloc_ISO& b = l.block;
    const WordPresence& p = b.present;
    const bool machine_coord = l.modal.machine_coordinates;
    // In machine-coordinates mode linear words are taken as written (factor 1); otherwise they are
    // scaled by the reader's unit factor.
    const double f = machine_coord ? 1.0 : l.Facteur_Unite;
    BlockTarget c{position, aux};
    // All nine words are added whether present or not; rotary words are added unscaled.
    if (l.modal.incremental || l.modal.relative_this_block) {
        c.position.X += f * b.position.X;
        c.position.Y += f * b.position.Y;
        c.position.Z += f * b.position.Z;
        c.position.A += b.position.A;
        c.position.B += b.position.B;
        c.position.C += b.position.C;
        c.auxiliary.U += static_cast<float>(f * b.auxiliary.U);
        c.auxiliary.V += static_cast<float>(f * b.auxiliary.V);
        c.auxiliary.W += static_cast<float>(f * b.auxiliary.W);
        return c;
    }
    // A letter that matches no axis element (number 0 or below) is resolved with axis type 0.
    auto angle = [&](char letter, float current, float program) {
        const int axis = axis_number(machine, letter);
        const int type = axis > 0 ? machine.Elements[static_cast<std::size_t>(axis)].Type_axe : 0;
        return static_cast<float>(Resoudre_Angle(current, program, type, machine_coord));
    };
    if (p.X) c.position.X = f * b.position.X;
    if (p.Y) c.position.Y = f * b.position.Y;
    if (p.Z) c.position.Z = f * b.position.Z;
    if (p.A) c.position.A = angle('A', position.A, b.position.A);
    if (p.B) c.position.B = angle('B', position.B, b.position.B);
    if (p.C) c.position.C = angle('C', position.C, b.position.C);
    if (p.U) c.auxiliary.U = static_cast<float>(f * b.auxiliary.U);
    if (p.V) c.auxiliary.V = static_cast<float>(f * b.auxiliary.V);
    if (p.W) c.auxiliary.W = static_cast<float>(f * b.auxiliary.W);
    return c;
}

// Each present word sets its own bit; a block holding X and C gives kWordX | kWordC.
std::uint16_t block_axis_words(const WordPresence& p) {
    std::uint16_t m = 0;
    if (p.X) m |= kWordX;
    if (p.Y) m |= kWordY;
    if (p.Z) m |= kWordZ;
    if (p.A) m |= kWordA;
    if (p.B) m |= kWordB;
    if (p.C) m |= kWordC;
    if (p.U) m |= kWordU;
    if (p.V) m |= kWordV;
    if (p.W) m |= kWordW;
    return m;
}

}  // namespace kestrel
