// The two binary number formats of the run-time, and the double-precision
// value type.
//
// Both formats share one exponent range: a nonzero magnitude is
// 0.1bbb...b (binary) x 2^x with x from -127 to +127, so the smallest is
// 2^-128 (about 2.9E-39) and the largest (1 - 2^-p) x 2^127 (about 1.7E+38).
// There are no subnormal numbers, infinities or NaNs: zero is the only value
// outside that range. Single precision carries p = 24 bits (held in an IEEE
// float, whose wider range goes unused); double precision carries p = 56 bits,
// three more than an IEEE double holds, so it has its own type here.
//
// A Double is held as sign, significand and binary exponent:
//   value = (-1)^sign x significand x 2^exponent,
//   significand in [2^55, 2^56) and exponent in [kMinExponent, kMaxExponent],
//   or significand 0 for zero (which has no sign).
//
//   Double::fromInteger(45)                 -> 45
//   Double::fromParts(false, 361, -3)       -> 45.125 (361 / 8)
//   Double::fromParts(true, 1, -2)          -> -0.25
//   Double::largest()                       -> (2^56 - 1) x 2^71
#pragma once

#include <cstdint>

namespace runtime {

// One traits block per format. A value of the format is
// significand x 2^exponent with significand in [2^(kSignificandBits-1),
// 2^kSignificandBits); stored as a byte, the exponent is x + kExponentBias
// where x is the power of two of the binary point in front of the leading bit
// (0.1bbb x 2^x), so the stored bytes 1 to 255 are the numbers and 0 is zero.
template <int kBits>
struct BinaryFormatTraits {
  static constexpr int kSignificandBits = kBits;
  static constexpr int kExponentBias = 128;
  // x runs from 1 - kExponentBias to 255 - kExponentBias, i.e. -127 to 127.
  static constexpr int kMinPointExponent = 1 - kExponentBias;
  static constexpr int kMaxPointExponent = 255 - kExponentBias;
  // 0.1bbb x 2^x = significand x 2^(x - kSignificandBits).
  static constexpr int kMinExponent = kMinPointExponent - kSignificandBits;
  static constexpr int kMaxExponent = kMaxPointExponent - kSignificandBits;
  static constexpr std::uint64_t kMinSignificand = std::uint64_t{1} << (kBits - 1);
  static constexpr std::uint64_t kMaxSignificand = (std::uint64_t{1} << kBits) - 1;
};

using SingleTraits = BinaryFormatTraits<24>;
using DoubleTraits = BinaryFormatTraits<56>;

static_assert(SingleTraits::kMinExponent == -151 && SingleTraits::kMaxExponent == 103);
static_assert(DoubleTraits::kMinExponent == -183 && DoubleTraits::kMaxExponent == 71);

class Double {
 public:
  using Traits = DoubleTraits;

  // Zero.
  constexpr Double() = default;

  // The value (-1)^negative x significand x 2^exponent, which must be exactly
  // representable (at most 56 significant bits) and zero or within the range;
  // both are checked by assert. Any significand is accepted and normalised:
  //   fromParts(false, 3, 0) == fromParts(false, 3 << 53, -53)
  static Double fromParts(bool negative, std::uint64_t significand, int exponent);

  // An integer of magnitude below 2^56, exactly: fromInteger(-7) -> -7.
  static Double fromInteger(std::int64_t value);

  // The range limits: 2^-128 and (2^56 - 1) x 2^71.
  static Double smallest();
  static Double largest();

  bool isZero() const { return significand_ == 0; }
  bool isNegative() const { return negative_; }
  // 0 for zero, else in [2^55, 2^56).
  std::uint64_t significand() const { return significand_; }
  // Meaningless for zero (held as 0).
  int exponent() const { return exponent_; }

  Double negated() const;

  friend bool operator==(const Double&, const Double&) = default;

 private:
  bool negative_ = false;
  std::uint64_t significand_ = 0;
  int exponent_ = 0;
};

}  // namespace runtime
