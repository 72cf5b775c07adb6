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

#include "base/context.h"
#include "base/catalogue.h"
#include "base/encoding.h"
#include "base/error.h"
#include "base/error_box.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/file_paths.h"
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

// A system failure reading `chemin`: the error box shows errno and its text.
ReadError erreur_systeme(std::string_view chemin, int e) { return ReadError(std::string(chemin), std::strerror(e), e); }

std::uint32_t lire_u32_le(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

float lire_f32_le(const char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        float f;
        std::memcpy(&f, p, sizeof f);
        return f;
    } else {
        return std::bit_cast<float>(lire_u32_le(p));
    }
}

// One trailing separator is ignored, as by the existence test.
std::string chemin_sans_separateur(std::string_view chemin) {
    std::string p(chemin);
    if (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    return p;
}

// A byte source read from the front: a file or bytes in memory.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t taille() const = 0;
    // Reads the next n bytes; throws ReadError when they are not all there.
    virtual void lire(char* dst, std::size_t n) = 0;
};

class SourceFichier final : public Source {
public:
    explicit SourceFichier(std::string_view chemin) : chemin_(chemin) {
        // O_NONBLOCK: opening a FIFO would otherwise wait for a writer before the test below.
        fd_ = ::open(chemin_sans_separateur(chemin).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw erreur_systeme(chemin, errno);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            const int e = errno;
            ::close(fd_);
            throw erreur_systeme(chemin, e);
        }
        // A device or a pipe could stream without end.
        if (!S_ISREG(st.st_mode)) {
            ::close(fd_);
            throw ReadError(std::string(chemin), "not a regular file", EINVAL);
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        taille_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~SourceFichier() override { ::close(fd_); }
    SourceFichier(const SourceFichier&) = delete;
    SourceFichier& operator=(const SourceFichier&) = delete;

    std::uint64_t taille() const override { return taille_; }
    // Up to n bytes; 0 at the end of the file.
    std::size_t lire_partiel(char* dst, std::size_t n) {
        for (;;) {
            const ssize_t r = ::read(fd_, dst, n);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw erreur_systeme(chemin_, errno);
            return static_cast<std::size_t>(r);
        }
    }
    void lire(char* dst, std::size_t n) override {
        while (n > 0) {
            const ssize_t r = ::read(fd_, dst, n);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw erreur_systeme(chemin_, errno);
            // The file shrank while we read it.
            if (r == 0) throw ReadError(chemin_, "unexpected end of file", 0);
            dst += r;
            n -= static_cast<std::size_t>(r);
        }
    }

private:
    std::string chemin_;
    int fd_ = -1;
    std::uint64_t taille_ = 0;
};

class SourceMemoire final : public Source {
public:
    explicit SourceMemoire(std::string_view octets) : octets_(octets) {}
    std::uint64_t taille() const override { return octets_.size(); }
    void lire(char* dst, std::size_t n) override {
        if (n > octets_.size() - pos_) throw ReadError({}, "unexpected end of file", 0);
        std::memcpy(dst, octets_.data() + pos_, n);
        pos_ += n;
    }

private:
    std::string_view octets_;
    std::size_t pos_ = 0;
};

// Runs a read; its failures become the error box of `procedure` and an empty result.
template <class Lecture>
std::string avec_boite_erreur(Context& ctx, std::string_view procedure, Lecture&& lecture) {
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

void journal_fichier_inexistant(Context& ctx, std::string_view chemin) {
    Ecrire_Journal(ctx, MyLoadResString(ctx, 2019), LogKind::Error);
    Ecrire_Journal(ctx, chemin, LogKind::Normal);
}

void journal_nombre_facettes(Context& ctx, std::int64_t n) {
    Ecrire_Journal(ctx, MyLoadResString(ctx, 1513) + std::to_string(n) + MyLoadResString(ctx, 1514), LogKind::Normal);
}

// Facets the collision test could not use are left out and reported under the file's name.
void ecarter_hors_limites(Context& ctx, std::string_view chemin, Maillage& m, StlReadReport* bilan) {
    const std::int32_t n = drop_facets_out_of_bounds(m);
    if (bilan) bilan->dropped_facets += n;
    if (n > 0) Ecrire_Journal(ctx, std::to_string(n) + MyLoadResString(ctx, 8000) + std::string(chemin), LogKind::Warning);
}

// A stop requested before the read began (a stopped run leaves the request set until the next
// run) must not cut this read short: the read watches for a new request and hands the flag back
// with whatever it was, or became, set to.
class DemandeArretPendantLecture {
public:
    explicit DemandeArretPendantLecture(Context& ctx) : ctx_(ctx), avant_(std::exchange(ctx.Demande_Arret, false)) {}
    ~DemandeArretPendantLecture() { ctx_.Demande_Arret = ctx_.Demande_Arret || avant_; }
    DemandeArretPendantLecture(const DemandeArretPendantLecture&) = delete;
    DemandeArretPendantLecture& operator=(const DemandeArretPendantLecture&) = delete;

private:
    Context& ctx_;
    bool avant_;
};

// ---------------------------------------------------------------------------------------------
// Binary

std::string charger_binaire(Context& ctx, std::string_view chemin, Source& source, Maillage& m, bool verbeux,
                            StlReadReport* bilan) {
    // The count at offset 80 must account for the whole file, or nothing is read.
    const std::uint64_t taille = source.taille();
    std::uint32_t n = 0;
    if (taille >= kEnteteBinaire) {
        char entete[kEnteteBinaire];
        source.lire(entete, sizeof entete);
        n = lire_u32_le(entete + 80);
    }
    if (taille < kEnteteBinaire || !is_binary_stl(taille, n)) {
        show_error_box(ctx, ProcedureKind::Subroutine, "ChargeFichierBin", kModule, 0, MyLoadResString(ctx, 2020));
        return {};
    }
    if (n > kMaxStlFacets)
        throw ReadError(std::string(chemin),
                        std::to_string(n) + " facets: more than the " + std::to_string(kMaxStlFacets) +
                            " this program reads",
                        EFBIG);

    // Decode into new arrays: a failure leaves the mesh as it was, a stop keeps what was read.
    const std::size_t nf = n;
    std::vector<Vecteur3D> normales;
    std::vector<Vecteur3D> sommets;
    reserve_huge(normales, nf + 1);
    reserve_huge(sommets, 3 * nf + 1);
    std::vector<char> bloc(std::min(nf, kFacettesParBloc) * kOctetsFacette);
    const std::string texte_progression = verbeux ? MyLoadResString(ctx, 1516) : std::string();

    DemandeArretPendantLecture arret(ctx);
    // Checked while decoding, so that the pass that leaves facets out runs only when needed.
    constexpr float kLimite = static_cast<float>(kMaxMeshCoordinate);
    bool hors_limites = false;
    std::size_t lus = 0;
    bool interrompu = false;
    while (lus < nf && !interrompu) {
        const std::size_t dans_bloc = std::min(nf - lus, kFacettesParBloc);
        source.lire(bloc.data(), dans_bloc * kOctetsFacette);
        for (std::size_t k = 0; k < dans_bloc; ++k) {
            // Normal, three vertices (little-endian floats), a 2-byte attribute word skipped.
            const char* r = bloc.data() + k * kOctetsFacette;
            float f[12];
            for (int j = 0; j < 12; ++j) f[j] = lire_f32_le(r + 4 * j);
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
    if (hors_limites) ecarter_hors_limites(ctx, chemin, m, bilan);

    if (verbeux) journal_nombre_facettes(ctx, m.NbFacettes);
    ctx.ui().yield();
    return std::string(chemin);
}

// ---------------------------------------------------------------------------------------------
// ASCII

// The lines of a text: LF, CR LF or a lone CR ends a line; the last line needs no end. The text is
// either in memory or read from a file in blocks, so that a large file never sits in memory whole.
class Lignes {
public:
    explicit Lignes(std::string_view texte) : donnees_(texte.data()), fin_(texte.size()), fin_source_(true) {}
    // A small file gets a block of its size (plus one byte, to see its end in one read).
    explicit Lignes(SourceFichier& source)
        : source_(&source),
          capacite_(static_cast<std::size_t>(std::clamp<std::uint64_t>(source.taille() + 1, 4096, kBlocAscii))),
          tampon_(new char[capacite_]) {
        donnees_ = tampon_.get();
    }

    bool suivante(std::string_view& ligne) {
        for (;;) {
            // A line end among the bytes not yet searched?
            const char* debut = donnees_ + debut_;
            const char* cherche = donnees_ + cherche_;
            const std::size_t reste = fin_ - cherche_;
            const auto* lf = reste ? static_cast<const char*>(std::memchr(cherche, '\n', reste)) : nullptr;
            const std::size_t jusqua = lf ? static_cast<std::size_t>(lf - cherche) : reste;
            const auto* cr = jusqua ? static_cast<const char*>(std::memchr(cherche, '\r', jusqua)) : nullptr;
            const char* marque = cr ? cr : lf;
            // A CR at the end of the block may be the first half of a CR LF: read on first.
            if (marque && !(cr && cr + 1 == donnees_ + fin_ && !fin_source_)) {
                std::size_t apres = static_cast<std::size_t>(marque - donnees_) + 1;
                if (cr && apres < fin_ && donnees_[apres] == '\n') ++apres;
                ligne = std::string_view(debut, static_cast<std::size_t>(marque - debut));
                debut_ = cherche_ = apres;
                ++numero_;
                return true;
            }
            if (fin_source_) {
                if (debut_ == fin_) return false;
                ligne = std::string_view(debut, fin_ - debut_);
                debut_ = cherche_ = fin_;
                ++numero_;
                return true;
            }
            remplir(marque ? static_cast<std::size_t>(marque - donnees_) : fin_);
        }
    }
    // Number of the last line returned, from 1.
    std::size_t numero() const { return numero_; }

private:
    // Moves the unfinished line to the front of the block, grows the block when that line fills it,
    // and reads more; `cherche` is where the search for its end goes on.
    void remplir(std::size_t cherche) {
        const std::size_t garde = fin_ - debut_;
        std::memmove(tampon_.get(), tampon_.get() + debut_, garde);
        cherche_ = cherche - debut_;
        debut_ = 0;
        fin_ = garde;
        if (fin_ == capacite_) {
            if (capacite_ >= kBlocAscii) {
                couper_ligne();
                return;
            }
            capacite_ = std::min(2 * capacite_, kBlocAscii);
            std::unique_ptr<char[]> plus(new char[capacite_]);
            std::memcpy(plus.get(), tampon_.get(), garde);
            tampon_ = std::move(plus);
        }
        donnees_ = tampon_.get();
        const std::size_t lus = source_->lire_partiel(tampon_.get() + fin_, capacite_ - fin_);
        fin_ += lus;
        fin_source_ = lus == 0;
    }

    // The line at the front fills the whole block: keep its first kLigneGardee bytes and read on,
    // dropping what follows, until its end comes into view behind them.
    void couper_ligne() {
        char* garde = tampon_.get() + kLigneGardee;
        for (;;) {
            const std::size_t lus = source_->lire_partiel(garde, capacite_ - kLigneGardee);
            const auto* lf = static_cast<const char*>(std::memchr(garde, '\n', lus));
            const auto* cr = static_cast<const char*>(std::memchr(garde, '\r', lf ? static_cast<std::size_t>(lf - garde) : lus));
            const char* marque = cr ? cr : lf;
            if (lus == 0 || marque) {
                const std::size_t reste = marque ? lus - static_cast<std::size_t>(marque - garde) : 0;
                std::memmove(garde, marque ? marque : garde, reste);
                fin_ = cherche_ = kLigneGardee;
                fin_ += reste;
                fin_source_ = lus == 0;
                return;
            }
        }
    }

    SourceFichier* source_ = nullptr;
    std::size_t capacite_ = 0;
    std::unique_ptr<char[]> tampon_;
    const char* donnees_ = nullptr;
    std::size_t debut_ = 0;   // first byte of the next line
    std::size_t cherche_ = 0;  // bytes before this were searched for a line end already
    std::size_t fin_ = 0;     // end of the bytes at hand
    bool fin_source_ = false;  // no more bytes to read
    std::size_t numero_ = 0;
};

bool contient(std::string_view ligne, std::string_view mot) { return ligne.find(mot) != std::string_view::npos; }
bool est_blanc(char c) { return c == ' ' || c == '\t'; }  // tabs count as spaces

std::string_view sans_blancs_devant(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && est_blanc(t[i])) ++i;
    return t.substr(i);
}

// The solid name of the first line: tabs as spaces, trimmed, the text after the first space with
// its leading spaces trimmed -- the whole line when it has no space.
std::string nom_solide(std::string_view premiere) {
    // Only the start of a long line is kept, cut before a UTF-8 sequence that would not be whole.
    if (premiere.size() > kNomSolideMaxi) {
        std::size_t n = kNomSolideMaxi;
        while (n > 0 && (static_cast<unsigned char>(premiere[n]) & 0xC0) == 0x80) --n;
        premiere = premiere.substr(0, n);
    }
    std::string ligne;
    ligne.reserve(premiere.size());
    for (const char c : premiere)
        if (c != '\r' && c != '\n') ligne += c == '\t' ? ' ' : c;
    const std::size_t debut = ligne.find_first_not_of(' ');
    if (debut == std::string::npos) return {};
    ligne.erase(0, debut);
    ligne.erase(ligne.find_last_not_of(' ') + 1);
    const std::size_t espace = ligne.find(' ');
    if (espace != std::string::npos) {
        const std::size_t nom = ligne.find_first_not_of(' ', espace);
        ligne.erase(0, nom == std::string::npos ? ligne.size() : nom);
    }
    return decode_text_file(ligne);
}

// The three numbers of a "facet normal" or "vertex" line: the text after the last "l" of a line
// holding "normal", after the last "x" of one holding "vertex"; each number is the leading number
// of the text up to the next space. Any other line gives (0, 0, 0).
Vecteur3D lire_coordonnees(std::string_view ligne) {
    std::size_t apres;
    if (contient(ligne, "normal"))
        apres = ligne.rfind('l');
    else if (contient(ligne, "vertex"))
        apres = ligne.rfind('x');
    else
        return {};
    std::string_view reste = ligne.substr(apres + 1);
    double c[3];
    for (int i = 0; i < 3; ++i) {
        reste = sans_blancs_devant(reste);
        std::size_t fin = 0;
        while (fin < reste.size() && !est_blanc(reste[fin])) ++fin;
        c[i] = parse_number(reste.substr(0, fin));
        reste = reste.substr(fin);
    }
    return {c[0], c[1], c[2]};
}

// Puts the mesh back as it was before a failed read appended to it.
class RetourSiEchec {
public:
    explicit RetourSiEchec(Maillage& m)
        : m_(m), nb_facettes_(m.NbFacettes), nb_vertex_(m.NbVertex), normales_(m.Normales.size()),
          sommets_(m.Vertex.size()), derniere_normale_(m.Normales.empty() ? Vecteur3D{} : m.Normales.back()),
          dernier_sommet_(m.Vertex.empty() ? Vecteur3D{} : m.Vertex.back()) {}
    ~RetourSiEchec() {
        if (valide_) return;
        m_.NbFacettes = nb_facettes_;
        m_.NbVertex = nb_vertex_;
        m_.Normales.resize(normales_);
        m_.Vertex.resize(sommets_);
        if (normales_ > 0) m_.Normales.back() = derniere_normale_;
        if (sommets_ > 0) m_.Vertex.back() = dernier_sommet_;
    }
    RetourSiEchec(const RetourSiEchec&) = delete;
    RetourSiEchec& operator=(const RetourSiEchec&) = delete;
    void valider() { valide_ = true; }

private:
    Maillage& m_;
    std::int32_t nb_facettes_, nb_vertex_;
    std::size_t normales_, sommets_;
    Vecteur3D derniere_normale_, dernier_sommet_;
    bool valide_ = false;
};

// Keeps the one-extra-entry layout: the new entries go where the old last entry stood and a zero
// last entry follows them.
void agrandir(std::vector<Vecteur3D>& tableau, std::int32_t& compte, std::int32_t ajout, std::int64_t maxi) {
    if (compte + std::int64_t{ajout} > maxi)
        throw ReadError({}, "more than the " + std::to_string(kMaxStlFacets) + " facets this program reads", EFBIG);
    compte += ajout;
    ensure_capacity(tableau, static_cast<std::size_t>(compte) + 1);
    tableau.resize(static_cast<std::size_t>(compte) + 1);
    tableau.back() = Vecteur3D{};
}

std::string analyser_ascii(Context& ctx, std::string_view chemin, Lignes& lignes, Maillage& m, bool verbeux,
                           StlReadReport* bilan) {
    std::string_view ligne;

    // The first line must hold "solid" (case counts); an empty file has an empty first line.
    if (!lignes.suivante(ligne)) ligne = {};
    if (!contient(ligne, "solid")) {
        MessageBoxRequest box;
        box.text = MyLoadResString(ctx, 1525);
        ctx.ui().message(box);
        return {};
    }
    std::string nom = nom_solide(ligne);

    RetourSiEchec retour(m);
    bool hors_limites = false;  // a vertex read out of bounds: facets to leave out at the end
    const auto ligne_suivante = [&] {
        if (!lignes.suivante(ligne))
            throw ReadError(std::string(chemin), "Input past end of file (after line " + std::to_string(lignes.numero()) + ")",
                            62, static_cast<long>(lignes.numero()));
    };
    while (lignes.suivante(ligne)) {
        // "facet normal": a new facet and its normal; the next line normally opens the loop.
        if (contient(ligne, "facet normal")) {
            agrandir(m.Normales, m.NbFacettes, 1, kMaxStlFacets);
            m.Normales[static_cast<std::size_t>(m.NbFacettes) - 1] = lire_coordonnees(ligne);
            ligne_suivante();
        }
        // "outer loop": the next three lines are the facet's vertices.
        if (contient(ligne, "outer loop")) {
            agrandir(m.Vertex, m.NbVertex, 3, 3 * std::int64_t{kMaxStlFacets});
            for (std::size_t i = static_cast<std::size_t>(m.NbVertex) - 3; i < static_cast<std::size_t>(m.NbVertex);
                 ++i) {
                ligne_suivante();
                m.Vertex[i] = lire_coordonnees(ligne);
                const Vecteur3D& v = m.Vertex[i];
                hors_limites = hors_limites || !(std::fabs(v.X) <= kMaxMeshCoordinate) ||
                               !(std::fabs(v.Y) <= kMaxMeshCoordinate) ||
                               !(std::fabs(v.Z) <= kMaxMeshCoordinate);
            }
        }
    }
    retour.valider();
    if (hors_limites) ecarter_hors_limites(ctx, chemin, m, bilan);

    if (verbeux) journal_nombre_facettes(ctx, m.NbFacettes);
    return nom;
}

}  // namespace

bool is_binary_stl(std::uint64_t taille, std::uint32_t nb_facettes) {
    return taille == kEnteteBinaire + kOctetsFacette * nb_facettes;
}

bool is_binary_stl_file(std::string_view chemin) {
    try {
        SourceFichier f(chemin);
        if (f.taille() < kEnteteBinaire) return false;
        char entete[kEnteteBinaire];
        f.lire(entete, sizeof entete);
        return is_binary_stl(f.taille(), lire_u32_le(entete + 80));
    } catch (const ReadError&) {
        return false;
    }
}

std::string ChargeFichierSTL(Context& ctx, std::string_view chemin, Maillage& m, bool verbeux, StlReadReport* bilan) {
    if (verbeux) Ecrire_Journal(ctx, MyLoadResString(ctx, 1512) + std::string(chemin), LogKind::Normal);
    if (!file_exists(chemin)) {
        journal_fichier_inexistant(ctx, chemin);
        return {};
    }
    return avec_boite_erreur(ctx, "ChargeFichierSTL", [&] {
        SourceFichier source(chemin);
        Lignes lignes(source);
        return analyser_ascii(ctx, chemin, lignes, m, verbeux, bilan);
    });
}

std::string ChargeFichierBin(Context& ctx, std::string_view chemin, Maillage& m, bool verbeux, StlReadReport* bilan) {
    if (verbeux) Ecrire_Journal(ctx, MyLoadResString(ctx, 1515) + std::string(chemin), LogKind::Information);
    if (!file_exists(chemin)) {
        journal_fichier_inexistant(ctx, chemin);
        return {};
    }
    return avec_boite_erreur(ctx, "ChargeFichierBin", [&] {
        SourceFichier source(chemin);
        return charger_binaire(ctx, chemin, source, m, verbeux, bilan);
    });
}

std::string LireFichierSTL(Context& ctx, std::string_view chemin, Maillage& m, StlReadReport* bilan) {
    return avec_boite_erreur(ctx, "LireFichierSTL", [&] {
        if (is_binary_stl_file(chemin)) return ChargeFichierBin(ctx, chemin, m, true, bilan);
        return ChargeFichierSTL(ctx, chemin, m, true, bilan);
    });
}

std::string read_stl_memory(Context& ctx, std::string_view octets, std::string_view chemin, Maillage& m,
                             StlReadReport* bilan) {
    const bool binaire =
        octets.size() >= kEnteteBinaire && is_binary_stl(octets.size(), lire_u32_le(octets.data() + 80));
    if (binaire) {
        Ecrire_Journal(ctx, MyLoadResString(ctx, 1515) + std::string(chemin), LogKind::Information);
        return avec_boite_erreur(ctx, "ChargeFichierBin", [&] {
            SourceMemoire source(octets);
            return charger_binaire(ctx, chemin, source, m, true, bilan);
        });
    }
    Ecrire_Journal(ctx, MyLoadResString(ctx, 1512) + std::string(chemin), LogKind::Normal);
    return avec_boite_erreur(ctx, "ChargeFichierSTL", [&] {
        Lignes lignes(octets);
        return analyser_ascii(ctx, chemin, lignes, m, true, bilan);
    });
}

}  // namespace kestrel
