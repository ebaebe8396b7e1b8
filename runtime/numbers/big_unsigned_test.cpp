/*
 * Checks big integer arithmetic against results known in closed form, such as 10^p / 5^p = 2^p.
 * Each test builds a value from a machine word, changes it in place and compares it with a second
 * number or reads its bits back. The operations also check one another: expected powers of two
 * come from shiftLeft, so a fault there can show up in the division and carry tests too.
 */
#include "runtime/numbers/big_unsigned.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace runtime {
namespace {

BigUnsigned powerOfTwo(int power) {
  BigUnsigned value(1);
  value.shiftLeft(power);
  return value;
}

TEST(BigUnsigned, PowersOfTenSplitIntoFivesAndTwos) {
  // 10^p / 5^p is exactly 2^p, for powers that cross many limb steps.
  for (int power : {0, 1, 12, 13, 14, 26, 27, 55, 100, 200}) {
    SCOPED_TRACE(power);
    BigUnsigned value(1);
    value.multiplyPow10(power);
    // 10^p has floor(p x log2(10)) + 1 bits: for p = 13, 43.18 gives 44.
    EXPECT_EQ(value.bitLength(), power == 0 ? 1 : static_cast<int>(power * 3.321928094887362) + 1);
    EXPECT_TRUE(value.dividePow5(power));
    EXPECT_EQ(value, powerOfTwo(power));
    // And once more: 2^p is not divisible by 5.
    if (power > 0) {
      BigUnsigned rest = powerOfTwo(power);
      EXPECT_FALSE(rest.dividePow5(1));
    }
  }
}

TEST(BigUnsigned, DivisionFloorsAndReportsRemainders) {
  // (10^30 + 7) / 10^30 = 1, remainder 7, not exact.
  BigUnsigned value(1);
  value.multiplyPow10(30);
  value.addSmall(7);
  // Division works in place, so the copy keeps value whole for the digit steps below.
  BigUnsigned copy = value;
  EXPECT_FALSE(copy.dividePow10(30));
  EXPECT_EQ(copy, BigUnsigned(1));
  // 10^30 + 7 divided by 10 step by step: remainder 7, then 0.
  EXPECT_EQ(value.divideSmall(10), 7u);
  EXPECT_EQ(value.divideSmall(10), 0u);
  BigUnsigned expected(1);
  expected.multiplyPow10(28);
  EXPECT_EQ(value, expected);
}

TEST(BigUnsigned, ShiftsAcrossLimbBoundaries) {
  // Bit 63 is set, so the length is exactly 64 + shift.
  const std::uint64_t pattern = 0xF00DCAFE12345679ull;
  for (int shift : {0, 1, 31, 32, 33, 63, 64, 65, 100}) {
    SCOPED_TRACE(shift);
    BigUnsigned value(pattern);
    value.shiftLeft(shift);
    EXPECT_EQ(value.bitLength(), 64 + shift);
    EXPECT_EQ(value.bits(shift, 64), pattern);
    EXPECT_EQ(value.bits(shift + 4, 8), (pattern >> 4) & 0xFF);
    EXPECT_EQ(value.anyBitBelow(shift), false);
    EXPECT_EQ(value.anyBitBelow(shift + 1), true);  // the pattern's low bit is 1
    EXPECT_FALSE(value.shiftRight(shift));
    EXPECT_EQ(value.toU64(), pattern);
    EXPECT_TRUE(value.shiftRight(3));  // drops the low bits 001
    EXPECT_EQ(value.toU64(), pattern >> 3);
  }
  BigUnsigned small(5);
  // 70 bits skip two whole limbs, more than the one in use, which takes the branch that clears the
  // number.
  EXPECT_TRUE(small.shiftRight(70));
  EXPECT_TRUE(small.isZero());
  EXPECT_EQ(small.bitLength(), 0);
}

TEST(BigUnsigned, BitsBelowZeroReadAsZero) {
  BigUnsigned value(0b1011);
  // Two zeros stand in for bits -2 and -1, below the low bits 11.
  EXPECT_EQ(value.bits(-2, 4), 0b1100u);
  EXPECT_EQ(value.bits(-5, 3), 0u);
  EXPECT_EQ(value.bits(2, 10), 0b10u);
}

TEST(BigUnsigned, MultiplyAndAddCarryIntoNewLimbs) {
  BigUnsigned value(0xFFFFFFFFFFFFFFFFull);
  value.addSmall(1);  // 2^64
  EXPECT_EQ(value, powerOfTwo(64));
  value.multiplySmall(0xFFFFFFFFu);  // 2^96 - 2^64
  BigUnsigned expected = powerOfTwo(96);
  // 2^96 needs a fourth limb and value has three, so the limb count alone decides.
  EXPECT_EQ(compare(value, expected), -1);
  EXPECT_EQ(value.bits(64, 32), 0xFFFFFFFFu);
  EXPECT_EQ(value.bits(0, 64), 0u);
  EXPECT_EQ(compare(expected, value), 1);
}

}  // namespace
}  // namespace runtime
