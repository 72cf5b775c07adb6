/*
 * Loads and saves the caption texts of the machine folder; both resolve the caption to a file with
 * macro_file and refuse a caption it rejects with a catalogue message. Loading gives an empty text
 * and no message for a missing file, and turns CR LF into LF; a read that throws comes back as a
 * message carrying the path and the error. Saving refuses a text over kMaxMachineTextBytes before
 * writing, and a failed write returns its catalogue message followed by the error text.
 */
#include "config_editor/machine_texts.h"

#include <filesystem>
#include <optional>

#include "base/catalogue.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/file_names.h"
#include "simulation/simulation_state.h"

namespace kestrel {

namespace fs = std::filesystem;

MachineText load_machine_text(const SimulationState& app, std::string_view caption) {
    const std::optional<fs::path> path = macro_file(app.machine_dir, caption);
    if (!path) return {{}, Format_Catalogue(app, 8603, caption)};
    std::error_code ec;
    // The error_code overload does not throw, so a failing existence check counts as no file and
    // gives an empty text with no message.
    if (!fs::exists(*path, ec)) return {};
    try {
        std::string text = read_text_file(*path, kMaxMachineTextBytes);
        std::string unix_text;
        unix_text.reserve(text.size());
        // Only a CR directly before an LF is dropped; a lone CR stays, so "a\r\nb\r" becomes
        // "a\nb\r".
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) unix_text += text[i];
        return {std::move(unix_text), {}};
    } catch (const Error& e) {
        return {{}, Format_Catalogue(app, 8612, path->string(), e.what())};
    }
}

EditOutcome save_machine_text(SimulationState& app, std::string_view caption, std::string_view text) {
    const std::optional<fs::path> path = macro_file(app.machine_dir, caption);
    if (!path) return {false, Format_Catalogue(app, 8603, caption)};
    if (text.size() > kMaxMachineTextBytes)
        return {false, Format_Catalogue(app, 8604, text.size(), kMaxMachineTextBytes)};
    try {
        write_text_file_cp1252(*path, text);
    } catch (const Error& e) {
        return {false, Format_Catalogue(app, 8605, path->string()) + " : " + e.what()};
    }
    return {};
}

}  // namespace kestrel
