// Printing a number, first step: the printed digits of a binary value.
//
// The digits come from the exact decimal expansion of significand x 2^exponent.
// Of that expansion the first N significant digits are kept, and the first
// dropped digit alone decides: 5 to 9 add one to the last kept digit (the
// carry runs through nines and may make one more leading digit), 0 to 4 leave
// it. Trailing zeros are then removed. The N + 1 leading digits are one exact
// product or quotient of machine words for values from 10^(N-27) to 10^(N+28)
// (every counter and price), and come from big integers outside.
//
//   printedDigits(361, -3, 16)                    -> "45125", exponent -3 (45.125)
//   printedDigits(9999999999999999.5 as 19999999999999999 x 2^-1, 16)
//                                                 -> "1", exponent 16
//   printedDigits(float 0.1 = 13421773 x 2^-27, 7) -> "1", exponent -1
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace runtime {

struct PrintedDigits {
  static constexpr int kMaxDigits = 17;

  // magnitude printed = digits x 10^exponent; digits are the characters
  // '0' to '9', the first and the last not '0'; count from 1 to N.
  std::array<char, kMaxDigits> digits{};
  int count = 0;
  int exponent = 0;

  std::string_view text() const { return {digits.data(), static_cast<std::size_t>(count)}; }
};

// significand must be nonzero and below 2^56, exponent from -400 to 200, and
// significantDigits (N) from 1 to 17.
PrintedDigits printedDigits(std::uint64_t significand, int exponent, int significantDigits);

}  // namespace runtime
