#include "gui/log_view.h"

#include <QScrollBar>
#include <QTextBlock>

#include "base/message_log.h"
#include "gui/qt_text.h"

namespace kestrel::gui {

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("LogView");
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setMaximumBlockCount(0);
}

QColor LogView::couleur_type(int type) {
    switch (type) {
        case 1: return QColor(0, 90, 160);
        case 2: return QColor(170, 90, 0);
        case 3: return QColor(190, 0, 0);
        case 4: return QColor(100, 100, 100);
        default: return Qt::black;
    }
}

void LogView::noter_changement(const MessageLog& journal) {
    if (journal.lignes().size() < montrees_ || journal.lignes().empty() || journal.generation() != generation_)
        efface_ = true;
}

void LogView::synchroniser(const MessageLog& journal) {
    const auto& lignes = journal.lignes();
    if (efface_ || lignes.size() < montrees_ || journal.generation() != generation_) {
        clear();
        montrees_ = 0;
        efface_ = false;
        generation_ = journal.generation();
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Base, couleur_qt(journal.couleur_fond()));
    setPalette(pal);
    if (montrees_ == lignes.size()) return;
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.beginEditBlock();
    for (std::size_t i = montrees_; i < lignes.size(); ++i) {
        QTextCharFormat f;
        f.setForeground(couleur_type(lignes[i].type));
        if (i > 0) c.insertBlock();
        c.insertText(QString::fromStdString(lignes[i].texte), f);
    }
    c.endEditBlock();
    montrees_ = lignes.size();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace kestrel::gui
