#pragma once
// Undo for the profile editor: a copy of drawing 0 taken before each command that changes it.
// Drawings of a profile are small, so whole copies cost less than recording each change.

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
    bool empty() const { return steps_.empty(); }
    void clear() { steps_.clear(); }

private:
    std::deque<Dessin> steps_;
};

}  // namespace kestrel::drafting
