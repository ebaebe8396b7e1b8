// The two ways inside printedDigits (binary_to_decimal.h), declared for the
// tests and the fuzz target that compare them; a program prints numbers only
// through printedDigits, which takes the words' way where it answers and the
// big integers' way for every other value.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/numbers/binary_to_decimal.h"

namespace runtime {

// The two ways printedDigits takes, each giving the same digits wherever it
// answers; tests compare them.
namespace detail {

// By machine words, when the N + 1 leading digits are floor(value x 10^t)
// for some t from -27 to 27 (the powers 5^t a word holds): values from about
// 10^(N-27) to 10^(N+28). No answer outside.
//   printedDigitsInWords(361, -3, 16)   -> "45125", exponent -3
//   printedDigitsInWords(1, -128, 16)   -> none (2^-128 is about 2.9 x 10^-39)
std::optional<PrintedDigits> printedDigitsInWords(std::uint64_t significand, int exponent,
                                                  int significantDigits);

// By big integers, for any value.
//   printedDigitsWithBigIntegers(1, -128, 16) -> "2938735877055719", exponent -54
PrintedDigits printedDigitsWithBigIntegers(std::uint64_t significand, int exponent,
                                           int significantDigits);

}  // namespace detail

}  // namespace runtime
