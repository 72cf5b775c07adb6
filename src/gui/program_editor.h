#pragma once
// The program editor: a plain-text view that mirrors the program text of the AppState
// (ProgramText). The text is the truth: the editor shows its lines with their colour, bold and
// underline, marks breakpoints in a margin, follows its caret during a run, and writes the user's
// edits and caret moves back to it.

#include <QPlainTextEdit>
#include <cstdint>
#include <vector>

namespace kestrel {
class ProgramText;
}

namespace kestrel::gui {

class ProgramEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ProgramEditor(QWidget* parent = nullptr);

    void attach(ProgramText* text);

    // Builds the whole document from the text in one go (after a load or a new program); gives the
    // time it took in milliseconds.
    double reload();

    // Brings the document in line with the text: the lines whose formatting or text changed are
    // redone (a different line count rebuilds everything), and during a run the line at the caret
    // is selected and scrolled into view. Cheap when nothing changed.
    void sync();

    // During a run the editor is read-only and follows the text's caret.
    void set_running(bool en_cours);
    bool is_running() const { return running_; }

    // Undoes (redoes) the last change of the program text and shows the line it changed. The
    // history is the program text's: typing, paste, replace, replace-all and renumbering alike.
    void undo_edit();
    void redo_edit();

    // The line a run stopped on for an event (a collision, a travel limit), shown in its own
    // colour beside the caret's, which has moved on after it; -1 none.
    void set_event_line(int line);
    int event_line() const { return event_line_; }

    // The colour the document shows for line i (its first character; black for an empty line).
    QColor shown_colour(int line) const;
    bool shown_bold(int line) const;

signals:
    // A right click toggled the breakpoint of a line.
    void breakpoint_toggled(int line);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Format {
        std::int32_t colour = 0;
        bool is_bold = false;
        bool is_underlined = false;
        bool breakpoint = false;
        friend bool operator==(const Format&, const Format&) = default;
    };
    friend class ProgramEditorMargin;

    Format line_format(std::size_t i) const;
    void apply_formats(std::size_t first, std::size_t derniere);
    void on_contents_change(int position, int retires, int ajoutes);
    void on_cursor_moved();
    void show_caret();
    void show_changed_line(std::size_t line);
    // Gives each line of the document the text of its program line, when they differ.
    void copy_changed_texts();
    int margin_width() const;
    void paint_margin(QPaintEvent* event);

    ProgramText* text_ = nullptr;
    std::vector<Format> formats_;  // what the document shows, line by line
    std::uint64_t revision_ = ~std::uint64_t{0};
    std::uint64_t text_revision_ = ~std::uint64_t{0};
    bool syncing_ = false;  // the mirror itself is changing the document
    bool running_ = false;
    int event_line_ = -1;
    bool reformat_pending_ = false;
    QWidget* margin_;
};

}  // namespace kestrel::gui
