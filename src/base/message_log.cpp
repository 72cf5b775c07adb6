/*
 * Keeps a bounded log of lines, each kind setting the background and status bar. write appends,
 * first calling omit_oldest when the log is full; that keeps the first half, turns the next line
 * into a gap mark with a count of lines left out, and drops a tenth of the limit after it. clear
 * and omit_oldest raise generation_. Ecrire_Journal and clear_log change the context's log and
 * then tell the window.
 */
#include "base/message_log.h"

#include "base/catalogue.h"
#include "base/context.h"
#include "base/file_io.h"

namespace kestrel {

void MessageLog::omit_oldest() {
    constexpr std::size_t kTete = kMaxLogLines / 2;   // lines kept from the start
    constexpr std::size_t kBloc = kMaxLogLines / 10;  // lines dropped at a time
    if (omitted_ == 0) {
        // The first line after the head becomes the mark of the gap; it counts as left out.
        lines_[kTete] = {std::string(), LogKind::Warning};
        omitted_ = 1;
    }
    // The oldest lines after the mark go.
    const auto start = lines_.begin() + static_cast<std::ptrdiff_t>(kTete + 1);
    lines_.erase(start, start + static_cast<std::ptrdiff_t>(kBloc));
    omitted_ += static_cast<std::int64_t>(kBloc);
    lines_[kTete].text = std::to_string(omitted_) + omission_text_;
    ++generation_;
}

void MessageLog::write(std::string_view text, LogKind type) {
    if (lines_.size() >= kMaxLogLines) omit_oldest();
    lines_.push_back({std::string(text), type});
    switch (type) {
        case LogKind::Normal: status_image_ = 34; break;
        case LogKind::Information:
            background_ = kLogBackgroundGreen;
            status_image_ = 36;
            break;
        case LogKind::Warning:
            background_ = kLogBackgroundOrange;
            status_image_ = 35;
            break;
        case LogKind::Error:
            background_ = kLogBackgroundRed;
            status_image_ = 47;
            break;
        case LogKind::Neutral:
            background_ = kLogBackgroundWhite;
            status_image_ = 36;
            break;
        // Plain returns before status_text_ is set, so the background and status bar keep the
        // previous line's values.
        case LogKind::Plain: return;
    }
    status_text_ = std::string(text);
}

void MessageLog::clear() {
    lines_.clear();
    omitted_ = 0;
    ++generation_;
    // The status image and text are left as they were.
    background_ = kLogBackgroundGreen;
}

std::string MessageLog::text() const {
    std::string t;
    for (const auto& l : lines_) {
        t += '\n';
        t += l.text;
    }
    return t;
}

void MessageLog::save_text(const std::filesystem::path& path) const { write_text_file_cp1252(path, text()); }

void Ecrire_Journal(Context& ctx, std::string_view text, LogKind type) {
    // The catalogue text is fetched only when this write will trim the log.
    if (ctx.message_log.lines().size() >= kMaxLogLines) ctx.message_log.set_omission_text(MyLoadResString(ctx, 8001));
    ctx.message_log.write(text, type);
    ctx.ui().log_changed();
}

void clear_log(Context& ctx) {
    ctx.message_log.clear();
    ctx.ui().log_changed();
}

}  // namespace kestrel
