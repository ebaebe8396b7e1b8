// Numbers as text: the printed form of single- and double-precision numbers
// (number items on the screen and in file lines) and the value of a text.
//
//   numberItem(5.0f)                       -> " 5 "
//   numberText(parseNumber("  45.125"))    -> " 45.125"
//   numberText(parseNumber("1E20"))        -> " 1D+20"
//   numberText(parseNumber("1E20"), 'E')   -> " 1E+20"
//   parseNumber("12/31/84")                -> 12
//   parseNumber("9E99")                    -> raises Overflow (error 6)
#pragma once

#include <string>
#include <string_view>

#include "runtime/numbers/double.h"

namespace runtime {

// Text to number in double precision: blanks, tabs and line feeds skipped,
// "&H"/"&O"/"&" 16-bit forms, mantissa, "%", "#", "!" endings, exponents with
// E or D, correctly rounded to 56 bits (ties to even). Overflow: error 6;
// below the range: 0. A text that does not begin with a number is 0.
Double parseNumber(std::string_view text);

// Sign position ("-" or a blank) and the digits, 7 significant digits for
// single precision with the letter E; 16 for double with the letter given
// (D on the screen).
std::string numberText(float value);
std::string numberText(const Double& value, char exponentLetter = 'D');

// The number item: numberText and one trailing blank.
std::string numberItem(float value);
std::string numberItem(const Double& value, char exponentLetter = 'D');

}  // namespace runtime
