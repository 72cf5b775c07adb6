// NC expressions from arbitrary bytes, as "$#", "$L" lines and formula fields hand them to the
// evaluator. Nothing may crash or recurse without limit; the same text must give the same value
// (NaN included) and never a negative zero.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "nc/evaluator.h"
#include "nc/variables.h"
#include "session/app_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    // One state for every input (its boxes go to a SilentUi); the evaluator does not change it.
    static AppState* app = [] {
        auto* a = new AppState();
        assign_l(a->variables, 1, 5);
        assign_l(a->variables, 2, -2.5);
        assign_l(a->variables, 12, 1e300);
        Definir_Nom(*a, a->variables, "X", 10);
        return a;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const double v = Evaluer_Expression(*app, app->variables, text);
    const double w = Evaluer_Expression(*app, app->variables, text);
    if (std::isnan(v) != std::isnan(w) || (!std::isnan(v) && v != w)) std::abort();
    if (v == 0.0 && std::signbit(v)) std::abort();
    return 0;
}
