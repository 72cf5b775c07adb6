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

#include "base/catalogue.h"
#include "base/context.h"
#include "base/error.h"
#include "base/error_box.h"
#include "base/message_log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "geometry/rounding.h"
#include "geometry/vecteur3d.h"
#include "nc/variables.h"

namespace kestrel {
namespace {

// Offending text quoted in a box is cut to this many bytes (then "..."), so that a hostile 1 MB
// line gives a readable box.
constexpr std::size_t kExtraitMaxi = 80;

std::string extrait(std::string_view text) {
    if (text.size() <= kExtraitMaxi) return std::string(text);
    // Cut on a UTF-8 character boundary: never before a continuation byte.
    std::size_t n = kExtraitMaxi;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text.substr(0, n)) + "...";
}

void notify(Context& ctx, std::string text) {
    MessageBoxRequest box;
    box.title = MyLoadResString(ctx, 8320);  // the title of the evaluator's boxes
    box.text = std::move(text);
    box.icon = MessageIcon::Warning;
    box.buttons = MessageButtons::Ok;
    ctx.ui().message(box);
}

std::string depth_text(const Context& ctx) { return Format_Catalogue(ctx, 8321, kMaxExpressionDepth); }

// One evaluation shows at most this many boxes, then one saying the others are not shown: a line
// of a thousand unknown names must not need a thousand clicks.
constexpr int kMessagesMaxi = 10;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ---------------------------------------------------------------------------------------------
// Expression evaluator
// ---------------------------------------------------------------------------------------------

// Thrown when the nesting limit is passed: the whole expression is abandoned and reads 0.
struct DepthExceeded {};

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

double integer_remainder(double a, double b) {
    const double ia = round_half_even(a);
    const double ib = round_half_even(b);
    if (ib == 0.0) return 0.0;
    return std::fmod(ia, ib) + 0.0;  // + 0.0: a remainder of -0 reads 0
}

class ExpressionReader {
public:
    ExpressionReader(Context& ctx, NcVariables& variables, std::string text)
        : ctx_(ctx), variables_(variables), t_(std::move(text)) {}

    double read() {
        double v = 0.0;
        try {
            v = expression(0);
        } catch (const DepthExceeded&) {
            return 0.0;
        }
        if (pos_ < t_.size()) message(Format_Catalogue(ctx_, 8322, extrait(std::string_view(t_).substr(pos_))));
        return v;
    }

private:
    char current() const { return pos_ < t_.size() ? t_[pos_] : '\0'; }

    // Expression: a leading sign means a first term of 0; then terms joined by "+" and "-".
    double expression(int depth) {
        double v = 0.0;
        if (current() != '+' && current() != '-') v = terme(depth);
        while (current() == '+' || current() == '-') {
            const char op = current();
            ++pos_;
            const double d = terme(depth);
            v = op == '+' ? v + d : v - d;
        }
        return v;
    }

    // Term: operands joined by "*", "/", "\", "%", "^", left to right; an operand after one of
    // them may carry one sign of its own.
    double terme(int depth) {
        double v = operande(depth);
        for (;;) {
            const char op = current();
            if (op != '*' && op != '/' && op != '\\' && op != '%' && op != '^') return v;
            ++pos_;
            bool negatif = false;
            if (current() == '+') {
                ++pos_;
            } else if (current() == '-') {
                negatif = true;
                ++pos_;
            }
            double d = operande(depth);
            if (negatif) d = -d;
            switch (op) {
                case '*': v *= d; break;
                case '/': v = d == 0.0 ? 0.0 : v / d; break;
                case '\\': v = division_entiere(v, d); break;
                case '%': v = integer_remainder(v, d); break;
                default: v = std::pow(v, d); break;
            }
        }
    }

    // Operand: a group, a number, a name or a function call. Anything else reads 0 and is left
    // for the end-of-expression message.
    double operande(int depth) {
        const char c = current();
        if (c == '(') {
            ++pos_;
            return groupe(depth);
        }
        if (is_digit(c) || c == '.') return read_number();
        if (is_letter(c)) {
            const std::size_t start = pos_;
            while (is_letter(current()) || is_digit(current())) ++pos_;
            const std::string_view name = std::string_view(t_).substr(start, pos_ - start);
            if (current() == '(') {
                ++pos_;
                const double argument = groupe(depth);
                return function(name, argument);
            }
            if (const Vars* item = variables_.Table_Noms.Item(name)) return item->Valeur;
            message(Format_Catalogue(ctx_, 8323, extrait(name)));
            return 0.0;
        }
        return 0.0;
    }

    // After "(": the inner expression, then its ")".
    double groupe(int depth) {
        if (depth >= kMaxExpressionDepth) {
            message(depth_text(ctx_));
            throw DepthExceeded{};
        }
        const double v = expression(depth + 1);
        expect_char(')');
        return v;
    }

    // Digits, optionally "." and more digits (a number may start with ".").
    double read_number() {
        const std::size_t start = pos_;
        while (is_digit(current())) ++pos_;
        if (current() == '.') {
            ++pos_;
            while (is_digit(current())) ++pos_;
        }
        return parse_number(std::string_view(t_).substr(start, pos_ - start));
    }

    void expect_char(char expected) {
        if (current() == expected)
            ++pos_;
        else
            message(Format_Catalogue(ctx_, 8324, expected));
    }

    // The functions, argument in radians, in all lower or all upper case only.
    double function(std::string_view name, double x) {
        const auto est = [name](std::string_view minuscules, std::string_view majuscules) {
            return name == minuscules || name == majuscules;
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
                if (count_message())
                    show_error_box(ctx_, ProcedureKind::Function, "Evaluer_Expression", "Evaluateur", 5, e.what());
                return 0.0;
            }
        }
        message(Format_Catalogue(ctx_, 8325, extrait(name)));
        return 0.0;
    }

    // Whether the next box may be shown; past the limit, one last box says so.
    bool count_message() {
        ++messages_;
        if (messages_ == kMessagesMaxi + 1) notify(ctx_, MyLoadResString(ctx_, 8326));
        return messages_ <= kMessagesMaxi;
    }

    void message(std::string text) {
        if (count_message()) notify(ctx_, std::move(text));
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
std::string sequence_value_text(double value) {
    const float f = to_single(value);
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

class SequenceReader {
public:
    SequenceReader(Context& ctx, NcVariables& variables, std::string_view text)
        : ctx_(ctx), variables_(variables), src_(text) {}

    float read() { return niveau(0); }

private:
    // The next character of the text as the reader sees it: each "L" followed by digits replaced
    // by the value of that variable, spaces removed; '\0' at the end. The replacement is made as
    // the reader reaches it, so a long line of references never becomes a longer text in memory.
    char current() {
        if (j_ < sub_.size()) return sub_[j_];
        while (i_ < src_.size()) {
            const char c = src_[i_];
            if (c == ' ') {
                ++i_;
                continue;
            }
            if (c == 'L' && i_ + 1 < src_.size() && is_digit(src_[i_ + 1])) {
                replace_l();
                return sub_[0];
            }
            return c;
        }
        return '\0';
    }

    void advance() {
        if (j_ < sub_.size())
            ++j_;
        else if (i_ < src_.size())
            ++i_;
    }

    // "L" and all the digits after it (so L12 is L12, not L1 followed by 2). A number outside
    // L0..L1124 reads as 0.
    void replace_l() {
        ++i_;
        long number = 0;
        bool hors_plage = false;
        while (i_ < src_.size() && is_digit(src_[i_])) {
            number = number * 10 + (src_[i_] - '0');
            if (number >= kLVariableCount) {
                hors_plage = true;
                number = kLVariableCount;  // keeps the accumulation bounded
            }
            ++i_;
        }
        j_ = 0;
        if (hors_plage) {
            sub_ = "0";
            return;
        }
        // Each variable is written once per reading: a line repeating a large value stays fast.
        auto [it, nouveau] = l_texts_.try_emplace(static_cast<int>(number));
        if (nouveau) it->second = sequence_value_text(variables_.L[static_cast<std::size_t>(number)]);
        sub_ = it->second;
    }

    // One parenthesis level, up to its ")" or the end of the text. Each operator combines the
    // result before it with the value of everything after it on this level: the pairs (result,
    // operator) are kept and folded from the right at the end of the level.
    float niveau(int depth) {
        std::vector<std::pair<float, char>> en_attente;
        float r = 0.0f;
        while (!error_) {
            const char c = current();
            if (c == '\0' || c == ')') break;
            if (is_digit(c) || c == '.') {
                r = read_number();
            } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') {
                advance();
                en_attente.emplace_back(r, c);
                r = 0.0f;
            } else if (c == '(') {
                advance();
                r = groupe(depth);
            } else if (c >= 'a' && c <= 'z') {
                r = function(depth, r);
            } else {
                error_ = true;
            }
        }
        // After an error the text read so far is evaluated as if the text ended there.
        for (auto it = en_attente.rbegin(); it != en_attente.rend(); ++it) r = combiner(it->first, it->second, r);
        return r;
    }

    // After "(": the inner level and its ")"; a group still open at the end of the text closes there.
    float groupe(int depth) {
        if (depth >= kMaxExpressionDepth) {
            notify(ctx_, depth_text(ctx_));
            error_ = true;
            return 0.0f;
        }
        const float v = niveau(depth + 1);
        if (!error_ && current() == ')') advance();
        return v;
    }

    // Digits and points (they may run across replaced L values), read by the leading-number rule.
    // Only the first kChiffresUtiles characters after the leading zeros can matter to a float:
    // beyond them an integer part is too large for a float anyway, and more decimals change
    // nothing. So a megabyte of digits keeps no megabyte of text.
    float read_number() {
        static constexpr std::size_t kChiffresUtiles = 80;
        std::string text;
        bool point = false;
        bool trop_grand = false;
        for (char c = current(); is_digit(c) || c == '.'; c = current()) {
            advance();
            if (text.empty() && c == '0') continue;
            if (text.size() < kChiffresUtiles) {
                text += c;
                point = point || c == '.';
            } else if (!point) {
                trop_grand = true;
            }
        }
        if (trop_grand) return std::numeric_limits<float>::infinity();
        return to_single(parse_number(text));
    }

    // A three-letter lower-case name and its parenthesised group. Any other name, or a name
    // without its "(", is an error that leaves the result `r` as it was; an error inside the group
    // still lets the function apply to what the group read.
    float function(int depth, float r) {
        char name[3];
        for (char& c : name) {
            c = current();
            if (c < 'a' || c > 'z') {
                error_ = true;
                return r;
            }
            advance();
        }
        const std::string_view n(name, 3);
        if (n != "cos" && n != "sin" && n != "tan" && n != "sqr" && n != "log" && n != "abs" && n != "int" &&
            n != "atn" && n != "exp" && n != "sgn") {
            error_ = true;
            return r;
        }
        if (current() != '(') {
            error_ = true;
            return r;
        }
        advance();
        const double x = groupe(depth);
        double v = 0.0;
        if (n == "cos")
            v = std::cos(x);
        else if (n == "sin")
            v = std::sin(x);
        else if (n == "tan")
            v = std::tan(x);
        else if (n == "sqr")
            v = std::sqrt(x);  // NaN below 0: a condition on it is false
        else if (n == "log")
            v = std::log(x);
        else if (n == "abs")
            v = std::fabs(x);
        else if (n == "int")
            v = std::floor(x);
        else if (n == "atn")
            v = std::atan(x);
        else if (n == "exp")
            v = std::exp(x);
        else
            v = x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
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
    std::unordered_map<int, std::string> l_texts_;  // L number -> its text, at most 1125 entries
    bool error_ = false;
};

}  // namespace

double Evaluer_Expression(Context& ctx, NcVariables& variables, std::string_view text) {
    std::string sans_espaces;
    sans_espaces.reserve(text.size());
    for (const char c : text)
        if (c != ' ') sans_espaces += c;
    const double v = ExpressionReader(ctx, variables, std::move(sans_espaces)).read();
    return v == 0.0 ? 0.0 : v;  // no "-0"
}

void Definir_Nom(Context& ctx, NcVariables& variables, std::string_view name, double value) {
    bool valide = !name.empty() && is_letter(name.front());
    for (const char c : name)
        if (!is_letter(c) && !is_digit(c)) valide = false;
    if (!valide) notify(ctx, Format_Catalogue(ctx, 8327, extrait(name)));

    if (Vars* item = variables.Table_Noms.Item(name))
        item->Valeur = value;
    else
        variables.Table_Noms.Add(name, value);
}

bool Evaluer_Condition(Context& ctx, NcVariables& variables, std::string_view text) {
    static constexpr std::string_view kOperateurs[] = {"<>", "<=", ">=", "=", "<", ">"};
    for (const std::string_view op : kOperateurs) {
        const std::size_t p = text.find(op);
        if (p == std::string_view::npos) continue;
        const double gauche = Evaluer_Expression(ctx, variables, trim(text.substr(0, p)));
        const double droite = Evaluer_Expression(ctx, variables, trim(text.substr(p + op.size())));
        Ecrire_Journal(
            ctx, MyLoadResString(ctx, 1524) + format_general(gauche, 15) + std::string(op) + format_general(droite, 15),
            LogKind::Information);
        if (op == "<>") return gauche != droite;
        if (op == "<=") return gauche <= droite;
        if (op == ">=") return gauche >= droite;
        if (op == "=") return gauche == droite;
        if (op == "<") return gauche < droite;
        return gauche > droite;
    }
    // No comparison: the sequence evaluator, true above 0. The log shows a left 0, no operator
    // and a right 0.
    const float v = evaluate_sequence(ctx, variables, text);
    Ecrire_Journal(ctx, MyLoadResString(ctx, 1524) + "00", LogKind::Information);
    return v > 0.0f;
}

float evaluate_sequence(Context& ctx, NcVariables& variables, std::string_view text) {
    return SequenceReader(ctx, variables, text).read();
}

}  // namespace kestrel
