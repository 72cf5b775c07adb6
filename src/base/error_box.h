#pragma once
// The error box of a procedure that could not go on: title "ERROR Subroutine X in Module Y"
// ("ERROR Function" for functions), text message 2030 followed by " (", the error number, ") -"
// and the description, with the error icon.

#include <string>
#include <string_view>

namespace kestrel {

struct Context;

enum class ProcedureKind { Subroutine, Function };

void show_error_box(Context& ctx, ProcedureKind kind, std::string_view procedure, std::string_view module, int number,
                    std::string_view description);

}  // namespace kestrel
