#include "base/error_box.h"

#include <fmt/format.h>

#include "session/app_state.h"

namespace kestrel {

void afficher_erreur(AppState& app, ProcedureKind kind, std::string_view procedure, std::string_view module,
                     int numero, std::string_view description) {
    MessageBoxRequest box;
    box.title = fmt::format("ERROR {} {} in Module {}", kind == ProcedureKind::Subroutine ? "Subroutine" : "Function",
                            procedure, module);
    box.text = fmt::format("{} ({}) -{}", MyLoadResString(app, 2030), numero, description);
    box.icon = MessageIcon::Error;
    app.ui().message(box);
}

}  // namespace kestrel
