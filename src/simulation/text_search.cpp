#include "simulation/text_search.h"

#include <cstdint>
#include <vector>

#include "base/encoding.h"
#include "simulation/program_text.h"

namespace kestrel {
namespace {

// Red (0x00BBGGRR): the colour a found or replaced text is shown in.
constexpr std::int32_t kCouleurTrouve = 255;

// A byte that is not part of valid UTF-8 stands for itself, as a value no character has.
constexpr char32_t kOctetBrut = 0x110000;

// The code point at text[i] and its length in bytes (an invalid byte counts as one).
std::size_t read_char(std::string_view text, std::size_t i, char32_t& cp) {
    const std::size_t n = decode_utf8(text, i, cp);
    if (n != 0) return n;
    cp = kOctetBrut + static_cast<unsigned char>(text[i]);
    return 1;
}

// The start of the character that ends just before byte i (i > 0).
std::size_t previous_char_start(std::string_view text, std::size_t i) {
    std::size_t j = i - 1;
    // At most three continuation bytes (10xxxxxx) precede the lead byte of a character.
    for (int k = 0; k < 3 && j > 0 && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80; ++k) --j;
    char32_t cp = 0;
    // Bytes that do not decode as one character ending at i count one by one.
    return read_char(text, j, cp) == i - j ? j : i - 1;
}

// Lower case for ASCII and for the Latin letters Windows-1252 holds.
char32_t minuscule(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    switch (c) {
        case 0x152: return 0x153;  // Œ
        case 0x160: return 0x161;  // Š
        case 0x17D: return 0x17E;  // Ž
        case 0x178: return 0xFF;   // Ÿ
        default: return c;
    }
}

bool is_word_char(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_') return true;
    if (c >= 0xC0 && c <= 0xFF) return c != 0xD7 && c != 0xF7;
    return c == 0x152 || c == 0x153 || c == 0x160 || c == 0x161 || c == 0x178 || c == 0x17D || c == 0x17E;
}

// The search text decoded and folded once, for every line it is tried on.
std::vector<char32_t> motif(std::string_view pattern) {
    std::vector<char32_t> m;
    for (std::size_t i = 0; i < pattern.size();) {
        char32_t c = 0;
        i += read_char(pattern, i, c);
        m.push_back(minuscule(c));
    }
    return m;
}

// The bytes of `line` from `start` that match the whole motif, or 0.
std::size_t correspondance(std::string_view line, std::size_t start, const std::vector<char32_t>& m) {
    std::size_t i = start;
    for (char32_t expected : m) {
        if (i >= line.size()) return 0;
        char32_t c = 0;
        i += read_char(line, i, c);
        if (minuscule(c) != expected) return 0;
    }
    return i - start;
}

bool whole_word_at(std::string_view line, std::size_t start, std::size_t end) {
    char32_t c = 0;
    if (start > 0) {
        read_char(line, previous_char_start(line, start), c);
        if (is_word_char(c)) return false;
    }
    if (end < line.size()) {
        read_char(line, end, c);
        if (is_word_char(c)) return false;
    }
    return true;
}

std::optional<TextMatch> find(std::string_view line, const std::vector<char32_t>& m, std::size_t from,
                              bool whole_word) {
    if (m.empty() || from >= line.size()) return std::nullopt;
    // A start inside a character goes to the next one.
    while (from < line.size() && (static_cast<unsigned char>(line[from]) & 0xC0) == 0x80) ++from;
    for (std::size_t i = from; i < line.size();) {
        const std::size_t len = correspondance(line, i, m);
        if (len > 0 && (!whole_word || whole_word_at(line, i, i + len))) return TextMatch{0, i, len};
        char32_t c = 0;
        i += read_char(line, i, c);
    }
    return std::nullopt;
}

}  // namespace

std::optional<TextMatch> find_in_line(std::string_view line, std::string_view pattern, std::size_t from,
                                      bool whole_word) {
    return find(line, motif(pattern), from, whole_word);
}

std::optional<TextMatch> find_text(const ProgramText& text, std::string_view pattern, std::size_t line,
                                   std::size_t column, bool whole_word) {
    const std::vector<char32_t> m = motif(pattern);
    if (m.empty()) return std::nullopt;
    for (std::size_t l = line; l < text.line_count(); ++l) {
        std::optional<TextMatch> r = find(text.line(l).text, m, l == line ? column : 0, whole_word);
        if (r) {
            r->line = l;
            return r;
        }
    }
    return std::nullopt;
}

std::optional<TextMatch> Cherche_Le_Texte(ProgramText& text, std::string_view pattern) {
    const std::optional<TextMatch> r = find_text(text, pattern, 0, 0, true);
    if (r) {
        text.set_line_colour(r->line, kCouleurTrouve);
        text.set_caret(r->line);
    }
    return r;
}

}  // namespace kestrel
