#include "runtime/numbers/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "runtime/errors/errors.h"
#include "runtime/numbers/binary_to_decimal.h"
#include "runtime/numbers/decimal_scan.h"
#include "runtime/numbers/decimal_to_binary.h"
#include "runtime/numbers/number_text_detail.h"

namespace runtime {

namespace {

constexpr int kSingleDigits = 7;
constexpr int kDoubleDigits = 16;

// IEEE single: 1 sign bit, 8 exponent bits (bias 127), 23 fraction bits.
constexpr int kIeeeFractionBits = 23;
constexpr std::uint32_t kIeeeExponentMask = 0xFF;
constexpr int kIeeeExponentBias = 127;

// The longest text: a sign, 17 digits, a point, a letter, a sign and two
// exponent digits; and a trailing blank.
constexpr std::size_t kTextCapacity = 1 + PrintedDigits::kMaxDigits + 1 + 4 + 1;

// A printed text built in place; the std::string is made once at the end.
class TextBuffer {
 public:
  void push(char c) { text_[size_++] = c; }
  void append(std::string_view part) {
    for (const char c : part) push(c);
  }
  void appendZeros(int count) {
    for (int i = 0; i < count; ++i) push('0');
  }
  std::string str() const { return {text_.data(), size_}; }
  std::string_view view() const { return {text_.data(), size_}; }

 private:
  // Only the first size_ bytes are ever read.
  std::array<char, kTextCapacity> text_;
  std::size_t size_ = 0;
};

// The printed form of digits x 10^exponent (digits without leading or
// trailing zeros), N significant digits at most, behind its sign position.
void formatDigits(TextBuffer& text, bool negative, const PrintedDigits& printed, int n,
                  char letter) {
  const std::string_view digits = printed.text();
  const int k = printed.count;
  const int e = printed.exponent;
  text.push(negative ? '-' : ' ');
  if (e >= -n && k + e <= n) {
    // Fixed form.
    if (e >= 0) {
      text.append(digits);
      text.appendZeros(e);
    } else if (k + e > 0) {
      text.append(digits.substr(0, static_cast<std::size_t>(k + e)));
      text.push('.');
      text.append(digits.substr(static_cast<std::size_t>(k + e)));
    } else {
      // No zero before the point: ".05", not "0.05".
      text.push('.');
      text.appendZeros(-(k + e));
      text.append(digits);
    }
    return;
  }
  // Exponent form: d1.d2...dk, the letter, a sign and two digits. Both
  // formats stay within 10^-39 to 10^39, so two digits always suffice.
  text.push(digits[0]);
  if (k > 1) {
    text.push('.');
    text.append(digits.substr(1));
  }
  const int power = e + k - 1;
  const int magnitude = power < 0 ? -power : power;
  text.push(letter);
  text.push(power < 0 ? '-' : '+');
  text.push(static_cast<char>('0' + magnitude / 10));
  text.push(static_cast<char>('0' + magnitude % 10));
}

// numberText of a float into the buffer.
void formatSingle(TextBuffer& text, float value) {
  // The float's own bits give its exact value; no float arithmetic is done.
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased = (bits >> kIeeeFractionBits) & kIeeeExponentMask;
  std::uint64_t significand = bits & ((std::uint32_t{1} << kIeeeFractionBits) - 1);
  int exponent = 0;
  if (biased == kIeeeExponentMask) {
    // Infinity or NaN: the format has neither. NaN prints as zero; an
    // infinity as the largest value of its sign, like every magnitude above it.
    if (significand != 0) return text.append(" 0");
    significand = SingleTraits::kMaxSignificand;
    exponent = SingleTraits::kMaxExponent;
  } else if (biased == 0) {
    if (significand == 0) return text.append(" 0");
    exponent = 1 - kIeeeExponentBias - kIeeeFractionBits;  // subnormal
  } else {
    significand |= std::uint32_t{1} << kIeeeFractionBits;
    exponent = static_cast<int>(biased) - kIeeeExponentBias - kIeeeFractionBits;
  }
  // Normalise to 24 bits and keep to the single-precision range, which is
  // narrower than the IEEE one: magnitudes below 2^-128 are zero in it, and
  // none is above (2^24 - 1) x 2^103, so a float beyond prints as that.
  const int shift = SingleTraits::kSignificandBits - static_cast<int>(std::bit_width(significand));
  significand <<= shift;
  exponent -= shift;
  if (exponent < SingleTraits::kMinExponent) return text.append(" 0");
  if (exponent > SingleTraits::kMaxExponent) {
    significand = SingleTraits::kMaxSignificand;
    exponent = SingleTraits::kMaxExponent;
  }
  formatDigits(text, negative, printedDigits(significand, exponent, kSingleDigits), kSingleDigits,
               'E');
}

void formatDouble(TextBuffer& text, const Double& value, char exponentLetter) {
  if (value.isZero()) return text.append(" 0");
  formatDigits(text, value.isNegative(),
               printedDigits(value.significand(), value.exponent(), kDoubleDigits), kDoubleDigits,
               exponentLetter);
}

// The printed digits of a short decimal whose digits double precision
// keeps: at most 16 significant digits, its leading digit at 10^-30 to 10^30
// and its last written digit inside the range rules (decimal_to_binary.h).
// The value rounded to 56 bits lies within 0.14 of a unit in the 16th digit
// of the decimal, so printing it gives the decimal's digits back.
constexpr int kKeptPowerLimit = 30;

std::optional<PrintedDigits> keptDigits(const ShortDecimal& parts) {
  if (parts.digitCount > kDoubleDigits || parts.digits == 0) return std::nullopt;
  if (parts.lastDigitExponent < kMinLastDigitExponent ||
      parts.lastDigitExponent > kMaxLastDigitExponent) {
    return std::nullopt;
  }
  const std::int64_t power = parts.exponent + parts.digitCount - 1;
  if (power < -kKeptPowerLimit || power > kKeptPowerLimit) return std::nullopt;
  PrintedDigits printed;
  printed.count = parts.digitCount;
  printed.exponent = static_cast<int>(parts.exponent);
  std::uint64_t digits = parts.digits;
  for (int i = parts.digitCount - 1; i >= 0; --i) {
    printed.digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  return printed;
}

// The digits of a plain decimal, read straight from its characters: blanks
// (blank, tab, line feed) anywhere, a sign before the first digit or point,
// digits with at most one point, and, ending the number, any character that
// cannot continue one. A text holding what this does not cover (a second
// point or sign, an exponent letter, a type ending, a "&" form) is left to
// scanShortDecimal. What it answers is what scanShortDecimal and keptDigits
// would answer: the digits when double precision keeps them, else nothing.
struct PlainDecimal {
  bool read = false;  // false: not a plain decimal, or digits the format changes
  bool negative = false;
  PrintedDigits digits;  // count 0: the value is zero
};

constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

constexpr bool continuesNumber(char c) {
  switch (c) {
    case '+':
    case '-':
    case '.':
    case '&':
    case '%':
    case '#':
    case '!':
    case 'E':
    case 'e':
    case 'D':
    case 'd':
      return true;
    default:
      return c >= '0' && c <= '9';
  }
}

PlainDecimal plainDecimal(std::string_view text) {
  PlainDecimal plain;
  bool signed_ = false;
  bool point = false;
  bool anyDigit = false;
  // Significant digits from the first nonzero one, trailing zeros too (more
  // than the digits hold is left to scanShortDecimal), and the digits
  // written after the point.
  std::array<char, PrintedDigits::kMaxDigits>& kept = plain.digits.digits;
  int count = 0;
  int afterPoint = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      anyDigit = true;
      afterPoint += point ? 1 : 0;
      if (count == 0 && c == '0') continue;
      if (count == static_cast<int>(kept.size())) return {};
      kept[static_cast<std::size_t>(count++)] = c;
    } else if (isBlank(c)) {
      continue;
    } else if (c == '.' && !point) {
      point = true;
    } else if ((c == '-' || c == '+') && !signed_ && !point && !anyDigit) {
      signed_ = true;
      plain.negative = c == '-';
    } else if (continuesNumber(c)) {
      return {};
    } else {
      break;
    }
  }
  plain.read = true;
  if (count == 0) return plain;  // no digit, or zeros: the value 0
  // The last written digit at 10^-afterPoint; trailing zeros dropped.
  if (-afterPoint < kMinLastDigitExponent) return {};
  int exponent = -afterPoint;
  while (kept[static_cast<std::size_t>(count - 1)] == '0') {
    --count;
    ++exponent;
  }
  const int power = exponent + count - 1;
  if (count > kDoubleDigits || power < -kKeptPowerLimit || power > kKeptPowerLimit) return {};
  plain.digits.count = count;
  plain.digits.exponent = exponent;
  return plain;
}

}  // namespace

namespace detail {

std::optional<NumberReading> readNumberInWords(std::string_view text) {
  const std::optional<ShortDecimal> parts = scanShortDecimal(text);
  if (!parts) return std::nullopt;
  const std::optional<Double> value = roundShortDecimal(*parts);
  if (!value) return std::nullopt;
  return NumberReading{*value, false};
}

NumberReading readNumberWithBigIntegers(std::string_view text) {
  const std::optional<DecimalParts> parts = tryScanNumber(text);
  const std::optional<Double> value = parts ? tryRoundToDouble(*parts) : std::nullopt;
  if (!value) return {Double{}, true};
  return {*value, false};
}

}  // namespace detail

NumberReading readNumber(std::string_view text) {
  // readNumberInWords, then readNumberWithBigIntegers, written out: this is
  // the reading of every cell, and the words decide nearly all of them.
  if (const std::optional<ShortDecimal> parts = scanShortDecimal(text)) {
    if (const std::optional<Double> value = roundShortDecimal(*parts)) return {*value, false};
  }
  return detail::readNumberWithBigIntegers(text);
}

Double parseNumber(std::string_view text) {
  const NumberReading reading = readNumber(text);
  if (reading.overflow) raise(ErrorCode::Overflow);
  return reading.value;
}

namespace {

// The answer of readNumberItem holding the item.
NumberItemReading itemReading(bool zero, std::string_view item) {
  static_assert(NumberItemReading::kCapacity >= kTextCapacity);
  NumberItemReading reading;
  reading.zero = zero;
  reading.size = static_cast<std::uint8_t>(item.size());
  std::copy(item.begin(), item.end(), reading.bytes.begin());
  return reading;
}

}  // namespace

NumberItemReading readNumberItem(std::string_view text, char exponentLetter) {
  if (const WrittenDecimal written = writtenDecimal(text);
      written.kind != WrittenDecimal::Kind::Other) {
    if (written.kind == WrittenDecimal::Kind::Zero) return itemReading(true, " 0 ");
    TextBuffer item;
    item.push(written.negative ? '-' : ' ');
    for (const char c : written.digits) item.push(c);
    item.push(' ');
    return itemReading(false, item.view());
  }
  if (const PlainDecimal plain = plainDecimal(text); plain.read) {
    if (plain.digits.count == 0) return itemReading(true, " 0 ");
    TextBuffer item;
    formatDigits(item, plain.negative, plain.digits, kDoubleDigits, exponentLetter);
    item.push(' ');
    return itemReading(false, item.view());
  }
  if (const std::optional<ShortDecimal> parts = scanShortDecimal(text)) {
    // A zero is zero unless its last written digit lies beyond 10^38.
    if (parts->digits == 0 && parts->lastDigitExponent <= kMaxLastDigitExponent) {
      return itemReading(true, " 0 ");
    }
    if (const std::optional<PrintedDigits> printed = keptDigits(*parts)) {
      TextBuffer item;
      formatDigits(item, parts->negative, *printed, kDoubleDigits, exponentLetter);
      item.push(' ');
      return itemReading(false, item.view());
    }
  }
  const NumberReading reading = readNumber(text);
  if (reading.overflow) {
    NumberItemReading overflow;
    overflow.overflow = true;
    return overflow;
  }
  TextBuffer item;
  formatDouble(item, reading.value, exponentLetter);
  item.push(' ');
  return itemReading(reading.value.isZero(), item.view());
}

std::string numberText(float value) {
  TextBuffer text;
  formatSingle(text, value);
  return text.str();
}

std::string numberText(const Double& value, char exponentLetter) {
  TextBuffer text;
  formatDouble(text, value, exponentLetter);
  return text.str();
}

std::string numberItem(float value) {
  TextBuffer text;
  formatSingle(text, value);
  text.push(' ');
  return text.str();
}

std::string numberItem(const Double& value, char exponentLetter) {
  TextBuffer text;
  formatDouble(text, value, exponentLetter);
  text.push(' ');
  return text.str();
}

}  // namespace runtime
