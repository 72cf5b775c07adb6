/*
 * Keeps the journal in memory as a list of typed lines, along with the background colour and the
 * status-bar image and text that the latest message of a known type selects. Ecrire_Journal and
 * Effacer_Journal change the journal held in an AppState and then tell its UI port, so views
 * resync after each change.
 */
#include "app/message_log.h"

#include "app/app_state.h"
#include "app/file_io.h"

namespace kestrel {

// Types 0 to 4 change the status text. Type 0 sets only the image and keeps the current colour.
// Any other type still stores its line.
void MessageLog::ecrire(std::string_view texte, int type) {
    lignes_.push_back({std::string(texte), type});
    switch (type) {
        case 0: image_statut_ = 34; break;
        case 1: fond_ = kFondJournalVert; image_statut_ = 36; break;
        case 2: fond_ = kFondJournalOrange; image_statut_ = 35; break;
        case 3: fond_ = kFondJournalRouge; image_statut_ = 47; break;
        case 4: fond_ = kFondJournalBlanc; image_statut_ = 36; break;
        default: return;  // other kinds change neither the colour nor the status bar
    }
    texte_statut_ = std::string(texte);
}

// Clearing resets the colour to green but leaves the status text and image as they were.
void MessageLog::effacer() {
    lignes_.clear();
    fond_ = kFondJournalVert;
}

// Each line is preceded by "\n", so a non-empty result starts with a line break and an empty log
// gives "".
std::string MessageLog::texte() const {
    std::string t;
    for (const auto& l : lignes_) {
        t += '\n';
        t += l.texte;
    }
    return t;
}

void MessageLog::sauver_texte(const std::filesystem::path& chemin) const {
    write_text_file_cp1252(chemin, texte());
}

void Ecrire_Journal(AppState& app, std::string_view texte, int type) {
    app.journal.ecrire(texte, type);
    app.ui().log_changed();
}

void Effacer_Journal(AppState& app) {
    app.journal.effacer();
    app.ui().log_changed();
}

}  // namespace kestrel
