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

QColor LogView::kind_colour(LogKind type) {
    switch (type) {
        case LogKind::Information: return QColor(0, 90, 160);
        case LogKind::Warning: return QColor(170, 90, 0);
        case LogKind::Error: return QColor(190, 0, 0);
        case LogKind::Neutral: return QColor(100, 100, 100);
        default: return Qt::black;
    }
}

void LogView::note_change(const MessageLog& journal) {
    if (journal.lines().size() < shown_ || journal.lines().empty() || journal.generation() != generation_)
        cleared_ = true;
}

void LogView::sync(const MessageLog& journal) {
    const auto& lignes = journal.lines();
    if (cleared_ || lignes.size() < shown_ || journal.generation() != generation_) {
        clear();
        shown_ = 0;
        cleared_ = false;
        generation_ = journal.generation();
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Base, qt_colour(journal.background_colour()));
    setPalette(pal);
    if (shown_ == lignes.size()) return;
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.beginEditBlock();
    for (std::size_t i = shown_; i < lignes.size(); ++i) {
        QTextCharFormat f;
        f.setForeground(kind_colour(lignes[i].type));
        if (i > 0) c.insertBlock();
        c.insertText(QString::fromStdString(lignes[i].text), f);
    }
    c.endEditBlock();
    shown_ = lignes.size();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace kestrel::gui
