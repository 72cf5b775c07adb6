/*
 * Without a port, the context reports through its own silent window.
 */
#include "base/context.h"

namespace kestrel {

Context::Context() : ui_(&silent_) {}

Context::Context(UiPort& ui_port) : ui_(&ui_port) {}

}  // namespace kestrel
