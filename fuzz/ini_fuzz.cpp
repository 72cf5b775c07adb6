// INI documents from arbitrary bytes: decoded as a file would be, parsed, queried, written to and
// serialised. Nothing may crash, and a key just written must read back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/encoding.h"
#include "base/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::parse(decode_text_file(bytes));

    // Names taken from the document itself, and fixed ones.
    const auto sections = doc.sections();
    for (const auto& s : sections)
        for (const auto& k : doc.keys(s)) (void)doc.get(s, k);
    (void)doc.get("Machine", "Nom");
    (void)doc.get("", "");

    const std::string section = sections.empty() ? std::string("Machine") : sections.front();
    doc.set(section, "Fuzz", "\"value\"");
    if (doc.get(section, "Fuzz") != "value") std::abort();
    doc.set("Nouvelle Section", "Cle", "é");
    if (doc.get("nouvelle section", "cle") != "é") std::abort();

    // A key and a value made of the input's own bytes: whatever they hold, the document must
    // agree with the text it writes.
    const std::string text = decode_text_file(bytes);
    const std::string key = text.substr(0, 12);
    doc.set(section, key, text.substr(std::min<std::size_t>(12, text.size()), 20));

    // The text parses back to the same document.
    const std::string written = doc.text();
    const IniDocument relu = IniDocument::parse(written);
    if (relu.text() != written) std::abort();
    if (relu.get(section, key) != doc.get(section, key)) std::abort();
    if (relu.sections() != doc.sections()) std::abort();
    if (relu.keys(section) != doc.keys(section)) std::abort();
    (void)utf8_to_cp1252(to_crlf(written));
    return 0;
}
