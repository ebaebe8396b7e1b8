#include "runtime/numbers/binary_to_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/numbers/binary_to_decimal_detail.h"
#include "runtime/numbers/double.h"
#include "runtime/numbers/number_text.h"

namespace runtime {
namespace {

TEST(BinaryToDecimal, KeepsNDigitsAndRoundsOnTheFirstDroppedOne) {
  struct Row {
    const char* name;
    std::uint64_t significand;
    int exponent;
    int n;
    const char* digits;
    int power;  // of the last digit
  };
  const Row rows[] = {
      // Exactly half goes up, also after an even digit (not to even).
      {"1234568.5", 2469137, -1, 7, "1234569", 0},
      {"9999999999999998.5", 19999999999999997, -1, 16, "9999999999999999", 0},
      // The carry runs through the nines and makes a new leading digit.
      {"9999999999999999.5", 19999999999999999, -1, 16, "1", 16},
      {"49999997.5", 99999995, -1, 7, "5", 7},
      // A 4 followed by nines stays down: only the first dropped digit counts.
      {"1234567.5 - 2^-20", 1294537850879, -20, 7, "1234567", 0},
      {"0.875, fewer digits than N", 7, -3, 7, "875", -3},
      {"45", 45, 0, 16, "45", 0},
      {"2^70", 1, 70, 16, "1180591620717411", 6},
      {"12345 x 2^64", 12345, 64, 16, "2277250555899444", 8},
      {"2^-60", 1, -60, 16, "8673617379884035", -34},
      {"2^-61", 1, -61, 16, "4336808689942018", -34},
      {"2^-100", 1, -100, 16, "7888609052210118", -46},
      {"smallest, double", 1, -128, 16, "2938735877055719", -54},
      {"smallest, single", 1, -128, 7, "2938736", -45},
      {"largest, double", (std::uint64_t{1} << 56) - 1, 71, 16, "1701411834604692", 23},
      {"largest, single", (std::uint64_t{1} << 24) - 1, 103, 7, "1701412", 32},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The same value as given and with its significand moved up to 56 bits,
    // by each way there is: words (where they answer) and big integers.
    const int shift = 56 - static_cast<int>(std::bit_width(row.significand));
    for (const auto& [significand, exponent] :
         {std::pair{row.significand, row.exponent},
          std::pair{row.significand << shift, row.exponent - shift}}) {
      SCOPED_TRACE(exponent);
      std::vector<PrintedDigits> ways = {
          printedDigits(significand, exponent, row.n),
          detail::printedDigitsWithBigIntegers(significand, exponent, row.n)};
      if (const auto words = detail::printedDigitsInWords(significand, exponent, row.n)) {
        ways.push_back(*words);
      }
      for (const PrintedDigits& printed : ways) {
        EXPECT_EQ(printed.text(), row.digits);
        EXPECT_EQ(printed.exponent, row.power);
      }
    }
  }
}

// The words against the big integers, for 7 and 16 digits, over every
// binary exponent of the formats (and some beyond, which the printer also
// takes): random significands, the ends of each binade, the neighbours of
// the powers of ten, and integers whose first dropped digit is a 5 with
// nothing behind it. The same digits wherever the words answer; an answer
// for every value from 10^(N-26) to 10^(N+26), none below 10^(N-28).
TEST(BinaryToDecimal, WordsAgreeWithBigIntegers) {
  std::mt19937_64 random(17);
  int answered = 0;
  int declined = 0;
  const auto check = [&](std::uint64_t significand, int exponent, int n) {
    const PrintedDigits big = detail::printedDigitsWithBigIntegers(significand, exponent, n);
    const std::optional<PrintedDigits> words =
        detail::printedDigitsInWords(significand, exponent, n);
    // The power of ten of the leading digit printed: that of the value, or
    // one more where the rounding carried into a new digit.
    const int leading = big.exponent + big.count - 1;
    SCOPED_TRACE(std::to_string(significand) + " x 2^" + std::to_string(exponent) + ", " +
                 std::to_string(n) + " digits, " + std::string(big.text()) + "E" +
                 std::to_string(big.exponent));
    if (leading >= n - 25 && leading <= n + 26) {
      ASSERT_TRUE(words.has_value());
    }
    if (leading <= n - 28) {
      ASSERT_FALSE(words.has_value());
    }
    if (!words) {
      ++declined;
      return;
    }
    ++answered;
    ASSERT_EQ(words->text(), big.text());
    ASSERT_EQ(words->exponent, big.exponent);
  };
  for (const int n : {7, 16}) {
    const int bits = n == 7 ? 24 : 56;
    const std::uint64_t top = std::uint64_t{1} << (bits - 1);
    for (int exponent = -190; exponent <= 110 - bits; ++exponent) {
      check(top, exponent, n);
      check(2 * top - 1, exponent, n);
      for (int i = 0; i < 8; ++i) check(top + random() % top, exponent, n);
    }
    // The values next to each power of ten of the range, where the estimate
    // of the leading digit's power is most often one off.
    for (int k = -38; k <= 38; ++k) {
      const Double power = parseNumber("1E" + std::to_string(k));
      const int drop = 56 - bits;
      const std::uint64_t cut = power.significand() >> drop;
      for (std::uint64_t near = cut - 2; near <= cut + 2; ++near) {
        if (near >= top && near < 2 * top) check(near, power.exponent() + drop, n);
      }
    }
    // N + 1 digits ending in 5, exact: the dropped 5 alone rounds up.
    const std::uint64_t first = n == 7 ? 10000000 : 10000000000000000;
    const std::uint64_t last = 2 * top;
    for (std::uint64_t value = first + 5; value < last; value += (last - first) / 997 * 10) {
      check(value, 0, n);
    }
  }
  EXPECT_GT(answered, 1000);
  EXPECT_GT(declined, 1000);
}

}  // namespace
}  // namespace runtime
