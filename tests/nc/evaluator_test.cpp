#include "nc/evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "geometry/angle_constants.h"
#include "nc/variables.h"
#include "session/app_state.h"
#include "support/recording_ui.h"

namespace kestrel {
namespace {

class Evaluator : public ::testing::Test {
protected:
    // The messages are compared in French, whatever the machine's language.
    Evaluator() { app.catalogue = Charger_Catalogue(kLanguageFrench); }
    testing::RecordingUi ui;
    AppState app{ui};
};

struct ExpressionCase {
    std::string text;
    double value;
    std::vector<std::string> messages;
};

void check(AppState& app, testing::RecordingUi& ui, const std::vector<ExpressionCase>& cas) {
    for (const auto& c : cas) {
        SCOPED_TRACE("expression: " + c.text);
        ui.boxes.clear();
        const double v = Evaluer_Expression(app, app.variables, c.text);
        EXPECT_NEAR(v, c.value, 1e-12 * std::max(1.0, std::fabs(c.value)));
        EXPECT_EQ(ui.box_texts(), c.messages);
    }
}

TEST_F(Evaluator, PrecedenceSignsAndGroups) {
    check(app, ui,
          {
              {"2+3*4", 14, {}},
              {"2*3+4", 10, {}},
              {"8/2/2", 2, {}},
              {"-3+5", 2, {}},
              {"+3+5", 8, {}},
              {"2*-3", -6, {}},
              {"2*+3", 6, {}},
              {"-3*2", -6, {}},  // 0 - (3*2)
              {"2*(3+4)", 14, {}},
              {"1/3*3", 1, {}},
              {" 1 + 2 * 3 ", 7, {}},
              {"1 2", 12, {}},  // spaces go before anything is read
              {".5+2.", 2.5, {}},
              {"", 0, {}},
              // A sign with nothing after it reads a 0 operand: "--1" is 0 - 0 - 1.
              {"--1", -1, {}},
              {"------1", -1, {}},
              // An operand after "*" carries one sign only; the second "-" starts a new term.
              {"2*--3", -3, {}},
          });
}

TEST_F(Evaluator, DivisionIntegerDivisionRemainderAndPower) {
    check(app, ui,
          {
              {"5/0", 0, {}},
              {"5/(2-2)", 0, {}},
              {"7\\2", 3, {}},
              {"-7\\2", -3, {}},  // truncated towards zero
              {"7\\-2", -3, {}},
              {"7.6\\2", 4, {}},  // operands rounded first: 8 \ 2
              {"2.5\\1", 2, {}},  // half to even
              {"3.5\\1", 4, {}},
              {"7%2", 1, {}},
              {"-7%2", -1, {}},  // sign of the left operand
              {"7.5%3", 2, {}},  // 8 % 3
              {"-4%2", 0, {}},
              // A right operand that rounds to 0 gives 0, as "/" does.
              {"5\\0", 0, {}},
              {"5\\0.4", 0, {}},
              {"5%0", 0, {}},
              {"5%0.5", 0, {}},  // 0.5 rounds to 0
              {"2^10", 1024, {}},
              {"2^3^2", 64, {}},  // left to right: (2^3)^2
              {"-2^2", -4, {}},
              {"2^-1", 0.5, {}},
              {"4^0.5", 2, {}},
          });
}

TEST_F(Evaluator, FunctionsInLowerOrUpperCaseOnly) {
    check(app, ui,
          {
              {"cos(0)", 1, {}},
              {"COS(0)", 1, {}},
              {"Cos(0)", 0, {"Fonction 'Cos()' inconnue"}},
              {"cOS(0)+2", 2, {"Fonction 'cOS()' inconnue"}},
              {"sin(pi/2)", 1, {}},
              {"SIN(0)", 0, {}},
              {"tan(pi/4)", 1, {}},
              {"abs(-2.5)", 2.5, {}},
              {"ABS(2*-3)", 6, {}},
              {"atan(1)*4", PI(), {}},
              {"int(2.7)", 2, {}},
              {"INT(-2.5)", -3, {}},  // the floor
              {"acos(-1)", PI(), {}},
              {"ACOS(0.5)", PI() / 3, {}},
              {"asin(1)", PI() / 2, {}},
              {"cos(cos(0)-1)", 1, {}},
              {"sqr(4)", 0, {"Fonction 'sqr()' inconnue"}},
              {"abc(2)+1", 1, {"Fonction 'abc()' inconnue"}},
          });
}

TEST_F(Evaluator, NamesComeFromTheTable) {
    assign_l(app.variables, 5, 2.5);
    Definir_Nom(app, app.variables, "X", 10);
    check(app, ui,
          {
              {"pi", PI(), {}},
              {"PI", 0, {"Variable 'PI' inconnue"}},
              {"L5*2", 5, {}},
              {"L1124", 0, {}},
              {"L1125", 0, {"Variable 'L1125' inconnue"}},
              {"X+x", 10, {"Variable 'x' inconnue"}},
              {"x y", 0, {"Variable 'xy' inconnue"}},  // spaces removed first
          });
}

TEST_F(Evaluator, ErrorsReportTheTextAndKeepTheValueSoFar) {
    check(app, ui,
          {
              {"(1+2", 3, {"')' attendu"}},
              {"((1+2", 3, {"')' attendu", "')' attendu"}},
              {"cos(0", 1, {"')' attendu"}},
              {"3)4", 3, {"')4' non valide à la fin de l'expression"}},
              {"1.2.3", 1.2, {"'.3' non valide à la fin de l'expression"}},
              {"1e5", 1, {"'e5' non valide à la fin de l'expression"}},
              {"#1", 0, {"'#1' non valide à la fin de l'expression"}},
              {"2*", 0, {}},  // a missing operand reads 0
              {"2+)3", 2, {"')3' non valide à la fin de l'expression"}},
          });
    for (const auto& box : ui.boxes) {
        EXPECT_EQ(box.title, "Evaluation");
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
    }
}

TEST_F(Evaluator, ArcFunctionsOutsideTheirDomainShowTheErrorBoxAndReadZero) {
    for (const std::string text : {"acos(2)+1", "ASIN(-1.5)+1", "acos((-1)^0.5)+1"}) {
        SCOPED_TRACE(text);
        ui.boxes.clear();
        EXPECT_EQ(Evaluer_Expression(app, app.variables, text), 1.0);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].title, "ERROR Function Evaluer_Expression in Module Evaluateur");
        EXPECT_EQ(ui.boxes[0].text.rfind(MyLoadResString(app, 2030) + " (5) -", 0), 0u) << ui.boxes[0].text;
        EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Error);
    }
}

TEST_F(Evaluator, NonFiniteValuesPassThroughWithoutTrouble) {
    EXPECT_TRUE(std::isinf(Evaluer_Expression(app, app.variables, "10^400")));
    EXPECT_TRUE(std::isnan(Evaluer_Expression(app, app.variables, "(-8)^0.5")));
    EXPECT_TRUE(std::isnan(Evaluer_Expression(app, app.variables, "10^400-10^400")));
    // Integer division and remainder of huge, infinite and NaN operands: no integer conversion.
    EXPECT_TRUE(std::isnan(Evaluer_Expression(app, app.variables, "(10^400)\\3")));
    EXPECT_TRUE(std::isnan(Evaluer_Expression(app, app.variables, "(10^400)%3")));
    EXPECT_TRUE(std::isnan(Evaluer_Expression(app, app.variables, "((-1)^0.5)\\3")));
    EXPECT_EQ(Evaluer_Expression(app, app.variables, "7\\(10^400)"), 0.0);
    // Beyond 32 and 53 bits the results stay exact: 2^62 \ 2^31 = 2^31, (2^53 + 2) mod 7 = 6.
    EXPECT_EQ(Evaluer_Expression(app, app.variables, "(2^62)\\(2^31)"), 2147483648.0);
    EXPECT_EQ(Evaluer_Expression(app, app.variables, "(2^53+2)%7"), 6.0);
    EXPECT_EQ(Evaluer_Expression(app, app.variables, "(-(2^53+2))%7"), -6.0);
    EXPECT_TRUE(ui.boxes.empty());
    // Never a negative zero.
    EXPECT_FALSE(std::signbit(Evaluer_Expression(app, app.variables, "2*-0")));
}

// Nesting beyond the limit is reported once and reads 0, however deep the text goes.
TEST_F(Evaluator, NestingIsLimited) {
    const auto imbrique = [](const std::string& ouvre, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += ouvre;
        s += "1";
        s += std::string(static_cast<std::size_t>(n), ')');
        return s;
    };
    EXPECT_EQ(Evaluer_Expression(app, app.variables, imbrique("(", kMaxExpressionDepth)), 1.0);
    EXPECT_EQ(Evaluer_Expression(app, app.variables, imbrique("-(", kMaxExpressionDepth)), 1.0);  // even count
    double cosinus = 1.0;
    for (int i = 0; i < kMaxExpressionDepth; ++i) cosinus = std::cos(cosinus);
    EXPECT_DOUBLE_EQ(Evaluer_Expression(app, app.variables, imbrique("cos(", kMaxExpressionDepth)), cosinus);
    EXPECT_TRUE(ui.boxes.empty());

    for (const std::string ouvre : {"(", "-(", "COS(", "2*("}) {
        SCOPED_TRACE(ouvre);
        ui.boxes.clear();
        EXPECT_EQ(Evaluer_Expression(app, app.variables, imbrique(ouvre, kMaxExpressionDepth + 1)), 0.0);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].text.find("imbriquée"), std::string::npos);
    }

    // A megabyte of "(" does not recurse a megabyte deep.
    ui.boxes.clear();
    EXPECT_EQ(Evaluer_Expression(app, app.variables, std::string(1 << 20, '(')), 0.0);
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(Evaluator, MegabyteInputs) {
    // A long sum is read in a loop.
    std::string somme = "1";
    while (somme.size() < (1u << 20)) somme += "+1";
    EXPECT_EQ(Evaluer_Expression(app, app.variables, somme), static_cast<double>(somme.size() / 2 + 1));
    std::string dot_product = "1";
    while (dot_product.size() < (1u << 20)) dot_product += "*-1";
    EXPECT_EQ(std::fabs(Evaluer_Expression(app, app.variables, dot_product)), 1.0);
    EXPECT_EQ(Evaluer_Expression(app, app.variables, std::string(1 << 20, '-') + "1"), -1.0);
    EXPECT_EQ(Evaluer_Expression(app, app.variables, std::string(1 << 20, ' ')), 0.0);
    EXPECT_TRUE(ui.boxes.empty());

    // Offending text quoted in a box is cut short.
    EXPECT_EQ(Evaluer_Expression(app, app.variables, "3" + std::string(1 << 20, ')')), 3.0);
    EXPECT_EQ(Evaluer_Expression(app, app.variables, std::string(1 << 20, 'a')), 0.0);
    EXPECT_GE(Evaluer_Expression(app, app.variables, std::string(1 << 20, '9')), std::numeric_limits<double>::max());
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "'" + std::string(80, ')') + "...' non valide à la fin de l'expression");
    EXPECT_EQ(ui.boxes[1].text, "Variable '" + std::string(80, 'a') + "...' inconnue");
}

TEST_F(Evaluator, OneEvaluationShowsAtMostElevenBoxes) {
    // Ten messages, then one that says the others are not shown.
    std::string inconnues = "1";
    for (int i = 0; i < 12; ++i) inconnues += "+V" + std::to_string(i);
    EXPECT_EQ(Evaluer_Expression(app, app.variables, inconnues), 1.0);
    ASSERT_EQ(ui.boxes.size(), 11u);
    EXPECT_EQ(ui.boxes[9].text, "Variable 'V9' inconnue");
    EXPECT_EQ(ui.boxes[10].text, "Trop d'erreurs dans l'expression : les suivantes ne sont pas affichées");

    // The count is per evaluation, and a megabyte of errors still shows eleven.
    ui.boxes.clear();
    EXPECT_EQ(Evaluer_Expression(app, app.variables, "PI"), 0.0);
    EXPECT_EQ(ui.boxes.size(), 1u);
    std::string beaucoup;
    while (beaucoup.size() < (1u << 20)) beaucoup += "acos(2)+Cos(1)+PI+(";
    ui.boxes.clear();
    EXPECT_EQ(Evaluer_Expression(app, app.variables, beaucoup), 0.0);  // too deep in the end
    EXPECT_EQ(ui.boxes.size(), 11u);
}

TEST_F(Evaluator, QuotedTextIsCutOnACharacterBoundary) {
    // 79 ASCII bytes then "é" (2 bytes) straddling the 80-byte cut.
    const std::string reste = ")" + std::string(78, 'x') + "\xC3\xA9" + std::string(100, 'y');
    Evaluer_Expression(app, app.variables, "1" + reste);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "'" + reste.substr(0, 79) + "...' non valide à la fin de l'expression");
}

TEST_F(Evaluator, DefinirNom) {
    const std::size_t before = app.variables.Table_Noms.Count();
    Definir_Nom(app, app.variables, "Rayon2", 4);
    Definir_Nom(app, app.variables, "pi", 3);  // replaces
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Evaluer_Expression(app, app.variables, "Rayon2*pi"), 12.0);
    EXPECT_EQ(app.variables.Table_Noms.Count(), before + 1);

    for (const std::string name : {"2x", "a_b", "", "é", "x-1"}) {
        SCOPED_TRACE(name);
        ui.boxes.clear();
        Definir_Nom(app, app.variables, name, 7);
        EXPECT_EQ(ui.box_texts(), std::vector<std::string>{"'" + name + "' n'est pas un nom de variable valide"});
        // Stored all the same.
        ASSERT_TRUE(app.variables.Table_Noms.Existe(name));
        EXPECT_EQ(app.variables.Table_Noms.Item(name)->Valeur, 7.0);
    }
}

// ---------------------------------------------------------------------------------------------

struct ConditionCase {
    std::string text;
    double l1;
    bool is_true;
    std::string log;
};

TEST_F(Evaluator, Conditions) {
    const std::vector<ConditionCase> cas = {
        {"L1 >= 2", 2, true, "Evaluation condition 2>=2"},
        {"L1>=2", 1.5, false, "Evaluation condition 1.5>=2"},
        {"L1 <> 2", 2, false, "Evaluation condition 2<>2"},
        {"L1<>2", 3, true, "Evaluation condition 3<>2"},
        {"L1 <= 2", 2, true, "Evaluation condition 2<=2"},
        {"L1 = 1/4", 0.25, true, "Evaluation condition 0.25=0.25"},
        {"L1 < 2", 2, false, "Evaluation condition 2<2"},
        {"L1 > -2", -1, true, "Evaluation condition -1>-2"},
        {"1/3 < L1", 1, true, "Evaluation condition 0.333333333333333<1"},
        {" = ", 0, true, "Evaluation condition 0=0"},
        // Without an operator: the sequence evaluator, true above 0, logged with two zeros.
        {"L1-3", 5, true, "Evaluation condition 00"},
        {"L1-3", 3, false, "Evaluation condition 00"},
        {"L1", 0.5, true, "Evaluation condition 00"},
        {"", 0, false, "Evaluation condition 00"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.text + " with L1 = " + std::to_string(c.l1));
        assign_l(app.variables, 1, c.l1);
        const std::size_t lines = app.message_log.lines().size();
        EXPECT_EQ(Evaluer_Condition(app, app.variables, c.text), c.is_true);
        ASSERT_EQ(app.message_log.lines().size(), lines + 1);
        EXPECT_EQ(app.message_log.lines().back().text, c.log);
        EXPECT_EQ(app.message_log.lines().back().type, LogKind::Information);
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Evaluator, ConditionOperatorsAreSoughtInOrder) {
    // "<>" before "<": the whole operator splits the text.
    EXPECT_FALSE(Evaluer_Condition(app, app.variables, "1<>1"));
    EXPECT_TRUE(Evaluer_Condition(app, app.variables, "1>=1"));
    EXPECT_TRUE(ui.boxes.empty());
    // "=" is sought before "<": "2=<3" compares 2 with "<3", which reads 0 and is reported.
    EXPECT_FALSE(Evaluer_Condition(app, app.variables, "2=<3"));
    EXPECT_EQ(ui.box_texts(), std::vector<std::string>{"'<3' non valide à la fin de l'expression"});
    // NaN compares unequal to everything.
    EXPECT_FALSE(Evaluer_Condition(app, app.variables, "(-1)^0.5 = (-1)^0.5"));
    EXPECT_TRUE(Evaluer_Condition(app, app.variables, "(-1)^0.5 <> 0"));
}

// ---------------------------------------------------------------------------------------------

struct SequenceCase {
    std::string text;
    float value;
};

TEST_F(Evaluator, SequenceEachOperatorTakesAllThatFollows) {
    assign_l(app.variables, 1, 1);
    assign_l(app.variables, 12, 7);
    const std::vector<SequenceCase> cas = {
        {"2*3+4", 14},   // 2 * (3 + 4)
        {"10-2-3", 11},  // 10 - (2 - 3)
        {"8/2/2", 8},    // 8 / (2 / 2)
        {"-3", -3},
        {"2*-3", -6},
        {"2^3", 8},
        {"(2+3)*2", 10},
        {"(1+2)(5)", 5},    // a group, like a number, replaces the result
        {"2*(3+4)-1", 12},  // 2 * ((3 + 4) - 1)
        {"1/0", 0},
        {"2 5", 25},
        {"1.5.7", 1.5f},
        {"sqr(16)", 4},
        {"abs(-5)", 5},
        {"int(-2.5)", -3},
        {"sgn(-7)", -1},
        {"sgn(0)", 0},
        {"exp(0)", 1},
        {"log(1)", 0},
        {"cos(0)+sin(0)", 1},
        {"tan(0)", 0},
        {"atn(1)*4", static_cast<float>(PI())},
        {"sqr(9)*sqr(4)", 6},
        // L followed by all its digits: L12 is L12, not L1 then 2.
        {"L12", 7},
        {"L1+L12", 8},
        {"L1 2", 12},  // replaced first, spaces removed after: "1" then "2"
        {"L 1", 0},    // not a reference: "L" ends the reading
        {"L1125", 0},
        {"L99999999999999999999999", 0},
        {"L0012", 7},
        // Any other character ends the reading; what came before counts as if the text ended there.
        {"2*3x", 6},
        {"2*3+foo(1)", 6},
        {"cos0", 0},
        {"5cos0", 5},
        {"2*sqr(16x", 8},  // the function still applies to what its group read
        {"3)4", 3},
        {"(1+2", 3},
        {"COS(0)", 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(evaluate_sequence(app, app.variables, c.text), c.value);
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Evaluator, SequenceWritesLValuesAsPlainNumbers) {
    // A negative value brings its "-" into the text, where it is an operator: "-5-3" is -(5 - 3).
    assign_l(app.variables, 1, -5);
    EXPECT_FLOAT_EQ(evaluate_sequence(app, app.variables, "L1-3"), -2);
    // Small and large values are written without an exponent, at 32-bit precision.
    assign_l(app.variables, 1, 1e-5);
    EXPECT_NEAR(evaluate_sequence(app, app.variables, "L1*100000"), 1.0f, 1e-5f);
    assign_l(app.variables, 1, 1.0 / 3.0);
    EXPECT_FLOAT_EQ(evaluate_sequence(app, app.variables, "L1"), 1.0f / 3.0f);
    assign_l(app.variables, 1, 1e30);
    EXPECT_FLOAT_EQ(evaluate_sequence(app, app.variables, "L1"), 1e30f);
    assign_l(app.variables, 1, 1e-40);  // a denormal float
    EXPECT_NEAR(evaluate_sequence(app, app.variables, "L1*10000000000"), 1e-30f, 1e-35f);
    assign_l(app.variables, 1, 1e300);
    EXPECT_TRUE(std::isinf(evaluate_sequence(app, app.variables, "L1")));
    assign_l(app.variables, 1, -1e300);
    EXPECT_EQ(evaluate_sequence(app, app.variables, "L1"), -std::numeric_limits<float>::infinity());
    assign_l(app.variables, 1, std::nan(""));
    EXPECT_EQ(evaluate_sequence(app, app.variables, "L1+1"), 1.0f);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Evaluator, SequenceNaNMakesTheConditionFalse) {
    EXPECT_TRUE(std::isnan(evaluate_sequence(app, app.variables, "sqr(0-4)")));
    EXPECT_FALSE(Evaluer_Condition(app, app.variables, "sqr(0-4)"));
    EXPECT_FALSE(Evaluer_Condition(app, app.variables, "log(0-1)"));
    EXPECT_TRUE(std::isinf(evaluate_sequence(app, app.variables, "exp(1000)")));
    EXPECT_TRUE(Evaluer_Condition(app, app.variables, "exp(1000)"));
}

TEST_F(Evaluator, SequenceNestingAndLongInputs) {
    const std::size_t n = static_cast<std::size_t>(kMaxExpressionDepth);
    EXPECT_EQ(evaluate_sequence(app, app.variables, std::string(n, '(') + "2" + std::string(n, ')')), 2.0f);
    EXPECT_EQ(evaluate_sequence(app, app.variables, "1+" + std::string(n, '(') + "2" + std::string(n, ')')), 3.0f);
    EXPECT_TRUE(ui.boxes.empty());

    // One level too deep: reported once, the reading ends, the outer "1+" still counts.
    EXPECT_EQ(evaluate_sequence(app, app.variables, "1+" + std::string(n + 1, '(') + "2"), 1.0f);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("imbriquée"), std::string::npos);
    ui.boxes.clear();
    EXPECT_EQ(evaluate_sequence(app, app.variables, std::string(1 << 20, '(')), 0.0f);
    EXPECT_EQ(evaluate_sequence(app, app.variables, "sqr" + std::string(1 << 20, '(')), 0.0f);
    EXPECT_EQ(ui.boxes.size(), 2u);

    // Operators do not recurse: a megabyte of "1+1+..." folds in a loop.
    std::string somme = "1";
    while (somme.size() < (1u << 20)) somme += "+1";
    EXPECT_EQ(evaluate_sequence(app, app.variables, somme), static_cast<float>(somme.size() / 2 + 1));
    // An even number of "-": 0 - (0 - (... - 1)) is 1.
    EXPECT_EQ(evaluate_sequence(app, app.variables, std::string(1 << 20, '-') + "1"), 1.0f);
    EXPECT_EQ(evaluate_sequence(app, app.variables, std::string((1 << 20) - 1, '-') + "1"), -1.0f);

    // A megabyte of references to a large value reads as one huge number.
    assign_l(app.variables, 1, 1e30);
    std::string refs;
    while (refs.size() < (1u << 20)) refs += "L1";
    EXPECT_TRUE(std::isinf(evaluate_sequence(app, app.variables, refs)));
}

}  // namespace
}  // namespace kestrel
