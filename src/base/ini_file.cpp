#include "base/ini_file.h"

#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "base/encoding.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/text.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Largest text a document holds: its offsets are 32-bit.
constexpr std::size_t kTexteMaxi = std::numeric_limits<std::uint32_t>::max();

// What one line is. Names and values are trimmed views into the line.
struct IniLine {
    enum Kind { Other, Section, Key } kind = Other;
    std::string_view name;
    std::string_view value;  // for a key: the text after the first '='
};

// The line rule shared by the document and by Lire_Ini:
//   - blank lines and lines whose first non-blank character is ';' are nothing;
//   - "[name]" is a section header (blanks around the brackets and the name ignored, anything
//     after the first ']' ignored; a '[' with no ']' makes the line nothing);
//   - "name=value" is a key line when the name is not empty; any other line is nothing.
// CRs at the end of the line belong to its line end.
IniLine classify(std::string_view line) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t t = line.find_first_not_of(" \t");
    if (t == std::string_view::npos || line[t] == ';') return {};
    if (line[t] == '[') {
        const std::size_t close = line.find(']', t + 1);
        if (close == std::string_view::npos) return {};
        // An empty name still points into the line: the document keeps its offset.
        const std::string_view inside = line.substr(t + 1, close - t - 1);
        const std::string_view name = trim(inside);
        return {IniLine::Section, name.empty() ? inside.substr(0, 0) : name, {}};
    }
    const std::size_t eq = line.find('=', t);
    if (eq == std::string_view::npos) return {};
    const std::string_view name = trim(line.substr(t, eq - t));
    if (name.empty()) return {};
    return {IniLine::Key, name, trim(line.substr(eq + 1))};
}

// A value as it is read: one pair of matching enclosing quotes removed, then cut to 254
// characters (UTF-8 characters: a cut never falls inside a multi-byte sequence).
std::string read_value(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if ((static_cast<unsigned char>(v[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (++caracteres > kMaxIniValueChars) {
            v = v.substr(0, i);
            break;
        }
    }
    return std::string(v);
}

// A name or value as it is written: a line end inside would split the line, so CR and LF become
// blanks.
std::string single_line(std::string_view text) {
    std::string r(text);
    for (char& c : r)
        if (c == '\r' || c == '\n') c = ' ';
    return r;
}

// Calls f(line) for each line of the text ("\n" separated); stops when f returns true.
template <class F>
void for_each_line(std::string_view text, F&& f) {
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        if (f(start, text.substr(start, end - start))) return;
        if (nl == std::string_view::npos) return;
        start = nl + 1;
    }
}

// The value of a key straight from a text, with the same rule as IniDocument::get: only the first
// section of that name is searched, and its first key of that name wins.
std::optional<std::string> find(std::string_view text, std::string_view section, std::string_view key) {
    section = trim(section);
    key = trim(key);
    bool dans_section = false;
    std::optional<std::string> trouve;
    for_each_line(text, [&](std::size_t, std::string_view line) {
        const IniLine l = classify(line);
        if (l.kind == IniLine::Section) {
            if (dans_section) return true;  // the first matching section is over
            dans_section = equals_ignore_case(l.name, section);
        } else if (l.kind == IniLine::Key && dans_section && equals_ignore_case(l.name, key)) {
            trouve = read_value(l.value);
            return true;
        }
        return false;
    });
    return trouve;
}

}  // namespace

IniDocument IniDocument::parse(std::string_view utf8_text) {
    IniDocument doc;
    if (utf8_text.size() >= kTexteMaxi) return doc;

    // CR LF line ends become LF. A run of CRs before a LF or at the very end is line-end noise and
    // goes too, so that the text never holds a CR LF and parses back to itself.
    doc.text_.reserve(utf8_text.size());
    for (std::size_t pos = 0;;) {
        const std::size_t nl = utf8_text.find('\n', pos);
        std::string_view line = utf8_text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        doc.text_.append(line);
        if (nl == std::string_view::npos) break;
        doc.text_ += '\n';
        pos = nl + 1;
    }

    // Index the section headers and key lines.
    for_each_line(doc.text_, [&](std::size_t start, std::string_view line) {
        if (const auto e = doc.entry_at(start, start + line.size())) doc.entries_.push_back(*e);
        return false;
    });
    return doc;
}

std::optional<IniDocument::Entry> IniDocument::entry_at(std::size_t begin, std::size_t end) const {
    const std::string_view text = text_;
    const IniLine l = classify(text.substr(begin, end - begin));
    if (l.kind == IniLine::Other) return std::nullopt;
    return Entry{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end),
                 static_cast<std::uint32_t>(l.name.data() - text.data()), static_cast<std::uint32_t>(l.name.size()),
                 l.kind == IniLine::Section ? Kind::Section : Kind::Key};
}

IniDocument IniDocument::load(const fs::path& file, std::string* error) {
    std::optional<IniDocument> doc = load_for_update(file, error);
    return doc ? std::move(*doc) : IniDocument{};
}

std::string_view IniDocument::name(const Entry& e) const {
    return std::string_view(text_).substr(e.name_begin, e.name_len);
}

std::size_t IniDocument::find_section(std::string_view section) const {
    // Readers ask for many keys of many sections: index the first header of each name once, so a
    // lookup costs one hash probe and a walk over that section's keys. Any change drops the index.
    if (!section_index_valid_) {
        section_index_.clear();
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].kind == Kind::Section) section_index_.emplace(to_lower_ascii(name(entries_[i])), i);
        section_index_valid_ = true;
    }
    const auto it = section_index_.find(to_lower_ascii(trim(section)));
    return it == section_index_.end() ? entries_.size() : it->second;
}

std::optional<std::string> IniDocument::get(std::string_view section, std::string_view key) const {
    key = trim(key);
    for (std::size_t i = find_section(section) + 1; i < entries_.size() && entries_[i].kind == Kind::Key; ++i) {
        const Entry& e = entries_[i];
        if (!equals_ignore_case(name(e), key)) continue;
        return read_value(classify(std::string_view(text_).substr(e.begin, e.end - e.begin)).value);
    }
    return std::nullopt;
}

void IniDocument::splice(std::size_t from, std::size_t to, std::string_view with, std::size_t first_moved) {
    if (text_.size() - (to - from) + with.size() >= kTexteMaxi) throw std::length_error("INI document too large");
    text_.replace(from, to - from, with);
    const auto delta = static_cast<std::uint32_t>(with.size() - (to - from));  // modular: may "shrink"
    for (std::size_t i = first_moved; i < entries_.size(); ++i) {
        entries_[i].begin += delta;
        entries_[i].end += delta;
        entries_[i].name_begin += delta;
    }
}

void IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    // Whatever this changes, the section index is rebuilt on the next lookup.
    struct DropIndex {
        bool& valid;
        ~DropIndex() { valid = false; }
    } drop_index{section_index_valid_};
    // Names are looked up as given (trimmed); lines written get names without line ends.
    section = trim(section);
    key = trim(key);
    if (key.empty()) return;  // "=value" would not be a key line
    const std::string nom_section = single_line(section);
    const std::string key_line = single_line(key);
    const std::string value_line = single_line(value);

    const std::size_t s = find_section(section);
    if (s < entries_.size()) {
        // The key in place, keeping the spelling of its name in the file; or a new key line after
        // the section's last key (after the header when it has none).
        std::size_t last = s;
        for (std::size_t i = s + 1; i < entries_.size() && entries_[i].kind == Kind::Key; ++i) {
            Entry& e = entries_[i];
            if (equals_ignore_case(name(e), key)) {
                const std::string line = std::string(name(e)) + "=" + value_line;
                splice(e.begin, e.end, line, i + 1);
                e = *entry_at(e.begin, e.begin + line.size());  // the same name, now at the line start
                return;
            }
            last = i;
        }
        const std::size_t pos = entries_[last].end;
        const std::string line = "\n" + key_line + "=" + value_line;
        splice(pos, pos, line, last + 1);
        // The line is indexed as a parse would see it: a key name such as "a=b" or "[x]" is
        // written as given and read back as the line reads.
        if (const auto e = entry_at(pos + 1, pos + line.size()))
            entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(last) + 1, *e);
        return;
    }

    // A new section at the end, after an empty line unless the text already ends with one.
    std::string ajout;
    if (!text_.empty()) {
        if (text_.back() != '\n') ajout += '\n';
        std::string_view t = text_;
        if (t.back() == '\n') t.remove_suffix(1);
        if (!trim(t.substr(t.rfind('\n') + 1)).empty()) ajout += '\n';
    }
    const std::string header = "[" + nom_section + "]";
    const std::string line = key_line + "=" + value_line;
    if (text_.size() + ajout.size() + header.size() + line.size() + 2 >= kTexteMaxi)
        throw std::length_error("INI document too large");
    text_ += ajout;
    for (const std::string* l : {&header, &line}) {
        const std::size_t start = text_.size();
        text_ += *l;
        text_ += '\n';
        if (const auto e = entry_at(start, start + l->size())) entries_.push_back(*e);
    }
}

std::vector<std::string> IniDocument::sections() const {
    std::vector<std::string> r;
    std::unordered_set<std::string> vus;
    for (const Entry& e : entries_)
        if (e.kind == Kind::Section && vus.insert(to_lower_ascii(name(e))).second) r.emplace_back(name(e));
    return r;
}

std::vector<std::string> IniDocument::keys(std::string_view section) const {
    std::vector<std::string> r;
    std::unordered_set<std::string> vus;
    for (std::size_t i = find_section(section) + 1; i < entries_.size() && entries_[i].kind == Kind::Key; ++i)
        if (vus.insert(to_lower_ascii(name(entries_[i]))).second) r.emplace_back(name(entries_[i]));
    return r;
}

std::string IniDocument::text() const { return text_; }

void IniDocument::save(const fs::path& file) const { write_text_file_cp1252(file, text_); }

std::string Lire_Ini(std::string_view section, std::string_view key, const fs::path& file) {
    try {
        return find(decode_text_file(read_file(file, kMaxIniFileBytes)), section, key).value_or(std::string());
    } catch (const std::exception&) {
        return {};
    }
}

bool Ecrire_Ini(std::string_view section, std::string_view key, std::string_view value, const fs::path& file) {
    try {
        // An existing file that cannot be read (unreadable, oversized, a folder) is left alone:
        // writing it back from an empty document would lose its content.
        std::optional<IniDocument> doc = IniDocument::load_for_update(file);
        if (!doc) return false;
        doc->set(section, key, value);
        doc->save(file);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<IniDocument> IniDocument::load_for_update(const std::filesystem::path& file, std::string* error) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    if (ec) {
        if (error) *error = ec.message();
        return std::nullopt;
    }
    if (!exists) return IniDocument{};
    if (!std::filesystem::is_regular_file(file, ec)) {
        if (error) *error = "not a file";
        return std::nullopt;
    }
    try {
        return IniDocument::parse(read_text_file(file, kMaxIniFileBytes));
    } catch (const Error& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace kestrel
