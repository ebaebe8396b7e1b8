#include "runtime/numbers/decimal_to_binary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/errors/errors.h"

namespace runtime {
namespace {

constexpr std::uint64_t kTop = std::uint64_t{1} << 55;
constexpr std::uint64_t kAllOnes = (std::uint64_t{1} << 56) - 1;

// Exact decimal texts of dyadic numbers, by schoolbook arithmetic on digit
// strings: independent of the big integers under test.
std::string timesSmall(const std::string& digits, int factor) {
  std::string out(digits.size(), '0');
  int carry = 0;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const int product = (digits[i] - '0') * factor + carry;
    out[i] = static_cast<char>('0' + product % 10);
    carry = product / 10;
  }
  while (carry > 0) {
    out.insert(out.begin(), static_cast<char>('0' + carry % 10));
    carry /= 10;
  }
  return out;
}

std::string decrement(std::string digits) {
  std::size_t i = digits.size();
  while (digits[--i] == '0') digits[i] = '9';
  --digits[i];
  return digits;
}

// odd x 2^power as digits and the power of ten of the last digit.
struct Decimal {
  std::string digits;
  int exponent;
  std::string text() const { return digits + "E" + std::to_string(exponent); }
};

Decimal decimalOf(std::uint64_t odd, int power) {
  Decimal result{std::to_string(odd), 0};
  for (int i = 0; i < power; ++i) result.digits = timesSmall(result.digits, 2);
  for (int i = 0; i < -power; ++i) result.digits = timesSmall(result.digits, 5);
  if (power < 0) result.exponent = power;
  return result;
}

// The point half way between significand x 2^e and the next value up,
// and texts a thousandth of a unit of its last digit below and above it.
// With e of -50 or more their last digit stays within the range rules.
struct Halfway {
  Decimal below, at, above;
};

Halfway halfwayAbove(std::uint64_t significand, int exponent) {
  // (2m + 1) x 2^(e - 1), written with the odd factor split for the strings.
  const Decimal at = decimalOf(2 * significand + 1, exponent - 1);
  return {{decrement(at.digits + "000") + "9", at.exponent - 4},
          at,
          {at.digits + "0001", at.exponent - 4}};
}

Double readDouble(const std::string& text) {
  return roundToDouble(scanNumber(text));
}

TEST(DecimalToBinary, RoundsToNearestAndTiesToEven) {
  struct Row {
    const char* name;
    std::uint64_t significand;
    int exponent;
  };
  const Row rows[] = {
      {"even, integers", kTop, 0},
      {"odd, integers", kTop + 1, 0},
      {"even, fractions", kTop + 6, -50},
      {"odd, fractions", kTop + 7, -50},
      {"odd, all ones: the carry makes a new leading bit", kAllOnes, -20},
      {"even, just below the top", kAllOnes - 1, 30},
      {"a 56-bit pattern near 10^17", 0xB1A2BC2EC50000 | 1, 3},
      {"large integers", 0xC0FFEE0DDF00D5, 60},
      {"fractions with 46 places", kTop + 3, -46},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Halfway half = halfwayAbove(row.significand, row.exponent);
    const Double low = Double::fromParts(false, row.significand, row.exponent);
    const Double high = Double::fromParts(false, row.significand + 1, row.exponent);
    const Double even = row.significand % 2 == 0 ? low : high;
    SCOPED_TRACE(half.at.text());
    EXPECT_EQ(readDouble(half.below.text()), low);
    EXPECT_EQ(readDouble(half.at.text()), even);
    EXPECT_EQ(readDouble(half.above.text()), high);
    EXPECT_EQ(readDouble(std::string("-").append(half.at.text())), even.negated());
    // The values themselves read back exactly.
    const Decimal lowText = decimalOf(row.significand, row.exponent);
    EXPECT_EQ(readDouble(lowText.text()), low);
  }
}

// Without the range rules, rounding is exact also where no text obeying
// them can reach: texts longer than the digits kept, and the 147-digit
// halfway point just below 2^-128.
TEST(DecimalToBinary, RoundsLongTextsExactly) {
  const Halfway low = halfwayAbove(kAllOnes, DoubleTraits::kMinExponent - 1);
  ASSERT_EQ(low.at.digits.size(), 147u);
  // m + 1/2 with m even: a tie goes down to m, anything above it up.
  const std::uint64_t even = kTop + 10;
  const std::string tie = std::to_string(even) + ".5";
  const std::string tail(DecimalParts::kMaxDigits, '0');
  struct Row {
    const char* name;
    std::string text;
    std::uint64_t significand;
    std::int64_t exponent;
  };
  const Row rows[] = {
      {"a tie, with zeros past the digits kept", tie + tail + tail, even, 0},
      {"above the tie only by a digit past those kept", tie + tail + "1", even + 1, 0},
      {"below the tie only by digits past those kept",
       std::to_string(even) + ".4" + std::string(2 * DecimalParts::kMaxDigits, '9'), even, 0},
      {"below 2^-128", low.below.text(), kAllOnes, DoubleTraits::kMinExponent - 1},
      {"half way below 2^-128: odd, so up to it", low.at.text(), kTop, DoubleTraits::kMinExponent},
      {"above that", low.above.text(), kTop, DoubleTraits::kMinExponent},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RoundedBinary rounded = roundToSignificand(scanNumber(row.text));
    EXPECT_EQ(rounded.significand, row.significand);
    EXPECT_EQ(rounded.exponent, row.exponent);
  }
}

TEST(DecimalToBinary, AppliesTheRangeRules) {
  const std::string largest = "170141183460469229370504062281061498880";    // (2^56 - 1) x 2^71
  const std::string halfToTop = "170141183460469230551095682998472802304";  // (2^57 - 1) x 2^70
  struct Row {
    const char* name;
    std::string text;
    std::optional<Double> value;  // none: Overflow
  };
  const Double zero;
  const Row rows[] = {
      // The last written digit above 10^38 overflows, whatever the value.
      {"1E38", "1E38", Double::fromParts(false, 42351647362715017, 71)},
      {"100E37: last digit at 37, but 1E39", "100E37", std::nullopt},
      {"0.1E40: last digit at 39", "0.1E40", std::nullopt},
      {"12345E36: last digit at 36, but 1.2345E40", "12345E36", std::nullopt},
      {"0E39: zero, but last digit at 39", "0E39", std::nullopt},
      {"0E38", "0E38", zero},
      {"E99: no mantissa", "E99", zero},
      {"1E99999", "1E99999", std::nullopt},
      {"-1.8E38", "-1.8E38", std::nullopt},
      // The top of the range: the largest exactly, and the halfway point to
      // 2^127, which ties to the even 2^127 and so overflows.
      {"largest", largest, Double::largest()},
      {"1.7014118346046923E38 rounds to the largest", "1.7014118346046923E38", Double::largest()},
      {"halfway to 2^127", halfToTop, std::nullopt},
      {"just below halfway", decrement(halfToTop), Double::largest()},
      {"just above halfway", halfToTop + ".0000001", std::nullopt},
      // Past 160 digits: the dropped digits still decide, near the top.
      {"halfway, 150 zeros and a 1", halfToTop + "." + std::string(150, '0') + "1", std::nullopt},
      {"below halfway by 200 nines: then zero by the last digit",
       decrement(halfToTop) + "." + std::string(200, '9'), zero},
      {"halfway with 200 zeros: a tie, Overflow", halfToTop + "." + std::string(200, '0'),
       std::nullopt},
      // The last written digit below 10^-55 gives zero, whatever the value.
      {"1E-56", "1E-56", zero},
      {"1E-36 with its last digit at 10^-56", "1.00000000000000000000E-36", zero},
      {"1E-36 with its last digit at 10^-55", "1.0000000000000000000E-36",
       Double::fromParts(false, 47890485652059027, -175)},
      {"2E38 written to 10^-60 still overflows",
       std::string("2").append(38, '0').append(".").append(60, '0'), std::nullopt},
      {"1E38 written to 10^-60 is zero",
       std::string("1").append(38, '0').append(".").append(60, '0'), zero},
      // The bottom of the range, 2^-128 = 2.93873587705571876992...E-39.
      {"2.9387358770557188E-39 rounds to the smallest", "2.9387358770557188E-39",
       Double::smallest()},
      {"2.938735877055718E-39 is below it", "2.938735877055718E-39", zero},
      {"2.93873587705571877E-39: last digit at 10^-56", "2.93873587705571877E-39", zero},
      {"3E-39", "3E-39", Double::fromParts(false, 36779892980781333, -183)},
      {"-3E-39", "-3E-39", Double::fromParts(true, 36779892980781333, -183)},
      {"2.9E-39", "2.9E-39", zero},
      {"1E-99999", "1E-99999", zero},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The form that does not raise answers no value for each Overflow.
    EXPECT_EQ(tryRoundToDouble(scanNumber(row.text)), row.value);
    if (row.value) {
      EXPECT_EQ(readDouble(row.text), *row.value);
    } else {
      try {
        readDouble(row.text);
        ADD_FAILURE() << "no Overflow";
      } catch (const Error& error) {
        EXPECT_EQ(error.code(), ErrorCode::Overflow);
      }
    }
  }
}

// The value the big integers give for a text, and the words' answer.
std::optional<Double> byBigIntegers(const std::string& text) {
  return tryRoundToDouble(scanNumber(text));
}
std::optional<Double> byWords(const std::string& text) {
  const std::optional<ShortDecimal> parts = scanShortDecimal(text);
  if (!parts) {
    ADD_FAILURE() << text << " is no short number";
    return std::nullopt;
  }
  return roundShortDecimal(*parts);
}

// Ties decided in words: half way points of at most 19 digits, with texts
// just below and just above them, against the even neighbour and the big
// integers. Both kinds the words compute: a product by 5^q (r x 10^q is half
// way when r x 5^q is an odd 57-bit number) and a quotient by 5^k.
TEST(DecimalToBinary, WordsRoundTiesToEven) {
  struct Row {
    std::string name;
    std::string below, at, above;
    std::uint64_t significand;  // the value below the half way point
    int exponent;
  };
  std::vector<Row> rows;
  // r x 10^q = (r x 5^q) x 2^q = (2m + 1) x 2^q, half way above m x 2^(q+1);
  // the neighbours are 2^q away, so a unit 10^j below that is a near miss.
  for (int q = 1; q <= 23; ++q) {
    std::uint64_t power = 1;
    for (int i = 0; i < q; ++i) power *= 5;
    int j = 0;
    for (std::uint64_t unit = 10; unit < std::uint64_t{1} << q; unit *= 10) ++j;
    const std::string zeros(static_cast<std::size_t>(q - j), '0');
    const std::string exponent = "E" + std::to_string(j);
    for (std::uint64_t r = ((kTop << 1) + power - 1) / power | 1; r * power < (kTop << 2);
         r += 2 * (1 + r / 64)) {
      const std::uint64_t m = (r * power - 1) / 2;
      const std::string at = std::to_string(r) + zeros;
      ASSERT_LE(at.size() + 1, 20u);
      rows.push_back({std::to_string(r) + "E" + std::to_string(q), decrement(at) + exponent,
                      at + exponent, at.substr(0, at.size() - 1) + "1" + exponent, m, q + 1});
    }
  }
  // (2m + 1) x 2^(e-1) for e from 0 to 3: at most 18 digits, so one more
  // digit above or below still fits.
  for (const std::uint64_t m : {kTop, kTop + 1, kTop + 0x123456789, kAllOnes - 1}) {
    for (int e = 0; e <= 3; ++e) {
      const Decimal at = decimalOf(2 * m + 1, e - 1);
      ASSERT_LE(at.digits.size(), 18u);
      const std::string exponent = "E" + std::to_string(at.exponent - 1);
      rows.push_back({at.text(), decrement(at.digits + "0") + exponent, at.digits + "0" + exponent,
                      at.digits + "1" + exponent, m, e});
    }
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Double low = Double::fromParts(false, row.significand, row.exponent);
    const Double high = Double::fromParts(false, row.significand + 1, row.exponent);
    const Double even = row.significand % 2 == 0 ? low : high;
    const std::pair<const std::string&, Double> cases[] = {
        {row.below, low}, {row.at, even}, {row.above, high}};
    for (const auto& [text, expected] : cases) {
      SCOPED_TRACE(text);
      EXPECT_EQ(byWords(text), expected);
      EXPECT_EQ(byBigIntegers(text), expected);
    }
  }
}

// The words against the big integers over digit counts 1 to 19 and exponents
// on both sides of the window: the same value wherever the words answer, and
// an answer exactly inside the window the header gives.
TEST(DecimalToBinary, WordsAgreeWithBigIntegersAndAnswerInsideTheirWindow) {
  std::mt19937_64 random(56);
  int answered = 0;
  int declined = 0;
  for (int count = 1; count <= ShortDecimal::kMaxDigits; ++count) {
    for (int exponent = -70; exponent <= 40; ++exponent) {
      for (int variant = 0; variant < 4; ++variant) {
        std::string digits;
        for (int i = 0; i < count; ++i) {
          const int digit = variant == 1 ? 9 : static_cast<int>(random() % 10);
          digits.push_back(static_cast<char>('0' + digit));
        }
        if (digits.front() == '0') digits.front() = '1';
        if (variant == 2) digits.back() = '5';
        // Variant 3 writes the same number with trailing zeros, which move
        // the last written digit (the rule on it) but not the value.
        const std::string text = variant == 3 ? digits + "000E" + std::to_string(exponent - 3)
                                              : digits + "E" + std::to_string(exponent);
        SCOPED_TRACE(text);
        const ShortDecimal parts = *scanShortDecimal(text);
        const std::int64_t leading = parts.exponent + parts.digitCount - 1;
        const bool inside = parts.exponent >= -27 && parts.exponent <= 27 && leading <= 37 &&
                            parts.lastDigitExponent >= -55;
        const std::optional<Double> words = roundShortDecimal(parts);
        ASSERT_EQ(words.has_value(), inside);
        if (words) {
          ASSERT_EQ(words, byBigIntegers(text));
          ++answered;
        } else {
          ++declined;
        }
      }
    }
  }
  // Both sides of the window were reached.
  EXPECT_GT(answered, 1000);
  EXPECT_GT(declined, 1000);
}

// Every zero the words read is zero; only "0E39" and beyond, which
// overflows, is left to the big integers.
TEST(DecimalToBinary, WordsReadZerosButLeaveTheirOverflow) {
  struct Row {
    const char* text;
    bool answered;
  };
  const Row rows[] = {
      {"", true}, {"ABC", true}, {"0", true}, {"-0.000", true},
      {"0E38", true}, {"0.0E39", true}, {"0E39", false}, {"0E99999", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::optional<Double> words = byWords(row.text);
    ASSERT_EQ(words.has_value(), row.answered);
    if (words) {
      EXPECT_TRUE(words->isZero());
      EXPECT_EQ(words, byBigIntegers(row.text));
    } else {
      EXPECT_EQ(byBigIntegers(row.text), std::nullopt);
    }
  }
}

}  // namespace
}  // namespace runtime
