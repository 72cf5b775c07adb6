#pragma once
// The text of the loaded NC program as the program editor shows it: one record per line with its
// colour, bold, underline and breakpoint flag, and a caret that stands before a line. The run loop
// works on it (selects the line at the caret, colours it, moves the caret after it, stops on a
// breakpoint, jumps to a line for G79); the editor window mirrors it.
//
// Lines hold their text without the line break, in UTF-8. A file is read as UTF-8 when its bytes
// are valid UTF-8 and as Windows-1252 otherwise; LF, CR LF and a lone CR all end a line. The text
// remembers the encoding and the line break it was read with, and whether the last line had a line
// break, so that saving an unchanged program writes the bytes it was read from.
//
// The caret is a line index from 0 to nombre_lignes(): caret == nombre_lignes() means "at the end
// of the text", after the last line.
//
// revision() goes up on every change of the text or of its formatting (not on caret moves: the
// caret is read directly). A mirror keeps the revision it last showed and refreshes when it differs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// Colours are packed 0x00BBGGRR, as everywhere else in the program.
inline constexpr std::int32_t kCouleurNoir = 0;
inline constexpr std::int32_t kCouleurPointArret = 255;  // red

// The encoding of a program file. Indetermine: a new text, or a file of plain ASCII that either
// encoding reads alike; it is saved as Windows-1252 when every character fits, else as UTF-8.
enum class EncodageTexte { Indetermine, Cp1252, Utf8, Utf8Bom };

enum class FinDeLigne { CrLf, Lf, Cr };

struct Ligne_Programme {
    std::string texte;  // UTF-8, without line break
    std::int32_t couleur = kCouleurNoir;
    bool gras = false;
    bool souligne = false;
    bool Point_Arret = false;
};

class Texte_Programme {
public:
    // --- Whole text ------------------------------------------------------------------------------

    // Reads a program file's bytes: decodes them, cuts them into lines, remembers the encoding and
    // the first line break met (CR LF when there is none). Formatting and breakpoints are cleared
    // and the caret goes to the beginning.
    void charger_octets(std::string_view octets);
    // Reads a program file; throws FileError when it cannot be read or is too large. The text is
    // left as it was on failure.
    void charger_fichier(const std::filesystem::path& chemin);

    // A new, empty program: no line, encoding undetermined, CR LF line breaks.
    void nouveau();

    // Replaces the whole text with UTF-8 text (the editor's "set text"), cut into lines like a
    // file. Encoding and line break stay; formatting and breakpoints are cleared and the caret goes
    // to the beginning.
    void remplacer_texte(std::string_view texte_utf8);

    // The whole text in UTF-8 with the given line break between lines (and after the last line
    // when the text ended with one).
    std::string texte(FinDeLigne fin = FinDeLigne::CrLf) const;

    // The bytes a save writes: the text with the remembered line break, in encodage_sauvegarde().
    std::string octets() const;
    // The encoding a save uses: the one the file was read in, except that a text holding a
    // character Windows-1252 lacks is written as UTF-8 rather than lose it; an undetermined
    // encoding gives Windows-1252 when every character fits, else UTF-8.
    EncodageTexte encodage_sauvegarde() const;
    // Writes octets() atomically and remembers the encoding written; throws FileError.
    void sauver(const std::filesystem::path& chemin);

    EncodageTexte encodage() const { return encodage_; }
    void choisir_encodage(EncodageTexte e) { encodage_ = e; }
    FinDeLigne fin_de_ligne() const { return fin_de_ligne_; }
    void choisir_fin_de_ligne(FinDeLigne f) { fin_de_ligne_ = f; }
    // Whether the last line is followed by a line break (kept for the round trip).
    bool fin_de_ligne_finale() const { return fin_de_ligne_finale_; }

    // --- Lines -----------------------------------------------------------------------------------

    std::size_t nombre_lignes() const { return lignes_.size(); }
    bool vide() const { return lignes_.empty(); }
    // Line i; throws std::out_of_range past the last line (as do all functions taking a line).
    const Ligne_Programme& ligne(std::size_t i) const;
    const std::vector<Ligne_Programme>& lignes() const { return lignes_; }

    // Replaces the text of line i; its formatting and breakpoint stay. A text holding line breaks
    // becomes several lines, the following ones black and plain.
    void remplacer_ligne(std::size_t i, std::string_view texte_utf8);
    // Inserts the lines of a text before line i (i == nombre_lignes() appends): "" inserts one
    // empty line, "A\nB" two lines. New lines are black and plain; a caret after i follows its line.
    void inserer_lignes(std::size_t i, std::string_view texte_utf8);
    // Removes `nombre` lines from line i (fewer when the text ends first); a caret inside the
    // removed lines goes to where they stood.
    void supprimer_lignes(std::size_t i, std::size_t nombre);

    // --- Formatting and breakpoints --------------------------------------------------------------

    void colorer_ligne(std::size_t i, std::int32_t couleur);
    void mettre_en_gras(std::size_t i, bool gras);
    void souligner_ligne(std::size_t i, bool souligne);

    // A breakpoint line is shown red and bold; clearing one makes it black and not bold.
    void poser_point_arret(std::size_t i, bool actif);
    void basculer_point_arret(std::size_t i);

    // The whole text black, not underlined, not bold, as a run from the beginning leaves it.
    // Breakpoints stay breakpoints and are shown red and bold again, so that the user still sees
    // where the run will stop.
    void effacer_mise_en_forme();

    // --- Caret -----------------------------------------------------------------------------------

    std::size_t caret() const { return caret_; }
    // Places the caret before line i; past the end it goes to the end.
    void placer_caret(std::size_t i);
    bool caret_a_la_fin() const { return caret_ >= lignes_.size(); }
    void aller_au_debut() { caret_ = 0; }
    // The line the caret stands before; none at the end of the text.
    std::optional<std::size_t> ligne_au_caret() const;
    // Moves the caret after the line it stands before (no move at the end).
    void avancer_caret();

    // --- Search ----------------------------------------------------------------------------------

    // The first line, from line `depuis` on, whose whole text equals `texte` (a trailing line break
    // in `texte` is ignored); none for an empty text or when no line matches. The G79 jump looks
    // up the line it found in the N table this way.
    std::optional<std::size_t> chercher_ligne(std::string_view texte, std::size_t depuis = 0) const;

    // --- Change tracking -------------------------------------------------------------------------

    std::uint64_t revision() const { return revision_; }

private:
    void verifier_indice(std::size_t i) const;
    // Cuts a text into lines (Windows-1252 bytes are decoded when cp1252 is set).
    void remplir(std::string_view texte, bool cp1252);

    std::vector<Ligne_Programme> lignes_;
    std::size_t caret_ = 0;
    std::uint64_t revision_ = 0;
    EncodageTexte encodage_ = EncodageTexte::Indetermine;
    FinDeLigne fin_de_ligne_ = FinDeLigne::CrLf;
    bool fin_de_ligne_finale_ = false;
};

}  // namespace kestrel
