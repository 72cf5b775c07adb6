/*
 * Reads the connection list (typed couplings with usage flags and clamp ranges) from a text file,
 * assigns connections to couplings, and builds tool assemblies for a cutter by stacking standalone
 * holders up to a cone. Accoupler decides whether a holder's lower coupling takes the part below
 * it. The Search class tries chains of growing depth, going on to each level only when the
 * requested level and the limits allow, and turns every fitting chain into a candidate Tool.
 * Candidates are marked present when the library already has an assembly with the same cutter and
 * holder identities; accept_candidate adds one, and Liberer_Un_Assemblage returns an assembly's
 * parts to the standalone lists.
 */
#include "toollib/assemblies.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/error.h"
#include "base/error_box.h"
#include "base/file_io.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "geometry/rounding.h"

namespace kestrel {

namespace {

constexpr std::int16_t kCone = 1;
constexpr std::int16_t kExtension = 2;
constexpr std::int16_t kColletHolder = 3;

// Blanks are spaces, tabs and CR, so a line ended by CR LF loses its CR here.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits on every comma and keeps empty fields: there is always at least one, so "" gives one
// empty field and "a,,b" gives three.
std::vector<std::string_view> fields(std::string_view value) {
    std::vector<std::string_view> r;
    for (;;) {
        const std::size_t comma = value.find(',');
        r.push_back(value.substr(0, comma));
        if (comma == std::string_view::npos) return r;
        value.remove_prefix(comma + 1);
    }
}

// Codes 1 to 4 only set preset flags and leave the others as they were; any other code is read as
// up to seven characters, flag k taking whether character k is 'X', so "X.X" sets flags 1 and 3
// and clears 2.
void set_usages(Connexion& c, std::string_view code) {
    auto set = [&](std::initializer_list<int> flags) {
        for (const int f : flags) c.usages[static_cast<std::size_t>(f)] = true;
    };
    if (code == "1")
        set({1});
    else if (code == "2")
        set({2, 3, 4, 5, 6, 7});
    else if (code == "3")
        set({2, 3, 4, 5, 6});
    else if (code == "4")
        set({2, 4, 6});
    else
        for (std::size_t k = 1; k <= 7 && k <= code.size(); ++k) c.usages[k] = code[k - 1] == 'X';
}

// Rounds half to even, so 12.5 gives 12 and 13.5 gives 14; NaN and infinities give 0.
std::int64_t nearest(double v) { return std::isfinite(v) ? static_cast<std::int64_t>(round_half_even(v)) : 0; }

}  // namespace

// --- The connection list ---

void read_connections_text(Liste_Connexions& list, std::string_view text) {
    // Slot 0 is an empty placeholder: look-ups start at index 1.
    list.Connexions.assign(1, Connexion{});
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string line(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        std::replace(line.begin(), line.end(), '\t', ' ');
        const std::string_view l = trimmed(line);
        // Only lines holding <Connexion> are read; lines opening with "<!" are taken as comments.
        if (l.empty() || l.find("<Connexion>") == std::string_view::npos || l.rfind("<!", 0) == 0) continue;
        // The value runs from the first '>' to the next '<';
        // "<Connexion>2,ER32,3,32,3,20</Connexion>" gives Genre 2, name ER32, usages 2 to 6,
        // diameter 32 and clamp range 3 to 20.
        std::string_view value = l.substr(l.find('>') + 1);
        value = value.substr(0, value.find('<'));
        const std::vector<std::string_view> f = fields(value);
        Connexion c;
        // Genre is clamped to the int16 range before the cast, so out-of-range numbers do not
        // wrap.
        c.Genre = static_cast<std::int16_t>(std::clamp<double>(parse_number(f[0]), -32768, 32767));
        if (f.size() > 1) c.Nom = std::string(trimmed(f[1]));
        if (f.size() > 2) set_usages(c, trimmed(f[2]));
        if (f.size() > 3) c.Diametre = parse_number(f[3]);
        // Only a Genre 2 connection, which Affecter_Couplage maps to CLAMP, reads a diameter
        // range.
        if (c.Genre == 2) {
            if (f.size() > 4) c.Diam_Mini = parse_number(f[4]);
            if (f.size() > 5) c.Diam_Maxi = parse_number(f[5]);
        }
        // Checked before the push, so the list keeps at most kMaxLibraryItems connections beside
        // slot 0; later lines are dropped.
        if (list.Connexions.size() > static_cast<std::size_t>(kMaxLibraryItems)) break;
        list.Connexions.push_back(std::move(c));
    }
}

// Returns 1 when the path is empty, does not exist or cannot be checked, leaving only the
// placeholder; returns 0 otherwise, even when reading threw an Error and no connection was kept.
int Lire_Connexions(Liste_Connexions& list, const std::filesystem::path& path) {
    list.Fichier = path;
    list.Connexions.assign(1, Connexion{});
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return 1;
    try {
        read_connections_text(list, read_text_file(path, kMaxConnectionFileBytes));
    } catch (const Error&) {
        // Unreadable or too large: no connection is known; couplings are named by free text.
    }
    return 0;
}

// Walks backwards down to index 1, so among duplicate names the last in the file wins and the
// placeholder is never returned; no match gives a default Connexion.
Connexion Chercher_Connexion(const Liste_Connexions& list, std::string_view name) {
    for (std::size_t i = list.Connexions.size(); i-- > 1;)
        if (list.Connexions[i].Nom == name) return list.Connexions[i];
    return {};
}

// Text equal to the current name changes nothing. A known connection with a nonzero Genre replaces
// type, name and diameters; unknown text only renames, keeping the old type and diameters; empty
// unknown text clears the type but keeps the name.
void Affecter_Couplage(const Liste_Connexions& list, Couplage& c, std::string_view text) {
    if (text == c.Name) return;
    const Connexion e = Chercher_Connexion(list, text);
    if (e.Genre != 0) {
        c.Type = e.Genre == 1 ? "FORM" : e.Genre == 2 ? "CLAMP" : "";
        c.Name = e.Nom;
        c.Diameter = static_cast<float>(e.Diametre);
        c.MinDiam = static_cast<float>(e.Diam_Mini);
        c.MaxDiam = static_cast<float>(e.Diam_Maxi);
    } else if (!text.empty()) {
        c.Name = std::string(text);
    } else {
        c.Type.clear();
    }
}

// A FORM coupling takes only a holder whose lower coupling is FORM with the same name. Any other
// upper coupling fits only when it is the cutter's own, is not CLAMP, and the holder clamps with
// the shank diameter, rounded half-even, inside its range: 12.5 rounds to 12 and fits a 3 to 20
// clamp.
bool Accoupler(const Couplage& upper, const Holder& h, bool from_cutter, float shank_diameter) {
    if (upper.Type == "FORM") return h.Couplage_Bas.Type == "FORM" && h.Couplage_Bas.Name == upper.Name;
    if (!from_cutter || upper.Type == "CLAMP" || h.Couplage_Bas.Type != "CLAMP") return false;
    const double d = static_cast<double>(nearest(shank_diameter));
    return d >= h.Couplage_Bas.MinDiam && d <= h.Couplage_Bas.MaxDiam;
}

// --- The search ---

namespace {

// Holds references to the context, library and settings, so it must not outlive them; run gives
// its result once, since finish moves result_ out.
class Search {
public:
    Search(Context& ctx, const Bibliotheque_Outils& lib, int cutter, const AssemblySearch& s)
        : ctx_(ctx),
          lib_(lib),
          index_(cutter),
          x_(lib.Cutters[static_cast<std::size_t>(cutter)]),
          s_(s),
          cones_(standalone(kCone)),
          extensions_(standalone(kExtension)),
          collets_(standalone(kColletHolder)) {}

    // Chains are listed from the cutter upward and always end with a cone; after each level
    // stop_after_level ends the search on too many candidates, on the global limits, or when the
    // requested level is reached.
    AssemblySearchResult run() {
        const Couplage& u0 = x_.Couplage_Haut;
        // Level 1: a cone.
        for (const Holder* h : of_kind(kCone))
            if (cone_fits(u0, *h, true)) offer({h});
        if (stop_after_level(1)) return finish();
        // Level 2: a collet holder, then an extension, under a cone.
        for (const std::int16_t kind : {kColletHolder, kExtension})
            for (const Holder* t : of_kind(kind))
                if (fits(u0, *t, true))
                    for (const Holder* h : of_kind(kCone))
                        if (!full() && cone_fits(t->Couplage_Haut, *h, false)) offer({t, h});
        if (stop_after_level(2)) return finish();
        // Level 3: collet holder, extension, cone.
        for (const Holder* t : of_kind(kColletHolder))
            if (fits(u0, *t, true))
                for (const Holder* i : of_kind(kExtension))
                    if (!full() && fits(t->Couplage_Haut, *i, false))
                        for (const Holder* h : of_kind(kCone))
                            if (!full() && cone_fits(i->Couplage_Haut, *h, false)) offer({t, i, h});
        // Stops here unless level 4 was asked for; level 4 may stack one extension twice, as both
        // of its extension loops walk the same list.
        if (stop_after_level(3)) return finish();
        // Level 4: collet holder, two extensions, cone.
        for (const Holder* t : of_kind(kColletHolder))
            if (fits(u0, *t, true))
                for (const Holder* i1 : of_kind(kExtension))
                    if (!full() && fits(t->Couplage_Haut, *i1, false))
                        for (const Holder* i2 : of_kind(kExtension))
                            if (!full() && fits(i1->Couplage_Haut, *i2, false))
                                for (const Holder* h : of_kind(kCone))
                                    if (!full() && cone_fits(i2->Couplage_Haut, *h, false)) offer({t, i1, i2, h});
        // After level 4, the last one, only the global limits are reported, not the display limit.
        if (full()) stop(Format_Catalogue(ctx_, 8631, kMaxAssemblyCandidates, kMaxChainsExamined));
        return finish();
    }

private:
    const std::vector<const Holder*>& of_kind(std::int16_t kind) const {
        return kind == kCone ? cones_ : kind == kExtension ? extensions_ : collets_;
    }
    // The standalone holders of a kind, in the library's order.
    std::vector<const Holder*> standalone(std::int16_t kind) const {
        std::vector<const Holder*> r;
        // Out-of-range indexes and slot 0 in Liste_LIB_CMP are skipped; the pointers stay valid
        // only while lib_.Holders is not resized.
        for (const std::int16_t k : lib_.Liste_LIB_CMP)
            if (k >= 1 && k < static_cast<int>(lib_.Holders.size()) &&
                lib_.Holders[static_cast<std::size_t>(k)].Numero_Type == kind)
                r.push_back(&lib_.Holders[static_cast<std::size_t>(k)]);
        return r;
    }
    // Every coupling test counts toward kMaxChainsExamined, whether it fits or not.
    bool fits(const Couplage& u, const Holder& h, bool from_cutter) {
        ++examined_;
        return Accoupler(u, h, from_cutter, x_.ShankDiam);
    }
    bool cone_fits(const Couplage& u, const Holder& h, bool from_cutter) {
        // With a machine connection set, a cone whose upper coupling has another name is refused
        // before testing and is not counted.
        if (!s_.Connexion_Machine.empty() && h.Couplage_Haut.Name != s_.Connexion_Machine) return false;
        return fits(u, h, from_cutter);
    }
    // Either limit makes offer refuse new candidates and makes the deeper loops skip further
    // tests.
    bool full() const { return result_.candidates.size() >= kMaxAssemblyCandidates || examined_ >= kMaxChainsExamined; }

    // The candidate builder.
    void offer(std::initializer_list<const Holder*> chain) {
        if (full()) return;
        // The length is rounded half-even after each holder: a cutter of 50.4 gives 50, an
        // extension of 70.5 makes 120.5, rounded to 120, and a cone of 45 gives 165. A nonzero
        // Longueur_Mini above the total drops the chain.
        std::int64_t len = nearest(x_.Length);
        for (const Holder* h : chain) len = nearest(static_cast<double>(len) + h->Length);
        if (s_.Longueur_Mini != 0 && len < s_.Longueur_Mini) return;
        Tool t;
        t.Cutter = static_cast<std::int16_t>(index_);
        t.Remark = x_.Remark;
        t.UseableLen = x_.UseableLen;
        t.NumType = x_.Numero_Type;
        t.Length = static_cast<float>(len);
        // Taken from the unrounded cutter length, so the example above gives 165 - 50.4 = 114.6.
        t.LengthToolHolder = static_cast<double>(len) - x_.Length;
        t.LengthOuput = x_.Length;
        // The cutter's Ident, " L-", the total length, then the cone's Ident in brackets, the cone
        // being last in every chain.
        t.Ident =
            x_.Ident + " L-" + format_general(static_cast<double>(len), 15) + " (" + (*(chain.end() - 1))->Ident + ")";
        t.Cutmat = x_.CutMat;
        t.Params = x_.Params;
        // Components are library indexes, got from pointer differences into lib_.Holders, in chain
        // order from the cutter up.
        for (const Holder* h : chain) t.Composants.push_back(static_cast<std::int16_t>(h - lib_.Holders.data()));
        result_.candidates.push_back({std::move(t), false});
    }

    bool stop_after_level(int level) {
        // More candidates than the display limit, a negative limit counting as 0, stops with
        // message 8630 naming the level.
        if (result_.candidates.size() > static_cast<std::size_t>(std::max(0, s_.Limite_Affichage))) {
            stop(Format_Catalogue(ctx_, 8630, s_.Limite_Affichage, level));
            return true;
        }
        if (full()) {
            stop(Format_Catalogue(ctx_, 8631, kMaxAssemblyCandidates, kMaxChainsExamined));
            return true;
        }
        // Niveau_Assemblage 2 searches levels 1 and 2; a value of 1 or below stops after level 1.
        return s_.Niveau_Assemblage <= level;
    }
    void stop(std::string why) {
        Ecrire_Journal(ctx_, why, LogKind::Warning);
        result_.stopped = std::move(why);
    }
    AssemblySearchResult finish() {
        // Candidates are marked present before being handed out, so accept_candidate refuses those
        // the library already holds.
        Marquer_Assemblages_Presents(lib_, result_.candidates);
        return std::move(result_);
    }

    Context& ctx_;
    const Bibliotheque_Outils& lib_;
    int index_;
    const Cutter& x_;
    const AssemblySearch& s_;
    const std::vector<const Holder*> cones_, extensions_, collets_;
    AssemblySearchResult result_;
    std::size_t examined_ = 0;
};

}  // namespace

AssemblySearchResult Detecter_Assemblages(Context& ctx, const Bibliotheque_Outils& lib, int cutter,
                                          const AssemblySearch& search) {
    // An index outside 1 to size-1 gives an empty result, with no message.
    if (cutter < 1 || cutter >= static_cast<int>(lib.Cutters.size())) return {};
    return Search(ctx, lib, cutter, search).run();
}

void Marquer_Assemblages_Presents(const Bibliotheque_Outils& lib, std::vector<AssemblyCandidate>& candidates) {
    const auto cutter_ident = [&](std::int16_t c) -> const std::string* {
        return c >= 1 && c < static_cast<int>(lib.Cutters.size()) ? &lib.Cutters[static_cast<std::size_t>(c)].Ident
                                                                  : nullptr;
    };
    const auto holder_ident = [&](std::int16_t h) -> std::string_view {
        return h >= 1 && h < static_cast<int>(lib.Holders.size()) ? lib.Holders[static_cast<std::size_t>(h)].Ident
                                                                  : std::string_view();
    };
    // A candidate matches a library assembly by identities, not indexes: the same cutter Ident and
    // the same holder Idents in the same order. Out-of-range holder indexes compare as empty, so
    // two of them match; a candidate whose cutter is out of range is never marked.
    for (AssemblyCandidate& c : candidates) {
        if (c.present) continue;
        const std::string* ident = cutter_ident(c.tool.Cutter);
        for (std::size_t t = 1; t < lib.Tools.size() && ident != nullptr; ++t) {
            const Tool& a = lib.Tools[t];
            const std::string* other = cutter_ident(a.Cutter);
            if (other == nullptr || *other != *ident || a.Composants.size() != c.tool.Composants.size()) continue;
            bool same = true;
            for (std::size_t k = 0; k < a.Composants.size() && same; ++k)
                same = holder_ident(a.Composants[k]) == holder_ident(c.tool.Composants[k]);
            if (same) {
                c.present = true;
                break;
            }
        }
    }
}

// k is 1-based. Refused when out of range, already present, or when the library holds
// kMaxLibraryItems tools; marking it present keeps a second accept from adding it twice.
bool accept_candidate(Bibliotheque_Outils& lib, std::vector<AssemblyCandidate>& candidates, int k) {
    if (k < 1 || k > static_cast<int>(candidates.size())) return false;
    AssemblyCandidate& c = candidates[static_cast<std::size_t>(k - 1)];
    if (c.present || item_count(lib.Tools) >= kMaxLibraryItems) return false;
    c.present = true;
    lib.Tools.push_back(c.tool);
    return true;
}

// Position 3 and k 7 give 307, which decodes back to (3, 7); (1, 100) gives 200, which decodes to
// (2, 0).
int candidate_pick_name(int position, int k) { return 100 * position + k; }

std::pair<int, int> decode_candidate_pick(int name) {
    // Names up to 100 decode as (0, 0).
    if (name <= 100) return {0, 0};
    return {name / 100, name % 100};
}

// The assembly itself stays in lib.Tools; only its parts' marks and the standalone lists change.
bool Liberer_Un_Assemblage(Context& ctx, Bibliotheque_Outils& lib) {
    const int a = lib.Tool_Courant;
    if (a < 1 || a >= static_cast<int>(lib.Tools.size())) return false;
    try {
        const Tool& tool = lib.Tools[static_cast<std::size_t>(a)];
        if (tool.Cutter >= 1 && tool.Cutter < static_cast<int>(lib.Cutters.size())) {
            Cutter& c = lib.Cutters[static_cast<std::size_t>(tool.Cutter)];
            const bool standalone_twin = std::any_of(lib.Liste_LIB_TOOL.begin(), lib.Liste_LIB_TOOL.end(), [&](auto i) {
                return i >= 1 && i < static_cast<int>(lib.Cutters.size()) &&
                       lib.Cutters[static_cast<std::size_t>(i)].Ident == c.Ident;
            });
            // A part is listed again only when marked Dans_Assemblage 1 and no listed part has its
            // Ident; clearing the mark first keeps a repeated component from being listed twice.
            if (c.Dans_Assemblage == 1 && !standalone_twin) {
                c.Dans_Assemblage = 0;
                lib.Liste_LIB_TOOL.push_back(tool.Cutter);
            }
        }
        for (const std::int16_t k : tool.Composants) {
            if (k < 1 || k >= static_cast<int>(lib.Holders.size())) continue;
            Holder& h = lib.Holders[static_cast<std::size_t>(k)];
            const bool standalone_twin = std::any_of(lib.Liste_LIB_CMP.begin(), lib.Liste_LIB_CMP.end(), [&](auto i) {
                return i >= 1 && i < static_cast<int>(lib.Holders.size()) &&
                       lib.Holders[static_cast<std::size_t>(i)].Ident == h.Ident;
            });
            if (h.Dans_Assemblage == 1 && !standalone_twin) {
                h.Dans_Assemblage = 0;
                lib.Liste_LIB_CMP.push_back(k);
            }
        }
    } catch (const std::exception& e) {
        // Any std::exception is shown in an error box and gives false, possibly after some parts
        // were already returned.
        show_error_box(ctx, ProcedureKind::Subroutine, "Liberer_Un_Assemblage", "Assemblage", 0, e.what());
        return false;
    }
    return true;
}

}  // namespace kestrel
