// kestrel-cli eval: evaluates an NC expression or a G79 condition as a program line would, and
// prints the value. The evaluator's message boxes go to stderr.

#include <memory>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include "base/number_text.h"
#include "base/text.h"
#include "cli/cli_ui.h"
#include "cli/commands.h"
#include "nc/evaluator.h"
#include "nc/variables.h"
#include "session/app_state.h"

namespace kestrel::cli {
namespace {

// The command line's window, counting the boxes it shows.
class CountingUi : public CliUi {
public:
    // Each box is counted before it goes to stderr as usual; run_eval turns a nonzero count into
    // exit status 1.
    MessageResult message(const MessageBoxRequest& box) override {
        ++boxes;
        return CliUi::message(box);
    }
    int boxes = 0;
};

// The --set assignments are applied in the order given, all of them before the expression is
// evaluated.
struct EvalOptions {
    std::string text;
    bool condition = false;
    bool log = false;
    std::vector<std::string> affectations;
};

// "L5=2*3", "#3=1.5" or "name=value": the value is an expression, evaluated in turn.
void affecter(AppState& app, const std::string& affectation) {
    // Only the first '=' splits, so any later '=' stays in the value; "L5=2*3" gives the name "L5"
    // and the value 6.
    const std::size_t egal = affectation.find('=');
    if (egal == std::string::npos) throw CLI::ValidationError("--set", "expected NAME=VALUE: " + affectation);
    const std::string name(trim(std::string_view(affectation).substr(0, egal)));
    // The value is evaluated with the variables set so far, so "--set L1=5 --set L2=L1*2" gives L2
    // the value 10.
    const double value = Evaluer_Expression(app, app.variables, std::string_view(affectation).substr(egal + 1));

    // "L" or "#" followed by digits only is a variable number.
    const auto number = [&name]() -> int {
        // Only 1 to 5 digits after the first character make a number: "#100" gives 100, while "L",
        // "Lx" and "L123456" give -1.
        if (name.size() < 2 || name.size() > 6) return -1;
        int n = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return -1;
            n = n * 10 + (name[i] - '0');
        }
        return n;
    }();
    // An L name without a valid number, such as "Lx", falls through to the named-variable branch
    // instead of being refused.
    if (name[0] == 'L' && number >= 0) {
        if (!assign_l(app.variables, number, value))
            throw CLI::ValidationError("--set", "no variable " + name + " (L0..L1124)");
    } else if (name[0] == '#') {
        // A '#' name must carry a number that assign_hash accepts; anything else is refused.
        if (number < 0 || !assign_hash(app.variables, number, value))
            throw CLI::ValidationError("--set", "no variable " + name + " (#0..#100)");
    } else {
        Definir_Nom(app, app.variables, name, value);
    }
}

void run_eval(const EvalOptions& options) {
    CountingUi ui;
    AppState app(ui);
    for (const std::string& a : options.affectations) affecter(app, a);

    if (options.condition)
        fmt::print("{}\n", Evaluer_Condition(app, app.variables, options.text) ? "true" : "false");
    else
        fmt::print("{}\n", format_general(Evaluer_Expression(app, app.variables, options.text), 15));

    if (options.log)
        for (const auto& line : app.message_log.lines()) fmt::print(stderr, "{}\n", line.text);
    // The value has already been printed when the exit status becomes 1.
    if (ui.boxes > 0) throw CLI::RuntimeError(1);
}

void add_eval_command(CLI::App& app) {
    auto* cmd = app.add_subcommand("eval", "Evaluate an NC expression or a G79 condition");
    cmd->footer(
        "Prints the value (general form, 15 digits), or true/false with --condition. The evaluator's\n"
        "messages go to stderr as 'Evaluation: text'. Exit status: 0, or 1 when a message was shown\n"
        "(the value printed is then what the evaluator made of the text).\n"
        "Put -- before an expression that starts with '-':  kestrel-cli eval -- -3+5\n"
        "Example: kestrel-cli eval --set L1=5 --condition \"L1-3\"\n");
    auto options = std::make_shared<EvalOptions>();
    cmd->add_option("expression", options->text, "The expression, or the condition between the brackets of G79")
        ->required();
    cmd->add_flag("--condition,-c", options->condition, "Evaluate as a G79 condition");
    // expected(1) takes one NAME=VALUE per --set, and the option may be given many times.
    cmd->add_option("--set,-s", options->affectations,
                    "Set a variable first: L5=2, #3=1.5 or name=value (the value may be an expression)")
        ->expected(1);
    cmd->add_flag("--log", options->log, "Print the message log lines to stderr");
    cmd->callback([options] { run_eval(*options); });
}

const CommandRegistration registration{"eval", add_eval_command};

}  // namespace
}  // namespace kestrel::cli
