// The NC expression evaluator, the G79 condition evaluator and the sequence evaluator of
// operator-free conditions.
//
// Both readers recurse only into parenthesised groups (and function arguments), never along a run
// of operators, so their depth is the nesting depth of the text; it is capped at
// kMaxExpressionDepth. Operator runs are read in a loop, so a long "1+1+1+..." line is read
// in linear time.

#include "nc/evaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/context.h"
#include "nc/variables.h"
#include "base/catalogue.h"
#include "base/error.h"
#include "base/error_box.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "geometry/rounding.h"
#include "base/text.h"
#include "geometry/vecteur3d.h"

namespace kestrel {
namespace {

// Offending text quoted in a box is cut to this many bytes (then "..."), so that a hostile 1 MB
// line gives a readable box.
constexpr std::size_t kExtraitMaxi = 80;

std::string extrait(std::string_view texte) {
    if (texte.size() <= kExtraitMaxi) return std::string(texte);
    // Cut on a UTF-8 character boundary: never before a continuation byte.
    std::size_t n = kExtraitMaxi;
    while (n > 0 && (static_cast<unsigned char>(texte[n]) & 0xC0) == 0x80) --n;
    return std::string(texte.substr(0, n)) + "...";
}

void signaler(Context& ctx, std::string texte) {
    MessageBoxRequest box;
    box.title = MyLoadResString(ctx, 8320);  // the title of the evaluator's boxes
    box.text = std::move(texte);
    box.icon = MessageIcon::Warning;
    box.buttons = MessageButtons::Ok;
    ctx.ui().message(box);
}

std::string texte_profondeur(const Context& ctx) { return Format_Catalogue(ctx, 8321, kMaxExpressionDepth); }

// One evaluation shows at most this many boxes, then one saying the others are not shown: a line
// of a thousand unknown names must not need a thousand clicks.
constexpr int kMessagesMaxi = 10;

bool est_chiffre(char c) { return c >= '0' && c <= '9'; }
bool est_lettre(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ---------------------------------------------------------------------------------------------
// Expression evaluator
// ---------------------------------------------------------------------------------------------

// Thrown when the nesting limit is passed: the whole expression is abandoned and reads 0.
struct ProfondeurDepassee {};

// Integer division and remainder of the NC dialect: both operands rounded half to even first.
// A right operand that rounds to 0 gives 0, as "/" by 0 does. Everything stays in doubles, so
// huge, infinite or NaN operands need no integer conversion (NaN and infinities give NaN).
double division_entiere(double a, double b) {
    const double ia = round_half_even(a);
    const double ib = round_half_even(b);
    if (ib == 0.0) return 0.0;
    // Truncated towards zero; fmod is exact, so the quotient of the exact multiple is exact too.
    return (ia - std::fmod(ia, ib)) / ib;
}

double reste_entier(double a, double b) {
    const double ia = round_half_even(a);
    const double ib = round_half_even(b);
    if (ib == 0.0) return 0.0;
    return std::fmod(ia, ib) + 0.0;  // + 0.0: a remainder of -0 reads 0
}

class LecteurExpression {
public:
    LecteurExpression(Context& ctx, NcVariables& variables, std::string texte)
        : ctx_(ctx), variables_(variables), t_(std::move(texte)) {}

    double lire() {
        double v = 0.0;
        try {
            v = expression(0);
        } catch (const ProfondeurDepassee&) {
            return 0.0;
        }
        if (pos_ < t_.size())
            message(Format_Catalogue(ctx_, 8322, extrait(std::string_view(t_).substr(pos_))));
        return v;
    }

private:
    char courant() const { return pos_ < t_.size() ? t_[pos_] : '\0'; }

    // Expression: a leading sign means a first term of 0; then terms joined by "+" and "-".
    double expression(int profondeur) {
        double v = 0.0;
        if (courant() != '+' && courant() != '-') v = terme(profondeur);
        while (courant() == '+' || courant() == '-') {
            const char op = courant();
            ++pos_;
            const double d = terme(profondeur);
            v = op == '+' ? v + d : v - d;
        }
        return v;
    }

    // Term: operands joined by "*", "/", "\", "%", "^", left to right; an operand after one of
    // them may carry one sign of its own.
    double terme(int profondeur) {
        double v = operande(profondeur);
        for (;;) {
            const char op = courant();
            if (op != '*' && op != '/' && op != '\\' && op != '%' && op != '^') return v;
            ++pos_;
            bool negatif = false;
            if (courant() == '+') {
                ++pos_;
            } else if (courant() == '-') {
                negatif = true;
                ++pos_;
            }
            double d = operande(profondeur);
            if (negatif) d = -d;
            switch (op) {
                case '*': v *= d; break;
                case '/': v = d == 0.0 ? 0.0 : v / d; break;
                case '\\': v = division_entiere(v, d); break;
                case '%': v = reste_entier(v, d); break;
                default: v = std::pow(v, d); break;
            }
        }
    }

    // Operand: a group, a number, a name or a function call. Anything else reads 0 and is left
    // for the end-of-expression message.
    double operande(int profondeur) {
        const char c = courant();
        if (c == '(') {
            ++pos_;
            return groupe(profondeur);
        }
        if (est_chiffre(c) || c == '.') return nombre();
        if (est_lettre(c)) {
            const std::size_t debut = pos_;
            while (est_lettre(courant()) || est_chiffre(courant())) ++pos_;
            const std::string_view nom = std::string_view(t_).substr(debut, pos_ - debut);
            if (courant() == '(') {
                ++pos_;
                const double argument = groupe(profondeur);
                return fonction(nom, argument);
            }
            if (const Vars* item = variables_.Table_Noms.Item(nom)) return item->Valeur;
            message(Format_Catalogue(ctx_, 8323, extrait(nom)));
            return 0.0;
        }
        return 0.0;
    }

    // After "(": the inner expression, then its ")".
    double groupe(int profondeur) {
        if (profondeur >= kMaxExpressionDepth) {
            message(texte_profondeur(ctx_));
            throw ProfondeurDepassee{};
        }
        const double v = expression(profondeur + 1);
        attendre(')');
        return v;
    }

    // Digits, optionally "." and more digits (a number may start with ".").
    double nombre() {
        const std::size_t debut = pos_;
        while (est_chiffre(courant())) ++pos_;
        if (courant() == '.') {
            ++pos_;
            while (est_chiffre(courant())) ++pos_;
        }
        return parse_number(std::string_view(t_).substr(debut, pos_ - debut));
    }

    void attendre(char attendu) {
        if (courant() == attendu)
            ++pos_;
        else
            message(Format_Catalogue(ctx_, 8324, attendu));
    }

    // The functions, argument in radians, in all lower or all upper case only.
    double fonction(std::string_view nom, double x) {
        const auto est = [nom](std::string_view minuscules, std::string_view majuscules) {
            return nom == minuscules || nom == majuscules;
        };
        if (est("cos", "COS")) return std::cos(x);
        if (est("sin", "SIN")) return std::sin(x);
        if (est("tan", "TAN")) return std::tan(x);
        if (est("abs", "ABS")) return std::fabs(x);
        if (est("atan", "ATAN")) return std::atan(x);
        if (est("int", "INT")) return std::floor(x);
        if (est("acos", "ACOS") || est("asin", "ASIN")) {
            // Outside -1..1 the arc functions fail: the error box of the evaluator, operand 0.
            try {
                return est("acos", "ACOS") ? arc_cos(x) : arc_sin(x);
            } catch (const std::domain_error& e) {
                if (compter_message())
                    show_error_box(ctx_, ProcedureKind::Function, "Evaluer_Expression", "Evaluateur", 5, e.what());
                return 0.0;
            }
        }
        message(Format_Catalogue(ctx_, 8325, extrait(nom)));
        return 0.0;
    }

    // Whether the next box may be shown; past the limit, one last box says so.
    bool compter_message() {
        ++messages_;
        if (messages_ == kMessagesMaxi + 1) signaler(ctx_, MyLoadResString(ctx_, 8326));
        return messages_ <= kMessagesMaxi;
    }

    void message(std::string texte) {
        if (compter_message()) signaler(ctx_, std::move(texte));
    }

    Context& ctx_;
    NcVariables& variables_;
    std::string t_;
    std::size_t pos_ = 0;
    int messages_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Sequence evaluator
// ---------------------------------------------------------------------------------------------

// An L value written into the sequence text: a plain decimal number, never an exponent (the
// reader reads digits and points only). The reader keeps 32-bit floats, so the value is written
// at that precision with 9 significant digits, trailing zeros dropped; the text stays short
// whatever the value. NaN is written 0; an infinite value as a number too large for a float.
std::string texte_valeur_sequence(double valeur) {
    const float f = to_single(valeur);
    if (std::isnan(f) || f == 0.0f) return "0";
    if (std::isinf(f)) return std::string(f < 0 ? "-1" : "1") + std::string(39, '0');
    const int exposant = static_cast<int>(std::floor(std::log10(std::fabs(static_cast<double>(f)))));
    const int decimales = std::clamp(8 - exposant, 0, 60);
    std::string s = fmt::format("{:.{}f}", static_cast<double>(f), decimales);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

class LecteurSequence {
public:
    LecteurSequence(Context& ctx, NcVariables& variables, std::string_view texte)
        : ctx_(ctx), variables_(variables), src_(texte) {}

    float lire() { return niveau(0); }

private:
    // The next character of the text as the reader sees it: each "L" followed by digits replaced
    // by the value of that variable, spaces removed; '\0' at the end. The replacement is made as
    // the reader reaches it, so a long line of references never becomes a longer text in memory.
    char courant() {
        if (j_ < sub_.size()) return sub_[j_];
        while (i_ < src_.size()) {
            const char c = src_[i_];
            if (c == ' ') {
                ++i_;
                continue;
            }
            if (c == 'L' && i_ + 1 < src_.size() && est_chiffre(src_[i_ + 1])) {
                remplacer_l();
                return sub_[0];
            }
            return c;
        }
        return '\0';
    }

    void avancer() {
        if (j_ < sub_.size())
            ++j_;
        else if (i_ < src_.size())
            ++i_;
    }

    // "L" and all the digits after it (so L12 is L12, not L1 followed by 2). A number outside
    // L0..L1124 reads as 0.
    void remplacer_l() {
        ++i_;
        long numero = 0;
        bool hors_plage = false;
        while (i_ < src_.size() && est_chiffre(src_[i_])) {
            numero = numero * 10 + (src_[i_] - '0');
            if (numero >= kLVariableCount) {
                hors_plage = true;
                numero = kLVariableCount;  // keeps the accumulation bounded
            }
            ++i_;
        }
        j_ = 0;
        if (hors_plage) {
            sub_ = "0";
            return;
        }
        // Each variable is written once per reading: a line repeating a large value stays fast.
        auto [it, nouveau] = textes_l_.try_emplace(static_cast<int>(numero));
        if (nouveau) it->second = texte_valeur_sequence(variables_.L[static_cast<std::size_t>(numero)]);
        sub_ = it->second;
    }

    // One parenthesis level, up to its ")" or the end of the text. Each operator combines the
    // result before it with the value of everything after it on this level: the pairs (result,
    // operator) are kept and folded from the right at the end of the level.
    float niveau(int profondeur) {
        std::vector<std::pair<float, char>> en_attente;
        float r = 0.0f;
        while (!erreur_) {
            const char c = courant();
            if (c == '\0' || c == ')') break;
            if (est_chiffre(c) || c == '.') {
                r = nombre();
            } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') {
                avancer();
                en_attente.emplace_back(r, c);
                r = 0.0f;
            } else if (c == '(') {
                avancer();
                r = groupe(profondeur);
            } else if (c >= 'a' && c <= 'z') {
                r = fonction(profondeur, r);
            } else {
                erreur_ = true;
            }
        }
        // After an error the text read so far is evaluated as if the text ended there.
        for (auto it = en_attente.rbegin(); it != en_attente.rend(); ++it) r = combiner(it->first, it->second, r);
        return r;
    }

    // After "(": the inner level and its ")"; a group still open at the end of the text closes there.
    float groupe(int profondeur) {
        if (profondeur >= kMaxExpressionDepth) {
            signaler(ctx_, texte_profondeur(ctx_));
            erreur_ = true;
            return 0.0f;
        }
        const float v = niveau(profondeur + 1);
        if (!erreur_ && courant() == ')') avancer();
        return v;
    }

    // Digits and points (they may run across replaced L values), read by the leading-number rule.
    // Only the first kChiffresUtiles characters after the leading zeros can matter to a float:
    // beyond them an integer part is too large for a float anyway, and more decimals change
    // nothing. So a megabyte of digits keeps no megabyte of text.
    float nombre() {
        static constexpr std::size_t kChiffresUtiles = 80;
        std::string texte;
        bool point = false;
        bool trop_grand = false;
        for (char c = courant(); est_chiffre(c) || c == '.'; c = courant()) {
            avancer();
            if (texte.empty() && c == '0') continue;
            if (texte.size() < kChiffresUtiles) {
                texte += c;
                point = point || c == '.';
            } else if (!point) {
                trop_grand = true;
            }
        }
        if (trop_grand) return std::numeric_limits<float>::infinity();
        return to_single(parse_number(texte));
    }

    // A three-letter lower-case name and its parenthesised group. Any other name, or a name
    // without its "(", is an error that leaves the result `r` as it was; an error inside the group
    // still lets the function apply to what the group read.
    float fonction(int profondeur, float r) {
        char nom[3];
        for (char& c : nom) {
            c = courant();
            if (c < 'a' || c > 'z') {
                erreur_ = true;
                return r;
            }
            avancer();
        }
        const std::string_view n(nom, 3);
        if (n != "cos" && n != "sin" && n != "tan" && n != "sqr" && n != "log" && n != "abs" && n != "int" &&
            n != "atn" && n != "exp" && n != "sgn") {
            erreur_ = true;
            return r;
        }
        if (courant() != '(') {
            erreur_ = true;
            return r;
        }
        avancer();
        const double x = groupe(profondeur);
        double v = 0.0;
        if (n == "cos") v = std::cos(x);
        else if (n == "sin") v = std::sin(x);
        else if (n == "tan") v = std::tan(x);
        else if (n == "sqr") v = std::sqrt(x);  // NaN below 0: a condition on it is false
        else if (n == "log") v = std::log(x);
        else if (n == "abs") v = std::fabs(x);
        else if (n == "int") v = std::floor(x);
        else if (n == "atn") v = std::atan(x);
        else if (n == "exp") v = std::exp(x);
        else v = x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
        return to_single(v);
    }

    // Division by 0 gives 0, as in the expression evaluator.
    static float combiner(float a, char op, float b) {
        switch (op) {
            case '+': return a + b;
            case '-': return a - b;
            case '*': return a * b;
            case '/': return b == 0.0f ? 0.0f : a / b;
            default: return to_single(std::pow(static_cast<double>(a), static_cast<double>(b)));
        }
    }

    Context& ctx_;
    NcVariables& variables_;
    std::string_view src_;
    std::size_t i_ = 0;  // position in src_
    std::string sub_;    // the L value being read, and the position in it
    std::size_t j_ = 0;
    std::unordered_map<int, std::string> textes_l_;  // L number -> its text, at most 1125 entries
    bool erreur_ = false;
};

}  // namespace

double Evaluer_Expression(Context& ctx, NcVariables& variables, std::string_view texte) {
    std::string sans_espaces;
    sans_espaces.reserve(texte.size());
    for (const char c : texte)
        if (c != ' ') sans_espaces += c;
    const double v = LecteurExpression(ctx, variables, std::move(sans_espaces)).lire();
    return v == 0.0 ? 0.0 : v;  // no "-0"
}

void Definir_Nom(Context& ctx, NcVariables& variables, std::string_view nom, double valeur) {
    bool valide = !nom.empty() && est_lettre(nom.front());
    for (const char c : nom)
        if (!est_lettre(c) && !est_chiffre(c)) valide = false;
    if (!valide) signaler(ctx, Format_Catalogue(ctx, 8327, extrait(nom)));

    if (Vars* item = variables.Table_Noms.Item(nom))
        item->Valeur = valeur;
    else
        variables.Table_Noms.Add(nom, valeur);
}

bool Evaluer_Condition(Context& ctx, NcVariables& variables, std::string_view texte) {
    static constexpr std::string_view kOperateurs[] = {"<>", "<=", ">=", "=", "<", ">"};
    for (const std::string_view op : kOperateurs) {
        const std::size_t p = texte.find(op);
        if (p == std::string_view::npos) continue;
        const double gauche = Evaluer_Expression(ctx, variables, trim(texte.substr(0, p)));
        const double droite = Evaluer_Expression(ctx, variables, trim(texte.substr(p + op.size())));
        Ecrire_Journal(ctx,
                       MyLoadResString(ctx, 1524) + format_general(gauche, 15) + std::string(op) +
                           format_general(droite, 15), LogKind::Information);
        if (op == "<>") return gauche != droite;
        if (op == "<=") return gauche <= droite;
        if (op == ">=") return gauche >= droite;
        if (op == "=") return gauche == droite;
        if (op == "<") return gauche < droite;
        return gauche > droite;
    }
    // No comparison: the sequence evaluator, true above 0. The log shows a left 0, no operator
    // and a right 0.
    const float v = evaluate_sequence(ctx, variables, texte);
    Ecrire_Journal(ctx, MyLoadResString(ctx, 1524) + "00", LogKind::Information);
    return v > 0.0f;
}

float evaluate_sequence(Context& ctx, NcVariables& variables, std::string_view texte) {
    return LecteurSequence(ctx, variables, texte).lire();
}

}  // namespace kestrel
