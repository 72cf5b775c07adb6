#pragma once
// Each sub-command of kestrel-cli registers itself on the application.

namespace CLI {
class App;
}

namespace kestrel::cli {

void add_catalogue_command(CLI::App& app);
void add_eval_command(CLI::App& app);

}  // namespace kestrel::cli
