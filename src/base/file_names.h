#pragma once
// Names read from files that become file names (user macros, M-code texts, the machine list's
// folder and definition file) must stay plain names inside their folder. The rule and the lookups
// that follow it live here.

#include <filesystem>
#include <optional>
#include <string_view>

namespace kestrel {

// A plain file name: not empty, not "." or "..", no '/', '\', ':' or control character, and short
// enough (at most 250 bytes) to take an extension. Blanks and non-ASCII letters are allowed.
bool is_plain_file_name(std::string_view name);

// A relative folder path below a base folder: one or more plain names separated by '/' or '\'
// (an empty component, as in "a//b" or a trailing separator, is skipped).
bool is_safe_relative_path(std::string_view path);

// The file `name` in `folder`, matched without regard to ASCII case when no file has that exact
// name (the machine files come from a system whose names ignore case: "M06.TXT" and "M06.txt" are
// the same file there). When no file matches, dossier / nom. The name must be plain.
std::filesystem::path find_file_ignoring_case(const std::filesystem::path& folder, std::string_view name);

// The text file of a user macro: dossier / (nom + ".txt"), matched without regard to case; none
// when the name is not plain.
std::optional<std::filesystem::path> macro_file(const std::filesystem::path& folder, std::string_view name);

}  // namespace kestrel
