#include "cli/cli_ui.h"

#include <fmt/core.h>

#include <exception>

#include "base/jpeg_file.h"
#include "machine/machine_file.h"
#include "session/app_state.h"
#include "view/camera.h"
#include "view/scene.h"

namespace kestrel::cli {

MessageResult CliUi::message(const MessageBoxRequest& box) {
    if (box.title.empty())
        fmt::print(stderr, "{}\n", box.text);
    else
        fmt::print(stderr, "{}: {}\n", box.title, box.text);
    return SilentUi().message(box);
}

void CliUi::wait_for_user(WaitKind kind, const std::string& text) { fmt::print(stderr, "{} (continuing)\n", text); }

bool CliUi::draw_view() {
    if (app_ == nullptr) return false;
    // The machine's base view as the desktop program opens it. Read again from the file, a missing
    // one has a zoom of 0: the whole scene is then framed from three quarters.
    ViewState view = app_->view;
    if (!(read_machine_view(app_->machine_file, stored_view_suffix(StoredView::Base)).Zoom > 0.0f)) {
        view.Xm = kThreeQuarterView.Xm;
        view.Ym = kThreeQuarterView.Ym;
        view.Zm = kThreeQuarterView.Zm;
        fit_scene(*app_, view, kPictureWidth, kPictureHeight);
    }
    return renderer_.render(*app_, view, kPictureWidth, kPictureHeight);
}

void CliUi::collision_recorded() {
    if (!keep_first_collision_ || collision_drawn_) return;
    collision_drawn_ = true;
    try {
        if (draw_view()) at_collision_ = renderer_.picture();
    } catch (const std::exception& e) {
        // The report then shows the machine where the run ended.
        fmt::print(stderr, "kestrel-cli: the view at the first collision was not drawn: {}\n", e.what());
    }
}

bool CliUi::save_view_picture(const std::filesystem::path& jpeg, int quality) {
    try {
        const bool kept = !at_collision_.rgb.empty();
        if (!kept && !draw_view()) return false;
        const RgbPicture& picture = kept ? at_collision_ : renderer_.picture();
        write_jpeg_file(jpeg, picture.rgb, picture.width, picture.height, quality);
        return true;
    } catch (const std::exception& e) {
        fmt::print(stderr, "kestrel-cli: the view's picture {} was not written: {}\n", jpeg.string(), e.what());
        return false;
    }
}

}  // namespace kestrel::cli
