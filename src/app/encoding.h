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

// Decodes the bytes of a text file: a leading UTF-8 byte-order mark is dropped, valid UTF-8 is
// kept as it is, anything else is taken as Windows-1252.
std::string decode_text_file(std::string_view bytes);

// Line ends: every "\r\n" or lone "\n" becomes "\r\n".
std::string to_crlf(std::string_view text);

}  // namespace kestrel
