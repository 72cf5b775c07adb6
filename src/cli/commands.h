#pragma once
// Each sub-command of kestrel-cli lives in its own cmd_<name>.cpp and registers itself with a
// static CommandRegistration, so adding a command touches no other file:
//
//   static const CommandRegistration reg{"catalogue", add_catalogue_command};

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace kestrel::cli {

using AddCommand = void (*)(CLI::App& app);

struct CommandRegistration {
    CommandRegistration(const char* name, AddCommand add);
};

// The registered commands, sorted by name so that --help lists them in a stable order.
std::vector<std::pair<std::string, AddCommand>> registered_commands();

}  // namespace kestrel::cli
