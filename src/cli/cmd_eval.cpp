// TEMPORARY placeholder, being replaced by the real command.
#include <CLI/CLI.hpp>
#include "cli/commands.h"
namespace kestrel::cli {
void add_eval_command(CLI::App& app) { app.add_subcommand("eval", "Evaluate an NC expression"); }
}  // namespace kestrel::cli
