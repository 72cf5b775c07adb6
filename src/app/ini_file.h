#pragma once
// INI files, the syntax of the machine definition, the machine list, the project and the settings.
// They behave as the classic profile functions do: section and key names compare without regard to
// case, blanks around keys and values are ignored, one pair of enclosing quotes is stripped from a
// value, values read are cut to 254 characters, a key written is replaced in place with every other
// line left untouched, and a missing section or key is created. Files are Windows-1252 with CR LF
// (UTF-8 files are read as UTF-8); strings in memory are UTF-8.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

inline constexpr std::size_t kIniValeurMaxi = 254;      // characters kept of a value read
inline constexpr std::size_t kIniFichierMaxi = 64u << 20;  // larger files read as empty

// A parsed INI file that keeps every line, so that writing one key changes only that line.
class IniDocument {
public:
    static IniDocument parse(std::string_view utf8_text);
    // A missing, unreadable or oversized file gives an empty document.
    static IniDocument load(const std::filesystem::path& file);

    // The value of the first matching key in the first matching section, cut to 254 characters,
    // with blanks trimmed and one pair of enclosing quotes removed.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // Replaces the key's line in place, or adds the key at the end of its section, or adds the
    // section at the end of the document.
    void set(std::string_view section, std::string_view key, std::string_view value);

    // Section names in file order, and the key names of one section.
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    // UTF-8 text with "\n" line ends.
    std::string text() const;
    // Writes the document as Windows-1252 with CR LF, atomically; throws FileError.
    void save(const std::filesystem::path& file) const;

private:
    struct Line {
        std::string raw;      // the line as read, without its line end
        std::string section;  // for a section header: its name
        std::string key;      // for a key line: its trimmed name
        enum Kind { Other, Section, Key } kind = Other;
    };
    std::vector<Line> lines_;
};

// The value of a key, or an empty text when the file, the section or the key is missing. Never fails.
std::string Lire_Ini(std::string_view section, std::string_view key, const std::filesystem::path& file);
// Writes one key, creating the file and the section when needed; the value is written unchanged.
// Returns false (and changes nothing) when the file cannot be written.
bool Ecrire_Ini(std::string_view section, std::string_view key, std::string_view value,
                const std::filesystem::path& file);

}  // namespace kestrel
