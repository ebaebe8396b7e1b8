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
#include "runtime/numbers/number_item.h"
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

namespace number_item {

NumberItem readAndPrint(std::string_view text, NumberItemRoom& room, char exponentLetter) {
  const NumberReading reading = readNumber(text);
  if (reading.overflow) return {NumberItem::Kind::Overflow, false, 0, nullptr};
  if (reading.value.isZero()) return kZero;
  TextBuffer printed;
  formatDouble(printed, reading.value, exponentLetter);
  // After the sign position, the digits.
  const std::string_view digits = printed.view().substr(1);
  static_assert(std::tuple_size_v<NumberItemRoom> >= kTextCapacity - 2);
  std::copy(digits.begin(), digits.end(), room.begin());
  return {NumberItem::Kind::Number, reading.value.isNegative(),
          static_cast<std::uint8_t>(digits.size()), room.data()};
}

}  // namespace number_item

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
