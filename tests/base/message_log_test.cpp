/*
 * Checks MessageLog directly and through the app helpers Ecrire_Journal and clear_log. Each
 * LogKind sets the background colour, the status image and the status text. Clearing empties the
 * log, turns it green and notifies the UI once per change. Saving writes CRLF-separated
 * single-byte text. A long log keeps its start, a line counting the omitted lines, and its newest
 * lines.
 */
#include <gtest/gtest.h>

#include "base/file_io.h"
#include "base/message_log.h"
#include "session/app_state.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

// An Error line is written first, so a kind that leaves a property alone shows the error's values:
// Normal keeps the red background, and Plain keeps red, image 47 and the status text "boom".
TEST(MessageLog, KindsColourTheLogAndPickTheStatusImage) {
    struct Case {
        LogKind kind;
        std::int32_t background;
        int image;
    };
    // Each line is written after an error line, so "unchanged" shows as red.
    for (const Case c :
         {Case{LogKind::Normal, kLogBackgroundRed, 34}, Case{LogKind::Information, kLogBackgroundGreen, 36},
          Case{LogKind::Warning, kLogBackgroundOrange, 35}, Case{LogKind::Error, kLogBackgroundRed, 47},
          Case{LogKind::Neutral, kLogBackgroundWhite, 36}, Case{LogKind::Plain, kLogBackgroundRed, 47}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        MessageLog log;
        log.write("boom", LogKind::Error);
        log.write("line", c.kind);
        EXPECT_EQ(log.background_colour(), c.background);
        EXPECT_EQ(log.status_image(), c.image);
        EXPECT_EQ(log.status_text(), c.kind == LogKind::Plain ? "boom" : "line");
    }
}

TEST(MessageLog, ClearMakesTheLogEmptyAndGreen) {
    testing::RecordingUi ui;
    AppState app(ui);
    Ecrire_Journal(app, "first", LogKind::Normal);
    Ecrire_Journal(app, "second", LogKind::Error);
    // A newline goes before each written line, so the text starts with "\n" and does not end with
    // one.
    EXPECT_EQ(app.message_log.text(), "\nfirst\nsecond");
    EXPECT_EQ(app.message_log.background_colour(), kLogBackgroundRed);
    clear_log(app);
    EXPECT_EQ(app.message_log.text(), "");
    EXPECT_EQ(app.message_log.background_colour(), kLogBackgroundGreen);
    // The two writes and the clear each count as one change seen by the UI.
    EXPECT_EQ(ui.log_changes, 3);
}

TEST(MessageLog, SavesAsWindowsText) {
    testing::TempDir dir;
    MessageLog log;
    log.write("Chargement pièce", LogKind::Information);
    log.write("fin", LogKind::Normal);
    log.save_text(dir / "Kestrel.log");
    // Lines are joined by CRLF and the leading separator is kept; the è is written as the single
    // byte 0xE8.
    EXPECT_EQ(read_file(dir / "Kestrel.log"),
              "\r\nChargement pi\xE8"
              "ce\r\nfin");
}

// A log of any length stays bounded: its first half, a line counting what was left out, and the
// most recent lines; a view that shows the log learns that lines were removed.
TEST(MessageLog, KeepsItsStartAndItsEndAndCountsTheLinesBetween) {
    MessageLog log;
    log.set_omission_text(" omises");
    const std::uint64_t before = log.generation();
    // Twice the limit plus 12345 forces lines to be dropped more than once, so the omission count
    // must build up.
    const std::size_t total = 2 * kMaxLogLines + 12345;
    for (std::size_t i = 0; i < total; ++i) log.write("ligne " + std::to_string(i), LogKind::Normal);
    const auto& l = log.lines();
    ASSERT_LE(l.size(), kMaxLogLines);
    EXPECT_GT(log.generation(), before);
    const std::size_t tete = kMaxLogLines / 2;
    EXPECT_EQ(l.front().text, "ligne 0");
    EXPECT_EQ(l[tete - 1].text, "ligne " + std::to_string(tete - 1));
    // Every line written is either kept or counted.
    EXPECT_EQ(static_cast<std::size_t>(log.omitted_lines()) + l.size() - 1, total);
    EXPECT_EQ(l[tete].text, std::to_string(log.omitted_lines()) + " omises");
    EXPECT_EQ(l.back().text, "ligne " + std::to_string(total - 1));
    EXPECT_EQ(l[tete + 1].text, "ligne " + std::to_string(log.omitted_lines() + tete));

    // clear also sets the omission count back to zero.
    log.clear();
    EXPECT_EQ(log.omitted_lines(), 0);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace kestrel
