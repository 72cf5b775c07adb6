// G79 conditions from arbitrary bytes: comparisons through the expression evaluator, and
// operator-free texts through the sequence evaluator with its L references. Nothing may crash or
// recurse without limit; each evaluation writes exactly one log line and gives the same answer twice.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/message_log.h"
#include "nc/evaluator.h"
#include "nc/variables.h"
#include "session/app_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    static AppState* app = [] {
        auto* a = new AppState();
        assign_l(a->variables, 1, 5);
        assign_l(a->variables, 2, -2.5);
        assign_l(a->variables, 3, 1e-30);
        assign_l(a->variables, 12, 1e300);
        assign_l(a->variables, 1124, 0.1);
        return a;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    app->message_log.clear();  // the log would otherwise grow with every input
    const bool a = Evaluer_Condition(*app, app->variables, text);
    const bool b = Evaluer_Condition(*app, app->variables, text);
    if (a != b || app->message_log.lines().size() != 2) std::abort();
    (void)evaluate_sequence(*app, app->variables, text);
    return 0;
}
