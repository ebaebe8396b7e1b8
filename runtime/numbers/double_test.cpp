/*
 * Checks that each value has one stored form: the factories shift the leading bit to bit 55 and
 * adjust the exponent to match, and zero keeps no sign. Equality compares the stored fields, so it
 * relies on that form.
 */
#include "runtime/numbers/double.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace runtime {
namespace {

constexpr std::uint64_t kTop = std::uint64_t{1} << 55;

TEST(Double, PartsAreNormalisedToFiftySixBits) {
  struct Row {
    const char* name;
    Double value;
    bool negative;
    std::uint64_t significand;
    int exponent;
  };
  // 361 has 9 bits, so it moves up 47 places and the exponent falls from -3 to -50; 3 x 2^60 has
  // 62 bits, so it moves down 6 and -62 becomes -56.
  const Row rows[] = {
      {"1", Double::fromParts(false, 1, 0), false, kTop, -55},
      {"45.125 = 361 / 8", Double::fromParts(false, 361, -3), false, 361 * (kTop >> 8), -55 + 5},
      {"same value, other parts", Double::fromParts(false, 361 << 20, -23), false,
       361 * (kTop >> 8), -50},
      {"wider than 56 bits, zero bits dropped", Double::fromParts(true, 3ull << 60, -62), true,
       3 * (kTop >> 1), -56},
      {"integer -7", Double::fromInteger(-7), true, 7 * (kTop >> 2), -53},
      {"largest integer", Double::fromInteger((std::int64_t{1} << 56) - 1), false,
       (std::uint64_t{1} << 56) - 1, 0},
      {"smallest, 2^-128", Double::smallest(), false, kTop, -183},
      {"largest, (2^56 - 1) x 2^71", Double::largest(), false, (std::uint64_t{1} << 56) - 1, 71},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(row.value.isZero());
    EXPECT_EQ(row.value.isNegative(), row.negative);
    EXPECT_EQ(row.value.significand(), row.significand);
    EXPECT_EQ(row.value.exponent(), row.exponent);
  }
}

TEST(Double, ZeroHasNoSign) {
  EXPECT_TRUE(Double{}.isZero());
  EXPECT_FALSE(Double{}.isNegative());
  // A zero significand returns before sign and exponent are stored; a kept 40 would make two zeros
  // unequal.
  EXPECT_EQ(Double::fromParts(true, 0, 40), Double{});
  EXPECT_EQ(Double::fromInteger(0), Double{});
  EXPECT_EQ(Double{}.negated(), Double{});
  EXPECT_FALSE(Double{}.negated().isNegative());
}

TEST(Double, NegatedFlipsTheSignOnly) {
  const Double value = Double::fromParts(false, 361, -3);
  EXPECT_TRUE(value.negated().isNegative());
  EXPECT_EQ(value.negated().significand(), value.significand());
  EXPECT_EQ(value.negated().negated(), value);
  // The left side goes through the unsigned magnitude 5 with the sign set apart.
  EXPECT_EQ(Double::fromInteger(-5), Double::fromInteger(5).negated());
}

}  // namespace
}  // namespace runtime
