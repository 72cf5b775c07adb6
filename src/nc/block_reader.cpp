// The NC block reader.
//
// Speed: the reader looks up some twenty addresses and keywords per line. Instead of searching the
// line once per letter, Lire_Bloc makes one pass that records the first position of each character
// from " " to "_" (Texte_Indexe); a lookup is then one table read, and a search for a keyword starts
// at the first occurrence of its first character. The results are those of plain searches of the
// whole line, comments included. Numbers are read in place with parse_number, which stops at the end
// of the number, so no word is cut out or copied; the only per-line allocations are for "$" lines
// (evaluator, log) and a feed word that differs from the previous one and does not fit the
// short-string buffer.

#include "nc/block_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

#include <fmt/format.h>

#include "base/catalogue.h"
#include "base/context.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "base/user_settings.h"
#include "geometry/rounding.h"
#include "nc/evaluator.h"

namespace kestrel {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// ---------------------------------------------------------------------------------------------
// Characters and numbers
// ---------------------------------------------------------------------------------------------

constexpr unsigned char kChiffreOuPoint = 1;  // a digit or "."
constexpr unsigned char kSuiteNombre = 2;     // may follow a digit without a space being inserted
constexpr unsigned char kFinLigne = 4;        // carriage return, line feed

constexpr std::array<unsigned char, 256> classes_caracteres() {
    std::array<unsigned char, 256> t{};
    for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = kChiffreOuPoint | kSuiteNombre;
    t['.'] = kChiffreOuPoint | kSuiteNombre;
    // A tab becomes a space first, so it continues a number as a space does.
    for (const char c : {'=', ',', ' ', '\t', '[', ']', ')'}) t[static_cast<unsigned char>(c)] = kSuiteNombre;
    t['\r'] = kFinLigne;
    t['\n'] = kFinLigne;
    return t;
}
constexpr std::array<unsigned char, 256> kClasses = classes_caracteres();

// Each byte as the normalised text holds it: tab as a space, ASCII letters in upper case.
constexpr std::array<char, 256> caracteres_normalises() {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    t['\t'] = ' ';
    return t;
}
constexpr std::array<char, 256> kNormalises = caracteres_normalises();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim_left_blanks(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

// The word that starts at `s` (leading blanks already dropped) is a number when the number fills
// it up to the first space or the end. Returns the number's length, 0 when the word is not one.
std::size_t numeric_word_length(std::string_view s) {
    const std::size_t n = number_length(s);
    if (n == 0 || (n < s.size() && s[n] != ' ')) return 0;
    return n;
}

// Integer conversions of the dialect round half to even. A value that does not fit gives nothing.
template <typename Entier>
std::optional<Entier> rounded_integer(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    const double r = round_half_even(v);
    // -min is 2^(bits-1), exact in a double, and one past max.
    const double borne = -static_cast<double>(std::numeric_limits<Entier>::min());
    if (r < -borne || r >= borne) return std::nullopt;
    return static_cast<Entier>(r);
}

// The value of the word after an address, `reste` being the text that follows the address.
[[gnu::always_inline]] inline double value_after(const NcVariables& variables, std::string_view reste) {
    reste = trim_left_blanks(reste);
    double v = 0.0;
    if (!reste.empty() && reste.front() == '#') {
        const auto n = rounded_integer<int>(parse_number(reste.substr(1)));
        if (n && *n >= 0 && *n < kHashVariableCount) v = variables.hash[static_cast<std::size_t>(*n)];
    } else {
        v = parse_number(reste);
    }
    return std::isfinite(v) ? v : 0.0;
}

// ---------------------------------------------------------------------------------------------
// The indexed line
// ---------------------------------------------------------------------------------------------

// A block text with the first position of each character from " " to "_" (digits, upper-case
// letters, the signs of the dialect). premier(c, depuis) is the first occurrence at or after
// `from`, exactly as texte.find(c, depuis); other characters, and lines too long for 16-bit
// positions, are searched in the text.
class IndexedText {
public:
    explicit IndexedText(std::string_view text) : text_(text) {
        premiers_.fill(kAbsent);
        indexe_ = text.size() < kAbsent;
        if (!indexe_) return;
        // Walk backwards so that the last write of a character is its first occurrence.
        const auto* s = reinterpret_cast<const unsigned char*>(text.data());
        for (std::size_t i = text.size(); i-- > 0;) {
            const unsigned k = s[i] - kFirstIndexed;
            if (k < kIndexCount) premiers_[k] = static_cast<std::uint16_t>(i);
        }
    }

    std::string_view text() const { return text_; }

    [[gnu::always_inline]] std::size_t first(char c, std::size_t from = 0) const {
        const unsigned k = static_cast<unsigned char>(c) - kFirstIndexed;
        if (indexe_ && k < kIndexCount) {
            const std::uint16_t p = premiers_[k];
            if (p == kAbsent) return npos;
            if (p >= from) return p;
        }
        return text_.find(c, from);
    }

    [[gnu::always_inline]] std::size_t find(std::string_view motif, std::size_t from = 0) const {
        if (motif.empty()) return from <= text_.size() ? from : npos;
        const std::size_t p = first(motif.front(), from);
        if (p == npos || motif.size() == 1) return p;
        return text_.find(motif, p);
    }

    bool contains(std::string_view motif, std::size_t from = 0) const { return find(motif, from) != npos; }

private:
    static constexpr unsigned kFirstIndexed = 0x20;
    static constexpr unsigned kIndexCount = 64;
    static constexpr std::uint16_t kAbsent = 0xFFFF;
    std::string_view text_;
    std::array<std::uint16_t, kIndexCount> premiers_;
    bool indexe_ = false;
};

bool starts_with(std::string_view s, std::string_view prefixe) {
    return !prefixe.empty() && !s.empty() && s.front() == prefixe.front() && s.substr(0, prefixe.size()) == prefixe;
}

// ---------------------------------------------------------------------------------------------
// G codes
// ---------------------------------------------------------------------------------------------

void set_unit(BlockReader& reader, bool pouces) {
    reader.program_unit = pouces ? "IN" : "MM";
    reader.Facteur_Unite = pouces ? 25.4 : 1.0;
}

// Applies one G code to the modal state; codes outside the table are ignored.
void appliquer_code_g(const NcEnvironment& env, BlockReader& reader, int code, int& classe) {
    Etat_Modal& e = reader.modal;
    WordPresence& p = reader.block.present;
    switch (code) {
        case gcode::kRapid:
        case gcode::kLinear:
        case gcode::kArcClockwise:
        case gcode::kArcCounterClockwise:
        case gcode::kArcThroughPoint:
            e.motion_code = static_cast<std::int16_t>(code);
            p.motion_g = true;
            break;
        case gcode::kProbe:  // measuring move, relative to the start of this block
            e.motion_code = gcode::kProbe;
            e.incremental = false;
            e.relative_this_block = true;
            p.motion_g = true;
            break;
        case gcode::kPlaneXY:
        case gcode::kPlaneZX:
        case gcode::kPlaneYZ:  // plane, reversed when negative
        case -gcode::kPlaneXY:
        case -gcode::kPlaneZX:
        case -gcode::kPlaneYZ:
            e.plane = static_cast<std::int16_t>(code);
            classe = COULEUR_PLAN;
            break;
        case 40:
        case 41:
        case 42:
        case 43:  // compensation, recorded only
            e.compensation_code = static_cast<std::int16_t>(code);
            break;
        case gcode::kMachineValues:  // move in machine values
            e.motion_code = gcode::kMachineValues;
            e.incremental = false;
            e.machine_coordinates = true;
            p.motion_g = true;
            break;
        case gcode::kOriginG53:
        case gcode::kOriginG54:
        case gcode::kOriginG59:  // origin
            e.origin_code = static_cast<std::int16_t>(code);
            e.incremental = false;
            break;
        case gcode::kInch:
            e.units_code = gcode::kInch;
            set_unit(reader, true);
            break;
        case gcode::kMillimetre:
            e.units_code = gcode::kMillimetre;
            set_unit(reader, false);
            break;
        case gcode::kWorkingUnit:  // the working unit of the settings
            e.units_code = gcode::kWorkingUnit;
            set_unit(reader, env.inch_unit);
            break;
        case gcode::kToTheStops:  // move to the stops; incremental until G90
            e.motion_code = gcode::kToTheStops;
            e.incremental = true;
            e.relative_this_block = false;
            p.motion_g = true;
            break;
        case gcode::kCallSubprogram:
        case gcode::kConditionalJump:
            e.subprogram_code = static_cast<std::int16_t>(code);
            p.motion_g = false;
            break;
        case gcode::kAbsolute:
            e.incremental = false;
            e.positioning_display = gcode::kAbsolute;
            break;
        case gcode::kIncremental:
            e.incremental = true;
            e.positioning_display = gcode::kIncremental;
            break;
        case gcode::kRtcpOn:
        case gcode::kRtcpOff: e.rtcp_request = static_cast<std::int16_t>(code); break;
        case gcode::kTravelTestsOff:
        case gcode::kTravelTestsOn: e.overtravel_request = static_cast<std::int16_t>(code); break;
        default: break;
    }
}

// Every G word of the line, left to right: the value after each "G" (rounded half to even), then
// on from the first space after that "G".
void balayer_codes_g(const NcEnvironment& env, BlockReader& reader, const IndexedText& t, int& classe) {
    const std::string_view text = t.text();
    std::size_t p = t.first('G');
    while (p != npos) {
        reader.block.present.G = true;
        const double v = value_after(env.variables, text.substr(p + 1));
        if (const auto code = rounded_integer<int>(v)) appliquer_code_g(env, reader, *code, classe);
        const std::size_t espace = text.find(' ', p);
        if (espace == npos) break;
        p = t.first('G', espace + 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Variables and point lists
// ---------------------------------------------------------------------------------------------

// "P3 X+2.5": the mean of X over list 3, plus 2.5. The offset is the number after the first "+"
// (else after the first "-", negated) from the second character of the axis part on; when an "E"
// stands before that sign, the whole text after the letter is read as one number instead. An empty
// list, a list number outside 0..100 or another letter gives 0.
double moyenne_points(const BlockReader& reader, std::string_view expression) {
    static constexpr std::string_view kAxes = "XYZABCUVW";
    const std::string_view apres_p = after_first(expression, 'P');
    const auto n = rounded_integer<int>(parse_number(apres_p));
    if (!n || *n < 0 || *n >= kPointListCount) return 0.0;
    const std::size_t espace = apres_p.find(' ');
    if (espace == npos) return 0.0;
    const std::string_view axis = trim_left_blanks(apres_p.substr(espace + 1));
    if (axis.empty()) return 0.0;
    const std::size_t indice = kAxes.find(axis.front());
    if (indice == npos) return 0.0;
    const Liste_Points& liste = reader.point_lists[static_cast<std::size_t>(*n)];
    if (liste.count == 0) return 0.0;
    const double moyenne = liste.sums[indice] / static_cast<double>(liste.count);

    const std::string_view reste = axis.substr(1);
    std::size_t signe = reste.find('+');
    const bool negatif = signe == npos;
    if (negatif) signe = reste.find('-');
    if (signe == npos) return moyenne;
    const char before = signe > 0 ? reste[signe - 1] : axis.front();
    if (before == 'E') return moyenne + parse_number(reste);
    const double decalage = parse_number(reste.substr(signe + 1));
    return moyenne + (negatif ? -decalage : decalage);
}

void record_point(Liste_Points& liste, const Position_Programme& p, const Position_Auxiliaire& a) {
    if (liste.points.size() < kMaxPointsPerList) liste.points.push_back({p, a});
    ++liste.count;
    const double values[9] = {p.X, p.Y, p.Z, p.A, p.B, p.C, a.U, a.V, a.W};
    for (std::size_t i = 0; i < 9; ++i) liste.sums[i] += values[i];
}

// The number after position `p` (the index just past the letter) as a variable or list index.
double number_after(std::string_view text, std::size_t p) {
    return parse_number(text.substr(std::min(p, text.size())));
}

// A variable or list number outside its range: the line assigns nothing, and says so.
void report_out_of_range(const NcEnvironment& env, std::string_view quoi, double number, std::string_view limites) {
    const std::string text = Format_Catalogue(env.ctx, 8310, quoi, format_general(number, 15), limites);
    Ecrire_Journal(env.ctx, text, LogKind::Warning);
}

// ---------------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------------

// Colour classes are plain ints while a line is read (kSansClasse for none), and become a
// BlockColour when it is done.
constexpr int kSansClasse = -1;

// The class of a line whose colour rules chose none but which holds an M word.
LineColourClass classe_code_m(std::int16_t m) {
    switch (m) {
        case 0: return COULEUR_M00;
        case 2: return COULEUR_M02;
        case 6: return COULEUR_M06;
        case 20: return COULEUR_M20;
        case 21: return COULEUR_M21;
        case 30: return COULEUR_M30;
        default: return COULEUR_AUTRES;
    }
}

int motion_class(std::int16_t code) {
    switch (code) {
        case gcode::kRapid: return COULEUR_G00;
        case gcode::kLinear: return COULEUR_G01;
        case gcode::kArcClockwise: return COULEUR_G02;
        case gcode::kArcCounterClockwise: return COULEUR_G03;
        case gcode::kArcThroughPoint: return COULEUR_G23;
        default: return kSansClasse;
    }
}

[[gnu::always_inline]] inline BlockColour colour(const NcEnvironment& env, int classe) {
    if (classe < 0) return {};
    const auto c = static_cast<LineColourClass>(classe);
    return {c, class_colour(env.machine_settings, c)};
}

// A dialect code as it is compared with the upper-case block text; an empty code takes the
// default. `tampon` holds the upper-case copy when one is needed.
std::string_view code_dialecte(const std::string& code, std::string_view defaut, std::string& tampon) {
    if (code.empty()) return defaut;
    if (std::none_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return code;
    tampon = to_upper_ascii(code);
    return tampon;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Normalisation
// ---------------------------------------------------------------------------------------------

void Normaliser_Bloc(std::string_view line, std::string& block) {
    // The line may be a view of the buffer itself, which the resize below would move.
    if (!block.empty() && line.data() >= block.data() && line.data() <= block.data() + block.size()) {
        const std::string copie(line);
        Normaliser_Bloc(copie, block);
        return;
    }
    // One pass: line breaks dropped, tabs made spaces, a space inserted after a digit or point
    // that the next character does not continue, letters made upper case. The first "G0" of the
    // text (an upper-case G as written) is remembered for the zero to insert after it.
    block.resize(2 * line.size() + 1);
    char* out = block.data();
    std::size_t o = 0;
    bool apres_nombre = false;
    bool apres_g = false;
    std::size_t apres_g0 = npos;
    for (const char brut : line) {
        const auto c = static_cast<unsigned char>(brut);
        const unsigned char classe = kClasses[c];
        if (classe & kFinLigne) continue;
        // The space after a number is written always and kept only when needed (no branch to
        // mispredict on every digit).
        out[o] = ' ';
        o += apres_nombre && !(classe & kSuiteNombre);
        if (apres_g && c == '0' && apres_g0 == npos) apres_g0 = o + 1;
        apres_g = c == 'G';
        apres_nombre = classe & kChiffreOuPoint;
        out[o++] = kNormalises[c];
    }
    // Trailing blanks go (with them the space a final number got).
    while (o > 0 && out[o - 1] == ' ') --o;
    block.resize(o);
    // G0 not followed by a digit becomes G00.
    if (apres_g0 != npos && (apres_g0 >= block.size() || !is_digit(block[apres_g0]))) block.insert(apres_g0, 1, '0');
}

std::string Normaliser_Bloc(std::string_view line) {
    std::string block;
    Normaliser_Bloc(line, block);
    return block;
}

// ---------------------------------------------------------------------------------------------
// Words
// ---------------------------------------------------------------------------------------------

double Valeur_Mot(const NcVariables& variables, std::string_view text, std::string_view adresse) {
    if (adresse.empty()) return 0.0;
    const std::size_t p = text.find(adresse);
    if (p == npos) return 0.0;
    return value_after(variables, text.substr(p + adresse.size()));
}

void refresh_machine_names(const NcEnvironment& env, BlockReader& reader, const Position_Programme& position,
                           const Position_Auxiliaire& aux) {
    const Etat_Modal& e = reader.modal;
    const Bloc_ISO& b = reader.block;
    Definir_Nom(env.ctx, env.variables, "X", position.X);
    Definir_Nom(env.ctx, env.variables, "Y", position.Y);
    Definir_Nom(env.ctx, env.variables, "Z", position.Z);
    Definir_Nom(env.ctx, env.variables, "A", position.A);
    Definir_Nom(env.ctx, env.variables, "B", position.B);
    Definir_Nom(env.ctx, env.variables, "C", position.C);
    Definir_Nom(env.ctx, env.variables, "U", aux.U);
    Definir_Nom(env.ctx, env.variables, "V", aux.V);
    Definir_Nom(env.ctx, env.variables, "W", aux.W);

    // Machine axis values by the name of the axis; magazine axes have no program address.
    const Definition_Machine& m = env.machine;
    const int dernier_axe = std::min<int>(m.NB_axe, static_cast<int>(m.Elements.size()) - 1);
    for (const char* letter : {"X", "Y", "Z", "A", "B", "C", "U", "V", "W"}) {
        for (int i = 1; i <= dernier_axe; ++i) {
            const Element_Machine& el = m.Elements[static_cast<std::size_t>(i)];
            if (el.Type_axe == kAxisAuxMagazine || el.Nom != letter) continue;
            Definir_Nom(env.ctx, env.variables, std::string(letter) + "M", el.Valeur);
            break;
        }
    }

    Definir_Nom(env.ctx, env.variables, "TCUR", e.tool_current);
    Definir_Nom(env.ctx, env.variables, "TCHANGE", e.tool_next);
    Definir_Nom(env.ctx, env.variables, "F", parse_number(b.F));
    Definir_Nom(env.ctx, env.variables, "S", b.S);
    Definir_Nom(env.ctx, env.variables, "I", reader.last_ijk.X);
    Definir_Nom(env.ctx, env.variables, "J", reader.last_ijk.Y);
    Definir_Nom(env.ctx, env.variables, "K", reader.last_ijk.Z);
    Definir_Nom(env.ctx, env.variables, "CX", reader.clicked_point.X);
    Definir_Nom(env.ctx, env.variables, "CY", reader.clicked_point.Y);
    Definir_Nom(env.ctx, env.variables, "CZ", reader.clicked_point.Z);
    Definir_Nom(env.ctx, env.variables, "TOOLI", reader.Axe_Outil.X);
    Definir_Nom(env.ctx, env.variables, "TOOLJ", reader.Axe_Outil.Y);
    Definir_Nom(env.ctx, env.variables, "TOOLK", reader.Axe_Outil.Z);

    if (m.PositionMagasin != 0) {
        // A tool number without a place reads as the magazine origin.
        auto place = [&](int tool) {
            Vecteur3D p = m.Magasin.Origine;
            if (tool >= 0 && static_cast<std::size_t>(tool) < m.Emplacements_Magasin.size())
                p = p + m.Emplacements_Magasin[static_cast<std::size_t>(tool)];
            return p;
        };
        const Vecteur3D current = place(e.tool_current);
        const Vecteur3D suivant = place(e.tool_next);
        Definir_Nom(env.ctx, env.variables, "TOX", current.X);
        Definir_Nom(env.ctx, env.variables, "TOY", current.Y);
        Definir_Nom(env.ctx, env.variables, "TOZ", current.Z);
        Definir_Nom(env.ctx, env.variables, "TNX", suivant.X);
        Definir_Nom(env.ctx, env.variables, "TNY", suivant.Y);
        Definir_Nom(env.ctx, env.variables, "TNZ", suivant.Z);
    }
}

// ---------------------------------------------------------------------------------------------
// Reading a block
// ---------------------------------------------------------------------------------------------

BlockColour Lire_Bloc(const NcEnvironment& env, BlockReader& reader, std::string_view text,
                      const Position_Programme& position, const Position_Auxiliaire& aux) {
    Bloc_ISO& b = reader.block;
    Etat_Modal& e = reader.modal;
    WordPresence& presents = b.present;

    // 1. The words of the previous line go; N F S T H R stay.
    b.position = {};
    b.auxiliary = {};
    b.ijk = {};
    b.M = kNoMCode;
    b.Indice_Variable = 0;
    b.assignment_kind = AssignmentKind::None;
    presents = {};
    e.relative_this_block = false;

    const IndexedText t(text);
    const Reglages_CodeIso& dialecte = env.machine_settings.CodeIso;
    int classe = kSansClasse;

    // 2. A program-number line applies its G words only.
    std::string tampon;
    if (t.contains(code_dialecte(dialecte.Code_NumProg, "%", tampon))) {
        balayer_codes_g(env, reader, t, classe);
        return colour(env, classe >= 0 ? classe : COULEUR_NUM_PROG);
    }

    // 3. Block number: an N in the first two places ("/N10" skips the block-delete mark); the body
    // is what follows its word.
    std::string_view corps;
    if (const std::size_t pn = t.first('N'); pn <= 1) {
        const std::size_t start = text.size() - trim_left_blanks(text.substr(pn + 1)).size();
        const std::size_t espace = text.find(' ', start);
        const auto n = rounded_integer<std::int32_t>(parse_number(text.substr(start, espace - start)));
        b.N = n.value_or(0);
        presents.N = true;
        if (espace != npos) corps = trim_left_blanks(text.substr(espace + 1));
    }

    // 4. Comment lines. Comments inside other lines stay: their letters are found as words.
    const std::string_view comment = code_dialecte(dialecte.Code_Commentaire_Debut, "(", tampon);
    if (starts_with(text, "(") || starts_with(corps, "(") || starts_with(text, comment) ||
        starts_with(corps, comment) || t.contains("MSG(") || starts_with(corps, ";"))
        return colour(env, COULEUR_COMMENTAIRE);

    // 5. "$P": record the current position in the list named after the last "P".
    if (t.contains("$P")) {
        const double number = number_after(text, text.rfind('P') + 1);
        const auto n = rounded_integer<int>(number);
        if (n && *n >= 0 && *n < kPointListCount)
            record_point(reader.point_lists[static_cast<std::size_t>(*n)], position, aux);
        else
            report_out_of_range(env, "$P", number, "0..100");
        return colour(env, COULEUR_VARIABLE_POINT);
    }

    // 6. "$#": #n = the expression after the last "=", or a point average.
    if (t.contains("$#")) {
        const double number = number_after(text, text.rfind('#') + 1);
        const auto n = rounded_integer<int>(number);
        if (!n || *n < 0 || *n >= kHashVariableCount) {
            report_out_of_range(env, MyLoadResString(env.ctx, 1680), number, "#0..#100");
            return colour(env, COULEUR_AFFECTATION_VARIABLE);
        }
        const std::string_view expression = after_last(text, '=');
        double value = 0.0;
        if (expression.find('P') != npos) {
            value = moyenne_points(reader, expression);
        } else {
            refresh_machine_names(env, reader, position, aux);
            value = Evaluer_Expression(env.ctx, env.variables, expression);
        }
        assign_hash(env.variables, *n, value);
        Ecrire_Journal(env.ctx, fmt::format("{}{}={}", MyLoadResString(env.ctx, 1680), *n, format_general(value, 15)),
                       LogKind::Normal);
        b.Indice_Variable = static_cast<std::int16_t>(*n);
        b.assignment_kind = AssignmentKind::Hash;
        return colour(env, COULEUR_AFFECTATION_VARIABLE);
    }

    // 7. "$L": Ln = the expression after the last "=", n after the first "L".
    if (t.contains("$L")) {
        const double number = number_after(text, t.first('L') + 1);
        const auto n = rounded_integer<int>(number);
        if (!n || *n < 0 || *n >= kLVariableCount) {
            report_out_of_range(env, MyLoadResString(env.ctx, 1681), number, "L0..L1124");
            return colour(env, COULEUR_AFFECTATION_VARIABLE_L);
        }
        refresh_machine_names(env, reader, position, aux);
        const double value = Evaluer_Expression(env.ctx, env.variables, after_last(text, '='));
        assign_l(env.variables, *n, value);
        Ecrire_Journal(env.ctx, fmt::format("{}{}={}", MyLoadResString(env.ctx, 1681), *n, format_general(value, 15)),
                       LogKind::Normal);
        b.Indice_Variable = static_cast<std::int16_t>(-*n);
        b.assignment_kind = AssignmentKind::L;
        return colour(env, COULEUR_AFFECTATION_VARIABLE_L);
    }

    // 8. T: the digits before the point give the tool, those after it the next tool (T5.12: 5 and
    // 12; T5.05: 5 and 5; T7: 7 and 0). A word that does not fit 16 bits is ignored.
    if (const std::size_t pt = t.first('T'); pt != npos) {
        const std::string_view reste = trim_left_blanks(text.substr(pt + 1));
        if (const std::size_t n = numeric_word_length(reste)) {
            const std::string_view mot = reste.substr(0, n);
            const std::size_t point = mot.find('.');
            const double integer = std::trunc(parse_number(mot.substr(0, point)));
            long long suivant = 0;
            bool trop_grand = false;
            if (point != npos)
                for (std::size_t i = point + 1; i < mot.size() && is_digit(mot[i]) && !trop_grand; ++i) {
                    suivant = suivant * 10 + (mot[i] - '0');
                    trop_grand = suivant > std::numeric_limits<std::int16_t>::max();
                }
            const auto tool = rounded_integer<std::int16_t>(integer);
            if (tool && !trop_grand) {
                b.T = *tool;
                e.tool_current = *tool;
                e.tool_next = static_cast<std::int16_t>(suivant);
                presents.T = true;
            }
        }
    }

    // 9. F, kept as the text of its number; S, rounded.
    if (const std::size_t pf = t.first('F'); pf != npos) {
        const std::string_view reste = trim_left_blanks(text.substr(pf + 1));
        if (const std::size_t n = numeric_word_length(reste)) {
            const std::string_view mot = reste.substr(0, n);
            if (mot != reader.f_word_cache || b.F != reader.f_text_cache) {
                b.F = format_general(parse_number(mot), 15);
                reader.f_word_cache.assign(mot);
                reader.f_text_cache = b.F;
            }
            presents.F = true;
        }
    }
    if (const std::size_t ps = t.first('S'); ps != npos) {
        const std::string_view reste = trim_left_blanks(text.substr(ps + 1));
        if (const std::size_t n = numeric_word_length(reste)) {
            if (const auto s = rounded_integer<std::int32_t>(parse_number(reste.substr(0, n)))) {
                b.S = *s;
                presents.S = true;
            }
        }
    }

    // 10. M: when the first M word is a number, M is the integer after the last "M".
    bool mots_lus = true;
    if (const std::size_t pm = t.first('M'); pm != npos && numeric_word_length(trim_left_blanks(text.substr(pm + 1)))) {
        if (const auto m = rounded_integer<std::int16_t>(parse_number(text.substr(text.rfind('M') + 1)))) {
            b.M = *m == 66 ? std::int16_t{6} : *m;
            presents.M = true;
            if (b.M == 91) {
                e.machine_coordinates = true;
                e.motion_code = gcode::kMachineValues;
                classe = COULEUR_G52;
            } else if (b.M == 128 || b.M == 129) {
                // RTCP on or off: the G and axis words of the line are not read.
                e.rtcp_request = b.M == 128 ? gcode::kRtcpOn : gcode::kRtcpOff;
                classe = b.M == 128 ? COULEUR_RTCP_ON : COULEUR_RTCP_OFF;
                mots_lus = false;
            }
        }
    }

    if (mots_lus) {
        // 11. G words.
        balayer_codes_g(env, reader, t, classe);

        // 12. "CIP": three-point arc; its letters are not addresses, so reading goes on after it.
        std::size_t start = 0;
        if (const std::size_t pc = t.find("CIP"); pc != npos) {
            e.motion_code = gcode::kArcThroughPoint;
            presents.motion_g = true;
            start = pc + 3;
        }

        // 13. "TRAORI" / "TRAFOOF": RTCP on / off, no address word read.
        if (t.contains("TRAORI", start)) {
            e.rtcp_request = gcode::kRtcpOn;
            classe = COULEUR_RTCP_ON;
        } else if (t.contains("TRAFOOF", start)) {
            e.rtcp_request = gcode::kRtcpOff;
            classe = COULEUR_RTCP_OFF;
        } else {
            // 14. Address words, each at its first occurrence.
            const NcVariables& vars = env.variables;
            // Reads the word of `adresse` into `value` when the address is there.
            auto mot = [&](std::string_view adresse, bool& present, auto& value) {
                const std::size_t p = t.find(adresse, start);
                if (p == npos) return false;
                present = true;
                presents.axis_word = true;
                const double v = value_after(vars, text.substr(p + adresse.size()));
                // A value beyond the 32-bit range of A B C U V W overflows and reads 0.
                if constexpr (std::is_same_v<std::remove_reference_t<decltype(value)>, float>)
                    value = std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v) : 0.0f;
                else
                    value = v;
                return true;
            };

            if (const std::size_t ph = t.first('H', start); ph != npos) {
                b.H = rounded_integer<std::int16_t>(value_after(vars, text.substr(ph + 1))).value_or(0);
                presents.H = true;
            }
            mot("X", presents.X, b.position.X);
            mot("Y", presents.Y, b.position.Y);
            mot("Z", presents.Z, b.position.Z);
            if (!t.contains("$C", start)) mot("C", presents.C, b.position.C);
            mot("B", presents.B, b.position.B);
            mot("A", presents.A, b.position.A);
            if (presents.A || presents.B || presents.C) reader.rotary_axis_programmed = true;

            // I J K: "I1=" (intermediate point) and "I=AC(" (absolute centre), the latter winning
            // when both are there; the plain letter only when neither keyword is.
            struct Centre {
                std::string_view point, absolu, letter;
                double Vecteur3D::*champ;
                bool WordPresence::*present;
            };
            static constexpr Centre kCentres[] = {
                {"I1=", "I=AC(", "I", &Vecteur3D::X, &WordPresence::I},
                {"J1=", "J=AC(", "J", &Vecteur3D::Y, &WordPresence::J},
                {"K1=", "K=AC(", "K", &Vecteur3D::Z, &WordPresence::K},
            };
            for (const Centre& c : kCentres) {
                bool& present = presents.*(c.present);
                double& champ = b.ijk.*(c.champ);
                const bool point = mot(c.point, present, champ);
                const bool absolu = mot(c.absolu, present, champ);
                if (!point && !absolu) mot(c.letter, present, champ);
                if (present) reader.last_ijk.*(c.champ) = champ;
            }

            mot("R", presents.R, b.R);
            mot("U", presents.U, b.auxiliary.U);
            mot("V", presents.V, b.auxiliary.V);
            mot("W", presents.W, b.auxiliary.W);
        }
    }

    // 15. Colour, each rule overriding the previous ones.
    if (e.positioning_display == gcode::kAbsolute || e.positioning_display == gcode::kIncremental) {
        classe = e.positioning_display == gcode::kAbsolute ? COULEUR_G90 : COULEUR_G91;
        e.positioning_display = 0;
    }
    if (presents.motion_g) {
        switch (e.motion_code) {
            case gcode::kProbe: classe = COULEUR_CYCLE_MESURE; break;
            case gcode::kMachineValues:
                classe = COULEUR_G52;
                e.machine_coordinates = true;
                break;
            case gcode::kToTheStops: classe = COULEUR_G74; break;
            default:
                if (const int c = motion_class(e.motion_code); c >= 0) classe = c;
                break;
        }
    }
    if (presents.G) {
        if (e.subprogram_code == gcode::kCallSubprogram) return colour(env, COULEUR_G77);
        if (e.subprogram_code == gcode::kConditionalJump) return colour(env, COULEUR_G79);
        if (e.origin_code == gcode::kOriginG53 || e.origin_code == gcode::kOriginG59) return colour(env, COULEUR_G59);
        if (e.origin_code == gcode::kOriginG54) return colour(env, COULEUR_G54);
        if (e.rtcp_request == gcode::kRtcpOn) return colour(env, COULEUR_RTCP_ON);
        if (e.rtcp_request == gcode::kRtcpOff) return colour(env, COULEUR_RTCP_OFF);
    }
    if (!presents.G && !presents.motion_g && presents.axis_word) {
        // Bare coordinates repeat the modal motion.
        if (const int c = motion_class(e.motion_code); c >= 0) {
            classe = c;
            presents.motion_g = true;
        }
    }
    // A line the rules leave without a colour but with an M word takes the colour of its M code.
    if (classe < 0 && presents.M) classe = classe_code_m(b.M);
    return colour(env, classe);
}

}  // namespace kestrel
