// kestrel-cli: headless use of the simulator's core.

#include <CLI/CLI.hpp>

#include "cli/commands.h"

int main(int argc, char** argv) {
    CLI::App app{"Kestrel command line: the CNC simulator's core without a window"};
    app.require_subcommand(1);
    kestrel::cli::add_catalogue_command(app);
    kestrel::cli::add_eval_command(app);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
