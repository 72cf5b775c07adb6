// kestrel-cli: headless use of the simulator's core.

#include <CLI/CLI.hpp>

#include <algorithm>

#include "cli/commands.h"

namespace kestrel::cli {
namespace {

std::vector<std::pair<std::string, AddCommand>>& registry() {
    static std::vector<std::pair<std::string, AddCommand>> commands;
    return commands;
}

}  // namespace

CommandRegistration::CommandRegistration(const char* name, AddCommand add) { registry().emplace_back(name, add); }

std::vector<std::pair<std::string, AddCommand>> registered_commands() {
    auto commands = registry();
    std::sort(commands.begin(), commands.end());
    return commands;
}

}  // namespace kestrel::cli

int main(int argc, char** argv) {
    CLI::App app{"Kestrel command line: the CNC simulator's core without a window"};
    app.require_subcommand(1);
    for (const auto& [name, add] : kestrel::cli::registered_commands()) add(app);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
