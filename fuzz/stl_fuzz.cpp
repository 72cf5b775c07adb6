// STL readers from arbitrary bytes, in memory: the form test, the ASCII and binary parsers, then
// the decomposition and the ASCII text of whatever was read. Nothing may crash, hang or allocate
// beyond what the bytes can hold; the mesh keeps its layout (one origin entry after each array).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/app_state.h"
#include "mesh/decomposition.h"
#include "mesh/export_stl.h"
#include "mesh/import_stl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    static AppState* app = new AppState();  // answers every box silently
    const std::string_view octets(reinterpret_cast<const char*>(data), size);

    app->journal.effacer();  // the log would otherwise grow with every input
    Maillage m;
    Lire_STL_Memoire(*app, octets, "fuzz.stl", m);
    if (m.NbFacettes < 0 || m.NbVertex < 0 || m.Normales.size() != static_cast<std::size_t>(m.NbFacettes) + 1 ||
        m.Vertex.size() != static_cast<std::size_t>(m.NbVertex) + 1)
        std::abort();

    // Keep each input quick: decompose and write only small meshes.
    if (m.NbFacettes <= 4096) {
        Boites boites;
        Decomposer_Maillage(*app, m, boites, "fuzz", 2);
        if (boites.size() < 2 || boites[0].Parent != -1) std::abort();
        if (m.NbVertex >= 3 * m.NbFacettes) (void)texte_stl(m, "fuzz.stl");
    }
    return 0;
}
