#pragma once
// Undo and redo for the profile editor: a copy of drawing 0 taken before each command that changes
// it. Drawings of a profile are small, so whole copies cost less than recording each change.
// Undoing keeps the drawing it replaces for redo; a new command drops what could be redone.

#include <cstddef>
#include <deque>

#include "drafting/dessin.h"

namespace kestrel::drafting {

class DrawingHistory {
public:
    // Copies kept; the oldest goes first.
    static constexpr std::size_t kDepth = 50;

    // Before a command changes the drawing.
    void remember(const Dessin& before);
    // Puts back the drawing as it was before the last command; false when there is none.
    bool undo(Dessin& d);
    // Puts back the drawing as it was before the last undo; false when there is none.
    bool redo(Dessin& d);
    bool empty() const { return steps_.empty(); }
    bool can_redo() const { return !undone_.empty(); }
    void clear() {
        steps_.clear();
        undone_.clear();
    }

private:
    std::deque<Dessin> steps_;
    std::deque<Dessin> undone_;
};

}  // namespace kestrel::drafting
