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
std::size_t lire_caractere(std::string_view texte, std::size_t i, char32_t& cp) {
    const std::size_t n = decode_utf8(texte, i, cp);
    if (n != 0) return n;
    cp = kOctetBrut + static_cast<unsigned char>(texte[i]);
    return 1;
}

// The start of the character that ends just before byte i (i > 0).
std::size_t debut_precedent(std::string_view texte, std::size_t i) {
    std::size_t j = i - 1;
    // At most three continuation bytes (10xxxxxx) precede the lead byte of a character.
    for (int k = 0; k < 3 && j > 0 && (static_cast<unsigned char>(texte[j]) & 0xC0) == 0x80; ++k) --j;
    char32_t cp = 0;
    // Bytes that do not decode as one character ending at i count one by one.
    return lire_caractere(texte, j, cp) == i - j ? j : i - 1;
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

bool caractere_de_mot(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_') return true;
    if (c >= 0xC0 && c <= 0xFF) return c != 0xD7 && c != 0xF7;
    return c == 0x152 || c == 0x153 || c == 0x160 || c == 0x161 || c == 0x178 || c == 0x17D || c == 0x17E;
}

// The search text decoded and folded once, for every line it is tried on.
std::vector<char32_t> motif(std::string_view cherche) {
    std::vector<char32_t> m;
    for (std::size_t i = 0; i < cherche.size();) {
        char32_t c = 0;
        i += lire_caractere(cherche, i, c);
        m.push_back(minuscule(c));
    }
    return m;
}

// The bytes of `ligne` from `debut` that match the whole motif, or 0.
std::size_t correspondance(std::string_view ligne, std::size_t debut, const std::vector<char32_t>& m) {
    std::size_t i = debut;
    for (char32_t attendu : m) {
        if (i >= ligne.size()) return 0;
        char32_t c = 0;
        i += lire_caractere(ligne, i, c);
        if (minuscule(c) != attendu) return 0;
    }
    return i - debut;
}

bool mot_entier_en(std::string_view ligne, std::size_t debut, std::size_t fin) {
    char32_t c = 0;
    if (debut > 0) {
        lire_caractere(ligne, debut_precedent(ligne, debut), c);
        if (caractere_de_mot(c)) return false;
    }
    if (fin < ligne.size()) {
        lire_caractere(ligne, fin, c);
        if (caractere_de_mot(c)) return false;
    }
    return true;
}

std::optional<TextMatch> chercher(std::string_view ligne, const std::vector<char32_t>& m, std::size_t depuis,
                                         bool mot_entier) {
    if (m.empty() || depuis >= ligne.size()) return std::nullopt;
    // A start inside a character goes to the next one.
    while (depuis < ligne.size() && (static_cast<unsigned char>(ligne[depuis]) & 0xC0) == 0x80) ++depuis;
    for (std::size_t i = depuis; i < ligne.size();) {
        const std::size_t longueur = correspondance(ligne, i, m);
        if (longueur > 0 && (!mot_entier || mot_entier_en(ligne, i, i + longueur))) return TextMatch{0, i, longueur};
        char32_t c = 0;
        i += lire_caractere(ligne, i, c);
    }
    return std::nullopt;
}

}  // namespace

std::optional<TextMatch> find_in_line(std::string_view ligne, std::string_view cherche,
                                                    std::size_t depuis, bool mot_entier) {
    return chercher(ligne, motif(cherche), depuis, mot_entier);
}

std::optional<TextMatch> find_text(const ProgramText& texte, std::string_view cherche,
                                               std::size_t ligne, std::size_t colonne, bool mot_entier) {
    const std::vector<char32_t> m = motif(cherche);
    if (m.empty()) return std::nullopt;
    for (std::size_t l = ligne; l < texte.line_count(); ++l) {
        std::optional<TextMatch> r = chercher(texte.line(l).text, m, l == ligne ? colonne : 0, mot_entier);
        if (r) {
            r->line = l;
            return r;
        }
    }
    return std::nullopt;
}

std::optional<TextMatch> Cherche_Le_Texte(ProgramText& texte, std::string_view cherche) {
    const std::optional<TextMatch> r = find_text(texte, cherche, 0, 0, true);
    if (r) {
        texte.set_line_colour(r->line, kCouleurTrouve);
        texte.set_caret(r->line);
    }
    return r;
}

}  // namespace kestrel
