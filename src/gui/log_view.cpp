/*
 * Mirrors a MessageLog into a read-only, unwrapped text view, with one block per log line coloured
 * by its kind. note_change only sets a flag. sync then either rebuilds the view from scratch or
 * appends the lines from shown_ onward, and scrolls to the bottom. It rebuilds when that flag is
 * set, when the log has fewer lines than shown_, or when the log has a new generation.
 */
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
    // Zero means no block limit, so the widget drops none of the lines that shown_ counts.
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

void LogView::note_change(const MessageLog& log) {
    if (log.lines().size() < shown_ || log.lines().empty() || log.generation() != generation_) cleared_ = true;
}

void LogView::sync(const MessageLog& log) {
    const auto& lines = log.lines();
    if (cleared_ || lines.size() < shown_ || log.generation() != generation_) {
        clear();
        shown_ = 0;
        cleared_ = false;
        generation_ = log.generation();
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Base, qt_colour(log.background_colour()));
    setPalette(pal);
    if (shown_ == lines.size()) return;
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.beginEditBlock();
    for (std::size_t i = shown_; i < lines.size(); ++i) {
        QTextCharFormat f;
        f.setForeground(kind_colour(lines[i].type));
        // An empty document already holds one block, so the first line fills it and each later
        // line opens a new one: three lines give three blocks, not four.
        if (i > 0) c.insertBlock();
        c.insertText(QString::fromStdString(lines[i].text), f);
    }
    c.endEditBlock();
    shown_ = lines.size();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace kestrel::gui
