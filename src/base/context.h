#pragma once
// Context: what every layer reports through -- the window (the UI port), the message catalogue of
// the language in force, the message log and the shared stop request. The engine's state
// (SimulationState) and the session (AppState) are built on it; readers and models take it, or
// less, and never the session.

#include "base/catalogue.h"
#include "base/message_log.h"
#include "base/ui_port.h"

namespace kestrel {

struct Context {
    // Without a window: every box is answered silently.
    Context();
    explicit Context(UiPort& ui_port);
    // A context points into itself (its silent window): it is neither copied nor moved.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    UiPort& ui() const { return *ui_; }
    void set_ui(UiPort& ui_port) { ui_ = &ui_port; }

    Catalogue_Textes catalogue;
    MessageLog message_log;
    // The shared stop request, set by Stop, Esc and closing the G77 or search windows; tested by
    // every long loop after each step.
    bool Demande_Arret = false;

private:
    SilentUi silent_;
    UiPort* ui_;
};

}  // namespace kestrel
