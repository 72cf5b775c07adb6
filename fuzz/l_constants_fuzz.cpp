// L.CFG texts from arbitrary bytes, decoded as the file reader decodes them. Nothing may crash;
// every variable read must have its evaluator name "Ln" set to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/encoding.h"
#include "nc/l_constants.h"
#include "nc/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    static NcVariables* variables = [] {
        auto* v = new NcVariables();
        init_variables(*v);
        return v;
    }();
    reset_variables(*variables);
    const std::string text = decode_text_file(std::string_view(reinterpret_cast<const char*>(data), size));
    const int lues = parse_l_constants(*variables, text);
    if (lues < 0) std::abort();
    for (int n = 0; n < kLVariableCount; ++n) {
        const double l = variables->L[static_cast<std::size_t>(n)];
        if (l == 0.0) continue;
        const Vars* item = variables->Table_Noms.Item("L" + std::to_string(n));
        if (item == nullptr) std::abort();
        if (!(item->Valeur == l || (item->Valeur != item->Valeur && l != l))) std::abort();
    }
    return 0;
}
