#include "cli/cli_ui.h"

#include <fmt/core.h>

namespace kestrel::cli {

MessageResult CliUi::message(const MessageBoxRequest& box) {
    if (box.title.empty())
        fmt::print(stderr, "{}\n", box.text);
    else
        fmt::print(stderr, "{}: {}\n", box.title, box.text);
    return SilentUi().message(box);
}

void CliUi::wait_for_user(WaitKind kind, const std::string& text) { fmt::print(stderr, "{} (continuing)\n", text); }

}  // namespace kestrel::cli
