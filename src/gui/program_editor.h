#pragma once
// The program editor: a plain-text view that mirrors the program text of the AppState
// (Texte_Programme). The text is the truth: the editor shows its lines with their colour, bold and
// underline, marks breakpoints in a margin, follows its caret during a run, and writes the user's
// edits and caret moves back to it.

#include <QPlainTextEdit>
#include <cstdint>
#include <vector>

namespace kestrel {
class Texte_Programme;
}

namespace kestrel::gui {

class ProgramEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ProgramEditor(QWidget* parent = nullptr);

    void attacher(Texte_Programme* texte);

    // Builds the whole document from the text in one go (after a load or a new program); gives the
    // time it took in milliseconds.
    double recharger();

    // Brings the document in line with the text: the lines whose formatting or text changed are
    // redone (a different line count rebuilds everything), and during a run the line at the caret
    // is selected and scrolled into view. Cheap when nothing changed.
    void synchroniser();

    // During a run the editor is read-only and follows the text's caret.
    void definir_execution(bool en_cours);
    bool en_execution() const { return en_cours_; }

    // The colour the document shows for line i (its first character; black for an empty line).
    QColor couleur_affichee(int ligne) const;
    bool gras_affiche(int ligne) const;

signals:
    // A right click toggled the breakpoint of a line.
    void point_arret_bascule(int ligne);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Format {
        std::int32_t couleur = 0;
        bool gras = false;
        bool souligne = false;
        bool point_arret = false;
        friend bool operator==(const Format&, const Format&) = default;
    };
    friend class MargeEditeur;

    Format format_ligne(std::size_t i) const;
    void appliquer_formats(std::size_t premiere, std::size_t derniere);
    void sur_changement(int position, int retires, int ajoutes);
    void sur_curseur();
    void montrer_caret();
    int largeur_marge() const;
    void peindre_marge(QPaintEvent* event);

    Texte_Programme* texte_ = nullptr;
    std::vector<Format> formats_;  // what the document shows, line by line
    std::uint64_t revision_ = ~std::uint64_t{0};
    bool synchro_ = false;  // the mirror itself is changing the document
    bool en_cours_ = false;
    bool reformat_en_attente_ = false;
    QWidget* marge_;
};

}  // namespace kestrel::gui
