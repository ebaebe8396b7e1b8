// Machine words for the short conversions: a 128-bit unsigned integer, which
// GCC and Clang provide on 64-bit hosts, the powers of 5 and 10 that a 64-bit
// word holds, and the decimal digit count of a word.
//
// A common number is at most 19 decimal digits (below 10^19 < 2^64) or a
// 56-bit significand; either times a power of 5 up to 5^27 (below 2^63) is
// below 2^127, so the exact products of the short paths fit one Wide.
//
//   Wide{kPowersOf5[27]} * 9999999999999999999u  -> exact, about 2^126
//   bitWidth(Wide{1} << 100)                      -> 101
//   decimalDigitCount(1000)                       -> 4
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace runtime {

__extension__ typedef unsigned __int128 Wide;

// The powers Base^0 to Base^Last, each in one word.
template <std::uint64_t Base, std::size_t Last>
constexpr std::array<std::uint64_t, Last + 1> powersOf() {
  std::array<std::uint64_t, Last + 1> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= Base;  // wraps once past the last entry, unused
  }
  return powers;
}

// 5^0 to 5^27: 5^27 = 7450580596923828125 < 2^63 (and 5^28 > 2^64).
inline constexpr int kMaxWordPow5 = 27;
inline constexpr auto kPowersOf5 = powersOf<5, kMaxWordPow5>();

// 10^0 to 10^19: 10^19 < 2^64 < 10^20.
inline constexpr int kMaxWordPow10 = 19;
inline constexpr auto kPowersOf10 = powersOf<10, kMaxWordPow10>();

static_assert(kPowersOf5[kMaxWordPow5] == 7450580596923828125u);
static_assert(kPowersOf10[kMaxWordPow10] == 10000000000000000000u);

// Bits up to the leading 1; 0 for zero.
constexpr int bitWidth(Wide value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  if (high != 0) return 64 + static_cast<int>(std::bit_width(high));
  return static_cast<int>(std::bit_width(static_cast<std::uint64_t>(value)));
}

// The number of decimal digits of a nonzero word: 1233 / 4096 is just below
// log10(2), so w = floor(bits x 1233 / 4096) is the digit count less one or
// the digit count itself, and comparing with 10^w tells which.
constexpr int decimalDigitCount(std::uint64_t value) {
  const int w = (static_cast<int>(std::bit_width(value)) * 1233) >> 12;
  return w + (value >= kPowersOf10[static_cast<std::size_t>(w)] ? 1 : 0);
}

static_assert(decimalDigitCount(1) == 1 && decimalDigitCount(9) == 1 &&
              decimalDigitCount(10) == 2 && decimalDigitCount(999) == 3 &&
              decimalDigitCount(kPowersOf10[kMaxWordPow10] - 1) == 19 &&
              decimalDigitCount(~std::uint64_t{0}) == 20);

}  // namespace runtime
