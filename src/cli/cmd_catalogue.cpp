// kestrel-cli catalogue: prints a message catalogue as "number<TAB>text" lines, blanks kept, so
// that translators can compare languages with diff.

#include <fmt/core.h>
#include <CLI/CLI.hpp>

#include "base/catalogue.h"
#include "cli/commands.h"

namespace kestrel::cli {
namespace {

void add_catalogue_command(CLI::App& app) {
    auto* cmd = app.add_subcommand("catalogue", "Print the message catalogue of a language");
    auto lang = std::make_shared<int>(kLanguageFrench);
    cmd->add_option("--lang", *lang, "Language: 1036 French, 1033 English, 1093 debug, 0 interface language")
        ->check(CLI::IsMember({0, kLanguageFrench, kLanguageEnglish, kLanguageDebug}));
    cmd->callback([lang] {
        const Catalogue_Textes catalogue = Charger_Catalogue(*lang);
        // The first pair is the catalogue's leading empty entry, not a text.
        for (std::size_t i = 1; i < catalogue.entries.size(); ++i)
            fmt::print("{}\t{}\n", catalogue.entries[i].first, catalogue.entries[i].second);
    });
}

const CommandRegistration registration{"catalogue", add_catalogue_command};

}  // namespace
}  // namespace kestrel::cli
