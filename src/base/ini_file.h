#pragma once
// INI files, the syntax of the machine definition, the machine list, the project and the settings.
// They behave as the classic profile functions do: section and key names compare without regard to
// case, blanks around keys and values are ignored, one pair of enclosing quotes is stripped from a
// value, values read are cut to 254 characters, a key written is replaced in place with every other
// line left untouched, and a missing section or key is created. Files are Windows-1252 with CR LF
// (UTF-8 files are read as UTF-8); strings in memory are UTF-8.
//
// The line rules: a line whose first non-blank character is ';' is a comment; "[name]" starts a
// section (text after the first ']' is ignored); "name=value" inside a section is a key, split at
// the first '='; any other line is kept but means nothing. Keys before the first section belong
// to no section and are never found. When a section or a key appears twice, the first one wins:
// only the first section of a name is searched, for reading and for writing. Lines end with LF or
// CR LF; CRs just before a line end are part of it (and are not kept).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrel {

inline constexpr std::size_t kMaxIniValueChars = 254;       // characters kept of a value read
inline constexpr std::size_t kMaxIniFileBytes = 64u << 20;  // larger files read as empty

// A parsed INI file that keeps every line, so that writing one key changes only that line.
class IniDocument {
public:
    static IniDocument parse(std::string_view utf8_text);
    // A missing file gives an empty document. So does one that exists but cannot be read (no
    // permission, a folder, over the size limit), and then `error` (when given) receives the
    // reason; it is left empty for a missing file.
    static IniDocument load(const std::filesystem::path& file, std::string* error = nullptr);
    // For a file about to be updated: an empty document when the file does not exist, but none when
    // it exists and cannot be read (no permission, a folder, over the size limit), with the reason in
    // `error`, so that an update never replaces a file it could not read.
    static std::optional<IniDocument> load_for_update(const std::filesystem::path& file, std::string* error = nullptr);

    // The value of the first matching key in the first matching section, cut to 254 characters,
    // with blanks trimmed and one pair of enclosing quotes removed.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // Replaces the key's line in place by "key=value" (the key spelled as in the file), or adds
    // "key=value" after the last key line of the section (after its header when it has none), or
    // adds "[section]" and "key=value" at the end of the document, after an empty line unless the
    // document is empty or already ends with one. Section and key names are trimmed and looked up
    // as given; in the lines written, CR and LF become blanks (they would split the line). An empty
    // key name changes nothing.
    // Throws std::length_error when the text would reach 4 GiB.
    void set(std::string_view section, std::string_view key, std::string_view value);

    // Section names in file order, and the key names of the first section of that name; each name
    // once (the first spelling).
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    // UTF-8 text with "\n" line ends.
    std::string text() const;
    // Writes the document as Windows-1252 with CR LF, atomically; throws FileError.
    void save(const std::filesystem::path& file) const;

private:
    // The text is kept whole (UTF-8, "\n" line ends); only section headers and key lines are
    // indexed, by offsets, so a document costs little more than its text and every line that is
    // not written stays byte-for-byte as it was. Offsets are 32-bit: a text of 4 GiB or more
    // parses as an empty document.
    enum class Kind : std::uint8_t { Section, Key };
    struct Entry {
        std::uint32_t begin;       // first byte of the line
        std::uint32_t end;         // end of the line, before its "\n"
        std::uint32_t name_begin;  // the trimmed section or key name
        std::uint32_t name_len;
        Kind kind;
    };
    std::string_view name(const Entry& e) const;
    // The entry for the line text_[begin, end) when it is a header or a key line.
    std::optional<Entry> entry_at(std::size_t begin, std::size_t end) const;
    // Index of the first header named `section`, or entries_.size().
    std::size_t find_section(std::string_view section) const;
    // Replaces text_[from, to) and moves the offsets of the entries from `first_moved` on.
    void splice(std::size_t from, std::size_t to, std::string_view with, std::size_t first_moved);

    std::string text_;
    std::vector<Entry> entries_;  // in file order
    // Lower-case section name -> index of its first header in entries_, built on first lookup.
    mutable std::unordered_map<std::string, std::size_t> section_index_;
    mutable bool section_index_valid_ = false;
};

// The value of a key, or an empty text when the file, the section or the key is missing. Never fails.
// Reads the file at each call; use IniDocument to read many keys.
std::string Lire_Ini(std::string_view section, std::string_view key, const std::filesystem::path& file);
// Writes one key, creating the file and the section when needed; the value is written unchanged.
// Returns false (and changes nothing) when the file cannot be written, or exists but cannot be read.
bool Ecrire_Ini(std::string_view section, std::string_view key, std::string_view value,
                const std::filesystem::path& file);

}  // namespace kestrel
