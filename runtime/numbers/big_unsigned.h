// A small unsigned big integer for exact decimal <-> binary conversion.
//
// Only what the conversions need: build from a machine word or from decimal
// digits, multiply and divide by small numbers and powers of 5 and 10, shift,
// compare and read bits. Numbers live in a fixed array of 32-bit limbs (least
// significant first), so nothing is allocated; the capacity covers the
// largest product the conversions form (see kCapacity).
//
//   BigUnsigned x(1000);  x.multiplyPow10(30);      // 10^33
//   x.dividePow5(33)  -> true (exact), x == 2^33
//   BigUnsigned y(7);  y.shiftRight(1)  -> true (a 1 bit was dropped), y == 3
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace runtime {

class BigUnsigned {
 public:
  // 24 limbs = 768 bits. Reading a text forms at most 161 significant digits
  // (535 bits), or a quotient's dividend of 61 bits more than 5^200 (525
  // bits); printing forms at most 2^56 x 10^55 (239 bits). Running out is a
  // fault of the caller and aborts rather than corrupting memory.
  static constexpr std::size_t kCapacity = 24;
  static constexpr int kLimbBits = 32;

  BigUnsigned() = default;
  explicit BigUnsigned(std::uint64_t value);

  bool isZero() const { return size_ == 0; }
  // Number of bits up to the leading 1; 0 for zero.
  int bitLength() const;
  // The count (at most 64) bits starting at bit index from, as a number.
  // Bits beyond the top read as 0; from may be negative (those read as 0).
  std::uint64_t bits(int from, int count) const;
  // Whether any bit below index is set.
  bool anyBitBelow(int index) const;
  // The value; the number must have at most 64 bits.
  std::uint64_t toU64() const;

  void multiplySmall(std::uint32_t factor);
  void addSmall(std::uint32_t addend);
  void multiplyPow5(int power);
  void multiplyPow10(int power);
  void shiftLeft(int count);
  // Floor of the quotient by 2^count; true when set bits were dropped.
  bool shiftRight(int count);
  // Floor of the quotient; returns the remainder. divisor > 0.
  std::uint32_t divideSmall(std::uint32_t divisor);
  // Floor of the quotient by 5^power or 10^power; true when it was exact.
  bool dividePow5(int power);
  bool dividePow10(int power);

  // -1, 0 or 1 as a is below, equal to or above b.
  friend int compare(const BigUnsigned& a, const BigUnsigned& b);
  friend bool operator==(const BigUnsigned& a, const BigUnsigned& b) { return compare(a, b) == 0; }

 private:
  void trim();
  void grow(std::size_t size);

  std::array<std::uint32_t, kCapacity> limbs_{};
  std::size_t size_ = 0;  // limbs in use; limbs_[size_ - 1] != 0 unless size_ == 0
};

}  // namespace runtime
