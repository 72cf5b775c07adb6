// Real DXF files from public projects (R12 to 2018), read in place from the shared corpus: each
// reads, gives entities, and its lines and circles are counted as a plain scan of its entity
// section counts them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/context.h"
#include "base/file_io.h"
#include "base/text.h"
#include "drafting/dxf_reader.h"

namespace kestrel::drafting {
namespace {

namespace fs = std::filesystem;

fs::path corpus_dir() { return fs::path(KESTREL_SHARED_DIR) / "corpus" / "dxf"; }

// The entity kinds of the ENTITIES section by a scan of its (code, value) pairs.
std::map<std::string, std::size_t> scan_model_space(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos <= bytes.size()) {
        const std::size_t eol = std::min(bytes.find('\n', pos), bytes.size());
        lines.push_back(std::string(trim(bytes.substr(pos, eol - pos))));
        if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
        lines.back() = std::string(trim(lines.back()));
        pos = eol + 1;
    }
    std::map<std::string, std::size_t> kinds;
    bool inside = false;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        const std::string value = to_upper_ascii(lines[i + 1]);
        if (lines[i] == "2" && value == "ENTITIES")
            inside = true;
        else if (lines[i] == "0" && value == "ENDSEC")
            inside = false;
        else if (inside && lines[i] == "0")
            ++kinds[value];
    }
    return kinds;
}

TEST(DxfCorpus, EveryFileReadsWithItsEntities) {
    if (!fs::is_directory(corpus_dir())) GTEST_SKIP() << "no shared corpus at " << corpus_dir();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(corpus_dir())) {
        if (!entry.is_regular_file() || to_lower_ascii(entry.path().extension().string()) != ".dxf") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        Context ctx;
        std::vector<Dessin> drawings;
        std::vector<Calque> layers;
        DxfFileInfo info;
        ASSERT_NO_THROW(info = Lire_DXF(ctx, entry.path(), drawings, layers, [](const std::string&) { return true; }));
        ASSERT_FALSE(drawings.empty());
        std::size_t entities = 0;
        for (const auto& d : drawings) entities += d.entity_count();
        EXPECT_GT(entities, 0u);
        // Whole files: no section was cut.
        EXPECT_TRUE(ctx.message_log.lines().empty()) << ctx.message_log.lines()[0].text;

        const std::string bytes = read_file(entry.path());
        const auto kinds = scan_model_space(bytes);
        const auto count = [&](const char* k) { return kinds.count(k) ? kinds.at(k) : 0u; };
        EXPECT_EQ(drawings[0].lines.size(), count("LINE"));
        EXPECT_EQ(drawings[0].points.size(), count("POINT"));
        EXPECT_EQ(drawings[0].texts.size(), count("TEXT") + count("MTEXT"));
        EXPECT_EQ(drawings[0].inserts.size(), count("INSERT") + count("DIMENSION"));
        EXPECT_EQ(drawings[0].splines.size(), count("SPLINE"));
        EXPECT_EQ(drawings[0].ellipses.size(), count("ELLIPSE"));
        // Arcs also come from the bulges of light polylines.
        EXPECT_GE(drawings[0].arcs.size(), count("ARC") + count("CIRCLE"));
        if (count("LWPOLYLINE") == 0) {
            EXPECT_EQ(drawings[0].arcs.size(), count("ARC") + count("CIRCLE"));
        }
        // The version is the header's text when it has one.
        if (bytes.find("$ACADVER") != std::string::npos) {
            EXPECT_EQ(info.version.substr(0, 4), "AC10");
        }
        // Layer names are unique.
        for (std::size_t i = 0; i < layers.size(); ++i)
            for (std::size_t j = i + 1; j < layers.size(); ++j) EXPECT_NE(layers[i].layer, layers[j].layer);
        // Block expansion of the model space stays bounded and leaves no insert.
        std::vector<Dessin> expanded = drawings;
        expand_inserts(expanded, 0);
        EXPECT_TRUE(expanded[0].inserts.empty());
    }
    EXPECT_GE(files, 10);
}

}  // namespace
}  // namespace kestrel::drafting
