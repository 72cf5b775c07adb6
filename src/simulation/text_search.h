#pragma once
// Searching the program text, as the search window and the report tree do it: case-insensitive,
// optionally as a whole word, line by line (a search text never spans two lines).
//
// Places are line indexes and byte offsets in the line's UTF-8 text. Letter case is folded for
// ASCII and the Latin letters of Windows-1252 (é matches É, œ matches Œ), which covers what NC
// programs hold. A whole word is a match that is neither preceded nor followed by a word
// character: a letter, a digit or '_'. So with "whole word", G1 is found in "G1 X5" and in "G1.5"
// but not inside "G10" or "XG1".

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrel {

class ProgramText;

struct TextMatch {
    std::size_t line = 0;
    std::size_t column = 0;  // bytes from the start of the line
    std::size_t length = 0;  // bytes of the line the match covers
    friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

// The first match of `pattern` in `line` that starts at byte `from` or later; none for an empty
// search text, a start past the line, or no match. A start inside a UTF-8 sequence is moved to the
// next character.
std::optional<TextMatch> find_in_line(std::string_view line, std::string_view pattern, std::size_t from,
                                      bool whole_word);

// The first match from (ligne, colonne) to the end of the text; none when the text ends first. The
// `line` of the result is the line it was found in.
std::optional<TextMatch> find_text(const ProgramText& text, std::string_view pattern, std::size_t line,
                                   std::size_t column, bool whole_word);

// The report tree's look-up of an event's block: the first whole-word match from the start of the
// text. When found, the line holding it is coloured red (the program text colours whole lines) and
// the caret placed before it; otherwise nothing changes.
std::optional<TextMatch> Cherche_Le_Texte(ProgramText& text, std::string_view pattern);

}  // namespace kestrel
