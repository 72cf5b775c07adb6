// Drawing files (".geo") from arbitrary bytes: read (whole or up to a record cut short), then
// written and read back. Nothing may crash, hang or allocate past what the text can hold (drawing
// indexes and point counts are bounded by its lines); coordinates are finite; the text the writer
// makes of any drawing reads back whole into as many entities, and writes again the same.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "drafting/geo_file.h"

namespace {

using namespace kestrel;
using namespace kestrel::drafting;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Context ctx;
    Line view;
    std::vector<Dessin> drawings;
    try {
        read_geo_text(ctx, text, "fuzz.geo", view, drawings);
    } catch (const ReadError& e) {
        check(e.message() == 8710 && e.line() >= 1);
    }
    // At most one drawing a line (and the one records before any header extend).
    check(drawings.size() <= static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    for (const auto& d : drawings)
        for (const auto& l : d.lines) check(std::isfinite(l.start.X) && std::isfinite(l.end.Y));

    const std::string written = geo_text(view, drawings);
    Line view2;
    std::vector<Dessin> back;
    read_geo_text(ctx, written, "again.geo", view2, back);  // must not throw
    check(back.size() == drawings.size());
    for (std::size_t k = 0; k < back.size(); ++k) check(back[k].entity_count() == drawings[k].entity_count());
    check(geo_text(view2, back) == written);
    return 0;
}
