#include "runtime/numbers/binary_to_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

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
    // The same value as given and with its significand moved up to 56 bits:
    // the two take different routes (machine words or big integers).
    const int shift = 56 - static_cast<int>(std::bit_width(row.significand));
    for (const auto& [significand, exponent] :
         {std::pair{row.significand, row.exponent},
          std::pair{row.significand << shift, row.exponent - shift}}) {
      SCOPED_TRACE(exponent);
      const PrintedDigits printed = printedDigits(significand, exponent, row.n);
      EXPECT_EQ(printed.text(), row.digits);
      EXPECT_EQ(printed.exponent, row.power);
    }
  }
}

}  // namespace
}  // namespace runtime
