// kestrel-cli: headless use of the simulator's core.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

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

// Exit code of a command that failed in itself (out of memory, an unexpected error): never taken
// for a clean result nor for a verdict on the inputs.
constexpr int kExitInternalFailure = 3;

int main(int argc, char** argv) {
    CLI::App app{"Kestrel command line: the CNC simulator's core without a window"};
    app.require_subcommand(1);
    for (const auto& [name, add] : kestrel::cli::registered_commands()) add(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const std::bad_alloc&) {
        std::fputs("kestrel-cli: out of memory\n", stderr);
        return kExitInternalFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrel-cli: internal error: %s\n", e.what());
        return kExitInternalFailure;
    }
    return 0;
}
