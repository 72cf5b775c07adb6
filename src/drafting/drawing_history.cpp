#include "drafting/drawing_history.h"

namespace kestrel::drafting {

void DrawingHistory::remember(const Dessin& before) {
    steps_.push_back(before);
    if (steps_.size() > kDepth) steps_.pop_front();
}

bool DrawingHistory::undo(Dessin& d) {
    if (steps_.empty()) return false;
    d = std::move(steps_.back());
    steps_.pop_back();
    return true;
}

}  // namespace kestrel::drafting
