#include "gui/cherche.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "session/app_state.h"
#include "base/catalogue.h"
#include "base/message_log.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "machine/definition_machine.h"
#include "simulation/text_search.h"

namespace kestrel::gui {

namespace {

// A place of the editor's document as a line and a byte offset in that line of the program text.
struct Place_Texte {
    std::size_t ligne = 0;
    std::size_t colonne = 0;
};

Place_Texte place_texte(const ProgramEditor& editeur, int position) {
    const QTextBlock b = editeur.document()->findBlock(position);
    if (!b.isValid()) return {};
    const int dans_ligne = std::clamp(position - b.position(), 0, static_cast<int>(b.text().size()));
    return {static_cast<std::size_t>(b.blockNumber()), static_cast<std::size_t>(b.text().left(dans_ligne).toUtf8().size())};
}

}  // namespace

std::optional<std::pair<int, int>> etendue_occurrence(const QTextDocument& document, const AppState& app,
                                                     const Occurrence_Texte& o) {
    const QTextBlock b = document.findBlockByNumber(static_cast<int>(o.ligne));
    if (!b.isValid() || o.ligne >= app.texte.nombre_lignes()) return std::nullopt;
    const std::string& ligne = app.texte.ligne(o.ligne).texte;
    const std::size_t colonne = std::min(o.colonne, ligne.size());
    const std::size_t longueur = std::min(o.longueur, ligne.size() - colonne);
    // Byte offsets of the UTF-8 line become character positions of the document.
    const int debut = b.position() + static_cast<int>(QString::fromUtf8(ligne.data(), static_cast<qsizetype>(colonne)).size());
    const int taille = static_cast<int>(QString::fromUtf8(ligne.data() + colonne, static_cast<qsizetype>(longueur)).size());
    return std::pair{debut, taille};
}

void selectionner(ProgramEditor& editeur, int debut, int taille) {
    QTextCursor c(editeur.document());
    const int fin_document = editeur.document()->characterCount() - 1;
    c.setPosition(std::clamp(debut, 0, fin_document));
    c.setPosition(std::clamp(debut + taille, 0, fin_document), QTextCursor::KeepAnchor);
    editeur.setTextCursor(c);
    editeur.ensureCursorVisible();
}

void selectionner_occurrence(ProgramEditor& editeur, const AppState& app, const Occurrence_Texte& o) {
    if (const auto r = etendue_occurrence(*editeur.document(), app, o)) selectionner(editeur, r->first, r->second);
}

bool Cherche_Le_Texte(AppState& app, ProgramEditor& editeur, const QString& texte) {
    editeur.synchroniser();
    const std::optional<Occurrence_Texte> o = kestrel::Cherche_Le_Texte(app.texte, texte.toStdString());
    if (!o) return false;
    selectionner_occurrence(editeur, app, *o);
    editeur.synchroniser();
    return true;
}

FenetreRecherche::FenetreRecherche(AppState& app, ProgramEditor* editeur, QWidget* parent)
    : QDialog(parent), app_(app), editeur_(editeur) {
    setObjectName("Cherche");
    setWindowTitle(texte_catalogue(app_, 3100));
    setModal(false);

    auto nouvelle_boite = [this](const char* nom) {
        auto* b = new QComboBox(this);
        b->setObjectName(nom);
        b->setEditable(true);
        // The list is kept by the rule "add unless held exactly", not by the box's own insertion.
        b->setInsertPolicy(QComboBox::NoInsert);
        b->setMinimumContentsLength(30);
        b->lineEdit()->installEventFilter(this);
        return b;
    };
    recherche_ = nouvelle_boite("TexteCherche");
    remplacement_ = nouvelle_boite("TexteRemplace");

    rechercher_ = new QPushButton(texte_catalogue(app_, 3103), this);
    rechercher_->setObjectName("Rechercher");
    rechercher_->setDefault(true);
    remplacer_ = new QPushButton(texte_catalogue(app_, 3104), this);
    remplacer_->setObjectName("Remplacer");
    remplacer_tout_ = new QPushButton(texte_catalogue(app_, 3105), this);
    remplacer_tout_->setObjectName("RemplacerTout");
    mot_entier_ = new QCheckBox(texte_catalogue(app_, 3106), this);
    mot_entier_->setObjectName("MotEntier");
    dessus_ = new QCheckBox(texte_catalogue(app_, 3107), this);
    dessus_->setObjectName("OnTop");
    dessus_->setChecked(true);

    auto* grille = new QGridLayout(this);
    grille->addWidget(new QLabel(texte_catalogue(app_, 3101), this), 0, 0);
    grille->addWidget(recherche_, 0, 1);
    grille->addWidget(rechercher_, 0, 2);
    grille->addWidget(new QLabel(texte_catalogue(app_, 3102), this), 1, 0);
    grille->addWidget(remplacement_, 1, 1);
    grille->addWidget(remplacer_, 1, 2);
    auto* cases = new QHBoxLayout;
    cases->addWidget(mot_entier_);
    cases->addWidget(dessus_);
    cases->addStretch();
    grille->addLayout(cases, 2, 1);
    grille->addWidget(remplacer_tout_, 2, 2);
    grille->setColumnStretch(1, 1);

    connect(rechercher_, &QPushButton::clicked, this, [this] { chercher_suivant(); });
    connect(remplacer_, &QPushButton::clicked, this, [this] {
        memoriser_boites();
        Remplace_TEXTE(texte_remplacement());
    });
    connect(remplacer_tout_, &QPushButton::clicked, this, [this] { remplacer_tout(); });
    connect(dessus_, &QCheckBox::toggled, this, [this](bool dessus) { appliquer_dessus(dessus); });
    appliquer_dessus(true);
}

QString FenetreRecherche::texte_recherche() const { return recherche_->currentText(); }
QString FenetreRecherche::texte_remplacement() const { return remplacement_->currentText(); }

void FenetreRecherche::appliquer_dessus(bool dessus) {
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, dessus);
    // Changing a window flag hides a shown window.
    if (visible) show();
}

void FenetreRecherche::ouvrir() {
    if (editeur_) {
        const QTextCursor c = editeur_->textCursor();
        // A selection over several lines holds paragraph separators: it cannot be a search text.
        if (c.hasSelection() && !c.selectedText().contains(QChar::ParagraphSeparator))
            recherche_->setEditText(c.selectedText());
    }
    show();
    raise();
    activateWindow();
}

void FenetreRecherche::memoriser(QComboBox* boite) {
    const QString texte = boite->currentText();
    if (texte.isEmpty() || boite->findText(texte, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
    boite->addItem(texte);
    boite->setEditText(texte);
}

void FenetreRecherche::memoriser_boites() {
    memoriser(recherche_);
    memoriser(remplacement_);
}

bool FenetreRecherche::editeur_modifiable() const {
    return editeur_ && !editeur_->en_execution() && !editeur_->isReadOnly();
}

bool FenetreRecherche::chercher_suivant() {
    memoriser(recherche_);
    return Cherche_Texte(texte_recherche());
}

bool FenetreRecherche::Cherche_Texte(const QString& texte) {
    if (!editeur_) return false;
    // Changes made to the text behind the editor (a renumbering) are shown before searching.
    editeur_->synchroniser();
    return trouver(texte);
}

std::optional<std::pair<int, int>> FenetreRecherche::trouver_depuis(int depuis, const QString& texte) const {
    if (!editeur_) return std::nullopt;
    const Place_Texte place = place_texte(*editeur_, depuis);
    const std::optional<Occurrence_Texte> o =
        chercher_texte(app_.texte, texte.toStdString(), place.ligne, place.colonne, mot_entier_->isChecked());
    if (!o) return std::nullopt;
    return etendue_occurrence(*editeur_->document(), app_, *o);
}

bool FenetreRecherche::trouver(const QString& texte) {
    if (!editeur_) return false;
    ProgramEditor& e = *editeur_;
    if (const auto r = trouver_depuis(e.textCursor().selectionEnd(), texte)) {
        selectionner(e, r->first, r->second);
        position_ = r->first + static_cast<int>(texte.size());
        return true;
    }
    pas_trouve();
    return false;
}

void FenetreRecherche::pas_trouve() {
    position_ = 0;
    if (!editeur_) return;
    editeur_->setTextCursor(QTextCursor(editeur_->document()));
    editeur_->ensureCursorVisible();
}

void FenetreRecherche::remplacer_etendue(int debut, int taille, const QString& remplacement, int couleur) {
    QTextDocument* document = editeur_->document();
    // The document's edit path writes the change back to the program text.
    QTextCursor c(document);
    c.setPosition(debut);
    c.setPosition(debut + taille, QTextCursor::KeepAnchor);
    c.insertText(remplacement);
    const int ligne = document->findBlock(debut).blockNumber();
    if (ligne >= 0 && static_cast<std::size_t>(ligne) < app_.texte.nombre_lignes())
        app_.texte.colorer_ligne(static_cast<std::size_t>(ligne), static_cast<std::int32_t>(entier_couleur(couleur_palette(couleur))));
}

bool FenetreRecherche::Remplace_TEXTE(const QString& remplacement, int couleur) {
    if (!editeur_modifiable()) return false;
    ProgramEditor& e = *editeur_;
    const QTextCursor c = e.textCursor();
    if (!c.hasSelection()) return false;
    const int debut = c.selectionStart();
    remplacer_etendue(debut, c.selectionEnd() - debut, remplacement, couleur);
    selectionner(e, debut, static_cast<int>(remplacement.size()));
    return true;
}

int FenetreRecherche::boucle_remplacement(bool interruptible, bool& arrete) {
    const QString cherche = texte_recherche();
    const QString remplace = texte_remplacement();
    arrete = false;
    if (position_ == 0) position_ = 1;
    // The editor's own edits keep the text and the document alike: one synchronisation before
    // the loop is enough (one per pass would redo the whole document each time).
    editeur_->synchroniser();
    // Find next and replace, pass after pass. The editor's selection is set once at the end: moving
    // it on every pass costs more than the replacement. A cursor keeps the place to search from,
    // so that it follows what the user may type while pending events run.
    QTextCursor suite(editeur_->document());
    suite.setPosition(editeur_->textCursor().selectionEnd());
    int nombre = 0;
    int dernier = -1;
    while (editeur_modifiable()) {
        const auto r = trouver_depuis(suite.position(), cherche);
        if (!r) break;
        remplacer_etendue(r->first, r->second, remplace, 12);
        dernier = r->first;
        suite.setPosition(dernier + static_cast<int>(remplace.size()));
        position_ = dernier + static_cast<int>(cherche.size());
        ++nombre;
        if (!interruptible) continue;
        // Pending events run (Esc, Stop, closing this window), then a stop ends the loop at once.
        app_.ui().yield();
        if (app_.Demande_Arret || !editeur_) {
            arrete = true;
            break;
        }
    }
    if (!editeur_) return nombre;
    // A stopped loop shows the last replacement; one that ran out of matches ends like a failed
    // find next, with the caret at the start.
    if (arrete && dernier >= 0)
        selectionner(*editeur_, dernier, static_cast<int>(remplace.size()));
    else
        pas_trouve();
    editeur_->synchroniser();
    return nombre;
}

int FenetreRecherche::remplacer_tout() {
    if (en_remplacement_ || !editeur_modifiable()) return 0;
    memoriser_boites();
    en_remplacement_ = true;
    app_.Demande_Arret = false;
    bool arrete = false;
    const int nombre = boucle_remplacement(true, arrete);
    en_remplacement_ = false;
    // A stopped loop reports nothing.
    if (!arrete)
        Ecrire_Journal(app_, fmt::format("{}{}", nombre, MyLoadResString(app_, 1685)), static_cast<int>(TypeJournal::Normal));
    return nombre;
}

int FenetreRecherche::remplacer_tout_menu() {
    if (en_remplacement_ || !editeur_modifiable()) return 0;
    en_remplacement_ = true;
    bool arrete = false;
    const int r = boucle_remplacement(false, arrete);
    en_remplacement_ = false;
    MessageBoxRequest box;
    box.title = MyLoadResString(app_, 2);
    box.text = fmt::format("{}{}", MyLoadResString(app_, 1504), r);
    box.icon = MessageIcon::Information;
    app_.ui().message(box);
    return r;
}

void FenetreRecherche::keyPressEvent(QKeyEvent* event) {
    // Esc asks every long loop to stop (a replace-all, a run) and leaves the window open.
    if (event->key() == Qt::Key_Escape) {
        app_.Demande_Arret = true;
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FenetreRecherche::closeEvent(QCloseEvent* event) {
    app_.Demande_Arret = true;
    memoriser_boites();
    emit menus_recherche(menus_actifs());
    position_ = 0;
    // Only hidden: the lists of typed texts stay for the next opening.
    hide();
    event->accept();
}

void FenetreRecherche::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        memoriser_boites();
        emit menus_recherche(menus_actifs());
    }
    QDialog::changeEvent(event);
}

bool FenetreRecherche::eventFilter(QObject* objet, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (objet == recherche_->lineEdit()) memoriser(recherche_);
        if (objet == remplacement_->lineEdit()) memoriser(remplacement_);
    }
    return QDialog::eventFilter(objet, event);
}

}  // namespace kestrel::gui
