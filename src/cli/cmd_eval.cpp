// kestrel-cli eval: evaluates an NC expression or a G79 condition as a program line would, and
// prints the value. The evaluator's message boxes go to stderr.

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include "session/app_state.h"
#include "base/number_text.h"
#include "cli/cli_ui.h"
#include "cli/commands.h"
#include "base/text.h"
#include "nc/evaluator.h"
#include "nc/variables.h"

namespace kestrel::cli {
namespace {

// The command line's window, counting the boxes it shows.
class CountingUi : public CliUi {
public:
    MessageResult message(const MessageBoxRequest& box) override {
        ++boxes;
        return CliUi::message(box);
    }
    int boxes = 0;
};

struct EvalOptions {
    std::string texte;
    bool condition = false;
    bool journal = false;
    std::vector<std::string> affectations;
};

// "L5=2*3", "#3=1.5" or "name=value": the value is an expression, evaluated in turn.
void affecter(AppState& app, const std::string& affectation) {
    const std::size_t egal = affectation.find('=');
    if (egal == std::string::npos) throw CLI::ValidationError("--set", "expected NAME=VALUE: " + affectation);
    const std::string nom(trim(std::string_view(affectation).substr(0, egal)));
    const double valeur = Evaluer_Expression(app, app.variables, std::string_view(affectation).substr(egal + 1));

    // "L" or "#" followed by digits only is a variable number.
    const auto numero = [&nom]() -> int {
        if (nom.size() < 2 || nom.size() > 6) return -1;
        int n = 0;
        for (std::size_t i = 1; i < nom.size(); ++i) {
            if (nom[i] < '0' || nom[i] > '9') return -1;
            n = n * 10 + (nom[i] - '0');
        }
        return n;
    }();
    if (nom[0] == 'L' && numero >= 0) {
        if (!assign_l(app.variables, numero, valeur))
            throw CLI::ValidationError("--set", "no variable " + nom + " (L0..L1124)");
    } else if (nom[0] == '#') {
        if (numero < 0 || !assign_hash(app.variables, numero, valeur))
            throw CLI::ValidationError("--set", "no variable " + nom + " (#0..#100)");
    } else {
        Definir_Nom(app, app.variables, nom, valeur);
    }
}

void run_eval(const EvalOptions& options) {
    CountingUi ui;
    AppState app(ui);
    for (const std::string& a : options.affectations) affecter(app, a);

    if (options.condition)
        fmt::print("{}\n", Evaluer_Condition(app, app.variables, options.texte) ? "true" : "false");
    else
        fmt::print("{}\n", format_general(Evaluer_Expression(app, app.variables, options.texte), 15));

    if (options.journal)
        for (const auto& ligne : app.message_log.lines()) fmt::print(stderr, "{}\n", ligne.text);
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
    cmd->add_option("expression", options->texte, "The expression, or the condition between the brackets of G79")
        ->required();
    cmd->add_flag("--condition,-c", options->condition, "Evaluate as a G79 condition");
    cmd->add_option("--set,-s", options->affectations,
                    "Set a variable first: L5=2, #3=1.5 or name=value (the value may be an expression)")
        ->expected(1);
    cmd->add_flag("--log", options->journal, "Print the message log lines to stderr");
    cmd->callback([options] { run_eval(*options); });
}

const CommandRegistration registration{"eval", add_eval_command};

}  // namespace
}  // namespace kestrel::cli
