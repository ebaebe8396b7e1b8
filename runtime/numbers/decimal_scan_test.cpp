#include "runtime/numbers/decimal_scan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/errors/errors.h"

namespace runtime {
namespace {

std::string digitsOf(const DecimalParts& parts) {
  std::string text;
  for (int i = 0; i < parts.digitCount; ++i) {
    text.push_back(static_cast<char>('0' + parts.digits[static_cast<std::size_t>(i)]));
  }
  return text;
}

TEST(DecimalScan, SplitsTextsIntoDigitsAndPowers) {
  struct Row {
    const char* text;
    bool hasMantissa;
    bool negative;
    const char* digits;
    long exponent;
    long lastDigitExponent;
  };
  const Row rows[] = {
      {"  45.125", true, false, "45125", -3, -3},
      {"-.25", true, true, "25", -2, -2},
      {"+7", true, false, "7", 0, 0},
      {"12/31/84", true, false, "12", 0, 0},
      {"1E3", true, false, "1", 3, 3},
      {"1d3", true, false, "1", 3, 3},
      {"2.5%", true, false, "25", -1, -1},
      {"1.2.3", true, false, "12", -1, -1},
      {"1E", true, false, "1", 0, 0},
      {"E5", false, false, "", 0, 0},
      // Skipped characters and lower case.
      {"1 2", true, false, "12", 0, 0},
      {"45 1/8", true, false, "451", 0, 0},
      {"  -  4 .50", true, true, "45", -1, -2},
      {"\t3\n.\n5 e - 0 2", true, false, "35", -3, -3},
      // Zeros: leading ones vanish, trailing ones move into the exponent, but
      // the last written digit keeps its place for the range rules.
      {"0045.000", true, false, "45", 0, -3},
      {"100E37", true, false, "1", 39, 37},
      {"0.1E40", true, false, "1", 39, 39},
      {"12345E36", true, false, "12345", 36, 36},
      {"1E38", true, false, "1", 38, 38},
      {"0.0010", true, false, "1", -3, -4},
      {"0", true, false, "", 0, 0},
      {"-0.00E39", true, false, "", 0, 37},
      {"0E39", true, false, "", 0, 39},
      // Endings: the exponent stops at ".", the endings stop the number.
      {"2E1.5", true, false, "2", 1, 1},
      {"7!E3", true, false, "7", 0, 0},
      {"7#", true, false, "7", 0, 0},
      {"3E+", true, false, "3", 0, 0},
      {"3E-", true, false, "3", 0, 0},
      // The exponent stops growing at 32767.
      {"1E99999", true, false, "1", 32767, 32767},
      {"1.5E-99999", true, false, "15", -32768, -32768},
      // No mantissa digit.
      {"", false, false, "", 0, 0},
      {"-", false, false, "", 0, 0},
      {".", false, false, "", 0, 0},
      {"-.E5", false, false, "", 0, 0},
      {"ABC", false, false, "", 0, 0},
      {"\"01/03/84", false, false, "", 0, 0},
      {"+-5", false, false, "", 0, 0},
      {"-&H1", false, false, "", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const DecimalParts parts = scanNumber(row.text);
    EXPECT_EQ(parts.hasMantissa, row.hasMantissa);
    EXPECT_EQ(parts.negative, row.negative);
    EXPECT_EQ(digitsOf(parts), row.digits);
    if (parts.digitCount > 0) {
      EXPECT_EQ(parts.exponent, row.exponent);
    }
    EXPECT_EQ(parts.lastDigitExponent, row.lastDigitExponent);
    EXPECT_FALSE(parts.inexact);
  }
}

TEST(DecimalScan, ReadsSixteenBitForms) {
  struct Row {
    const char* text;
    bool negative;
    const char* digits;
  };
  const Row rows[] = {
      {"&HFFFF", true, "1"},
      {"&H8000", true, "32768"},
      {"&H7FFF", false, "32767"},
      {"&hff", false, "255"},
      {"& h 1 F", false, "31"},
      {"&H1G", false, "1"},
      {"&H0000000001", false, "1"},
      {"&O17", false, "15"},
      {"&o177777", true, "1"},
      {"&17", false, "15"},
      {"&8", false, ""},
      {"&", false, ""},
      {"&H", false, ""},
      {"&H10E2", false, "4322"},
      {"&O 7.5", false, "7"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const DecimalParts parts = scanNumber(row.text);
    EXPECT_EQ(parts.negative, row.negative);
    EXPECT_EQ(digitsOf(parts), row.digits);
    if (parts.digitCount > 0) {
      EXPECT_EQ(parts.exponent, 0);
    }
  }
}

TEST(DecimalScan, SixteenBitFormsBeyondSixteenBitsOverflow) {
  for (const char* text : {"&H10000", "&HFFFFF", "&200000", "&O777777", "&H00010000"}) {
    SCOPED_TRACE(text);
    try {
      scanNumber(text);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.code(), ErrorCode::Overflow);
    }
  }
}

// The form that does not raise: no parts exactly where scanNumber raises,
// and otherwise the same parts.
TEST(DecimalScan, TryScanNumberAnswersNoPartsWhereScanNumberRaises) {
  struct Row {
    const char* text;
    bool overflows;
  };
  const Row rows[] = {
      {"&H10000", true},
      {"&O777777", true},
      {"&H00010000", true},
      {"&HFFFF", false},
      {"&H0000FFFF", false},
      {"&177777", false},
      {"-12.5E3", false},
      // The decimal range is the rounding's matter, not the scan's.
      {"9E99", false},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::optional<DecimalParts> parts = tryScanNumber(row.text);
    if (row.overflows) {
      EXPECT_FALSE(parts.has_value());
      EXPECT_THROW(scanNumber(row.text), Error);
      continue;
    }
    ASSERT_TRUE(parts.has_value());
    const DecimalParts raising = scanNumber(row.text);
    EXPECT_EQ(parts->hasMantissa, raising.hasMantissa);
    EXPECT_EQ(parts->negative, raising.negative);
    EXPECT_EQ(digitsOf(*parts), digitsOf(raising));
    EXPECT_EQ(parts->exponent, raising.exponent);
    EXPECT_EQ(parts->lastDigitExponent, raising.lastDigitExponent);
  }
}

// Past kMaxDigits digits a nonzero digit is not stored; it marks the parts
// inexact and every place still counts in the exponent.
TEST(DecimalScan, DigitsBeyondTheLimitAreCountedAndMarked) {
  const std::string first(DecimalParts::kMaxDigits, '7');
  struct Row {
    std::string text;
    bool inexact;
    long exponent;  // of the last stored digit
    long lastDigitExponent;
  };
  const Row rows[] = {
      {first, false, 0, 0},
      {first + "000", false, 3, 0},
      {first + "0001", true, 4, 0},
      {first + "00010", true, 5, 0},
      {std::string(".").append(first).append("5"), true, -160, -161},
      {std::string(".").append(first).append("000"), false, -160, -163},
      {std::string("1").append(DecimalParts::kMaxDigits + 5, '0').append("1"), true,
       DecimalParts::kMaxDigits + 6, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const DecimalParts parts = scanNumber(row.text);
    EXPECT_EQ(parts.inexact, row.inexact);
    EXPECT_EQ(parts.exponent, row.exponent);
    EXPECT_EQ(parts.lastDigitExponent, row.lastDigitExponent);
    EXPECT_NE(parts.digits[static_cast<std::size_t>(parts.digitCount - 1)], 0);
  }
  // A stored run of zeros never ends the kept digits: "1", 159 zeros, "2"
  // keeps only "1" rather than the zeros without their "2".
  const DecimalParts parts =
      scanNumber(std::string("1").append(DecimalParts::kMaxDigits - 1, '0').append("2"));
  EXPECT_EQ(parts.digitCount, 1);
  EXPECT_TRUE(parts.inexact);
  EXPECT_EQ(parts.exponent, DecimalParts::kMaxDigits);
}

// The scan in machine words reads the grammar as scanNumber does: for every
// text it answers, the same parts with the digits as one number. It declines
// the "&" forms and texts of more than 19 significant digits, and only those.
TEST(DecimalScan, ShortScanGivesScanNumbersParts) {
  struct Row {
    std::string text;
    bool isShort;
  };
  const Row rows[] = {
      // The grammar: blanks, signs, points, endings, exponents.
      {"  45.125", true},
      {"-.25", true},
      {"+7", true},
      {"12/31/84", true},
      {"1E3", true},
      {"1d3", true},
      {"1D-3", true},
      {"1e+05", true},
      {"2.5%", true},
      {"1.2.3", true},
      {"1.", true},
      {"1.E3", true},
      {"1E", true},
      {"3E+", true},
      {"3E-", true},
      {"2E1.5", true},
      {"7!E3", true},
      {"7#", true},
      {"E5", true},
      {"1 2", true},
      {"45 1/8", true},
      {"  -  4 .50", true},
      {"\t3\n.\n5 e - 0 2", true},
      {"1 E 5 0", true},
      {"1E- 5", true},
      {"\xE9", true},
      {"5\xE9", true},
      {"1E99999", true},
      {"1.5E-99999", true},
      {"", true},
      {"-", true},
      {".", true},
      {"-.E5", true},
      {"ABC", true},
      {"\"01/03/84", true},
      {"+-5", true},
      {"-&H1", true},
      // Zeros: leading ones, trailing ones, zero values with a sign.
      {"0045.000", true},
      {"100E37", true},
      {"0.1E40", true},
      {"0.0010", true},
      {"0", true},
      {"- 0", true},
      {"-0.00E39", true},
      {"0E39", true},
      {"    23.000", true},
      {"   1502300", true},
      // 19 significant digits and more.
      {"1234567890123456789", true},
      {"9999999999999999999", true},
      {"-9.999999999999999999E-5", true},
      {"12345678901234567890", true},
      {"1234567890123456789000000", true},
      {"0.000000000000000000001234567890123456789", true},
      {"1000000000000000000", true},
      {"1" + std::string(200, '0'), true},
      {"." + std::string(200, '0') + "1", true},
      {"1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9", true},
      {"12345678901234567891", false},
      {"1.0000000000000000001", false},
      {"1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2", false},
      {"1" + std::string(200, '0') + "1", false},
      // The 16-bit forms are the full scan's.
      {"&H10", false},
      {"&O17", false},
      {"&7", false},
      {" & H1", false},
      {"&H10000", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::optional<ShortDecimal> words = scanShortDecimal(row.text);
    ASSERT_EQ(words.has_value(), row.isShort);
    if (!words) continue;
    const DecimalParts parts = scanNumber(row.text);
    EXPECT_EQ(words->hasMantissa, parts.hasMantissa);
    EXPECT_EQ(words->negative, parts.negative);
    EXPECT_EQ(words->digitCount, parts.digitCount);
    EXPECT_EQ(words->digits == 0 ? "" : std::to_string(words->digits), digitsOf(parts));
    EXPECT_EQ(words->exponent, parts.exponent);
    EXPECT_EQ(words->lastDigitExponent, parts.lastDigitExponent);
  }
}

}  // namespace
}  // namespace runtime
