#pragma once
// The text of the loaded NC program as the program editor shows it: one record per line with its
// colour, bold, underline and breakpoint flag, and a caret that stands before a line. The run loop
// works on it (selects the line at the caret, colours it, moves the caret after it, stops on a
// breakpoint, jumps to a line for G79); the editor window mirrors it.
//
// Lines hold their text without the line break, in UTF-8. A file is read as UTF-8 when its bytes
// are valid UTF-8 and as Windows-1252 otherwise; LF, CR LF and a lone CR all end a line. The text
// remembers the encoding and the line break it was read with, and whether the last line had a line
// break, so that saving an unchanged program writes the bytes it was read from.
//
// The caret is a line index from 0 to line_count(): caret == line_count() means "at the end
// of the text", after the last line.
//
// revision() goes up on every change of the text or of its formatting (not on caret moves: the
// caret is read directly). A mirror keeps the revision it last showed and refreshes when it differs.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// Colours are packed 0x00BBGGRR, as everywhere else in the program.
inline constexpr std::int32_t kColourBlack = 0;
inline constexpr std::int32_t kBreakpointColour = 255;  // red

// The encoding of a program file. Indetermine: a new text, or a file of plain ASCII that either
// encoding reads alike; it is saved as Windows-1252 when every character fits, else as UTF-8.
enum class TextEncoding { Unknown, Cp1252, Utf8, Utf8Bom };

enum class LineEnding { CrLf, Lf, Cr };

struct ProgramLine {
    std::string text;  // UTF-8, without line break
    std::int32_t colour = kColourBlack;
    bool bold = false;
    bool underlined = false;
    bool Point_Arret = false;
};

class ProgramText {
public:
    // --- Whole text ------------------------------------------------------------------------------

    // Reads a program file's bytes: decodes them, cuts them into lines, remembers the encoding and
    // the first line break met (CR LF when there is none). Formatting and breakpoints are cleared
    // and the caret goes to the beginning.
    void load_bytes(std::string_view bytes);
    // Reads a program file; throws FileError when it cannot be read or is too large. The text is
    // left as it was on failure.
    void load_file(const std::filesystem::path& path);

    // A new, empty program: no line, encoding undetermined, CR LF line breaks.
    void clear_all();

    // Replaces the whole text with UTF-8 text (the editor's "set text"), cut into lines like a
    // file. Encoding and line break stay; formatting and breakpoints are cleared and the caret goes
    // to the beginning.
    void replace_text(std::string_view texte_utf8);

    // The whole text in UTF-8 with the given line break between lines (and after the last line
    // when the text ended with one).
    std::string text(LineEnding end = LineEnding::CrLf) const;

    // The bytes a save writes: the text with the remembered line break, in save_encoding().
    std::string bytes() const;
    // The encoding a save uses: the one the file was read in, except that a text holding a
    // character Windows-1252 lacks is written as UTF-8 rather than lose it; an undetermined
    // encoding gives Windows-1252 when every character fits, else UTF-8.
    TextEncoding save_encoding() const;
    // Writes octets() atomically and remembers the encoding written; throws FileError.
    void save(const std::filesystem::path& path);

    TextEncoding encoding() const { return encoding_; }
    void set_encoding(TextEncoding e) { encoding_ = e; }
    LineEnding line_ending() const { return line_ending_; }
    void set_line_ending(LineEnding f) { line_ending_ = f; }
    // Whether the last line is followed by a line break (kept for the round trip).
    bool has_final_line_break() const { return final_line_break_; }

    // --- Lines -----------------------------------------------------------------------------------

    std::size_t line_count() const { return lines_.size(); }
    // Whether the lines were changed (typed, replaced, renumbered) since the text was loaded,
    // emptied or saved: what closing or replacing it would lose.
    bool edited() const { return edited_; }
    bool empty() const { return lines_.empty(); }
    // Line i; throws std::out_of_range past the last line (as do all functions taking a line).
    const ProgramLine& line(std::size_t i) const;
    const std::vector<ProgramLine>& lines() const { return lines_; }

    // Replaces the text of line i; its formatting and breakpoint stay. A text holding line breaks
    // becomes several lines, the following ones black and plain.
    void replace_line(std::size_t i, std::string_view texte_utf8);
    // Inserts the lines of a text before line i (i == line_count() appends): "" inserts one
    // empty line, "A\nB" two lines. New lines are black and plain; a caret after i follows its line.
    void insert_lines(std::size_t i, std::string_view texte_utf8);
    // Removes `count` lines from line i (fewer when the text ends first); a caret inside the
    // removed lines goes to where they stood.
    void erase_lines(std::size_t i, std::size_t count);

    // --- Formatting and breakpoints --------------------------------------------------------------

    void set_line_colour(std::size_t i, std::int32_t colour);
    void set_line_bold(std::size_t i, bool is_bold);
    void set_line_underline(std::size_t i, bool is_underlined);

    // A breakpoint line is shown red and bold; clearing one makes it black and not bold.
    void set_breakpoint(std::size_t i, bool actif);
    void toggle_breakpoint(std::size_t i);

    // The whole text black, not underlined, not bold, as a run from the beginning leaves it.
    // Breakpoints stay breakpoints and are shown red and bold again, so that the user still sees
    // where the run will stop.
    void clear_formatting();

    // --- Caret -----------------------------------------------------------------------------------

    std::size_t caret() const { return caret_; }
    // Places the caret before line i; past the end it goes to the end.
    void set_caret(std::size_t i);
    bool caret_at_end() const { return caret_ >= lines_.size(); }
    void caret_to_start() { caret_ = 0; }
    // The line the caret stands before; none at the end of the text.
    std::optional<std::size_t> line_at_caret() const;
    // Moves the caret after the line it stands before (no move at the end).
    void advance_caret();

    // --- Search ----------------------------------------------------------------------------------

    // The first line, from line `from` on, whose whole text equals `text` (a trailing line break
    // in `text` is ignored); none for an empty text or when no line matches. The G79 jump looks
    // up the line it found in the N table this way.
    std::optional<std::size_t> find_line(std::string_view text, std::size_t from = 0) const;

    // --- Undo ------------------------------------------------------------------------------------
    //
    // The changes of the lines' texts (replace_line, insert_lines, erase_lines, replace_text) are
    // kept as undo steps; formatting, breakpoints and the caret are not. A change made outside
    // begin_edit/end_edit is a step of its own, except that changes to one single line that follow
    // each other make one step (typing on a line undoes as a whole); everything between begin_edit
    // and end_edit (a replace-all, a renumbering, one edit of the editor) is one step. Loading or
    // emptying the text forgets the steps. The history keeps its most recent steps within
    // kUndoStepLimit steps and kUndoByteLimit bytes of text.

    static constexpr std::size_t kUndoStepLimit = 1000;
    static constexpr std::size_t kUndoByteLimit = 64u << 20;

    void begin_edit();
    void end_edit();
    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    // Undoes (redoes) the last step; gives the first line it changed, none when there was no step.
    // Lines that come back in place of others are black and plain; the caret goes to that line.
    std::optional<std::size_t> undo();
    std::optional<std::size_t> redo();

    // --- Change tracking -------------------------------------------------------------------------

    std::uint64_t revision() const { return revision_; }
    // Goes up only when the lines' texts change (not their formatting): a mirror compares the
    // texts again only then.
    std::uint64_t text_revision() const { return text_revision_; }

private:
    // One change: the texts of lines [first, first + before.size()) became `after`.
    struct TextChange {
        std::size_t first = 0;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    struct UndoStep {
        std::vector<TextChange> changes;
        std::size_t bytes = 0;
    };
    void record(TextChange change);
    void forget_history();
    void trim_history();
    // Puts `texts` in place of lines [first, first + count).
    void put_lines(std::size_t first, std::size_t count, const std::vector<std::string>& texts);

    void check_index(std::size_t i) const;
    // Cuts a text into lines (Windows-1252 bytes are decoded when cp1252 is set).
    void fill(std::string_view text, bool cp1252);

    std::vector<ProgramLine> lines_;
    std::size_t caret_ = 0;
    std::uint64_t revision_ = 0;
    TextEncoding encoding_ = TextEncoding::Unknown;
    LineEnding line_ending_ = LineEnding::CrLf;
    bool final_line_break_ = false;
    bool edited_ = false;
    std::uint64_t text_revision_ = 0;

    std::deque<UndoStep> undo_;
    std::deque<UndoStep> redo_;
    std::size_t history_bytes_ = 0;
    int edit_depth_ = 0;
    bool step_open_ = false;  // the current begin_edit has its step at the back of undo_
    bool may_merge_ = false;  // the last step is a one-line change that typing may extend
    bool replaying_ = false;  // undo and redo change the lines without recording
};

// Makes everything done in a scope one undo step.
class ProgramTextEdit {
public:
    explicit ProgramTextEdit(ProgramText& text) : text_(text) { text_.begin_edit(); }
    ~ProgramTextEdit() { text_.end_edit(); }
    ProgramTextEdit(const ProgramTextEdit&) = delete;
    ProgramTextEdit& operator=(const ProgramTextEdit&) = delete;

private:
    ProgramText& text_;
};

}  // namespace kestrel
