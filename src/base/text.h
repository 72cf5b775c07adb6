#pragma once
// Cutting text at a separator character, as program words are read. Each function returns the
// whole input when the character does not occur.

#include <string>
#include <string_view>

namespace kestrel {

std::string_view before_first(std::string_view text, char c);
std::string_view after_first(std::string_view text, char c);
std::string_view before_last(std::string_view text, char c);
std::string_view after_last(std::string_view text, char c);

// Blanks (space and tab) removed at both ends.
std::string_view trim(std::string_view text);
// ASCII upper and lower case; other bytes are kept.
std::string to_upper_ascii(std::string_view text);
std::string to_lower_ascii(std::string_view text);
bool equals_ignore_case(std::string_view a, std::string_view b);

// A caption followed by what it introduces, with one blank between them: some catalogue captions
// ("CHARGEMENT DE :", "Travel Time:") end without one.
std::string spaced(std::string caption);

}  // namespace kestrel
