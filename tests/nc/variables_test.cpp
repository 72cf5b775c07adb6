/*
 * Checks the index bounds of assign_l (0 to 1124) and assign_hash (0 to 100). Also checks
 * to_single, which saturates to signed infinity and keeps NaN.
 */
#include "nc/variables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrel {
namespace {

TEST(Variables, AffecterRefusesNumbersOutOfRange) {
    NcVariables v;
    init_variables(v);
    EXPECT_TRUE(assign_l(v, 1124, 2));
    EXPECT_EQ(v.Table_Noms.Item("L1124")->Valeur, 2.0);
    EXPECT_FALSE(assign_l(v, 1125, 2));
    EXPECT_FALSE(assign_l(v, -1, 2));
    EXPECT_EQ(v.Table_Noms.Item("L1125"), nullptr);

    // A name removed from the table comes back with the assignment.
    v.Table_Noms.Remove("L3");
    EXPECT_TRUE(assign_l(v, 3, 4));
    EXPECT_EQ(v.Table_Noms.Item("L3")->Valeur, 4.0);

    EXPECT_TRUE(assign_hash(v, 100, 5));
    EXPECT_EQ(v.hash[100], 5.0);
    EXPECT_FALSE(assign_hash(v, 101, 5));
    EXPECT_FALSE(assign_hash(v, -1, 5));
}

TEST(Variables, ValeurSimpleIsDefinedEverywhere) {
    EXPECT_EQ(to_single(0.1), 0.1f);
    EXPECT_EQ(to_single(1e300), HUGE_VALF);
    EXPECT_EQ(to_single(-1e300), -HUGE_VALF);
    EXPECT_EQ(to_single(-HUGE_VAL), -HUGE_VALF);
    EXPECT_TRUE(std::isnan(to_single(std::nan(""))));
    // The largest finite float converts exactly rather than becoming infinity.
    EXPECT_EQ(to_single(3.4028234663852886e38), 3.4028234663852886e38f);  // the largest float
}

}  // namespace
}  // namespace kestrel
