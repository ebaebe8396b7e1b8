#include "runtime/numbers/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/numbers/decimal_scan.h"
#include "runtime/numbers/number_item.h"

namespace runtime {
namespace {

// A float from its IEEE bits, so edge values are exact and obvious.
float floatOf(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

Double exact(std::int64_t significand, int power) {
  const bool negative = significand < 0;
  return Double::fromParts(
      negative, static_cast<std::uint64_t>(negative ? -significand : significand), power);
}

TEST(NumberText, PrintsTheDocumentedSinglePrecisionExamples) {
  struct Row {
    float value;
    const char* text;
  };
  const Row rows[] = {
      {5.0f, " 5"},
      {250.0f, " 250"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {1234567.5f, " 1234568"},  // exact in 24 bits; the dropped 5 rounds up
      {123.456789f, " 123.4568"},
      {0.5f, " .5"},
      {-3.0f, "-3"},
      {0.0000001f, " .0000001"},
      {0.00000012f, " 1.2E-07"},
      {0.01234567f, " 1.234567E-02"},
      {0.0f, " 0"},
      {-0.5f, "-.5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::string text = numberText(row.value);
    EXPECT_EQ(text, row.text);
    // The other way: the printed text reads back (in double precision, which
    // carries more than these 7 digits) as a number with the same digits.
    const DecimalParts printed = scanNumber(text);
    const DecimalParts again = scanNumber(numberText(parseNumber(text), 'E'));
    EXPECT_EQ(again.digits, printed.digits);
    EXPECT_EQ(again.digitCount, printed.digitCount);
    EXPECT_EQ(again.exponent, printed.exponent);
    EXPECT_EQ(again.negative, printed.negative);
  }
}

TEST(NumberText, PrintsTheDocumentedDoublePrecisionExamples) {
  struct Row {
    Double value;
    const char* text;
  };
  const Row rows[] = {
      {exact(361, -3), " 45.125"},
      {exact(23, 0), " 23"},
      {exact(-1, -2), "-.25"},
      // 0.05 to 56 bits
      {exact(57646075230342349, -60), " .05"},
      {exact(1234567890123456, 0), " 1234567890123456"},
      {exact(12345678901234567, 0), " 1.234567890123457D+16"},
      {exact(152587890625, 16), " 1D+16"},
      // 1E-16 and 1.5E-16 to 56 bits
      {exact(64903710731685345, -109), " .0000000000000001"},
      {exact(48677783048764009, -108), " 1.5D-16"},
      {exact(95367431640625, 20), " 1D+20"},
      // 9999999999999999.5 is exact in 56 bits; the carry runs through the nines.
      {exact(19999999999999999, -1), " 1D+16"},
      {Double{}, " 0"},
      // The range limits: (2^56 - 1) x 2^71 and 2^-128.
      {Double::largest(), " 1.701411834604692D+38"},
      {Double::largest().negated(), "-1.701411834604692D+38"},
      {Double::smallest(), " 2.938735877055719D-39"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::string text = numberText(row.value);
    EXPECT_EQ(text, row.text);
    EXPECT_EQ(numberText(parseNumber(text)), row.text);
  }
}

TEST(NumberText, ExponentLetterChangesOnlyTheLetter) {
  const Double value = exact(95367431640625, 20);
  EXPECT_EQ(numberText(value, 'E'), " 1E+20");
  EXPECT_EQ(numberText(value), " 1D+20");
  EXPECT_EQ(numberText(exact(48677783048764009, -108), 'E'), " 1.5E-16");
  EXPECT_EQ(numberText(exact(361, -3), 'E'), " 45.125");
}

TEST(NumberText, NumberItemIsTheTextAndOneBlank) {
  EXPECT_EQ(numberItem(0.0f), " 0 ");
  EXPECT_EQ(numberItem(Double{}), " 0 ");
  EXPECT_EQ(numberItem(250.0f), " 250 ");
  EXPECT_EQ(numberItem(-0.5f), "-.5 ");
  EXPECT_EQ(numberItem(exact(-1, -2)), "-.25 ");
  EXPECT_EQ(numberItem(exact(95367431640625, 20), 'E'), " 1E+20 ");
  EXPECT_EQ(numberItem(10000000.0f), " 1E+07 ");
}

TEST(NumberText, ReadsTheDocumentedTexts) {
  struct Row {
    const char* text;
    Double value;
    const char* printed;  // the value printed in double precision
  };
  const Row rows[] = {
      {"  45.125", exact(361, -3), " 45.125"},
      {"-.25", exact(-1, -2), "-.25"},
      {"+7", exact(7, 0), " 7"},
      {"12/31/84", exact(12, 0), " 12"},
      {"1E3", exact(1000, 0), " 1000"},
      {"1d3", exact(1000, 0), " 1000"},
      {"2.5%", exact(5, -1), " 2.5"},
      {"1.2.3", exact(21617278211378381, -54), " 1.2"},
      {"1E", exact(1, 0), " 1"},
      {"E5", Double{}, " 0"},
      // Blanks, tabs and line feeds are skipped anywhere, also inside a number.
      {"1 2", exact(12, 0), " 12"},
      {"45 1/8", exact(451, 0), " 451"},
      {"  -  4 .5", exact(-9, -1), "-4.5"},
      {"\t1\n2 e 1", exact(120, 0), " 120"},
      // Leading zeros, trailing zeros of the fraction and a trailing point go.
      {"  45.000", exact(45, 0), " 45"},
      {"0.070", exact(10088063165309911, -57), " .07"},
      {"0045.", exact(45, 0), " 45"},
      // No mantissa digit: the value 0.
      {"", Double{}, " 0"},
      {"   ", Double{}, " 0"},
      {"-", Double{}, " 0"},
      {".", Double{}, " 0"},
      {"ABC", Double{}, " 0"},
      {"\"01/03/84", Double{}, " 0"},
      {"-0", Double{}, " 0"},
      {"+-5", Double{}, " 0"},
      // The endings and the exponent's own end.
      {"7#", exact(7, 0), " 7"},
      {"7!E3", exact(7, 0), " 7"},
      {"2E1.5", exact(20, 0), " 20"},
      {"3E+", exact(3, 0), " 3"},
      {"5e-1", exact(1, -1), " .5"},
      // The "&" forms: 16 bits, two's complement.
      {"&HFFFF", exact(-1, 0), "-1"},
      {"&h7fff", exact(32767, 0), " 32767"},
      {"&O777", exact(511, 0), " 511"},
      {"&17", exact(15, 0), " 15"},
      {"&", Double{}, " 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const Double value = parseNumber(row.text);
    EXPECT_EQ(value, row.value);
    EXPECT_EQ(numberText(value), row.printed);
  }
}

TEST(NumberText, OverflowIsErrorSix) {
  for (const char* text : {"9E99", "1.8E38", "&H10000", "-1E39"}) {
    SCOPED_TRACE(text);
    try {
      parseNumber(text);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), 6);
    }
  }
}

// readNumber reports in a flag what parseNumber raises, and otherwise reads
// the same value: both the decimal range and the 16-bit forms.
TEST(NumberText, ReadNumberReportsTheOverflowThatParseNumberRaises) {
  struct Row {
    const char* text;
    bool overflow;
    Double value;
  };
  const Row rows[] = {
      {"9E99", true, Double{}},
      {"-1E39", true, Double{}},
      {"1.8E38", true, Double{}},
      {"0E39", true, Double{}},
      {"&H10000", true, Double{}},
      {"  45.125", false, exact(361, -3)},
      {"1E38", false, Double::fromParts(false, 42351647362715017, 71)},
      {"&HFFFF", false, exact(-1, 0)},
      {"1E-56", false, Double{}},
      {"12/31/84", false, exact(12, 0)},
      {"n/a", false, Double{}},
      {"", false, Double{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const NumberReading reading = readNumber(row.text);
    EXPECT_EQ(reading.overflow, row.overflow);
    EXPECT_EQ(reading.value, row.value);
    if (row.overflow) {
      try {
        parseNumber(row.text);
        ADD_FAILURE() << "no error";
      } catch (const Error& error) {
        EXPECT_EQ(error.code(), ErrorCode::Overflow);
      }
    } else {
      EXPECT_EQ(parseNumber(row.text), row.value);
    }
  }
}

// Single precision lives in an IEEE float, whose range is wider than the
// format's. Within the format a float prints exactly; outside it, it prints
// as the format would hold it.
TEST(NumberText, SinglePrecisionAtTheEdgesOfItsRange) {
  struct Row {
    const char* name;
    float value;
    const char* text;
  };
  const Row rows[] = {
      {"largest, (2^24 - 1) x 2^103", floatOf(0x7EFFFFFF), " 1.701412E+38"},
      {"-largest", floatOf(0xFEFFFFFF), "-1.701412E+38"},
      {"2^127, above the format", floatOf(0x7F000000), " 1.701412E+38"},
      {"largest IEEE float", floatOf(0x7F7FFFFF), " 1.701412E+38"},
      {"infinity", floatOf(0x7F800000), " 1.701412E+38"},
      {"-infinity", floatOf(0xFF800000), "-1.701412E+38"},
      {"NaN", floatOf(0x7FC00000), " 0"},
      {"smallest, 2^-128 (IEEE subnormal)", floatOf(0x00200000), " 2.938736E-39"},
      {"2^-127", floatOf(0x00400000), " 5.877472E-39"},
      {"2^-126, smallest IEEE normal", floatOf(0x00800000), " 1.175494E-38"},
      {"2^-129, below the format", floatOf(0x00100000), " 0"},
      {"smallest IEEE subnormal", floatOf(0x00000001), " 0"},
      {"-0", floatOf(0x80000000), " 0"},
      // A counter past 2^24 no longer counts by one; it still prints in 7 digits.
      {"2^24", 16777216.0f, " 1.677722E+07"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(numberText(row.value), row.text);
  }
}

TEST(NumberText, SinglePrecisionIntegersBelowTenMillionPrintAsIntegers) {
  std::vector<std::uint32_t> values;
  for (std::uint32_t i = 0; i < 2000; ++i) values.push_back(i);
  for (std::uint32_t i = 9999000; i < 10000000; ++i) values.push_back(i);
  std::mt19937 random(20240101);
  std::uniform_int_distribution<std::uint32_t> anyValue(0, 9999999);
  for (int i = 0; i < 20000; ++i) values.push_back(anyValue(random));
  for (const std::uint32_t value : values) {
    SCOPED_TRACE(value);
    ASSERT_EQ(numberText(static_cast<float>(value)),
              std::string(" ").append(std::to_string(value)));
  }
}

// A decimal text of at most 15 significant digits reads to a 56-bit value
// that prints with exactly those digits at the same places: scanning the
// printed text gives back the digits and the exponent of the text read.
TEST(NumberText, FifteenDigitTextsPrintBackTheirDigits) {
  std::mt19937_64 random(15);
  auto below = [&random](int bound) {
    return static_cast<int>(random() % static_cast<std::uint64_t>(bound));
  };
  for (int round = 0; round < 50000; ++round) {
    const int count = 1 + below(15);
    std::string digits;
    digits.push_back(static_cast<char>('1' + below(9)));
    for (int i = 1; i < count; ++i) digits.push_back(static_cast<char>('0' + below(10)));
    // Keep value and last digit in range: leading digit at 10^-38 to 10^37.
    const int leading = -38 + below(76);
    const int lastPower = leading - (count - 1);
    // Written as a mantissa with the point somewhere (or none), zeros around
    // it, and an exponent making up the rest.
    const int pointAfter = below(count + 1);
    std::string text = std::string(static_cast<std::size_t>(below(3)), '0');
    text += digits.substr(0, static_cast<std::size_t>(pointAfter));
    if (pointAfter < count || below(2) == 0) text += '.';
    text += digits.substr(static_cast<std::size_t>(pointAfter));
    const int fractionDigits = count - pointAfter;
    const int trailingZeros = pointAfter < count || text.back() == '.' ? below(3) : 0;
    text += std::string(static_cast<std::size_t>(trailingZeros), '0');
    const int writtenExponent = lastPower + fractionDigits;
    if (writtenExponent != 0 || below(2) == 0) {
      text += (below(2) == 0 ? 'E' : 'D');
      text += std::to_string(writtenExponent);
    }
    if (below(2) == 0) text.insert(text.begin(), '-');

    SCOPED_TRACE(text);
    const DecimalParts read = scanNumber(text);
    std::string printed;
    ASSERT_NO_THROW(printed = numberText(parseNumber(text), below(2) == 0 ? 'E' : 'D'));
    const DecimalParts back = scanNumber(printed);
    ASSERT_EQ(printed.front(), read.negative ? '-' : ' ') << printed;
    ASSERT_EQ(back.negative, read.negative) << printed;
    ASSERT_EQ(back.digitCount, read.digitCount) << printed;
    ASSERT_EQ(back.exponent, read.exponent) << printed;
    for (int i = 0; i < read.digitCount; ++i) {
      ASSERT_EQ(back.digits[static_cast<std::size_t>(i)], read.digits[static_cast<std::size_t>(i)])
          << printed;
    }
  }
}

// readNumberItem prints decimals written plainly from their own digits;
// whatever way it takes, it must answer what reading and then printing answer.
void expectReadThenPrinted(const std::string& text, char letter) {
  using Kind = NumberItem::Kind;
  SCOPED_TRACE(text);
  NumberItemRoom room;
  const NumberItem once = readNumberItem(text, room, letter);
  const NumberReading reading = readNumber(text);
  ASSERT_NE(once.kind, Kind::Unread);
  ASSERT_EQ(once.kind == Kind::Overflow, reading.overflow);
  if (reading.overflow) return;
  ASSERT_EQ(once.kind == Kind::Zero, reading.value.isZero());
  ASSERT_EQ((once.negative ? "-" : " ") + std::string(once.digits()) + " ",
            numberItem(reading.value, letter));
}

TEST(NumberText, ReadNumberItemIsReadingThenPrinting) {
  const char* const texts[] = {"    23.125",
                               "    23.000",
                               "  -4 .50",
                               "0",
                               "  0",
                               "-0",
                               "0.000",
                               "",
                               "\"01/03/84",
                               "QVX     QUOTES",
                               "12/31/84",
                               "    123456",
                               "9999999999999999",
                               "99999999999999995",
                               "0.99999999999999995",
                               "9999999999999999E14",
                               "9999999999999999E15",
                               "1E30",
                               "1E31",
                               "1E-30",
                               "1E-31",
                               "1.5E-39",
                               "2E38",
                               "9E99",
                               "0E38",
                               "0E39",
                               "E99",
                               "1E-56",
                               "1.00000000000000000000E-36",
                               "&H10",
                               "&HFFFF",
                               "&H10000",
                               "1%",
                               "2.5#",
                               "3!",
                               "1234567890123456",
                               "12345678901234567",
                               "1234567890123456789",
                               "12345678901234567890",
                               "10000000000000000",
                               ".1",
                               ".0000001",
                               "1D5",
                               "  1 2",
                               "- 4.5",
                               "  -",
                               ".",
                               "+.",
                               "000",
                               "0.050",
                               "1.",
                               "1.2.3",
                               "5 E3",
                               "-+1",
                               "4-",
                               " 23.125  x",
                               "00000000000000000000000000000000000001",
                               "1.00000000000000000000000000000000000000",
                               ".000000000000000000000000000000000000000000000000000000001"};
  for (const char* text : texts) {
    expectReadThenPrinted(text, 'E');
    expectReadThenPrinted(text, 'D');
  }
}

TEST(NumberText, ReadNumberItemAgreesOnRandomDecimals) {
  std::mt19937_64 random(16);
  auto below = [&random](int bound) {
    return static_cast<int>(random() % static_cast<std::uint64_t>(bound));
  };
  for (int round = 0; round < 50000; ++round) {
    // 1 to 18 digits, nines often (where rounding carries), the point
    // anywhere, an exponent that puts the leading digit at 10^-42 to 10^42.
    const int count = 1 + below(18);
    std::string text = below(4) == 0 ? "-" : std::string(static_cast<std::size_t>(below(3)), ' ');
    const int pointAfter = below(count + 1);
    for (int i = 0; i < count; ++i) {
      if (i == pointAfter) text += '.';
      text += below(3) == 0 ? '9' : static_cast<char>('0' + below(10));
    }
    if (below(2) == 0) text += "E" + std::to_string(below(85) - 42);
    expectReadThenPrinted(text, below(2) == 0 ? 'E' : 'D');
  }
}

TEST(NumberText, ReadNumberItemAgreesOnRandomTexts) {
  // Short texts of the characters that make, continue or end a number, so
  // that every turn of the reading (blanks inside, signs and points out of
  // place, exponents, type endings, "&" forms, other characters) comes up.
  constexpr std::string_view kAlphabet = "  \t\n0123456789000999..+--\"/EeDd&HhOo%#!xZ";
  std::mt19937_64 random(17);
  for (int round = 0; round < 100000; ++round) {
    std::string text;
    const auto length = random() % 14;
    for (std::size_t i = 0; i < length; ++i) text += kAlphabet[random() % kAlphabet.size()];
    expectReadThenPrinted(text, random() % 2 == 0 ? 'E' : 'D');
  }
}

// A decimal written plainly is known by its characters: its item is its own
// digits, as reading and printing it give, for every placing of the point,
// leading and trailing zeros and blanks, up to the digits double precision
// prints as written; and what is not written so is left to the reading.
TEST(NumberText, WrittenDecimalsAreTheirOwnDigits) {
  using Kind = NumberItem::Kind;
  const struct {
    const char* text;
    Kind kind;
    bool negative;
    const char* digits;
  } cases[] = {
      {"    23.125", Kind::Number, false, "23.125"},
      {"  -0.50", Kind::Number, true, ".5"},
      {"    23.000", Kind::Number, false, "23"},
      {"007.", Kind::Number, false, "7"},
      {"1234567890123456", Kind::Number, false, "1234567890123456"},
      // Zero's item is " 0 ", whatever sign it was written with.
      {"  0", Kind::Zero, false, "0"},
      {"-0.00", Kind::Zero, false, "0"},
      {"", Kind::Zero, false, "0"},
      {"    ", Kind::Zero, false, "0"},
      {"12345678901234567", Kind::Unread, false, ""},
      {"1E20", Kind::Unread, false, ""},
      {"-", Kind::Unread, true, ""},
      {".", Kind::Unread, false, ""},
      {"\t1", Kind::Unread, false, ""},
      {"+1", Kind::Unread, false, ""},
      {"1 2", Kind::Unread, false, ""},
      {"- 1", Kind::Unread, true, ""},
      {"1.2.3", Kind::Unread, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const NumberItem written = writtenDecimal(c.text);
    EXPECT_EQ(written.kind, c.kind);
    if (c.kind == Kind::Unread) continue;
    EXPECT_EQ(written.negative, c.negative);
    EXPECT_EQ(written.digits(), c.digits);
  }

  std::mt19937_64 random(18);
  const auto below = [&random](int bound) {
    return static_cast<int>(random() % static_cast<std::uint64_t>(bound));
  };
  for (int round = 0; round < 30000; ++round) {
    const int count = below(19);
    std::string text(static_cast<std::size_t>(below(4)), ' ');
    if (below(4) == 0) text += '-';
    const int pointAfter = below(2) == 0 ? -1 : below(count + 1);
    for (int i = 0; i < count; ++i) {
      if (i == pointAfter) text += '.';
      const int digit = below(3);
      text += digit == 0 ? '0' : digit == 1 ? '9' : static_cast<char>('0' + below(10));
    }
    if (pointAfter == count) text += '.';
    text.append(static_cast<std::size_t>(below(3)), ' ');
    SCOPED_TRACE(text);
    const NumberItem written = writtenDecimal(text);
    if (count > 0 && count <= static_cast<int>(number_item::kWrittenDigits)) {
      ASSERT_NE(written.kind, Kind::Unread);
    }
    if (written.kind == Kind::Unread) continue;
    const NumberReading reading = readNumber(text);
    ASSERT_EQ(written.kind == Kind::Zero, reading.value.isZero());
    if (written.kind == Kind::Number) {
      ASSERT_EQ((written.negative ? "-" : " ") + std::string(written.digits()) + " ",
                numberItem(reading.value, 'E'));
    }
    expectReadThenPrinted(text, 'E');
  }
}

}  // namespace
}  // namespace runtime
