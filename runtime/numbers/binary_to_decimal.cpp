#include "runtime/numbers/binary_to_decimal.h"

#include <bit>
#include <cassert>

#include "runtime/numbers/big_unsigned.h"

namespace runtime {

namespace {

// Digits as generated: the leading significant digits of the expansion, at
// most N + 1 of them (the kept ones and the first dropped one, or fewer when
// the expansion ends), and the power of ten of the last one.
struct Generated {
  std::array<char, PrintedDigits::kMaxDigits + 2> digits{};
  int count = 0;
  int exponent = 0;
};

// Appends the decimal digits of a word (nonzero).
void appendWord(Generated& out, std::uint64_t value) {
  char reversed[20];
  int n = 0;
  for (; value != 0; value /= 10) reversed[n++] = static_cast<char>('0' + value % 10);
  while (n > 0) out.digits[static_cast<std::size_t>(out.count++)] = reversed[--n];
}

// Keeps at most limit digits; those cut off behind the first dropped digit
// cannot change the result.
void cutTo(Generated& out, int limit) {
  if (out.count > limit) {
    out.exponent += out.count - limit;
    out.count = limit;
  }
}

// The value is an integer of one word: its digits, then cut.
bool generateInteger(Generated& out, std::uint64_t significand, int exponent, int limit) {
  if (exponent < 0 || static_cast<int>(std::bit_width(significand)) + exponent > 64) return false;
  appendWord(out, significand << exponent);
  out.exponent = 0;
  cutTo(out, limit);
  return true;
}

// The value has a fraction of at most 60 bits: the integer part's digits,
// then one fraction digit per multiplication by ten. frac < 2^60 keeps
// frac x 10 < 2^64. The expansion of a binary fraction ends, so the loop
// stops when the fraction is used up or enough digits are out.
bool generateFraction(Generated& out, std::uint64_t significand, int exponent, int limit) {
  constexpr int kMaxFractionBits = 60;
  if (exponent >= 0 || -exponent > kMaxFractionBits) return false;
  const int fractionBits = -exponent;
  const std::uint64_t mask = (std::uint64_t{1} << fractionBits) - 1;
  const std::uint64_t integerPart = significand >> fractionBits;
  std::uint64_t fraction = significand & mask;
  if (integerPart != 0) appendWord(out, integerPart);
  out.exponent = 0;
  if (out.count >= limit) {
    cutTo(out, limit);
    return true;
  }
  while (fraction != 0 && out.count < limit) {
    fraction *= 10;
    const char digit = static_cast<char>('0' + (fraction >> fractionBits));
    fraction &= mask;
    --out.exponent;
    // Leading zeros of a value below 1 are no significant digits.
    if (out.count == 0 && digit == '0') continue;
    out.digits[static_cast<std::size_t>(out.count++)] = digit;
  }
  return true;
}

// Any value: T = floor(value / 10^s), with s chosen so that T holds limit or
// limit + 1 digits; its digits are the leading digits of the expansion and
// the last stands at 10^s.
void generateBig(Generated& out, std::uint64_t significand, int exponent, int limit) {
  // value in [2^(b-1), 2^b). 1233 / 4096 is just below log10(2), so the
  // estimate of the leading power of ten is near; the loop corrects it.
  const int b = exponent + static_cast<int>(std::bit_width(significand));
  int leading = ((b - 1) * 1233) >> 12;  // floor, also for negatives (C++20 shift)
  BigUnsigned lower(1);
  lower.multiplyPow10(limit - 1);
  BigUnsigned upper(1);
  upper.multiplyPow10(limit + 1);
  for (;;) {
    const int s = leading - (limit - 1);
    BigUnsigned t(significand);
    if (s < 0) t.multiplyPow10(-s);
    if (exponent > 0) t.shiftLeft(exponent);
    // floor(floor(x / a) / b) == floor(x / (a b)): the divisions compose.
    if (exponent < 0) t.shiftRight(-exponent);
    if (s > 0) t.dividePow10(s);
    if (compare(t, lower) < 0) {
      --leading;
    } else if (compare(t, upper) >= 0) {
      ++leading;
    } else {
      appendWord(out, t.toU64());
      out.exponent = s;
      cutTo(out, limit);
      return;
    }
  }
}

}  // namespace

PrintedDigits printedDigits(std::uint64_t significand, int exponent, int significantDigits) {
  assert(significand != 0 && significand < (std::uint64_t{1} << 56));
  assert(significantDigits >= 1 && significantDigits <= PrintedDigits::kMaxDigits);
  const int n = significantDigits;

  Generated out;
  if (!generateInteger(out, significand, exponent, n + 1) &&
      !generateFraction(out, significand, exponent, n + 1)) {
    generateBig(out, significand, exponent, n + 1);
  }

  PrintedDigits result;
  int count = out.count;
  int lastExponent = out.exponent;
  bool roundUp = false;
  if (count == n + 1) {
    roundUp = out.digits[static_cast<std::size_t>(n)] >= '5';
    count = n;
    ++lastExponent;
  }
  if (roundUp) {
    int i = count - 1;
    for (; i >= 0 && out.digits[static_cast<std::size_t>(i)] == '9'; --i) {
      out.digits[static_cast<std::size_t>(i)] = '0';
    }
    if (i >= 0) {
      ++out.digits[static_cast<std::size_t>(i)];
    } else {
      // All nines: 99...9 + 1 = 10^count, one digit "1" count places up.
      out.digits[0] = '1';
      lastExponent += count;
      count = 1;
    }
  }
  while (count > 1 && out.digits[static_cast<std::size_t>(count - 1)] == '0') {
    --count;
    ++lastExponent;
  }
  for (int i = 0; i < count; ++i) {
    result.digits[static_cast<std::size_t>(i)] = out.digits[static_cast<std::size_t>(i)];
  }
  result.count = count;
  result.exponent = lastExponent;
  return result;
}

}  // namespace runtime
