// The undo history of the program text: each step keeps the texts of the lines it replaced and of
// the lines it put in their place, so that undo and redo are replacements of line ranges.

#include <algorithm>

#include "simulation/program_text.h"

namespace kestrel {
namespace {

std::size_t text_bytes(const std::vector<std::string>& texts) {
    // The strings' own size counts too: a step of many empty lines is not free.
    std::size_t n = 0;
    for (const std::string& t : texts) n += t.size() + sizeof(std::string);
    return n;
}

}  // namespace

void ProgramText::forget_history() {
    undo_.clear();
    redo_.clear();
    history_bytes_ = 0;
    step_open_ = false;
    may_merge_ = false;
}

void ProgramText::begin_edit() {
    if (edit_depth_++ == 0) step_open_ = false;
}

void ProgramText::end_edit() {
    if (edit_depth_ == 0) return;
    if (--edit_depth_ == 0) {
        step_open_ = false;
        trim_history();
    }
}

void ProgramText::record(TextChange change) {
    if (replaying_) return;
    for (const UndoStep& s : redo_) history_bytes_ -= s.bytes;
    redo_.clear();
    const std::size_t bytes = text_bytes(change.before) + text_bytes(change.after) + sizeof(TextChange);
    const bool one_line = change.before.size() == 1 && change.after.size() == 1;

    if (edit_depth_ > 0 && step_open_) {
        UndoStep& s = undo_.back();
        s.changes.push_back(std::move(change));
        s.bytes += bytes;
        history_bytes_ += bytes;
        may_merge_ = false;
        return;
    }
    // Typing on the line the last step changed extends that step.
    if (one_line && may_merge_ && !undo_.empty() && undo_.back().changes.size() == 1 &&
        undo_.back().changes.front().first == change.first) {
        UndoStep& s = undo_.back();
        TextChange& last = s.changes.front();
        const std::size_t was = text_bytes(last.after);
        last.after = std::move(change.after);
        const std::size_t now = text_bytes(last.after);
        s.bytes = s.bytes - was + now;
        history_bytes_ = history_bytes_ - was + now;
        step_open_ = edit_depth_ > 0;
        return;
    }
    UndoStep s;
    s.bytes = bytes;
    s.changes.push_back(std::move(change));
    undo_.push_back(std::move(s));
    history_bytes_ += bytes;
    step_open_ = edit_depth_ > 0;
    may_merge_ = one_line;
    if (edit_depth_ == 0) trim_history();
}

void ProgramText::trim_history() {
    // The oldest steps go first; the newest always stays, however large.
    while (undo_.size() > 1 && (undo_.size() > kUndoStepLimit || history_bytes_ > kUndoByteLimit)) {
        history_bytes_ -= undo_.front().bytes;
        undo_.pop_front();
    }
}

void ProgramText::put_lines(std::size_t first, std::size_t count, const std::vector<std::string>& texts) {
    first = std::min(first, lines_.size());
    count = std::min(count, lines_.size() - first);
    if (count == texts.size()) {
        // The same number of lines: they keep their formatting and breakpoints.
        for (std::size_t k = 0; k < count; ++k) lines_[first + k].text = texts[k];
    } else {
        const auto at = lines_.begin() + static_cast<std::ptrdiff_t>(first);
        lines_.erase(at, at + static_cast<std::ptrdiff_t>(count));
        std::vector<ProgramLine> nouvelles(texts.size());
        for (std::size_t k = 0; k < texts.size(); ++k) nouvelles[k].text = texts[k];
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(nouvelles.begin()),
                      std::make_move_iterator(nouvelles.end()));
    }
    if (lines_.empty()) final_line_break_ = false;
    caret_ = std::min(first, lines_.size());
    ++revision_;
    ++text_revision_;
    edited_ = true;
}

std::optional<std::size_t> ProgramText::undo() {
    if (undo_.empty() || edit_depth_ > 0) return std::nullopt;
    UndoStep s = std::move(undo_.back());
    undo_.pop_back();
    replaying_ = true;
    std::size_t first = lines_.size();
    for (auto c = s.changes.rbegin(); c != s.changes.rend(); ++c) {
        put_lines(c->first, c->after.size(), c->before);
        first = std::min(first, c->first);
    }
    replaying_ = false;
    redo_.push_back(std::move(s));
    may_merge_ = false;
    caret_ = std::min(first, lines_.size());
    return first;
}

std::optional<std::size_t> ProgramText::redo() {
    if (redo_.empty() || edit_depth_ > 0) return std::nullopt;
    UndoStep s = std::move(redo_.back());
    redo_.pop_back();
    replaying_ = true;
    std::size_t first = lines_.size();
    for (const TextChange& c : s.changes) {
        put_lines(c.first, c.before.size(), c.after);
        first = std::min(first, c.first);
    }
    replaying_ = false;
    undo_.push_back(std::move(s));
    may_merge_ = false;
    caret_ = std::min(first, lines_.size());
    return first;
}

}  // namespace kestrel
