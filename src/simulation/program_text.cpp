/*
 * Holds a program as a vector of lines, each with its own colour, bold, underline and breakpoint
 * flag, plus a caret index and the encoding and line ending found at load. load_bytes strips a
 * BOM, picks the encoding and hands the bytes to fill, which splits them into lines with
 * split_lines. Edits pass their before and after line texts to record and raise both revision_ and
 * text_revision_, while formatting changes raise only revision_. bytes and save join the lines
 * again with the loaded line ending, in the encoding save_encoding chooses.
 */
#include "simulation/program_text.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/encoding.h"
#include "base/file_io.h"

namespace kestrel {
namespace {

// The UTF-8 byte order mark: load_bytes strips it and bytes writes it back when the encoding is
// Utf8Bom.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// CrLf, and any value outside the three cases, falls through to "\r\n".
std::string_view line_ending_text(LineEnding f) {
    switch (f) {
        case LineEnding::Lf: return "\n";
        case LineEnding::Cr: return "\r";
        case LineEnding::CrLf: break;
    }
    return "\r\n";
}

// Cuts a text at its line ends (LF, CR LF, lone CR) and hands each piece to `f`, the piece after
// the last line end included (so "" gives one piece and "A\n" two). Returns the first line end
// met, none when there is none.
template <class F>
std::optional<LineEnding> split_lines(std::string_view t, F&& f) {
    std::optional<LineEnding> first;
    const char* const base = t.data();
    const char* const end = base + t.size();
    const char* start = base;
    // Find the next LF, then a CR before it (memchr runs over long lines quickly): a CR just before
    // the LF makes CR LF, one further back is a lone CR that ends a line of its own.
    while (start < end) {
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
        const char* limit = lf ? lf : end;
        const auto* cr = static_cast<const char*>(std::memchr(start, '\r', static_cast<std::size_t>(limit - start)));
        LineEnding type = LineEnding::Lf;
        const char* cut = lf;
        // How many characters past the cut the next line starts: 1 for LF or a lone CR, 2 for CR
        // LF.
        std::size_t longueur_fin = 1;
        // Example "A\rB\nC": the LF is at 3 and the CR at 1 does not touch it, so "A" ends on a
        // lone CR; then "B" ends on the LF; with nothing left, "C" goes out after the loop and Cr
        // is returned.
        if (cr && cr + 1 == lf) {
            type = LineEnding::CrLf;
            cut = cr;
            longueur_fin = 2;
        } else if (cr) {
            type = LineEnding::Cr;
            cut = cr;
        } else if (!lf) {
            // No line end remains, so the rest of the text is the last piece, handed over below.
            break;
        }
        f(std::string_view(start, static_cast<std::size_t>(cut - start)));
        if (!first) first = type;
        start = cut + longueur_fin;
    }
    // Always called, even with an empty piece, which is how "" and a text ending in a line break
    // give their extra piece.
    f(std::string_view(start, static_cast<std::size_t>(end - start)));
    return first;
}

// Bytes below 0x80 only; an empty text counts as ASCII.
bool is_ascii(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// is_valid_utf8 that steps over runs of ASCII without decoding them: programs are mostly ASCII.
bool is_utf8(std::string_view t) {
    for (std::size_t i = 0; i < t.size();) {
        if (static_cast<unsigned char>(t[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        // decode_utf8 returns the byte length of the sequence at i, or 0 when it is not valid,
        // which ends the check.
        const std::size_t n = decode_utf8(t, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Whether Windows-1252 holds every character of a UTF-8 text (the conversion there and back gives
// the text again).
bool fits_in_cp1252(std::string_view t) { return is_ascii(t) || cp1252_to_utf8(utf8_to_cp1252(t)) == t; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Whole text

void ProgramText::fill(std::string_view text, bool cp1252) {
    std::vector<ProgramLine> lines;
    // One line per LF, plus one: close to the count for the usual line ends, and a lone-CR file
    // only grows the vector a few times.
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    // Windows-1252 is decoded line by line, and only on lines that are not plain ASCII, so that the
    // whole file is never copied.
    const auto first = split_lines(text, [&](std::string_view chunk) {
        // Every piece becomes a line, so the vector's order is the text's order.
        std::string& t = lines.emplace_back().text;
        if (cp1252 && !is_ascii(chunk))
            t = cp1252_to_utf8(chunk);
        else
            t.assign(chunk.data(), chunk.size());
    });
    // The empty chunk after a final line break is not a line: the flag keeps that break.
    bool finale = false;
    // Example "A\n" gives the pieces "A" and "", so one line with the flag set; "A" alone has no
    // line end and keeps its single line with the flag clear.
    if (first && lines.back().text.empty()) {
        lines.pop_back();
        finale = true;
    }
    // An empty text still gives one empty piece; it is cleared so that an empty text has no lines
    // at all.
    if (text.empty()) lines.clear();

    lines_ = std::move(lines);
    final_line_break_ = finale;
    // A text with no line end keeps the previous line_ending_, which the callers set or restore
    // around fill.
    if (first) line_ending_ = *first;
    // The caret goes back to the first line after every fill.
    caret_ = 0;
    ++revision_;
    ++text_revision_;
}

void ProgramText::load_bytes(std::string_view bytes) {
    TextEncoding encoding = TextEncoding::Unknown;
    if (bytes.substr(0, kBom.size()) == kBom) {
        bytes.remove_prefix(kBom.size());
        encoding = TextEncoding::Utf8Bom;
    }
    // Checked on the bytes after the BOM; invalid UTF-8 is decoded as Windows-1252 below, even
    // when a BOM was found.
    const bool utf8 = is_utf8(bytes);
    // Pure ASCII without a BOM leaves the encoding Unknown, which save_encoding later treats like
    // Windows-1252.
    if (encoding != TextEncoding::Utf8Bom && !is_ascii(bytes))
        encoding = utf8 ? TextEncoding::Utf8 : TextEncoding::Cp1252;

    // Set before fill, so a file with no line end at all takes CR LF.
    line_ending_ = LineEnding::CrLf;
    fill(bytes, !utf8);
    encoding_ = encoding;
    edited_ = false;
    forget_history();
}

void ProgramText::load_file(const std::filesystem::path& path) { load_bytes(read_file(path)); }

void ProgramText::clear_all() {
    // Leaves no lines and the caret at 0.
    fill("", false);
    encoding_ = TextEncoding::Unknown;
    line_ending_ = LineEnding::CrLf;
    edited_ = false;
    forget_history();
}

void ProgramText::replace_text(std::string_view texte_utf8) {
    // fill would take the new text's first line end; the old one is restored after it, so an edit
    // never changes how the file is saved.
    const LineEnding garde = line_ending_;
    TextChange change;
    change.before.reserve(lines_.size());
    for (const ProgramLine& l : lines_) change.before.push_back(l.text);
    fill(texte_utf8, false);
    change.after.reserve(lines_.size());
    for (const ProgramLine& l : lines_) change.after.push_back(l.text);
    record(std::move(change));
    line_ending_ = garde;
    edited_ = true;
}

std::string ProgramText::text(LineEnding end) const {
    const std::string_view sep = line_ending_text(end);
    std::size_t size = 0;
    // One separator per line is reserved, which also covers the final break when there is one.
    for (const auto& l : lines_) size += l.text.size() + sep.size();
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) out += sep;
        out += lines_[i].text;
    }
    // The final break is written only when lines remain, so an empty text gives an empty string.
    if (final_line_break_ && !lines_.empty()) out += sep;
    return out;
}

TextEncoding ProgramText::save_encoding() const {
    if (encoding_ == TextEncoding::Utf8 || encoding_ == TextEncoding::Utf8Bom) return encoding_;
    // Unknown or Windows-1252 text stays Windows-1252 only if every line survives the conversion
    // there and back; otherwise it is saved as UTF-8.
    const bool tient =
        std::all_of(lines_.begin(), lines_.end(), [](const ProgramLine& l) { return fits_in_cp1252(l.text); });
    return tient ? TextEncoding::Cp1252 : TextEncoding::Utf8;
}

std::string ProgramText::bytes() const {
    const TextEncoding e = save_encoding();
    // Plain UTF-8 needs no conversion and no BOM, so the joined text is the file's bytes.
    if (e == TextEncoding::Utf8) return text(line_ending_);

    const std::string_view sep = line_ending_text(line_ending_);
    // Starts with the BOM's length so the reservation also fits the Utf8Bom case.
    std::size_t size = kBom.size();
    for (const auto& l : lines_) size += l.text.size() + sep.size();
    std::string out;
    out.reserve(size);
    if (e == TextEncoding::Utf8Bom) out += kBom;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) out += sep;
        // Windows-1252: only the lines that are not plain ASCII need converting.
        const std::string& t = lines_[i].text;
        if (e == TextEncoding::Cp1252 && !is_ascii(t))
            out += utf8_to_cp1252(t);
        else
            out += t;
    }
    if (final_line_break_ && !lines_.empty()) out += sep;
    return out;
}

void ProgramText::save(const std::filesystem::path& path) {
    // Computed before writing; encoding_ and edited_ change only once write_file_atomic has
    // returned.
    const TextEncoding written = save_encoding();
    write_file_atomic(path, bytes());
    encoding_ = written;
    edited_ = false;
}

// ---------------------------------------------------------------------------------------------
// Lines

void ProgramText::check_index(std::size_t i) const {
    // Throws std::out_of_range giving both the index and the line count.
    if (i >= lines_.size())
        throw std::out_of_range("program line " + std::to_string(i) + " past the last line (" +
                                std::to_string(lines_.size()) + " lines)");
}

const ProgramLine& ProgramText::line(std::size_t i) const {
    check_index(i);
    return lines_[i];
}

void ProgramText::replace_line(std::size_t i, std::string_view texte_utf8) {
    check_index(i);
    std::vector<std::string_view> pieces;
    // The pieces are views into texte_utf8, which lives for the whole call.
    split_lines(texte_utf8, [&](std::string_view p) { pieces.push_back(p); });
    TextChange change{i, {lines_[i].text}, {}};
    for (std::string_view p : pieces) change.after.emplace_back(p);
    record(std::move(change));
    // The first piece replaces line i and the rest are inserted after it; a trailing line end here
    // adds an empty line, because unlike fill nothing drops the last piece.
    lines_[i].text.assign(pieces.front());
    if (pieces.size() > 1) {
        std::vector<ProgramLine> suite(pieces.size() - 1);
        for (std::size_t k = 1; k < pieces.size(); ++k) suite[k - 1].text.assign(pieces[k]);
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i + 1), std::make_move_iterator(suite.begin()),
                      std::make_move_iterator(suite.end()));
        if (caret_ > i) caret_ += suite.size();
    }
    ++revision_;
    ++text_revision_;
    edited_ = true;
}

void ProgramText::insert_lines(std::size_t i, std::string_view texte_utf8) {
    // i equal to the line count appends; only a larger index throws.
    if (i > lines_.size()) check_index(i);
    std::vector<ProgramLine> nouvelles;
    split_lines(texte_utf8, [&](std::string_view p) { nouvelles.emplace_back().text.assign(p); });
    TextChange change{i, {}, {}};
    for (const ProgramLine& l : nouvelles) change.after.push_back(l.text);
    record(std::move(change));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(nouvelles.begin()),
                  std::make_move_iterator(nouvelles.end()));
    // A caret exactly at i is not moved, so it now points at the first inserted line.
    if (caret_ > i) caret_ += nouvelles.size();
    ++revision_;
    ++text_revision_;
    edited_ = true;
}

void ProgramText::erase_lines(std::size_t i, std::size_t count) {
    check_index(i);
    // The count is clamped to the lines from i onward, so an oversized count erases to the end.
    count = std::min(count, lines_.size() - i);
    TextChange change{i, {}, {}};
    for (std::size_t k = i; k < i + count; ++k) change.before.push_back(lines_[k].text);
    record(std::move(change));
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i),
                 lines_.begin() + static_cast<std::ptrdiff_t>(i + count));
    // Example with erase_lines(3, 4): a caret at 8 moves to 4, one at 5 lands on 3, the line after
    // the erased range.
    if (caret_ >= i + count)
        caret_ -= count;
    else if (caret_ > i)
        caret_ = i;
    // With no lines left, no final break is kept, so the text saves as nothing.
    if (lines_.empty()) final_line_break_ = false;
    ++revision_;
    ++text_revision_;
    edited_ = true;
}

// ---------------------------------------------------------------------------------------------
// Formatting and breakpoints

void ProgramText::set_line_colour(std::size_t i, std::int32_t colour) {
    // Formatting raises only revision_: text_revision_, edited_ and the recorded changes stay as
    // they were.
    check_index(i);
    lines_[i].colour = colour;
    ++revision_;
}

void ProgramText::set_line_bold(std::size_t i, bool is_bold) {
    check_index(i);
    lines_[i].bold = is_bold;
    ++revision_;
}

void ProgramText::set_line_underline(std::size_t i, bool is_underlined) {
    check_index(i);
    lines_[i].underlined = is_underlined;
    ++revision_;
}

void ProgramText::set_breakpoint(std::size_t i, bool actif) {
    check_index(i);
    ProgramLine& l = lines_[i];
    l.Point_Arret = actif;
    // Clearing a breakpoint resets the colour to black, which drops any colour a run gave the
    // line.
    l.colour = actif ? kBreakpointColour : kColourBlack;
    l.bold = actif;
    ++revision_;
}

void ProgramText::toggle_breakpoint(std::size_t i) {
    check_index(i);
    set_breakpoint(i, !lines_[i].Point_Arret);
}

void ProgramText::clear_formatting() {
    for (auto& l : lines_) {
        // Breakpoint lines keep their colour and bold; every other line goes back to black and
        // plain.
        l.colour = l.Point_Arret ? kBreakpointColour : kColourBlack;
        l.bold = l.Point_Arret;
        l.underlined = false;
    }
    ++revision_;
}

// ---------------------------------------------------------------------------------------------
// Caret

void ProgramText::set_caret(std::size_t i) { caret_ = std::min(i, lines_.size()); }

std::optional<std::size_t> ProgramText::line_at_caret() const {
    // A caret equal to the line count is the end position, where there is no line to run.
    if (caret_ >= lines_.size()) return std::nullopt;
    return caret_;
}

void ProgramText::advance_caret() {
    // Stops at the end position, never past it.
    if (caret_ < lines_.size()) ++caret_;
}

// ---------------------------------------------------------------------------------------------
// Search

std::optional<std::size_t> ProgramText::find_line(std::string_view text, std::size_t from) const {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    // A text made only of line ends finds nothing.
    if (text.empty()) return std::nullopt;
    // Lines must match exactly; a start index past the end finds nothing.
    for (std::size_t i = from; i < lines_.size(); ++i)
        if (lines_[i].text == text) return i;
    return std::nullopt;
}

}  // namespace kestrel
