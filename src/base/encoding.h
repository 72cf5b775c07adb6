#pragma once
// Text encodings of the files we exchange. Inside the program all text is UTF-8; the file formats
// are Windows-1252 with CR LF so that files made elsewhere interchange unchanged.

#include <string>
#include <string_view>

namespace kestrel {

std::string cp1252_to_utf8(std::string_view bytes);

// Characters that Windows-1252 cannot hold become '?'.
std::string utf8_to_cp1252(std::string_view text);

bool is_valid_utf8(std::string_view bytes);

// The code point of the UTF-8 sequence at text[i] and its length (1 for ASCII); 0 when the bytes
// there are not UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& cp);
void append_utf8(std::string& out, char32_t cp);

// Decodes the bytes of a text file: a leading UTF-8 byte-order mark is dropped, valid UTF-8 is
// kept as it is, anything else is taken as Windows-1252.
std::string decode_text_file(std::string_view bytes);

// Line ends: every "\r\n" or lone "\n" becomes "\r\n".
std::string to_crlf(std::string_view text);

}  // namespace kestrel
