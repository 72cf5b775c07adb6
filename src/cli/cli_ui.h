#pragma once
// The command line's window: boxes go to stderr and are answered with their first button; waits
// for the user do not block (an M00 is logged and the run goes on).

#include <cstdio>
#include <string>

#include "base/ui_port.h"

namespace kestrel::cli {

class CliUi : public UiPort {
public:
    MessageResult message(const MessageBoxRequest& box) override;
    void wait_for_user(WaitKind kind, const std::string& text) override;
};

}  // namespace kestrel::cli
