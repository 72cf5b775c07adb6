/*
 * SilentUi answers Ok for Ok and OkCancel boxes and Yes for YesNo and YesNoCancel ones, without
 * showing anything.
 */
#include "base/ui_port.h"

namespace kestrel {

MessageResult SilentUi::message(const MessageBoxRequest& box) {
    switch (box.buttons) {
        case MessageButtons::Ok:
        case MessageButtons::OkCancel: return MessageResult::Ok;
        case MessageButtons::YesNo:
        case MessageButtons::YesNoCancel: return MessageResult::Yes;
    }
    return MessageResult::Ok;
}

}  // namespace kestrel
