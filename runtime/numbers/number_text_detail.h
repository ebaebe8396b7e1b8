// The two ways inside readNumber (number_text.h), declared for the tests and
// the fuzz target that compare them; a program reads numbers only through
// readNumber, which takes the words' way where it answers and the big
// integers' way for every other text.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/numbers/number_text.h"

namespace runtime {

// The two ways readNumber takes, each giving readNumber's answer wherever it
// answers; tests compare them.
namespace detail {
// By machine words: texts of at most 19 significant digits whose value lies
// inside the window of roundShortDecimal (decimal_to_binary.h). No answer
// for any other text, and never Overflow.
//   readNumberInWords("  23.125") -> {23.125, false}
//   readNumberInWords("1E-30")    -> none        readNumberInWords("9E99") -> none
std::optional<NumberReading> readNumberInWords(std::string_view text);
// By big integers, for any text.
//   readNumberWithBigIntegers("9E99") -> {0, true}
NumberReading readNumberWithBigIntegers(std::string_view text);
}  // namespace detail

}  // namespace runtime
