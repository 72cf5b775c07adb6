#pragma once
// The one interface through which the core reaches a window. The Qt shell, the command-line
// program and the tests each implement it; the core never includes a toolkit header.

#include <filesystem>
#include <string>

namespace kestrel {

enum class MessageIcon { None, Information, Question, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageResult { Ok, Cancel, Yes, No };

// A modal message box: title, text, icon and the buttons offered.
struct MessageBoxRequest {
    std::string title;
    std::string text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

// What a run waits for: the M00 window ("Action Utilisateur") or the G77 step window.
enum class WaitKind { ProgrammedStop, SubProgramStep };

class UiPort {
public:
    virtual ~UiPort() = default;

    // Shows a modal box and returns the button pressed.
    virtual MessageResult message(const MessageBoxRequest& box) = 0;

    // Lets pending window events run; called after every step of long loops. Cheap to call often.
    virtual void yield() {}

    // Blocks until the user releases the wait or a stop is requested.
    virtual void wait_for_user(WaitKind kind, const std::string& text) {}

    // Asks for a repaint of the 3D view; implementations coalesce requests.
    virtual void redraw() {}

    // The "G77" window of a sub-program: shown (its text cleared) when a G77 starts, hidden when
    // it ends; each line a G77 N range executes is appended with the colour (0x00BBGGRR) it gave.
    virtual void sub_program_window(bool shown) {}
    virtual void sub_program_line(const std::string& line, int colour) {}

    // A line was added to the message log, or the log was cleared.
    virtual void log_changed() {}

    // Progress of long work ("Chargement ..."): a text and a fraction in 0..1, or < 0 when unknown.
    virtual void progress(const std::string& text, double fraction) {}

    // A collision was recorded: the machine stands where the collision test found it. Called for
    // every collision event, kept or not.
    virtual void collision_recorded() {}

    // Saves the 3D view, at its size on screen, as a JPEG of the given quality (1..100). Gives
    // whether the file was written; without a view there is nothing to save.
    virtual bool save_view_picture(const std::filesystem::path& jpeg, int quality) { return false; }
};

// Answers every box with its first button and never blocks: for batch use and fuzzing.
class SilentUi : public UiPort {
public:
    MessageResult message(const MessageBoxRequest& box) override;
};

}  // namespace kestrel
