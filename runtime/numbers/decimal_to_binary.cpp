#include "runtime/numbers/decimal_to_binary.h"

#include <array>
#include <bit>
#include <cassert>

#include "runtime/errors/errors.h"
#include "runtime/numbers/big_unsigned.h"
#include "runtime/numbers/wide_word.h"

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

// floor(2^64 / 5^k) for k from 1 to 27; 5^k never divides 2^64, so this is
// also floor((2^64 - 1) / 5^k).
constexpr auto kReciprocalsOf5 = [] {
  std::array<std::uint64_t, kMaxWordPow5 + 1> reciprocals{};
  for (std::size_t k = 1; k < reciprocals.size(); ++k) {
    reciprocals[k] = ~std::uint64_t{0} / kPowersOf5[k];
  }
  return reciprocals;
}();

// floor(n / 5^k) and its remainder, for k from 1 to 27. With r the
// reciprocal above, n/d - 1 < n (2^64/d - 1) / 2^64 <= n r / 2^64 <= n/d
// (n < 2^64), so the high word of n x r is the quotient or one less, and
// the remainder shows which.
std::uint64_t dividePow5(std::uint64_t n, int k, std::uint64_t& remainder) {
  const std::uint64_t divisor = kPowersOf5[static_cast<std::size_t>(k)];
  auto quotient = static_cast<std::uint64_t>(
      (Wide{n} * kReciprocalsOf5[static_cast<std::size_t>(k)]) >> 64);
  remainder = n - quotient * divisor;
  if (remainder >= divisor) {
    ++quotient;
    remainder -= divisor;
  }
  return quotient;
}

// (value + a fraction below 1) x 2^exponent rounded to 56 bits, where
// sticky says whether that fraction is nonzero; with sticky, value must have
// more than 56 bits so that the fraction lies behind the half bit.
RoundedBinary roundWord(std::uint64_t value, bool sticky, std::int64_t exponent) {
  const int width = static_cast<int>(std::bit_width(value));
  if (width <= kBits) {
    assert(!sticky);
    return {value << (kBits - width), exponent - (kBits - width)};
  }
  const int shift = width - kBits;
  const std::uint64_t below = value & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t halfBit = std::uint64_t{1} << (shift - 1);
  return roundHalfEven(value >> shift, (below & halfBit) != 0,
                       sticky || (below & (halfBit - 1)) != 0, exponent + shift);
}

// The same for a wide value.
RoundedBinary roundWide(Wide value, bool sticky, std::int64_t exponent) {
  if ((value >> 64) == 0) return roundWord(static_cast<std::uint64_t>(value), sticky, exponent);
  const int shift = bitWidth(value) - kBits;
  const Wide halfBit = Wide{1} << (shift - 1);
  return roundHalfEven(static_cast<std::uint64_t>(value >> shift), (value & halfBit) != 0,
                       sticky || (value & (halfBit - 1)) != 0, exponent + shift);
}

// value x 2^exponent rounded to 56 bits; exact says whether value is the
// whole quantity or a quotient that left a remainder (then value must have
// more than 56 bits so that the remainder lies behind the half bit).
RoundedBinary roundBig(const BigUnsigned& value, std::int64_t exponent, bool exact) {
  const int width = value.bitLength();
  if (width <= kBits) {
    assert(exact);
    return roundWord(value.toU64(), false, exponent);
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

std::optional<Double> roundShortDecimal(const ShortDecimal& parts) {
  if (!parts.hasMantissa) return Double{};
  if (parts.digitCount == 0) {
    // Zero digits: only "0E39" and beyond are not zero (they overflow).
    if (parts.lastDigitExponent > kMaxLastDigitExponent) return std::nullopt;
    return Double{};
  }
  // The window: 10^-27 <= value < 10^38, so that no range rule but the one on
  // the last digit can apply (10^38 rounds to no more than about 1.0E38, below
  // the largest; 10^-27 is far above the smallest), and 5^|exponent| is a word.
  const std::int64_t exponent = parts.exponent;
  const std::int64_t leading = exponent + parts.digitCount - 1;
  if (exponent < -kMaxWordPow5 || exponent > kMaxWordPow5 || leading > kMaxLeadingExponent - 1 ||
      parts.lastDigitExponent < kMinLastDigitExponent) {
    return std::nullopt;
  }

  RoundedBinary rounded;
  if (exponent >= 0) {
    // D x 10^e = (D x 5^e) x 2^e, and D x 5^e < 10^19 x 5^27 < 2^127: exact.
    const Wide product = Wide{parts.digits} * kPowersOf5[static_cast<std::size_t>(exponent)];
    rounded = roundWide(product, false, exponent);
  } else {
    // D x 10^-k = (D x 2^s / 5^k) x 2^(-s-k). With s chosen so that the
    // quotient Q has at least 57 bits, the 56 kept and the half bit are all
    // in Q and the remainder only adds to the sticky bits: exact. D x 2^s
    // has then at most 57 + 63 bits, and Q at most 58 (or, with s = 0, fewer
    // bits than D).
    const int k = static_cast<int>(-exponent);
    const std::uint64_t divisor = kPowersOf5[static_cast<std::size_t>(k)];
    const int shift = kBits + 1 + static_cast<int>(std::bit_width(divisor)) -
                      static_cast<int>(std::bit_width(parts.digits));
    const int s = shift > 0 ? shift : 0;
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    if (s + static_cast<int>(std::bit_width(parts.digits)) <= 64) {
      // The dividend is a word (prices of up to three decimals): a
      // multiplication by the reciprocal instead of a division.
      const std::uint64_t dividend = parts.digits << s;
      quotient = dividePow5(dividend, k, remainder);
    } else {
      const Wide dividend = Wide{parts.digits} << s;
      quotient = static_cast<std::uint64_t>(dividend / divisor);
      remainder = static_cast<std::uint64_t>(dividend - Wide{quotient} * divisor);
    }
    rounded = roundWord(quotient, remainder != 0, -static_cast<std::int64_t>(s) - k);
  }
  return Double::fromParts(parts.negative, rounded.significand, static_cast<int>(rounded.exponent));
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
