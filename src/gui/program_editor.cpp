/*
 * Keeps a QPlainTextEdit in step with a ProgramText in both directions. Changes in the text are
 * spotted by comparing its revision and text revision with the ones last seen: sync then copies
 * changed line texts and reapplies character formats only where the cached formats_ vector
 * differs, or rebuilds everything when the line counts disagree. User edits arrive through
 * contentsChange and are written back line by line. Their formats are then marked unknown and
 * redone on a zero-delay timer. syncing_ is raised around every change the editor makes itself so
 * that those changes are not echoed back into the text.
 */
#include "gui/program_editor.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>

#include "gui/qt_text.h"
#include "simulation/program_text.h"

namespace kestrel::gui {

// The left margin: line numbers, and a red bullet on breakpoint lines.
class ProgramEditorMargin : public QWidget {
public:
    // Parented to the editor, so Qt deletes it with the editor; sizeHint asks the editor for its
    // width, which grows with the line count.
    explicit ProgramEditorMargin(ProgramEditor* editeur) : QWidget(editeur), editeur_(editeur) {}
    QSize sizeHint() const override { return {editeur_->margin_width(), 0}; }

protected:
    // The editor does all the drawing, since it knows the block geometry; the margin only forwards
    // its paint event.
    void paintEvent(QPaintEvent* event) override { editeur_->paint_margin(event); }

private:
    ProgramEditor* editeur_;
};

namespace {

// A format that no line has: the line is redone at the next synchronisation.
constexpr std::int32_t kFormatInconnu = -2;

}  // namespace

// margin_ is built in the initialiser list, so it exists before any of the connections below can
// fire.
ProgramEditor::ProgramEditor(QWidget* parent) : QPlainTextEdit(parent), margin_(new ProgramEditorMargin(this)) {
    setObjectName("ProgramEditor");
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // The program text keeps the undo history (so that replacing and renumbering, which change the
    // text behind the document, undo like typing): the document keeps none.
    setUndoRedoEnabled(false);
    // contentsChange carries user edits into the text; cursor moves become the text's caret.
    connect(document(), &QTextDocument::contentsChange, this, &ProgramEditor::on_contents_change);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &ProgramEditor::on_cursor_moved);
    // A new block count can add or drop a digit in the line numbers, so the reserved margin is
    // resized to margin_width.
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(margin_width(), 0, 0, 0); });
    // updateRequest reports either a scroll (dy not zero) or a repainted strip; the margin scrolls
    // by the same amount or repaints the same vertical strip, so the numbers stay level with their
    // lines.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& r, int dy) {
        if (dy != 0)
            margin_->scroll(0, dy);
        else
            margin_->update(0, r.y(), margin_->width(), r.height());
    });
    // Reserves room for the margin before any block count change has happened.
    setViewportMargins(margin_width(), 0, 0, 0);
}

// The document is rebuilt at once; a null text leaves an empty document, with no formats and no
// highlight.
void ProgramEditor::attach(ProgramText* text) {
    text_ = text;
    reload();
}

// breakpoint is part of the format so that toggling it alone makes apply_formats treat the line as
// changed, even though no character format depends on it.
ProgramEditor::Format ProgramEditor::line_format(std::size_t i) const {
    const ProgramLine& l = text_->line(i);
    return {l.colour, l.bold, l.underlined, l.Point_Arret};
}

// The lines are joined with newlines after reserving the line count plus their byte lengths, an
// estimate of the final length, so the string grows once. The result is elapsed nanoseconds over
// 1e6, e.g. 2 500 000 ns gives 2.5 ms.
double ProgramEditor::reload() {
    QElapsedTimer chrono;
    chrono.start();
    // syncing_ stays raised over setPlainText so the contentsChange it fires is not written back
    // into the text.
    syncing_ = true;
    const std::size_t n = text_ ? text_->line_count() : 0;
    QString tout;
    std::size_t size = n;
    for (std::size_t i = 0; i < n; ++i) size += text_->line(i).text.size();
    tout.reserve(static_cast<qsizetype>(size));
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) tout += QChar('\n');
        tout += QString::fromStdString(text_->line(i).text);
    }
    setPlainText(tout);
    // What setPlainText leaves: every line black and plain; only the lines that differ are redone.
    formats_.assign(n, Format{});
    apply_formats(0, n);
    // Recording both revisions makes the next sync find nothing to do until the text changes
    // again.
    revision_ = text_ ? text_->revision() : 0;
    text_revision_ = text_ ? text_->text_revision() : 0;
    syncing_ = false;
    show_caret();
    margin_->update();
    return static_cast<double>(chrono.nsecsElapsed()) / 1e6;
}

// Redoes the lines of [premiere, derniere) whose format differs from what the document shows,
// one cursor operation per run of neighbouring lines with the same new format.
void ProgramEditor::apply_formats(std::size_t first, std::size_t derniere) {
    if (!text_) return;
    // The caller's syncing_ is restored on exit, so calls nested inside reload, sync or the timer
    // leave the flag as they found it; the merges below fire contentsChange, which must be ignored
    // meanwhile.
    const bool synchro = syncing_;
    syncing_ = true;
    QTextCursor c(document());
    bool ouvert = false;
    std::size_t i = first;
    while (i < derniere) {
        const Format f = line_format(i);
        // Lines whose cached format already matches are skipped, so a pass over all lines costs
        // only comparisons when nothing changed.
        if (formats_[i] == f) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < derniere && !(formats_[j] == line_format(j)) && line_format(j) == f) ++j;
        // The edit block is opened only at the first real change, so a pass with nothing to do
        // opens none.
        if (!ouvert) {
            c.beginEditBlock();
            ouvert = true;
        }
        const QTextBlock start = document()->findBlockByNumber(static_cast<int>(i));
        const QTextBlock end = document()->findBlockByNumber(static_cast<int>(j - 1));
        c.setPosition(start.position());
        // A block's length counts its separator, so this ends the selection just before the last
        // block's separator; the run's characters and the newlines between them are covered.
        c.setPosition(end.position() + end.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat cf;
        cf.setForeground(qt_colour(f.colour));
        cf.setFontWeight(f.is_bold ? QFont::Bold : QFont::Normal);
        cf.setFontUnderline(f.is_underlined);
        // Merging changes only foreground, weight and underline, leaving the font and any other
        // properties of the characters as they were.
        c.mergeCharFormat(cf);
        for (std::size_t k = i; k < j; ++k) formats_[k] = f;
        i = j;
    }
    if (ouvert) c.endEditBlock();
    syncing_ = synchro;
}

void ProgramEditor::sync() {
    if (!text_) return;
    // The document is touched only when the text's revision has moved since the last sync;
    // show_caret still runs on every call, so a caret that moved during a run is followed.
    if (text_->revision() != revision_) {
        const std::size_t n = text_->line_count();
        // A document always has at least one block, so an empty text matches one block. A mismatch
        // in the cache or in the document's block count means lines were added or removed, which
        // this path cannot follow, so everything is rebuilt.
        if (formats_.size() != n || static_cast<std::size_t>(document()->blockCount()) != std::max<std::size_t>(n, 1)) {
            reload();
            return;
        }
        // Lines whose text changed behind the editor (renumbering, undo) get their new text first.
        if (text_->text_revision() != text_revision_) copy_changed_texts();
        // syncing_ covers the whole pass so formatting merges and cursor moves do not reach
        // on_contents_change or on_cursor_moved.
        syncing_ = true;
        apply_formats(0, n);
        revision_ = text_->revision();
        syncing_ = false;
        margin_->update();
    }
    show_caret();
}

void ProgramEditor::copy_changed_texts() {
    const bool synchro = syncing_;
    syncing_ = true;
    QTextBlock b = document()->begin();
    // Lines and blocks are walked in step, stopping at the shorter; sync calls this only once the
    // counts agree.
    for (std::size_t i = 0; i < text_->line_count() && b.isValid(); ++i, b = b.next()) {
        const QString t = QString::fromStdString(text_->line(i).text);
        if (b.text() == t) continue;
        // The cursor selects the block's whole text and insertText replaces it, leaving the
        // separator and the neighbouring blocks alone.
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(t);
        // The inserted text takes the format at the cursor, so the cached format no longer
        // describes the line; the unknown colour makes the next apply_formats redo it.
        formats_[i].colour = kFormatInconnu;
    }
    text_revision_ = text_->text_revision();
    syncing_ = synchro;
}

void ProgramEditor::undo_edit() {
    // Refused during a run, when the editor is read-only; a line is shown only when the text's
    // undo yields one.
    if (!text_ || running_) return;
    if (const auto line = text_->undo()) show_changed_line(*line);
}

void ProgramEditor::redo_edit() {
    if (!text_ || running_) return;
    if (const auto line = text_->redo()) show_changed_line(*line);
}

void ProgramEditor::show_changed_line(std::size_t line) {
    // sync first brings the restored texts and formats into the document, so the block found below
    // shows the restored line.
    sync();
    // An index at or past the document's blocks gives an invalid block, and the method stops
    // without moving the caret.
    const QTextBlock b = document()->findBlockByNumber(static_cast<int>(std::min(line, text_->line_count())));
    if (!b.isValid()) return;
    const bool synchro = syncing_;
    syncing_ = true;
    // syncing_ keeps this cursor move from reaching on_cursor_moved; the text's caret is set
    // explicitly just after.
    setTextCursor(QTextCursor(b));
    ensureCursorVisible();
    syncing_ = synchro;
    text_->set_caret(line);
    show_caret();
}

// The line at the text's caret gets a light background; during a run the view follows it.
void ProgramEditor::show_caret() {
    if (!text_) return;
    QList<QTextEdit::ExtraSelection> selections;
    // Both highlights are full-width, so they colour the whole row even on a short or empty line.
    if (event_line_ >= 0 && static_cast<std::size_t>(event_line_) < text_->line_count()) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(document()->findBlockByNumber(event_line_));
        s.format.setBackground(QColor(255, 205, 205));
        s.format.setProperty(QTextFormat::FullWidthSelection, true);
        selections.append(s);
    }
    const std::size_t caret = text_->caret();
    // A caret at or past the end of the text shows no highlight.
    if (caret < text_->line_count()) {
        const QTextBlock b = document()->findBlockByNumber(static_cast<int>(caret));
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(b);
        s.format.setBackground(QColor(255, 255, 170));
        s.format.setProperty(QTextFormat::FullWidthSelection, true);
        selections.append(s);
        // During a run the document cursor is moved onto the caret's block so ensureCursorVisible
        // scrolls to it; the block test avoids resetting a cursor already there.
        if (running_ && textCursor().blockNumber() != b.blockNumber()) {
            const bool synchro = syncing_;
            syncing_ = true;
            setTextCursor(QTextCursor(b));
            ensureCursorVisible();
            syncing_ = synchro;
        }
    }
    // Each call replaces the earlier highlights, so an empty list clears them.
    setExtraSelections(selections);
}

void ProgramEditor::set_event_line(int line) {
    // The caret stands just after it once a run stops, so it is in view with the caret.
    event_line_ = line;
    show_caret();
}

void ProgramEditor::set_running(bool en_cours) {
    // At the end of a run the view still follows the caret once, to where the run left it.
    if (!en_cours && running_) sync();
    running_ = en_cours;
    // Read-only stops typing during a run; on_contents_change also ignores changes while running_.
    setReadOnly(en_cours);
    sync();
}

// The user's edit written back to the text, line by line, so that the formatting and the
// breakpoints of the lines not touched stay.
void ProgramEditor::on_contents_change(int position, int retires, int ajoutes) {
    if (syncing_ || !text_ || running_) return;
    // One edit of the document (a key, a paste, a replacement) is one undo step.
    const ProgramTextEdit step(*text_);
    // An empty text gets one empty line first, matching the single block an empty document still
    // has, so both counts agree before the arithmetic below.
    if (text_->empty()) text_->insert_lines(0, "");
    const int n_doc = document()->blockCount();
    const int n_texte = static_cast<int>(text_->line_count());
    // ecart is how many lines the edit added (negative when it removed some), since the two counts
    // were equal before the edit.
    const int ecart = n_doc - n_texte;
    const int first = document()->findBlock(position).blockNumber();
    QTextBlock derniere = document()->findBlock(position + ajoutes);
    const int fin_doc = derniere.isValid() ? derniere.blockNumber() : n_doc - 1;
    const int fin_texte = fin_doc - ecart;
    if (first < 0 || fin_texte < first - 1 || fin_texte >= n_texte) {
        // Not a change the line arithmetic can follow: take the whole text.
        text_->replace_text(toPlainText().toStdString());
    } else {
        QTextBlock b = document()->findBlockByNumber(first);
        // Lines from first to the smaller end exist on both sides and are replaced in place, so
        // their formatting and breakpoints in the text stay.
        const int communes = std::min(fin_doc, fin_texte);
        for (int i = first; i <= communes; ++i, b = b.next())
            text_->replace_line(static_cast<std::size_t>(i), b.text().toStdString());
        if (fin_doc > fin_texte) {
            QStringList nouvelles;
            for (int i = communes + 1; i <= fin_doc; ++i, b = b.next()) nouvelles << b.text();
            // b carries on from where the replacement loop stopped; the new blocks go in through
            // one call, joined with newlines.
            text_->insert_lines(static_cast<std::size_t>(communes + 1), nouvelles.join('\n').toStdString());
        } else if (fin_texte > fin_doc) {
            // The fin_texte - fin_doc old lines after communes have no block any more and are
            // erased.
            text_->erase_lines(static_cast<std::size_t>(communes + 1), static_cast<std::size_t>(fin_texte - fin_doc));
        }
    }
    // The document now has the text's lines; their formats are redone once the edit is over.
    const std::size_t n = text_->line_count();
    // When the line count moved, every index after the edit shifted, so all cached formats are
    // marked unknown; otherwise only the edited span is.
    if (formats_.size() != n || ecart != 0) {
        formats_.assign(n, Format{kFormatInconnu});
    } else {
        for (int i = std::max(first, 0); i <= fin_doc && i < static_cast<int>(n); ++i)
            formats_[static_cast<std::size_t>(i)].colour = kFormatInconnu;
    }
    // Recording both revisions stops the next sync from treating this edit, already in the
    // document, as a change behind the editor.
    revision_ = text_->revision();
    text_revision_ = text_->text_revision();
    // Several contentsChange signals before control returns to the event loop share a single
    // reformat pass, run once the edit is over.
    if (!reformat_pending_) {
        reformat_pending_ = true;
        QTimer::singleShot(0, this, [this] {
            reformat_pending_ = false;
            // The pass is skipped when the text was detached or the document's block count no
            // longer matches the cache.
            if (!text_ ||
                static_cast<std::size_t>(document()->blockCount()) != std::max<std::size_t>(formats_.size(), 1))
                return;
            apply_formats(0, formats_.size());
            revision_ = text_->revision();
        });
    }
}

void ProgramEditor::on_cursor_moved() {
    if (syncing_ || !text_ || running_) return;
    // The block number is taken as the line index; moves made by the editor itself or during a run
    // are not written back.
    text_->set_caret(static_cast<std::size_t>(textCursor().blockNumber()));
    show_caret();
}

void ProgramEditor::keyPressEvent(QKeyEvent* event) {
    // The document's own history is off, so undo and redo keys go to the program text's history;
    // Ctrl+Y is also taken as redo. Every other key goes to the base class unchanged.
    if (event->matches(QKeySequence::Undo)) {
        undo_edit();
    } else if (event->matches(QKeySequence::Redo) ||
               (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)) {
        redo_edit();
    } else {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ProgramEditor::mousePressEvent(QMouseEvent* event) {
    // A right click toggles the breakpoint of the line under the pointer, even during a run; only
    // outside a run is the cursor moved there, since during a run it follows the caret.
    if (event->button() != Qt::RightButton || !text_) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    const QTextBlock b = cursorForPosition(event->pos()).block();
    const int line = b.blockNumber();
    if (line < 0 || static_cast<std::size_t>(line) >= text_->line_count()) return;
    text_->toggle_breakpoint(static_cast<std::size_t>(line));
    if (!running_) setTextCursor(QTextCursor(b));
    // sync brings the line's format and the margin bullet in line with the toggled text.
    sync();
    emit breakpoint_toggled(line);
}

void ProgramEditor::contextMenuEvent(QContextMenuEvent* event) {
    // The right button toggles breakpoints; a keyboard menu request still gets the standard menu.
    if (event->reason() == QContextMenuEvent::Keyboard) QPlainTextEdit::contextMenuEvent(event);
}

QColor ProgramEditor::shown_colour(int line) const {
    const QTextBlock b = document()->findBlockByNumber(line);
    // A length of 1 is a block holding only its separator, an empty line.
    if (!b.isValid() || b.length() <= 1) return Qt::black;
    QTextCursor c(b);
    // A cursor reports the format of the character before its position, so it is moved past the
    // first character.
    c.movePosition(QTextCursor::NextCharacter);
    return c.charFormat().foreground().color();
}

bool ProgramEditor::shown_bold(int line) const {
    const QTextBlock b = document()->findBlockByNumber(line);
    if (!b.isValid() || b.length() <= 1) return false;
    QTextCursor c(b);
    c.movePosition(QTextCursor::NextCharacter);
    // Weights heavier than Bold count as bold too.
    return c.charFormat().fontWeight() >= QFont::Bold;
}

int ProgramEditor::margin_width() const {
    int digit_count = 1;
    // Digits in the block count, at least one: 9 blocks give 1, 10 give 2, 100 give 3.
    for (int n = std::max(1, document()->blockCount()); n >= 10; n /= 10) ++digit_count;
    // 6 pixels plus the width of a '9' times the digits plus 2; the two extra widths are the
    // bullet column that paint_margin reserves.
    return 6 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * (digit_count + 2);
}

void ProgramEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    // The margin covers the left of the contents rect, in the space setViewportMargins reserved,
    // and follows the editor's height.
    margin_->setGeometry(QRect(r.left(), r.top(), margin_width(), r.height()));
}

void ProgramEditor::paint_margin(QPaintEvent* event) {
    QPainter p(margin_);
    p.fillRect(event->rect(), palette().color(QPalette::Window));
    const int largeur_point = fontMetrics().horizontalAdvance(QLatin1Char('9')) * 2;
    QTextBlock b = firstVisibleBlock();
    // The first visible block's document geometry is shifted by the scroll offset into viewport
    // coordinates; each block's height then advances top until past the repaint rect.
    int top = qRound(blockBoundingGeometry(b).translated(contentOffset()).top());
    while (b.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(b).height());
        // Blocks above the repaint rect are not drawn, but their heights still advance top.
        if (b.isVisible() && top + height >= event->rect().top()) {
            const std::size_t i = static_cast<std::size_t>(b.blockNumber());
            if (text_ && i < text_->line_count() && text_->line(i).Point_Arret) {
                p.setPen(Qt::red);
                p.drawText(2, top, largeur_point, height, Qt::AlignCenter, QString::fromUtf8("\u2022"));
            }
            p.setPen(palette().color(QPalette::PlaceholderText));
            // The 1-based number is right-aligned after the bullet column, 4 pixels short of the
            // margin's right edge.
            p.drawText(largeur_point, top, margin_->width() - largeur_point - 4, height, Qt::AlignRight,
                       QString::number(b.blockNumber() + 1));
        }
        b = b.next();
        top += height;
    }
}

}  // namespace kestrel::gui
