/*
 * Formats a procedure's error box from its kind, names, catalogue message 2030, error number and
 * description, then hands it to the context's window.
 */
#include "base/error_box.h"

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/context.h"

namespace kestrel {

void show_error_box(Context& ctx, ProcedureKind kind, std::string_view procedure, std::string_view module, int number,
                    std::string_view description) {
    MessageBoxRequest box;
    box.title = fmt::format("ERROR {} {} in Module {}", kind == ProcedureKind::Subroutine ? "Subroutine" : "Function",
                            procedure, module);
    // With number 62 and description "x", the text ends " (62) -x".
    box.text = fmt::format("{} ({}) -{}", MyLoadResString(ctx, 2030), number, description);
    box.icon = MessageIcon::Error;
    ctx.ui().message(box);
}

}  // namespace kestrel
