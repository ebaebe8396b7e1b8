// Both conversions against GNU MPFR, an independent exact oracle, over seeded
// random texts and values, each by both of its ways: machine words (where
// they answer) and big integers. MPFR rounds the decimal texts to 56 bits
// (round to nearest, ties to even) with an unbounded exponent; the range rules
// are then applied here from the text's own parts. For printing, MPFR
// truncates the exact expansion to N + 1 digits and the first dropped digit
// decides here.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/numbers/binary_to_decimal_detail.h"
#include "runtime/numbers/decimal_scan.h"
#include "runtime/numbers/number_text_detail.h"

namespace runtime {
namespace {

#ifdef TALLYVERSE_LONG_SWEEPS
constexpr int kRounds = 2000000;
#else
constexpr int kRounds = 20000;
#endif

constexpr std::uint64_t kTop = std::uint64_t{1} << 55;

class Mpfr {
 public:
  explicit Mpfr(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
  ~Mpfr() { mpfr_clear(value_); }
  Mpfr(const Mpfr&) = delete;
  Mpfr& operator=(const Mpfr&) = delete;
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

class Mpz {
 public:
  Mpz() { mpz_init(value_); }
  ~Mpz() { mpz_clear(value_); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
  mpz_ptr get() { return value_; }
  std::string text() {
    std::string out(mpz_sizeinbase(value_, 10) + 2, '\0');
    mpz_get_str(out.data(), 10, value_);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
  }

 private:
  mpz_t value_;
};

// A decimal text by its parts: sign, mantissa digits with the point after
// pointAfter of them (none when pointAfter < 0), and the written exponent.
struct TextParts {
  bool negative = false;
  std::string digits;
  int pointAfter = -1;
  long exponent = 0;

  std::string text(std::mt19937_64& random) const {
    std::string out = negative ? "-" : (random() % 4 == 0 ? "+" : "");
    if (pointAfter < 0) {
      out += digits;
    } else {
      out += digits.substr(0, static_cast<std::size_t>(pointAfter)) + "." +
             digits.substr(static_cast<std::size_t>(pointAfter));
    }
    if (exponent != 0 || random() % 3 == 0) {
      out += random() % 2 == 0 ? "E" : "d";
      out += std::to_string(exponent);
    }
    return out;
  }
  long fractionDigits() const {
    return pointAfter < 0 ? 0 : static_cast<long>(digits.size()) - pointAfter;
  }
};

// What reading the text must give: a value, or nothing for Overflow.
std::optional<Double> oracleRead(const TextParts& parts) {
  const long lastDigit = parts.exponent - parts.fractionDigits();
  if (lastDigit > 38) return std::nullopt;
  Mpfr x(56);
  const std::string plain =
      (parts.negative ? "-" : "") + parts.digits + "e" + std::to_string(lastDigit);
  mpfr_set_str(x.get(), plain.c_str(), 10, MPFR_RNDN);
  if (mpfr_zero_p(x.get())) return Double{};
  // MPFR's exponent is the format's: x = 0.1bbb x 2^exp.
  const mpfr_exp_t exp = mpfr_get_exp(x.get());
  if (exp > 127) return std::nullopt;
  if (lastDigit < -55 || exp < -127) return Double{};
  Mpz significand;
  const long power = mpfr_get_z_2exp(significand.get(), x.get());
  const bool negative = mpz_sgn(significand.get()) < 0;
  mpz_abs(significand.get(), significand.get());
  return Double::fromParts(negative, mpz_get_ui(significand.get()), static_cast<int>(power));
}

std::optional<Double> libraryRead(const std::string& text) {
  try {
    return parseNumber(text);
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::Overflow);
    return std::nullopt;
  }
}

std::string describe(const std::optional<Double>& value) {
  if (!value) return "Overflow";
  return std::string(value->isNegative() ? "-" : "") + std::to_string(value->significand()) +
         " x 2^" + std::to_string(value->exponent());
}

// Exact decimal digits of odd x 2^power and the power of ten of the last.
std::pair<std::string, long> exactDecimal(std::uint64_t odd, long power) {
  Mpz value;
  mpz_set_ui(value.get(), odd);
  if (power >= 0) {
    mpz_mul_2exp(value.get(), value.get(), static_cast<mp_bitcnt_t>(power));
    return {value.text(), 0};
  }
  Mpz five;
  mpz_ui_pow_ui(five.get(), 5, static_cast<unsigned long>(-power));
  mpz_mul(value.get(), value.get(), five.get());
  return {value.text(), power};
}

class TextMaker {
 public:
  explicit TextMaker(std::uint64_t seed) : random_(seed) {}

  int below(int bound) { return static_cast<int>(random_() % static_cast<std::uint64_t>(bound)); }
  std::mt19937_64& random() { return random_; }

  // digits x 10^lastDigit with the point placed somewhere.
  TextParts place(std::string digits, long lastDigit) {
    TextParts parts;
    parts.negative = below(2) == 0;
    const int count = static_cast<int>(digits.size());
    parts.pointAfter = below(4) == 0 ? -1 : below(count + 1);
    parts.digits = std::move(digits);
    parts.exponent = lastDigit + parts.fractionDigits();
    return parts;
  }

  // 1 to 40 random digits, leading digit anywhere from 10^-45 to 10^41.
  TextParts randomText() {
    const int count = 1 + below(40);
    std::string digits;
    const int style = below(4);
    for (int i = 0; i < count; ++i) {
      if (style == 1) {
        digits += below(8) == 0 ? static_cast<char>('0' + below(10)) : '9';
      } else if (style == 2) {
        digits += below(8) == 0 ? static_cast<char>('0' + below(10)) : '0';
      } else {
        digits += static_cast<char>('0' + below(10));
      }
    }
    if (below(3) == 0) digits.insert(0, std::string(static_cast<std::size_t>(below(3)), '0'));
    const long leading = -45 + below(87);
    return place(digits, leading - (count - 1));
  }

  // Around the point half way above a random 56-bit value: exactly there, or
  // nudged a unit of the last digit, or cut to 17 to 40 digits.
  TextParts halfwayText() {
    const std::uint64_t m = kTop + (random_() % kTop);
    const long q = -50 + below(122);
    auto [digits, power] = exactDecimal(2 * m + 1, q - 1);
    const int variant = below(4);
    if (variant == 1 || variant == 2) {
      nudge(digits, power, variant == 1);
    } else if (variant == 3) {
      const std::size_t keep = 17 + static_cast<std::size_t>(below(24));
      if (digits.size() > keep) {
        power += static_cast<long>(digits.size() - keep);
        digits.resize(keep);
      }
    }
    return place(digits, power);
  }

  // Neighbours of powers of ten: 1000..., 999..., 1000...1.
  TextParts powerOfTenText() {
    const int count = 1 + below(40);
    std::string digits;
    switch (below(3)) {
      case 0:
        digits.assign(1, '1').append(static_cast<std::size_t>(count - 1), '0');
        break;
      case 1:
        digits.assign(static_cast<std::size_t>(count), '9');
        break;
      default:
        digits.assign(1, '1').append(static_cast<std::size_t>(count), '0').push_back('1');
        break;
    }
    const long leading = -40 + below(80);
    return place(digits, leading - (static_cast<long>(digits.size()) - 1));
  }

  // The edges of the reading in words: 18 to 21 significant digits with
  // exponents just inside and outside -27 to 27; leading digits at 10^36 to
  // 10^39; the last written digit near 10^-55 behind trailing zeros; and
  // half way points short enough for the words, exact or nudged by a unit of
  // one more digit.
  TextParts boundaryText() {
    switch (below(4)) {
      case 0: {
        const int count = 18 + below(4);
        std::string digits = randomDigits(count);
        static const long kExponents[] = {-29, -28, -27, -26, -25, 25, 26, 27, 28, 29};
        const long lastDigit = below(2) == 0 ? kExponents[below(10)] : -30 + below(61);
        return place(digits, lastDigit);
      }
      case 1: {
        const int count = 1 + below(19);
        const long leading = 36 + below(4);
        return place(randomDigits(count), leading - (count - 1));
      }
      case 2: {
        const int count = 1 + below(5);
        const long exponent = -27 + below(18);
        const long lastDigit = -57 + below(5);
        return place(randomDigits(count).append(static_cast<std::size_t>(exponent - lastDigit), '0'),
                     lastDigit);
      }
      default: {
        const std::uint64_t m = kTop + (random_() % kTop);
        auto [digits, power] = exactDecimal(2 * m + 1, -3 + below(9));
        const int variant = below(3);
        if (variant != 0) nudge(digits, power, variant == 1);
        return place(digits, power);
      }
    }
  }

  // The digits, their last at 10^power, moved by one unit of one more digit:
  // up, ...5 -> ...51; or down, ...5 -> ...49 for fractions and, for
  // integers, the text below by a tenth.
  static void nudge(std::string& digits, long& power, bool up) {
    --power;
    if (up) {
      digits += "1";
      return;
    }
    digits += "0";
    std::size_t i = digits.size();
    while (digits[--i] == '0') digits[i] = '9';
    --digits[i];
  }

  // count random digits, the first and the last not zero.
  std::string randomDigits(int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + below(10));
    if (digits.front() == '0') digits.front() = '1';
    if (digits.back() == '0') digits.back() = '7';
    return digits;
  }

  // The range limits: the largest value, the halfway point above it and
  // 2^-128, cut to some digits and nudged by a unit of the last one.
  TextParts limitText() {
    static const std::string kLimits[] = {
        "170141183460469229370504062281061498880",  // (2^56 - 1) x 2^71
        "170141183460469230551095682998472802304",  // (2^57 - 1) x 2^70
        "29387358770557187699218413430556141945466638919302188037718792656960431486368179321289062"
        "5",
    };
    static const long kLeading[] = {38, 38, -39};
    const int which = below(3);
    const std::string& limit = kLimits[which];
    const std::size_t keep = 1 + static_cast<std::size_t>(below(static_cast<int>(limit.size())));
    std::string digits = limit.substr(0, keep);
    const int nudge = below(3);
    if (nudge == 1) {
      std::size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) {
        digits.insert(digits.begin(), '1');
      } else {
        ++digits[i - 1];
      }
    } else if (nudge == 2) {
      std::size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '0') digits[--i] = '9';
      if (i > 0) --digits[i - 1];
    }
    const long leadingPower =
        kLeading[which] + static_cast<long>(digits.size()) - static_cast<long>(keep);
    return place(digits, leadingPower - (static_cast<long>(digits.size()) - 1));
  }

 private:
  std::mt19937_64 random_;
};

std::optional<Double> valueOf(const NumberReading& reading) {
  return reading.overflow ? std::nullopt : std::optional<Double>(reading.value);
}

// Each text by both ways of reading, words and big integers, and by the
// reading that chooses between them.
TEST(NumberOracle, ReadingAgreesWithMpfr) {
  TextMaker maker(4);
  int overflows = 0;
  int zeros = 0;
  int inWords = 0;
  for (int round = 0; round < kRounds; ++round) {
    TextParts parts;
    switch (round % 5) {
      case 0:
        parts = maker.randomText();
        break;
      case 1:
        parts = maker.halfwayText();
        break;
      case 2:
        parts = maker.powerOfTenText();
        break;
      case 3:
        parts = maker.boundaryText();
        break;
      default:
        parts = maker.limitText();
        break;
    }
    const std::string text = parts.text(maker.random());
    const std::optional<Double> expected = oracleRead(parts);
    const std::optional<Double> actual = libraryRead(text);
    ASSERT_EQ(describe(actual), describe(expected)) << text;
    ASSERT_EQ(describe(valueOf(readNumber(text))), describe(expected)) << text;
    ASSERT_EQ(describe(valueOf(detail::readNumberWithBigIntegers(text))), describe(expected))
        << text;
    if (const std::optional<NumberReading> words = detail::readNumberInWords(text)) {
      ASSERT_EQ(describe(valueOf(*words)), describe(expected)) << text;
      ++inWords;
    }
    if (!expected) ++overflows;
    if (expected && expected->isZero()) ++zeros;
  }
  // The mix reaches both ends of the range and the middle, and both ways.
  EXPECT_GT(overflows, kRounds / 50);
  EXPECT_GT(zeros, kRounds / 50);
  EXPECT_GT(kRounds - overflows - zeros, kRounds / 2);
  EXPECT_GT(inWords, kRounds / 10);
  EXPECT_LT(inWords, kRounds / 2);
}

// The printed digits, as the oracle makes them: N + 1 digits of the exact
// expansion (truncated), rounded up when the last is 5 to 9, zeros removed.
std::pair<std::string, long> oraclePrint(std::uint64_t significand, int exponent, int n) {
  Mpfr x(64);
  mpfr_set_ui_2exp(x.get(), significand, exponent, MPFR_RNDN);  // exact
  mpfr_exp_t decimalExponent = 0;
  char* raw = mpfr_get_str(nullptr, &decimalExponent, 10, static_cast<std::size_t>(n + 1), x.get(),
                           MPFR_RNDZ);
  std::string digits(raw);
  mpfr_free_str(raw);
  // value = 0.d1 d2 ... x 10^decimalExponent; the last digit of N + 1 sits
  // at 10^(decimalExponent - (N + 1)).
  long power = decimalExponent - (n + 1);
  const bool up = digits.back() >= '5';
  digits.pop_back();
  ++power;
  if (up) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++power;
  }
  return {digits, power};
}

std::pair<std::string, long> scannedDigits(const std::string& text) {
  const DecimalParts parts = scanNumber(text);
  std::string digits;
  for (int i = 0; i < parts.digitCount; ++i) {
    digits += static_cast<char>('0' + parts.digits[static_cast<std::size_t>(i)]);
  }
  return {digits, parts.exponent};
}

// The printed digits by both ways, words (where they answer) and big
// integers, against the oracle's.
void expectBothWays(std::uint64_t m, int q, int n, const std::pair<std::string, long>& expected,
                    int& inWords) {
  const PrintedDigits big = detail::printedDigitsWithBigIntegers(m, q, n);
  ASSERT_EQ(std::pair(std::string(big.text()), static_cast<long>(big.exponent)), expected);
  if (const std::optional<PrintedDigits> words = detail::printedDigitsInWords(m, q, n)) {
    ASSERT_EQ(std::pair(std::string(words->text()), static_cast<long>(words->exponent)), expected);
    ++inWords;
  }
}

TEST(NumberOracle, DoublePrintingAgreesWithMpfr) {
  std::mt19937_64 random(16);
  int inWords = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::uint64_t m = kTop + (random() % kTop);
    int q =
        DoubleTraits::kMinExponent +
        static_cast<int>(random() % (DoubleTraits::kMaxExponent - DoubleTraits::kMinExponent + 1));
    if (round % 4 == 1) {
      // Near a power of ten: the nearest values to 10^k, a few steps apart.
      const int k = -38 + static_cast<int>(random() % 76);
      const Double power = parseNumber("1E" + std::to_string(k));
      const std::uint64_t step = random() % 7;
      m = power.significand() - 3 + step;
      q = power.exponent();
      if (m < kTop || m >= 2 * kTop) continue;
    }
    if (round % 4 == 3) {
      // A 17-digit integer ending in 5, exact: the first dropped digit is a
      // 5 with nothing behind it.
      const std::uint64_t integer = 10000000000000005 + random() % 6205759403792793 * 10;
      const int shift = 56 - static_cast<int>(std::bit_width(integer));
      m = integer << shift;
      q = -shift;
    }
    const bool negative = random() % 2 == 0;
    const Double value = Double::fromParts(negative, m, q);
    const std::string text = numberText(value, round % 2 == 0 ? 'D' : 'E');
    SCOPED_TRACE(describe(value));
    ASSERT_EQ(text.front(), negative ? '-' : ' ') << text;
    const std::pair<std::string, long> expected = oraclePrint(m, q, 16);
    ASSERT_EQ(scannedDigits(text), expected) << text;
    expectBothWays(m, q, 16, expected, inWords);
  }
  EXPECT_GT(inWords, kRounds / 4);
  EXPECT_LT(inWords, kRounds - kRounds / 10);
}

TEST(NumberOracle, SinglePrintingAgreesWithMpfr) {
  std::mt19937 random(7);
  int inWords = 0;
  // Every positive float of the format's range: 2^-128 to the largest.
  std::uniform_int_distribution<std::uint32_t> bits(0x00200000, 0x7EFFFFFF);
  for (int round = 0; round < kRounds; ++round) {
    const std::uint32_t pattern = bits(random) | (round % 2 == 0 ? 0x80000000u : 0u);
    const float value = std::bit_cast<float>(pattern);
    const std::uint32_t biased = (pattern >> 23) & 0xFF;
    const std::uint64_t m = (pattern & 0x7FFFFF) | (biased != 0 ? 0x800000u : 0u);
    const int q = (biased != 0 ? static_cast<int>(biased) : 1) - 127 - 23;
    const std::string text = numberText(value);
    SCOPED_TRACE(pattern);
    ASSERT_EQ(text.front(), (pattern >> 31) != 0 ? '-' : ' ') << text;
    const std::pair<std::string, long> expected = oraclePrint(m, q, 7);
    ASSERT_EQ(scannedDigits(text), expected) << text;
    expectBothWays(m, q, 7, expected, inWords);
  }
  EXPECT_GT(inWords, kRounds / 4);
  EXPECT_LT(inWords, kRounds - kRounds / 10);
}

}  // namespace
}  // namespace runtime
