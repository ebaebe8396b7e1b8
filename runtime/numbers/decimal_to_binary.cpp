#include "runtime/numbers/decimal_to_binary.h"

#include <array>
#include <bit>
#include <cassert>
#include <limits>

#include "runtime/errors/errors.h"
#include "runtime/numbers/big_unsigned.h"

namespace runtime {

namespace {

constexpr int kBits = DoubleTraits::kSignificandBits;
constexpr std::uint64_t kCarriedOut = std::uint64_t{1} << kBits;

// A value of 10^39 or more is above the largest, about 1.7E+38; one below
// 10^-39 rounds to less than the smallest, about 2.9E-39.
constexpr std::int64_t kMaxLeadingExponent = 38;
constexpr std::int64_t kMinLeadingExponent = -39;

// The quotient formed for a negative decimal exponent keeps at least this
// many bits: 56 for the significand, one to decide the half, and margin.
constexpr int kQuotientBits = 60;

// 10^0 to 10^19, every power of ten a 64-bit word holds.
constexpr auto kPowersOf10 = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;  // wraps once past the last entry, unused
  }
  return powers;
}();

// Round to nearest, ties to even: top holds the 56 bits kept, half the first
// bit dropped and sticky whether any later bit (or remainder) is nonzero.
// Exactly half way (half set, nothing behind it) goes to the even neighbour.
RoundedBinary roundHalfEven(std::uint64_t top, bool half, bool sticky, std::int64_t exponent) {
  if (half && (sticky || (top & 1) != 0)) ++top;
  if (top == kCarriedOut) {  // 1.11...1 rounded up to 10.00...0
    top >>= 1;
    ++exponent;
  }
  return {top, exponent};
}

// value x 2^exponent, exact, rounded to 56 bits.
RoundedBinary roundWord(std::uint64_t value, std::int64_t exponent) {
  const int width = static_cast<int>(std::bit_width(value));
  if (width <= kBits) return {value << (kBits - width), exponent - (kBits - width)};
  const int shift = width - kBits;
  const std::uint64_t below = value & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t halfBit = std::uint64_t{1} << (shift - 1);
  return roundHalfEven(value >> shift, (below & halfBit) != 0, (below & (halfBit - 1)) != 0,
                       exponent + shift);
}

// value x 2^exponent rounded to 56 bits; exact says whether value is the
// whole quantity or a quotient that left a remainder (then value must have
// more than 56 bits so that the remainder lies behind the half bit).
RoundedBinary roundBig(const BigUnsigned& value, std::int64_t exponent, bool exact) {
  const int width = value.bitLength();
  if (width <= kBits) {
    assert(exact);
    return roundWord(value.toU64(), exponent);
  }
  const int shift = width - kBits;
  return roundHalfEven(value.bits(shift, kBits), value.bits(shift - 1, 1) != 0,
                       value.anyBitBelow(shift - 1) || !exact, exponent + shift);
}

// An upper bound of the bit length of 5^power: log2(5) = 2.32193 < 2.322.
int pow5BitsBound(int power) {
  return power * 2322 / 1000 + 1;
}

BigUnsigned digitsAsInteger(const DecimalParts& parts) {
  BigUnsigned value;
  int i = 0;
  // Nine digits at a time: 10^9 < 2^32 is one limb step.
  while (i < parts.digitCount) {
    const int chunk = parts.digitCount - i < 9 ? parts.digitCount - i : 9;
    std::uint32_t part = 0;
    for (int j = 0; j < chunk; ++j)
      part = part * 10 + parts.digits[static_cast<std::size_t>(i + j)];
    value.multiplySmall(static_cast<std::uint32_t>(kPowersOf10[static_cast<std::size_t>(chunk)]));
    value.addSmall(part);
    i += chunk;
  }
  return value;
}

}  // namespace

RoundedBinary roundToSignificand(const DecimalParts& parts) {
  assert(parts.digitCount > 0);
  std::int64_t exponent = parts.exponent;
  assert(exponent + parts.digitCount - 1 >= kMinLeadingExponent &&
         exponent + parts.digitCount - 1 <= kMaxLeadingExponent);

  // Short texts, the common cells: at most 19 digits are one machine word,
  // and a nonnegative exponent that keeps the product in the word needs no
  // big integer at all.
  if (!parts.inexact && parts.digitCount <= 19 && exponent >= 0 && exponent <= 19) {
    std::uint64_t digits = 0;
    for (int i = 0; i < parts.digitCount; ++i)
      digits = digits * 10 + parts.digits[static_cast<std::size_t>(i)];
    const std::uint64_t scale = kPowersOf10[static_cast<std::size_t>(exponent)];
    if (digits <= std::numeric_limits<std::uint64_t>::max() / scale) {
      return roundWord(digits * scale, 0);
    }
  }

  BigUnsigned value = digitsAsInteger(parts);
  if (parts.inexact) {
    // The dropped digits put the value strictly between D and D + 1 units of
    // the last digit. D + 1/10 lies there too, and no halfway point or range
    // limit can (see DecimalParts::kMaxDigits), so it rounds the same way.
    value.multiplySmall(10);
    value.addSmall(1);
    --exponent;
  }

  if (exponent >= 0) {
    // An integer: D x 10^e = D x 5^e x 2^e.
    value.multiplyPow5(static_cast<int>(exponent));
    return roundBig(value, exponent, true);
  }

  // D x 10^-k = (D x 2^s / 5^k) x 2^(-s-k). The shift s makes the quotient
  // at least 2^(kQuotientBits - 1), so its remainder lies below the half bit.
  const int k = static_cast<int>(-exponent);
  int shift = kQuotientBits + pow5BitsBound(k) - value.bitLength();
  if (shift < 0) shift = 0;
  value.shiftLeft(shift);
  const bool exact = value.dividePow5(k);
  return roundBig(value, -static_cast<std::int64_t>(shift) - k, exact);
}

std::optional<Double> tryRoundToDouble(const DecimalParts& parts) {
  if (!parts.hasMantissa) return Double{};
  if (parts.lastDigitExponent > kMaxLastDigitExponent) return std::nullopt;
  if (parts.digitCount == 0) return Double{};

  const std::int64_t leading = parts.exponent + parts.digitCount - 1;
  if (leading > kMaxLeadingExponent) return std::nullopt;
  const bool zeroByLastDigit = parts.lastDigitExponent < kMinLastDigitExponent;
  // Below 10^38 there is no overflow to find, so a zero is settled now.
  if (leading < kMinLeadingExponent || (zeroByLastDigit && leading < kMaxLeadingExponent)) {
    return Double{};
  }

  const RoundedBinary rounded = roundToSignificand(parts);
  if (rounded.exponent > DoubleTraits::kMaxExponent) return std::nullopt;
  if (zeroByLastDigit || rounded.exponent < DoubleTraits::kMinExponent) return Double{};
  return Double::fromParts(parts.negative, rounded.significand, static_cast<int>(rounded.exponent));
}

Double roundToDouble(const DecimalParts& parts) {
  const std::optional<Double> value = tryRoundToDouble(parts);
  if (!value) raise(ErrorCode::Overflow);
  return *value;
}

}  // namespace runtime
