// Reading a number, second step: decimal parts rounded to double precision.
//
// Rounding is exact: the result is the 56-bit value nearest to
// digits x 10^exponent, and of two equally near the one with an even
// significand (ties to even). No host floating point takes part. There are two
// ways to the same result: big integers for any parts (tryRoundToDouble), and
// for the common short numbers one or two machine-word operations
// (roundShortDecimal), which answer nothing outside their window.
//
// The range rules, in this order (E is the power of ten of the mantissa's
// last written digit, DecimalParts::lastDigitExponent):
//   1. No mantissa digit: 0.
//   2. E above 38: Overflow (error 6), whatever the digits: "0.1E40" (E 39)
//      and also "0E39", though its digits are zero.
//   3. The value rounded to 56 bits above the largest, (2^56 - 1) x 2^71,
//      about 1.7E+38: Overflow. "1E38" is fine; "100E37" has E 37 but is
//      1E39, and "12345E36" has E 36 but is 1.2345E40: both Overflow.
//   4. E below -55: 0, whatever the digits: "1E-56" and also
//      "1.00000000000000000000E-36" (E -56), though 1E-36 is in range.
//   5. The value rounded to 56 bits below the smallest, 2^-128, about
//      2.9E-39: 0. Otherwise the rounded value.
//
//   roundToDouble(scanNumber("45.125"))    -> 361 x 2^-3
//   roundToDouble(scanNumber("0.1"))       -> 57646075230342349 x 2^-59
//   roundToDouble(scanNumber("2E-39"))     -> 0
//   roundToDouble(scanNumber("2E38"))      -> raises Overflow
//   tryRoundToDouble(scanNumber("2E38"))   -> none
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/numbers/decimal_scan.h"
#include "runtime/numbers/double.h"

namespace runtime {

// The bounds of the rule on the last written digit.
inline constexpr std::int64_t kMaxLastDigitExponent = 38;
inline constexpr std::int64_t kMinLastDigitExponent = -55;

// A magnitude rounded to 56 bits with no bound on the exponent:
// significand x 2^exponent, significand in [2^55, 2^56), or 0.
struct RoundedBinary {
  std::uint64_t significand = 0;
  std::int64_t exponent = 0;
};

// The magnitude of the parts rounded to 56 bits with big integers, ties to
// even, without the range rules. The parts must be nonzero with their leading digit at a power
// of ten from -39 to 38: the range rules settle everything outside without
// rounding, and the big integers are sized for this span.
RoundedBinary roundToSignificand(const DecimalParts& parts);

// The parts as a Double by the range rules above. Where the rules give
// Overflow, tryRoundToDouble answers no value and roundToDouble raises it.
std::optional<Double> tryRoundToDouble(const DecimalParts& parts);
Double roundToDouble(const DecimalParts& parts);

// The same value by machine words, for short parts inside a window: exponent
// from -27 to 27 (5^27 is the largest power of 5 a word holds) and a leading
// digit below 10^38, with the last written digit at 10^-55 or above; and every
// zero but one that overflows. Outside the window, no value: then
// tryRoundToDouble decides (also every Overflow). Inside, the value is
// tryRoundToDouble's for the same text, ties and all.
//   roundShortDecimal(scanShortDecimal("45.125"))   -> 361 x 2^-3
//   roundShortDecimal(scanShortDecimal("0.1"))      -> 57646075230342349 x 2^-59
//   roundShortDecimal(scanShortDecimal("1E-28"))    -> none (exponent beyond -27)
//   roundShortDecimal(scanShortDecimal("2E38"))     -> none (decided by the range rules)
std::optional<Double> roundShortDecimal(const ShortDecimal& parts);

}  // namespace runtime
