// Machine definition files from arbitrary bytes, decoded as the file reader decodes them. Nothing
// may crash or allocate beyond the stated limits; the machine read always has its element list,
// collision table and indices within bounds, and what the writer makes of it reads back to the same
// element count.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/encoding.h"
#include "base/ini_file.h"
#include "machine/machine_file.h"
#include "session/app_state.h"

namespace {

using namespace kestrel;

bool within(int v, int minimum, int maximum) { return v >= minimum && v <= maximum; }

// The invariants every consumer of the model relies on.
bool machine_saine(const Definition_Machine& m) {
    const int e = m.Element;
    if (!within(e, 0, kMaxElement) || m.Elements.size() != static_cast<std::size_t>(e) + 1) return false;
    if (m.Table_Collision.row_count() != e + 1 || m.Table_Collision.column_count() != e + 2) return false;
    if (!within(m.NB_axe, 0, e) || !within(m.Element_Principaux, 0, e) || !within(m.Element_Pilote, 0, e) ||
        !within(m.Element_Fixe, 0, e) || !within(m.Element_Pivot, 0, e) || !within(m.PositionMagasin, 0, e + 1))
        return false;
    if (!within(m.NB_outil, 0, kMaxMagazinePlaces) || !within(m.Niveau_Decomposition, 1, kMaxDecompositionLevel))
        return false;
    if (!within(macro_count(m), 0, kMaxMacros) || !within(frame_count(m), 0, kMaxFrames)) return false;
    for (const Element_Machine& el : m.Elements)
        if (!within(el.ElementAssocie, 0, e) || el.Type_axe == 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static AppState* app = new AppState();  // answers every box silently
    app->message_log.clear();               // the log would otherwise grow with every input

    const std::string text = decode_text_file(std::string_view(reinterpret_cast<const char*>(data), size));
    Definition_Machine m;
    MachineFileSettings r;
    Lire_Definition_Machine(*app, IniDocument::parse(text), "fuzz", m, r);
    if (!machine_saine(m)) std::abort();

    const std::string written = machine_definition_text(m, r, {}, {});
    Definition_Machine m2;
    MachineFileSettings r2;
    Lire_Definition_Machine(*app, IniDocument::parse(written), "fuzz", m2, r2);
    if (!machine_saine(m2) || m2.Element != m.Element || macro_count(m2) != macro_count(m) ||
        frame_count(m2) != frame_count(m))
        std::abort();
    return 0;
}
