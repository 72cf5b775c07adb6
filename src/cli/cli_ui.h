#pragma once
// The command line's window: boxes go to stderr and are answered with their first button; waits
// for the user do not block (an M00 is logged and the run goes on). Its view is drawn by the
// software renderer: the report's picture needs no display, GPU or EGL.

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/ui_port.h"
#include "view/software_render.h"

namespace kestrel {
struct AppState;
}

namespace kestrel::cli {

// The size of the view's picture a headless report carries, in pixels.
inline constexpr int kPictureWidth = 1024;
inline constexpr int kPictureHeight = 768;

class CliUi : public UiPort {
public:
    MessageResult message(const MessageBoxRequest& box) override;
    void wait_for_user(WaitKind kind, const std::string& text) override;

    // The session whose view the pictures show; without one there is no picture.
    void show_view_of(const AppState* app) { app_ = app; }

    // With `keep` on, the view is drawn once more at the first collision recorded, and that
    // drawing is the picture saved: the machine where it met, whatever the run did after.
    void picture_first_collision(bool keep) { keep_first_collision_ = keep; }
    void collision_recorded() override;

    // Writes the view's picture (kPictureWidth × kPictureHeight) as a JPEG, atomically: the one
    // kept at the first collision, else the view as it stands. The machine file's base view is the
    // camera; a machine file that stores none gets a three-quarter view (kThreeQuarterView) zoomed
    // to fit the whole scene. A picture that cannot be drawn or written is said on stderr and gives
    // false.
    bool save_view_picture(const std::filesystem::path& jpeg, int quality) override;

private:
    // Draws the view as it stands into renderer_'s picture.
    bool draw_view();

    const AppState* app_ = nullptr;
    SoftwareRenderer renderer_;
    bool keep_first_collision_ = false;
    bool collision_drawn_ = false;  // the picture at the first collision was drawn
    RgbPicture at_collision_;
};

}  // namespace kestrel::cli
