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
struct Occurrence_Texte;
}  // namespace kestrel

namespace kestrel::gui {

class ProgramEditor;

// Where a match of the program text stands in the document: its first character and its length
// in characters; none when the line is not there.
std::optional<std::pair<int, int>> etendue_occurrence(const QTextDocument& document, const AppState& app,
                                                     const Occurrence_Texte& occurrence);
// Selects the characters [debut, debut + taille) of the editor and shows them.
void selectionner(ProgramEditor& editeur, int debut, int taille);
// Selects a match of the program text in the editor.
void selectionner_occurrence(ProgramEditor& editeur, const AppState& app, const Occurrence_Texte& occurrence);

// The report tree's look-up: the first whole-word match of `texte` from the start of the program is
// selected and its line coloured red; false, with nothing changed, when there is none.
bool Cherche_Le_Texte(AppState& app, ProgramEditor& editeur, const QString& texte);

class FenetreRecherche : public QDialog {
    Q_OBJECT
public:
    FenetreRecherche(AppState& app, ProgramEditor* editeur, QWidget* parent = nullptr);

    // The menu "Rechercher": shows the window (above every other one while "On Top" is ticked) and
    // takes a selection of the editor within one line as the search text.
    void ouvrir();

    // Find next, from the end of the editor's selection to the end of the text. Found: the match is
    // selected and the search position set after it. Not found (or an empty text): the position
    // goes to 0 and the caret to the start of the text.
    bool Cherche_Texte(const QString& texte);
    // The same with the search box's text: the "Rechercher" button and the menu "Suivant" (F3).
    bool chercher_suivant();

    // Replaces the editor's selection by `remplacement`, selects the replacement and colours its
    // line with the palette colour `couleur` (12 is red). Nothing happens without a selection or
    // while a run holds the editor; gives whether the text was replaced.
    bool Remplace_TEXTE(const QString& remplacement, int couleur = 12);

    // "Remplacer Tout": clears the stop request, then replaces match after match from the end of the
    // selection on, letting the window system run after each one; a stop request (Esc, closing this
    // window, Stop) ends it at once, without report. At the end the count is logged with " Remplacement".
    // Gives the number of replacements.
    int remplacer_tout();
    // The menu "Remplacer tout" (F4): the same loop without stop and without screen updates, ending
    // with a message box "Chaine trouvé " and the count.
    int remplacer_tout_menu();

    QString texte_recherche() const;
    QString texte_remplacement() const;
    // The shared search position: 0 when nothing was found (or the search starts again), else just
    // after the last match (in editor positions).
    int position() const { return position_; }
    // The menu entries "Suivant" and "Remplacer tout" are enabled exactly while this is true.
    bool menus_actifs() const { return !texte_recherche().isEmpty(); }

    QComboBox* boite_recherche() const { return recherche_; }
    QComboBox* boite_remplacement() const { return remplacement_; }
    QCheckBox* case_mot_entier() const { return mot_entier_; }
    QCheckBox* case_dessus() const { return dessus_; }

signals:
    // The window lost the focus or was closed: the two menu entries follow `actifs`.
    void menus_recherche(bool actifs);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    // Adds the box's text to its list unless the list holds exactly that text already.
    static void memoriser(QComboBox* boite);
    void memoriser_boites();
    void appliquer_dessus(bool dessus);
    // Find next without bringing the document in line with the text first.
    bool trouver(const QString& texte);
    // The next match from a document position, as a document range.
    std::optional<std::pair<int, int>> trouver_depuis(int depuis, const QString& texte) const;
    // Nothing found: position 0 and the caret at the start of the text.
    void pas_trouve();
    // Replaces a document range and colours its line with a palette colour.
    void remplacer_etendue(int debut, int taille, const QString& remplacement, int couleur);
    // The loop of both replace-all commands.
    int boucle_remplacement(bool interruptible, bool& arrete);
    bool editeur_modifiable() const;

    AppState& app_;
    QPointer<ProgramEditor> editeur_;
    QComboBox* recherche_;
    QComboBox* remplacement_;
    QPushButton* rechercher_;
    QPushButton* remplacer_;
    QPushButton* remplacer_tout_;
    QCheckBox* mot_entier_;
    QCheckBox* dessus_;
    int position_ = 0;
    bool en_remplacement_ = false;
};

}  // namespace kestrel::gui
