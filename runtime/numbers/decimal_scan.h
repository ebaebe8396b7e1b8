// Reading a number, first step: the text scanned into its decimal parts.
//
// The grammar, read from the first character:
//   - Blanks, tabs and line feeds are skipped wherever they stand, also
//     between digits ("1 2" is 12); lower-case letters read as upper case.
//   - "&H" and hexadecimal digits, or "&O" or "&" and octal digits: a 16-bit
//     two's-complement integer ("&HFFFF" is -1). Reading stops at the first
//     character that is not a digit of the base; more than 16 bits is
//     Overflow (error 6).
//   - Otherwise an optional "+" or "-", then the mantissa: decimal digits with
//     at most one "." (a second "." ends the number). Then "%", "#" or "!"
//     ends the number, or "E" or "D" starts an exponent: an optional sign and
//     decimal digits, whose value stops growing at 32767 (no digits: 0).
//   - The first character that fits none of this ends the number; the rest
//     of the text is ignored.
//
//   scanNumber("  45.125")   -> digits 45125, exponent -3, lastDigitExponent -3
//   scanNumber("-4 .50")     -> negative, digits 45, exponent -1, lastDigitExponent -2
//   scanNumber("100E37")     -> digits 1, exponent 39, lastDigitExponent 37
//   scanNumber("&HFFFF")     -> negative, digits 1, exponent 0
//   scanNumber("E5")         -> no mantissa (the value 0)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace runtime {

struct DecimalParts {
  // Digits kept. A halfway point between two 56-bit values, or either range
  // limit, has at most 148 significant digits (an odd 57-bit number times
  // 2^-185 is that number times 5^185 over 10^185), so 160 digits and the
  // `inexact` mark decide every rounding exactly as all the digits would.
  static constexpr int kMaxDigits = 160;

  // value = (-1)^negative x digits x 10^exponent, exactly when !inexact;
  // when inexact, nonzero digits were dropped beyond kMaxDigits, and the value
  // lies strictly between that and (digits + 1) x 10^exponent.
  bool negative = false;
  // At least one mantissa digit was read (a zero counts). Without one the
  // text is no number and its value is 0.
  bool hasMantissa = false;
  bool inexact = false;
  // Significant digits, values 0 to 9, without leading or trailing zeros:
  // digits[0] and digits[digitCount - 1] are not 0. digitCount 0 is zero.
  int digitCount = 0;
  std::array<std::uint8_t, kMaxDigits> digits{};
  // Power of ten of digits[digitCount - 1].
  std::int64_t exponent = 0;
  // Power of ten of the last mantissa digit as written, zeros included: the
  // written exponent less the count of digits after the point ("100E37" ->
  // 37, "0.10E2" -> 0). The range rules read it; 0 for the "&" forms.
  std::int64_t lastDigitExponent = 0;
};

// Scans text as above. Overflow only for a "&" number beyond 16 bits; the
// decimal range is decided when the parts are rounded. tryScanNumber answers
// no parts for it, scanNumber raises it.
//   tryScanNumber("&HFFFF")  -> the parts of -1     tryScanNumber("&H10000") -> none
//   scanNumber("&H10000")    -> raises Overflow
std::optional<DecimalParts> tryScanNumber(std::string_view text);
DecimalParts scanNumber(std::string_view text);

// The parts of a common number in machine words: the same reading as
// DecimalParts, for a text whose significant digits are at most 19, so that
// they are one 64-bit number.
struct ShortDecimal {
  static constexpr int kMaxDigits = 19;

  // value = (-1)^negative x digits x 10^exponent, exactly.
  bool negative = false;
  bool hasMantissa = false;
  // The significant digits as a number, below 10^19 and without trailing
  // zeros (0 for zero); digitCount is how many there are (0 to 19).
  std::uint64_t digits = 0;
  int digitCount = 0;
  std::int64_t exponent = 0;
  // As in DecimalParts: the power of ten of the last mantissa digit written.
  std::int64_t lastDigitExponent = 0;
};

// The text scanned as scanNumber does, into machine words. No parts for a
// "&" form or for more than 19 significant digits: those are for scanNumber.
// Whenever it answers, its parts are scanNumber's with the digits as one
// number.
//   scanShortDecimal("  23.000")  -> digits 23, digitCount 2, exponent 0, lastDigitExponent -3
//   scanShortDecimal("-.05E1")    -> negative, digits 5, exponent -1, lastDigitExponent -1
//   scanShortDecimal("12345678901234567890")  -> none (20 significant digits)
//   scanShortDecimal("1234567890123456789000") -> digits 1234567890123456789, exponent 3
//   scanShortDecimal("&H10")      -> none
std::optional<ShortDecimal> scanShortDecimal(std::string_view text);

}  // namespace runtime
