/*
 * Undo and redo stacks of whole drawing copies, each capped at kDepth. remember pushes a copy and
 * empties redo; undo and redo move the current drawing onto one stack and take the other's top.
 */
#include "drafting/drawing_history.h"

namespace kestrel::drafting {

namespace {

void push_bounded(std::deque<Dessin>& steps, Dessin d) {
    steps.push_back(std::move(d));
    // At kDepth plus one copies, the oldest (at the front) is dropped.
    if (steps.size() > DrawingHistory::kDepth) steps.pop_front();
}

}  // namespace

void DrawingHistory::remember(const Dessin& before) {
    push_bounded(steps_, before);
    undone_.clear();
}

bool DrawingHistory::undo(Dessin& d) {
    if (steps_.empty()) return false;
    push_bounded(undone_, std::move(d));
    d = std::move(steps_.back());
    steps_.pop_back();
    return true;
}

bool DrawingHistory::redo(Dessin& d) {
    if (undone_.empty()) return false;
    push_bounded(steps_, std::move(d));
    d = std::move(undone_.back());
    undone_.pop_back();
    return true;
}

}  // namespace kestrel::drafting
