/*
 * Checks the message log: how a line's kind sets the background colour and status image, how
 * clearing through the app helpers empties the log and notifies the interface, and how saving
 * writes Windows line endings. Each test builds its own log or app state.
 */
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/file_io.h"
#include "app/message_log.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

TEST(MessageLog, KindsColourTheLogAndPickTheStatusImage) {
    struct Case { int kind; std::int32_t background; int image; };
    // Each line is written after a kind-3 line, so "unchanged" shows as red.
    for (const Case c : {Case{0, kFondJournalRouge, 34}, Case{1, kFondJournalVert, 36}, Case{2, kFondJournalOrange, 35},
                         Case{3, kFondJournalRouge, 47}, Case{4, kFondJournalBlanc, 36}, Case{7, kFondJournalRouge, 47}}) {
        SCOPED_TRACE(c.kind);
        MessageLog log;
        log.ecrire("boom", 3);
        log.ecrire("line", c.kind);
        EXPECT_EQ(log.couleur_fond(), c.background);
        EXPECT_EQ(log.image_statut(), c.image);
        // A kind-7 line keeps the status text of the previous line.
        EXPECT_EQ(log.texte_statut(), c.kind == 7 ? "boom" : "line");
    }
}

TEST(MessageLog, ClearMakesTheLogEmptyAndGreen) {
    testing::RecordingUi ui;
    AppState app(ui);
    Ecrire_Journal(app, "first", 0);
    Ecrire_Journal(app, "second", 3);
    // Each write adds a newline before its text, so the log starts with one.
    EXPECT_EQ(app.journal.texte(), "\nfirst\nsecond");
    EXPECT_EQ(app.journal.couleur_fond(), kFondJournalRouge);
    Effacer_Journal(app);
    EXPECT_EQ(app.journal.texte(), "");
    EXPECT_EQ(app.journal.couleur_fond(), kFondJournalVert);
    // Two writes and the clear each count as one change.
    EXPECT_EQ(ui.log_changes, 3);
}

TEST(MessageLog, SavesAsWindowsText) {
    testing::TempDir dir;
    MessageLog log;
    log.ecrire("Chargement pièce", 1);
    log.ecrire("fin", 0);
    log.sauver_texte(dir / "Kestrel.log");
    // Each line is preceded by CRLF, leaving no trailing line break.
    EXPECT_EQ(read_file(dir / "Kestrel.log"), "\r\nChargement pi\xE8" "ce\r\nfin");
}

}  // namespace
}  // namespace kestrel
