/*
 * Small helpers over string_view: cutting text at the first or last occurrence of a character,
 * trimming blanks, ASCII-only case mapping and comparison, and ending a caption with one blank.
 */
#include "base/text.h"

namespace kestrel {

// The separator belongs to neither half: before_first("a.b.c", '.') is "a" and after_first is
// "b.c".
std::string_view before_first(std::string_view text, char c) {
    const auto i = text.find(c);
    return i == std::string_view::npos ? text : text.substr(0, i);
}

std::string_view after_first(std::string_view text, char c) {
    const auto i = text.find(c);
    return i == std::string_view::npos ? text : text.substr(i + 1);
}

// Searching from the end: before_last("a.b.c", '.') is "a.b" and after_last is "c".
std::string_view before_last(std::string_view text, char c) {
    const auto i = text.rfind(c);
    return i == std::string_view::npos ? text : text.substr(0, i);
}

std::string_view after_last(std::string_view text, char c) {
    const auto i = text.rfind(c);
    return i == std::string_view::npos ? text : text.substr(i + 1);
}

// Empty or all-blank text gives an empty view; only space and tab count as blanks, so CR and LF
// stay.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string to_upper_ascii(std::string_view text) {
    std::string r(text);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string to_lower_ascii(std::string_view text) {
    std::string r(text);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool equals_ignore_case(std::string_view a, std::string_view b) {
    // Unequal lengths answer false at once; bytes outside A-Z and a-z must match exactly.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string spaced(std::string caption) {
    // An empty caption stays empty, and one already ending in a blank gets no second one.
    if (!caption.empty() && caption.back() != ' ') caption += ' ';
    return caption;
}

}  // namespace kestrel
