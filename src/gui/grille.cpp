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

constexpr Qt::Alignment kAlignementDefaut = Qt::AlignLeft | Qt::AlignVCenter;

bool touche_entree(int touche) { return touche == Qt::Key_Return || touche == Qt::Key_Enter; }
bool touche_sans_effet(int touche) {
    return touche == Qt::Key_Tab || touche == Qt::Key_Backtab || touche == Qt::Key_Escape;
}

// A cell holds one line: a pasted text keeps its first line.
QString premiere_ligne(const QString& texte) {
    const qsizetype fin = texte.indexOf(QRegularExpression("[\r\n]"));
    return fin < 0 ? texte : texte.left(fin);
}

}  // namespace

Grille::Grille(QWidget* parent) : QTableWidget(parent), edition_(new QLineEdit(viewport())) {
    setObjectName("Grille");
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    edition_->setObjectName("EditionGrille");
    edition_->setFrame(false);
    edition_->hide();
    edition_->installEventFilter(this);
    // Moving to another cell keeps what was typed in the box.
    connect(this, &QTableWidget::currentCellChanged, this, [this] { fermer_edition(); });
    setCols(2);
    setRows(2);
}

void Grille::setRows(int n) {
    fermer_edition();
    setRowCount(std::max(n, 1));
    style_ligne_fixe();
}

void Grille::setCols(int n) {
    fermer_edition();
    const int c = std::max(n, 1);
    setColumnCount(c);
    alignements_.resize(static_cast<std::size_t>(c), kAlignementDefaut);
    style_ligne_fixe();
}

void Grille::setRow(int r) {
    if (r < 0 || r >= rowCount()) return;
    setCurrentCell(r, std::max(currentColumn(), 0));
}

void Grille::setCol(int c) {
    if (c < 0 || c >= columnCount()) return;
    setCurrentCell(std::max(currentRow(), 0), c);
}

QString Grille::TextMatrix(int r, int c) const {
    const QTableWidgetItem* i = item(r, c);
    return i ? i->text() : QString();
}

void Grille::setTextMatrix(int r, int c, const QString& texte) {
    if (QTableWidgetItem* i = item_de(r, c)) i->setText(texte);
}

QTableWidgetItem* Grille::item_de(int r, int c) {
    if (r < 0 || r >= rowCount() || c < 0 || c >= columnCount()) return nullptr;
    QTableWidgetItem* i = item(r, c);
    if (!i) {
        i = new QTableWidgetItem;
        i->setTextAlignment(alignements_[static_cast<std::size_t>(c)]);
        if (r == 0) {
            i->setFlags(Qt::ItemIsEnabled);
            i->setBackground(palette().button());
        }
        setItem(r, c, i);
    }
    return i;
}

void Grille::style_ligne_fixe() {
    for (int c = 0; c < columnCount(); ++c) item_de(0, c);
}

int Grille::ColWidth(int c) const {
    if (c < 0 || c >= columnCount()) return 0;
    return isColumnHidden(c) ? 0 : columnWidth(c);
}

void Grille::setColWidth(int c, int largeur) {
    if (c < 0 || c >= columnCount()) return;
    setColumnHidden(c, largeur <= 0);
    if (largeur > 0) setColumnWidth(c, largeur);
}

Qt::Alignment Grille::ColAlignment(int c) const {
    if (c < 0 || c >= columnCount()) return kAlignementDefaut;
    return alignements_[static_cast<std::size_t>(c)];
}

void Grille::setColAlignment(int c, Qt::Alignment alignement) {
    if (c < 0 || c >= columnCount()) return;
    alignements_[static_cast<std::size_t>(c)] = alignement;
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* i = item(r, c)) i->setTextAlignment(alignement);
}

QLineEdit* Grille::boite_edition() const { return en_edition() ? edition_ : nullptr; }
bool Grille::en_edition() const { return ligne_edition_ >= 0; }

void Grille::ouvrir_edition(const QString& texte) {
    const int r = currentRow();
    const int c = currentColumn();
    if (r < 1 || c < 0) return;  // the header row is not edited
    scrollTo(currentIndex());
    ligne_edition_ = r;
    colonne_edition_ = c;
    edition_->setAlignment(ColAlignment(c));
    edition_->setGeometry(visualRect(currentIndex()));
    edition_->setText(texte);
    edition_->show();
    edition_->setFocus();
    edition_->end(false);
}

void Grille::fermer_edition() {
    if (!en_edition()) return;
    const int r = ligne_edition_;
    const int c = colonne_edition_;
    // Cleared first: hiding the box takes its focus away, which would close it a second time.
    ligne_edition_ = colonne_edition_ = -1;
    const bool avait_focus = edition_->hasFocus();
    const QString texte = edition_->text();
    edition_->hide();
    if (avait_focus) setFocus();
    if (texte != TextMatrix(r, c)) {
        setTextMatrix(r, c, texte);
        emit cellule_modifiee(r, c);
    }
}

void Grille::cellule_suivante() {
    const int r = std::max(currentRow(), 0);
    const int c = currentColumn();
    for (int suivante = c + 1; suivante < columnCount(); ++suivante) {
        if (ColWidth(suivante) > 0) {
            setCurrentCell(r, suivante);
            return;
        }
    }
    int premiere = 0;
    while (premiere < columnCount() && ColWidth(premiere) == 0) ++premiere;
    if (premiere >= columnCount()) return;  // every column is hidden
    if (r + 1 >= rowCount()) setRows(rowCount() + 1);
    setCurrentCell(r + 1, premiere);
}

bool Grille::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress && touche_sans_effet(static_cast<QKeyEvent*>(event)->key())) return true;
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
            const QString texte = premiere_ligne(QApplication::clipboard()->text());
            if (texte != TextMatrix(r, c)) {
                setTextMatrix(r, c, texte);
                emit cellule_modifiee(r, c);
            }
        }
        return;
    }
    if (touche_entree(event->key())) {
        cellule_suivante();
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        ouvrir_edition(TextMatrix(r, c).chopped(std::min<qsizetype>(1, TextMatrix(r, c).size())));
        return;
    }
    const QString texte = event->text();
    const bool commande = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!commande && !texte.isEmpty() && texte.at(0).isPrint()) {
        ouvrir_edition(texte);
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool Grille::eventFilter(QObject* objet, QEvent* event) {
    if (objet == edition_) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (touche_entree(k->key())) {
                fermer_edition();
                cellule_suivante();
                return true;
            }
            if (touche_sans_effet(k->key())) return true;
        } else if (event->type() == QEvent::FocusOut) {
            fermer_edition();
        }
    }
    return QTableWidget::eventFilter(objet, event);
}

void Grille::scrollContentsBy(int dx, int dy) {
    QTableWidget::scrollContentsBy(dx, dy);
    if (en_edition()) edition_->setGeometry(visualRect(model()->index(ligne_edition_, colonne_edition_)));
}

}  // namespace kestrel::gui
