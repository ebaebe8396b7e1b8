#include "runtime/numbers/binary_to_decimal.h"

#include <bit>
#include <cassert>

#include "runtime/numbers/big_unsigned.h"
#include "runtime/numbers/binary_to_decimal_detail.h"
#include "runtime/numbers/wide_word.h"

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

// An estimate of the power of ten of the leading digit of significand x
// 2^exponent, off by at most one either way: the value lies in
// [2^(b-1), 2^b), and 1233 / 4096 is just below log10(2).
int leadingPowerEstimate(std::uint64_t significand, int exponent) {
  const int b = exponent + static_cast<int>(std::bit_width(significand));
  return ((b - 1) * 1233) >> 12;  // floor, also for negatives (C++20 shift)
}

// Any value: T = floor(value / 10^s), with s chosen so that T holds limit or
// limit + 1 digits; its digits are the leading digits of the expansion and
// the last stands at 10^s.
void generateBig(Generated& out, std::uint64_t significand, int exponent, int limit) {
  // The estimate of the leading power of ten is near; the loop corrects it.
  int leading = leadingPowerEstimate(significand, exponent);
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

// floor(significand x 2^exponent x 10^t) for t from -27 to 27, when the
// result is below 2^64. For t >= 0 it is the product by 5^t shifted by
// exponent + t; for t < 0 the quotient by 5^-t of the value shifted by
// exponent + t, since floor(floor(x / a) / b) == floor(x / (a b)).
std::uint64_t scaledFloor(std::uint64_t significand, int exponent, int t) {
  const int shift = exponent + t;
  if (t >= 0) {
    // significand x 5^t < 2^56 x 2^63 = 2^119.
    const Wide product = Wide{significand} * kPowersOf5[static_cast<std::size_t>(t)];
    if (shift >= 0) return static_cast<std::uint64_t>(product << shift);
    return -shift >= 128 ? 0 : static_cast<std::uint64_t>(product >> -shift);
  }
  // The shifted value is the result times 5^-t, below 2^64 x 5^27 < 2^127.
  Wide value = 0;
  if (shift >= 0) {
    value = Wide{significand} << shift;
  } else if (-shift < 64) {
    value = significand >> -shift;
  }
  return static_cast<std::uint64_t>(value / kPowersOf5[static_cast<std::size_t>(-t)]);
}

// Removes the trailing zeros of a nonzero word, counting them in power:
// eight at a time, then what is left of a run (at most seven) as four, two
// and one.
void removeTrailingZeros(std::uint64_t& value, int& power) {
  while (value % 100000000 == 0) {
    value /= 100000000;
    power += 8;
  }
  if (value % 10000 == 0) {
    value /= 10000;
    power += 4;
  }
  if (value % 100 == 0) {
    value /= 100;
    power += 2;
  }
  if (value % 10 == 0) {
    value /= 10;
    power += 1;
  }
}

// "00" to "99": two digits per division.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The printed digits of digits x 10^power, digits a nonzero word without
// trailing zeros.
PrintedDigits printedOf(std::uint64_t digits, int power) {
  PrintedDigits result;
  result.count = decimalDigitCount(digits);
  result.exponent = power;
  char* const out = result.digits.data();
  int i = result.count;
  for (; i >= 2; i -= 2, digits /= 100) {
    const std::size_t pair = 2 * static_cast<std::size_t>(digits % 100);
    out[i - 2] = kDigitPairs[pair];
    out[i - 1] = kDigitPairs[pair + 1];
  }
  if (i == 1) out[0] = static_cast<char>('0' + digits);
  return result;
}

}  // namespace

namespace detail {

std::optional<PrintedDigits> printedDigitsInWords(std::uint64_t significand, int exponent,
                                                  int significantDigits) {
  assert(significand != 0 && significand < (std::uint64_t{1} << 56));
  assert(significantDigits >= 1 && significantDigits <= PrintedDigits::kMaxDigits);
  const int n = significantDigits;

  // A value whose whole decimal expansion has at most n digits prints as it
  // stands, nothing dropped: the prices in eighths, the volumes, the
  // counters. With its trailing zero bits taken off, the value is the
  // integer odd x 2^e for e >= 0; for e = -k < 0 it is odd x 5^k x 10^-k,
  // and the odd number odd x 5^k ends in a digit that is not 0.
  const int zeroBits = std::countr_zero(significand);
  const std::uint64_t odd = significand >> zeroBits;
  const int e = exponent + zeroBits;
  std::uint64_t whole = 0;
  int power = 0;
  if (e >= 0 && e < 64 - static_cast<int>(std::bit_width(odd))) {
    whole = odd << e;
  } else if (e < 0 && -e <= kMaxWordPow5) {
    const Wide product = Wide{odd} * kPowersOf5[static_cast<std::size_t>(-e)];
    if ((product >> 64) == 0) {
      whole = static_cast<std::uint64_t>(product);
      power = e;
    }
  }
  if (whole != 0 && whole < kPowersOf10[static_cast<std::size_t>(n)]) {
    if (e >= 0) removeTrailingZeros(whole, power);
    return printedOf(whole, power);
  }

  // T = floor(value x 10^t) with t = n - leading holds the n + 1 leading
  // digits of the expansion (at most 18, so below 10^18 < 2^64), its last
  // at 10^-t. The estimate of the leading power of ten is off by at most one
  // either way, and T shows which: one digit too many is cut off (the floors
  // compose), one too few is computed again.
  int leading = leadingPowerEstimate(significand, exponent);
  int t = n - leading;
  if (t < -kMaxWordPow5 || t > kMaxWordPow5) return std::nullopt;
  std::uint64_t scaled = scaledFloor(significand, exponent, t);
  if (scaled < kPowersOf10[static_cast<std::size_t>(n)]) {
    if (t == kMaxWordPow5) return std::nullopt;
    --leading;
    scaled = scaledFloor(significand, exponent, ++t);
  } else if (scaled >= kPowersOf10[static_cast<std::size_t>(n + 1)]) {
    ++leading;
    scaled /= 10;
  }
  assert(scaled >= kPowersOf10[static_cast<std::size_t>(n)] &&
         scaled < kPowersOf10[static_cast<std::size_t>(n + 1)]);

  // The first dropped digit alone decides; a carry out of n nines is 10^n,
  // which is the digit 1, n places up.
  std::uint64_t kept = scaled / 10;
  power = leading - n + 1;
  if (scaled % 10 >= 5) {
    ++kept;
    if (kept == kPowersOf10[static_cast<std::size_t>(n)]) {
      kept = 1;
      power += n;
    }
  }
  removeTrailingZeros(kept, power);
  return printedOf(kept, power);
}

PrintedDigits printedDigitsWithBigIntegers(std::uint64_t significand, int exponent,
                                           int significantDigits) {
  assert(significand != 0 && significand < (std::uint64_t{1} << 56));
  assert(significantDigits >= 1 && significantDigits <= PrintedDigits::kMaxDigits);
  const int n = significantDigits;

  Generated out;
  generateBig(out, significand, exponent, n + 1);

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

}  // namespace detail

PrintedDigits printedDigits(std::uint64_t significand, int exponent, int significantDigits) {
  if (const std::optional<PrintedDigits> printed =
          detail::printedDigitsInWords(significand, exponent, significantDigits)) {
    return *printed;
  }
  return detail::printedDigitsWithBigIntegers(significand, exponent, significantDigits);
}

}  // namespace runtime
