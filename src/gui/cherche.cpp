#include "gui/cherche.h"

#include <fmt/format.h>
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

#include <algorithm>
#include <optional>
#include <utility>

#include "base/catalogue.h"
#include "base/message_log.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "machine/definition_machine.h"
#include "session/app_state.h"
#include "simulation/program_text.h"
#include "simulation/text_search.h"

namespace kestrel::gui {

namespace {

// A place of the editor's document as a line and a byte offset in that line of the program text.
struct TextPlace {
    std::size_t line = 0;
    std::size_t column = 0;
};

TextPlace text_place(const ProgramEditor& editeur, int position) {
    const QTextBlock b = editeur.document()->findBlock(position);
    if (!b.isValid()) return {};
    const int dans_ligne = std::clamp(position - b.position(), 0, static_cast<int>(b.text().size()));
    return {static_cast<std::size_t>(b.blockNumber()),
            static_cast<std::size_t>(b.text().left(dans_ligne).toUtf8().size())};
}

}  // namespace

std::optional<std::pair<int, int>> match_span(const QTextDocument& document, const AppState& app, const TextMatch& o) {
    const QTextBlock b = document.findBlockByNumber(static_cast<int>(o.line));
    if (!b.isValid() || o.line >= app.program_text.line_count()) return std::nullopt;
    const std::string& line = app.program_text.line(o.line).text;
    const std::size_t column = std::min(o.column, line.size());
    const std::size_t len = std::min(o.length, line.size() - column);
    // Byte offsets of the UTF-8 line become character positions of the document.
    const int start =
        b.position() + static_cast<int>(QString::fromUtf8(line.data(), static_cast<qsizetype>(column)).size());
    const int size = static_cast<int>(QString::fromUtf8(line.data() + column, static_cast<qsizetype>(len)).size());
    return std::pair{start, size};
}

void select_range(ProgramEditor& editeur, int start, int size) {
    QTextCursor c(editeur.document());
    const int fin_document = editeur.document()->characterCount() - 1;
    c.setPosition(std::clamp(start, 0, fin_document));
    c.setPosition(std::clamp(start + size, 0, fin_document), QTextCursor::KeepAnchor);
    editeur.setTextCursor(c);
    editeur.ensureCursorVisible();
}

void select_match(ProgramEditor& editeur, const AppState& app, const TextMatch& o) {
    if (const auto r = match_span(*editeur.document(), app, o)) select_range(editeur, r->first, r->second);
}

bool Cherche_Le_Texte(AppState& app, ProgramEditor& editeur, const QString& text) {
    editeur.sync();
    const std::optional<TextMatch> o = kestrel::Cherche_Le_Texte(app.program_text, text.toStdString());
    if (!o) return false;
    select_match(editeur, app, *o);
    editeur.sync();
    return true;
}

Cherche::Cherche(AppState& app, ProgramEditor* editeur, QWidget* parent)
    : QDialog(parent), app_(app), editor_(editeur) {
    setObjectName("Cherche");
    setWindowTitle(catalogue_text(app_, 3100));
    setModal(false);

    auto nouvelle_boite = [this](const char* name) {
        auto* b = new QComboBox(this);
        b->setObjectName(name);
        b->setEditable(true);
        // The list is kept by the rule "add unless held exactly", not by the box's own insertion.
        b->setInsertPolicy(QComboBox::NoInsert);
        b->setMinimumContentsLength(30);
        b->lineEdit()->installEventFilter(this);
        return b;
    };
    search_ = nouvelle_boite("TexteCherche");
    replacement_ = nouvelle_boite("TexteRemplace");

    search_button_ = new QPushButton(catalogue_text(app_, 3103), this);
    search_button_->setObjectName("Rechercher");
    search_button_->setDefault(true);
    replace_button_ = new QPushButton(catalogue_text(app_, 3104), this);
    replace_button_->setObjectName("Remplacer");
    replace_all_button_ = new QPushButton(catalogue_text(app_, 3105), this);
    replace_all_button_->setObjectName("RemplacerTout");
    whole_word_ = new QCheckBox(catalogue_text(app_, 3106), this);
    whole_word_->setObjectName("MotEntier");
    on_top_ = new QCheckBox(catalogue_text(app_, 3107), this);
    on_top_->setObjectName("OnTop");
    on_top_->setChecked(true);

    auto* grille = new QGridLayout(this);
    grille->addWidget(new QLabel(catalogue_text(app_, 3101), this), 0, 0);
    grille->addWidget(search_, 0, 1);
    grille->addWidget(search_button_, 0, 2);
    grille->addWidget(new QLabel(catalogue_text(app_, 3102), this), 1, 0);
    grille->addWidget(replacement_, 1, 1);
    grille->addWidget(replace_button_, 1, 2);
    auto* cases = new QHBoxLayout;
    cases->addWidget(whole_word_);
    cases->addWidget(on_top_);
    cases->addStretch();
    grille->addLayout(cases, 2, 1);
    grille->addWidget(replace_all_button_, 2, 2);
    grille->setColumnStretch(1, 1);

    connect(search_button_, &QPushButton::clicked, this, [this] { find_next(); });
    connect(replace_button_, &QPushButton::clicked, this, [this] {
        remember_combos();
        Remplace_TEXTE(replacement_text());
    });
    connect(replace_all_button_, &QPushButton::clicked, this, [this] { replace_all(); });
    connect(on_top_, &QCheckBox::toggled, this, [this](bool dessus) { apply_on_top(dessus); });
    apply_on_top(true);
}

QString Cherche::search_text() const { return search_->currentText(); }
QString Cherche::replacement_text() const { return replacement_->currentText(); }

void Cherche::apply_on_top(bool dessus) {
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, dessus);
    // Changing a window flag hides a shown window.
    if (visible) show();
}

void Cherche::open_dialog() {
    if (editor_) {
        const QTextCursor c = editor_->textCursor();
        // A selection over several lines holds paragraph separators: it cannot be a search text.
        if (c.hasSelection() && !c.selectedText().contains(QChar::ParagraphSeparator))
            search_->setEditText(c.selectedText());
    }
    show();
    raise();
    activateWindow();
}

void Cherche::remember(QComboBox* box) {
    const QString text = box->currentText();
    if (text.isEmpty() || box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
    box->addItem(text);
    box->setEditText(text);
}

void Cherche::remember_combos() {
    remember(search_);
    remember(replacement_);
}

bool Cherche::editor_writable() const { return editor_ && !editor_->is_running() && !editor_->isReadOnly(); }

bool Cherche::find_next() {
    remember(search_);
    return Cherche_Texte(search_text());
}

bool Cherche::Cherche_Texte(const QString& text) {
    if (!editor_) return false;
    // Changes made to the text behind the editor (a renumbering) are shown before searching.
    editor_->sync();
    return find(text);
}

std::optional<std::pair<int, int>> Cherche::find_from(int from, const QString& text) const {
    if (!editor_) return std::nullopt;
    const TextPlace place = text_place(*editor_, from);
    const std::optional<TextMatch> o =
        find_text(app_.program_text, text.toStdString(), place.line, place.column, whole_word_->isChecked());
    if (!o) return std::nullopt;
    return match_span(*editor_->document(), app_, *o);
}

bool Cherche::find(const QString& text) {
    if (!editor_) return false;
    ProgramEditor& e = *editor_;
    if (const auto r = find_from(e.textCursor().selectionEnd(), text)) {
        select_range(e, r->first, r->second);
        position_ = r->first + static_cast<int>(text.size());
        return true;
    }
    not_found();
    return false;
}

void Cherche::not_found() {
    position_ = 0;
    if (!editor_) return;
    editor_->setTextCursor(QTextCursor(editor_->document()));
    editor_->ensureCursorVisible();
}

void Cherche::replace_span(int start, int size, const QString& remplacement, int colour) {
    QTextDocument* document = editor_->document();
    // The document's edit path writes the change back to the program text.
    QTextCursor c(document);
    c.setPosition(start);
    c.setPosition(start + size, QTextCursor::KeepAnchor);
    c.insertText(remplacement);
    const int line = document->findBlock(start).blockNumber();
    if (line >= 0 && static_cast<std::size_t>(line) < app_.program_text.line_count())
        app_.program_text.set_line_colour(static_cast<std::size_t>(line),
                                          static_cast<std::int32_t>(pack_colour32(palette_colour(colour))));
}

bool Cherche::Remplace_TEXTE(const QString& remplacement, int colour) {
    if (!editor_writable()) return false;
    ProgramEditor& e = *editor_;
    const QTextCursor c = e.textCursor();
    if (!c.hasSelection()) return false;
    const int start = c.selectionStart();
    replace_span(start, c.selectionEnd() - start, remplacement, colour);
    select_range(e, start, static_cast<int>(remplacement.size()));
    return true;
}

int Cherche::replace_loop(bool interruptible, bool& arrete) {
    const QString pattern = search_text();
    const QString remplace = replacement_text();
    arrete = false;
    if (position_ == 0) position_ = 1;
    // The editor's own edits keep the text and the document alike: one synchronisation before
    // the loop is enough (one per pass would redo the whole document each time).
    editor_->sync();
    // Every replacement of the loop is one undo step.
    const ProgramTextEdit step(app_.program_text);
    // Find next and replace, pass after pass. The editor's selection is set once at the end: moving
    // it on every pass costs more than the replacement. A cursor keeps the place to search from,
    // so that it follows what the user may type while pending events run.
    // From the start of the selection: a match just found with F3 is replaced too.
    QTextCursor suite(editor_->document());
    suite.setPosition(editor_->textCursor().selectionStart());
    int count = 0;
    int last = -1;
    while (editor_writable()) {
        const auto r = find_from(suite.position(), pattern);
        if (!r) break;
        replace_span(r->first, r->second, remplace, 12);
        last = r->first;
        suite.setPosition(last + static_cast<int>(remplace.size()));
        position_ = last + static_cast<int>(pattern.size());
        ++count;
        if (!interruptible) continue;
        // Pending events run (Esc, Stop, closing this window), then a stop ends the loop at once.
        app_.ui().yield();
        if (app_.Demande_Arret || !editor_) {
            arrete = true;
            break;
        }
    }
    if (!editor_) return count;
    // A stopped loop shows the last replacement; one that ran out of matches ends like a failed
    // find next, with the caret at the start.
    if (arrete && last >= 0)
        select_range(*editor_, last, static_cast<int>(remplace.size()));
    else
        not_found();
    editor_->sync();
    return count;
}

int Cherche::replace_all() {
    if (replacing_ || !editor_writable()) return 0;
    remember_combos();
    replacing_ = true;
    app_.Demande_Arret = false;
    bool arrete = false;
    const int count = replace_loop(true, arrete);
    replacing_ = false;
    // A stopped loop reports nothing.
    if (!arrete) Ecrire_Journal(app_, fmt::format("{}{}", count, MyLoadResString(app_, 1685)), LogKind::Normal);
    return count;
}

int Cherche::replace_all_from_menu() {
    if (replacing_ || !editor_writable()) return 0;
    replacing_ = true;
    bool arrete = false;
    const int r = replace_loop(false, arrete);
    replacing_ = false;
    MessageBoxRequest box;
    box.title = MyLoadResString(app_, 2);
    box.text = fmt::format("{}{}", MyLoadResString(app_, 1504), r);
    box.icon = MessageIcon::Information;
    app_.ui().message(box);
    return r;
}

void Cherche::keyPressEvent(QKeyEvent* event) {
    // Esc asks every long loop to stop (a replace-all, a run) and leaves the window open.
    if (event->key() == Qt::Key_Escape) {
        app_.Demande_Arret = true;
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Cherche::closeEvent(QCloseEvent* event) {
    app_.Demande_Arret = true;
    remember_combos();
    emit search_menus_enabled(menus_enabled());
    position_ = 0;
    // Only hidden: the lists of typed texts stay for the next opening.
    hide();
    event->accept();
}

void Cherche::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        remember_combos();
        emit search_menus_enabled(menus_enabled());
    }
    QDialog::changeEvent(event);
}

bool Cherche::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (object == search_->lineEdit()) remember(search_);
        if (object == replacement_->lineEdit()) remember(replacement_);
    }
    return QDialog::eventFilter(object, event);
}

}  // namespace kestrel::gui
