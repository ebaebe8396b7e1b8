#include "runtime/numbers/double.h"

#include <bit>
#include <cassert>

namespace runtime {

Double Double::fromParts(bool negative, std::uint64_t significand, int exponent) {
  Double value;
  if (significand == 0) return value;
  // Shift the leading bit to bit 55. A wider significand may only lose zero
  // bits, or the value would not be exact.
  const int width = static_cast<int>(std::bit_width(significand));
  const int shift = Traits::kSignificandBits - width;
  if (shift >= 0) {
    significand <<= shift;
  } else {
    assert((significand & ((std::uint64_t{1} << -shift) - 1)) == 0 && "more than 56 bits");
    significand >>= -shift;
  }
  exponent -= shift;
  assert(exponent >= Traits::kMinExponent && exponent <= Traits::kMaxExponent &&
         "outside the range of the format");
  value.negative_ = negative;
  value.significand_ = significand;
  value.exponent_ = exponent;
  return value;
}

Double Double::fromInteger(std::int64_t value) {
  const bool negative = value < 0;
  // Magnitude without overflowing on the most negative value.
  const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                           : static_cast<std::uint64_t>(value);
  assert(magnitude <= Traits::kMaxSignificand && "an integer of more than 56 bits");
  return fromParts(negative, magnitude, 0);
}

Double Double::smallest() {
  return fromParts(false, Traits::kMinSignificand, Traits::kMinExponent);
}

Double Double::largest() {
  return fromParts(false, Traits::kMaxSignificand, Traits::kMaxExponent);
}

Double Double::negated() const {
  Double result = *this;
  if (!isZero()) result.negative_ = !negative_;
  return result;
}

}  // namespace runtime
