#include "nc/variables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrel {
namespace {

TEST(Variables, AffecterRefusesNumbersOutOfRange) {
    Variables_NC v;
    Initialiser_Variables(v);
    EXPECT_TRUE(Affecter_L(v, 1124, 2));
    EXPECT_EQ(v.Table_Noms.Item("L1124")->Valeur, 2.0);
    EXPECT_FALSE(Affecter_L(v, 1125, 2));
    EXPECT_FALSE(Affecter_L(v, -1, 2));
    EXPECT_EQ(v.Table_Noms.Item("L1125"), nullptr);

    // A name removed from the table comes back with the assignment.
    v.Table_Noms.Remove("L3");
    EXPECT_TRUE(Affecter_L(v, 3, 4));
    EXPECT_EQ(v.Table_Noms.Item("L3")->Valeur, 4.0);

    EXPECT_TRUE(Affecter_Diese(v, 100, 5));
    EXPECT_EQ(v.Diese[100], 5.0);
    EXPECT_FALSE(Affecter_Diese(v, 101, 5));
    EXPECT_FALSE(Affecter_Diese(v, -1, 5));
}

TEST(Variables, ValeurSimpleIsDefinedEverywhere) {
    EXPECT_EQ(valeur_simple(0.1), 0.1f);
    EXPECT_EQ(valeur_simple(1e300), HUGE_VALF);
    EXPECT_EQ(valeur_simple(-1e300), -HUGE_VALF);
    EXPECT_EQ(valeur_simple(-HUGE_VAL), -HUGE_VALF);
    EXPECT_TRUE(std::isnan(valeur_simple(std::nan(""))));
    EXPECT_EQ(valeur_simple(3.4028234663852886e38), 3.4028234663852886e38f);  // the largest float
}

}  // namespace
}  // namespace kestrel
