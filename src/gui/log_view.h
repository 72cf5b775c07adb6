#pragma once
// The message log view: the lines of the AppState's MessageLog, coloured by kind, on the log's
// background colour. Appends only the new lines; a cleared log is redone.

#include <QPlainTextEdit>
#include <cstddef>
#include <cstdint>

#include "base/message_log.h"

namespace kestrel::gui {

class LogView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    // Called on every change of the log (cheap): notes a clearing, which the next
    // synchronisation redoes in full.
    void note_change(const MessageLog& log);
    // Shows what the log holds now.
    void sync(const MessageLog& log);

    // The colour of a kind of line: 0 normal, 1 information, 2 warning, 3 error, 4 neutral.
    static QColor kind_colour(LogKind type);

private:
    std::size_t shown_ = 0;
    std::uint64_t generation_ = 0;  // the log's generation when shown_ was counted
    bool cleared_ = false;
};

}  // namespace kestrel::gui
