#include "base/message_log.h"

#include "base/context.h"
#include "base/catalogue.h"
#include "base/file_io.h"

namespace kestrel {

void MessageLog::omettre() {
    constexpr std::size_t kTete = kMaxLogLines / 2;   // lines kept from the start
    constexpr std::size_t kBloc = kMaxLogLines / 10;  // lines dropped at a time
    if (omises_ == 0) {
        // The first line after the head becomes the mark of the gap; it counts as left out.
        lignes_[kTete] = {std::string(), static_cast<int>(TypeJournal::Avertissement)};
        omises_ = 1;
    }
    // The oldest lines after the mark go.
    const auto debut = lignes_.begin() + static_cast<std::ptrdiff_t>(kTete + 1);
    lignes_.erase(debut, debut + static_cast<std::ptrdiff_t>(kBloc));
    omises_ += static_cast<std::int64_t>(kBloc);
    lignes_[kTete].texte = std::to_string(omises_) + texte_omission_;
    ++generation_;
}

void MessageLog::ecrire(std::string_view texte, int type) {
    if (lignes_.size() >= kMaxLogLines) omettre();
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

void MessageLog::effacer() {
    lignes_.clear();
    omises_ = 0;
    ++generation_;
    fond_ = kFondJournalVert;
}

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

void Ecrire_Journal(Context& ctx, std::string_view texte, int type) {
    if (ctx.journal.lignes().size() >= kMaxLogLines) ctx.journal.set_omission_text(MyLoadResString(ctx, 8001));
    ctx.journal.ecrire(texte, type);
    ctx.ui().log_changed();
}

void Effacer_Journal(Context& ctx) {
    ctx.journal.effacer();
    ctx.ui().log_changed();
}

}  // namespace kestrel
