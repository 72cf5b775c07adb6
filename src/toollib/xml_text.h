#pragma once
// Text values of the tool library file: the escaping of the writer and the decoding of the reader.
// The file is read line by line, so a value is the text between a tag's ">" and the next "<".

#include <string>
#include <string_view>

namespace kestrel {

// A text value as the writer puts it in the file (input UTF-8, output ASCII):
// - a character of Windows-1252 code 128..255 becomes "&#x", the code in upper-case hexadecimal,
//   and ";" (é → "&#xE9;", € → "&#x80;"), so that files exchanged with older programs keep them;
// - a character Windows-1252 cannot hold becomes the reference of its Unicode code point
//   ("→" → "&#x2192;") instead of being lost;
// - "&", "<" and ">" become "&amp;", "&lt;" and "&gt;", and control characters (tab included)
//   their "&#x..;" reference, so the file stays well-formed and a value stays on its line.
// Quotes are kept: element content does not need them escaped.
std::string escape_xml_text(std::string_view text);

// The value text as the reader takes it: "&#x..;" (hexadecimal) and "&#..;" (decimal) references
// become their character (codes 1..255 are Windows-1252 codes, as the writer produces them; codes
// above are Unicode code points) and the five XML entities their character. A reference that is
// malformed, 0, a surrogate or past U+10FFFF is kept as it stands.
std::string decode_xml_text(std::string_view value);

}  // namespace kestrel
