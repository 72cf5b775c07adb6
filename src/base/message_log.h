#pragma once
// The message log: the running record of what the system reports, line by line, each with a kind
// that colours the log and picks the status-bar image.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct Context;

// Plain lines change neither the log's colour nor the status bar.
enum class LogKind : int { Plain = -1, Normal = 0, Information = 1, Warning = 2, Error = 3, Neutral = 4 };

inline constexpr std::int32_t kLogBackgroundGreen = 12648384;  // red 192, green 255, blue 192
inline constexpr std::int32_t kLogBackgroundOrange = 8438015;  // red 255, green 192, blue 128
inline constexpr std::int32_t kLogBackgroundRed = 8421631;     // red 255, green 128, blue 128
inline constexpr std::int32_t kLogBackgroundWhite = 16777215;

struct LogLine {
    std::string text;
    LogKind type = LogKind::Normal;
};

// The log keeps at most this many lines, so that a run of any length stays within bounded memory:
// the first half, one line saying how many were left out, and the most recent lines.
inline constexpr std::size_t kMaxLogLines = 100'000;

class MessageLog {
public:
    // Appends a line break and the text, and applies the kind. A full log first drops its oldest
    // lines after the first half (a tenth of the limit at a time) and counts them in the line that
    // marks the gap: the count, then `omission_text`.
    void write(std::string_view text, LogKind type);
    // Empties the log; the background becomes light green.
    void clear();
    // The text after the count in the line that marks left-out lines.
    void set_omission_text(std::string text) { omission_text_ = std::move(text); }

    const std::vector<LogLine>& lines() const { return lines_; }
    // Lines left out since the last clear.
    std::int64_t omitted_lines() const { return omitted_; }
    // Raised whenever lines were removed (clear, or lines left out): a view that shows the lines
    // it has not shown yet must then start again.
    std::uint64_t generation() const { return generation_; }
    // The whole log as the window shows it: each line preceded by a line break.
    std::string text() const;
    std::int32_t background_colour() const { return background_; }
    // Status bar: image of the last line's kind (34, 35, 36, 47; 0 for none) and its text.
    int status_image() const { return status_image_; }
    const std::string& status_text() const { return status_text_; }

    // Writes the log as plain text (Windows-1252, CR LF), atomically; throws FileError.
    void save_text(const std::filesystem::path& path) const;

private:
    void omit_oldest();

    std::vector<LogLine> lines_;
    std::int64_t omitted_ = 0;
    std::uint64_t generation_ = 0;
    std::string omission_text_ = " ...";
    std::int32_t background_ = kLogBackgroundGreen;
    int status_image_ = 0;
    std::string status_text_;
};

// Writes a line to the context's log and tells the window.
void Ecrire_Journal(Context& ctx, std::string_view text, LogKind type);
void clear_log(Context& ctx);

}  // namespace kestrel
