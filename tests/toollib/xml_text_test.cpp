#include "toollib/xml_text.h"

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "session/app_state.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "toollib/lecture_xml.h"

namespace kestrel {
namespace {

TEST(XmlText, EscapingAndDecodingAreInverse) {
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"plain text 1/4\" 'x'", "plain text 1/4\" 'x'"},
        {"Pièce é", "Pi&#xE8;ce &#xE9;"},
        {"€ Š œ Ÿ", "&#x80; &#x8A; &#x9C; &#x9F;"},  // Windows-1252 codes, not Unicode
        {"ÿ", "&#xFF;"},
        {"→ Ω 😀", "&#x2192; &#x3A9; &#x1F600;"},  // no Windows-1252 code: the Unicode one
        {"<R&D>", "&lt;R&amp;D&gt;"},
        {"a\tb\nc\x7F", "a&#x9;b&#xA;c&#x7F;"},
        {"&#xE9;", "&amp;#xE9;"},  // a reference typed as text stays text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escape_xml_text(c.text), c.written);
        EXPECT_EQ(decode_xml_text(c.written), c.text);
    }
}

TEST(XmlText, DecodingKeepsWhatIsNoReference) {
    struct Case {
        const char* value;
        const char* text;
    };
    const Case cases[] = {
        {"&#233;&#x00e9;&#X41;", "ééA"},
        {"&quot;&apos;", "\"'"},
        {"&#x0; &#x; &#xD800; &#x110000; &#x123456789;", "&#x0; &#x; &#xD800; &#x110000; &#x123456789;"},
        {"&#xE9 &amp &nbsp;", "&#xE9 &amp &nbsp;"},
        {"&", "&"},
        {"&#", "&#"},
        {"x&#x41;", "xA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(decode_xml_text(c.value), c.text);
    }
    // A stray byte that is not UTF-8 is taken as the Windows-1252 code it is.
    EXPECT_EQ(escape_xml_text("a\xE9z"), "a&#xE9;z");
}

TEST(NormaliseLineEnds, TurnsLfIntoCrLfAndKeepsACopy) {
    testing::RecordingUi ui;
    AppState app(ui);
    testing::TempDir dir;
    const auto file_path = dir / "import.xml";
    write_file_atomic(file_path, "a\nb\nc\n");
    write_file_atomic(dir / "import.xml.bak", "old");
    EXPECT_TRUE(Normaliser_Fins_De_Ligne(app, file_path));
    EXPECT_EQ(read_file(file_path), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(read_file(dir / "import.xml.bak"), "a\nb\nc\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "import.xml~!"));

    // A CR LF among the first 255 bytes: the file is left alone.
    write_file_atomic(file_path, "a\r\nb\nc\n");
    EXPECT_FALSE(Normaliser_Fins_De_Ligne(app, file_path));
    EXPECT_EQ(read_file(file_path), "a\r\nb\nc\n");
    // Past the first 255 bytes it is not seen; a CR LF already there is not doubled.
    write_file_atomic(file_path, std::string(300, 'x') + "\r\nb\n");
    EXPECT_TRUE(Normaliser_Fins_De_Ligne(app, file_path));
    EXPECT_EQ(read_file(file_path), std::string(300, 'x') + "\r\nb\r\n");

    EXPECT_FALSE(Normaliser_Fins_De_Ligne(app, ""));
    EXPECT_FALSE(Normaliser_Fins_De_Ligne(app, dir / "absent.xml"));
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace kestrel
