#include "simulation/program_text.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/encoding.h"
#include "base/file_io.h"

namespace kestrel {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view texte_fin(FinDeLigne f) {
    switch (f) {
        case FinDeLigne::Lf: return "\n";
        case FinDeLigne::Cr: return "\r";
        case FinDeLigne::CrLf: break;
    }
    return "\r\n";
}

// Cuts a text at its line ends (LF, CR LF, lone CR) and hands each piece to `f`, the piece after
// the last line end included (so "" gives one piece and "A\n" two). Returns the first line end
// met, none when there is none.
template <class F>
std::optional<FinDeLigne> decouper(std::string_view t, F&& f) {
    std::optional<FinDeLigne> premiere;
    const char* const base = t.data();
    const char* const fin = base + t.size();
    const char* debut = base;
    // Find the next LF, then a CR before it (memchr runs over long lines quickly): a CR just before
    // the LF makes CR LF, one further back is a lone CR that ends a line of its own.
    while (debut < fin) {
        const auto* lf = static_cast<const char*>(std::memchr(debut, '\n', static_cast<std::size_t>(fin - debut)));
        const char* limite = lf ? lf : fin;
        const auto* cr = static_cast<const char*>(std::memchr(debut, '\r', static_cast<std::size_t>(limite - debut)));
        FinDeLigne type = FinDeLigne::Lf;
        const char* coupe = lf;
        std::size_t longueur_fin = 1;
        if (cr && cr + 1 == lf) {
            type = FinDeLigne::CrLf;
            coupe = cr;
            longueur_fin = 2;
        } else if (cr) {
            type = FinDeLigne::Cr;
            coupe = cr;
        } else if (!lf) {
            break;
        }
        f(std::string_view(debut, static_cast<std::size_t>(coupe - debut)));
        if (!premiere) premiere = type;
        debut = coupe + longueur_fin;
    }
    f(std::string_view(debut, static_cast<std::size_t>(fin - debut)));
    return premiere;
}

bool est_ascii(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// is_valid_utf8 that steps over runs of ASCII without decoding them: programs are mostly ASCII.
bool est_utf8(std::string_view t) {
    for (std::size_t i = 0; i < t.size();) {
        if (static_cast<unsigned char>(t[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = decode_utf8(t, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Whether Windows-1252 holds every character of a UTF-8 text (the conversion there and back gives
// the text again).
bool tient_en_cp1252(std::string_view t) {
    return est_ascii(t) || cp1252_to_utf8(utf8_to_cp1252(t)) == t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Whole text

void Texte_Programme::remplir(std::string_view texte, bool cp1252) {
    std::vector<Ligne_Programme> lignes;
    // One line per LF, plus one: close to the count for the usual line ends, and a lone-CR file
    // only grows the vector a few times.
    lignes.reserve(static_cast<std::size_t>(std::count(texte.begin(), texte.end(), '\n')) + 1);
    // Windows-1252 is decoded line by line, and only on lines that are not plain ASCII, so that the
    // whole file is never copied.
    const auto premiere = decouper(texte, [&](std::string_view piece) {
        std::string& t = lignes.emplace_back().texte;
        if (cp1252 && !est_ascii(piece))
            t = cp1252_to_utf8(piece);
        else
            t.assign(piece.data(), piece.size());
    });
    // The empty piece after a final line break is not a line: the flag keeps that break.
    bool finale = false;
    if (premiere && lignes.back().texte.empty()) {
        lignes.pop_back();
        finale = true;
    }
    if (texte.empty()) lignes.clear();

    lignes_ = std::move(lignes);
    fin_de_ligne_finale_ = finale;
    if (premiere) fin_de_ligne_ = *premiere;
    caret_ = 0;
    ++revision_;
}

void Texte_Programme::charger_octets(std::string_view octets) {
    EncodageTexte encodage = EncodageTexte::Indetermine;
    if (octets.substr(0, kBom.size()) == kBom) {
        octets.remove_prefix(kBom.size());
        encodage = EncodageTexte::Utf8Bom;
    }
    const bool utf8 = est_utf8(octets);
    if (encodage != EncodageTexte::Utf8Bom && !est_ascii(octets))
        encodage = utf8 ? EncodageTexte::Utf8 : EncodageTexte::Cp1252;

    fin_de_ligne_ = FinDeLigne::CrLf;
    remplir(octets, !utf8);
    encodage_ = encodage;
}

void Texte_Programme::charger_fichier(const std::filesystem::path& chemin) {
    charger_octets(read_file(chemin));
}

void Texte_Programme::nouveau() {
    remplir("", false);
    encodage_ = EncodageTexte::Indetermine;
    fin_de_ligne_ = FinDeLigne::CrLf;
}

void Texte_Programme::remplacer_texte(std::string_view texte_utf8) {
    const FinDeLigne garde = fin_de_ligne_;
    remplir(texte_utf8, false);
    fin_de_ligne_ = garde;
}

std::string Texte_Programme::texte(FinDeLigne fin) const {
    const std::string_view sep = texte_fin(fin);
    std::size_t taille = 0;
    for (const auto& l : lignes_) taille += l.texte.size() + sep.size();
    std::string out;
    out.reserve(taille);
    for (std::size_t i = 0; i < lignes_.size(); ++i) {
        if (i > 0) out += sep;
        out += lignes_[i].texte;
    }
    if (fin_de_ligne_finale_ && !lignes_.empty()) out += sep;
    return out;
}

EncodageTexte Texte_Programme::encodage_sauvegarde() const {
    if (encodage_ == EncodageTexte::Utf8 || encodage_ == EncodageTexte::Utf8Bom) return encodage_;
    const bool tient = std::all_of(lignes_.begin(), lignes_.end(),
                                   [](const Ligne_Programme& l) { return tient_en_cp1252(l.texte); });
    return tient ? EncodageTexte::Cp1252 : EncodageTexte::Utf8;
}

std::string Texte_Programme::octets() const {
    const EncodageTexte e = encodage_sauvegarde();
    if (e == EncodageTexte::Utf8) return texte(fin_de_ligne_);

    const std::string_view sep = texte_fin(fin_de_ligne_);
    std::size_t taille = kBom.size();
    for (const auto& l : lignes_) taille += l.texte.size() + sep.size();
    std::string out;
    out.reserve(taille);
    if (e == EncodageTexte::Utf8Bom) out += kBom;
    for (std::size_t i = 0; i < lignes_.size(); ++i) {
        if (i > 0) out += sep;
        // Windows-1252: only the lines that are not plain ASCII need converting.
        const std::string& t = lignes_[i].texte;
        if (e == EncodageTexte::Cp1252 && !est_ascii(t))
            out += utf8_to_cp1252(t);
        else
            out += t;
    }
    if (fin_de_ligne_finale_ && !lignes_.empty()) out += sep;
    return out;
}

void Texte_Programme::sauver(const std::filesystem::path& chemin) {
    const EncodageTexte ecrit = encodage_sauvegarde();
    write_file_atomic(chemin, octets());
    encodage_ = ecrit;
}

// ---------------------------------------------------------------------------------------------
// Lines

void Texte_Programme::verifier_indice(std::size_t i) const {
    if (i >= lignes_.size())
        throw std::out_of_range("program line " + std::to_string(i) + " past the last line (" +
                                std::to_string(lignes_.size()) + " lines)");
}

const Ligne_Programme& Texte_Programme::ligne(std::size_t i) const {
    verifier_indice(i);
    return lignes_[i];
}

void Texte_Programme::remplacer_ligne(std::size_t i, std::string_view texte_utf8) {
    verifier_indice(i);
    std::vector<std::string_view> pieces;
    decouper(texte_utf8, [&](std::string_view p) { pieces.push_back(p); });
    lignes_[i].texte.assign(pieces.front());
    if (pieces.size() > 1) {
        std::vector<Ligne_Programme> suite(pieces.size() - 1);
        for (std::size_t k = 1; k < pieces.size(); ++k) suite[k - 1].texte.assign(pieces[k]);
        lignes_.insert(lignes_.begin() + static_cast<std::ptrdiff_t>(i + 1), std::make_move_iterator(suite.begin()),
                       std::make_move_iterator(suite.end()));
        if (caret_ > i) caret_ += suite.size();
    }
    ++revision_;
}

void Texte_Programme::inserer_lignes(std::size_t i, std::string_view texte_utf8) {
    if (i > lignes_.size()) verifier_indice(i);
    std::vector<Ligne_Programme> nouvelles;
    decouper(texte_utf8, [&](std::string_view p) { nouvelles.emplace_back().texte.assign(p); });
    lignes_.insert(lignes_.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(nouvelles.begin()),
                   std::make_move_iterator(nouvelles.end()));
    if (caret_ > i) caret_ += nouvelles.size();
    ++revision_;
}

void Texte_Programme::supprimer_lignes(std::size_t i, std::size_t nombre) {
    verifier_indice(i);
    nombre = std::min(nombre, lignes_.size() - i);
    lignes_.erase(lignes_.begin() + static_cast<std::ptrdiff_t>(i),
                  lignes_.begin() + static_cast<std::ptrdiff_t>(i + nombre));
    if (caret_ >= i + nombre)
        caret_ -= nombre;
    else if (caret_ > i)
        caret_ = i;
    if (lignes_.empty()) fin_de_ligne_finale_ = false;
    ++revision_;
}

// ---------------------------------------------------------------------------------------------
// Formatting and breakpoints

void Texte_Programme::colorer_ligne(std::size_t i, std::int32_t couleur) {
    verifier_indice(i);
    lignes_[i].couleur = couleur;
    ++revision_;
}

void Texte_Programme::mettre_en_gras(std::size_t i, bool gras) {
    verifier_indice(i);
    lignes_[i].gras = gras;
    ++revision_;
}

void Texte_Programme::souligner_ligne(std::size_t i, bool souligne) {
    verifier_indice(i);
    lignes_[i].souligne = souligne;
    ++revision_;
}

void Texte_Programme::poser_point_arret(std::size_t i, bool actif) {
    verifier_indice(i);
    Ligne_Programme& l = lignes_[i];
    l.Point_Arret = actif;
    l.couleur = actif ? kCouleurPointArret : kCouleurNoir;
    l.gras = actif;
    ++revision_;
}

void Texte_Programme::basculer_point_arret(std::size_t i) {
    verifier_indice(i);
    poser_point_arret(i, !lignes_[i].Point_Arret);
}

void Texte_Programme::effacer_mise_en_forme() {
    for (auto& l : lignes_) {
        l.couleur = l.Point_Arret ? kCouleurPointArret : kCouleurNoir;
        l.gras = l.Point_Arret;
        l.souligne = false;
    }
    ++revision_;
}

// ---------------------------------------------------------------------------------------------
// Caret

void Texte_Programme::placer_caret(std::size_t i) { caret_ = std::min(i, lignes_.size()); }

std::optional<std::size_t> Texte_Programme::ligne_au_caret() const {
    if (caret_ >= lignes_.size()) return std::nullopt;
    return caret_;
}

void Texte_Programme::avancer_caret() {
    if (caret_ < lignes_.size()) ++caret_;
}

// ---------------------------------------------------------------------------------------------
// Search

std::optional<std::size_t> Texte_Programme::chercher_ligne(std::string_view texte, std::size_t depuis) const {
    while (!texte.empty() && (texte.back() == '\n' || texte.back() == '\r')) texte.remove_suffix(1);
    if (texte.empty()) return std::nullopt;
    for (std::size_t i = depuis; i < lignes_.size(); ++i)
        if (lignes_[i].texte == texte) return i;
    return std::nullopt;
}

}  // namespace kestrel
