#include "runtime/numbers/big_unsigned.h"

#include <bit>
#include <cstdlib>

#include "runtime/numbers/wide_word.h"

namespace runtime {

namespace {

// The largest power of 5 that fits one limb: 5^13 = 1220703125 < 2^32, so
// each step of a power is one limb operation.
constexpr int kPow5Step = 13;
static_assert(kPowersOf5[kPow5Step] <= 0xFFFFFFFFu && kPowersOf5[kPow5Step + 1] > 0xFFFFFFFFu);

// 5^power as one limb, power from 0 to kPow5Step.
constexpr std::uint32_t pow5Limb(int power) {
  return static_cast<std::uint32_t>(kPowersOf5[static_cast<std::size_t>(power)]);
}

}  // namespace

// Limbs at and above size_ are kept zero, so shifts and adds may read them.

BigUnsigned::BigUnsigned(std::uint64_t value) {
  limbs_[0] = static_cast<std::uint32_t>(value);
  limbs_[1] = static_cast<std::uint32_t>(value >> kLimbBits);
  size_ = 2;
  trim();
}

void BigUnsigned::trim() {
  while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
}

void BigUnsigned::grow(std::size_t size) {
  // Every bound in the conversions is far inside the capacity (see the
  // header); passing it would be a fault in the caller, never a user error.
  if (size > kCapacity) std::abort();
  if (size > size_) size_ = size;
}

int BigUnsigned::bitLength() const {
  if (size_ == 0) return 0;
  return static_cast<int>((size_ - 1) * kLimbBits) +
         static_cast<int>(std::bit_width(limbs_[size_ - 1]));
}

std::uint64_t BigUnsigned::bits(int from, int count) const {
  if (count <= 0) return 0;
  if (from < 0) {
    if (count + from <= 0) return 0;
    return bits(0, count + from) << -from;
  }
  const auto limbAt = [this](std::size_t i) -> std::uint64_t { return i < size_ ? limbs_[i] : 0; };
  const auto first = static_cast<std::size_t>(from / kLimbBits);
  const int offset = from % kLimbBits;
  // 64 bits from the start of the first limb, moved down by the offset and
  // topped up from the third limb.
  std::uint64_t result = (limbAt(first) | (limbAt(first + 1) << kLimbBits)) >> offset;
  if (offset > 0) result |= limbAt(first + 2) << (2 * kLimbBits - offset);
  if (count < 64) result &= (std::uint64_t{1} << count) - 1;
  return result;
}

bool BigUnsigned::anyBitBelow(int index) const {
  if (index <= 0) return false;
  const auto whole = static_cast<std::size_t>(index / kLimbBits);
  for (std::size_t i = 0; i < whole && i < size_; ++i) {
    if (limbs_[i] != 0) return true;
  }
  const int rest = index % kLimbBits;
  if (rest == 0 || whole >= size_) return false;
  return (limbs_[whole] & ((std::uint32_t{1} << rest) - 1)) != 0;
}

std::uint64_t BigUnsigned::toU64() const {
  if (size_ > 2) std::abort();
  return (std::uint64_t{limbs_[1]} << kLimbBits) | limbs_[0];
}

void BigUnsigned::multiplySmall(std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < size_; ++i) {
    // factor x limb + carry < 2^32 x 2^32: fits 64 bits.
    const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
    limbs_[i] = static_cast<std::uint32_t>(product);
    carry = product >> kLimbBits;
  }
  if (carry != 0) {
    grow(size_ + 1);
    limbs_[size_ - 1] = static_cast<std::uint32_t>(carry);
  }
  trim();
}

void BigUnsigned::addSmall(std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (std::size_t i = 0; carry != 0; ++i) {
    if (i == size_) grow(size_ + 1);
    const std::uint64_t sum = std::uint64_t{limbs_[i]} + carry;
    limbs_[i] = static_cast<std::uint32_t>(sum);
    carry = sum >> kLimbBits;
  }
}

void BigUnsigned::multiplyPow5(int power) {
  for (; power >= kPow5Step; power -= kPow5Step) multiplySmall(pow5Limb(kPow5Step));
  if (power > 0) multiplySmall(pow5Limb(power));
}

void BigUnsigned::multiplyPow10(int power) {
  multiplyPow5(power);
  shiftLeft(power);
}

void BigUnsigned::shiftLeft(int count) {
  if (size_ == 0 || count <= 0) return;
  const auto whole = static_cast<std::size_t>(count / kLimbBits);
  const int rest = count % kLimbBits;
  const std::size_t oldSize = size_;
  grow(size_ + whole + 1);
  for (std::size_t i = oldSize; i-- > 0;) {
    const std::uint64_t wide = std::uint64_t{limbs_[i]} << rest;
    limbs_[i + whole + 1] |= static_cast<std::uint32_t>(wide >> kLimbBits);
    limbs_[i + whole] = static_cast<std::uint32_t>(wide);
  }
  for (std::size_t i = 0; i < whole; ++i) limbs_[i] = 0;
  trim();
}

bool BigUnsigned::shiftRight(int count) {
  if (size_ == 0 || count <= 0) return false;
  const bool dropped = anyBitBelow(count);
  const auto whole = static_cast<std::size_t>(count / kLimbBits);
  const int rest = count % kLimbBits;
  if (whole >= size_) {
    limbs_.fill(0);
    size_ = 0;
    return dropped;
  }
  const std::size_t newSize = size_ - whole;
  for (std::size_t i = 0; i < newSize; ++i) {
    const std::uint64_t low = limbs_[i + whole];
    const std::uint64_t high = i + whole + 1 < size_ ? limbs_[i + whole + 1] : 0;
    limbs_[i] = static_cast<std::uint32_t>(((high << kLimbBits) | low) >> rest);
  }
  for (std::size_t i = newSize; i < size_; ++i) limbs_[i] = 0;
  size_ = newSize;
  trim();
  return dropped;
}

std::uint32_t BigUnsigned::divideSmall(std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (std::size_t i = size_; i-- > 0;) {
    // remainder < divisor < 2^32, so the partial dividend fits 64 bits.
    const std::uint64_t part = (remainder << kLimbBits) | limbs_[i];
    limbs_[i] = static_cast<std::uint32_t>(part / divisor);
    remainder = part % divisor;
  }
  trim();
  return static_cast<std::uint32_t>(remainder);
}

bool BigUnsigned::dividePow5(int power) {
  // floor(floor(x / a) / b) == floor(x / (a b)), and the quotient is exact
  // exactly when every step leaves no remainder.
  bool exact = true;
  for (; power >= kPow5Step; power -= kPow5Step) exact &= divideSmall(pow5Limb(kPow5Step)) == 0;
  if (power > 0) exact &= divideSmall(pow5Limb(power)) == 0;
  return exact;
}

bool BigUnsigned::dividePow10(int power) {
  const bool lostBits = shiftRight(power);
  return dividePow5(power) && !lostBits;
}

int compare(const BigUnsigned& a, const BigUnsigned& b) {
  if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
  for (std::size_t i = a.size_; i-- > 0;) {
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace runtime
