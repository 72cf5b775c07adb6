#pragma once
// The message log: the running record of what the system reports, line by line, each with a kind
// that colours the log and picks the status-bar image.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct Context;

enum class TypeJournal : int { Normal = 0, Information = 1, Avertissement = 2, Erreur = 3, Neutre = 4 };

inline constexpr std::int32_t kFondJournalVert = 12648384;    // red 192, green 255, blue 192
inline constexpr std::int32_t kFondJournalOrange = 8438015;   // red 255, green 192, blue 128
inline constexpr std::int32_t kFondJournalRouge = 8421631;    // red 255, green 128, blue 128
inline constexpr std::int32_t kFondJournalBlanc = 16777215;

struct LigneJournal {
    std::string texte;
    int type = 0;
};

// The log keeps at most this many lines, so that a run of any length stays within bounded memory:
// the first half, one line saying how many were left out, and the most recent lines.
inline constexpr std::size_t kMaxLogLines = 100'000;

class MessageLog {
public:
    // Appends a line break and the text, and applies the kind. A full log first drops its oldest
    // lines after the first half (a tenth of the limit at a time) and counts them in the line that
    // marks the gap: the count, then `omission_text`.
    void ecrire(std::string_view texte, int type);
    // Empties the log; the background becomes light green.
    void effacer();
    // The text after the count in the line that marks left-out lines.
    void set_omission_text(std::string texte) { texte_omission_ = std::move(texte); }

    const std::vector<LigneJournal>& lignes() const { return lignes_; }
    // Lines left out since the last effacer.
    std::int64_t lignes_omises() const { return omises_; }
    // Raised whenever lines were removed (effacer, or lines left out): a view that shows the lines
    // it has not shown yet must then start again.
    std::uint64_t generation() const { return generation_; }
    // The whole log as the window shows it: each line preceded by a line break.
    std::string texte() const;
    std::int32_t couleur_fond() const { return fond_; }
    // Status bar: image of the last line's kind (34, 35, 36, 47; 0 for none) and its text.
    int image_statut() const { return image_statut_; }
    const std::string& texte_statut() const { return texte_statut_; }

    // Writes the log as plain text (Windows-1252, CR LF), atomically; throws FileError.
    void sauver_texte(const std::filesystem::path& chemin) const;

private:
    void omettre();

    std::vector<LigneJournal> lignes_;
    std::int64_t omises_ = 0;
    std::uint64_t generation_ = 0;
    std::string texte_omission_ = " ...";
    std::int32_t fond_ = kFondJournalVert;
    int image_statut_ = 0;
    std::string texte_statut_;
};

// Writes a line to the context's log and tells the window.
void Ecrire_Journal(Context& ctx, std::string_view texte, int type);
void Effacer_Journal(Context& ctx);

}  // namespace kestrel
