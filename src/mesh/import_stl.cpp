#include "mesh/import_stl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/encoding.h"
#include "base/error.h"
#include "base/error_box.h"
#include "base/file_paths.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "mesh/huge_vectors.h"

namespace kestrel {
namespace {

constexpr std::string_view kModule = "Import_STL";
constexpr std::uint64_t kEnteteBinaire = 84;
constexpr std::uint64_t kOctetsFacette = 50;
// Facets decoded per read of a binary file (800 KB); progress still comes every 1000 facets.
constexpr std::size_t kFacettesParBloc = 16'000;
constexpr std::int32_t kPasProgression = 1000;
// An ASCII file is read in blocks of at most 4 MB. A line longer than that is garbage in an STL
// file: its first 64 KB are kept and the rest is passed over, so that memory stays bounded.
constexpr std::size_t kBlocAscii = std::size_t{4} << 20;
constexpr std::size_t kLigneGardee = std::size_t{64} << 10;
// The solid name kept from the first line, in bytes.
constexpr std::size_t kNomSolideMaxi = 1024;

// A system failure reading `path`: the error box shows errno and its text.
ReadError system_error(std::string_view path, int e) { return ReadError(std::string(path), std::strerror(e), e); }

std::uint32_t read_u32_le(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

float read_f32_le(const char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        float f;
        std::memcpy(&f, p, sizeof f);
        return f;
    } else {
        return std::bit_cast<float>(read_u32_le(p));
    }
}

// One trailing separator is ignored, as by the existence test.
std::string path_without_separator(std::string_view path) {
    std::string p(path);
    if (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    return p;
}

// A byte source read from the front: a file or bytes in memory.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Reads the next n bytes; throws ReadError when they are not all there.
    virtual void read(char* dst, std::size_t n) = 0;
};

class FileSource final : public Source {
public:
    explicit FileSource(std::string_view path) : path_(path) {
        // O_NONBLOCK: opening a FIFO would otherwise wait for a writer before the test below.
        fd_ = ::open(path_without_separator(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw system_error(path, errno);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            const int e = errno;
            ::close(fd_);
            throw system_error(path, e);
        }
        // A device or a pipe could stream without end.
        if (!S_ISREG(st.st_mode)) {
            ::close(fd_);
            throw ReadError(std::string(path), "not a regular file", EINVAL);
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override { return size_; }
    // Up to n bytes; 0 at the end of the file.
    std::size_t read_partial(char* dst, std::size_t n) {
        for (;;) {
            const ssize_t r = ::read(fd_, dst, n);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw system_error(path_, errno);
            return static_cast<std::size_t>(r);
        }
    }
    void read(char* dst, std::size_t n) override {
        while (n > 0) {
            const ssize_t r = ::read(fd_, dst, n);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw system_error(path_, errno);
            // The file shrank while we read it.
            if (r == 0) throw ReadError(path_, "unexpected end of file", 0);
            dst += r;
            n -= static_cast<std::size_t>(r);
        }
    }

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

class SourceMemoire final : public Source {
public:
    explicit SourceMemoire(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    void read(char* dst, std::size_t n) override {
        if (n > bytes_.size() - pos_) throw ReadError({}, "unexpected end of file", 0);
        std::memcpy(dst, bytes_.data() + pos_, n);
        pos_ += n;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Runs a read; its failures become the error box of `procedure` and an empty result.
template <class Reading>
std::string with_error_box(Context& ctx, std::string_view procedure, Reading&& lecture) {
    try {
        return lecture();
    } catch (const ReadError& e) {
        show_error_box(ctx, ProcedureKind::Subroutine, procedure, kModule, e.error_number(), e.description());
    } catch (const std::bad_alloc&) {
        show_error_box(ctx, ProcedureKind::Subroutine, procedure, kModule, ENOMEM, std::strerror(ENOMEM));
    } catch (const std::exception& e) {
        show_error_box(ctx, ProcedureKind::Subroutine, procedure, kModule, 0, e.what());
    }
    return {};
}

void log_missing_file(Context& ctx, std::string_view path) {
    Ecrire_Journal(ctx, MyLoadResString(ctx, 2019), LogKind::Error);
    Ecrire_Journal(ctx, path, LogKind::Normal);
}

void log_facet_count(Context& ctx, std::int64_t n) {
    Ecrire_Journal(ctx, MyLoadResString(ctx, 1513) + std::to_string(n) + MyLoadResString(ctx, 1514), LogKind::Normal);
}

// Facets the collision test could not use are left out and reported under the file's name.
void drop_out_of_range(Context& ctx, std::string_view path, Maillage& m, StlReadReport* bilan) {
    const std::int32_t n = drop_facets_out_of_bounds(m);
    if (bilan) bilan->dropped_facets += n;
    if (n > 0)
        Ecrire_Journal(ctx, std::to_string(n) + MyLoadResString(ctx, 8000) + std::string(path), LogKind::Warning);
}

// A stop requested before the read began (a stopped run leaves the request set until the next
// run) must not cut this read short: the read watches for a new request and hands the flag back
// with whatever it was, or became, set to.
class StopRequestDuringRead {
public:
    explicit StopRequestDuringRead(Context& ctx) : ctx_(ctx), before_(std::exchange(ctx.Demande_Arret, false)) {}
    ~StopRequestDuringRead() { ctx_.Demande_Arret = ctx_.Demande_Arret || before_; }
    StopRequestDuringRead(const StopRequestDuringRead&) = delete;
    StopRequestDuringRead& operator=(const StopRequestDuringRead&) = delete;

private:
    Context& ctx_;
    bool before_;
};

// ---------------------------------------------------------------------------------------------
// Binary

std::string load_binary(Context& ctx, std::string_view path, Source& source, Maillage& m, bool verbeux,
                        StlReadReport* bilan) {
    // The count at offset 80 must account for the whole file, or nothing is read.
    const std::uint64_t size = source.size();
    std::uint32_t n = 0;
    if (size >= kEnteteBinaire) {
        char entete[kEnteteBinaire];
        source.read(entete, sizeof entete);
        n = read_u32_le(entete + 80);
    }
    if (size < kEnteteBinaire || !is_binary_stl(size, n)) {
        show_error_box(ctx, ProcedureKind::Subroutine, "ChargeFichierBin", kModule, 0, MyLoadResString(ctx, 2020));
        return {};
    }
    if (n > kMaxStlFacets)
        throw ReadError(
            std::string(path),
            std::to_string(n) + " facets: more than the " + std::to_string(kMaxStlFacets) + " this program reads",
            EFBIG);

    // Decode into new arrays: a failure leaves the mesh as it was, a stop keeps what was read.
    const std::size_t nf = n;
    std::vector<Vecteur3D> normales;
    std::vector<Vecteur3D> sommets;
    reserve_huge(normales, nf + 1);
    reserve_huge(sommets, 3 * nf + 1);
    std::vector<char> block(std::min(nf, kFacettesParBloc) * kOctetsFacette);
    const std::string texte_progression = verbeux ? MyLoadResString(ctx, 1516) : std::string();

    StopRequestDuringRead arret(ctx);
    // Checked while decoding, so that the pass that leaves facets out runs only when needed.
    constexpr float kLimite = static_cast<float>(kMaxMeshCoordinate);
    bool hors_limites = false;
    std::size_t lus = 0;
    bool interrompu = false;
    while (lus < nf && !interrompu) {
        const std::size_t dans_bloc = std::min(nf - lus, kFacettesParBloc);
        source.read(block.data(), dans_bloc * kOctetsFacette);
        for (std::size_t k = 0; k < dans_bloc; ++k) {
            // Normal, three vertices (little-endian floats), a 2-byte attribute word skipped.
            const char* r = block.data() + k * kOctetsFacette;
            float f[12];
            for (int j = 0; j < 12; ++j) f[j] = read_f32_le(r + 4 * j);
            normales.push_back(normalise({f[0], f[1], f[2]}));
            sommets.push_back({f[3], f[4], f[5]});
            sommets.push_back({f[6], f[7], f[8]});
            sommets.push_back({f[9], f[10], f[11]});
            for (int j = 3; j < 12; ++j) hors_limites |= !(std::fabs(f[j]) <= kLimite);
            ++lus;

            if (lus % kPasProgression == 0) {
                if (verbeux) Ecrire_Journal(ctx, texte_progression + std::to_string(lus), LogKind::Normal);
                ctx.ui().yield();
                if (ctx.Demande_Arret) {
                    interrompu = true;
                    break;
                }
            }
        }
    }

    // Entries not read (after a stop) and the origin entries are zero.
    normales.resize(nf + 1);
    sommets.resize(3 * nf + 1);
    m.NbFacettes = static_cast<std::int32_t>(n);
    m.NbVertex = static_cast<std::int32_t>(3 * nf);
    m.Normales = std::move(normales);
    m.Vertex = std::move(sommets);
    if (hors_limites) drop_out_of_range(ctx, path, m, bilan);

    if (verbeux) log_facet_count(ctx, m.NbFacettes);
    ctx.ui().yield();
    return std::string(path);
}

// ---------------------------------------------------------------------------------------------
// ASCII

// The lines of a text: LF, CR LF or a lone CR ends a line; the last line needs no end. The text is
// either in memory or read from a file in blocks, so that a large file never sits in memory whole.
class LineSplitter {
public:
    explicit LineSplitter(std::string_view text) : data_(text.data()), end_(text.size()), source_ended_(true) {}
    // A small file gets a block of its size (plus one byte, to see its end in one read).
    explicit LineSplitter(FileSource& source)
        : source_(&source),
          capacite_(static_cast<std::size_t>(std::clamp<std::uint64_t>(source.size() + 1, 4096, kBlocAscii))),
          tampon_(new char[capacite_]) {
        data_ = tampon_.get();
    }

    bool suivante(std::string_view& line) {
        for (;;) {
            // A line end among the bytes not yet searched?
            const char* start = data_ + start_;
            const char* pattern = data_ + searched_;
            const std::size_t reste = end_ - searched_;
            const auto* lf = reste ? static_cast<const char*>(std::memchr(pattern, '\n', reste)) : nullptr;
            const std::size_t jusqua = lf ? static_cast<std::size_t>(lf - pattern) : reste;
            const auto* cr = jusqua ? static_cast<const char*>(std::memchr(pattern, '\r', jusqua)) : nullptr;
            const char* marque = cr ? cr : lf;
            // A CR at the end of the block may be the first half of a CR LF: read on first.
            if (marque && !(cr && cr + 1 == data_ + end_ && !source_ended_)) {
                std::size_t after = static_cast<std::size_t>(marque - data_) + 1;
                if (cr && after < end_ && data_[after] == '\n') ++after;
                line = std::string_view(start, static_cast<std::size_t>(marque - start));
                start_ = searched_ = after;
                ++number_;
                return true;
            }
            if (source_ended_) {
                if (start_ == end_) return false;
                line = std::string_view(start, end_ - start_);
                start_ = searched_ = end_;
                ++number_;
                return true;
            }
            fill(marque ? static_cast<std::size_t>(marque - data_) : end_);
        }
    }
    // Number of the last line returned, from 1.
    std::size_t number() const { return number_; }

private:
    // Moves the unfinished line to the front of the block, grows the block when that line fills it,
    // and reads more; `pattern` is where the search for its end goes on.
    void fill(std::size_t pattern) {
        const std::size_t garde = end_ - start_;
        std::memmove(tampon_.get(), tampon_.get() + start_, garde);
        searched_ = pattern - start_;
        start_ = 0;
        end_ = garde;
        if (end_ == capacite_) {
            if (capacite_ >= kBlocAscii) {
                cut_line();
                return;
            }
            capacite_ = std::min(2 * capacite_, kBlocAscii);
            std::unique_ptr<char[]> plus(new char[capacite_]);
            std::memcpy(plus.get(), tampon_.get(), garde);
            tampon_ = std::move(plus);
        }
        data_ = tampon_.get();
        const std::size_t lus = source_->read_partial(tampon_.get() + end_, capacite_ - end_);
        end_ += lus;
        source_ended_ = lus == 0;
    }

    // The line at the front fills the whole block: keep its first kLigneGardee bytes and read on,
    // dropping what follows, until its end comes into view behind them.
    void cut_line() {
        char* garde = tampon_.get() + kLigneGardee;
        for (;;) {
            const std::size_t lus = source_->read_partial(garde, capacite_ - kLigneGardee);
            const auto* lf = static_cast<const char*>(std::memchr(garde, '\n', lus));
            const auto* cr =
                static_cast<const char*>(std::memchr(garde, '\r', lf ? static_cast<std::size_t>(lf - garde) : lus));
            const char* marque = cr ? cr : lf;
            if (lus == 0 || marque) {
                const std::size_t reste = marque ? lus - static_cast<std::size_t>(marque - garde) : 0;
                std::memmove(garde, marque ? marque : garde, reste);
                end_ = searched_ = kLigneGardee;
                end_ += reste;
                source_ended_ = lus == 0;
                return;
            }
        }
    }

    FileSource* source_ = nullptr;
    std::size_t capacite_ = 0;
    std::unique_ptr<char[]> tampon_;
    const char* data_ = nullptr;
    std::size_t start_ = 0;      // first byte of the next line
    std::size_t searched_ = 0;   // bytes before this were searched for a line end already
    std::size_t end_ = 0;        // end of the bytes at hand
    bool source_ended_ = false;  // no more bytes to read
    std::size_t number_ = 0;
};

bool contains(std::string_view line, std::string_view mot) { return line.find(mot) != std::string_view::npos; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }  // tabs count as spaces

std::string_view without_leading_blanks(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && is_blank(t[i])) ++i;
    return t.substr(i);
}

// The solid name of the first line: tabs as spaces, trimmed, the text after the first space with
// its leading spaces trimmed -- the whole line when it has no space.
std::string solid_name(std::string_view first) {
    // Only the start of a long line is kept, cut before a UTF-8 sequence that would not be whole.
    if (first.size() > kNomSolideMaxi) {
        std::size_t n = kNomSolideMaxi;
        while (n > 0 && (static_cast<unsigned char>(first[n]) & 0xC0) == 0x80) --n;
        first = first.substr(0, n);
    }
    std::string line;
    line.reserve(first.size());
    for (const char c : first)
        if (c != '\r' && c != '\n') line += c == '\t' ? ' ' : c;
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    line.erase(0, start);
    line.erase(line.find_last_not_of(' ') + 1);
    const std::size_t espace = line.find(' ');
    if (espace != std::string::npos) {
        const std::size_t name = line.find_first_not_of(' ', espace);
        line.erase(0, name == std::string::npos ? line.size() : name);
    }
    return decode_text_file(line);
}

// The three numbers of a "facet normal" or "vertex" line: the text after the last "l" of a line
// holding "normal", after the last "x" of one holding "vertex"; each number is the leading number
// of the text up to the next space. Any other line gives (0, 0, 0).
Vecteur3D read_coordinates(std::string_view line) {
    std::size_t after;
    if (contains(line, "normal"))
        after = line.rfind('l');
    else if (contains(line, "vertex"))
        after = line.rfind('x');
    else
        return {};
    std::string_view reste = line.substr(after + 1);
    double c[3];
    for (int i = 0; i < 3; ++i) {
        reste = without_leading_blanks(reste);
        std::size_t end = 0;
        while (end < reste.size() && !is_blank(reste[end])) ++end;
        c[i] = parse_number(reste.substr(0, end));
        reste = reste.substr(end);
    }
    return {c[0], c[1], c[2]};
}

// Puts the mesh back as it was before a failed read appended to it.
class RollbackOnFailure {
public:
    explicit RollbackOnFailure(Maillage& m)
        : m_(m),
          facet_count_(m.NbFacettes),
          vertex_count_(m.NbVertex),
          normales_(m.Normales.size()),
          sommets_(m.Vertex.size()),
          last_normal_(m.Normales.empty() ? Vecteur3D{} : m.Normales.back()),
          last_vertex_(m.Vertex.empty() ? Vecteur3D{} : m.Vertex.back()) {}
    ~RollbackOnFailure() {
        if (valide_) return;
        m_.NbFacettes = facet_count_;
        m_.NbVertex = vertex_count_;
        m_.Normales.resize(normales_);
        m_.Vertex.resize(sommets_);
        if (normales_ > 0) m_.Normales.back() = last_normal_;
        if (sommets_ > 0) m_.Vertex.back() = last_vertex_;
    }
    RollbackOnFailure(const RollbackOnFailure&) = delete;
    RollbackOnFailure& operator=(const RollbackOnFailure&) = delete;
    void valider() { valide_ = true; }

private:
    Maillage& m_;
    std::int32_t facet_count_, vertex_count_;
    std::size_t normales_, sommets_;
    Vecteur3D last_normal_, last_vertex_;
    bool valide_ = false;
};

// Keeps the one-extra-entry layout: the new entries go where the old last entry stood and a zero
// last entry follows them.
void agrandir(std::vector<Vecteur3D>& tableau, std::int32_t& compte, std::int32_t ajout, std::int64_t maximum) {
    if (compte + std::int64_t{ajout} > maximum)
        throw ReadError({}, "more than the " + std::to_string(kMaxStlFacets) + " facets this program reads", EFBIG);
    compte += ajout;
    ensure_capacity(tableau, static_cast<std::size_t>(compte) + 1);
    tableau.resize(static_cast<std::size_t>(compte) + 1);
    tableau.back() = Vecteur3D{};
}

std::string analyser_ascii(Context& ctx, std::string_view path, LineSplitter& lines, Maillage& m, bool verbeux,
                           StlReadReport* bilan) {
    std::string_view line;

    // The first line must hold "solid" (case counts); an empty file has an empty first line.
    if (!lines.suivante(line)) line = {};
    if (!contains(line, "solid")) {
        MessageBoxRequest box;
        box.text = MyLoadResString(ctx, 1525);
        ctx.ui().message(box);
        return {};
    }
    std::string name = solid_name(line);

    RollbackOnFailure retour(m);
    bool hors_limites = false;  // a vertex read out of bounds: facets to leave out at the end
    const auto ligne_suivante = [&] {
        if (!lines.suivante(line))
            throw ReadError(std::string(path),
                            "Input past end of file (after line " + std::to_string(lines.number()) + ")", 62,
                            static_cast<long>(lines.number()));
    };
    while (lines.suivante(line)) {
        // "facet normal": a new facet and its normal; the next line normally opens the loop.
        if (contains(line, "facet normal")) {
            agrandir(m.Normales, m.NbFacettes, 1, kMaxStlFacets);
            m.Normales[static_cast<std::size_t>(m.NbFacettes) - 1] = read_coordinates(line);
            ligne_suivante();
        }
        // "outer loop": the next three lines are the facet's vertices.
        if (contains(line, "outer loop")) {
            agrandir(m.Vertex, m.NbVertex, 3, 3 * std::int64_t{kMaxStlFacets});
            for (std::size_t i = static_cast<std::size_t>(m.NbVertex) - 3; i < static_cast<std::size_t>(m.NbVertex);
                 ++i) {
                ligne_suivante();
                m.Vertex[i] = read_coordinates(line);
                const Vecteur3D& v = m.Vertex[i];
                hors_limites = hors_limites || !(std::fabs(v.X) <= kMaxMeshCoordinate) ||
                               !(std::fabs(v.Y) <= kMaxMeshCoordinate) || !(std::fabs(v.Z) <= kMaxMeshCoordinate);
            }
        }
    }
    retour.valider();
    if (hors_limites) drop_out_of_range(ctx, path, m, bilan);

    if (verbeux) log_facet_count(ctx, m.NbFacettes);
    return name;
}

}  // namespace

bool is_binary_stl(std::uint64_t size, std::uint32_t nb_facettes) {
    return size == kEnteteBinaire + kOctetsFacette * nb_facettes;
}

bool is_binary_stl_file(std::string_view path) {
    try {
        FileSource f(path);
        if (f.size() < kEnteteBinaire) return false;
        char entete[kEnteteBinaire];
        f.read(entete, sizeof entete);
        return is_binary_stl(f.size(), read_u32_le(entete + 80));
    } catch (const ReadError&) {
        return false;
    }
}

std::string ChargeFichierSTL(Context& ctx, std::string_view path, Maillage& m, bool verbeux, StlReadReport* bilan) {
    if (verbeux) Ecrire_Journal(ctx, spaced(MyLoadResString(ctx, 1512)) + std::string(path), LogKind::Normal);
    if (!file_exists(path)) {
        log_missing_file(ctx, path);
        return {};
    }
    return with_error_box(ctx, "ChargeFichierSTL", [&] {
        FileSource source(path);
        LineSplitter lines(source);
        return analyser_ascii(ctx, path, lines, m, verbeux, bilan);
    });
}

std::string ChargeFichierBin(Context& ctx, std::string_view path, Maillage& m, bool verbeux, StlReadReport* bilan) {
    if (verbeux) Ecrire_Journal(ctx, MyLoadResString(ctx, 1515) + std::string(path), LogKind::Information);
    if (!file_exists(path)) {
        log_missing_file(ctx, path);
        return {};
    }
    return with_error_box(ctx, "ChargeFichierBin", [&] {
        FileSource source(path);
        return load_binary(ctx, path, source, m, verbeux, bilan);
    });
}

std::string LireFichierSTL(Context& ctx, std::string_view path, Maillage& m, StlReadReport* bilan) {
    return with_error_box(ctx, "LireFichierSTL", [&] {
        if (is_binary_stl_file(path)) return ChargeFichierBin(ctx, path, m, true, bilan);
        return ChargeFichierSTL(ctx, path, m, true, bilan);
    });
}

std::string read_stl_memory(Context& ctx, std::string_view bytes, std::string_view path, Maillage& m,
                            StlReadReport* bilan) {
    const bool binary = bytes.size() >= kEnteteBinaire && is_binary_stl(bytes.size(), read_u32_le(bytes.data() + 80));
    if (binary) {
        Ecrire_Journal(ctx, MyLoadResString(ctx, 1515) + std::string(path), LogKind::Information);
        return with_error_box(ctx, "ChargeFichierBin", [&] {
            SourceMemoire source(bytes);
            return load_binary(ctx, path, source, m, true, bilan);
        });
    }
    Ecrire_Journal(ctx, spaced(MyLoadResString(ctx, 1512)) + std::string(path), LogKind::Normal);
    return with_error_box(ctx, "ChargeFichierSTL", [&] {
        LineSplitter lines(bytes);
        return analyser_ascii(ctx, path, lines, m, true, bilan);
    });
}

}  // namespace kestrel
