/*
 * Converts text between UTF-8 and the escaped form the library file holds. escape_xml_text writes
 * &, < and > as entities, and every control character and non-ASCII character as a hexadecimal
 * reference. decode_xml_text turns entities and references back into UTF-8. On both sides a
 * reference up to 0xFF stands for a Windows-1252 code, so a character with a one-byte Windows-1252
 * code travels as that code (€ as "&#x80;").
 */
#include "toollib/xml_text.h"

#include <array>

#include "base/encoding.h"

namespace kestrel {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Writes uppercase hex digits without leading zeros, collected lowest first and emitted in
// reverse; the do-while keeps at least one digit: 0xE9 gives "&#xE9;", 0 gives "&#x0;".
void append_reference(std::string& out, char32_t code) {
    char digit_buf[8];
    int n = 0;
    do {
        digit_buf[n++] = kHex[code & 0xF];
        code >>= 4;
    } while (code != 0 && n < 8);
    out += "&#x";
    while (n > 0) out += digit_buf[--n];
    out += ';';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the reference or entity at valeur[i] (a '&') into out; returns the length it used, 0
// when there is none there.
std::size_t decoder_reference(std::string_view value, std::size_t i, std::string& out) {
    const std::string_view reste = value.substr(i);
    static constexpr std::array<std::pair<std::string_view, char>, 5> kEntites = {
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    for (const auto& [entite, c] : kEntites) {
        if (reste.substr(0, entite.size()) == entite) {
            out += c;
            return entite.size();
        }
    }
    // A numeric reference needs at least '&', '#', one digit and ';', hence four characters.
    if (reste.size() < 4 || reste[1] != '#') return 0;
    const bool hex = reste[2] == 'x' || reste[2] == 'X';
    std::size_t k = hex ? 3 : 2;
    const std::size_t start = k;
    char32_t code = 0;
    // Eight digits reach past U+10FFFF without overflowing 32 bits.
    while (k < reste.size() && k - start < 8) {
        const int d = hex ? hex_value(reste[k]) : (reste[k] >= '0' && reste[k] <= '9' ? reste[k] - '0' : -1);
        if (d < 0) break;
        code = code * (hex ? 16 : 10) + static_cast<char32_t>(d);
        ++k;
    }
    // Without digits, or without a ';' right after them (also the case past eight digits), there
    // is no reference and the caller copies the '&' as it stands.
    if (k == start || k >= reste.size() || reste[k] != ';') return 0;
    // Zero, values past Unicode and surrogate halves are refused the same way.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    // Values up to 0xFF are read as Windows-1252 bytes, matching what escape_xml_text writes, so
    // "&#x80;" is not U+0080.
    if (code <= 0xFF) {
        const char octet = static_cast<char>(code);
        out += cp1252_to_utf8(std::string_view(&octet, 1));
    } else {
        append_utf8(out, code);
    }
    return k + 1;
}

}  // namespace

std::string escape_xml_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            switch (b) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                default:
                    // Control characters, tab and line ends included, become references, so a
                    // value stays on its one line.
                    if (b < 0x20 || b == 0x7F)
                        append_reference(out, b);
                    else
                        out += static_cast<char>(b);
            }
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = decode_utf8(text, i, cp);
        if (len == 0) {  // a stray byte: taken as the Windows-1252 code it is
            append_reference(out, b);
            ++i;
            continue;
        }
        // ASCII never reaches here, so a '?' can only mean there is no one-byte code; the code
        // point is then written instead, e.g. "&#x4E2D;".
        const std::string code = utf8_to_cp1252(text.substr(i, len));
        if (code.size() == 1 && code[0] != '?')
            append_reference(out, static_cast<unsigned char>(code[0]));
        else
            append_reference(out, cp);
        i += len;
    }
    return out;
}

std::string decode_xml_text(std::string_view value) {
    // Without any '&' there is nothing to decode, so the text is returned as is.
    if (value.find('&') == std::string_view::npos) return std::string(value);
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] == '&') {
            const std::size_t n = decoder_reference(value, i, out);
            if (n > 0) {
                i += n;
                continue;
            }
        }
        // An '&' that starts no entity or reference is kept literally.
        out += value[i++];
    }
    return out;
}

}  // namespace kestrel
