// Numbers as text: the printed form of single- and double-precision numbers
// (number items on the screen and in file lines) and the value of a text.
//
//   numberItem(5.0f)                       -> " 5 "
//   numberText(parseNumber("  45.125"))    -> " 45.125"
//   numberText(parseNumber("1E20"))        -> " 1D+20"
//   numberText(parseNumber("1E20"), 'E')   -> " 1E+20"
//   parseNumber("12/31/84")                -> 12
//   parseNumber("9E99")                    -> raises Overflow (error 6)
//   readNumber("9E99").overflow            -> true
#pragma once

#include <string>
#include <string_view>

#include "runtime/numbers/double.h"

namespace runtime {

// Text to number in double precision: blanks, tabs and line feeds skipped,
// "&H"/"&O"/"&" 16-bit forms, mantissa, "%", "#", "!" endings, exponents with
// E or D, correctly rounded to 56 bits (ties to even). Overflow: error 6;
// below the range: 0. A text that does not begin with a number is 0.
// The steps and the range rules in full: decimal_scan.h, decimal_to_binary.h.
//   parseNumber("  -  4 .5")  -> -4.5        parseNumber("&HFFFF") -> -1
//   parseNumber("0.1E40")     -> Overflow    parseNumber("1E-56")  -> 0
Double parseNumber(std::string_view text);

// The same reading for a caller to whom an overflowing text is an answer,
// not a failure (a converted cell that cannot be a number stays text): it
// reports Overflow in `overflow` (with the value 0) instead of raising it.
//   readNumber(" 45.125") -> {45.125, false}    readNumber("&H10000") -> {0, true}
//   readNumber("1E-56")   -> {0, false}         readNumber("9E99")    -> {0, true}
struct NumberReading {
  Double value;
  bool overflow = false;
};
NumberReading readNumber(std::string_view text);

// Sign position ("-" or a blank) and the digits, 7 significant digits for
// single precision with the letter E; 16 for double with the letter given
// (D on the screen, E in DIF files: the same digits either way). The digits
// are those of the exact binary value, cut at N and rounded on the first
// digit dropped (binary_to_decimal.h); then the fixed form when the last
// digit stands at 10^-N or above and the number has at most N integer
// digits, else the exponent form with a two-digit exponent.
//   numberText(0.5f)        -> " .5"          numberText(10000000.0f) -> " 1E+07"
//   numberText(-3.0f)       -> "-3"           numberText(0.0f)        -> " 0"
//   numberText(parseNumber("12345678901234567")) -> " 1.234567890123457D+16"
// A float outside the single-precision range, which no counter reaches,
// prints as the format would hold it: a magnitude below 2^-128 as " 0", one
// above (2^24 - 1) x 2^103 (infinity too) as " 1.701412E+38" with its sign,
// and a NaN, which the format does not have, as " 0".
std::string numberText(float value);
std::string numberText(const Double& value, char exponentLetter = 'D');

// The number item: numberText and one trailing blank.
//   numberItem(0.0f) -> " 0 "     numberItem(parseNumber("-.25")) -> "-.25 "
std::string numberItem(float value);
std::string numberItem(const Double& value, char exponentLetter = 'D');

}  // namespace runtime
