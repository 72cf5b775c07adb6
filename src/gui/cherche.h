#pragma once
// The search-and-replace window "Chercher" over the program editor, and the editor side of the
// report tree's look-up of a block.
//
// The window is modeless and made once: closing only hides it, so the lists of texts typed in its
// two boxes last as long as the program. The search works on the program text (the editor mirrors
// it); replacements are typed into the editor's document, whose edit path writes them back to the
// text, and the line holding a replacement is coloured red.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTextDocument;

namespace kestrel {
struct AppState;
struct TextMatch;
}  // namespace kestrel

namespace kestrel::gui {

class ProgramEditor;

// Where a match of the program text stands in the document: its first character and its length
// in characters; none when the line is not there.
std::optional<std::pair<int, int>> match_span(const QTextDocument& document, const AppState& app,
                                              const TextMatch& occurrence);
// Selects the characters [debut, debut + taille) of the editor and shows them.
void select_range(ProgramEditor& editeur, int start, int size);
// Selects a match of the program text in the editor.
void select_match(ProgramEditor& editeur, const AppState& app, const TextMatch& occurrence);

// The report tree's look-up: the first whole-word match of `text` from the start of the program is
// selected and its line coloured red; false, with nothing changed, when there is none.
bool Cherche_Le_Texte(AppState& app, ProgramEditor& editeur, const QString& text);

class Cherche : public QDialog {
    Q_OBJECT
public:
    Cherche(AppState& app, ProgramEditor* editeur, QWidget* parent = nullptr);

    // The menu "Rechercher": shows the window (above every other one while "On Top" is ticked) and
    // takes a selection of the editor within one line as the search text.
    void open_dialog();

    // Find next, from the end of the editor's selection to the end of the text. Found: the match is
    // selected and the search position set after it. Not found (or an empty text): the position
    // goes to 0 and the caret to the start of the text.
    bool Cherche_Texte(const QString& text);
    // The same with the search box's text: the "Rechercher" button and the menu "Suivant" (F3).
    bool find_next();

    // Replaces the editor's selection by `remplacement`, selects the replacement and colours its
    // line with the palette colour `colour` (12 is red). Nothing happens without a selection or
    // while a run holds the editor; gives whether the text was replaced.
    bool Remplace_TEXTE(const QString& remplacement, int colour = 12);

    // "Remplacer Tout": clears the stop request, then replaces match after match from the end of the
    // selection on, letting the window system run after each one; a stop request (Esc, closing this
    // window, Stop) ends it at once, without report. At the end the count is logged with " Remplacement".
    // Gives the number of replacements.
    int replace_all();
    // The menu "Remplacer tout" (F4): the same loop without stop and without screen updates, ending
    // with a message box "Chaine trouvé " and the count.
    int replace_all_from_menu();

    QString search_text() const;
    QString replacement_text() const;
    // The shared search position: 0 when nothing was found (or the search starts again), else just
    // after the last match (in editor positions).
    int position() const { return position_; }
    // The menu entries "Suivant" and "Remplacer tout" are enabled exactly while this is true.
    bool menus_enabled() const { return !search_text().isEmpty(); }

    QComboBox* search_combo() const { return search_; }
    QComboBox* replace_combo() const { return replacement_; }
    QCheckBox* whole_word_checkbox() const { return whole_word_; }
    QCheckBox* on_top_checkbox() const { return on_top_; }

signals:
    // The window lost the focus or was closed: the two menu entries follow `actifs`.
    void search_menus_enabled(bool actifs);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // Adds the box's text to its list unless the list holds exactly that text already.
    static void remember(QComboBox* box);
    void remember_combos();
    void apply_on_top(bool dessus);
    // Find next without bringing the document in line with the text first.
    bool find(const QString& text);
    // The next match from a document position, as a document range.
    std::optional<std::pair<int, int>> find_from(int from, const QString& text) const;
    // Nothing found: position 0 and the caret at the start of the text.
    void not_found();
    // Replaces a document range and colours its line with a palette colour.
    void replace_span(int start, int size, const QString& remplacement, int colour);
    // The loop of both replace-all commands.
    int replace_loop(bool interruptible, bool& arrete);
    bool editor_writable() const;

    AppState& app_;
    QPointer<ProgramEditor> editor_;
    QComboBox* search_;
    QComboBox* replacement_;
    QPushButton* search_button_;
    QPushButton* replace_button_;
    QPushButton* replace_all_button_;
    QCheckBox* whole_word_;
    QCheckBox* on_top_;
    int position_ = 0;
    bool replacing_ = false;
};

}  // namespace kestrel::gui
