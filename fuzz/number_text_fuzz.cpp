// Numbers as text. Any text: parseNumber raises nothing but Overflow, and
// exactly when readNumber reports it, with the same value otherwise; and
// readNumberItem gives the item of that value in one step. Both ways
// of reading agree wherever the machine words answer: their scan gives the
// full scan's parts and their value the big integers' value; and so do both
// ways of printing the value read, in 16 and in 7 digits. A text of 15
// significant digits read, printed and read again gives the same value (56
// bits hold 16 digits, so the printed 16 digits round back to it). With MPFR
// present, the reading of a plain decimal text by either way is the exact
// rounding to 56 bits (ties to even) that MPFR computes.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "fuzz/fuzz_input.h"
#include "runtime/errors/errors.h"
#include "runtime/numbers/binary_to_decimal_detail.h"
#include "runtime/numbers/decimal_scan.h"
#include "runtime/numbers/number_item.h"
#include "runtime/numbers/number_text_detail.h"

#ifdef TALLYVERSE_FUZZ_MPFR
#include <gmp.h>
#include <mpfr.h>
#endif

namespace {

using fuzz::FuzzInput;
using fuzz::require;
using runtime::Double;

std::optional<Double> parsed(const std::string& text) {
  try {
    return runtime::parseNumber(text);
  } catch (const runtime::Error& error) {
    require(error.code() == runtime::ErrorCode::Overflow, "a reading raises only Overflow");
    return std::nullopt;
  }
}

bool sameReading(const runtime::NumberReading& a, const runtime::NumberReading& b) {
  return a.overflow == b.overflow && a.value == b.value;
}

bool sameDigits(const runtime::PrintedDigits& a, const runtime::PrintedDigits& b) {
  return a.text() == b.text() && a.exponent == b.exponent;
}

void checkScanInWords(const std::string& text) {
  const std::optional<runtime::ShortDecimal> words = runtime::scanShortDecimal(text);
  const std::optional<runtime::DecimalParts> parts = runtime::tryScanNumber(text);
  if (!words) return;
  require(parts.has_value(), "a text the words scan has parts");
  std::uint64_t digits = 0;
  for (int i = 0; i < parts->digitCount; ++i) {
    digits = digits * 10 + parts->digits[static_cast<std::size_t>(i)];
  }
  require(words->hasMantissa == parts->hasMantissa && words->negative == parts->negative &&
              words->digitCount == parts->digitCount && words->digits == digits &&
              words->exponent == parts->exponent &&
              words->lastDigitExponent == parts->lastDigitExponent,
          "the scan in words gives the full scan's parts");
}

void checkPrintingBothWays(const Double& value) {
  if (value.isZero()) return;
  const std::uint64_t m = value.significand();
  const int q = value.exponent();
  // In 16 digits, and the top 24 bits of it (a single-precision value) in 7.
  const std::pair<std::uint64_t, int> cases[] = {{m, q}, {m >> 32, q + 32}};
  const int digits[] = {16, 7};
  for (int i = 0; i < 2; ++i) {
    const auto [significand, exponent] = cases[i];
    const std::optional<runtime::PrintedDigits> words =
        runtime::detail::printedDigitsInWords(significand, exponent, digits[i]);
    if (!words) continue;
    require(sameDigits(*words, runtime::detail::printedDigitsWithBigIntegers(significand, exponent,
                                                                             digits[i])),
            "the printed digits in words are the big integers' digits");
  }
}

void checkAnyText(const std::string& text) {
  const std::optional<Double> value = parsed(text);
  const runtime::NumberReading reading = runtime::readNumber(text);
  require(reading.overflow == !value.has_value(),
          "readNumber reports the Overflow parseNumber raises");
  if (value) require(reading.value == *value, "readNumber gives parseNumber's value");
  require(sameReading(reading, runtime::detail::readNumberWithBigIntegers(text)),
          "readNumber gives the big integers' reading");
  if (const std::optional<runtime::NumberReading> words = runtime::detail::readNumberInWords(text)) {
    require(sameReading(*words, reading), "the reading in words is readNumber's");
  }
  checkScanInWords(text);
  // The item in one step is the reading's value printed.
  runtime::NumberItemRoom room;
  const runtime::NumberItem item = runtime::readNumberItem(text, room, 'E');
  require(item.kind != runtime::NumberItem::Kind::Unread &&
              (item.kind == runtime::NumberItem::Kind::Overflow) == reading.overflow,
          "readNumberItem overflows where the reading does");
  if (!reading.overflow) {
    require((item.kind == runtime::NumberItem::Kind::Zero) == reading.value.isZero() &&
                (item.negative ? "-" : " ") + std::string(item.digits()) + " " ==
                    runtime::numberItem(reading.value, 'E'),
            "readNumberItem gives the item of the reading's value");
  }
  if (value) {
    checkPrintingBothWays(*value);
    // Whatever was read prints, and the printed text reads without error.
    const std::string printed = runtime::numberText(*value);
    require(parsed(printed).has_value(), "a printed number reads back");
  }
}

// A decimal text with a point somewhere and an exponent: its digits, the
// power of ten of the last one, and the text as written.
struct PlainText {
  bool negative = false;
  std::string digits;
  long lastDigit = 0;
  std::string text;
};

PlainText plainText(FuzzInput& in, std::size_t digitCount) {
  PlainText plain;
  plain.negative = in.bit();
  for (std::size_t i = 0; i < digitCount; ++i) {
    plain.digits.push_back(static_cast<char>('0' + in.below(10)));
  }
  if (plain.digits.front() == '0') plain.digits.front() = '1';
  const int pointAfter = in.below(static_cast<int>(digitCount) + 1);
  const long exponent = static_cast<long>(in.below(101)) - 50;
  plain.text = plain.negative ? "-" : "";
  plain.text += plain.digits.substr(0, static_cast<std::size_t>(pointAfter)) + "." +
                plain.digits.substr(static_cast<std::size_t>(pointAfter));
  plain.text += "E" + std::to_string(exponent);
  plain.lastDigit = exponent - static_cast<long>(digitCount - static_cast<std::size_t>(pointAfter));
  return plain;
}

void checkFifteenDigits(FuzzInput& in) {
  const PlainText plain = plainText(in, 15);
  const std::optional<Double> value = parsed(plain.text);
  if (!value || value->isZero()) return;
  checkPrintingBothWays(*value);
  const std::optional<Double> again = parsed(runtime::numberText(*value));
  require(again.has_value() && *again == *value, "15 digits read, printed and read back");
  const std::optional<Double> inE = parsed(runtime::numberText(*value, 'E'));
  require(inE.has_value() && *inE == *value, "the E form reads back the same");
}

#ifdef TALLYVERSE_FUZZ_MPFR
// The reading MPFR gives, with the format's range rules applied from the
// text's own parts: a last digit above 10^38 overflows, one below 10^-55 is
// too small to count; a magnitude of 2^127 or more overflows, one below
// 2^-128 is 0.
std::optional<Double> mpfrReading(const PlainText& plain) {
  if (plain.lastDigit > 38) return std::nullopt;
  mpfr_t x;
  mpfr_init2(x, 56);
  const std::string exact =
      (plain.negative ? "-" : "") + plain.digits + "e" + std::to_string(plain.lastDigit);
  mpfr_set_str(x, exact.c_str(), 10, MPFR_RNDN);
  std::optional<Double> result = Double{};
  const mpfr_exp_t exp = mpfr_get_exp(x);
  if (mpfr_zero_p(x) || plain.lastDigit < -55 || exp < -127) {
    result = Double{};
  } else if (exp > 127) {
    result = std::nullopt;
  } else {
    mpz_t significand;
    mpz_init(significand);
    const long power = mpfr_get_z_2exp(significand, x);
    const bool negative = mpz_sgn(significand) < 0;
    mpz_abs(significand, significand);
    result = Double::fromParts(negative, mpz_get_ui(significand), static_cast<int>(power));
    mpz_clear(significand);
  }
  mpfr_clear(x);
  return result;
}

void checkAgainstMpfr(FuzzInput& in) {
  const PlainText plain = plainText(in, 1 + static_cast<std::size_t>(in.below(40)));
  const std::optional<Double> expected = mpfrReading(plain);
  const std::optional<Double> actual = parsed(plain.text);
  require(actual.has_value() == expected.has_value(), "Overflow exactly where MPFR's range ends");
  if (actual) require(*actual == *expected, "the reading is MPFR's rounding to 56 bits");
  const runtime::NumberReading big = runtime::detail::readNumberWithBigIntegers(plain.text);
  require(big.overflow == !expected.has_value() && (!expected || big.value == *expected),
          "the big integers' reading is MPFR's");
  if (const std::optional<runtime::NumberReading> words =
          runtime::detail::readNumberInWords(plain.text)) {
    require(!words->overflow && expected && words->value == *expected,
            "the reading in words is MPFR's");
  }
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  switch (in.below(3)) {
    case 0:
      checkAnyText(in.rest());
      break;
    case 1:
      checkFifteenDigits(in);
      break;
    default:
#ifdef TALLYVERSE_FUZZ_MPFR
      checkAgainstMpfr(in);
#else
      checkAnyText(in.rest());
#endif
      break;
  }
  return 0;
}
