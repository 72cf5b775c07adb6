#pragma once
// The catalogue tables built into the program (generated from resources/catalogue/*.tsv).

#include <string_view>
#include <vector>

namespace kestrel {

struct EmbeddedTable {
    std::string_view name;  // "neutral", "fr", "en", "debug"
    std::string_view data;  // UTF-8 "number<TAB>text" lines
};

const std::vector<EmbeddedTable>& embedded_catalogue_tables();

}  // namespace kestrel
