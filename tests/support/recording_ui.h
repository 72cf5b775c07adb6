#pragma once
// A UiPort that records what the core asked of the window, and answers boxes from a script.

#include <deque>
#include <string>
#include <vector>

#include "base/ui_port.h"

namespace kestrel::testing {

class RecordingUi : public UiPort {
public:
    MessageResult message(const MessageBoxRequest& box) override {
        boxes.push_back(box);
        if (!answers.empty()) {
            const MessageResult r = answers.front();
            answers.pop_front();
            return r;
        }
        return box.buttons == MessageButtons::YesNo || box.buttons == MessageButtons::YesNoCancel ? MessageResult::Yes
                                                                                                  : MessageResult::Ok;
    }
    void yield() override { ++yields; }
    void wait_for_user(WaitKind kind, const std::string& text) override { waits.push_back(text); }
    void redraw() override { ++redraws; }
    void sub_program_window(bool shown) override { sub_program_windows.push_back(shown); }
    void sub_program_line(const std::string& line, int colour) override { sub_program_lines.push_back(line); }
    void log_changed() override { ++log_changes; }
    void progress(const std::string& text, double fraction) override { progress_texts.push_back(text); }

    // The texts of the boxes shown, in order.
    std::vector<std::string> box_texts() const {
        std::vector<std::string> r;
        for (const auto& b : boxes) r.push_back(b.text);
        return r;
    }

    std::vector<MessageBoxRequest> boxes;
    std::deque<MessageResult> answers;  // answers to the next boxes, then the first button
    std::vector<std::string> waits;
    std::vector<bool> sub_program_windows;       // shown / hidden, in order
    std::vector<std::string> sub_program_lines;  // lines appended to the G77 window
    std::vector<std::string> progress_texts;
    int yields = 0;
    int redraws = 0;
    int log_changes = 0;
};

}  // namespace kestrel::testing
