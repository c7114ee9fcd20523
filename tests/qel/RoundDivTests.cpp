/*
 * Checks rounding to the nearest whole number with halves going up: -7/2 is -3.5 and gives -3,
 * while 7/2 gives 4. Dividing by zero throws.
 */
#include "QelGeometry.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

TEST(RoundDiv, HalvesRoundUpwardsOnBothSidesOfZero) {
  const struct {
    int64_t a, b, expected;
  } cases[] = {{3, 4, 1},   {6, 4, 2}, {-6, 4, -1}, {7, 2, 4},  {-7, 2, -3},
               {-5, 4, -1}, {0, 7, 0}, {5, 10, 1},  {-5, 10, 0}};
  for (const auto& c : cases) EXPECT_EQ(Qel::RoundDiv(c.a, c.b), c.expected) << c.a << "/" << c.b;
  EXPECT_THROW(Qel::RoundDiv(1, 0), Qel::CInternalError);
  EXPECT_EQ(Qel::RoundDiv(Qel::rational(-3, 2)), -1);
  EXPECT_EQ(Qel::rational(3, 8).Scale(4), 2);
}

}  // namespace QV_FILE_NS
