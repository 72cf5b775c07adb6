/*
 * A QTableWidget grid whose editing goes through a single QLineEdit laid over the current cell,
 * never through Qt's item editors, which are switched off. Keys reach the table in event and
 * keyPressEvent, or reach the box through eventFilter. open_editor records the edited cell in
 * edit_row_/edit_column_, and close_editor writes the text back, emitting cell_changed only when
 * the text differs. item_at creates cells on demand, makes row 0 shaded and not editable, and
 * gives each new cell its column's alignment from alignments_. Resizing or moving to another cell
 * closes the box first.
 */
#include "gui/grille.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>

namespace kestrel::gui {

namespace {

// This alignment is given to new columns and returned for indexes outside the grid.
constexpr Qt::Alignment kAlignementDefaut = Qt::AlignLeft | Qt::AlignVCenter;

bool is_enter_key(int touche) { return touche == Qt::Key_Return || touche == Qt::Key_Enter; }
// These keys are swallowed both on the table and in the box.
bool is_inert_key(int touche) { return touche == Qt::Key_Tab || touche == Qt::Key_Backtab || touche == Qt::Key_Escape; }

// A cell holds one line: a pasted text keeps its first line.
QString first_line(const QString& text) {
    // The text is cut at the first CR or LF: "a\r\nb" keeps "a", and text with no line break is
    // kept whole.
    const qsizetype end = text.indexOf(QRegularExpression("[\r\n]"));
    return end < 0 ? text : text.left(end);
}

}  // namespace

// The editor is a child of the viewport, so visualRect coordinates place it directly over a cell.
Grille::Grille(QWidget* parent) : QTableWidget(parent), editor_(new QLineEdit(viewport())) {
    setObjectName("Grille");
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // With no edit triggers, Qt's own editors never open; only open_editor edits.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab key navigation is turned off, and Tab is swallowed anyway as an inert key.
    setTabKeyNavigation(false);
    editor_->setObjectName("EditionGrille");
    editor_->setFrame(false);
    editor_->hide();
    editor_->installEventFilter(this);
    // Moving to another cell keeps what was typed in the box.
    connect(this, &QTableWidget::currentCellChanged, this, [this] { close_editor(); });
    // setCols sizes alignments_, which item_at indexes for every cell it creates.
    setCols(2);
    setRows(2);
}

void Grille::setRows(int n) {
    close_editor();
    // At least one row is always kept, so header row 0 exists.
    setRowCount(std::max(n, 1));
    style_fixed_row();
}

void Grille::setCols(int n) {
    close_editor();
    const int c = std::max(n, 1);
    setColumnCount(c);
    // Resizing keeps the alignments of existing columns and gives new columns the default.
    alignments_.resize(static_cast<std::size_t>(c), kAlignementDefaut);
    style_fixed_row();
}

void Grille::setRow(int r) {
    if (r < 0 || r >= rowCount()) return;
    // The current column is kept, or column 0 if there is no current cell.
    setCurrentCell(r, std::max(currentColumn(), 0));
}

void Grille::setCol(int c) {
    if (c < 0 || c >= columnCount()) return;
    setCurrentCell(std::max(currentRow(), 0), c);
}

// A cell that is missing or outside the grid reads as an empty string.
QString Grille::TextMatrix(int r, int c) const {
    const QTableWidgetItem* i = item(r, c);
    return i ? i->text() : QString();
}

void Grille::setTextMatrix(int r, int c, const QString& text) {
    // item_at creates the cell if it is missing. Indexes outside the grid are ignored.
    if (QTableWidgetItem* i = item_at(r, c)) i->setText(text);
}

QTableWidgetItem* Grille::item_at(int r, int c) {
    if (r < 0 || r >= rowCount() || c < 0 || c >= columnCount()) return nullptr;
    QTableWidgetItem* i = item(r, c);
    if (!i) {
        i = new QTableWidgetItem;
        i->setTextAlignment(alignments_[static_cast<std::size_t>(c)]);
        // Header cells are only enabled: they cannot be selected or edited, and they take the
        // palette's button brush.
        if (r == 0) {
            i->setFlags(Qt::ItemIsEnabled);
            i->setBackground(palette().button());
        }
        setItem(r, c, i);
    }
    return i;
}

void Grille::style_fixed_row() {
    // item_at leaves existing items untouched, so only header cells that are missing get created
    // and styled.
    for (int c = 0; c < columnCount(); ++c) item_at(0, c);
}

int Grille::ColWidth(int c) const {
    if (c < 0 || c >= columnCount()) return 0;
    return isColumnHidden(c) ? 0 : columnWidth(c);
}

void Grille::setColWidth(int c, int width) {
    if (c < 0 || c >= columnCount()) return;
    // A width of 0 or less hides the column and keeps its old width. A positive width shows the
    // column again at that size.
    setColumnHidden(c, width <= 0);
    if (width > 0) setColumnWidth(c, width);
}

Qt::Alignment Grille::ColAlignment(int c) const {
    if (c < 0 || c >= columnCount()) return kAlignementDefaut;
    return alignments_[static_cast<std::size_t>(c)];
}

void Grille::setColAlignment(int c, Qt::Alignment alignement) {
    if (c < 0 || c >= columnCount()) return;
    alignments_[static_cast<std::size_t>(c)] = alignement;
    // Only existing items are updated; cells created later get the alignment through item_at.
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* i = item(r, c)) i->setTextAlignment(alignement);
}

QLineEdit* Grille::edit_box() const { return is_editing() ? editor_ : nullptr; }
bool Grille::is_editing() const { return edit_row_ >= 0; }

void Grille::open_editor(const QString& text) {
    const int r = currentRow();
    const int c = currentColumn();
    if (r < 1 || c < 0) return;  // the header row is not edited
    scrollTo(currentIndex());
    edit_row_ = r;
    edit_column_ = c;
    editor_->setAlignment(ColAlignment(c));
    // The geometry also follows scrolling, through scrollContentsBy.
    editor_->setGeometry(visualRect(currentIndex()));
    editor_->setText(text);
    editor_->show();
    editor_->setFocus();
    // end(false) puts the cursor after the text without selecting it, so typing continues after
    // the first character.
    editor_->end(false);
}

void Grille::close_editor() {
    if (!is_editing()) return;
    const int r = edit_row_;
    const int c = edit_column_;
    // Cleared first: hiding the box takes its focus away, which would close it a second time.
    edit_row_ = edit_column_ = -1;
    const bool avait_focus = editor_->hasFocus();
    const QString text = editor_->text();
    editor_->hide();
    // Focus returns to the table only if the box had it. A close caused by focus moving to another
    // widget therefore leaves the focus there.
    if (avait_focus) setFocus();
    // Unchanged text emits nothing.
    if (text != TextMatrix(r, c)) {
        setTextMatrix(r, c, text);
        emit cell_changed(r, c);
    }
}

// The move goes to the next visible column on the same row, otherwise to the first visible column
// of the next row, adding a row if needed. Example: with 4 columns and column 2 hidden, (3, 1)
// goes to (3, 3); from (3, 3), if row 3 is the last row, a row is added and the move goes to (4,
// 0).
void Grille::next_cell() {
    const int r = std::max(currentRow(), 0);
    const int c = currentColumn();
    for (int suivante = c + 1; suivante < columnCount(); ++suivante) {
        if (ColWidth(suivante) > 0) {
            setCurrentCell(r, suivante);
            return;
        }
    }
    int first = 0;
    while (first < columnCount() && ColWidth(first) == 0) ++first;
    if (first >= columnCount()) return;  // every column is hidden
    if (r + 1 >= rowCount()) setRows(rowCount() + 1);
    setCurrentCell(r + 1, first);
}

bool Grille::event(QEvent* event) {
    // The key is swallowed before QTableWidget can move the current cell or close anything.
    if (event->type() == QEvent::KeyPress && is_inert_key(static_cast<QKeyEvent*>(event)->key())) return true;
    if (event->type() == QEvent::ShortcutOverride) {
        // Copy and paste belong to the cell, not to a shortcut of the window.
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::Paste)) {
            event->accept();
            return true;
        }
    }
    return QTableWidget::event(event);
}

void Grille::keyPressEvent(QKeyEvent* event) {
    const int r = currentRow();
    const int c = currentColumn();
    if (event->matches(QKeySequence::Copy)) {
        if (r >= 0 && c >= 0) QApplication::clipboard()->setText(TextMatrix(r, c));
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        if (r >= 1 && c >= 0) {
            const QString text = first_line(QApplication::clipboard()->text());
            if (text != TextMatrix(r, c)) {
                setTextMatrix(r, c, text);
                emit cell_changed(r, c);
            }
        }
        return;
    }
    if (is_enter_key(event->key())) {
        next_cell();
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        // chopped(min(1, size)) keeps an empty cell empty. open_editor refuses the header row.
        open_editor(TextMatrix(r, c).chopped(std::min<qsizetype>(1, TextMatrix(r, c).size())));
        return;
    }
    const QString text = event->text();
    // Ctrl, Alt and Meta combinations, and non-printable text, fall through to the table's own
    // handling.
    const bool commande = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!commande && !text.isEmpty() && text.at(0).isPrint()) {
        open_editor(text);
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool Grille::eventFilter(QObject* object, QEvent* event) {
    if (object == editor_) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            // close_editor runs before next_cell. The cell change would also close the box, but by
            // then it is already closed and that second close does nothing. Returning true stops
            // the line edit from seeing Enter.
            if (is_enter_key(k->key())) {
                close_editor();
                next_cell();
                return true;
            }
            if (is_inert_key(k->key())) return true;
        } else if (event->type() == QEvent::FocusOut) {
            // The event is not consumed, so the line edit still processes its own focus loss.
            close_editor();
        }
    }
    return QTableWidget::eventFilter(object, event);
}

void Grille::scrollContentsBy(int dx, int dy) {
    QTableWidget::scrollContentsBy(dx, dy);
    // The open box is moved to follow its cell, which may now be partly or wholly out of view.
    if (is_editing()) editor_->setGeometry(visualRect(model()->index(edit_row_, edit_column_)));
}

}  // namespace kestrel::gui
