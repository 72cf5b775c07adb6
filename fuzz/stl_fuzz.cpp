// STL readers from arbitrary bytes, in memory: the form test, the ASCII and binary parsers, then
// the decomposition and the ASCII text of whatever was read. Nothing may crash, hang or allocate
// beyond what the bytes can hold; the mesh keeps its layout (one origin entry after each array);
// every facet read lies within bounds, and the decomposition loses none of them: each is in at
// least one leaf.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include "mesh/decomposition.h"
#include "mesh/export_stl.h"
#include "mesh/import_stl.h"
#include "session/app_state.h"

namespace {

using namespace kestrel;

void check(bool condition) {
    if (!condition) std::abort();
}

using Key = std::array<double, 9>;
Key key(const Vecteur3D& a, const Vecteur3D& b, const Vecteur3D& c) {
    return {a.X, a.Y, a.Z, b.X, b.Y, b.Z, c.X, c.Y, c.Z};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static AppState* app = new AppState();  // answers every box silently
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    app->message_log.clear();  // the log would otherwise grow with every input
    Maillage m;
    read_stl_memory(*app, bytes, "fuzz.stl", m);
    check(m.NbFacettes >= 0 && m.NbVertex >= 0 && m.Normales.size() == static_cast<std::size_t>(m.NbFacettes) + 1 &&
          m.Vertex.size() == static_cast<std::size_t>(m.NbVertex) + 1);
    const std::size_t completes = std::min<std::size_t>(m.NbFacettes, m.NbVertex / 3);
    for (std::size_t k = 0; k < completes; ++k)
        check(facet_within_bounds(m.Vertex[3 * k], m.Vertex[3 * k + 1], m.Vertex[3 * k + 2]));

    // Keep each input quick: decompose and write only small meshes. The depth comes from the
    // input, over the whole range a machine file allows.
    if (m.NbFacettes <= 4096) {
        const int niveaux = size > 0 ? data[size - 1] % (kMaxDecompositionLevel + 1) : 0;
        Boites boxes;
        check(Decomposer_Maillage(*app, app->mesh_statistics, m, boxes, "fuzz", m.NbFacettes <= 256 ? niveaux : 1) ==
              0);
        check(boxes.size() >= 2 && boxes[0].Parent == -1);
        std::set<Key> dans_feuilles;
        for (std::size_t i = 0; i + 1 < boxes.size(); ++i)
            if (boxes[i].NbFils == 0)
                for (const Facette& f : boxes[i].Facettes) dans_feuilles.insert(key(f.P1, f.P2, f.P3));
        for (std::size_t k = 0; k < completes; ++k)
            check(dans_feuilles.count(key(m.Vertex[3 * k], m.Vertex[3 * k + 1], m.Vertex[3 * k + 2])) == 1);
        if (m.NbVertex >= 3 * m.NbFacettes) (void)stl_text(m, "fuzz.stl");
    }
    return 0;
}
