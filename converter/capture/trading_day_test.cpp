#include "converter/capture/trading_day.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "converter/capture/quote_line.h"
#include "converter/testing/tables.h"

namespace converter {
namespace {

using Kind = LineKind;
using Reading = FigureReading;

// Lines as captured (line 5 on), each with what the rule makes of it: its
// kind, the figures a table shows of a trading day, and for a damaged line
// its first figure that is not whole and that figure's text as the line
// holds it; and the figures the DIF file reads only in part.
TEST(TradingDay, TheRuleOnTheLinesOfACapture) {
  const struct {
    const char* line;
    Kind kind;
    // A trading day's date and figures as a table shows them; a damaged
    // line's first figure that is not whole and its text.
    std::vector<std::string> shown;
    int partial;
  } cases[] = {
      // Trading days: eighths rewritten, a decimal line as it stands, any
      // date text, any whole number.
      {"01/03/84    23 1/2    22 3/4    23          6214",
       Kind::TradingDay,
       {"01/03/84", "23.5", "22.75", "23", "6214"},
       0},
      {"01/05/84  23.125    22.75     23.00         4321",
       Kind::TradingDay,
       {"01/05/84", "23.125", "22.75", "23", "4321"},
       0},
      {"JAN 3,84       5/8       1/2       3/4         1",
       Kind::TradingDay,
       {"JAN 3,84", ".625", ".5", ".75", "1"},
       0},
      {"01/12/84   -23        22 1/3    23             0",
       Kind::TradingDay,
       {"01/12/84", "-23", "22", "23", "0"},
       0},
      {"01/13/84    23        22        23         +1E20",
       Kind::TradingDay,
       {"01/13/84", "23", "22", "23", "1E+20"},
       0},
      // Damaged: a date, and a figure blank or no whole number. The text is
      // the line's, before the rewrite of the eighths.
      {"01/04/84    bad line", Kind::Damaged, {"High", "bad li"}, 0},
      {"01/05/84                                    6214", Kind::Damaged, {"High", ""}, 0},
      {"01/06/84    23 1/2    22 3/4    23         1,234", Kind::Damaged, {"Volume", "1,234"}, 1},
      {"01/09/84    24 1/2    23 7/8    24 1/4      62a4", Kind::Damaged, {"Volume", "62a4"}, 1},
      {"01/10/84    2X 1/2    23 7/8    24 1/4      6214", Kind::Damaged, {"High", "2X 1/2"}, 1},
      {"01/11/84    23 1/8", Kind::Damaged, {"Low", ""}, 0},
      {"01/11/84    23        22        23          1E", Kind::Damaged, {"Volume", "1E"}, 1},
      {"01/11/84    23        22        23         62 14", Kind::Damaged, {"Volume", "62 14"}, 1},
      {"01/16/84    23        22        23          9E99", Kind::Damaged, {"Volume", "9E99"}, 0},
      {"01/16/84    23        22        23           n/a", Kind::Damaged, {"Volume", "n/a"}, 0},
      // Blank lines, and the others.
      {"", Kind::Blank, {}, 0},
      {"                                                  ", Kind::Blank, {}, 0},
      {"  84-01-03  23        22        23          6214", Kind::Other, {}, 1},
      {" --------  --------  --------  --------  --------", Kind::Other, {}, 0},
      {"            23        22        23          6214", Kind::Other, {}, 0},
  };
  QuoteLine line;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    line.fill(c.line, 7, "\"");
    EXPECT_EQ(line.number(), 7);
    EXPECT_EQ(line.kind(), c.kind);
    EXPECT_EQ(line.partialFigures(), c.partial);
    std::vector<std::string> shown;
    if (c.kind == Kind::TradingDay) {
      shown.emplace_back(line.day().date);
      for (const runtime::NumberItem& figure : line.day().figures) {
        shown.push_back(shownFigure(figure));
      }
    }
    if (c.kind == Kind::Damaged) {
      shown = {std::string(kFigureNames[line.damage().figure]), std::string(line.damage().text)};
    }
    EXPECT_EQ(shown, c.shown);
  }
  // A header line is no data line, whatever it holds.
  line.fill("01/03/84    23 1/2    22 3/4    23          6214", 4, "\"");
  EXPECT_EQ(line.kind(), Kind::Header);
}

// A figure's cell read wholly or not, blanks around it allowed, its item
// the DIF file's; a price whose eighths the rewrite made a decimal read
// from its whole part and that decimal (`eighths`: the characters of it the
// number keeps, kNoEighths for a cell as it stands).
TEST(TradingDay, FiguresReadWhollyOrNot) {
  const struct {
    const char* cell;
    std::uint8_t eighths;
    Reading reading;
    const char* shown;  // the DIF file's number, for a figure that has one
  } cases[] = {
      {"    23.125", kNoEighths, Reading::Whole, "23.125"},
      {"  -0.25   ", kNoEighths, Reading::Whole, "-.25"},
      {"         0", kNoEighths, Reading::Whole, "0"},
      {"0", kNoEighths, Reading::Whole, "0"},
      {"1E20", kNoEighths, Reading::Whole, "1E+20"},
      {"  1.5d+3  ", kNoEighths, Reading::Whole, "1500"},
      {"+7", kNoEighths, Reading::Whole, "7"},
      {"12345678901234567", kNoEighths, Reading::Whole, "1.234567890123457E+16"},
      // A written .000 in a line that kept its decimals is a zero.
      {"      .000", kNoEighths, Reading::Whole, "0"},
      // Prices rewritten from eighths.
      {"    23.125", 4, Reading::Whole, "23.125"},
      {"    23.250", 3, Reading::Whole, "23.25"},
      {"    23.000", 0, Reading::Whole, "23"},
      {"   -23.500", 2, Reading::Whole, "-23.5"},
      {"     0.500", 2, Reading::Whole, ".5"},
      {"      .875", 4, Reading::Whole, ".875"},
      {"     0.000", 0, Reading::Whole, "0"},
      {"   +23.000", 0, Reading::Whole, "23"},
      {"   1E5.000", 0, Reading::Whole, "100000"},
      // Blanks: an empty cell, blanks, the ".000" the rewrite made of them.
      {"", kNoEighths, Reading::Blank, nullptr},
      {"          ", kNoEighths, Reading::Blank, nullptr},
      {"      .000", 0, Reading::Blank, nullptr},
      {".000", 0, Reading::Blank, nullptr},
      // Read in part by the DIF file's rule, which takes what it can.
      {"     1,234", kNoEighths, Reading::Partial, "1"},
      {"      62a4", kNoEighths, Reading::Partial, "62"},
      {"    2X.500", 2, Reading::Partial, "2"},
      {"03  23.000", 0, Reading::Partial, "323"},
      {"12%", kNoEighths, Reading::Partial, "12"},
      {"&H10", kNoEighths, Reading::Partial, "16"},
      {"1E", kNoEighths, Reading::Partial, "1"},
      // No number at all, or too large for the number format; a sign whose
      // digits are the rewrite's.
      {"n/a", kNoEighths, Reading::NoNumber, nullptr},
      {"    bad li", kNoEighths, Reading::NoNumber, nullptr},
      {"\"1", kNoEighths, Reading::NoNumber, nullptr},
      {"-", kNoEighths, Reading::NoNumber, nullptr},
      {"0,5", kNoEighths, Reading::NoNumber, nullptr},
      {"9E99", kNoEighths, Reading::NoNumber, nullptr},
      {"     -.000", 0, Reading::NoNumber, nullptr},
      {"     +.000", 0, Reading::NoNumber, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    runtime::NumberItemRoom room;
    runtime::NumberItem item;
    EXPECT_EQ(readPrice(c.cell, c.eighths, room, item), c.reading);
    runtime::NumberItemRoom difRoom;
    const runtime::NumberItem dif = cellItem(c.cell, difRoom);
    EXPECT_EQ(item.kind, dif.kind);
    EXPECT_EQ(shownFigure(item), shownFigure(dif));
    if (c.shown != nullptr) {
      EXPECT_EQ(shownFigure(item), c.shown);
    }
  }
}

// A figure's item is the DIF file's item of its cell, whatever it holds:
// every text of up to six characters of blanks, signs, digits, a point and
// a letter, as a volume and as a price's whole part before each of the
// eight decimals of eighths; and long integers.
TEST(TradingDay, AFiguresItemIsTheDifFilesItemOfItsCell) {
  const struct {
    const char* decimal;
    std::uint8_t eighths;
  } decimals[] = {{".125", 4}, {".250", 3}, {".375", 4}, {".500", 2},
                  {".625", 4}, {".750", 3}, {".875", 4}, {".000", 0}};
  constexpr std::string_view kAlphabet = " -0.7x";
  long cases = 0;
  for (std::size_t length = 0; length <= 6; ++length) {
    std::size_t count = 1;
    for (std::size_t i = 0; i < length; ++i) count *= kAlphabet.size();
    for (std::size_t n = 0; n < count; ++n) {
      std::string whole;
      for (std::size_t i = 0, rest = n; i < length; ++i, rest /= kAlphabet.size()) {
        whole += kAlphabet[rest % kAlphabet.size()];
      }
      runtime::NumberItemRoom volumeRoom;
      runtime::NumberItem volume;
      readFigure(whole, volumeRoom, volume);
      runtime::NumberItemRoom volumeDifRoom;
      const runtime::NumberItem volumeDif = cellItem(whole, volumeDifRoom);
      ASSERT_EQ(volume.kind, volumeDif.kind) << whole;
      ASSERT_EQ(shownFigure(volume), shownFigure(volumeDif)) << whole;
      for (const auto& d : decimals) {
        const std::string cell = whole + d.decimal;
        runtime::NumberItemRoom room;
        runtime::NumberItem item;
        const Reading reading = readPrice(cell, d.eighths, room, item);
        runtime::NumberItemRoom difRoom;
        const runtime::NumberItem dif = cellItem(cell, difRoom);
        ASSERT_EQ(item.kind, dif.kind) << cell;
        ASSERT_EQ(shownFigure(item), shownFigure(dif)) << cell;
        // A figure read wholly is a number (Kind::Number or Kind::Zero).
        if (reading == Reading::Whole) {
          ASSERT_NE(item.kind, runtime::NumberItem::Kind::Overflow) << cell;
        }
        ++cases;
      }
    }
  }
  EXPECT_EQ(cases, 8 * (1 + 6 + 36 + 216 + 1296 + 7776 + 46656));
  std::mt19937_64 random(1969);
  for (int i = 0; i < 5000; ++i) {
    std::string text(static_cast<std::size_t>(random() % 6), ' ');
    if (random() % 3 == 0) text += '-';
    text.append(1 + random() % 20, '0');
    for (std::size_t at = text.find_first_of('0'); at < text.size(); ++at) {
      text[at] = static_cast<char>('0' + random() % (i % 4 == 0 ? 2 : 10));
    }
    runtime::NumberItemRoom room;
    runtime::NumberItem item;
    EXPECT_EQ(readFigure(text, room, item), Reading::Whole) << text;
    runtime::NumberItemRoom difRoom;
    const runtime::NumberItem dif = cellItem(text, difRoom);
    ASSERT_EQ(shownFigure(item), shownFigure(dif)) << text;
  }
}

TEST(TradingDay, ARowIsADayWhenItsDateIsADateTextAndEveryFigureIsWhole) {
  const std::string M(1, kTextMarker);
  const struct {
    const char* what;
    Row row;
    Kind kind;
    const char* date;
  } cases[] = {
      {"a trading day",
       {M + "01/03/84  ", "    23.500", "22.750", "23", "6214"},
       Kind::TradingDay,
       "01/03/84"},
      {"no marker", {"01/03/84", "1", "2", "3", "4"}, Kind::TradingDay, "01/03/84"},
      {"a short line", {M + "01/04/84  ", "    23", "", "", ""}, Kind::Damaged, "01/04/84"},
      {"a figure too large", {M + "01/04/84  ", "1", "2", "9E99", "4"}, Kind::Damaged, "01/04/84"},
      {"a date led by blanks",
       {M + "  84-01-03", "323", "22", "23", "6214"},
       Kind::Other,
       "  84-01-03"},
      {"a blank date", {M + "          ", "1", "2", "3", "4"}, Kind::Other, ""},
      {"a blank line", {M, "", "", "", ""}, Kind::Blank, ""},
      {"blanks", {M + "          ", "   ", " ", "", "          "}, Kind::Blank, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RowRead read(c.row);
    EXPECT_EQ(read.kind, c.kind);
    EXPECT_EQ(read.day.date, c.date);
    EXPECT_EQ(hasDateText(c.row[0]), c.kind == Kind::TradingDay || c.kind == Kind::Damaged);
  }
}

// The item of a figure's text, as a table has it.
runtime::NumberItem itemOf(const std::string& text, runtime::NumberItemRoom& room) {
  runtime::NumberItem item;
  readFigure(text, room, item);
  return item;
}

// What the C++ library reads the text a table shows as.
double libraryValue(const runtime::NumberItem& figure) {
  const std::string text = shownFigure(figure);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

TEST(TradingDay, FigureValuesAreTheNearestDoubleOfTheDigitsShown) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"23.125", 23.125},
      {"23", 23},
      {"-.25", -0.25},
      {".5", 0.5},
      {"6214", 6214},
      {"0", 0},
      {"    0", 0},
      {"1E20", 1e20},
      // Rounded once, to nearest: 0.1 is 0x1.999999999999ap-4; 15 digits
      // and more, and the two texts halfway between doubles above 2^53, go
      // to the even significand.
      {"0.1", 0x1.999999999999ap-4},
      {"999999999999999", 999999999999999.0},
      {".000000000000001", 1e-15},
      {"9007199254740993", 0x1p53},
      {"9007199254740995", 0x1p53 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    runtime::NumberItemRoom room;
    EXPECT_EQ(figureValue(itemOf(c.text, room)), c.value);
  }
  // Seeded random decimals of the forms captures hold, against the
  // library's correct reading of the same digits.
  std::mt19937_64 random(20270104);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 17);
    std::string text;
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    if (random() % 2 == 0) text.insert(random() % (text.size() + 1), ".");
    if (random() % 4 == 0) text.insert(0, "-");
    SCOPED_TRACE(text);
    runtime::NumberItemRoom room;
    const runtime::NumberItem figure = itemOf(text, room);
    const double value = figureValue(figure);
    EXPECT_EQ(value, libraryValue(figure));
    EXPECT_EQ(std::signbit(value), figure.negative);
  }
}

// What the lines of a capture count up to, line after line.
TEST(TradingDay, CaptureCountsTellTheLinesLeftOutAndTheFirstDamaged) {
  const std::vector<std::string> capture = {
      "QVX  QUILLVALE EXPRESS CORP",
      "",
      "DATE        HIGH",
      " --------",
      "01/03/84    23 1/2    22 3/4    23          6214",  // 5
      "",                                                  // 6: blank
      "  84-01-03  23        22        23          6214",  // 7: other, 323 in part
      "01/06/84    23 1/2    22 3/4    23         1,234",  // 8: damaged, 1 in part
      "01/09/84    24 1/2    23 7/8    24 1/4      62a4",  // 9: damaged, 62 in part
      "01/10/84    24 1/2    23 7/8    24 1/4      6214",  // 10
      "",                                                  // 11: blank
  };
  CaptureCounts counts;
  QuoteLine line;
  for (std::size_t i = 0; i < capture.size(); ++i) {
    line.fill(capture[i], static_cast<int>(i + 1), "\"");
    counts.take(line);
  }
  EXPECT_EQ(counts.tradingDays, 2);
  EXPECT_EQ(counts.leftOut, 5);
  EXPECT_EQ(counts.firstLeftOut, 7);
  EXPECT_EQ(counts.damaged, 2);
  EXPECT_EQ(counts.firstDamaged, 8);
  EXPECT_EQ(kFigureNames[counts.damagedFigure], "Volume");
  EXPECT_EQ(counts.damagedText, "1,234");
  EXPECT_EQ(counts.partialFigures, 3);
  EXPECT_EQ(counts.firstPartial, 7);
  EXPECT_TRUE(counts.linesLost());

  // Blank lines alone lose nothing.
  CaptureCounts clean;
  for (const char* text : {"01/03/84    23 1/2    22 3/4    23          6214", "", "   "}) {
    line.fill(text, 5, "\"");
    clean.take(line);
  }
  EXPECT_EQ(clean.leftOut, 2);
  EXPECT_EQ(clean.firstLeftOut, 0);
  EXPECT_FALSE(clean.linesLost());
}

}  // namespace
}  // namespace converter
